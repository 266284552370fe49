//===- MatrixOps.cpp - orvcube matrix multiply and L0C copies -------------===//
//
// The generated classes of the matrix family; the hand-written rules and the
// effects of `orvcube.mmad` are in MatrixVerify.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeOpAsm.h"
#include "dialect/orvcube/OrvCubeOps.h"

#define GET_OP_CLASSES
#include "dialect/orvcube/MatrixOps.cpp.inc"
