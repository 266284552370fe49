//===- DmaGeometry.cpp - transfer geometry of the GM<->UB copies ----------===//

#include "conversion/velkir_to_orv/dma/DmaGeometry.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"
#include "transforms/kernel/TargetDescription.h"
#include "transforms/layout/ActualShapes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Matchers.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;

// Works out how the elements of a GM view reach an on-chip tensor, as bursts with a count, a
// length and a stride on each side, and emits the guarded transfers. The predicates choose between
// one flat run, strided rows and row windows; the functions returning a string give a refusal
// text, or an empty string when nothing can be objected to statically. The geometry builders only
// clip extents known at run time, so static overruns have to be refused before they are called.
// Lengths and strides of a burst are in bytes, whereas its offsets are in elements. Builders leave
// some burst fields to the caller, notably the offsets, and a partitioned copy needs its GM offset
// set beforehand because the part's start is added to it.
Value mlir::velkir::createIndexConstant(int64_t value, Location loc,
                                        OpBuilder &builder) {
  return builder.create<arith::ConstantIndexOp>(loc, value);
}

// GM strides are built at this width, while counts, lengths and UB strides are brought to 32 bits.
Value mlir::velkir::createI64Constant(int64_t value, Location loc,
                                      OpBuilder &builder) {
  return builder.create<arith::ConstantIntOp>(loc, value, 64);
}

//===----------------------------------------------------------------------===//
// Classification
//===----------------------------------------------------------------------===//

/// The source of a view step of the copy chains, or null.
static Value viewChainSource(Operation *op) {
  if (auto tile = dyn_cast<TileSliceOp>(op))
    return tile->getOperand(0);
  if (auto dtype = dyn_cast<DTypeViewOp>(op))
    return dtype->getOperand(0);
  if (auto reshape = dyn_cast<ReshapeViewOp>(op))
    return reshape.getSource();
  if (auto permute = dyn_cast<PermuteViewOp>(op))
    return permute->getOperand(0);
  if (auto slice = dyn_cast<MemRefSliceOp>(op))
    return slice.getMemref();
  // Any other operation ends the chain. A view operation missing from this list would hide
  // everything behind it from the predicates below.
  return Value();
}

/// Walks the view chain of `value` until `stop` answers true; a value met
/// twice ends the walk.
static bool walkViewChain(Value value, function_ref<bool(Operation *)> stop) {
  llvm::SmallPtrSet<Operation *, 8> seen;
  while (value) {
    Operation *def = value.getDefiningOp();
    if (!def || !seen.insert(def).second)
      return false;
    // Tested before stepping to the source, so the operation that defines the starting value
    // counts as part of the chain.
    if (stop(def))
      return true;
    value = viewChainSource(def);
  }
  return false;
}

bool mlir::velkir::viewChainHasPermute(Value value) {
  return walkViewChain(value,
                       [](Operation *op) { return isa<PermuteViewOp>(op); });
}

// A `MemRefSliceOp` without sizes does not count, and the walk goes on past it to look for one
// that has them.
bool mlir::velkir::viewChainHasIntervalSlice(Value value) {
  return walkViewChain(value, [](Operation *op) {
    auto slice = dyn_cast<MemRefSliceOp>(op);
    return slice && slice.hasSizes();
  });
}

/// The flattened leaves of the layout that places the elements of the GM
/// view `gm`: the physical one of an identity-mapped Tensor, the logical one
/// otherwise (as `TensorGeometry` reads it).
static bool getGmLayoutLeaves(Value gm, SmallVectorImpl<int64_t> &shape,
                              SmallVectorImpl<int64_t> &stride) {
  TensorGeometry geometry(gm);
  shape.assign(geometry.shapeLeaves.begin(), geometry.shapeLeaves.end());
  stride.assign(geometry.strideLeaves.begin(), geometry.strideLeaves.end());
  // Success promises at least one leaf and equal ranks; callers rely on that when they index the
  // innermost leaf as `size() - 1`.
  return !shape.empty() && shape.size() == stride.size();
}

// Static layouts are settled by comparing numbers; run-time ones need a proof on resolved
// expressions. For a view of 4 rows by `n` columns, the inner stride must be 1 and the outer one
// must be the very expression `n`. A false answer covers both strided views and views whose
// density could not be shown.
bool mlir::velkir::hasDenseGmStrides(Value gm, int64_t elementBytes) {
  SmallVector<int64_t, 6> shape, stride;
  if (!getGmLayoutLeaves(gm, shape, stride))
    return false;
  if (isPackedRowMajor(shape, stride))
    return true;
  // Only dynamic leaves leave something to prove, on the view's resolved
  // expressions: each stride the same expression as the inner extents'
  // product.
  if (llvm::none_of(shape, isDynamicLeaf) &&
      llvm::none_of(stride, isDynamicLeaf))
    return false;
  ResolveRequest request;
  request.extentAxes.resize(shape.size());
  request.extentAxes.set();
  request.strideAxes = request.extentAxes;
  // Failures are not reported, because being unable to resolve the view simply means that it is
  // not proved dense.
  ViewLayoutResolver resolver(elementBytes * 8, gm.getLoc(), "",
                              /*reportFailures=*/false);
  ResolvedView view = resolver.resolvePhysicalLayout(gm, request);
  if (!view.valid)
    return false;
  // `expected` is the product of the extents already passed, counted from the innermost axis.
  ViewExprRef expected = ViewExpr::constant(1);
  for (size_t i = shape.size(); i-- > 0;) {
    ViewExprRef extent = view.extents.lookup(i);
    ViewExprRef leafStride = view.strides.lookup(i);
    if (!extent || !leafStride)
      return false;
    // An axis with a single element is not stepped, so its stride is ignored, and its extent would
    // not change the product.
    if (ViewExpr::isConstantValue(extent, 1))
      continue;
    if (!sameViewExpr(leafStride, expected))
      return false;
    expected = ViewExpr::makeMul(expected, extent);
  }
  return true;
}

// Any one of these reasons forces a copy that honours the GM strides; otherwise the view's
// elements form one dense run. The row window test comes last and is about the destination: even a
// dense source needs separate bursts if UB rows are padded or longer than the rows moved.
bool mlir::velkir::movesGmViewStrided(Value gm, Value ub, bool hasPartition,
                                      int64_t elementBytes) {
  return hasPartition || viewChainHasIntervalSlice(gm) ||
         (gm && gm.getDefiningOp<TileSliceOp>()) || viewChainHasPermute(gm) ||
         !hasDenseGmStrides(gm, elementBytes) || movesAsRowWindow(gm, ub);
}

