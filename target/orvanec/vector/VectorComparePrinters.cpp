//===- VectorComparePrinters.cpp - vector compares and mask logic ---------===//
//
// Operations whose result is a mask register ("vector_bool", names "m<N>"):
// the compares of two registers, whose 64-bit integer forms live in
// `orv_ext` (tested on the first source, the result having no element
// type), and the logic on masks, which has no such form.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/vector/VectorRegisterText.h"

using namespace mlir;
using namespace mlir::orvanec;

LogicalResult OrvaneCEmitter::emitVectorCompareOp(Operation *op,
                                                  StringRef intrinsic) {
  return emitResultAndOperandsCall(
      *this, op, "vector_bool", "m",
      getOrvExtPrefix(getVRegElementType(op->getOperand(0))), intrinsic);
}

LogicalResult OrvaneCEmitter::emitMaskAndOp(Operation *op) {
  return emitResultAndOperandsCall(*this, op, "vector_bool", "m", "",
                                   "orv_and");
}

LogicalResult OrvaneCEmitter::emitMaskOrOp(Operation *op) {
  return emitResultAndOperandsCall(*this, op, "vector_bool", "m", "", "orv_or");
}

LogicalResult OrvaneCEmitter::emitMaskXorOp(Operation *op) {
  return emitResultAndOperandsCall(*this, op, "vector_bool", "m", "",
                                   "orv_xor");
}

LogicalResult OrvaneCEmitter::emitMaskNotOp(Operation *op) {
  return emitResultAndOperandsCall(*this, op, "vector_bool", "m", "",
                                   "orv_not");
}
