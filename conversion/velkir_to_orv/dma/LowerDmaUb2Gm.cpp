//===- LowerDmaUb2Gm.cpp - velkir.dma_ub2gm to orvvec.copy_ub2gm ----------===//
//
// The GM destination decides the geometry (flat, fast, multidimensional);
// the UB source is read at its own row pitch unless it is packed. A packed
// source copied into a differently shaped packed GM tile moves as one burst
// when its bytes fit one. Every condition that refuses the copy is checked
// before anything is built, but for the 32-bit burst fields, judged on the
// values built for them (scratch until the copy exists).
//
// LowerDmaGm2Ub.cpp mirrors this file on purpose: the two directions swap
// which operand is GM and which UB, and each keeps its own refusals.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/LayoutUtils.h"
#include "transforms/kernel/TargetDescription.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
struct Ub2GmLowering {
  DmaUB2GMOp op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Location loc;

  LogicalResult fail(const Twine &message) {
    reportLoweringError(state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }
  LogicalResult lower();
};
} // namespace

LogicalResult Ub2GmLowering::lower() {
  const TargetDescription &target = getDefaultTarget();
  const unsigned maxRank = target.identityTransferMaxRank;
  Value dst = op.getDst();
  Value src = op.getSrc();
  Value partition = op.getPartition();
  Value partId = op.getPartId();

  TensorGeometry geometry(src);
  int64_t elementBytes = getByteAddressableElementSize(geometry.elementType);
  if (elementBytes == 0)
    return fail("requires byte-addressable elements");
  unsigned srcRank = geometry.shapeLeaves.size();

  ViewLayoutResolver provenanceResolver(elementBytes * 8, loc,
                                        "Identity UB->GM source provenance",
                                        /*reportFailures=*/true);
  ResolveRequest provenanceRequest;
  provenanceRequest.wantStorageStrideMode = true;
  ResolvedView provenance =
      provenanceResolver.resolvePhysicalLayout(src, provenanceRequest);
  if (!provenance.valid) {
    state.failed = true;
    state.reportedOps.insert(op);
    return failure();
  }
  bool compact = provenance.compact && !provenance.fullSlotSourceStride;

  bool strided = movesGmViewStrided(dst, src, static_cast<bool>(partition),
                                    elementBytes);
  // The source's rows as the copy moves them (its logical layout).
  TensorGeometry rows = getLogicalGeometry(src);
  auto tile = dst.getDefiningOp<TileSliceOp>();

  // A packed source copied into a packed GM tile of another shape.
  bool packedSource = false;
  bool fitsOneBurst = false;
  if (tile && !partition) {
    velkir::TensorType srcType = getUnderlyingTensorType(src.getType());
    SmallVector<int64_t, 6> srcLeaves;
    if (srcType && srcType.getLogicalLayout())
      collectShapeLeaves(srcType.getLogicalLayout().getShape(), srcLeaves);
    SmallVector<int64_t, 6> tileLeaves;
    if (tile->getNumOperands() > 1)
      if (auto leaves = resolveStaticTileExtents(tile->getOperand(1)))
        tileLeaves = *leaves;
    std::optional<int64_t> srcProduct = positiveProduct(srcLeaves);
    std::optional<int64_t> tileProduct = positiveProduct(tileLeaves);
    if (ArrayRef<int64_t>(srcLeaves) != ArrayRef<int64_t>(tileLeaves) &&
        srcProduct && tileProduct && *srcProduct == *tileProduct &&
        hasPackedLogicalLayout(src)) {
      packedSource = true;
      fitsOneBurst =
          hasPackedInnerStrides(getUnderlyingTensorType(dst.getType()),
                                tileLeaves) &&
          static_cast<int64_t>(target.packedTransferMaxBytes / elementBytes) >=
              *tileProduct;
    }
  }

  enum class Path { Flat, Fast, MultiDim } path = Path::Flat;
  unsigned dstRank = getLogicalLeafCount(dst);
  std::optional<MultiDimUbAddressing> addressing;
  bool perRow = false;
  // The last, partial row of a flat copy moved row by row.
  std::optional<TransferBurst> tail;
  if (strided && srcRank > maxRank) {
    path = Path::MultiDim;
    if (dstRank <= maxRank)
      return fail("Identity UB->GM multidimensional path has invalid rank: "
                  "a strided GM view of rank " +
                  Twine(dstRank) + " moves with a UB tensor of rank " +
                  Twine(maxRank) + " at most; give the UB source the GM "
                  "view's rank");
    // Several cores would write the whole view: a partition is refused.
    if (partition)
      return fail("a UB->GM partition is not supported on the "
                  "multidimensional path");
    addressing = getMultiDimUbAddressing(src, dstRank);
    if (!addressing)
      return fail("Identity UB->GM multidimensional path requires a packed "
                  "UB source or one of the destination's rank with unit "
                  "inner stride");
    if (std::string unbounded =
            describeUnboundedMultiDimExtents("Identity UB->GM", dst, src);
        !unbounded.empty())
      return fail(unbounded);
  } else if (strided) {
    path = Path::Fast;
    if (dstRank < 1 || dstRank > maxRank)
      return fail("Identity UB->GM fast path has invalid rank: a strided GM "
                  "view of rank " +
                  Twine(dstRank) + " moves with a UB tensor of its own rank; "
                  "give the UB source rank " +
                  Twine(dstRank));
    if (partition && !partId)
      return fail("a UB->GM partition requires part_id");
  } else if (srcRank > 1 && !hasPackedLogicalLayout(src)) {
    // One burst would copy the row padding of the source: rows are moved
    // one burst each, which needs static padded rows.
    if (srcRank != 2 || !hasStaticPaddedRows(rows))
      return fail("Identity UB->GM flat path cannot address a non-packed UB "
                  "source of rank " +
                  Twine(srcRank));
    perRow = rows.strideLeaves[0] > rows.shapeLeaves[1];
    if (perRow && !fitsRowBursts(rows, elementBytes))
      return fail("Identity UB->GM row bursts exceed the 32-bit burst "
                  "parameters");
  }
  // A rank-1 UB source with gaps between its elements is not contiguous:
  // the bursts of these paths would read and write the gaps.
  if (path != Path::MultiDim && srcRank == 1 && !hasPackedLogicalLayout(src))
    return fail(Twine("Identity UB->GM ") +
                (path == Path::Fast ? "fast" : "flat") +
                " path cannot address a strided rank-1 UB source");
  // The strided paths move the GM view by its own strides; the static
  // elements moved fit the source.
  if (std::string refusal = describeGmUbBurstRefusal(
          "Identity UB->GM", dst, src, path != Path::Flat, partition);
      !refusal.empty())
    return fail(refusal);

  Value dstBase, dstOffset;
  std::tie(dstBase, dstOffset) =
      materializeGmScalarAddress(dst, loc, rewriter, state);
  Value srcBase = materializeTypedAddress(src, loc, rewriter, state);
  if (!dstBase || !dstOffset || !srcBase)
    return failure();
  Value atomicValue = op.getAtomicAddValue();
  bool atomicAdd = op.getAtomicAdd();
  auto emitCopy = [&](const TransferBurst &b) {
    rewriter.create<orvvec::CopyUB2GMOp>(
        loc, dstBase, b.gmOffset, srcBase, b.ubOffset, op.getL2CacheCtl(),
        b.count, b.length, b.gmStride, b.ubStride, atomicValue,
        rewriter.getBoolAttr(atomicAdd));
  };

  TransferBurst burst;
  burst.gmOffset = dstOffset;
  Value elemC = createIndexConstant(elementBytes, loc, rewriter);

  if (path == Path::MultiDim) {
    std::optional<Value> srcOffset = resolveViewRoot(
        src, elementBytes, loc, rewriter, "Identity UB->GM source offset");
    if (!srcOffset)
      return failure();
    std::string overflow;
    if (failed(buildMultiDimTransfer(
            dst, src, dstRank, *addressing, dstOffset, *srcOffset, elementBytes,
            loc, rewriter, state,
            "Identity UB->GM multidimensional extent and pitch",
            [&](const TransferBurst &b) {
              overflow = checkTransferBurst("Identity UB->GM", b);
              if (overflow.empty())
                emitCopy(b);
            })))
      return failure();
    if (!overflow.empty())
      return fail(overflow);
    rewriter.eraseOp(op);
    return success();
  }

  // The UB stride of a source read row by row at its own pitch.
  auto sourcePitch = [&]() -> Value {
    return resolveRowPitchBytes(src, srcRank, elementBytes, elemC, loc,
                                rewriter, "Identity UB->GM source pitch");
  };

  if (path == Path::Flat) {
    if (perRow) {
      if (failed(buildRowBursts(dst, rows, elementBytes, loc, rewriter,
                                "Identity UB->GM flat transfer extent", burst,
                                tail)))
        return failure();
    } else {
      if (failed(buildFlatGeometry(dst, elementBytes, loc, rewriter,
                                   "Identity UB->GM flat transfer extent",
                                   burst, src)))
        return failure();
      if ((compact || hasPaddedRowLayout(src)) && srcRank > 1) {
        burst.ubStride = sourcePitch();
        if (!burst.ubStride)
          return failure();
      } else {
        burst.ubStride = burst.length;
      }
    }
  } else {
    Value ext0, ext1;
    if (failed(buildFastGeometry(
            dst, dstRank, partition, partId, elementBytes, loc, rewriter, state,
            "Identity UB->GM transfer extent and destination pitch",
            "partitioned UB->GM geometry", burst, ext0, ext1, src)))
      return failure();
    if (fitsOneBurst) {
      std::optional<Value> bytes = materializeScaledElementCount(
          dst, elementBytes, loc, rewriter,
          "Identity UB->GM packed reshape extent");
      if (!bytes)
        return failure();
      burst.count = createI32Constant(loc, rewriter, 1);
      burst.length = castToI32(*bytes, loc, rewriter);
      burst.gmStride = createI64Constant(0, loc, rewriter);
    }
    if (!packedSource && srcRank > 1) {
      burst.ubStride = sourcePitch();
      if (!burst.ubStride)
        return failure();
    } else {
      burst.ubStride = burst.length;
    }
  }

  std::optional<Value> srcOffset = resolveViewRoot(
      src, elementBytes, loc, rewriter, "Identity UB->GM source offset");
  if (!srcOffset)
    return failure();
  burst.ubOffset = *srcOffset;
  if (path == Path::Fast)
    mergeContiguousBursts(burst, loc, rewriter);
  if (std::string overflow = checkTransferBurst("Identity UB->GM", burst);
      !overflow.empty())
    return fail(overflow);
  emitRowBurstsWithTail(burst, tail, rows, loc, rewriter, state, emitCopy);
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerDmaUb2Gm::matchAndRewrite(DmaUB2GMOp op,
                                             PatternRewriter &rewriter) const {
  if (isLoweringReported(*state, op))
    return failure();
  LoweringScratch scratch(rewriter);
  Ub2GmLowering lowering{op, rewriter, *state, op.getLoc()};
  if (succeeded(lowering.lower())) {
    scratch.commit();
    return success();
  }
  // Whatever reported (or not), the copy is left for the survivor check;
  // it is not tried again.
  state->reportedOps.insert(op);
  return failure();
}
