//===- PendingServices.h - services the lowering awaits ---------*- C++ -*-===//
//
// Until the MX metadata preparation exists, the lowering calls the
// declaration below; its stand-in refuses every function with a matmul.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_PENDINGSERVICES_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_PENDINGSERVICES_H

#include "mlir/Dialect/Func/IR/FuncOps.h"

namespace mlir {
namespace velkir {

LogicalResult prepareMxMetadata(func::FuncOp function);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_PENDINGSERVICES_H
