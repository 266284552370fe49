//===- ActualShapes.h - actual shapes of accesses and tail views -*- C++ -*-===//
//
// A typed buffer or channel slot states only its capacity; a write may fill
// less of it. The helpers here compute the actual shape of a view (from the
// slices that produced it, else from `velkir.extract_layout`,
// `velkir.extract_shape` and `velkir.extract_dim` operations built for its
// dynamic leaves), find the declared slot behind a view and its nominal
// (capacity) extents, and materialize a tail view: a `velkir.local_slice` of
// the source at byte offset 0 whose `velkir.make_tile` tile holds the actual
// extents.
//
// Builders insert at the builder's insertion point. Only
// `createActualShapeView` reports (and raises the state's `failed`); every
// other routine fails silently and leaves the operations it already built.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_ACTUALSHAPES_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_ACTUALSHAPES_H

#include "transforms/layout/LayoutInferenceState.h"

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"

#include <optional>

namespace mlir {
namespace velkir {

/// One static leaf per extent, each without a value.
ActualShape staticLeaves(ArrayRef<int64_t> extents);

/// The tensor behind a value's type: the type itself or a channel's slot.
TensorType getAccessedTensorType(Value value);

/// The memory location of the tensor behind `value`; none without one.
std::optional<MemLoc> getAccessedMemLoc(Value value);

/// The flattened logical shape leaves of the tensor behind `value`; false
/// when there is none.
bool getLogicalShapeLeaves(Value value, SmallVectorImpl<int64_t> &leaves);

/// Appends the actual shape of `value`.
LogicalResult actualExtents(OpBuilder &builder, Location loc, Value value,
                            ActualShape &out);

/// Appends the leaves of a coordinate value: static leaves as they are,
/// dynamic ones from the operands of its `velkir.make_coord` (a constant
/// through casts becomes static, anything else stays dynamic with -1).
LogicalResult coordinateLeaves(Value coord, ActualShape &out);

/// The leaves of a `TileType` value whose dynamic leaves take, in order, the
/// operands of the `velkir.make_tile` producing it; with `foldConstants`, an
/// operand that is an integer constant through casts makes its leaf static
/// (any other stays dynamic as -1). A tile made otherwise keeps its dynamic
/// leaves without values, or fails with `requireProducer`. Appends nothing
/// on failure.
LogicalResult tileOperandLeaves(Value tile, bool foldConstants,
                                ActualShape &out, bool requireProducer = false);

/// The capacity extents of a view: a `velkir.tile_slice`'s tile (dynamic
/// leaves replaced by constant `velkir.make_tile` operands), else the
/// flattened logical shape of the tensor.
LogicalResult nominalExtents(Value value, SmallVectorImpl<int64_t> &out);
/// The capacity extents of the slot behind a view.
LogicalResult slotNominalExtents(Value value, SmallVectorImpl<int64_t> &out);

/// The value at the top of `value`'s view chain whose producer carries
/// `velkir.declared_slot_layout`, else the merged tensor value ending the
/// chain; null otherwise. The state form remembers its answers.
Value declaredSlotValue(Value value);
Value declaredSlotValue(LayoutInferenceState &state, Value value);
/// The tensor type of the declared slot behind `value` (a reinterpretation's
/// own type); null when there is none.
TensorType declaredSlotTensorType(Value value);
/// Whether `value` is a view inside a slot: a slice, reinterpretation or
/// storage cast result whose producer declares no slot layout.
bool isSlotView(Value value);

/// The actual shape of the destination of a `velkir.mem_copy` or
/// `velkir.ub_copy` whose destination is not `value`.
LogicalResult copyDestinationExtents(OpBuilder &builder, Location loc,
                                     Operation *copy, Value value,
                                     ActualShape &out);

/// The shape a read of `value` covers; none when it is not known.
std::optional<ActualShape> readExtents(LayoutInferenceState &state,
                                       OpBuilder &builder, Location loc,
                                       Value value);

/// Whether every dynamic leaf with a value can be used at `op`.
bool leavesAvailableAt(ArrayRef<ShapeLeaf> shape, Operation *op);

/// A `velkir.local_slice` of `source` at offset 0 with the extents of
/// `shape`; with `keepStride`, the source's static physical strides become
/// its `user_stride`. On failure reports "cannot materialize inferred
/// actual-shape view for <source>" at `loc`, raises `failed` and returns
/// null.
Value createActualShapeView(LayoutInferenceState &state, OpBuilder &builder,
                            Location loc, Value source,
                            ArrayRef<ShapeLeaf> shape, bool keepStride);

/// The actual-shape view a read by `op` uses: `source` itself when `shape`
/// equals `nominal` statically, else a new view before `op`. All reads of a
/// VF group share one view (kept in `groupCache`) built before the group's
/// first operation.
Value viewForAccess(LayoutInferenceState &state, Operation *op, Value source,
                    ArrayRef<ShapeLeaf> shape,
                    llvm::DenseMap<int64_t, Value> &groupCache,
                    ArrayRef<int64_t> nominal, bool keepStride);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_ACTUALSHAPES_H
