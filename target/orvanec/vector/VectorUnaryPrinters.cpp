//===- VectorUnaryPrinters.cpp - vector unary operations and reductions ---===//
//
// One printer for the element-wise unary operations, the roundings, the
// reductions and (by the dispatcher) the squeeze: the result register is
// declared, then the intrinsic the dispatcher names is called with the
// result, the source and the mask; 64-bit integer registers call its form
// in `orv_ext`.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/vector/VectorRegisterText.h"

using namespace mlir;
using namespace mlir::orvanec;

LogicalResult OrvaneCEmitter::emitVectorUnaryOp(Operation *op,
                                                StringRef intrinsic) {
  return emitRegisterResultCall(*this, op, intrinsic, /*extForm=*/true);
}