// An empty result means either that the strides can be expressed or that the layout leaves could
// not be read, so it is no proof that the view can be moved.
std::string mlir::velkir::describeInexpressibleGmStride(Value gm) {
  SmallVector<int64_t, 6> shape, stride;
  if (!getGmLayoutLeaves(gm, shape, stride))
    return {};
  size_t inner = shape.size() - 1;
  // A run-time innermost stride moves contiguous elements only when it is
  // provably 1 (the view's resolved stride folds to it).
  if (inner > 0 && shape[inner] != 1 && isDynamicLeaf(stride[inner])) {
    TensorGeometry geometry(gm);
    unsigned bits =
        geometry.elementType ? getElementBitWidth(geometry.elementType) : 0;
    // Only the innermost stride is requested, so other leaves that cannot be resolved do not have
    // to be asked for.
    ResolveRequest request;
    request.strideAxes.resize(shape.size());
    request.strideAxes.set(inner);
    ViewLayoutResolver resolver(bits ? bits : 8, gm.getLoc(), "",
                                /*reportFailures=*/false);
    ResolvedView view = resolver.resolvePhysicalLayout(gm, request);
    ViewExprRef innerStride =
        view.valid ? view.strides.lookup(inner) : ViewExprRef();
    if (!innerStride || !ViewExpr::isConstantValue(innerStride, 1))
      return "cannot move a GM view whose innermost stride is known only at "
             "run time: a burst moves contiguous elements, and this stride "
             "is not provably 1";
  }
  for (size_t axis = 0; axis < shape.size(); ++axis) {
    // Unit axes are not stepped, and run-time strides cannot be judged here; the innermost
    // run-time one has already been dealt with above.
    if (shape[axis] == 1 || isDynamicLeaf(stride[axis]))
      continue;
    // Rank 1 is exempt, since such a view can move as one-element bursts: 16 elements with stride
    // 4 become 16 bursts. For rank 2 and above the innermost axis is the burst itself, so a 4 x 8
    // view with strides 32 and 2 is refused.
    if (axis == inner && inner > 0 && stride[axis] != 1)
      return ("cannot move a GM view whose innermost stride " +
              Twine(stride[axis]) +
              " is not 1: a burst moves contiguous elements")
          .str();
    // Reached by the outer axes and by the only axis of a rank-1 view; a stride of 0 is refused as
    // well as a negative one.
    if (stride[axis] <= 0)
      return ("cannot move a GM view whose stride " + Twine(stride[axis]) +
              " on axis " + Twine(axis) +
              " is not positive: bursts step forward")
          .str();
  }
  return {};
}

bool mlir::velkir::isRowMajorFractalRoot(TensorType root) {
  if (!root || root.getLayoutMapKind() != LayoutMapKind::nd2nz)
    return false;
  // One fractal column of full rows, packed: its NZ bytes are the ND bytes
  // of the same rows.
  SmallVector<int64_t, 6> shape, stride, logical;
  // Without a physical or a logical layout the matching list stays empty, and the rank tests in
  // the return then give false.
  if (root.getPhysicalLayout()) {
    collectShapeLeaves(root.getPhysicalLayout().getShape(), shape);
    collectStrideLeaves(root.getPhysicalLayout().getStride(), stride);
  }
  if (root.getLogicalLayout())
    collectShapeLeaves(root.getLogicalLayout().getShape(), logical);
  // The outermost leaf must be 1, and the other three must be packed among themselves. A physical
  // shape 1 x 3 x 16 x 16 with inner strides 256, 16, 1 qualifies for a logical tensor of 16
  // columns. The stride of the unit leaf is not looked at.
  return shape.size() == 4 && stride.size() == 4 && shape[0] == 1 &&
         logical.size() == 2 && logical[1] == shape[3] &&
         isPackedRowMajor(ArrayRef(shape).drop_front(),
                          ArrayRef(stride).drop_front());
}

std::string mlir::velkir::describeFractalUbDestination(StringRef copy,
                                                       Value ub) {
  // The layout map is taken from the root behind the view, so a slice of a fractal tensor is
  // caught too.
  velkir::TensorType root = getViewRootOrOwnTensorType(ub);
  if (!root || (root.getLayoutMapKind() != LayoutMapKind::nd2nz &&
                root.getLayoutMapKind() != LayoutMapKind::dn2nz))
    return {};
  // This shape has the same bytes in both layouts, so a row-major copy into it is allowed.
  if (isRowMajorFractalRoot(root))
    return {};
  StringRef kind = stringifyLayoutMapKind(root.getLayoutMapKind());
  return (copy + " into a fractal (" + kind +
          ") UB tensor would write row-major bytes where the fractal layout "
          "places them otherwise; copy GM->L1 with the " +
          kind + " engine instead")
      .str();
}

// `buildMultiDimTransfer` clips run-time extents axis by axis, and only when both ranks agree.
// With different ranks nothing would limit them, so the copy is refused. Equal ranks and fully
// static views give an empty string.
std::string mlir::velkir::describeUnboundedMultiDimExtents(StringRef copy,
                                                           Value gm,
                                                           Value ub) {
  SmallVector<int64_t, 6> moved, held;
  if (!getLogicalShapeLeaves(gm, moved) || !getLogicalShapeLeaves(ub, held) ||
      moved.size() == held.size() || llvm::none_of(moved, isDynamicLeaf))
    return {};
  return (copy + " multidimensional path cannot bound the run-time extents "
                 "of a rank-" +
          Twine(moved.size()) + " GM view by a UB tensor of rank " +
          Twine(held.size()) +
          "; copy a tile_slice of the UB tensor's shape instead")
      .str();
}

std::string mlir::velkir::describeGmTileOutsideExtent(StringRef copy,
                                                      Value gm) {
  auto slice = gm ? gm.getDefiningOp<TileSliceOp>() : TileSliceOp();
  if (!slice)
    return {};
  SmallVector<int64_t, 6> extents, coord;
  std::optional<SmallVector<int64_t, 6>> tile =
      resolveStaticTileExtents(slice.getTile());
  auto coordType = dyn_cast<CoordType>(slice.getCoord().getType());
  if (!tile || !coordType ||
      !getLogicalShapeLeaves(slice.getSource(), extents))
    return {};
  collectCoordLeaves(coordType, coord);
  size_t n = tile->size(), rank = extents.size();
  // The tile may have fewer leaves than the source, in which case it addresses the trailing axes;
  // a longer tile or a coordinate of another length cannot be matched up.
  if (n == 0 || n != coord.size() || rank < n)
    return {};
  for (size_t i = 0; i < n; ++i) {
    int64_t e = extents[rank - n + i], t = (*tile)[i], c = coord[i];
    // A tile that does not divide its axis is clipped (or refused) where
    // the slice's type is inferred; one that divides it is a whole tile.
    if (isDynamicLeaf(e) || isDynamicLeaf(c) || c == kKeepCoord || t <= 0 ||
        e % t != 0)
      continue;
    int64_t start;
    // The start is tested rather than the end, because a dividing tile that starts inside also
    // ends inside. With extent 64 and tile 16, coordinate 3 starts at 48 and passes, while 4
    // starts at 64 and is refused with the range 0 to 3. An overflowing start counts as outside.
    if (c < 0 || llvm::MulOverflow(c, t, start) || start >= e)
      return (copy + " source tile_slice coordinate " + Twine(c) +
              " at logical-axis " + Twine(rank - n + i) +
              " selects a tile past the GM extent " + Twine(e) +
              " (tile leaf " + Twine(t) + "); write a coordinate from 0 to " +
              Twine(e / t - 1) + " on that axis")
          .str();
  }
  return {};
}

// The checks run from the source outwards: tile position, GM strides, row length, then capacity.
// The first one that objects supplies the message, and an empty string lets the copy go on to the
// geometry builders.
std::string mlir::velkir::describeGmUbBurstRefusal(StringRef copy, Value gm,
                                                   Value ub, bool byOwnStrides,
                                                   Value partition) {
  if (std::string outside = describeGmTileOutsideExtent(copy, gm);
      !outside.empty())
    return outside;
  if (byOwnStrides)
    if (std::string reason = describeInexpressibleGmStride(gm); !reason.empty())
      return (copy + " " + reason).str();
  // Rows moved by their own strides land one UB row each: a static GM row
  // longer than the UB tensor's would run into the next UB row.
  SmallVector<int64_t, 6> gmLeaves, ubLeaves;
  // Both row lengths must be static for this test. GM rows of 32 do not fit UB rows of 16, but a 4
  // x 32 view into an 8 x 16 tensor is exempt, because both hold 128 elements and the copy counts
  // as a reshape.
  if (byOwnStrides && !partition && getLogicalShapeLeaves(gm, gmLeaves) &&
      getLogicalShapeLeaves(ub, ubLeaves) && gmLeaves.size() == 2 &&
      ubLeaves.size() == 2 && !isDynamicLeaf(gmLeaves[1]) &&
      !isDynamicLeaf(ubLeaves[1]) && gmLeaves[1] > ubLeaves[1] &&
      !isEqualCountReshape(gm, ub))
    return (copy + " moves GM rows of " + Twine(gmLeaves[1]) +
            " elements into UB rows of " + Twine(ubLeaves[1]) +
            ": slice the GM view to " + Twine(ubLeaves[1]) +
            " columns or give the UB tensor rows of " + Twine(gmLeaves[1]))
        .str();
  // With a partition only one part is moved, so it is the part's bounds, not the whole view's,
  // that must fit the tensor.
  if (partition)
    return describePartitionOverrun(copy, "UB", partition, ub);
  return describeGmUbExtentOverrun(copy, gm, ub);
}

