//===- LowerConvCopy.cpp - convolution data movers to orvcube copies -----===//
//
// A 2-D convolution on the cube unit is an image-to-column matrix product:
// the feature map and the filter come from GM into L1 with a DN-to-NZ
// transform, the feature-map windows are expanded from L1 into L0A, a zero
// matrix can be copied into L0A from an L1 staging buffer, and the output
// leaves L0C for a channel-major GM tensor. The geometry arrives as the
// operations' attributes and becomes copy parameters by fixed formulas;
// each operand contributes only its allocation root and element offset.
//
// The GM copies and the store run only when both of their counts are
// positive at run time; nothing is proved at compile time. The zero matrix
// copy runs only when its rows and columns are positive (`emitGuarded`).
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeCopyPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr uint32_t kFormatNz = 2;

/// A convolution mover's lowering: both operands resolved, the scratch
/// guard that removes what a failed attempt built.
class ConvLowering {
public:
  ConvLowering(Operation *op, PatternRewriter &rewriter,
               KernelLoweringState &state)
      : op(op), rewriter(rewriter), state(state), scratch(rewriter),
        loc(op->getLoc()) {}

  /// Resolves both operands (both may report); fails when either is
  /// invalid, after which the operation is not tried again.
  LogicalResult resolve(Value dstValue, StringRef dstLabel, Value srcValue,
                        StringRef srcLabel) {
    dst = resolveConvOperand(op, dstValue, loc, rewriter, state, dstLabel);
    src = resolveConvOperand(op, srcValue, loc, rewriter, state, srcLabel);
    if (dst.valid && src.valid)
      return success();
    state.reportedOps.insert(op);
    return failure();
  }

  /// Builds `body` inside an `scf.if` on `first > 0 && second > 0` (the
  /// comparisons of `second` first), restoring the insertion point.
  void guardByPositiveCounts(Value first, Value second,
                             llvm::function_ref<void()> body) {
    Value zeroSecond = rewriter.create<arith::ConstantIndexOp>(loc, 0);
    Value secondPositive = rewriter.create<arith::CmpIOp>(
        loc, arith::CmpIPredicate::ugt, second, zeroSecond);
    Value zeroFirst = rewriter.create<arith::ConstantIndexOp>(loc, 0);
    Value firstPositive = rewriter.create<arith::CmpIOp>(
        loc, arith::CmpIPredicate::ugt, first, zeroFirst);
    Value both =
        rewriter.create<arith::AndIOp>(loc, firstPositive, secondPositive);
    auto guard =
        rewriter.create<scf::IfOp>(loc, both, /*withElseRegion=*/false);
    OpBuilder::InsertionGuard restore(rewriter);
    rewriter.setInsertionPointToStart(&guard.getThenRegion().front());
    body();
  }

  /// Keeps what was built and erases the operation.
  LogicalResult finish() {
    scratch.commit();
    rewriter.eraseOp(op);
    return success();
  }

  Value i32(int64_t value) {
    return createI32Constant(loc, rewriter, static_cast<int32_t>(value));
  }
  Value i64(int64_t value) { return createI64Constant(value, loc, rewriter); }
  Value toI32(Value value) { return castToI32(value, loc, rewriter); }

  Operation *op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  LoweringScratch scratch;
  Location loc;
  ConvOperandAddress dst, src;
};

using mlir::velkir::detail::StatefulPattern;

/// The GM->L1 copy of the convolution loads: DN to NZ, `dst_n_stride` 1, no
/// start offsets; the filter load sets its own `dst_n_stride` afterwards.
orvcube::CopyGM2L1Op buildConvGm2L1(ConvLowering &c, Value srcOffset,
                                    Value cache, Value first, Value second,
                                    Value rowStride, Value count,
                                    Value srcMatrixStride,
                                    Value dstMatrixStride, Value dstC0Stride) {
  return c.rewriter.create<orvcube::CopyGM2L1Op>(
      c.loc, c.dst.address, c.dst.offset, c.src.address, srcOffset, cache,
      first, second, rowStride, count, srcMatrixStride, dstMatrixStride,
      dstC0Stride, /*nd2nz=*/false, /*dn2nz=*/true, /*mx_scale=*/false,
      /*dst_n_stride=*/1u, /*m_start=*/0u, /*k_start=*/0u, /*dst_stride=*/0u,
      /*smallc0_en=*/false);
}

