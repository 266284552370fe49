//===- LoadOps.cpp - vector register loads --------------------------------===//
//
// The generated classes of ops/LoadOps.td and the result names of
// `orvvec.loadalign_deintlv`.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

#define GET_OP_CLASSES
#include "dialect/orvvec/LoadOps.cpp.inc"

void LoadAlignDeintlvOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  setNameFn(getResult0(), "result0");
  setNameFn(getResult1(), "result1");
}