std::string mlir::velkir::describeGmUbExtentOverrun(StringRef copy, Value gm,
                                                    Value ub) {
  if (std::string overrun = describeElementCountOverrun(copy, "UB", gm, ub);
      !overrun.empty())
    return overrun;
  // With a run-time extent the count is unknown, and only that axis is
  // clipped to the UB tensor: a static axis must fit its own.
  SmallVector<int64_t, 6> moved, held;
  // A fully static view that passed the count test is accepted whatever its shape. With a run-time
  // axis, as in ? x 32 into 8 x 16, the count is unknown but axis 1 still shows 32 against 16 and
  // is refused.
  if (getStaticElementCount(gm) || !getLogicalShapeLeaves(gm, moved) ||
      !getLogicalShapeLeaves(ub, held) || moved.size() != held.size())
    return {};
  return describeExtentOverrun(copy, "UB", gm, ub);
}

//===----------------------------------------------------------------------===//
// Guarded emission
//===----------------------------------------------------------------------===//

Value mlir::velkir::buildTransferPositivityGuard(ArrayRef<Value> values,
                                                 Location loc,
                                                 OpBuilder &builder,
                                                 KernelLoweringState &state) {
  // A null condition is a meaningful result: no value needs a test and the transfer can be emitted
  // without a guard.
  Value condition;
  for (Value value : values) {
    if (!value || isProvablyPositive(value, state))
      continue;
    APInt constant;
    // This constant was not provable as positive above, so it settles the whole conjunction; tests
    // gathered for earlier values no longer matter.
    if (matchPattern(value, m_ConstantInt(&constant))) {
      // A constant of zero or less: the guarded instructions never run.
      return builder.create<arith::ConstantIntOp>(loc, 0, 1);
    }
    Value zero;
    Type type = value.getType();
    if (type.isIndex())
      zero = builder.create<arith::ConstantIndexOp>(loc, 0);
    else if (auto integer = dyn_cast<IntegerType>(type))
      zero = builder.create<arith::ConstantIntOp>(loc, 0, integer.getWidth());
    else
      continue;
    // Compared unsigned against 0, the test amounts to asking whether the value is non-zero.
    Value test = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::ugt,
                                               value, zero);
    condition =
        condition ? builder.create<arith::AndIOp>(loc, condition, test) : test;
  }
  return condition;
}

// `build` runs exactly once, either in place or inside the `scf.if`. Values it creates may end up
// in the inner region, so code emitted afterwards must not use them.
void mlir::velkir::emitGuarded(ArrayRef<Value> guardValues, Location loc,
                               OpBuilder &builder, KernelLoweringState &state,
                               function_ref<void()> build) {
  Value condition =
      buildTransferPositivityGuard(guardValues, loc, builder, state);
  if (!condition) {
    build();
    return;
  }
  // The saved point lies behind the new `scf.if`, so operations the caller adds later follow it
  // instead of landing in its body.
  OpBuilder::InsertionGuard restore(builder);
  auto ifOp = builder.create<scf::IfOp>(loc, condition,
                                        /*withElseRegion=*/false);
  // The then-block of an `scf.if` without results already has its terminator, and new operations
  // must come before it.
  builder.setInsertionPoint(ifOp.thenBlock()->getTerminator());
  build();
}

//===----------------------------------------------------------------------===//
// Partition expressions
//===----------------------------------------------------------------------===//

ViewExprRef
mlir::velkir::resolvePartitionActualExtent(ViewLayoutResolver &resolver,
                                           Value partition, int64_t axis) {
  // The extent comes from the shape given to the tiler: from its type where the leaf is static,
  // otherwise from the operands of the `MakeShapeOp`. Without such an operation there are no
  // operands to supply a run-time leaf.
  auto tiler = partition ? partition.getDefiningOp<MakePartitionTilerOp>()
                         : MakePartitionTilerOp();
  if (!tiler)
    return resolver.failResolve(partition, "partition actual extent", axis,
                                "partition has no make_partition_tiler source");
  Value shape = tiler->getOperand(0);
  auto shapeType = dyn_cast<ShapeType>(shape.getType());
  if (!shapeType)
    return resolver.failResolve(partition, "partition actual extent", axis,
                                "actual_shape has no ShapeType");
  SmallVector<int64_t, 6> leaves;
  collectShapeLeaves(shapeType, leaves);
  auto makeShape = shape.getDefiningOp<MakeShapeOp>();
  ValueRange dynamic =
      makeShape ? ValueRange(makeShape->getOperands()) : ValueRange();
  return resolver.leafFromStaticOrDynamic(leaves, dynamic, axis, shape,
                                          "partition actual extent");
}

/// The tiler type of `partition`; reports a span failure and returns null
/// when it has none.
static PartitionTilerType getPartitionSpanType(ViewLayoutResolver &resolver,
                                               Value partition) {
  auto type = partition ? dyn_cast<PartitionTilerType>(partition.getType())
                        : PartitionTilerType();
  if (type)
    return type;
  return resolver.failResolve<PartitionTilerType>(
      partition, "partition span", -1, "partition has no PartitionTilerType");
}

// The span is the nominal length of one part, the same for each part; `resolvePartitionActualSpan`
// shortens it where the extent ends.
ViewExprRef mlir::velkir::resolvePartitionSpan(ViewLayoutResolver &resolver,
                                               Value partition) {
  PartitionTilerType type = getPartitionSpanType(resolver, partition);
  if (!type)
    return ViewExprRef();
  ViewExprRef extent =
      resolvePartitionActualExtent(resolver, partition, type.getAxis());
  if (!extent)
    return ViewExprRef();
  ViewExprRef parts = ViewExpr::constant(type.getParts());
  // Axis 1 rounds the whole extent up to a multiple of 32 before dividing, and the tiler's
  // alignment is not used. Extent 100 in 4 parts: (100 + 31) / 32 = 4 groups, 128 elements, span
  // 32.
  if (type.getAxis() == 1) {
    ViewExprRef group = ViewExpr::constant(32);
    ViewExprRef rounded = ViewExpr::makeMul(
        ViewExpr::makeDivU(ViewExpr::makeAdd(extent, ViewExpr::constant(31)),
                           group),
        group);
    return ViewExpr::makeDivU(rounded, parts);
  }
  // Other axes divide first, rounding up, and then align the result. Extent 100 in 3 parts with
  // alignment 16: (100 + 2) / 3 = 34, and (34 + 15) / 16 * 16 = 48.
  ViewExprRef perPart = ViewExpr::makeDivU(
      ViewExpr::makeAdd(extent, ViewExpr::constant(type.getParts() - 1)),
      parts);
  ViewExprRef alignment = ViewExpr::constant(type.getAlignment());
  return ViewExpr::makeMul(
      ViewExpr::makeDivU(
          ViewExpr::makeAdd(perPart,
                            ViewExpr::constant(type.getAlignment() - 1)),
          alignment),
      alignment);
}

