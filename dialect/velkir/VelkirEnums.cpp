//===- VelkirEnums.cpp - velkir enumerations ------------------------------===//

#include "dialect/velkir/VelkirEnums.h"

#include "dialect/velkir/VelkirEnums.cpp.inc"