/// Holds the feature-map copy's counts to its L1 destination, whose
/// logical shape is positions x channels: a run-time row count to the whole
/// rows of `input_width` positions it holds, a run-time channel count to
/// its channels, both before the position product, so the 32-bit fields
/// carry the clipped values unchanged. The channels land in groups of C0
/// (32 bytes of elements), `first` positions apart (the C0 stride); a copy
/// whose largest clipped form (or, for static counts, the copy as written)
/// would still reach past the destination is refused, as is a run-time
/// count into a destination with no static positions x channels shape
/// (reported here). Static counts into such a destination are not checked;
/// a negative static count is a count past 63 bits to the copy's unsigned
/// guard and reaches past every destination.
LogicalResult holdFmapCounts(ConvFmapGM2L1Op op, ConvLowering &c,
                             Value &rowCount, Value &channels) {
  std::optional<int64_t> staticRows = foldStaticIndexValue(rowCount);
  std::optional<int64_t> staticChannels = foldStaticIndexValue(channels);
  auto refuse = [&](const Twine &message) {
    reportLoweringError(c.state, op, message, LoweringErrorStyle::Plain);
    c.state.reportedOps.insert(op);
    return failure();
  };
  SmallVector<int64_t> held = getLogicalShapeLeaves(op.getDst());
  int64_t elements = 0;
  if (held.size() != 2 || held[0] <= 0 || held[1] <= 0 ||
      isDynamicLeaf(held[0]) || isDynamicLeaf(held[1]) ||
      llvm::MulOverflow(held[0], held[1], elements) ||
      elements > std::numeric_limits<int32_t>::max()) {
    if (staticRows && staticChannels)
      return success();
    return refuse("Conv2D feature-map run-time row or channel count needs "
                  "an L1 destination of a static positions x channels "
                  "shape to be held to; allocate it with static extents");
  }
  const int64_t width = op.getInputWidth();
  const int64_t heldRows = held[0] / width;
  if (!staticRows && heldRows == 0)
    return refuse("Conv2D feature-map L1 destination holds " +
                  Twine(held[0]) + " positions, fewer than one row of " +
                  Twine(width) + "; allocate at least input_width positions");
  // The largest copy the clipped counts allow, as its last element. A count
  // past the element count (or negative) reaches past at once, so both are
  // taken at most one past it and the products stay inside 64 bits.
  auto bounded = [&](int64_t count) {
    return count < 0 ? elements + 1 : std::min(count, elements + 1);
  };
  const int64_t c0 = 32 / c.dst.elementBytes;
  const int64_t positions = std::min(
      bounded(staticRows ? *staticRows : heldRows) * width, elements + 1);
  const int64_t most = staticChannels ? bounded(*staticChannels) : held[1];
  if (positions > 0 && most > 0) {
    const int64_t last = (llvm::divideCeil(most, c0) - 1) * positions * c0 +
                         (positions - 1) * c0 + (most - 1) % c0;
    if (last >= elements) {
      const bool rowsPast = staticRows && bounded(*staticRows) > heldRows;
      const bool channelsPast =
          staticChannels && bounded(*staticChannels) > held[1];
      std::string copied =
          staticRows ? (Twine(*staticRows) + " rows of " + Twine(width) +
                        " positions")
                           .str()
                     : (Twine(positions) + " positions").str();
      std::string fix;
      if ((rowsPast || channelsPast) && heldRows == 0)
        fix = "allocate at least input_width positions";
      else if (rowsPast || channelsPast)
        fix = ("copy at most " + Twine(heldRows) + " rows and " +
               Twine(held[1]) + " channels")
                  .str();
      else
        fix = ("allocate channels a multiple of " + Twine(c0)).str();
      return refuse("Conv2D feature-map copy of " + copied + " by " +
                    Twine(staticChannels ? *staticChannels : most) +
                    " channels reaches past its L1 destination of " +
                    Twine(held[0]) + " x " + Twine(held[1]) + "; " + fix);
    }
  }
  if (!staticRows)
    rowCount = clipRuntimeExtent(rowCount, heldRows, c.loc, c.rewriter);
  if (!staticChannels)
    channels = clipRuntimeExtent(channels, held[1], c.loc, c.rewriter);
  return success();
}

/// Refuses (reported here) a feature-map copy of static positive rows and
/// channels that reads past its GM source of a static layout: channel k's
/// rows start at element `index0 + k * input_height * input_width`, an
/// operand offset not known at compile time counting as 0.
LogicalResult checkFmapGmRead(ConvFmapGM2L1Op op, ConvLowering &c) {
  std::optional<int64_t> rows = foldStaticIndexValue(op.getIndex1());
  std::optional<int64_t> channels = foldStaticIndexValue(op.getIndex2());
  velkir::TensorType src = tensorOf(op.getSrc());
  if (!rows || !channels || *rows <= 0 || *channels <= 0 || !src ||
      !src.getLogicalLayout())
    return success();
  SpanResult span = getLayoutSpan(src.getLogicalLayout());
  if (!span.hasValue)
    return success();
  const int64_t start =
      std::max<int64_t>(foldStaticIndexValue(op.getIndex0()).value_or(0), 0);
  const int64_t width = op.getInputWidth();
  const int64_t plane = static_cast<int64_t>(op.getInputHeight()) * width;
  // One past the last element read; any overflow is past the span.
  int64_t planes = 0, rowSpan = 0, end = 0;
  const bool planesOverflow = llvm::MulOverflow(*channels - 1, plane, planes);
  const bool rowsOverflow = llvm::MulOverflow(*rows, width, rowSpan);
  if (!planesOverflow && !rowsOverflow && !llvm::AddOverflow(start, planes, end) &&
      !llvm::AddOverflow(end, rowSpan, end) && end <= span.value)
    return success();
  // What fits: fewer rows of these channels, else fewer channels of these
  // rows, else a GM source as large as the map.
  const int64_t room = span.value - start;
  std::string fix;
  if (!planesOverflow && room - planes >= width)
    fix = ("copy at most " + Twine((room - planes) / width) + " rows").str();
  else if (!rowsOverflow && room >= rowSpan)
    fix = ("copy at most " + Twine((room - rowSpan) / plane + 1) +
           " channels")
              .str();
  else if (!rowsOverflow && span.value >= rowSpan)
    fix = ("start at element " + Twine(span.value - rowSpan) + " at the latest")
              .str();
  else
    fix = "give the GM source at least rows x input_width elements";
  reportLoweringError(c.state, op,
                      "Conv2D feature-map GM read of " + Twine(*channels) +
                          " channels of " + Twine(*rows) + " rows of " +
                          Twine(width) + " from element " + Twine(start) +
                          ", channels " + Twine(plane) +
                          " elements apart, reaches past its GM source of " +
                          Twine(span.value) + " elements; " + fix,
                      LoweringErrorStyle::Plain);
  c.state.reportedOps.insert(op);
  return failure();
}

/// `velkir.conv_fmap_gm2l1`: rows x `input_width` by the second extent,
/// rows `input_height` x `input_width` elements apart in GM.
struct LowerConvFmapGM2L1 : StatefulPattern<ConvFmapGM2L1Op> {
  using StatefulPattern::StatefulPattern;

  LogicalResult matchAndRewrite(ConvFmapGM2L1Op op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    ConvLowering c(op, rewriter, *state);
    if (failed(c.resolve(op.getDst(), "Conv2D feature-map L1 destination",
                         op.getSrc(), "Conv2D feature-map GM source")))
      return failure();
    Location loc = op.getLoc();
    Value rowCount = op.getIndex1(), channels = op.getIndex2();
    if (failed(holdFmapCounts(op, c, rowCount, channels)) ||
        failed(checkFmapGmRead(op, c)))
      return failure();
    Value srcOffset =
        rewriter.create<arith::AddIOp>(loc, c.src.offset, op.getIndex0());
    Value width =
        rewriter.create<arith::ConstantIndexOp>(loc, op.getInputWidth());
    Value rows = rewriter.create<arith::MulIOp>(loc, rowCount, width);
    c.guardByPositiveCounts(rowCount, channels, [&] {
      Value first = c.toI32(rows);
      Value second = c.toI32(channels);
      Value rowStride =
          c.i64(static_cast<int64_t>(op.getInputHeight()) *
                op.getInputWidth() * c.src.elementBytes);
      Value zeroA = c.i64(0);
      Value zeroB = c.i64(0);
      Value one = c.i32(1);
      Value cache = c.i32(op.getL2CacheCtl());
      buildConvGm2L1(c, srcOffset, cache, first, second, rowStride, one,
                     zeroB, zeroA, first);
    });
    return c.finish();
  }
};

/// `velkir.conv_filter_gm2l1`: matrices of filter_h x filter_w rows, packed
/// `bn` columns apart; the destination is left in zn.
struct LowerConvFilterGM2L1 : StatefulPattern<ConvFilterGM2L1Op> {
  using StatefulPattern::StatefulPattern;

