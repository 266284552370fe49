//===- DataStructTypes.cpp ------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"
