//===- ViewRoot.cpp - the root tensor of a chain of views -----------------===//

#include "dialect/velkir/ViewRoot.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/BuiltinAttributes.h"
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

/// Walks from `value` to its view root, calling `pass` with each view passed;
/// null on a revisit (a definition cycle) or when `pass` gives up.
template <typename PassFn>
static Value walkToViewRoot(Value value, PassFn pass) {
  llvm::SmallPtrSet<void *, 8> visited;
  while (value) {
    if (!visited.insert(value.getAsOpaquePointer()).second)
      return {};
    Operation *def = value.getDefiningOp();
    Value source = def ? getViewSource(def) : Value();
    if (!source)
      return value;
    if (!pass(def))
      return {};
    value = source;
  }
  return {};
}

velkir::TensorType mlir::velkir::getViewRootTensorType(Value value) {
  Value root = walkToViewRoot(value, [](Operation *) { return true; });
  return root ? getUnderlyingTensorType(root.getType()) : velkir::TensorType();
}

/// The logical stride leaves of `value`'s tensor; empty without one.
static LeafVector getLogicalStrideLeaves(Value value) {
  LeafVector leaves;
  velkir::TensorType tensor = getUnderlyingTensorType(value.getType());
  if (tensor && tensor.getLogicalLayout())
    collectStrideLeaves(tensor.getLogicalLayout().getStride(), leaves);
  return leaves;
}

std::optional<uint64_t> mlir::velkir::getViewRootAxis(Value value,
                                                      uint64_t axis) {
  Value root = walkToViewRoot(value, [&](Operation *view) {
    // A reinterpretation that steps through its storage with other strides
    // describes axes of its own.
    if (isa<ReinterpretViewOp>(view)) {
      LeafVector strides = getLogicalStrideLeaves(view->getOperand(0));
      return !strides.empty() &&
             strides == getLogicalStrideLeaves(view->getResult(0));
    }
    if (!isa<PermuteViewOp>(view))
      return true;
    // The permutation may not be verified yet: an axis it does not name
    // has no root axis.
    auto dims = dyn_cast_or_null<DenseI64ArrayAttr>(view->getAttr("dims"));
    if (!dims || axis >= static_cast<uint64_t>(dims.size()) ||
        dims[axis] < 0)
      return false;
    axis = static_cast<uint64_t>(dims[axis]);
    return true;
  });
  if (!root)
    return std::nullopt;
  return axis;
}

velkir::TensorType mlir::velkir::getViewRootOrOwnTensorType(Value value) {
  if (velkir::TensorType root = getViewRootTensorType(value))
    return root;
  return value ? getUnderlyingTensorType(value.getType()) : velkir::TensorType();
}
