//===- VectorScalarOperandPrinters.cpp - register and scalar operations ---===//
//
// The arithmetic and the compares of a register with a scalar, and the
// two-address multiply-add. The scalar is passed by its C name alone, and
// none of them has an "orv_ext::" form.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/vector/VectorRegisterText.h"

using namespace mlir;
using namespace mlir::orvanec;

LogicalResult OrvaneCEmitter::emitVectorScalarOp(Operation *op,
                                                 StringRef intrinsic) {
  return emitRegisterResultCall(*this, op, intrinsic, /*extForm=*/false);
}

LogicalResult OrvaneCEmitter::emitVectorCompareScalarOp(Operation *op,
                                                        StringRef intrinsic) {
  return emitResultAndOperandsCall(*this, op, "vector_bool", "m", "",
                                   intrinsic);
}

LogicalResult OrvaneCEmitter::emitAxpyTwoAddressOp(Operation *op) {
  return emitTwoAddressCall(*this, op, "orv_axpy");
}
