//===- LowerRawCubeCopy.cpp - raw cube copies to orvcube copies ----------===//
//
// A raw cube copy names one hardware copy and carries its parameters as
// operands. Its lowering only turns the tensor operands into typed
// addresses and element offsets (in elements of each operand's own type),
// passes every parameter on unchanged and in order, and builds the one
// `orvcube` copy. The plain L1->L0 loads record the physical format they
// leave in their destination.
//
// The L1->L0 copies, the L1 fill and the plain GM->L1 copy report every
// failure on their operation (once: a reported operation is not tried
// again). The copies into BIAS, FBUF and UB and the high-dimensional GM->L1
// copy report nothing of their own: a copy they cannot lower stays for the
// pass's survivor check.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeCopyPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The tensor type of a typed raw operand (a Tensor or a channel of
/// Tensors), or null.
velkir::TensorType getRawTensorType(Value value) {
  return getUnderlyingTensorType(value.getType());
}

/// The whole bytes of one element of a typed operand: 1 for the 8-bit
/// storage floats, 0 for the packed 4-bit types.
int64_t rawElementBytes(velkir::TensorType tensor) {
  Type dtype = tensor.getPointer() ? tensor.getPointer().getDtype() : Type();
  return getResolverElementBits(dtype) / 8;
}

/// One raw copy being lowered: the operation, its failure style and the
/// scratch guard that removes what a failed attempt built.
class RawCopyLowering {
public:
  RawCopyLowering(Operation *op, PatternRewriter &rewriter,
                  KernelLoweringState &state, bool reports)
      : op(op), rewriter(rewriter), state(state), reports(reports),
        scratch(rewriter), loc(op->getLoc()) {}

  /// Reports `message` on the operation (reporting copies) or fails quietly.
  /// Either way the operation is not tried again.
  LogicalResult fail(const Twine &message) {
    if (reports)
      reportLoweringError(state, op, message, LoweringErrorStyle::OpError);
    else
      state.reportedOps.insert(op);
    return failure();
  }

  /// The element offset of the view `value` from its root, or null.
  Value offset(Value value, StringRef label) {
    velkir::TensorType tensor = getRawTensorType(value);
    std::optional<Value> result =
        resolveViewRoot(value, rawElementBytes(tensor), loc, rewriter, label);
    return result ? *result : Value();
  }

  /// The typed address of the root of `value`, or null.
  Value address(Value value) {
    return resolveRawCopyOperand(value, loc, rewriter, state);
  }

  Value add(Value a, Value b) {
    return rewriter.create<arith::AddIOp>(loc, a, b);
  }

  /// Keeps what was built and erases the operation.
  LogicalResult finish() {
    scratch.commit();
    rewriter.eraseOp(op);
    return success();
  }

  Operation *op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  bool reports;
  LoweringScratch scratch;
  Location loc;
};

/// The addresses and offsets of a copy between two typed tensors.
struct RawCopySides {
  Value dstAddress, dstOffset, srcAddress, srcOffset;
};

/// Resolves the destination offset, the source offset, then the two
/// addresses; fails (through `lowering`) with `unresolved` when one is
/// missing.
FailureOr<RawCopySides> resolveSides(RawCopyLowering &lowering, Value dst,
                                     Value src, StringRef dstLabel,
                                     StringRef srcLabel,
                                     const Twine &unresolved) {
  RawCopySides sides;
  sides.dstOffset = lowering.offset(dst, dstLabel);
  sides.srcOffset = lowering.offset(src, srcLabel);
  sides.dstAddress = lowering.address(dst);
  sides.srcAddress = lowering.address(src);
  if (!sides.dstOffset || !sides.srcOffset || !sides.dstAddress ||
      !sides.srcAddress) {
    (void)lowering.fail(unresolved);
    return failure();
  }
  return sides;
}

using mlir::velkir::detail::StatefulPattern;

//===----------------------------------------------------------------------===//
// L1 to L0A / L0B
//===----------------------------------------------------------------------===//

