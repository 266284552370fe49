//===- CopyOps.cpp - orvcube copies out of GM and L1 ----------------------===//
//
// The generated classes of the copy family; their hand-written rules are in
// CopyVerify.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOpAsm.h"
#include "dialect/orvcube/OrvCubeOps.h"

#define GET_OP_CLASSES
#include "dialect/orvcube/CopyOps.cpp.inc"
