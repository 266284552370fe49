//===- LowerDmaGm2Ub.cpp - velkir.dma_gm2ub to the vector unit's copies ---===//
//
// A GM->UB copy naming the NDDMA engine becomes one multidimensional DMA
// copy; any other one becomes burst copies (`orvvec.copy_gm2ub`) in the
// flat, fast or multidimensional geometry its GM side asks for. Every
// condition that refuses the copy is checked before anything is built, but
// for the 32-bit burst fields, judged on the values built for them (scratch
// until the copy exists).
//
// LowerDmaUb2Gm.cpp mirrors this file on purpose: the two directions swap
// which operand is GM and which UB, and each keeps its own refusals.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/LayoutUtils.h"
#include "transforms/kernel/TargetDescription.h"
#include "transforms/layout/ActualShapes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Copies the lowering of one `velkir.dma_gm2ub` needs, gathered once.
struct Gm2UbLowering {
  DmaGM2UBOp op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Location loc;

  LogicalResult fail(const Twine &message) {
    reportLoweringError(state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }

  LogicalResult lowerNddma(CopyEngineType engine);
  LogicalResult lowerBurst();
};

/// The elements of a destination axis of `bound` elements that its `left`
/// and `right` paddings (i32 counts, either absent) leave for the copied
/// extent: `bound - left - right`, 0 when the paddings take it all at run
/// time; none when constant paddings exceed a constant bound.
std::optional<Value> paddedRoom(Value bound, Value left, Value right,
                                Location loc, OpBuilder &builder) {
  Value taken = createIndexConstant(0, loc, builder);
  for (Value pad : {left, right})
    if (pad)
      taken = builder.create<arith::AddIOp>(
          loc, taken,
          builder.create<arith::IndexCastUIOp>(loc, builder.getIndexType(),
                                               pad));
  std::optional<int64_t> staticBound = foldStaticIndexValue(bound);
  std::optional<int64_t> staticTaken = foldStaticIndexValue(taken);
  if (staticBound && staticTaken) {
    if (*staticTaken > *staticBound)
      return std::nullopt;
    return createIndexConstant(*staticBound - *staticTaken, loc, builder);
  }
  Value over = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::ugt,
                                             taken, bound);
  Value rest = builder.create<arith::SubIOp>(loc, bound, taken);
  return builder
      .create<arith::SelectOp>(loc, over, createIndexConstant(0, loc, builder),
                               rest)
      .getResult();
}

} // namespace

LogicalResult Gm2UbLowering::lowerNddma(CopyEngineType engine) {
  const TargetDescription &target = getDefaultTarget();
  Value src = op.getSrc();
  Value dst = op.getDst();
  int64_t rank = getLogicalLeafCount(src);
  if (!target.nddmaSupported)
    return fail("NDDMA is not supported by the target chip");
  if (rank < 1 || rank > static_cast<int64_t>(target.nddmaMaxRank))
    return fail("NDDMA rank must be in [1, " + Twine(target.nddmaMaxRank) +
                "]");
  // One padding value per source axis, or none.
  if (failed(verifyNddmaPaddingList(op, rank, op.getLeftPadding(),
                                    "left_padding")) ||
      failed(verifyNddmaPaddingList(op, rank, op.getRightPadding(),
                                    "right_padding"))) {
    state.failed = true;
    state.reportedOps.insert(op);
    return failure();
  }

  velkir::TensorType srcType = getUnderlyingTensorType(src.getType());
  Type elementType = srcType && srcType.getPointer()
                         ? srcType.getPointer().getDtype()
                         : Type();
  int64_t elementBytes =
      elementType ? static_cast<int64_t>(getElementBitWidth(elementType)) / 8
                  : 0;
  if (std::string overrun =
          describeGmUbExtentOverrun("NDDMA GM->UB", src, dst);
      !overrun.empty())
    return fail(overrun);
  if (std::string fractal = describeFractalUbDestination("NDDMA GM->UB", dst);
      !fractal.empty())
    return fail(fractal);
  // A destination of another rank takes the source's elements in the order
  // of its own row-major layout: element e of the source lands on element e
  // of the destination, which only a packed destination places at linear
  // element e. Each of its axes is then held in full but the outermost,
  // which a run-time extent clips at what the slot still holds.
  const int64_t dstRank = getLogicalLeafCount(dst);
  const bool reshaped = dstRank != rank;
  SmallVector<int64_t, 6> held;
  const bool heldStatic = getLogicalShapeLeaves(dst, held) &&
                          static_cast<int64_t>(held.size()) == dstRank;
  std::optional<int64_t> capacity =
      heldStatic ? positiveProduct(held) : std::nullopt;
  if (reshaped && (!hasPackedLogicalLayout(dst) || !capacity))
    return fail("NDDMA GM->UB of a rank-" + Twine(rank) +
                " source into a rank-" + Twine(dstRank) +
                " destination requires a static packed destination; view the "
                "destination at the source's rank (velkir.reshape_view) or "
                "copy into a packed slot");
  // Its element strides over the source's axes: those of a packed tensor
  // of the source's shape, whose inner extents must then be static.
  SmallVector<int64_t, 6> reshapedStrides(rank, 1);
  if (reshaped) {
    SmallVector<int64_t, 6> srcLeaves;
    if (!getLogicalShapeLeaves(src, srcLeaves) ||
        static_cast<int64_t>(srcLeaves.size()) != rank)
      return failure();
    for (int64_t i = rank - 1; i > 0; --i) {
      if (isDynamicLeaf(srcLeaves[i]) || srcLeaves[i] < 1)
        return fail("NDDMA GM->UB into a destination of another rank "
                    "requires static inner source extents; give the source "
                    "the destination's rank");
      if (llvm::MulOverflow(reshapedStrides[i], srcLeaves[i],
                            reshapedStrides[i - 1]) ||
          reshapedStrides[i - 1] > *capacity)
        return fail("NDDMA GM->UB source rows do not fit the " +
                    Twine(*capacity) + " elements of its UB tensor");
    }
  }


  // Plain values, not a structured binding: the guarded builder below
  // captures them.
  auto srcAddress = materializeGmScalarAddress(src, loc, rewriter, state);
  Value srcBase = srcAddress.first, srcOffset = srcAddress.second;
  Value dstBase = materializeTypedAddress(dst, loc, rewriter, state);
  if (!srcBase || !srcOffset || !dstBase)
    return failure();
  std::optional<Value> dstOffset = resolveViewRoot(
      dst, elementBytes, loc, rewriter, "NDDMA GM->UB destination offset");
  if (!dstOffset)
    return failure();

  ResolveRequest srcRequest;
  srcRequest.extentAxes.resize(rank);
  srcRequest.extentAxes.set();
  srcRequest.strideAxes.resize(rank);
  srcRequest.strideAxes.set();
  std::optional<CopyOperandView> srcView =
      resolveTransferOperand(src, srcRequest, elementBytes, loc, rewriter,
                             "NDDMA GM source extents and strides");
  if (!srcView)
    return failure();
  // The destination's strides place the loops; its extents are asked for
  // only where they are not static, as the bound of a run-time extent.
  ResolveRequest dstRequest;
  if (!reshaped) {
    dstRequest.strideAxes.resize(rank);
    dstRequest.strideAxes.set();
    dstRequest.extentAxes.resize(rank);
    for (int64_t i = 0; i < rank; ++i)
      if (!heldStatic || isDynamicLeaf(held[i]))
        dstRequest.extentAxes.set(i);
  }
  std::optional<CopyOperandView> dstView =
      resolveTransferOperand(dst, dstRequest, elementBytes, loc, rewriter,
                             "NDDMA UB destination strides");
  if (!dstView)
    return failure();

  constexpr unsigned kSlots = 5;
  SmallVector<Value, 5> extents, loopSizes, srcStrides, dstStrides;
  for (int64_t i = 0; i < rank; ++i) {
    extents.push_back(srcView->extents.lookup(i));
    if (!extents.back())
      return failure();
  }
  // Run-time extents move no more than the destination holds, axis by axis
  // (at the destination's own run-time extent where it has no static one),
  // so no loop size is cut to its 32-bit field. An axis with paddings holds
  // left + extent + right elements of the destination, so its extent is held
  // to what the paddings leave.
  const bool padded =
      !op.getLeftPadding().empty() || !op.getRightPadding().empty();
  if (reshaped && padded)
    return fail("NDDMA GM->UB paddings into a destination of another rank "
                "are not supported; view the destination at the source's "
                "rank (velkir.reshape_view)");
  if (reshaped) {
    extents[0] = clipRuntimeExtent(extents[0], *capacity / reshapedStrides[0],
                                   loc, rewriter);
  } else {
    for (int64_t i = 0; i < rank; ++i) {
      const bool staticBound = heldStatic && !isDynamicLeaf(held[i]);
      if (!padded) {
        if (staticBound) {
          extents[i] = clipRuntimeExtent(extents[i], held[i], loc, rewriter);
          continue;
        }
        if (foldStaticIndexValue(extents[i]))
          continue;
      }
      Value bound = staticBound ? createIndexConstant(held[i], loc, rewriter)
                                : dstView->extents.lookup(i);
      if (!bound)
        return fail("NDDMA GM->UB run-time extent of axis " + Twine(i) +
                    " has no destination extent to be held to");
      if (padded) {
        std::optional<Value> room = paddedRoom(
            bound, op.getLeftPadding().empty() ? Value()
                                               : op.getLeftPadding()[i],
            op.getRightPadding().empty() ? Value() : op.getRightPadding()[i],
            loc, rewriter);
        if (!room)
          return fail("NDDMA GM->UB paddings of axis " + Twine(i) +
                      " leave no room in the destination for its extent; "
                      "give the destination left + extent + right elements "
                      "on that axis");
        bound = *room;
      }
      std::optional<int64_t> staticExtent = foldStaticIndexValue(extents[i]);
      std::optional<int64_t> staticRoom = foldStaticIndexValue(bound);
      if (staticExtent && staticRoom) {
        if (*staticExtent > *staticRoom)
          return fail("NDDMA GM->UB extent " + Twine(*staticExtent) +
                      " of axis " + Twine(i) + " and its paddings exceed the "
                      "destination's " + Twine(*staticRoom) +
                      " free elements; shorten the source or the paddings");
        continue;
      }
      extents[i] = rewriter.create<arith::MinUIOp>(loc, extents[i], bound);
    }
  }
  for (unsigned j = 0; j < kSlots; ++j) {
    if (j < rank) {
      int64_t axis = rank - 1 - j;
      Value srcStride = srcView->strides.lookup(axis);
      Value dstStride = reshaped ? Value() : dstView->strides.lookup(axis);
      if (!srcStride || (!reshaped && !dstStride))
        return failure();
      loopSizes.push_back(castToI32(extents[axis], loc, rewriter));
      srcStrides.push_back(
          materializeScaledOffsetI64(srcStride, 1, loc, rewriter));
      dstStrides.push_back(
          reshaped
              ? createI64Constant(reshapedStrides[axis], loc, rewriter)
              : materializeScaledOffsetI64(dstStride, 1, loc, rewriter));
      if (!srcStrides.back() || !dstStrides.back())
        return failure();
      continue;
    }
    loopSizes.push_back(createI32Constant(loc, rewriter, 1));
    srcStrides.push_back(createI64Constant(0, loc, rewriter));
    dstStrides.push_back(createI64Constant(0, loc, rewriter));
  }
  for (Value size : loopSizes)
    if (std::string overflow =
            checkBurstFields("NDDMA GM->UB", {{"loop size", size}});
        !overflow.empty())
      return fail(overflow);
  // Each padding value stays with its axis: slot 0 is the innermost one.
  SmallVector<Value, 5> left, right;
  for (unsigned j = 0; j < kSlots; ++j) {
    left.push_back(createI32Constant(loc, rewriter, 0));
    right.push_back(createI32Constant(loc, rewriter, 0));
  }
  for (int64_t k = 0; k < rank; ++k) {
    if (!op.getLeftPadding().empty())
      left[rank - 1 - k] = op.getLeftPadding()[k];
    if (!op.getRightPadding().empty())
      right[rank - 1 - k] = op.getRightPadding()[k];
  }
  Value padValue = op.getPadValue();
  if (!padValue)
    padValue = createI32Constant(loc, rewriter, 0);
  bool nearest = engine.getPaddingMode() == CopyPaddingMode::nearest;
  emitGuarded(extents, loc, rewriter, state, [&] {
    buildNddmaCopy(dstBase, *dstOffset, srcBase, srcOffset, op.getL2CacheCtl(),
                   loopSizes, srcStrides, dstStrides, left, right, padValue,
                   nearest, loc, rewriter);
  });
  rewriter.eraseOp(op);
  return success();
}

LogicalResult Gm2UbLowering::lowerBurst() {
  const TargetDescription &target = getDefaultTarget();
  const unsigned maxRank = target.identityTransferMaxRank;
  Value src = op.getSrc();
  Value dst = op.getDst();
  Value partition = op.getPartition();
  Value partId = op.getPartId();

  // A burst pads only its own row, with the kernel's pad value: per-axis
  // paddings are the NDDMA engine's.
  if (!op.getLeftPadding().empty() || !op.getRightPadding().empty())
    return fail("left_padding and right_padding need the NDDMA engine: "
                "write `using %e : !velkir.copy_engine<identity, kind = "
                "nddma>` on the copy, or drop the paddings");
  TensorGeometry geometry(dst);
  int64_t elementBytes = getByteAddressableElementSize(geometry.elementType);
  if (elementBytes == 0)
    return fail("requires byte-addressable elements");
  if (std::string fractal =
          describeFractalUbDestination("Identity GM->UB", dst);
      !fractal.empty())
    return fail(fractal);
  unsigned dstRank = geometry.shapeLeaves.size();

  // The compact provenance of the destination.
  ViewLayoutResolver provenanceResolver(
      elementBytes * 8, loc, "Identity GM->UB destination provenance",
      /*reportFailures=*/true);
  ResolveRequest provenanceRequest;
  provenanceRequest.wantStorageStrideMode = true;
  ResolvedView provenance =
      provenanceResolver.resolvePhysicalLayout(dst, provenanceRequest);
  if (!provenance.valid) {
    state.failed = true;
    state.reportedOps.insert(op);
    return failure();
  }
  bool compact = provenance.compact && !provenance.fullSlotSourceStride;

  bool strided = movesGmViewStrided(src, dst, static_cast<bool>(partition),
                                    elementBytes);
  enum class Path { Flat, Fast, MultiDim } path = Path::Flat;
  unsigned srcRank = getLogicalLeafCount(src);
  // The destination's rows as the copy moves them (its logical layout).
  TensorGeometry rows = getLogicalGeometry(dst);
  std::optional<MultiDimUbAddressing> addressing;
  bool perRow = false;
  // The last, partial row of a flat copy moved row by row.
  std::optional<TransferBurst> tail;
  if (strided && dstRank > maxRank) {
    path = Path::MultiDim;
    if (srcRank <= maxRank)
      return fail("Identity GM->UB multidimensional path has invalid rank: "
                  "a strided GM view of rank " +
                  Twine(srcRank) + " moves with a UB tensor of rank " +
                  Twine(maxRank) + " at most; give the UB destination the GM "
                  "view's rank");
    // Every core would copy the whole view: a partition is refused here.
    if (partition)
      return fail("a GM->UB partition is not supported on the "
                  "multidimensional path");
    addressing = getMultiDimUbAddressing(dst, srcRank);
    if (!addressing)
      return fail("Identity GM->UB multidimensional path requires a packed "
                  "UB destination or one of the source's rank with unit "
                  "inner stride");
    if (std::string unbounded =
            describeUnboundedMultiDimExtents("Identity GM->UB", src, dst);
        !unbounded.empty())
      return fail(unbounded);
  } else if (strided) {
    path = Path::Fast;
    if (srcRank < 1 || srcRank > maxRank)
      return fail("Identity GM->UB fast path has invalid rank: a strided GM "
                  "view of rank " +
                  Twine(srcRank) + " moves with a UB tensor of its own rank; "
                  "give the UB destination rank " +
                  Twine(srcRank));
    if (partition && !partId)
      return fail("a GM->UB partition requires part_id");
    // Rows written into padded UB rows keep the destination's row pitch,
    // which must be static and fit the 32-bit UB stride.
    int64_t pitchBytes = 0;
    if (!compact && dstRank == 2 && !hasPackedLogicalLayout(dst)) {
      bool staticPitch = rows.strideLeaves.size() == 2 &&
                         !isDynamicLeaf(rows.strideLeaves[0]) &&
                         !llvm::MulOverflow(rows.strideLeaves[0],
                                            elementBytes, pitchBytes);
      if (staticPitch && pitchBytes > INT32_MAX)
        return fail(describeBurstFieldOverflow("Identity GM->UB", "UB stride",
                                               pitchBytes));
      if (!staticPitch || pitchBytes <= 0)
        return fail("Identity GM->UB fast path cannot address a non-packed "
                    "UB destination of rank 2");
    }
  } else if (dstRank > 1 && !hasPackedLogicalLayout(dst)) {
    // One burst would copy the row padding of the destination: rows are
    // moved one burst each, which needs static padded rows.
    if (dstRank != 2 || !hasStaticPaddedRows(rows))
      return fail("Identity GM->UB flat path cannot address a non-packed UB "
                  "destination of rank " +
                  Twine(dstRank));
    perRow = rows.strideLeaves[0] > rows.shapeLeaves[1];
    if (perRow && !fitsRowBursts(rows, elementBytes))
      return fail("Identity GM->UB row bursts exceed the 32-bit burst "
                  "parameters");
  }
  // A rank-1 UB destination with gaps between its elements is not contiguous:
  // the bursts of these paths would read and write the gaps.
  if (path != Path::MultiDim && dstRank == 1 && !hasPackedLogicalLayout(dst))
    return fail(Twine("Identity GM->UB ") +
                (path == Path::Fast ? "fast" : "flat") +
                " path cannot address a strided rank-1 UB destination");
  // The strided paths move the GM view by its own strides; the static
  // elements moved fit the destination.
  if (std::string refusal = describeGmUbBurstRefusal(
          "Identity GM->UB", src, dst, path != Path::Flat, partition);
      !refusal.empty())
    return fail(refusal);

  Value srcBase, srcOffset;
  std::tie(srcBase, srcOffset) =
      materializeGmScalarAddress(src, loc, rewriter, state);
  Value dstBase = materializeTypedAddress(dst, loc, rewriter, state);
  if (!srcBase || !srcOffset || !dstBase)
    return failure();

  TransferBurst burst;
  burst.gmOffset = srcOffset;
  Value elemC = createIndexConstant(elementBytes, loc, rewriter);
  Value zero32 = createI32Constant(loc, rewriter, 0);
  burst.leftPadding = zero32;
  burst.rightPadding = zero32;
  auto emitCopy = [&](const TransferBurst &b) {
    rewriter.create<orvvec::CopyGM2UBOp>(
        loc, dstBase, b.ubOffset, srcBase, b.gmOffset, op.getL2CacheCtl(),
        b.count, b.length, b.gmStride, b.ubStride, b.leftPadding,
        b.rightPadding);
  };

  if (path == Path::MultiDim) {
    std::optional<Value> dstOffset = resolveViewRoot(
        dst, elementBytes, loc, rewriter, "Identity GM->UB destination offset");
    if (!dstOffset)
      return failure();
    std::string overflow;
    if (failed(buildMultiDimTransfer(
            src, dst, srcRank, *addressing, srcOffset, *dstOffset, elementBytes,
            loc, rewriter, state,
            "Identity GM->UB multidimensional extent and pitch",
            [&](const TransferBurst &b) {
              overflow = checkTransferBurst("Identity GM->UB", b);
              if (!overflow.empty())
                return;
              TransferBurst full = b;
              full.leftPadding = zero32;
              full.rightPadding = zero32;
              emitCopy(full);
            })))
      return failure();
    if (!overflow.empty())
      return fail(overflow);
    rewriter.eraseOp(op);
    return success();
  }

  // The destination pitch of a compact destination with rows.
  Value dstInner, dstPitch;
  if (compact && dstRank > 1) {
    ResolveRequest request;
    request.extentAxes.resize(dstRank);
    request.extentAxes.set(dstRank - 1);
    request.strideAxes.resize(dstRank);
    request.strideAxes.set(0);
    std::optional<CopyOperandView> view =
        resolveTransferOperand(dst, request, elementBytes, loc, rewriter,
                               "Identity GM->UB destination pitch");
    if (!view)
      return failure();
    dstInner = view->extents.lookup(dstRank - 1);
    dstPitch = view->strides.lookup(0);
    if (!dstInner || !dstPitch)
      return failure();
  }

  if (path == Path::Flat) {
    if (perRow) {
      if (failed(buildRowBursts(src, rows, elementBytes, loc, rewriter,
                                "Identity GM->UB flat transfer extent", burst,
                                tail)))
        return failure();
    } else {
      if (failed(buildFlatGeometry(src, elementBytes, loc, rewriter,
                                   "Identity GM->UB flat transfer extent",
                                   burst, dst)))
        return failure();
      burst.ubStride =
          compact && dstRank > 1
              ? castToI32(rewriter.create<arith::MulIOp>(loc, elemC, dstPitch),
                          loc, rewriter)
              : burst.length;
    }
  } else {
    Value ext0, ext1;
    if (failed(buildFastGeometry(
            src, srcRank, partition, partId, elementBytes, loc, rewriter, state,
            "Identity GM->UB transfer extent and source pitch",
            "partitioned GM->UB geometry", burst, ext0, ext1, dst)))
      return failure();
    TensorGeometry srcGeometry(src);
    auto isColumn = [](const TensorGeometry &g) {
      return g.shapeLeaves.size() == 2 && g.strideLeaves.size() == 2 &&
             g.shapeLeaves[1] == 1 && g.strideLeaves[0] == 1 &&
             g.strideLeaves[1] == 1;
    };
    bool outerMatch = srcGeometry.shapeLeaves.size() == 2 && dstRank == 2 &&
                      (srcGeometry.shapeLeaves[0] == geometry.shapeLeaves[0] ||
                       isDynamicLeaf(srcGeometry.shapeLeaves[0]) ||
                       isDynamicLeaf(geometry.shapeLeaves[0]));
    if (isColumn(srcGeometry) && isColumn(geometry) && outerMatch) {
      burst.count = createI32Constant(loc, rewriter, 1);
      burst.length = castToI32(rewriter.create<arith::MulIOp>(loc, ext0, elemC),
                               loc, rewriter);
      burst.gmStride = createI64Constant(0, loc, rewriter);
      burst.ubStride = burst.length;
    } else if (compact && dstRank >= 2) {
      IndexExprMaterializer materializer(loc, rewriter);
      Value pitch = materializer.materializeIndexExpr(selectAlignedPitch(
          ViewExpr::fromValue(ext1), ViewExpr::fromValue(dstInner),
          ViewExpr::fromValue(dstPitch), 32 / elementBytes));
      if (!pitch)
        return failure();
      burst.rightPadding = castToI32(
          rewriter.create<arith::SubIOp>(loc, pitch, ext1), loc, rewriter);
      burst.ubStride = castToI32(
          rewriter.create<arith::MulIOp>(loc, elemC, dstPitch), loc, rewriter);
    } else if (dstRank == 2 && !hasPackedLogicalLayout(dst)) {
      // Padded rows: each burst starts one destination row further.
      burst.ubStride = createI32Constant(
          loc, rewriter, rows.strideLeaves[0] * elementBytes);
    } else if ((partition && dstRank == 2) ||
               (dstRank == 2 && isRowWindow(src, dst))) {
      // Row r (of a part too) lands in row r of the destination, at its
      // pitch: the pitch the UB->GM copy reads it back at, whatever the
      // row's length.
      burst.ubStride =
          resolveRowPitchBytes(dst, dstRank, elementBytes, elemC, loc, rewriter,
                               "Identity GM->UB destination pitch");
      if (!burst.ubStride)
        return failure();
    } else {
      burst.ubStride = burst.length;
    }
  }

  std::optional<Value> dstOffset = resolveViewRoot(
      dst, elementBytes, loc, rewriter, "Identity GM->UB destination offset");
  if (!dstOffset)
    return failure();
  burst.ubOffset = *dstOffset;
  if (path == Path::Fast)
    mergeContiguousBursts(burst, loc, rewriter);
  if (std::string overflow = checkTransferBurst("Identity GM->UB", burst);
      !overflow.empty())
    return fail(overflow);
  emitRowBurstsWithTail(burst, tail, rows, loc, rewriter, state, emitCopy);
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerDmaGm2Ub::matchAndRewrite(DmaGM2UBOp op,
                                             PatternRewriter &rewriter) const {
  if (isLoweringReported(*state, op))
    return failure();
  LoweringScratch scratch(rewriter);
  Gm2UbLowering lowering{op, rewriter, *state, op.getLoc()};
  LogicalResult result = failure();
  Value engineValue = op.getEngine();
  auto engine = engineValue ? dyn_cast<CopyEngineType>(engineValue.getType())
                            : CopyEngineType();
  if (engine && engine.getKind() == CopyEngineKind::nddma)
    result = lowering.lowerNddma(engine);
  else
    result = lowering.lowerBurst();
  if (succeeded(result)) {
    scratch.commit();
    return success();
  }
  // Whatever reported (or not), the copy is left for the survivor check;
  // it is not tried again.
  state->reportedOps.insert(op);
  return failure();
}