  LogicalResult matchAndRewrite(ConvFilterGM2L1Op op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    const int64_t filterSize =
        static_cast<int64_t>(op.getFilterH()) * op.getFilterW();
    const int64_t c0Stride = filterSize * op.getBn();
    if (c0Stride > std::numeric_limits<int32_t>::max()) {
      reportLoweringError(*state, op,
                          "Conv2D filter C0 stride filter_h * filter_w * bn "
                          "exceeds the i32 range",
                          LoweringErrorStyle::Plain);
      return failure();
    }
    ConvLowering c(op, rewriter, *state);
    if (failed(c.resolve(op.getDst(), "Conv2D filter L1 destination",
                         op.getSrc(), "Conv2D filter GM source")))
      return failure();
    Location loc = op.getLoc();
    Value srcOffset =
        rewriter.create<arith::AddIOp>(loc, c.src.offset, op.getIndex0());
    const int64_t bytes = c.src.elementBytes;
    c.guardByPositiveCounts(op.getIndex1(), op.getIndex2(), [&] {
      Value fsize = c.i32(filterSize);
      Value dstC0Stride = c.i32(c0Stride);
      Value one = c.i64(1);
      Value matrixStride =
          c.i64(filterSize * op.getInputChannelsPerGroup() * bytes);
      Value count = c.toI32(op.getIndex2());
      Value rowStride = c.i64(filterSize * bytes);
      Value second = c.toI32(op.getIndex1());
      Value cache = c.i32(op.getL2CacheCtl());
      auto copy = buildConvGm2L1(c, srcOffset, cache, fsize, second, rowStride,
                                 count, matrixStride, one, dstC0Stride);
      copy.setDstNStrideAttr(
          rewriter.getI32IntegerAttr(static_cast<int32_t>(op.getBn())));
    });
    assignPhysicalFormat(*state, op.getDst(), kFormatZn);
    return c.finish();
  }
};

/// `velkir.raw_conv_load3d` to the image-to-column load, left in nz.
struct LowerRawConvLoad3D : StatefulPattern<RawConvLoad3DOp> {
  using StatefulPattern::StatefulPattern;

  LogicalResult matchAndRewrite(RawConvLoad3DOp op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    ConvLowering c(op, rewriter, *state);
    if (failed(c.resolve(op.getDst(), "Conv2D Load3D L0A destination",
                         op.getSrc(), "Conv2D Load3D L1 source")))
      return failure();
    Value p8 = c.toI32(op.getIndex6());
    Value p5 = c.toI32(op.getIndex3());
    Value p6 = c.toI32(op.getIndex4());
    Value p7 = c.toI32(op.getIndex5());
    Value p4 = c.toI32(op.getIndex2());
    Value p3 = c.toI32(op.getIndex1());
    Value padRight = c.i32(op.getPadRight());
    Value padLeft = c.i32(op.getPadLeft());
    Value width = c.i32(op.getInputWidth());
    Value p2 = c.toI32(op.getIndex0());
    rewriter.create<orvcube::CopyL13DToL0AOp>(
        op.getLoc(), c.dst.address, c.dst.offset, c.src.address, c.src.offset,
        p2, width, padLeft, padRight, p3, p4, p7, p6, p5, p8,
        op.getStrideHAttr(), op.getStrideWAttr(), op.getFilterHAttr(),
        op.getFilterWAttr(), op.getDilationHAttr(), op.getDilationWAttr());
    assignPhysicalFormat(*state, op.getDst(), kFormatNz);
    return c.finish();
  }
};

/// `velkir.conv_zero_l1_to_l0a`: rows and columns rounded up to whole
/// 16-element fractals, copied untransposed; the destination is left in nz.
struct LowerConvZeroL1ToL0A : StatefulPattern<ConvZeroL1ToL0AOp> {
  using StatefulPattern::StatefulPattern;

