//===- ViewResolverSupport.h - helpers of the view resolver -----*- C++ -*-===//
//
// Small type and IR helpers shared by the files of the view layout resolver.
// Internal to transforms/layout.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWRESOLVERSUPPORT_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWRESOLVERSUPPORT_H

#include "transforms/layout/ViewExpr.h"

#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Value.h"
#include "mlir/IR/ValueRange.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>

namespace mlir {
namespace velkir {
namespace view_detail {

/// The tensor type of a tensor value, or the slot tensor of a channel; null
/// otherwise (also for a null value).
TensorType getEffectiveTensorType(Value value);

/// The flattened leaves of the tensor's logical shape / stride; empty
/// without a tensor or layout.
SmallVector<int64_t> getLogicalShapeLeaves(TensorType tensor);
SmallVector<int64_t> getLogicalStrideLeaves(TensorType tensor);

/// The values of the dynamic leaves of a tile, coordinate, shape or stride:
/// the operands of the `velkir.make_*` that defines it, else none.
ValueRange getDynamicLeafValues(Value tree);

/// A local slice whose result and source tensors both exist and differ in
/// their layout map kind.
bool changesLayoutMapKind(LocalSliceOp slice);

/// The expression of `leaves[selector]`, a `velkir.tensor_select`'s choice:
/// selections on `selector == n`, the last leaf standing for every other
/// selector. `leaves` is not empty.
ViewExprRef selectLeafBySelector(Value selector, ArrayRef<ViewExprRef> leaves);

/// The source of a `velkir.permute_view` or `velkir.reshape_view`, which
/// renumber the axes of a view but keep its storage and first element; null
/// for any other operation (also for null).
inline Value getReorderingViewSource(Operation *def) {
  if (auto permute = dyn_cast_or_null<PermuteViewOp>(def))
    return permute.getSource();
  if (auto reshape = dyn_cast_or_null<ReshapeViewOp>(def))
    return reshape.getSource();
  return Value();
}

/// The Tensor under a `velkir.memref_slice` or `velkir.make_buf` result,
/// which every walk of a view chain passes through unchanged; null for any
/// other operation (also for null).
inline Value getPassThroughViewSource(Operation *def) {
  if (auto slice = dyn_cast_or_null<MemRefSliceOp>(def))
    return slice.getMemref();
  if (auto buf = dyn_cast_or_null<MakeBufOp>(def))
    return buf.getSource();
  return Value();
}

/// Whether the integer `value` is shown to be a multiple of `k` > 0 by its
/// producers: constants, products with one such factor, sums, differences
/// and selections of such values, through integer casts and
/// `velkir.assume_positive`.
bool isKnownMultipleOf(Value value, int64_t k);

/// The bit width of the tensor's element type; 0 without one.
int64_t getTensorElementBitWidth(TensorType tensor);

} // namespace view_detail
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWRESOLVERSUPPORT_H
