//===- CopyShapeRules.cpp - shapes a copy writes, copy predicates ---------===//

#include "transforms/layout/CopyShapeRules.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CrossCoreBuffers.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

static Value copyDestination(Operation *op) {
  // Both copy operations expose a destination, so one accessor serves both. For another operation
  // the result is null, which isUbStoreCopy tests before it asks for a memory location.
  if (auto copy = dyn_cast<MemCopyOp>(op))
    return copy.getDst();
  if (auto copy = dyn_cast<UBCopyOp>(op))
    return copy.getDst();
  return Value();
}

/// `pad` sign-extended to i64 and added to `sum`.
static Value addPadding(OpBuilder &builder, Location loc, Value sum,
                        Value pad) {
  // `arith.extsi` takes an integer narrower than its result, so a pad that is already i64 must
  // bypass it. Any other pad has to be a narrower integer. The sign extension keeps a negative pad
  // negative.
  Type i64 = builder.getI64Type();
  Value extended = pad.getType() == i64
                       ? pad
                       : builder.create<arith::ExtSIOp>(loc, i64, pad);
  return builder.create<arith::AddIOp>(loc, sum, extended);
}

/// The leaf grown by the two paddings (either may be null). Static when
/// both paddings are constants, the leaf is static and the sum fits;
/// otherwise an `arith.addi` chain. Null when the leaf has no i64 form.
static std::optional<ShapeLeaf> padLeaf(OpBuilder &builder, Location loc,
                                        const ShapeLeaf &leaf, Value left,
                                        Value right) {
  std::optional<int64_t> l =
      left ? getConstantIntThroughCasts(left) : std::nullopt;
  std::optional<int64_t> r =
      right ? getConstantIntThroughCasts(right) : std::nullopt;
  // Folding needs both paddings present and constant. With a leaf of 30, left 0 and right 2 the
  // result is the static leaf 32 and no operation is built.
  if (l && r && !isDynamicLeaf(leaf.extent)) {
    int64_t padded = 0;
    // A sum that overflows, or that happens to equal the dynamic marker, must not be returned as a
    // static extent, because later code would misread it. Both cases fall through to the run-time
    // sum.
    if (!llvm::AddOverflow(leaf.extent, *r, padded) &&
        !llvm::AddOverflow(padded, *l, padded) && !isDynamicLeaf(padded))
      return ShapeLeaf{padded, Value()};
  }
  // The leaf becomes an i64 value first, so the additions below work on one type. With neither
  // padding present, a static leaf still comes back as a dynamic leaf holding that value.
  Value sum = leafToI64(builder, loc, leaf);
  if (!sum)
    return std::nullopt;
  if (left)
    sum = addPadding(builder, loc, sum, left);
  if (right)
    sum = addPadding(builder, loc, sum, right);
  return ShapeLeaf{-1, sum};
}

/// The product of two leaves: static when both are and it fits, else an
/// `arith.muli`; none when a leaf has no i64 form.
static std::optional<ShapeLeaf> multiplyLeaves(OpBuilder &builder,
                                               Location loc,
                                               const ShapeLeaf &a,
                                               const ShapeLeaf &b) {
  // Two static leaves such as 4 and 32 give the static leaf 128. A product that overflows or
  // equals the dynamic marker is not a failure here; it goes on to the `arith.muli` path.
  if (!isDynamicLeaf(a.extent) && !isDynamicLeaf(b.extent)) {
    int64_t product = 0;
    if (!llvm::MulOverflow(a.extent, b.extent, product) &&
        !isDynamicLeaf(product))
      return ShapeLeaf{product, Value()};
  }
  // Both conversions run before the test, so when one fails, the operation built for the other may
  // stay in the IR.
  Value lhs = leafToI64(builder, loc, a);
  Value rhs = leafToI64(builder, loc, b);
  if (!lhs || !rhs)
    return std::nullopt;
  return ShapeLeaf{-1, builder.create<arith::MulIOp>(loc, lhs, rhs)};
}

// The diagnostic parameter is unnamed because it is taken just to accept the caller's `emitError`
// expression. An in-flight diagnostic is reported when it is destroyed, which happens at the end
// of the caller's statement, so the message needs no explicit report call.
static LogicalResult fail(LayoutInferenceState &state, InFlightDiagnostic &&) {
  state.failed = true;
  return failure();
}