  LogicalResult matchAndRewrite(ConvZeroL1ToL0AOp op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    ConvLowering c(op, rewriter, *state);
    if (failed(c.resolve(op.getDst(), "Conv2D zero matrix L0A destination",
                         op.getSrc(), "Conv2D zero matrix L1 staging source")))
      return failure();
    Location loc = op.getLoc();
    Value zero = c.i32(0);
    auto fractals = [&](Value count) {
      Value fifteen = rewriter.create<arith::ConstantIndexOp>(loc, 15);
      Value sum = rewriter.create<arith::AddIOp>(loc, count, fifteen);
      return c.toI32(createDivByConstant(sum, 16, loc, rewriter));
    };
    // Rows or columns of 0 zero nothing: no copy of 0 fractals is issued.
    emitGuarded({op.getIndex0(), op.getIndex1()}, loc, rewriter, *state, [&] {
      Value rows = fractals(op.getIndex0());
      Value cols = fractals(op.getIndex1());
      auto copy = rewriter.create<orvcube::CopyL12L0AOp>(
          loc, c.dst.address, c.dst.offset, c.src.address, c.src.offset, zero,
          zero, rows, cols, rows, rows);
      copy.setTranspose(false);
    });
    assignPhysicalFormat(*state, op.getDst(), kFormatNz);
    return c.finish();
  }
};

/// `velkir.conv_store_gm`: the NZ accumulator out to a channel-major GM
/// tensor, channels `output_spatial_stride` elements apart.
struct LowerConvStoreGM : StatefulPattern<ConvStoreGMOp> {
  using StatefulPattern::StatefulPattern;

  LogicalResult matchAndRewrite(ConvStoreGMOp op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    ConvLowering c(op, rewriter, *state);
    if (failed(c.resolve(op.getDst(), "Conv2D output GM destination",
                         op.getSrc(), "Conv2D output L0C source")))
      return failure();
    Location loc = op.getLoc();
    Value dstOffset =
        rewriter.create<arith::AddIOp>(loc, c.dst.offset, op.getIndex0());
    c.guardByPositiveCounts(op.getIndex1(), op.getIndex2(), [&] {
      Value unitFlag = c.i32(0);
      Value pitch = c.i32(16);
      Value spatial = c.i32(op.getOutputSpatialStride());
      Value m = c.toI32(op.getIndex1());
      Value n = c.toI32(op.getIndex2());
      Value cache = c.i32(op.getL2CacheCtl());
      rewriter.create<orvcube::CopyL0C2GMOp>(
          loc, c.dst.address, dstOffset, c.src.address, c.src.offset, cache,
          n, m, spatial, pitch, unitFlag, Value(), Value(), Value(),
          rewriter.getBoolAttr(false), rewriter.getBoolAttr(false),
          rewriter.getBoolAttr(true), rewriter.getBoolAttr(false),
          rewriter.getF32FloatAttr(1.0f));
    });
    return c.finish();
  }
};

} // namespace

ConvOperandAddress mlir::velkir::resolveConvOperand(
    Operation *op, Value value, Location loc, RewriterBase &rewriter,
    KernelLoweringState &state, StringRef label) {
  ConvOperandAddress result;
  velkir::TensorType tensor = getUnderlyingTensorType(value.getType());
  if (!tensor) {
    reportLoweringError(state, op, label + " requires a typed memref",
                        LoweringErrorStyle::Plain);
    return result;
  }
  Type dtype = tensor.getPointer() ? tensor.getPointer().getDtype() : Type();
  result.elementBytes = getResolverElementBits(dtype) / 8;
  // Byte strides are counted in whole elements: a packed sub-byte element
  // would make every stride 0.
  if (result.elementBytes == 0) {
    reportLoweringError(state, op, label + " requires whole-byte elements",
                        LoweringErrorStyle::Plain);
    return result;
  }
  std::optional<Value> offset =
      resolveViewRoot(value, result.elementBytes, loc, rewriter, label);
  Value address = resolveRawCopyOperand(value, loc, rewriter, state);
  if (!offset || !*offset || !address) {
    reportLoweringError(state, op, "cannot resolve " + label,
                        LoweringErrorStyle::Plain);
    return result;
  }
  result.offset = *offset;
  result.address = address;
  result.valid = true;
  return result;
}

void mlir::velkir::populateConvCopyPatterns(RewritePatternSet &patterns,
                                            KernelLoweringState &state) {
  MLIRContext *context = patterns.getContext();
  patterns.add(std::make_unique<LowerConvFmapGM2L1>(context, &state));
  patterns.add(std::make_unique<LowerRawConvLoad3D>(context, &state));
  patterns.add(std::make_unique<LowerConvZeroL1ToL0A>(context, &state));
  patterns.add(std::make_unique<LowerConvFilterGM2L1>(context, &state));
  patterns.add(std::make_unique<LowerConvStoreGM>(context, &state));
}
