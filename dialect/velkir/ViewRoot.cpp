//===- ViewRoot.cpp - the root tensor of a chain of views -----------------===//

#include "dialect/velkir/ViewRoot.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/SmallPtrSet.h"

using namespace mlir;
using namespace mlir::velkir;

/// The view operation's source when `op` is a view the walk passes through.
static Value getViewSource(Operation *op) {
  // Checked first because operand 0 and result 0 are read below, possibly on operations not yet
  // verified.
  if (op->getNumOperands() == 0 || op->getNumResults() != 1)
    return {};
  Value source = op->getOperand(0);
  if (isa<PermuteViewOp, TileSliceOp, LocalSliceOp>(op))
    return source;
  if (!isa<ReinterpretViewOp>(op))
    return {};
  velkir::TensorType from = getUnderlyingTensorType(source.getType());
  velkir::TensorType to = getUnderlyingTensorType(op->getResult(0).getType());
  // Reinterpreting f32 elements as i8 gives no source, so the walk stops at the i8 result; a
  // missing tensor or pointer type stops it too.
  bool sameElement = from && to && from.getPointer() && to.getPointer() &&
                     from.getPointer().getDtype() == to.getPointer().getDtype();
  return sameElement ? source : Value();
}

velkir::TensorType mlir::velkir::getViewRootTensorType(Value value) {
  llvm::SmallPtrSet<void *, 8> visited;
  while (value) {
    // Without this check a definition cycle would keep the loop running forever.
    if (!visited.insert(value.getAsOpaquePointer()).second)
      return {};
    Operation *def = value.getDefiningOp();
    Value source = def ? getViewSource(def) : Value();
    // A block argument has no defining operation, so it ends the walk as its own root.
    if (!source)
      return getUnderlyingTensorType(value.getType());
    value = source;
  }
  // Reached only for a null input, since a null source returns inside the loop.
  return {};
}
