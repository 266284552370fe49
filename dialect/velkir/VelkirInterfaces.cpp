//===- VelkirInterfaces.cpp - velkir operation interfaces ----------------===//

#include "dialect/velkir/VelkirInterfaces.h"

#include "dialect/velkir/VelkirInterfaces.cpp.inc"
