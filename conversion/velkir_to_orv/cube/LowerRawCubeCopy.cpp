//===- LowerRawCubeCopy.cpp - raw cube copies to orvcube copies ----------===//
//
// A raw cube copy names one hardware copy and carries its parameters as
// operands. Its lowering only turns the tensor operands into typed
// addresses and element offsets (in elements of each operand's own type),
// passes every parameter on unchanged and in order, and builds the one
// `orvcube` copy. The plain L1->L0 loads record the physical format they
// leave in their destination.
//
// The kernel writes the counts itself. A count that is not a constant may
// be 0 at run time, when the copy must move nothing: the instruction is
// built inside a guard on those counts (`emitGuarded`), so that it is never
// issued with a zero count. A constant count is the instruction's own
// verifier's to check.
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
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/scalar/ScalarControlPatterns.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/ViewRoot.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Matchers.h"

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

/// The counts of `counts` that are not constants: those a guard must test.
SmallVector<Value, 2> runtimeCounts(ArrayRef<Value> counts) {
  SmallVector<Value, 2> result;
  for (Value count : counts)
    if (count && !matchPattern(count, m_Constant()))
      result.push_back(count);
  return result;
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
    emitGuarded(counts(op), op.getLoc(), rewriter, state, [&] {
      auto copy = rewriter.create<CopyOp>(
          op.getLoc(), sides->dstAddress, sides->dstOffset, sides->srcAddress,
          srcOffset, op.getParam0(), op.getParam1(), op.getParam2(),
          op.getParam3(), op.getParam4(), op.getParam5());
      setTranspose(copy, transpose);
      copy->setAttr(marker, rewriter.getUnitAttr());
    });
    uint32_t format = getPhysicalFormat(state, op.getSrc());
    if (transpose)
      format = transposePhysicalFormat(format);
    assignPhysicalFormat(state, op.getDst(), format);
    return lowering.finish();
  }

private:
  /// The run-time counts: the rows and columns of fractals (parameters 2
  /// and 3) of the plain loads; the transposing L0B copy's repeat may be 0
  /// and is passed on as written.
  static SmallVector<Value, 2> counts(RawL1ToL0BTransOp) { return {}; }
  template <typename T>
  static SmallVector<Value, 2> counts(T op) {
    return runtimeCounts({op.getParam2(), op.getParam3()});
  }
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
    emitGuarded(runtimeCounts({op.getParam2(), op.getParam3()}), loc,
                rewriter, state, [&] {
                  auto copy = rewriter.create<CopyOp>(
                      loc, handle, dstOffset, srcAddress, srcOffset,
                      op.getParam0(), op.getParam1(), op.getParam2(),
                      op.getParam3(), op.getParam4(), op.getParam5());
                  copy.setTranspose(false);
                });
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