/// `velkir.raw_l1_to_l0a`, `raw_l1_to_l0b` and `raw_l1_to_l0b_trans`: the
/// plain L0 loads, marked with `marker` and recording the destination's
/// format (the source's, nz and zn swapped by a transposing copy).
template <typename OpTy, typename CopyOp>
struct LowerRawL1ToL0 : StatefulPattern<OpTy> {
  LowerRawL1ToL0(MLIRContext *context, KernelLoweringState *state,
                 StringRef l0, StringRef copyName, StringRef marker)
      : StatefulPattern<OpTy>(context, state), l0(l0), copyName(copyName),
        marker(marker) {}

  LogicalResult matchAndRewrite(OpTy op,
                                PatternRewriter &rewriter) const override {
    KernelLoweringState &state = *this->state;
    if (isLoweringReported(state, op))
      return failure();
    RawCopyLowering lowering(op, rewriter, state, /*reports=*/true);
    if (!getRawTensorType(op.getDst()) || !getRawTensorType(op.getSrc()))
      return lowering.fail("requires typed " + l0 + "/L1 operands");
    std::string name = ("raw L1 -> " + copyName).str();
    FailureOr<RawCopySides> sides = resolveSides(
        lowering, op.getDst(), op.getSrc(), name + " destination offset",
        name + " source offset", "cannot resolve " + name + " buffer");
    if (failed(sides))
      return failure();
    Value srcOffset = lowering.add(sides->srcOffset, op.getIndex());
    bool transpose = isTransposing(op);
    auto copy = rewriter.create<CopyOp>(
        op.getLoc(), sides->dstAddress, sides->dstOffset, sides->srcAddress,
        srcOffset, op.getParam0(), op.getParam1(), op.getParam2(),
        op.getParam3(), op.getParam4(), op.getParam5());
    setTranspose(copy, transpose);
    copy->setAttr(marker, rewriter.getUnitAttr());
    uint32_t format = getPhysicalFormat(state, op.getSrc());
    if (transpose)
      format = transposePhysicalFormat(format);
    assignPhysicalFormat(state, op.getDst(), format);
    return lowering.finish();
  }

private:
  static bool isTransposing(RawL1ToL0BTransOp) { return true; }
  template <typename T>
  static bool isTransposing(T op) {
    return op.getTranspose();
  }
  static void setTranspose(orvcube::CopyL12L0BTransOp, bool) {}
  template <typename T>
  static void setTranspose(T copy, bool transpose) {
    copy.setTranspose(transpose);
  }

  /// The L0 buffer, and the copy's name in labels and messages.
  StringRef l0, copyName, marker;
};

/// `velkir.raw_l1_to_l0a_mx` and `raw_l1_to_l0b_mx`: the scale copy into the
/// MX companion of the destination buffer, at offset 0, never transposed.
template <typename OpTy, typename CopyOp>
struct LowerRawL1ToL0Mx : StatefulPattern<OpTy> {
  LowerRawL1ToL0Mx(MLIRContext *context, KernelLoweringState *state,
                   StringRef l0, int64_t mxSpace)
      : StatefulPattern<OpTy>(context, state), l0(l0), mxSpace(mxSpace) {}

  LogicalResult matchAndRewrite(OpTy op,
                                PatternRewriter &rewriter) const override {
    KernelLoweringState &state = *this->state;
    if (isLoweringReported(state, op))
      return failure();
    RawCopyLowering lowering(op, rewriter, state, /*reports=*/true);
    if (!getRawTensorType(op.getSrc()))
      return lowering.fail("requires a typed fp8_e8m0 L1 source");
    std::string name = ("raw L1 -> " + l0 + "_MX").str();
    Value srcBase = lowering.offset(op.getSrc(), name + " source offset");
    Value dataAddress = lowering.address(op.getDst());
    Value srcAddress = lowering.address(op.getSrc());
    if (!srcBase || !dataAddress || !srcAddress)
      return lowering.fail("cannot resolve " + name + " buffers");
    Location loc = op.getLoc();
    Value handle = retypeBufferToMemorySpace(dataAddress, mxSpace, loc,
                                             rewriter, state);
    if (!handle)
      return lowering.fail("cannot derive the " + l0 +
                           "_MX handle from the paired " + l0 + " buffer");
    Value srcOffset = lowering.add(srcBase, op.getIndex());
    Value dstOffset = rewriter.create<arith::ConstantIndexOp>(loc, 0);
    auto copy = rewriter.create<CopyOp>(
        loc, handle, dstOffset, srcAddress, srcOffset, op.getParam0(),
        op.getParam1(), op.getParam2(), op.getParam3(), op.getParam4(),
        op.getParam5());
    copy.setTranspose(false);
    return lowering.finish();
  }

private:
  StringRef l0;
  int64_t mxSpace;
};

/// `velkir.raw_fill_l1` to `orvcube.fill_l1`, never synchronized.
struct LowerRawFillL1 : StatefulPattern<RawFillL1Op> {
  using StatefulPattern::StatefulPattern;

  LogicalResult matchAndRewrite(RawFillL1Op op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    RawCopyLowering lowering(op, rewriter, *state, /*reports=*/true);
    if (!getRawTensorType(op.getDst()))
      return lowering.fail("requires a typed L1 destination");
    Value base = lowering.offset(op.getDst(), "raw L1 fill destination offset");
    Value address = lowering.address(op.getDst());
    if (!base || !address)
      return lowering.fail("cannot resolve raw L1 fill buffer");
    Value start = lowering.add(base, op.getIndex());
    rewriter.create<orvcube::FillL1Op>(op.getLoc(), address, start,
                                       op.getValue(), op.getParam0(),
                                       op.getParam1(), op.getParam2(),
                                       /*sync=*/false);
    return lowering.finish();
  }
};

//===----------------------------------------------------------------------===//
// L1 to BIAS, FBUF and UB; high-dimensional GM to L1
//===----------------------------------------------------------------------===//

/// The copies that report nothing: addresses and offsets of both tensors,
/// then the operation's parameters passed on; `build` creates the copy.
template <typename OpTy>
struct LowerQuietRawCopy : StatefulPattern<OpTy> {
  using Build = void (*)(OpTy op, const RawCopySides &sides,
                         PatternRewriter &rewriter);

  LowerQuietRawCopy(MLIRContext *context, KernelLoweringState *state,
                    StringRef name, Build build)
      : StatefulPattern<OpTy>(context, state), name(name), build(build) {}

  LogicalResult matchAndRewrite(OpTy op,
                                PatternRewriter &rewriter) const override {
    KernelLoweringState &state = *this->state;
    if (isLoweringReported(state, op))
      return failure();
    if (!getRawTensorType(op.getDst()) || !getRawTensorType(op.getSrc()))
      return failure();
    RawCopyLowering lowering(op, rewriter, state, /*reports=*/false);
    FailureOr<RawCopySides> sides = resolveSides(
        lowering, op.getDst(), op.getSrc(), name + " destination offset",
        name + " source offset", "");
    if (failed(sides))
      return failure();
    build(op, *sides, rewriter);
    return lowering.finish();
  }

private:
  std::string name;
  Build build;
};

void buildL12BTSize(RawL12BTSizeOp op, const RawCopySides &s,
                    PatternRewriter &rewriter) {
  rewriter.create<orvcube::CopyL12BTSizeOp>(op.getLoc(), s.dstAddress,
                                            s.dstOffset, s.srcAddress,
                                            s.srcOffset, op.getSize());
}

void buildL12FB(RawL12FBOp op, const RawCopySides &s,
                PatternRewriter &rewriter) {
  rewriter.create<orvcube::CopyL12FBOp>(
      op.getLoc(), s.dstAddress, s.dstOffset, s.srcAddress, s.srcOffset,
      op.getParam0(), op.getParam1(), op.getParam2(), op.getParam3());
}

void buildL12FBSize(RawL12FBSizeOp op, const RawCopySides &s,
                    PatternRewriter &rewriter) {
  rewriter.create<orvcube::CopyL12FBSizeOp>(
      op.getLoc(), s.dstAddress, s.dstOffset, s.srcAddress, s.srcOffset,
      op.getSize(), op.getSync());
}

void buildL12UB(RawL12UBOp op, const RawCopySides &s,
                PatternRewriter &rewriter) {
  rewriter.create<orvcube::CopyL12UBOp>(
      op.getLoc(), s.dstAddress, s.dstOffset, s.srcAddress, s.srcOffset,
      op.getParam0(), op.getParam1(), op.getParam2(), op.getParam3(),
      op.getParam4());
}

void buildGM2L1HighDim(RawGM2L1HighDimOp op, const RawCopySides &s,
                       PatternRewriter &rewriter) {
  rewriter.create<orvcube::CopyGM2L1HighDimOp>(
      op.getLoc(), s.dstAddress, s.dstOffset, s.srcAddress, s.srcOffset,
      op.getParam0(), op.getParam1(), op.getParam2(), op.getParam3(),
      op.getParam4(), op.getPadValue());
}

//===----------------------------------------------------------------------===//
// GM to L1
//===----------------------------------------------------------------------===//

/// `velkir.raw_gm2l1` to `orvcube.copy_gm2l1`: one matrix, no strides, no
/// format conversion; `m_start`, `k_start` and `dst_stride` must be
/// constants.
struct LowerRawGM2L1 : StatefulPattern<RawGM2L1Op> {
  using StatefulPattern::StatefulPattern;

  LogicalResult matchAndRewrite(RawGM2L1Op op,
                                PatternRewriter &rewriter) const override {
    if (isLoweringReported(*state, op))
      return failure();
    RawCopyLowering lowering(op, rewriter, *state, /*reports=*/true);
    velkir::TensorType dstType = getRawTensorType(op.getDst());
    velkir::TensorType srcType = getRawTensorType(op.getSrc());
    if (!dstType || !srcType)
      return lowering.fail("requires typed L1/GM operands");
    Type dstElement =
        dstType.getPointer() ? dstType.getPointer().getDtype() : Type();
    Type srcElement =
        srcType.getPointer() ? srcType.getPointer().getDtype() : Type();
    if (srcElement != dstElement)
      return lowering.fail("raw GM->L1 requires identical dtypes");
    FailureOr<RawCopySides> sides = resolveSides(
        lowering, op.getDst(), op.getSrc(), "raw GM->L1 destination offset",
        "raw GM->L1 source offset", "cannot resolve raw GM->L1 buffer");
    if (failed(sides))
      return failure();
    // Each operand that is not a constant gets its own error.
    std::optional<int32_t> mStart =
        requireConstantOperand(op, op.getParam0(), "m_start");
    std::optional<int32_t> kStart =
        requireConstantOperand(op, op.getParam1(), "k_start");
    std::optional<int32_t> dstStride =
        requireConstantOperand(op, op.getParam4(), "dst_stride");
    if (!mStart || !kStart || !dstStride) {
      state->failed = true;
      state->reportedOps.insert(op);
      return failure();
    }
    Location loc = op.getLoc();
    Value dstC0Stride = createI32Constant(loc, rewriter, 0);
    Value dstMatrixStride =
        rewriter.create<arith::ConstantIntOp>(loc, 0, /*width=*/64);
    Value srcMatrixStride =
        rewriter.create<arith::ConstantIntOp>(loc, 0, /*width=*/64);
    Value matrixCount = createI32Constant(loc, rewriter, 1);
    Value srcRowStride =
        rewriter.create<arith::ConstantIntOp>(loc, 0, /*width=*/64);
    Value cache = createI32Constant(loc, rewriter, op.getL2CacheCtl());
    auto copy = rewriter.create<orvcube::CopyGM2L1Op>(
        loc, sides->dstAddress, sides->dstOffset, sides->srcAddress,
        sides->srcOffset, cache, op.getParam2(), op.getParam3(), srcRowStride,
        matrixCount, srcMatrixStride, dstMatrixStride, dstC0Stride,
        /*nd2nz=*/false, /*dn2nz=*/false, /*mx_scale=*/false,
        /*dst_n_stride=*/1u, /*m_start=*/0u, /*k_start=*/0u,
        /*dst_stride=*/0u, /*smallc0_en=*/false);
    copy.setMStartAttr(rewriter.getI32IntegerAttr(*mStart));
    copy.setKStartAttr(rewriter.getI32IntegerAttr(*kStart));
    copy.setDstStrideAttr(rewriter.getI32IntegerAttr(*dstStride));
    return lowering.finish();
  }
};

} // namespace