//===----------------------------------------------------------------------===//
// Shape rules
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::applyGmToL1AlignmentPadding(
    LayoutInferenceState &state, Operation *op, OpBuilder &builder,
    Location loc, ActualShape &shape) {
  // The rank is tested first because the code below indexes `shape[1]` directly.
  if (shape.size() != 2)
    return fail(state, op->emitOpError("GM-to-L1 alignment padding requires "
                                       "a rank-2 source access"));
  // Both stay null for an operation that is not a `velkir.mem_copy`, and each stays null when its
  // padding list is empty. Just the first entry of a list is used.
  Value left, right;
  if (auto copy = dyn_cast<MemCopyOp>(op)) {
    if (!copy.getLeftPadding().empty())
      left = copy.getLeftPadding().front();
    if (!copy.getRightPadding().empty())
      right = copy.getRightPadding().front();
  }
  // Only the innermost extent is padded. An absent padding is no constant,
  // so the sum is then formed at run time.
  std::optional<ShapeLeaf> padded = padLeaf(builder, loc, shape[1], left, right);
  if (!padded)
    return fail(state,
                op->emitOpError("cannot materialize padded source extent"));
  shape[1] = *padded;
  return success();
}

LogicalResult mlir::velkir::applyNddmaPadding(LayoutInferenceState &state,
                                              Operation *op,
                                              OpBuilder &builder, Location loc,
                                              ActualShape &shape) {
  // An empty slice of the operands stands for "no padding". It passes the rank test below for a
  // shape of any rank, so an operation other than `velkir.mem_copy` is accepted.
  OperandRange left = op->getOperands().take_front(0);
  OperandRange right = left;
  if (auto copy = dyn_cast<MemCopyOp>(op)) {
    left = copy.getLeftPadding();
    right = copy.getRightPadding();
  }
  // Each list is either empty or has one entry per source leaf. The loop below relies on this when
  // it indexes both lists with the leaf's position.
  if ((!left.empty() && left.size() != shape.size()) ||
      (!right.empty() && right.size() != shape.size()))
    return fail(state, op->emitOpError("NDDMA padding rank must match the "
                                       "source access rank"));
  // The leaves are rewritten one at a time, so if leaf 1 fails, leaf 0 has already been padded.
  // The caller must not use the shape after a failure. Without any padding, each static leaf still
  // turns into a dynamic one with an i64 value.
  for (size_t i = 0; i < shape.size(); ++i) {
    Value l = left.empty() ? Value() : left[i];
    Value r = right.empty() ? Value() : right[i];
    std::optional<ShapeLeaf> padded = padLeaf(builder, loc, shape[i], l, r);
    if (!padded)
      return fail(state,
                  op->emitOpError("cannot materialize padded source extent"));
    shape[i] = *padded;
  }
  return success();
}

LogicalResult mlir::velkir::applyStackMArrangement(LayoutInferenceState &state,
                                                   Operation *op,
                                                   OpBuilder &builder,
                                                   Location loc,
                                                   ActualShape &shape) {
  // An operation that is not a `velkir.mem_copy` has no arrangement to apply, so its shape passes
  // through unchanged and counts as success.
  auto copy = dyn_cast<MemCopyOp>(op);
  if (!copy)
    return success();
  LeafVector destination;
  if (!getLogicalShapeLeaves(copy.getDst(), destination) ||
      destination.size() != 2)
    return fail(state, op->emitError("dst_nd_arrangement='stack_m' "
                                     "destination must have logical rank 2"));
  if (shape.size() != 3)
    return fail(state, op->emitError("dst_nd_arrangement='stack_m' requires a "
                                     "rank-3 (b, m, k) source"));
  // The batch and M leaves are folded into one row count. For example (4, 16, 32) becomes (64,
  // 32). If either leaf is dynamic, the row count is dynamic too, with the product as its value.
  std::optional<ShapeLeaf> rows =
      multiplyLeaves(builder, loc, shape[0], shape[1]);
  if (!rows)
    return fail(state, op->emitError("cannot infer dynamic "
                                     "dst_nd_arrangement='stack_m' assembled "
                                     "M"));
  ShapeLeaf k = shape[2];
  shape.assign({*rows, k});
  return success();
}

