//===- MaskOps.cpp - mask and element-generation operations ---------------===//
//
// The generated classes of ops/MaskOps.td, the element-width rule of the
// mask shuffles and the result names of the two-result operations.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvvec/OrvVecOpAsm.h"
#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::orvvec;

/// The rule of `orvvec.mask_intlv` and `orvvec.mask_deintlv`: masks are
/// shuffled for elements of 8, 16 or 32 bits.
static LogicalResult verifyMaskShuffleElemBits(Operation *op,
                                               uint32_t elemBits) {
  if (elemBits == 8 || elemBits == 16 || elemBits == 32)
    return success();
  return op->emitOpError("elem_bits must be 8, 16, or 32");
}

#define GET_OP_CLASSES
#include "dialect/orvvec/MaskOps.cpp.inc"

void MaskInterleaveOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  setNameFn(getResult0(), "result0");
  setNameFn(getResult1(), "result1");
}

void MaskDeinterleaveOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  setNameFn(getResult0(), "result0");
  setNameFn(getResult1(), "result1");
}

void UpdateMaskOp::getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
  setNameFn(getMask(), "mask");
  setNameFn(getRemainingOut(), "remaining_out");
}