// Parts start at multiples of the nominal span, even if a later part is shorter: with span 48,
// part 2 starts at element 96. The result counts steps along the partition axis and still has to
// be multiplied by that axis' stride.
ViewExprRef mlir::velkir::resolvePartitionOffset(ViewLayoutResolver &resolver,
                                                 Value partition,
                                                 Value partId) {
  ViewExprRef span = resolvePartitionSpan(resolver, partition);
  if (!span || !partId)
    return ViewExprRef();
  return ViewExpr::makeMul(ViewExpr::fromValue(partId), span);
}

ViewExprRef
mlir::velkir::resolvePartitionActualSpan(ViewLayoutResolver &resolver,
                                         Value partition, Value partId) {
  PartitionTilerType type = getPartitionSpanType(resolver, partition);
  if (!type)
    return ViewExprRef();
  ViewExprRef extent =
      resolvePartitionActualExtent(resolver, partition, type.getAxis());
  // The steps are chained so that a failure in one is not followed by further resolutions that
  // would fail for the same cause.
  ViewExprRef span =
      extent ? resolvePartitionSpan(resolver, partition) : ViewExprRef();
  ViewExprRef offset = span
                           ? resolvePartitionOffset(resolver, partition, partId)
                           : ViewExprRef();
  if (!extent || !span || !offset)
    return ViewExprRef();
  // The selection protects the subtraction, which is unsigned. Extent 20 with span 16: part 0 has
  // 16 elements, part 1 has 4, and part 2 starts at 32. There 20 - 32 would wrap to a huge number
  // and the minimum would give 16 instead of 0.
  ViewExprRef inside = ViewExpr::makeCmpUgt(extent, offset);
  ViewExprRef rest =
      ViewExpr::makeMinU(ViewExpr::makeSub(extent, offset), span);
  return ViewExpr::makeSelect(inside, rest, ViewExpr::constant(0));
}

// Decides whether an axis is clipped in `buildFastGeometry`. It resolves quietly, so an extent
// that cannot be resolved counts as not static. `partition` must not be null, since its location
// is read.
bool mlir::velkir::hasStaticPartitionExtent(Value partition, int64_t axis) {
  ViewLayoutResolver resolver(8, partition.getLoc(), "partition extent",
                              /*reportFailures=*/false);
  ViewExprRef extent = resolvePartitionActualExtent(resolver, partition, axis);
  return extent && extent->isConstant();
}

std::optional<std::array<int64_t, 2>>
mlir::velkir::getStaticPartBounds(Value partition) {
  auto type = partition ? dyn_cast<PartitionTilerType>(partition.getType())
                        : PartitionTilerType();
  // Only two-dimensional tilers split along axis 0 or 1 have bounds here, which also keeps the
  // write to `bounds[axis]` in range.
  if (!type || type.getFullShape().size() != 2 || type.getAxis() < 0 ||
      type.getAxis() > 1)
    return std::nullopt;
  int64_t axis = type.getAxis();
  // The actual extents where they are static, the tiler's full shape
  // otherwise; the span on the partition axis as the geometry computes it.
  ViewLayoutResolver resolver(8, partition.getLoc(), "partition bounds",
                              /*reportFailures=*/false);
  std::array<int64_t, 2> bounds;
  for (int64_t i = 0; i < 2; ++i) {
    ViewExprRef extent = resolvePartitionActualExtent(resolver, partition, i);
    bounds[i] = extent && extent->isConstant() && extent->getConstant() >= 0
                    ? extent->getConstant()
                    : type.getFullShape()[i];
  }
  ViewExprRef span = resolvePartitionSpan(resolver, partition);
  // This replaces the value the loop stored for the partition axis: a part is limited by its span,
  // not by the full extent.
  bounds[axis] = span && span->isConstant() ? span->getConstant()
                                            : type.getMaxSpan();
  return bounds;
}

std::string mlir::velkir::describePartitionOverrun(StringRef copy,
                                                   StringRef memory,
                                                   Value partition,
                                                   Value onChip) {
  std::optional<std::array<int64_t, 2>> part = getStaticPartBounds(partition);
  SmallVector<int64_t, 6> held;
  if (!part || !getLogicalShapeLeaves(onChip, held) || held.size() != 2)
    return {};
  // A negative number stands for an unknown extent in `describeOnChipOverrun`, which leaves it out
  // of the comparison and prints it as a question mark.
  for (int64_t &extent : held)
    if (isDynamicLeaf(extent))
      extent = -1;
  return describeOnChipOverrun((copy + " part").str(), memory, *part, held);
}

//===----------------------------------------------------------------------===//
// Pitch, packing, NDDMA
//===----------------------------------------------------------------------===//

ViewExprRef mlir::velkir::selectAlignedPitch(ViewExprRef srcInner,
                                             ViewExprRef dstInner,
                                             ViewExprRef dstPitch,
                                             int64_t quantum) {
  // Picks the inner extent rounded up to `quantum` when the source fits in it and it fits in the
  // destination pitch, otherwise the source extent. With both inner extents 20 and quantum 16 the
  // candidate is 32: a pitch of 32 accepts it, while a pitch of 24 falls back to 20. Missing
  // operands or a quantum of zero or less give null.
  if (!srcInner || !dstInner || !dstPitch || quantum <= 0)
    return ViewExprRef();
  ViewExprRef n = ViewExpr::constant(quantum);
  ViewExprRef rounded = ViewExpr::makeMul(
      ViewExpr::makeDivU(
          ViewExpr::makeAdd(dstInner, ViewExpr::constant(quantum - 1)), n),
      n);
  ViewExprRef fits = ViewExpr::makeBinary(
      ViewExprKind::And,
      ViewExpr::makeBinary(ViewExprKind::CmpUle, srcInner, rounded),
      ViewExpr::makeBinary(ViewExprKind::CmpUle, rounded, dstPitch));
  return ViewExpr::makeSelect(fits, rounded, srcInner);
}

bool mlir::velkir::hasPackedInnerStrides(TensorType tensor,
                                         ArrayRef<int64_t> extents) {
  if (!tensor || !tensor.getLogicalLayout() || extents.empty())
    return false;
  SmallVector<int64_t, 6> strides;
  collectStrideLeaves(tensor.getLogicalLayout().getStride(), strides);
  // The tensor may have more axes than `extents`; only its trailing ones are compared, from the
  // innermost outwards.
  if (strides.size() < extents.size())
    return false;
  int64_t expected = 1;
  for (size_t i = 0; i < extents.size(); ++i) {
    int64_t extent = extents[extents.size() - 1 - i];
    int64_t stride = strides[strides.size() - 1 - i];
    // Stricter than `hasDenseGmStrides`: a unit extent does not excuse its stride, and a run-time
    // stride is refused without trying a proof. Extents 4, 8 require the trailing strides 8, 1.
    if (extent <= 0 || isDynamicLeaf(stride) || stride != expected)
      return false;
    if (llvm::MulOverflow(expected, extent, expected))
      return false;
  }
  return true;
}

void mlir::velkir::buildNddmaCopy(
    Value dst, Value dstOffset, Value src, Value srcOffset, Value l2CacheCtl,
    ArrayRef<Value> loopSizes, ArrayRef<Value> srcStrides,
    ArrayRef<Value> dstStrides, ArrayRef<Value> leftPadding,
    ArrayRef<Value> rightPadding, Value padValue, bool nearest, Location loc,
    OpBuilder &builder) {
  OperationState state(loc, orvvec::CopyGM2UBNDDMAOp::getOperationName());
  // The operands must be added in the order of the segment sizes below, as the operation tells its
  // groups apart only by those counts.
  state.addOperands({dst, dstOffset, src, srcOffset, l2CacheCtl});
  state.addOperands(loopSizes);
  state.addOperands(srcStrides);
  state.addOperands(dstStrides);
  state.addOperands(leftPadding);
  state.addOperands(rightPadding);
  state.addOperands(padValue);
  // The 20 single-operand segments are the five leading operands plus 15 from loop sizes, source
  // strides and destination strides, so these three lists must supply 15 values together. The
  // paddings vary in length, and the pad value closes the list as the 23rd segment.
  SmallVector<int32_t, 23> segments(20, 1);
  segments.append({static_cast<int32_t>(leftPadding.size()),
                   static_cast<int32_t>(rightPadding.size()), 1});
  state.addAttribute("operandSegmentSizes",
                     builder.getDenseI32ArrayAttr(segments));
  state.addAttribute("nearest", builder.getBoolAttr(nearest));
  builder.create(state);
}