LogicalResult mlir::velkir::applyPackedKGroups(LayoutInferenceState &state,
                                               Operation *op,
                                               CopyFormatTransform format,
                                               OpBuilder &builder,
                                               Location loc,
                                               ActualShape &shape) {
  StringRef name = stringifyCopyFormatTransform(format);
  auto copy = dyn_cast<MemCopyOp>(op);
  LeafVector destination;
  // The destination rank matters because it decides below whether the source still has a separate
  // lane axis. Ranks 2 and 3 also guarantee that the index `d - 2` is never negative.
  if (!copy || !getLogicalShapeLeaves(copy.getDst(), destination) ||
      (destination.size() != 2 && destination.size() != 3))
    return fail(state, op->emitError()
                           << name
                           << " destination must have logical rank 2 or 3");
  size_t d = destination.size();
  // Equal ranks mean there is no extra lane axis to fold. `mx_scale_a` and `mx_scale_b` accept
  // such a source as it is; the other formats need the lane and report an error.
  if (shape.size() == d) {
    if (format == CopyFormatTransform::mx_scale_a ||
        format == CopyFormatTransform::mx_scale_b)
      return success();
    StringRef packed = "(N, Ks/2, 2)";
    if (format == CopyFormatTransform::mx_scale_and)
      packed = "(M, Ks/2, 2)";
    else if (format == CopyFormatTransform::mx_scale_adn)
      packed = "(Ks/2, M, 2)";
    else if (format == CopyFormatTransform::mx_scale_bnd)
      packed = "(Ks/2, N, 2)";
    return fail(state, op->emitError() << name << " requires a packed "
                                       << packed << " source");
  }
  if (shape.size() != d + 1)
    return fail(state, op->emitError()
                           << name
                           << " source must match destination rank or add "
                              "one packed lane axis");
  // The shape has d + 1 leaves here, so index d is the lane and the two before it are the matrix
  // leaves. They are copied out because the shape is truncated before the new leaves are appended.
  ShapeLeaf lane = shape[d];
  ShapeLeaf inner = shape[d - 1];
  ShapeLeaf outer = shape[d - 2];
  // Which of the two matrix leaves holds the K groups, and whether the
  // folded K comes first.
  bool foldInner = true, kFirst = false;
  // Results for d = 2: `mx_scale_a` and `mx_scale_and` turn (64, 16, 2) into (64, 32);
  // `mx_scale_adn` turns (16, 64, 2) into (64, 32); `mx_scale_b` and `mx_scale_bnd` turn (16, 64,
  // 2) into (32, 64). The default turns (64, 16, 2) into (32, 64).
  switch (format) {
  case CopyFormatTransform::mx_scale_a:
  case CopyFormatTransform::mx_scale_and:
    break;
  case CopyFormatTransform::mx_scale_adn:
    foldInner = false;
    break;
  case CopyFormatTransform::mx_scale_b:
  case CopyFormatTransform::mx_scale_bnd:
    foldInner = false;
    kFirst = true;
    break;
  default:
    kFirst = true;
    break;
  }
  ShapeLeaf groups = foldInner ? inner : outer;
  ShapeLeaf other = foldInner ? outer : inner;
  std::optional<ShapeLeaf> k = multiplyLeaves(builder, loc, groups, lane);
  if (!k)
    return fail(state, op->emitError() << "cannot infer dynamic " << name
                                       << " packed K groups");
  // With d = 3 this keeps the leading leaf, and with d = 2 it keeps nothing. The two leaves pushed
  // next bring the shape to exactly the destination's rank.
  shape.resize(d - 2);
  if (kFirst) {
    shape.push_back(*k);
    shape.push_back(other);
  } else {
    shape.push_back(other);
    shape.push_back(*k);
  }
  return success();
}

void mlir::velkir::alignMxScaleK(Operation *op, ActualShape &shape) {
  auto copy = dyn_cast<MemCopyOp>(op);
  // A transposing copy, an empty shape and a dynamic last leaf are left as they are, so a run-time
  // K is not rounded here.
  if (!copy || shape.empty() ||
      copy.getResolvedFormat() == CopyFormatTransform::transpose ||
      isDynamicLeaf(shape.back().extent))
    return;
  LeafVector destination;
  if (!getLogicalShapeLeaves(copy.getDst(), destination))
    return;
  int64_t k = shape.back().extent;
  int64_t aligned = k;
  // The upper bound keeps the rounding from overflowing int64_t. A K of 100 becomes 128, 128 stays
  // 128, and zero or a negative value is not rounded.
  if (k > 0 && k <= std::numeric_limits<int64_t>::max() - 63)
    aligned = llvm::alignTo(k, 64);
  // The cap is the destination's own last extent, which need not be a multiple of 64: K = 100 into
  // a last extent of 100 stays 100 instead of 128. A destination of rank 1 does not cap.
  if (destination.size() > 1 && !isDynamicLeaf(destination.back()) &&
      destination.back() < aligned)
    aligned = destination.back();
  shape.back() = {aligned, Value()};
}

