//===- CubeBufferTails.h - SmallC0, view types, L1 to BIAS tails -*- C++ -*-===//
//
// The layout inference steps for the cube unit's buffers: the SmallC0
// retyping of copy destinations (and the search for the allocations to
// retype), the refresh of view result types after retyping, the L1 to BIAS
// tail rewrite (a bias copy out of a partly written L1 view moves only the
// written part), the access shape of a `velkir.tile_slice` of a slot with
// the two slot-aware shape lookups built on it, and the retargeting of a
// layout read onto a new view.
//
// Errors are operation errors on the copy or slice concerned and raise the
// state's `failed` flag. The shape lookups fail silently.
//
// Changing a value's type in place is unsafe when the value is carried by
// an operation whose own types must agree with it (a terminator, an
// operation with regions, a call): SmallC0 then reports instead of
// retyping, and the view refresh leaves such a result as it is.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_CUBEBUFFERTAILS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_CUBEBUFFERTAILS_H

#include "transforms/layout/LayoutInferenceState.h"

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"

namespace mlir {
namespace velkir {

/// Shapes recorded per value by the access-shape rules.
using ValueShapeMap = llvm::DenseMap<Value, ActualShape>;

/// Collects into `out` the `velkir.make_memref` results behind `value`
/// (through every `velkir.tensor_select` candidate and `velkir.make_buf`
/// operand) whose physical layout is `layout` or that carry
/// `velkir.infer_physical_layout`. False when some branch ends elsewhere.
bool collectPhysicalLayoutRoots(Value value, LayoutType layout,
                                SmallVectorImpl<Value> &out);

/// The SmallC0 rule for one `velkir.mem_copy`: retypes the allocations
/// behind its destination to the compact SmallC0 layout and carries the
/// type through the function's buffer handles and selections.
void applySmallC0(LayoutInferenceState &state, Operation *copy);

/// Re-infers the result type of a memref slice, permutation, dtype view or
/// tile slice from its current operands.
void refreshViewType(Operation *op);

/// Gives every L1 to BIAS copy whose L1 source an earlier copy of the same
/// block filled only in part a source view of the written extents.
void rewriteL1ToBiasTails(LayoutInferenceState &state, Operation *function);

/// The extents a `velkir.tile_slice` `value` covers inside a parent of
/// actual shape `parentShape` (the slice's own slot-view source takes
/// precedence).
LogicalResult tileSliceAccessShape(LayoutInferenceState &state,
                                   OpBuilder &builder, Location loc,
                                   Value value, ArrayRef<ShapeLeaf> parentShape,
                                   ActualShape &out);

/// The access shape of `value` from the shapes recorded for declared slots.
LogicalResult slotAccessShape(LayoutInferenceState &state,
                              const ValueShapeMap &slotShapes,
                              OpBuilder &builder, Location loc, Value value,
                              ActualShape &out);

/// The shape a read of `value` covers: a recorded view shape, else its read
/// extents, else the slot access shape. Appends nothing when none is found.
void readAccessShape(LayoutInferenceState &state,
                     const ValueShapeMap &viewShapes,
                     const ValueShapeMap &slotShapes, OpBuilder &builder,
                     Location loc, Value value, ActualShape &out);

/// Points a `velkir.extract_layout` or `velkir.extract_physical_layout` at
/// `value` and updates the types of its shape and stride reads. Fails,
/// changing nothing, unless every user of the layout is a shape or stride
/// read used only by `velkir.extract_dim` (whose type does not change).
LogicalResult retargetExtractOp(Operation *op, Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_CUBEBUFFERTAILS_H