//===----------------------------------------------------------------------===//
// Geometries
//===----------------------------------------------------------------------===//

Value mlir::velkir::clipRuntimeExtent(Value extent, int64_t bound,
                                      Location loc, OpBuilder &builder) {
  // Constants pass through unclipped, because shortening a static extent would silently drop data
  // that the overrun checks are there to refuse. A null extent, or a bound that is negative or
  // dynamic, also comes back as it was.
  if (!extent || bound < 0 || isDynamicLeaf(bound) ||
      foldStaticIndexValue(extent))
    return extent;
  return builder.create<arith::MinUIOp>(
      loc, extent, createIndexConstant(bound, loc, builder));
}

// Describes the copy as one burst of all elements, which suits a dense view only. The offsets and
// the UB stride are not set here.
LogicalResult mlir::velkir::buildFlatGeometry(Value gm, int64_t elementBytes,
                                              Location loc, OpBuilder &builder,
                                              StringRef label,
                                              TransferBurst &burst,
                                              Value onChip) {
  std::optional<Value> bytes =
      materializeScaledElementCount(gm, elementBytes, loc, builder, label);
  if (!bytes)
    return failure();
  // A run-time element count moves no more than the on-chip tensor holds.
  int64_t heldBytes = 0;
  // The bound is in bytes, like the value it limits: an 8 x 16 tensor of 4-byte elements caps a
  // run-time length at 512. If the capacity is unknown or overflows, no clip is added.
  if (std::optional<int64_t> held =
          onChip ? getStaticElementCount(onChip) : std::nullopt;
      held && !llvm::MulOverflow(*held, elementBytes, heldBytes))
    *bytes = clipRuntimeExtent(*bytes, heldBytes, loc, builder);
  burst.count = createI32Constant(loc, builder, 1);
  burst.length = castToI32(*bytes, loc, builder);
  burst.gmStride = createI64Constant(0, loc, builder);
  return success();
}

// Turns a view of rank 1 or 2 into bursts: axis 0 gives the count, axis 1 the length and stride 0
// the GM step. A partition replaces both extents by those of the part and moves the GM offset to
// its start. The UB stride is left to the caller.
LogicalResult mlir::velkir::buildFastGeometry(
    Value gm, unsigned rank, Value partition, Value partId,
    int64_t elementBytes, Location loc, OpBuilder &builder,
    KernelLoweringState &state, StringRef label, StringRef partitionLabel,
    TransferBurst &burst, Value &ext0, Value &ext1, Value onChip) {
  std::optional<int64_t> axis;
  if (partition)
    if (auto type = dyn_cast<PartitionTilerType>(partition.getType()))
      axis = type.getAxis();
  ResolveRequest request;
  request.extentAxes.resize(rank);
  request.extentAxes.set();
  // The stride mask must have room for the partition axis, which can lie beyond the rank: rank 1
  // with axis 1 needs two bits.
  int64_t strideCount = std::max<int64_t>(1, axis ? *axis + 1 : 1);
  request.strideAxes.resize(std::max<int64_t>(rank, strideCount));
  request.strideAxes.set(0);
  if (axis && *axis >= 0)
    request.strideAxes.set(*axis);
  std::optional<CopyOperandView> view =
      resolveTransferOperand(gm, request, elementBytes, loc, builder, label);
  if (!view)
    return failure();
  ext0 = view->extents.lookup(0);
  // A rank-1 view is treated as a column, one element per burst, so that its own stride can be
  // honoured.
  ext1 = rank == 1 ? createIndexConstant(1, loc, builder)
                   : view->extents.lookup(1);
  Value stride0 = view->strides.lookup(0);
  if (!ext0 || !ext1 || !stride0)
    return failure();

  if (partition) {
    ViewLayoutResolver resolver(elementBytes * 8, loc, partitionLabel,
                                /*reportFailures=*/true);
    int64_t a = axis.value_or(0);
    ViewExprRef span = resolvePartitionActualSpan(resolver, partition, partId);
    ViewExprRef offset =
        span ? resolvePartitionOffset(resolver, partition, partId)
             : ViewExprRef();
    // The axis that is not partitioned is moved whole.
    ViewExprRef other =
        offset ? resolvePartitionActualExtent(resolver, partition, 1 - a)
               : ViewExprRef();
    if (!span || !offset || !other) {
      // The resolver for the partition reports its own failures; the flag additionally marks the
      // lowering as failed.
      state.failed = true;
      return failure();
    }
    IndexExprMaterializer materializer(loc, builder);
    Value spanValue = materializer.materializeIndexExpr(span);
    Value offsetValue = materializer.materializeIndexExpr(offset);
    Value otherValue = materializer.materializeIndexExpr(other);
    Value axisStride = view->strides.lookup(a);
    if (!spanValue || !offsetValue || !otherValue || !axisStride ||
        !burst.gmOffset) {
      state.failed = true;
      return failure();
    }
    // The start of the part is scaled by the GM stride of its axis, in elements: part 1 with span
    // 48 on an axis of stride 1024 advances the offset by 49152. The addition needs an existing
    // offset, hence the null test above.
    Value advance = builder.create<arith::MulIOp>(loc, offsetValue, axisStride);
    burst.gmOffset =
        builder.create<arith::AddIOp>(loc, burst.gmOffset, advance);
    ext0 = a == 0 ? spanValue : otherValue;
    ext1 = a == 0 ? otherValue : spanValue;
    // A part whose extent is only known at run time is clipped to the
    // on-chip tensor (a static one that does not fit was refused before).
    SmallVector<int64_t, 6> held;
    if (onChip && getLogicalShapeLeaves(onChip, held) && held.size() == 2) {
      if (!hasStaticPartitionExtent(partition, 0))
        ext0 = clipRuntimeExtent(ext0, held[0], loc, builder);
      if (!hasStaticPartitionExtent(partition, 1))
        ext1 = clipRuntimeExtent(ext1, held[1], loc, builder);
    }
  } else if (SmallVector<int64_t, 6> held;
             onChip && getLogicalShapeLeaves(onChip, held) &&
             held.size() == rank) {
    // Run-time extents move no more than the on-chip tensor holds, axis by
    // axis (a static one that does not fit was refused before).
    ext0 = clipRuntimeExtent(ext0, held[0], loc, builder);
    if (rank == 2)
      ext1 = clipRuntimeExtent(ext1, held[1], loc, builder);
  } else if (std::optional<int64_t> count =
                 onChip ? getStaticElementCount(onChip) : std::nullopt;
             rank == 1 && count) {
    // A vector into a matrix: no more elements than the matrix holds.
    ext0 = clipRuntimeExtent(ext0, *count, loc, builder);
  } else if (rank == 2 && held.size() == 1 && !isDynamicLeaf(held[0]) &&
             held[0] >= 0 &&
             (!foldStaticIndexValue(ext0) || !foldStaticIndexValue(ext1))) {
    // Rows packed into a rank-1 tensor: a row no longer than the tensor,
    // and no more rows than fit.
    ext1 = clipRuntimeExtent(ext1, held[0], loc, builder);
    Value one = createIndexConstant(1, loc, builder);
    // The divisor is raised to at least 1, as a row length known only at run time may be zero.
    Value rows = builder.create<arith::DivUIOp>(
        loc, createIndexConstant(held[0], loc, builder),
        builder.create<arith::MaxUIOp>(loc, ext1, one));
    ext0 = builder.create<arith::MinUIOp>(loc, ext0, rows);
  }

  Value elemC = createIndexConstant(elementBytes, loc, builder);
  burst.count = castToI32(ext0, loc, builder);
  burst.length =
      castToI32(builder.create<arith::MulIOp>(loc, ext1, elemC), loc, builder);
  burst.gmStride =
      materializeScaledOffsetI64(stride0, elementBytes, loc, builder);
  return burst.gmStride ? success() : failure();
}

