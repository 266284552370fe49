//===- CopyShapeRules.h - shapes a copy writes, copy predicates -*- C++ -*-===//
//
// The shape a `velkir.mem_copy` writes starts as the actual shape of what it
// reads; the rules here adapt it to the copy's form: padding grows extents,
// a `stack_m` destination arrangement folds a batch into M, packed K groups
// of MX copies fold a lane axis, MX scale copies align K to 64, and a
// partitioned L0C to UB copy keeps the current sub-block's part. Each rule
// rewrites the shape in place, writes new dynamic leaves as -1 with an i64
// value built at the builder's insertion point, and on failure reports an
// error on the copy and raises the state's `failed` flag. Operations built
// before a failure stay.
//
// The predicates below classify copies for the layout inference; they never
// report.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_COPYSHAPERULES_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_COPYSHAPERULES_H

#include "transforms/layout/LayoutInferenceState.h"

#include "dialect/velkir/VelkirEnums.h"

#include "mlir/IR/Builders.h"

#include <optional>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// Shape rules
//===----------------------------------------------------------------------===//

/// Adds the left and right padding of a GM to L1 copy to the last of the two
/// leaves.
LogicalResult applyGmToL1AlignmentPadding(LayoutInferenceState &state,
                                          Operation *copy, OpBuilder &builder,
                                          Location loc, ActualShape &shape);
/// Adds the per-axis NDDMA padding to every leaf.
LogicalResult applyNddmaPadding(LayoutInferenceState &state, Operation *copy,
                                OpBuilder &builder, Location loc,
                                ActualShape &shape);
/// (b, m, k) becomes (b x m, k) for a rank-2 destination.
LogicalResult applyStackMArrangement(LayoutInferenceState &state,
                                     Operation *copy, OpBuilder &builder,
                                     Location loc, ActualShape &shape);
/// Folds the trailing packed lane axis of an MX copy into K; `format` is
/// the copy's resolved MX format.
LogicalResult applyPackedKGroups(LayoutInferenceState &state, Operation *copy,
                                 CopyFormatTransform format,
                                 OpBuilder &builder, Location loc,
                                 ActualShape &shape);
/// Rounds a static K (the last leaf) up to a multiple of 64, capped by the
/// destination's static last extent.
void alignMxScaleK(Operation *copy, ActualShape &shape);
/// Keeps the current sub-block's part of a partitioned L0C to UB copy;
/// `slotExtents` is the UB slot's declared shape as the caller knows it.
LogicalResult applyPartitionedL0CToUBSplit(LayoutInferenceState &state,
                                           Operation *copy,
                                           ArrayRef<int64_t> slotExtents,
                                           OpBuilder &builder, Location loc,
                                           ActualShape &shape);
/// The shape a `velkir.mem_copy` with a partition and a part id writes: the
/// partition's actual shape with the current part's span (a dynamic leaf
/// with its i64 value) on the partition axis. Reports on the copy and
/// raises `failed` when the partition is not a `velkir.make_partition_tiler`
/// whose shape has as many leaves as the full shape, or its extents ("cannot
/// materialize PartitionTiler actual shape") or span ("cannot materialize
/// runtime PartitionTiler values") cannot be built.
FailureOr<ActualShape> partitionedCopyShape(LayoutInferenceState &state,
                                            Operation *copy,
                                            OpBuilder &builder, Location loc);

//===----------------------------------------------------------------------===//
// Copy predicates
//===----------------------------------------------------------------------===//

/// The source of a `velkir.mem_copy` or `velkir.ub_copy`; null otherwise.
Value copySource(Operation *op);
/// A `velkir.mem_copy` into `value` with a partition and a part id.
bool isPartitionedCopyInto(Operation *op, Value value);
/// `isPartitionedCopyInto` where `buffer` denotes only cross-core buffers.
bool isCrossCorePartitionedCopyInto(Operation *op, Value value, Value buffer);
/// A copy with an engine that splits (split axis 0 or more) from L0C to UB.
bool isSplitL0CToUBCopy(Operation *op);
/// For an identity GM to UB copy on the automatic engine: whether its tail
/// rows keep the tiler's pitch; none for any other copy.
std::optional<bool> identityGmToUbTailPolicy(Operation *op);
/// A copy from UB to GM or L1.
bool isUbStoreCopy(Operation *op);
/// A copy that transposes (its resolved format, or a DN-mapped source).
bool readsTransposed(Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_COPYSHAPERULES_H
