//===- ViewResolverSupport.h - helpers of the view resolver -----*- C++ -*-===//
//
// Small type and IR helpers shared by the files of the view layout resolver.
// Internal to transforms/layout.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWRESOLVERSUPPORT_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWRESOLVERSUPPORT_H

#include "transforms/layout/ViewExpr.h"

#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Value.h"
#include "mlir/IR/ValueRange.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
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

/// The one view that the offset and residual offset walks recurse into from
/// `value`: the source of a slice, reordering view or pass-through view, or
/// the operand a region argument forwards; null where the walks end or
/// branch (a selection).
inline Value getOffsetWalkSource(Value value) {
  if (!value)
    return Value();
  Operation *def = value.getDefiningOp();
  if (isa_and_nonnull<TensorSelectOp, arith::SelectOp>(def))
    return Value();
  if (Value forwarded = getRegionForwardedOperand(value))
    return forwarded;
  if (auto slice = dyn_cast_or_null<LocalSliceOp>(def))
    return slice.getSource();
  if (Value reordered = getReorderingViewSource(def))
    return reordered;
  if (auto tile = dyn_cast_or_null<TileSliceOp>(def))
    return tile.getSource();
  return getPassThroughViewSource(def);
}

/// The one view that the origin walk recurses into from `value`: that of the
/// offset walk, but for a slice that changes the layout map kind (a root).
inline Value getOriginWalkSource(Value value) {
  auto slice = value ? value.getDefiningOp<LocalSliceOp>() : LocalSliceOp();
  if (slice && changesLayoutMapKind(slice))
    return Value();
  return getOffsetWalkSource(value);
}

/// Answers a query that recurses from a view into its source for the views
/// below `value` first, the deepest first, so that the recursion of the
/// query on `value` finds its source answered (cached) at every step and
/// stays one level deep however long the chain of views is. `source` gives
/// the one view the query recurses into from a view (null where the query
/// ends or branches), `known` whether a view's answer is cached, and
/// `answer` answers one view, false when that fails (having reported why).
/// False at the first view that fails.
template <typename SourceFn, typename KnownFn, typename AnswerFn>
bool answerChainDeepestFirst(Value value, SourceFn source, KnownFn known,
                             AnswerFn answer) {
  SmallVector<Value, 8> chain;
  // Verified IR has no cycles through definitions; the visited set keeps a
  // malformed chain from looping.
  llvm::SmallPtrSet<void *, 8> visited;
  for (Value below = source(value);
       below && !known(below) &&
       visited.insert(below.getAsOpaquePointer()).second;
       below = source(below))
    chain.push_back(below);
  for (Value view : llvm::reverse(chain))
    if (!answer(view))
      return false;
  return true;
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