// Joins bursts that touch on both sides into one, for example 8 bursts of 64 bytes with both
// strides 64 into a single burst of 512. Anything not known statically leaves the burst as it was.
void mlir::velkir::mergeContiguousBursts(TransferBurst &burst, Location loc,
                                         OpBuilder &builder) {
  auto fold = [](Value value) {
    // A missing value reads as 0. For a padding that means none; a missing UB stride then cannot
    // equal the positive length and so prevents the merge.
    return value ? foldStaticIndexValue(value) : std::optional<int64_t>(0);
  };
  std::optional<int64_t> count = fold(burst.count),
                         length = fold(burst.length),
                         gmStride = fold(burst.gmStride),
                         ubStride = fold(burst.ubStride);
  // A run-time padding folds to no value, which also differs from 0 and blocks the merge. Padding
  // belongs to each burst, so it would be lost if they were joined.
  if (!burst.count || !burst.length || !count || !length || !gmStride ||
      !ubStride || *count <= 1 || *length <= 0 || *gmStride != *length ||
      *ubStride != *length || fold(burst.leftPadding) != 0 ||
      fold(burst.rightPadding) != 0)
    return;
  int64_t total = 0;
  // The merged length must still be one the target's packed transfer can take, so a longer run
  // remains split.
  if (llvm::MulOverflow(*count, *length, total) ||
      total > static_cast<int64_t>(getDefaultTarget().packedTransferMaxBytes))
    return;
  burst.count = createI32Constant(loc, builder, 1);
  burst.length = createI32Constant(loc, builder, total);
  burst.gmStride = createI64Constant(0, loc, builder);
  burst.ubStride = burst.length;
}

// Zero is the answer for a missing type and for widths that are not whole bytes, such as 4 or 12
// bits. Callers must test for it before using the size as a factor.
int64_t mlir::velkir::getByteAddressableElementSize(Type elementType) {
  unsigned width = elementType ? getElementBitWidth(elementType) : 0;
  if (width == 0 || width % 8 != 0)
    return 0;
  return width / 8;
}

std::optional<MultiDimUbAddressing>
mlir::velkir::getMultiDimUbAddressing(Value ub, unsigned rank) {
  // A UB view of the GM view's rank keeps each clipped row where its own
  // strides put it; dense blocks are for a packed view of another rank.
  velkir::TensorType tensor =
      ub ? getUnderlyingTensorType(ub.getType()) : velkir::TensorType();
  SmallVector<int64_t, 6> strides;
  if (tensor && tensor.getLogicalLayout() && getLogicalLeafCount(ub) == rank)
    collectStrideLeaves(tensor.getLogicalLayout().getStride(), strides);
  // The list has entries only if the UB tensor has the requested rank, so a tensor of another rank
  // falls to the packed test. The innermost stride must be 1 because each burst writes contiguous
  // elements.
  if (strides.size() == rank && strides.back() == 1)
    return MultiDimUbAddressing::OwnStrides;
  if (hasPackedLogicalLayout(ub))
    return MultiDimUbAddressing::DenseBlocks;
  return std::nullopt;
}

// The two innermost axes form one group of bursts, and an `scf.for` runs over each axis outside
// them: rank 4 gives two loops. Ranks below 3 are refused, since they would leave no loop to build
// the offsets from. `emit` is called once, and the operation it creates is repeated by the loops.
LogicalResult mlir::velkir::buildMultiDimTransfer(
    Value gm, Value ub, unsigned rank, MultiDimUbAddressing addressing,
    Value gmBase, Value ubBase, int64_t elementBytes, Location loc,
    OpBuilder &builder, KernelLoweringState &state, StringRef label,
    function_ref<void(const TransferBurst &)> emit) {
  if (rank < 3 || !gmBase || !ubBase)
    return failure();
  ResolveRequest request;
  request.extentAxes.resize(rank);
  request.extentAxes.set();
  request.strideAxes.resize(rank);
  // The innermost stride is not requested, because rows are moved as contiguous bytes; the caller
  // must have ruled out any other stride.
  request.strideAxes.set(0, rank - 1);
  std::optional<CopyOperandView> gmView =
      resolveTransferOperand(gm, request, elementBytes, loc, builder, label);
  if (!gmView)
    return failure();
  SmallVector<Value, 6> extents, gmStrides, ubStrides;
  // Run-time extents move no more than a UB view of the same rank holds,
  // axis by axis.
  SmallVector<int64_t, 6> held;
  // Axes can be paired for clipping only if the ranks agree. The clipped extents feed the loop
  // bounds, the bursts and the dense block size alike, so these stay consistent.
  bool clip = getLogicalShapeLeaves(ub, held) && held.size() == rank;
  for (unsigned k = 0; k < rank; ++k) {
    extents.push_back(gmView->extents.lookup(k));
    if (!extents.back())
      return failure();
    if (clip)
      extents.back() = clipRuntimeExtent(extents.back(), held[k], loc, builder);
    if (k + 1 < rank) {
      gmStrides.push_back(gmView->strides.lookup(k));
      if (!gmStrides.back())
        return failure();
    }
  }
  if (addressing == MultiDimUbAddressing::OwnStrides) {
    ResolveRequest ubRequest;
    ubRequest.strideAxes.resize(rank);
    ubRequest.strideAxes.set(0, rank - 1);
    std::optional<CopyOperandView> ubView = resolveTransferOperand(
        ub, ubRequest, elementBytes, loc, builder, label);
    if (!ubView)
      return failure();
    for (unsigned k = 0; k + 1 < rank; ++k) {
      ubStrides.push_back(ubView->strides.lookup(k));
      if (!ubStrides.back())
        return failure();
    }
  }

  Value elemC = createIndexConstant(elementBytes, loc, builder);
  TransferBurst burst;
  burst.count = castToI32(extents[rank - 2], loc, builder);
  Value rowBytes = builder.create<arith::MulIOp>(loc, extents[rank - 1], elemC);
  burst.length = castToI32(rowBytes, loc, builder);
  burst.gmStride = materializeScaledOffsetI64(gmStrides[rank - 2], elementBytes,
                                              loc, builder);
  // Dense rows follow one another directly, so the UB step equals the row length; otherwise the
  // tensor's own row stride is converted to bytes.
  burst.ubStride = addressing == MultiDimUbAddressing::DenseBlocks
                       ? burst.length
                       : castToI32(builder.create<arith::MulIOp>(
                                       loc, ubStrides[rank - 2], elemC),
                                   loc, builder);
  if (!burst.gmStride)
    return failure();
  // One block is the element count of an inner matrix. It is computed ahead of the loops, so the
  // multiplication is not repeated in each iteration.
  Value block = addressing == MultiDimUbAddressing::DenseBlocks
                    ? builder.create<arith::MulIOp>(loc, extents[rank - 2],
                                                    extents[rank - 1])
                    : Value();

  // Restores the caller's insertion point after the nest, which would otherwise remain inside the
  // innermost loop.
  OpBuilder::InsertionGuard restore(builder);
  Value c0 = createIndexConstant(0, loc, builder);
  Value c1 = createIndexConstant(1, loc, builder);
  SmallVector<Value, 4> ivs;
  for (unsigned k = 0; k + 2 < rank; ++k) {
    auto loop = builder.create<scf::ForOp>(loc, c0, extents[k], c1);
    // Moving into the new body makes the next loop nest inside this one, so the outermost axis
    // becomes the outermost loop. An outer extent of zero simply runs no iteration and needs no
    // guard.
    builder.setInsertionPointToStart(loop.getBody());
    ivs.push_back(loop.getInductionVar());
  }
  Value gmOffset = gmBase;
  for (unsigned k = 0; k < ivs.size(); ++k)
    gmOffset = builder.create<arith::AddIOp>(
        loc, gmOffset,
        builder.create<arith::MulIOp>(loc, ivs[k], gmStrides[k]));
  Value ubOffset = ubBase;
  if (addressing == MultiDimUbAddressing::DenseBlocks) {
    // Numbers the blocks in row-major order. For extents 2, 3, 4, 8 and indices 1, 2 the block is
    // 1*3 + 2 = 5, and with 32 elements per block the UB offset grows by 160.
    Value linear = ivs[0];
    for (unsigned k = 1; k < ivs.size(); ++k)
      linear = builder.create<arith::AddIOp>(
          loc, builder.create<arith::MulIOp>(loc, linear, extents[k]), ivs[k]);
    ubOffset = builder.create<arith::AddIOp>(
        loc, ubOffset, builder.create<arith::MulIOp>(loc, linear, block));
  } else {
    for (unsigned k = 0; k < ivs.size(); ++k)
      ubOffset = builder.create<arith::AddIOp>(
          loc, ubOffset,
          builder.create<arith::MulIOp>(loc, ivs[k], ubStrides[k]));
  }
  burst.gmOffset = gmOffset;
  burst.ubOffset = ubOffset;
  // Only the two burst extents need a test here, and it sits inside the loops together with the
  // transfer.
  emitGuarded({extents[rank - 2], extents[rank - 1]}, loc, builder, state,
              [&] { emit(burst); });
  return success();
}