/// The element offset, in the storage of its root, of the origin of the
/// view `value` whose root lies in NZ (nd2nz) or ZN (dn2nz) fractals of
/// the canonical rank-4 form (C0 elements a fractal row, fractal columns S
/// elements apart): element (r, c) of an NZ root lies at (c / C0) * S +
/// r * C0 + c % C0, of a ZN root at (r / C0) * S + c * C0 + r % C0. The
/// view's row-major offset is not where its elements are. `fallback` for a
/// root in any other layout or a value that is its own root; null when the
/// origin cannot be resolved or the fractals are of another form.
Value fractalOriginOffset(Value value, Value fallback, int64_t elementBytes,
                          Location loc, PatternRewriter &rewriter,
                          StringRef label) {
  velkir::TensorType own = getRawTensorType(value);
  velkir::TensorType root = getViewRootOrOwnTensorType(value);
  if (!own || !root || root == own)
    return fallback;
  LayoutMapKind kind = root.getLayoutMapKind();
  if (kind != LayoutMapKind::nd2nz && kind != LayoutMapKind::dn2nz)
    return fallback;
  SmallVector<int64_t, 4> shape, strides;
  collectShapeLeaves(root.getPhysicalLayout().getShape(), shape);
  collectStrideLeaves(root.getPhysicalLayout().getStride(), strides);
  if (shape.size() != 4 || strides.size() != 4 || shape[3] <= 0 ||
      strides[3] != 1 || strides[2] != shape[3] ||
      strides[1] != 16 * shape[3] || elementBytes <= 0)
    return Value();
  ResolveRequest request;
  request.wantResidualOffset = true;
  request.originAxes.resize(2, true);
  std::optional<CopyOperandView> view = resolveTransferOperand(
      value, request, elementBytes, loc, rewriter, label);
  if (!view || !view->residualOffset || !view->origins.lookup(0) ||
      !view->origins.lookup(1))
    return Value();
  const int64_t c0 = shape[3];
  auto index = [&](int64_t v) -> Value {
    return rewriter.create<arith::ConstantIndexOp>(loc, v);
  };
  Value row = view->origins.lookup(0), col = view->origins.lookup(1);
  // The axis across fractal columns and the one along them.
  Value across = kind == LayoutMapKind::nd2nz ? col : row;
  Value along = kind == LayoutMapKind::nd2nz ? row : col;
  Value column = rewriter.create<arith::DivUIOp>(loc, across, index(c0));
  Value inside = rewriter.create<arith::RemUIOp>(loc, across, index(c0));
  Value offset = rewriter.create<arith::AddIOp>(
      loc, rewriter.create<arith::MulIOp>(loc, column, index(strides[0])),
      rewriter.create<arith::MulIOp>(loc, along, index(c0)));
  offset = rewriter.create<arith::AddIOp>(loc, offset, inside);
  return rewriter.create<arith::AddIOp>(loc, view->residualOffset, offset);
}

/// The sides of a quiet copy as its instruction addresses them: an L1 -> UB
/// copy reads a view of fractal storage at its origin's fractal place.
LogicalResult placeSides(Operation *, RawCopySides &, RawCopyLowering &) {
  return success();
}
LogicalResult placeSides(RawL12UBOp op, RawCopySides &sides,
                         RawCopyLowering &lowering) {
  sides.srcOffset = fractalOriginOffset(
      op.getSrc(), sides.srcOffset,
      rawElementBytes(getRawTensorType(op.getSrc())), lowering.loc,
      lowering.rewriter, "raw L1 -> UB source origin");
  return success(sides.srcOffset != nullptr);
}

/// The counts of each quiet copy: its burst count and length, or its size.
SmallVector<Value, 2> rawCounts(RawL12BTSizeOp op) { return {op.getSize()}; }
SmallVector<Value, 2> rawCounts(RawL12FBSizeOp op) { return {op.getSize()}; }
SmallVector<Value, 2> rawCounts(RawL12FBOp op) {
  return {op.getParam0(), op.getParam1()};
}
SmallVector<Value, 2> rawCounts(RawL12UBOp op) {
  return {op.getParam1(), op.getParam2()};
}
SmallVector<Value, 2> rawCounts(RawGM2L1HighDimOp op) {
  return {op.getParam0(), op.getParam1()};
}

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
    if (failed(placeSides(op, *sides, lowering)))
      return lowering.fail("");
    emitGuarded(runtimeCounts(rawCounts(op)), op.getLoc(), rewriter, state,
                [&] { build(op, *sides, rewriter); });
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
    // Parameters 2 and 3 are the matrix's rows and columns.
    emitGuarded(runtimeCounts({op.getParam2(), op.getParam3()}), loc, rewriter,
                *state, [&] {
      auto copy = rewriter.create<orvcube::CopyGM2L1Op>(
          loc, sides->dstAddress, sides->dstOffset, sides->srcAddress,
          sides->srcOffset, cache, op.getParam2(), op.getParam3(),
          srcRowStride, matrixCount, srcMatrixStride, dstMatrixStride,
          dstC0Stride, /*nd2nz=*/false, /*dn2nz=*/false, /*mx_scale=*/false,
          /*dst_n_stride=*/1u, /*m_start=*/0u, /*k_start=*/0u,
          /*dst_stride=*/0u, /*smallc0_en=*/false);
      copy.setMStartAttr(rewriter.getI32IntegerAttr(*mStart));
      copy.setKStartAttr(rewriter.getI32IntegerAttr(*kStart));
      copy.setDstStrideAttr(rewriter.getI32IntegerAttr(*dstStride));
    });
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
