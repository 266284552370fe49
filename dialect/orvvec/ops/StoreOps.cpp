//===- StoreOps.cpp - vector register stores ------------------------------===//
//
// The generated classes of ops/StoreOps.td.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOpAsm.h"
#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

#define GET_OP_CLASSES
#include "dialect/orvvec/StoreOps.cpp.inc"