//===----------------------------------------------------------------------===//
// What a copy may move
//===----------------------------------------------------------------------===//

std::optional<int64_t>
mlir::velkir::positiveProduct(ArrayRef<int64_t> leaves) {
  int64_t product = 1;
  // An empty list gives 1. A zero or negative leaf, like an overflow, gives no product, so an
  // available result is always at least 1.
  for (int64_t leaf : leaves)
    if (leaf <= 0 || llvm::MulOverflow(product, leaf, product))
      return std::nullopt;
  return product;
}

std::optional<int64_t> mlir::velkir::getStaticElementCount(Value value) {
  SmallVector<int64_t, 6> leaves;
  if (!getLogicalShapeLeaves(value, leaves))
    return std::nullopt;
  return positiveProduct(leaves);
}

std::string mlir::velkir::describeOnChipOverrun(StringRef copy,
                                                StringRef memory,
                                                ArrayRef<int64_t> moved,
                                                ArrayRef<int64_t> held) {
  // Shapes of different rank cannot be compared axis by axis, and the empty answer then means not
  // judged.
  if (moved.empty() || moved.size() != held.size())
    return {};
  bool over = false;
  // A single axis that is too large is enough, and an axis with a negative number on either side
  // is left out: ? x 32 against 8 x 16 is over because of axis 1.
  for (auto [m, h] : llvm::zip_equal(moved, held))
    over |= m >= 0 && h >= 0 && m > h;
  if (!over)
    return {};
  auto join = [](ArrayRef<int64_t> extents) {
    std::string text;
    llvm::raw_string_ostream os(text);
    llvm::interleave(
        extents, os,
        [&](int64_t extent) {
          if (extent < 0)
            os << '?';
          else
            os << extent;
        },
        " x ");
    return text;
  };
  return (copy + " moves " + join(moved) + " elements, more than the " +
          join(held) + " of its " + memory + " tensor")
      .str();
}

std::string mlir::velkir::describeElementCountOverrun(StringRef copy,
                                                      StringRef memory,
                                                      Value moved,
                                                      Value held) {
  // Compares the totals as one-axis shapes, so a view that is reshaped on the way passes if its
  // count fits. An unknown count is passed as -1 and produces no refusal.
  return describeOnChipOverrun(copy, memory,
                               {getStaticElementCount(moved).value_or(-1)},
                               {getStaticElementCount(held).value_or(-1)});
}

std::string mlir::velkir::describeExtentOverrun(StringRef copy,
                                                StringRef memory, Value moved,
                                                Value held) {
  SmallVector<int64_t, 6> movedExtents, heldExtents;
  if (!getLogicalShapeLeaves(moved, movedExtents) ||
      !getLogicalShapeLeaves(held, heldExtents))
    return {};
  return describeOnChipOverrun(copy, memory, movedExtents, heldExtents);
}

std::string mlir::velkir::describeBurstFieldOverflow(StringRef copy,
                                                     StringRef field,
                                                     int64_t value) {
  return (copy + " " + field + " of " + Twine(value) +
          " does not fit the copy's 32-bit field")
      .str();
}

// Only values that fold to a constant can be judged here, and the first one that does not fit is
// reported.
std::string mlir::velkir::checkBurstFields(StringRef copy,
                                           ArrayRef<BurstField> fields) {
  for (const BurstField &field : fields)
    if (std::optional<int64_t> value = foldStaticIndexValue(field.value))
      if (!fitsBurstField(*value))
        return describeBurstFieldOverflow(copy, field.name, *value);
  return {};
}

std::string mlir::velkir::checkTransferBurst(StringRef copy,
                                             const TransferBurst &burst) {
  // The GM stride is left out because it is carried in 64 bits.
  return checkBurstFields(copy, {{"burst count", burst.count},
                                 {"burst length", burst.length},
                                 {"UB stride", burst.ubStride}});
}

TensorGeometry mlir::velkir::getLogicalGeometry(Value value) {
  TensorGeometry geometry(value);
  velkir::TensorType tensor =
      value ? getUnderlyingTensorType(value.getType()) : velkir::TensorType();
  if (!tensor || !tensor.getLogicalLayout())
    return geometry;
  // The leaves read by the constructor may be physical ones, so both lists are replaced together
  // by the logical layout. The element type is kept.
  geometry.shapeLeaves.clear();
  geometry.strideLeaves.clear();
  collectShapeLeaves(tensor.getLogicalLayout().getShape(),
                     geometry.shapeLeaves);
  collectStrideLeaves(tensor.getLogicalLayout().getStride(),
                      geometry.strideLeaves);
  return geometry;
}

// Identical shapes answer false, since nothing is reshaped. Both counts must be known: 4 x 32
// against 8 x 16 is true, but a run-time axis on either side leaves the question unproved and
// gives false.
bool mlir::velkir::isEqualCountReshape(Value gm, Value onChip) {
  SmallVector<int64_t, 6> gmLeaves, onChipLeaves;
  if (!getLogicalShapeLeaves(gm, gmLeaves) ||
      !getLogicalShapeLeaves(onChip, onChipLeaves) ||
      ArrayRef<int64_t>(gmLeaves) == ArrayRef<int64_t>(onChipLeaves))
    return false;
  std::optional<int64_t> gmCount = positiveProduct(gmLeaves);
  std::optional<int64_t> onChipCount = positiveProduct(onChipLeaves);
  return gmCount && onChipCount && *gmCount == *onChipCount;
}

bool mlir::velkir::isRowWindow(Value gm, Value onChip) {
  SmallVector<int64_t, 6> gmLeaves, onChipLeaves;
  if (!getLogicalShapeLeaves(gm, gmLeaves) ||
      !getLogicalShapeLeaves(onChip, onChipLeaves) || gmLeaves.size() != 2 ||
      onChipLeaves.size() != 2 || isEqualCountReshape(gm, onChip))
    return false;
  // A static GM axis must fit a static on-chip axis. A run-time GM axis is accepted here, as its
  // extent can be clipped when the bursts are built.
  for (unsigned axis = 0; axis < 2; ++axis)
    if (!isDynamicLeaf(gmLeaves[axis]) &&
        (isDynamicLeaf(onChipLeaves[axis]) ||
         gmLeaves[axis] > onChipLeaves[axis]))
      return false;
  return true;
}