LogicalResult mlir::velkir::applyPartitionedL0CToUBSplit(
    LayoutInferenceState &state, Operation *op, ArrayRef<int64_t> slotExtents,
    OpBuilder &builder, Location loc, ActualShape &shape) {
  auto copy = dyn_cast<MemCopyOp>(op);
  Value partition = copy ? copy.getPartition() : Value();
  if (!partition)
    return fail(state, op->emitError("split L0C-to-UB copy requires a "
                                     "materialized partition"));
  auto tiler = cast<PartitionTilerType>(partition.getType());
  int64_t axis = tiler.getAxis();
  // The caller's extents are the default. If the destination is a `velkir.local_slice` that
  // carries the declared slot layout, the logical shape of the slice's source replaces them, so
  // the span check below measures the slot and not the slice.
  LeafVector slot(slotExtents.begin(), slotExtents.end());
  if (auto slice = copy.getDst().getDefiningOp<LocalSliceOp>()) {
    if (slice->getAttr(attr::kDeclaredSlotLayout)) {
      slot.clear();
      getLogicalShapeLeaves(slice.getSource(), slot);
    }
  }
  // The rank and axis tests come first because `slot[axis]` is evaluated after them. With axis 0
  // and a max span of 64, a (64, 128) slot passes and a (32, 128) slot is rejected. A dynamic slot
  // extent on the axis is rejected as well.
  if (shape.size() != 2 || slot.size() != 2 || axis < 0 || axis > 1 ||
      isDynamicLeaf(slot[axis]) || slot[axis] < tiler.getMaxSpan())
    return fail(state, op->emitError()
                           << "partitioned dual-destination copy requires a "
                              "rank-2 UB slot with at least max_span elements "
                              "on axis "
                           << axis);
  // The part is chosen by the sub-block id read at run time, so the same IR yields a different
  // extent on each sub-block.
  Value subblock =
      builder.create<GetSubBlockIdOp>(loc, builder.getI64Type());
  PartitionSpanInfo span =
      buildPartitionSpan(builder, loc, partition, subblock);
  if (!span.valid)
    return fail(state, op->emitError("cannot materialize runtime "
                                     "PartitionTiler values"));
  std::optional<SmallVector<Value, 2>> extents =
      materializeTilerExtents(builder, loc, partition);
  if (!extents || extents->size() != shape.size())
    return fail(state, op->emitError("cannot materialize PartitionTiler "
                                     "actual shape"));
  // Each leaf is overwritten with a run-time value, even one that was static; the incoming shape
  // contributes just its rank. The partition axis takes `validExtent`, whereas
  // partitionedCopyShape uses `span`.
  for (size_t i = 0; i < shape.size(); ++i)
    shape[i] = {-1, static_cast<int64_t>(i) == axis ? span.validExtent
                                                    : (*extents)[i]};
  return success();
}

FailureOr<ActualShape>
mlir::velkir::partitionedCopyShape(LayoutInferenceState &state, Operation *op,
                                   OpBuilder &builder, Location loc) {
  auto copy = dyn_cast<MemCopyOp>(op);
  Value partition = copy ? copy.getPartition() : Value();
  auto reportShape = [&]() -> FailureOr<ActualShape> {
    (void)fail(state,
               op->emitError("cannot materialize PartitionTiler actual shape"));
    return failure();
  };
  // A null `copy` leaves `partition` null, so the first test also guards the `getPartId` call.
  if (!partition || !copy.getPartId())
    return reportShape();
  auto tiler = cast<PartitionTilerType>(partition.getType());
  ArrayRef<int64_t> full = tiler.getFullShape();
  auto make = partition.getDefiningOp<MakePartitionTilerOp>();
  if (!make)
    return reportShape();
  auto shapeType = dyn_cast<ShapeType>(make.getActualShape().getType());
  LeafVector leaves;
  if (shapeType)
    collectShapeLeaves(shapeType, leaves);
  // The leaf count must match the full shape because the loop below indexes `leaves` and `full`
  // together.
  if (!shapeType || leaves.size() != full.size())
    return reportShape();
  std::optional<SmallVector<Value, 2>> extents =
      materializeTilerExtents(builder, loc, partition);
  if (!extents || extents->size() != full.size())
    return reportShape();
  // The part comes from the copy's own part id operand, not from the sub-block id that
  // applyPartitionedL0CToUBSplit reads.
  PartitionSpanInfo span =
      buildPartitionSpan(builder, loc, partition, copy.getPartId());
  if (!span.valid) {
    (void)fail(state, op->emitError("cannot materialize runtime "
                                    "PartitionTiler values"));
    return failure();
  }
  ActualShape shape;
  // For axis 0 and actual leaves (dynamic, 64), the result is (-1 with the span value, 64). The
  // axis test comes first, so the span replaces the axis leaf even when that leaf is static; other
  // static leaves stay static.
  for (size_t k = 0; k < full.size(); ++k) {
    if (static_cast<int64_t>(k) == tiler.getAxis())
      shape.push_back({-1, span.span});
    else if (isDynamicLeaf(leaves[k]))
      shape.push_back({-1, (*extents)[k]});
    else
      shape.push_back({leaves[k], Value()});
  }
  return shape;
}

