//===- SetterOps.cpp - orvcube control-state setters ----------------------===//
//
// The generated classes of the setter family (no hand-written rules).
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOpAsm.h"
#include "dialect/orvcube/OrvCubeOps.h"

#define GET_OP_CLASSES
#include "dialect/orvcube/SetterOps.cpp.inc"