// Asks whether GM rows must be placed one by one at the starts of UB rows. The layout of the UB
// rows has to be static and its byte sizes must fit the burst fields.
bool mlir::velkir::movesAsRowWindow(Value gm, Value ub) {
  SmallVector<int64_t, 6> gmLeaves;
  TensorGeometry rows = getLogicalGeometry(ub);
  int64_t elementBytes = getByteAddressableElementSize(rows.elementType);
  if (!isRowWindow(gm, ub) || !getLogicalShapeLeaves(gm, gmLeaves) ||
      !hasStaticPaddedRows(rows) || isDynamicLeaf(rows.shapeLeaves[1]) ||
      elementBytes == 0 || !fitsRowBursts(rows, elementBytes))
    return false;
  // Into unpadded 8 x 16 rows, GM rows of 16 need no window because the rows touch, whereas rows
  // of 10 do. Padding alone is also enough: UB rows of 10 with pitch 16 must be written
  // separately. A run-time GM row length differs from the static one and therefore counts as a
  // window.
  return rows.strideLeaves[0] > rows.shapeLeaves[1] ||
         gmLeaves[1] != rows.shapeLeaves[1];
}

bool mlir::velkir::hasStaticPaddedRows(const TensorGeometry &geometry) {
  // The pitch may equal the row length, so rows without padding pass too. The lower limits of 1
  // let `buildRowBursts` divide by the row length.
  return geometry.strideLeaves.size() == 2 &&
         geometry.shapeLeaves.size() == 2 && geometry.strideLeaves[1] == 1 &&
         geometry.shapeLeaves[1] >= 1 &&
         !isDynamicLeaf(geometry.strideLeaves[0]) &&
         !isDynamicLeaf(geometry.shapeLeaves[0]) &&
         geometry.shapeLeaves[0] >= 1 &&
         geometry.strideLeaves[0] >= geometry.shapeLeaves[1];
}

// Cuts a contiguous run of GM elements into the rows of a padded UB tensor. With 40 elements of 4
// bytes, 4 rows of 16 and pitch 32, it makes 2 bursts of 64 bytes, GM stride 64 and UB stride 128,
// plus a tail of 8 elements or 32 bytes. The geometry must already satisfy `hasStaticPaddedRows`
// and `fitsRowBursts`. Offsets are left to the caller.
LogicalResult mlir::velkir::buildRowBursts(
    Value gm, const TensorGeometry &geometry, int64_t elementBytes,
    Location loc, OpBuilder &builder, StringRef label, TransferBurst &burst,
    std::optional<TransferBurst> &tail) {
  const int64_t rowLength = geometry.shapeLeaves[1];
  const int64_t rowBytes = rowLength * elementBytes;
  tail.reset();
  auto setRows = [&](Value count) {
    burst.count = count;
    burst.length = createI32Constant(loc, builder, rowBytes);
    burst.gmStride = createI64Constant(rowBytes, loc, builder);
    burst.ubStride = createI32Constant(
        loc, builder, geometry.strideLeaves[0] * elementBytes);
  };
  // A static count moves its whole rows and, past them, what is left.
  if (std::optional<int64_t> count = getStaticElementCount(gm)) {
    const int64_t held = geometry.shapeLeaves[0] * rowLength;
    const int64_t moved = std::min(*count, held);
    // The count is 0 when fewer elements than one row are moved; the guard in
    // `emitRowBurstsWithTail` then drops these bursts and only the tail runs.
    setRows(createI32Constant(loc, builder, moved / rowLength));
    if (moved % rowLength == 0)
      return success();
    tail.emplace();
    tail->count = createI32Constant(loc, builder, 1);
    tail->length =
        createI32Constant(loc, builder, (moved % rowLength) * elementBytes);
    tail->gmStride = createI64Constant(0, loc, builder);
    tail->ubStride = tail->length;
    return success();
  }
  std::optional<Value> count =
      materializeScaledElementCount(gm, 1, loc, builder, label);
  if (!count)
    return failure();
  Value moved = clipRuntimeExtent(*count, geometry.shapeLeaves[0] * rowLength,
                                  loc, builder);
  Value length = createIndexConstant(rowLength, loc, builder);
  setRows(castToI32(builder.create<arith::DivUIOp>(loc, moved, length), loc,
                    builder));
  // Whether a remainder exists is unknown until run time, so this path creates a tail in each case
  // and leaves it to the guard to skip one of length zero.
  Value rest = builder.create<arith::RemUIOp>(loc, moved, length);
  tail.emplace();
  tail->count = createI32Constant(loc, builder, 1);
  tail->length = castToI32(
      builder.create<arith::MulIOp>(
          loc, rest, createIndexConstant(elementBytes, loc, builder)),
      loc, builder);
  tail->gmStride = createI64Constant(0, loc, builder);
  tail->ubStride = tail->length;
  return success();
}

// Puts the tail behind the whole rows: GM advances by the row length for each row, UB by the
// pitch. After 2 rows of 16 with pitch 32 the tail starts 32 elements further in GM and 64 further
// in UB. The offsets and paddings of `burst` must be set before this call.
void mlir::velkir::placeRowTail(TransferBurst &tail,
                                const TransferBurst &burst,
                                const TensorGeometry &geometry, Location loc,
                                OpBuilder &builder) {
  Value rows =
      builder.create<arith::IndexCastUIOp>(loc, builder.getIndexType(),
                                           burst.count);
  auto advance = [&](Value offset, int64_t step) -> Value {
    return builder.create<arith::AddIOp>(
        loc, offset,
        builder.create<arith::MulIOp>(
            loc, rows, createIndexConstant(step, loc, builder)));
  };
  tail.gmOffset = advance(burst.gmOffset, geometry.shapeLeaves[1]);
  tail.ubOffset = advance(burst.ubOffset, geometry.strideLeaves[0]);
  tail.leftPadding = burst.leftPadding;
  tail.rightPadding = burst.rightPadding;
}

bool mlir::velkir::fitsRowBursts(const TensorGeometry &geometry,
                                 int64_t elementBytes) {
  if (geometry.shapeLeaves.size() != 2 || geometry.strideLeaves.size() != 2)
    return false;
  int64_t rowBytes, pitchBytes;
  // The products are checked for overflow before they are compared, because a wrapped result could
  // look small enough. Count, length and UB stride each have to fit a signed 32-bit value.
  return !llvm::MulOverflow(geometry.shapeLeaves[1], elementBytes, rowBytes) &&
         !llvm::MulOverflow(geometry.strideLeaves[0], elementBytes,
                            pitchBytes) &&
         geometry.shapeLeaves[0] <= INT32_MAX && rowBytes <= INT32_MAX &&
         pitchBytes <= INT32_MAX;
}

void mlir::velkir::emitRowBurstsWithTail(
    TransferBurst &burst, std::optional<TransferBurst> &tail,
    const TensorGeometry &geometry, Location loc, OpBuilder &builder,
    KernelLoweringState &state,
    function_ref<void(const TransferBurst &)> emit) {
  // The tail's offsets are computed outside the guards, since the tail must also be placed when
  // the row count is zero and the first transfer is skipped.
  if (tail)
    placeRowTail(*tail, burst, geometry, loc, builder);
  // Rows and tail are guarded separately, because either of them can be empty without the other.
  emitGuarded({burst.count, burst.length}, loc, builder, state,
              [&] { emit(burst); });
  if (tail)
    emitGuarded({tail->count, tail->length}, loc, builder, state,
                [&] { emit(*tail); });
}
