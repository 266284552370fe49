//===- CopyEngineType.cpp ------------------------------------------------------===//

#include "dialect/velkir/VelkirTypes.h"