std::optional<int32_t> mlir::velkir::requireConstantOperand(Operation *op,
                                                            Value value,
                                                            StringRef name) {
  Value current = value;
  while (auto cast = current.getDefiningOp<arith::IndexCastOp>())
    current = cast.getIn();
  if (auto constant = current.getDefiningOp<arith::ConstantOp>())
    if (auto integer = dyn_cast<IntegerAttr>(constant.getValue()))
      return static_cast<int32_t>(
          static_cast<uint32_t>(integer.getValue().getSExtValue()));
  op->emitOpError("raw GM->L1 requires a constant ") << name;
  return std::nullopt;
}

void mlir::velkir::populateRawCubeCopyPatterns(RewritePatternSet &patterns,
                                               KernelLoweringState &state) {
  MLIRContext *context = patterns.getContext();
  patterns.add(
      std::make_unique<LowerRawL1ToL0<RawL1ToL0AOp, orvcube::CopyL12L0AOp>>(
          context, &state, "L0A", "L0A", "velkir.raw_l1_to_l0a"));
  patterns.add(
      std::make_unique<LowerRawL1ToL0Mx<RawL1ToL0AMxOp, orvcube::CopyL12L0AOp>>(
          context, &state, "L0A", orvenum::memref_space::kL0AMx));
  patterns.add(
      std::make_unique<LowerRawL1ToL0Mx<RawL1ToL0BMxOp, orvcube::CopyL12L0BOp>>(
          context, &state, "L0B", orvenum::memref_space::kL0BMx));
  patterns.add(
      std::make_unique<LowerRawL1ToL0<RawL1ToL0BOp, orvcube::CopyL12L0BOp>>(
          context, &state, "L0B", "L0B", "velkir.raw_l1_to_l0b"));
  patterns.add(std::make_unique<
               LowerRawL1ToL0<RawL1ToL0BTransOp, orvcube::CopyL12L0BTransOp>>(
      context, &state, "L0B", "L0B trans", "velkir.raw_l1_to_l0b"));
  patterns.add(std::make_unique<LowerQuietRawCopy<RawL12FBOp>>(
      context, &state, "raw L1 -> FBUF", buildL12FB));
  patterns.add(std::make_unique<LowerQuietRawCopy<RawL12FBSizeOp>>(
      context, &state, "raw L1 -> FBUF", buildL12FBSize));
  patterns.add(std::make_unique<LowerQuietRawCopy<RawL12UBOp>>(
      context, &state, "raw L1 -> UB", buildL12UB));
  patterns.add(std::make_unique<LowerQuietRawCopy<RawL12BTSizeOp>>(
      context, &state, "raw L1 -> BIAS", buildL12BTSize));
  patterns.add(std::make_unique<LowerQuietRawCopy<RawGM2L1HighDimOp>>(
      context, &state, "high-dimensional GM -> L1", buildGM2L1HighDim));
  patterns.add(std::make_unique<LowerRawFillL1>(context, &state));
  patterns.add(std::make_unique<LowerRawGM2L1>(context, &state));
}
