//===- StorageTypes.cpp ------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"