//===----------------------------------------------------------------------===//
// Copy predicates
//===----------------------------------------------------------------------===//

Value mlir::velkir::copySource(Operation *op) {
  if (auto copy = dyn_cast<MemCopyOp>(op))
    return copy.getSrc();
  if (auto copy = dyn_cast<UBCopyOp>(op))
    return copy.getSrc();
  return Value();
}

bool mlir::velkir::isPartitionedCopyInto(Operation *op, Value value) {
  auto copy = dyn_cast<MemCopyOp>(op);
  // The destination is compared as an SSA value, so a copy into a view of `value` does not match.
  return copy && copy.getDst() == value && copy.getPartition() &&
         copy.getPartId();
}

bool mlir::velkir::isCrossCorePartitionedCopyInto(Operation *op, Value value,
                                                  Value buffer) {
  // The cheap structural test runs first, and `buffer` is examined just for copies that pass it.
  return isPartitionedCopyInto(op, value) &&
         denotesOnlyCrossCoreBuffers(buffer);
}

bool mlir::velkir::isSplitL0CToUBCopy(Operation *op) {
  auto copy = dyn_cast<MemCopyOp>(op);
  if (!copy || !copy.getEngine())
    return false;
  // A negative split axis marks an engine that does not split.
  if (copy.getResolvedCopyEngine().getSplitAxis() < 0)
    return false;
  // The locations are optional. A value with no known location compares unequal to any concrete
  // one, so the copy is then not classified as a split.
  return getAccessedMemLoc(copy.getSrc()) == MemLoc::l0c &&
         getAccessedMemLoc(copy.getDst()) == MemLoc::ub;
}

std::optional<bool> mlir::velkir::identityGmToUbTailPolicy(Operation *op) {
  auto copy = dyn_cast<MemCopyOp>(op);
  // A missing location also compares as different, so a copy with an unknown source or destination
  // gets no answer rather than false.
  if (!copy || !copy.getEngine() ||
      getAccessedMemLoc(copy.getSrc()) != MemLoc::gm ||
      getAccessedMemLoc(copy.getDst()) != MemLoc::ub)
    return std::nullopt;
  CopyEngineType engine = copy.getResolvedCopyEngine();
  if (engine.getFormatTransform() != CopyFormatTransform::identity ||
      engine.getKind() != CopyEngineKind::Auto)
    return std::nullopt;
  // False is a real answer here: the copy is of the identity GM to UB kind, but its tail alignment
  // is not `tiler`. Callers must keep it apart from the empty optional.
  return engine.getTailAlignment() == CopyTailAlignment::tiler;
}

bool mlir::velkir::isUbStoreCopy(Operation *op) {
  Value source = copySource(op);
  Value destination = copyDestination(op);
  if (!source || !destination)
    return false;
  std::optional<MemLoc> to = getAccessedMemLoc(destination);
  // A UB to UB copy is no store, and an unknown location on either side yields false.
  return getAccessedMemLoc(source) == MemLoc::ub &&
         (to == MemLoc::gm || to == MemLoc::l1);
}

bool mlir::velkir::readsTransposed(Operation *op) {
  auto copy = dyn_cast<MemCopyOp>(op);
  if (!copy)
    return false;
  // The format alone settles the question when it is `transpose`. Otherwise a source whose layout
  // map is `dn2nz` counts as transposed too, provided there is a tensor type behind it. A
  // `velkir.ub_copy` never gets this far and yields false.
  if (copy.getResolvedFormat() == CopyFormatTransform::transpose)
    return true;
  velkir::TensorType source = getAccessedTensorType(copy.getSrc());
  return source && source.getLayoutMapKind() == LayoutMapKind::dn2nz;
}
