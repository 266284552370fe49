//===- LowerCubeStore.cpp - stores out of the L0C accumulator -------------===//
//
// The accumulator in L0C holds an M x N matrix as fractals of 16 rows by C0
// columns, stored column of fractals after column of fractals:
// (N1, M1, 16, C0) with strides (S0, 16 * C0, C0, 1), where S0 / C0 is the
// M pitch, the rows one fractal column occupies. The fixpipe copies read it
// from a fractal-aligned position with that pitch; a view that starts
// inside a fractal, or storage of another shape, cannot be copied and is
// refused with an error on the store.
//
// Every check runs on the resolved view expressions before anything is
// built; what is built afterwards is scratch until the copy exists, so a
// store that cannot be lowered leaves the kernel as it was.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeStorePatterns.h"

#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/LayoutUtils.h"
#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/PartitionSpan.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/Support/raw_ostream.h"

#include <optional>
#include <string>
#include <tuple>

using namespace mlir;
using namespace mlir::velkir;

Value mlir::velkir::computeL0CNzOffset(const CopyOperandView &view, int64_t s0,
                                       int64_t c0, Location loc,
                                       OpBuilder &builder) {
  Value mOrigin = view.origins.lookup(0);
  Value nOrigin = view.origins.lookup(1);
  Value residual = view.residualOffset;
  if (!mOrigin || !nOrigin || !residual)
    return Value();
  Value nTerm;
  if (view.compact && !view.fullSlotSourceStride) {
    // The fractal columns from the packed producer's origin on are stored
    // with the producer's own pitch; those before it with the slot's.
    Value producerOrigin = view.compactProducerOrigins.lookup(1);
    Value producerExtent = view.compactProducerExtents.lookup(0);
    if (!producerOrigin || !producerExtent)
      return Value();
    Value inProducer =
        builder.create<arith::SubIOp>(loc, nOrigin, producerOrigin);
    Value packedColumn = createMulByConstant(
        createRoundUp(producerExtent, kFractalRows, loc, builder), c0, loc,
        builder);
    Value packedTerm = builder.create<arith::MulIOp>(
        loc, createDivByConstant(inProducer, c0, loc, builder), packedColumn);
    Value slotTerm = createMulByConstant(
        createDivByConstant(producerOrigin, c0, loc, builder), s0, loc,
        builder);
    nTerm = builder.create<arith::AddIOp>(loc, slotTerm, packedTerm);
  } else {
    nTerm = createMulByConstant(createDivByConstant(nOrigin, c0, loc, builder),
                                s0, loc, builder);
  }
  Value mTerm = createMulByConstant(mOrigin, c0, loc, builder);
  Value sum = builder.create<arith::AddIOp>(loc, mTerm, nTerm);
  return builder.create<arith::AddIOp>(loc, residual, sum);
}

Value mlir::velkir::computeL0CMPitch(const CopyOperandView &view, int64_t s0,
                                     int64_t c0, Location loc,
                                     OpBuilder &builder) {
  if (view.compact && !view.fullSlotSourceStride) {
    Value producerExtent = view.compactProducerExtents.lookup(0);
    if (!producerExtent)
      return Value();
    Value rows = ceilDivToI32(producerExtent, kFractalRows, loc, builder);
    return builder.create<arith::MulIOp>(
        loc, rows, createI32Constant(loc, builder, kFractalRows));
  }
  return createI32Constant(loc, builder, static_cast<int32_t>(s0 / c0));
}

namespace {

/// The two tensors of a store and their element sizes in whole bytes.
struct StoreOperandTypes {
  velkir::TensorType dst, src;
  Type dstElement, srcElement;
  int64_t dstBytes = 0, srcBytes = 0;
};

/// The source view starts on a fractal: its N origin (and a packed
/// producer's N origin) on a C0 column boundary, its residual offset on a
/// whole fractal.
bool isSourceFractalAligned(const ResolvedView &view, int64_t c0) {
  if (!isViewExprMultipleOf(view.origins.lookup(1), c0))
    return false;
  if (view.compact && !view.fullSlotSourceStride &&
      !isViewExprMultipleOf(view.compactOrigins.lookup(1), c0))
    return false;
  return isViewExprMultipleOf(view.residualOffset, kFractalRows * c0);
}

/// Everything the source of every store is resolved for.
ResolveRequest requestL0CSource() {
  ResolveRequest request = ResolveRequest::window(2);
  request.compactExtentAxes.resize(2);
  request.compactExtentAxes.set(0);
  request.compactOriginAxes.resize(2);
  request.compactOriginAxes.set(1);
  request.wantRootLayoutMapKind = true;
  request.wantRootPhysicalLayout = true;
  request.wantStorageStrideMode = true;
  return request;
}

std::string printType(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  os << type;
  return text;
}

/// The `orvcube` copy's dequantization operands.
struct DeqScale {
  Value tensorAddress;
  Value scalar;
};

/// The two operands of a store: their resolvers and resolved views, and
/// once materialized, their typed addresses and operand values.
struct StoreViews {
  StoreViews(const StoreOperandTypes &types, Location loc, StringRef target)
      : dstResolver(
            types.dstBytes * 8, loc,
            (Twine("L0C->") + target + " destination engine plan").str(),
            /*reportFailures=*/true),
        srcResolver(types.srcBytes * 8, loc,
                    (Twine("L0C->") + target + " source engine plan").str(),
                    /*reportFailures=*/true) {}

  ViewLayoutResolver dstResolver, srcResolver;
  ResolvedView dstView, srcView;
  Value dstAddress, srcAddress;
  CopyOperandView dstValues, srcValues;
};

/// What the lowerings of the three stores share: reporting, the operand
/// checks, resolving and materializing the operands, giving up, and the
/// dequantization operands.
class StoreLowering {
public:
  StoreLowering(Operation *op, PatternRewriter &rewriter,
                KernelLoweringState &state, StringRef target)
      : op(op), rewriter(rewriter), state(state), loc(op->getLoc()),
        target(target) {}

  /// Reports `message` on the store as an operation error and fails.
  LogicalResult fail(const Twine &message) {
    reportLoweringError(state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }

  /// Both operands are logical matrices with a tensor type behind them and
  /// elements of whole bytes. Fails with an error, or silently when a
  /// tensor type is missing.
  FailureOr<StoreOperandTypes> checkOperands(Value dst, Value src) {
    if (getLogicalLeafCount(dst) != 2 || getLogicalLeafCount(src) != 2)
      return fail(Twine("automatic L0C->") + target +
                  " lowering requires logical rank-2 operands");
    StoreOperandTypes types;
    types.dst = getUnderlyingTensorType(dst.getType());
    types.src = getUnderlyingTensorType(src.getType());
    if (!types.dst || !types.src || !types.dst.getPointer() ||
        !types.src.getPointer())
      return failure();
    types.dstElement = types.dst.getPointer().getDtype();
    types.srcElement = types.src.getPointer().getDtype();
    // C0 and the pitches divide by the element size: packed sub-byte
    // elements (size 0) are refused before any of that.
    types.dstBytes = getElementBitWidth(types.dstElement) / 8;
    types.srcBytes = getElementBitWidth(types.srcElement) / 8;
    auto refuse = [&](StringRef side, Type element) {
      return fail(Twine("automatic L0C->") + target +
                  " lowering requires element types of whole bytes; the " +
                  side + " element type '" + printType(element) +
                  "' has no whole-byte size");
    };
    if (types.srcBytes == 0)
      return refuse("source", types.srcElement);
    if (types.dstBytes == 0)
      return refuse("destination", types.dstElement);
    return types;
  }

  /// Starts lowering the store of `src` into `dst`: fails silently for a
  /// store reported before, and as `checkOperands` does; otherwise keeps
  /// both operands and sets up their types and resolvers.
  LogicalResult start(Value dst, Value src) {
    if (isLoweringReported(state, op))
      return failure();
    FailureOr<StoreOperandTypes> checked = checkOperands(dst, src);
    if (failed(checked))
      return failure();
    this->dst = dst;
    this->src = src;
    types = *checked;
    views.emplace(types, loc, target);
    return success();
  }

  /// Resolves the destination's root and what `dstRequest` asks besides,
  /// and the source as every store needs it; when either fails the resolver
  /// has reported why and the store is marked failed.
  LogicalResult resolve(ResolveRequest dstRequest) {
    StoreViews &views = *this->views;
    dstRequest.needRoot = true;
    views.dstView = views.dstResolver.resolvePhysicalLayout(dst, dstRequest);
    views.srcView =
        views.srcResolver.resolvePhysicalLayout(src, requestL0CSource());
    if (views.dstView.valid && views.srcView.valid)
      return success();
    state.failed = true;
    state.reportedOps.insert(op);
    return failure();
  }

  /// The source's C0 in elements, from its layout map kind.
  int64_t getSourceC0() const {
    return *getStoreC0Elements(
        static_cast<int32_t>(views->srcView.rootLayoutMapKind),
        types.srcElement, types.srcBytes);
  }

  /// The source is typed NZ storage of the canonical shape for `c0`.
  LogicalResult checkCanonicalTypedSource(int64_t c0) {
    if (views->srcView.rootLayoutMapKind == LayoutMapKind::identity ||
        !isCanonicalNzStorage(views->srcView.rootPhysicalLayout, c0))
      return fail(Twine("automatic L0C->") + target +
                  " lowering requires canonical typed NZ source storage "
                  "with a static physical M pitch");
    return success();
  }

  /// The source view starts on a fractal.
  LogicalResult checkSourceFractalAligned(int64_t c0) {
    if (!isSourceFractalAligned(views->srcView, c0))
      return fail(Twine("L0C->") + target +
                  " source N origin and residual offset must be L0C-fractal "
                  "aligned");
    return success();
  }

  /// The source's C0 and fractal column stride, after checking that the
  /// source is canonical typed NZ storage and starts on a fractal (the
  /// stores to GM and UB read it so).
  FailureOr<std::pair<int64_t, int64_t>> checkTypedNzSource() {
    int64_t c0 = getSourceC0();
    if (failed(checkCanonicalTypedSource(c0)) ||
        failed(checkSourceFractalAligned(c0)))
      return failure();
    return std::make_pair(
        c0, *getCanonicalNzColumnStride(views->srcView.rootPhysicalLayout, c0));
  }

  /// Builds the typed addresses of both roots and the operand values of
  /// both views, remembering whether a failure was reported before so that
  /// `giveUp` can tell whether one was reported on the way.
  LogicalResult materialize() {
    StoreViews &views = *this->views;
    failedBefore = state.failed;
    views.dstAddress =
        materializeTypedAddress(views.dstView.root, loc, rewriter, state);
    views.srcAddress =
        views.dstAddress
            ? materializeTypedAddress(views.srcView.root, loc, rewriter, state)
            : Value();
    if (!views.dstAddress || !views.srcAddress)
      return giveUp();
    views.dstValues =
        resolveCopyOperandView(views.dstResolver, views.dstView, rewriter);
    views.srcValues =
        resolveCopyOperandView(views.srcResolver, views.srcView, rewriter);
    return success();
  }

  /// Gives up without an error of its own; when a helper reported since
  /// `materialize` began, the store is not tried again so that the report
  /// is not repeated.
  LogicalResult giveUp() {
    if (state.failed != failedBefore)
      state.reportedOps.insert(op);
    return failure();
  }

  /// Keeps what was built and replaces the store.
  LogicalResult finish(LoweringScratch &scratch) {
    scratch.commit();
    rewriter.eraseOp(op);
    return success();
  }

  /// The dequantization operand of the copy: a tensor as the typed address
  /// of its own storage cast, an f32 scalar as it is. False when a tensor's
  /// address cannot be formed.
  bool gatherDeqScale(Value deqScale, DeqScale &out) {
    if (!deqScale)
      return true;
    if (isa<velkir::TensorType>(deqScale.getType())) {
      out.tensorAddress = buildStorageCastAddress(deqScale);
      return static_cast<bool>(out.tensorAddress);
    }
    if (deqScale.getType().isF32())
      out.scalar = deqScale;
    return true;
  }

  /// A `velkir.storage_cast` of the scale tensor onto itself gives it an
  /// address boundary of its own; its typed address, or null.
  Value buildStorageCastAddress(Value tensor) {
    auto type = cast<velkir::TensorType>(tensor.getType());
    Type element = type.getPointer() ? type.getPointer().getDtype() : Type();
    if (!element)
      return Value();
    auto castOp = rewriter.create<StorageCastOp>(loc, type, tensor,
                                                 TypeAttr::get(element),
                                                 rewriter.getI64IntegerAttr(0));
    return materializeTypedAddress(castOp.getResult(), loc, rewriter, state);
  }

  Operation *op;
  PatternRewriter &rewriter;
  KernelLoweringState &state;
  Location loc;
  StringRef target;
  bool failedBefore = false;
  /// Set up by `start`: the store's destination and source, their types
  /// and views.
  Value dst, src;
  StoreOperandTypes types;
  std::optional<StoreViews> views;
};

/// The copy engine an optional group names, or null.
CopyEngineType getEngineType(Value engine) {
  return engine ? dyn_cast<CopyEngineType>(engine.getType()) : CopyEngineType();
}

bool isNz2ndEngine(CopyEngineType engine) {
  return engine && engine.getFormatTransform() == CopyFormatTransform::nz2nd;
}

} // namespace

//===----------------------------------------------------------------------===//
// L0C -> GM
//===----------------------------------------------------------------------===//

LogicalResult
LowerCubeStoreGM::matchAndRewrite(CubeStoreGMOp op,
                                  PatternRewriter &rewriter) const {
  StoreLowering lowering(op, rewriter, *state, "GM");
  if (failed(lowering.start(op.getDst(), op.getSrc())))
    return failure();
  Location loc = op.getLoc();
  StoreViews &views = *lowering.views;

  ResolveRequest dstRequest;
  dstRequest.wantOffset = true;
  dstRequest.extentAxes.resize(2);
  dstRequest.extentAxes.set();
  dstRequest.strideAxes.resize(2);
  dstRequest.strideAxes.set(0);
  if (failed(lowering.resolve(dstRequest)))
    return failure();

  FailureOr<std::pair<int64_t, int64_t>> source =
      lowering.checkTypedNzSource();
  if (failed(source))
    return failure();
  auto [c0, s0] = *source;
  // The store moves the GM view's extents: a static one past the
  // accumulator tile would read past it.
  if (std::string overrun =
          describeExtentOverrun("L0C->GM", "L0C", lowering.dst, lowering.src);
      !overrun.empty())
    return lowering.fail(overrun + "; store into a tile_slice of the GM "
                                   "tensor the size of the accumulator tile");

  LoweringScratch scratch(rewriter);
  if (failed(lowering.materialize()))
    return failure();
  const CopyOperandView &dstValues = views.dstValues;
  const CopyOperandView &srcValues = views.srcValues;

  CopyEngineType engine = getEngineType(op.getEngine());
  bool nz2nd =
      getPhysicalFormat(*state, lowering.src) != 0 || isNz2ndEngine(engine);

  Value nExtent = dstValues.extents.lookup(1);
  Value mExtent = dstValues.extents.lookup(0);
  Value rowStride = dstValues.strides.lookup(0);
  Value dstOffset = dstValues.offset;
  if (!nExtent || !mExtent || !rowStride || !dstOffset)
    return lowering.giveUp();
  // A run-time GM extent moves no more than the accumulator tile holds on
  // that axis, so no row reads past it and the 32-bit fields carry the
  // clipped values unchanged.
  SmallVector<int64_t, 6> held;
  if (getLogicalShapeLeaves(lowering.src, held) && held.size() == 2) {
    nExtent = clipRuntimeExtent(nExtent, held[1], loc, rewriter);
    mExtent = clipRuntimeExtent(mExtent, held[0], loc, rewriter);
  }
  Value n = castToI32(nExtent, loc, rewriter);
  Value m = castToI32(mExtent, loc, rewriter);
  Value dstStride = castToI32(rowStride, loc, rewriter);
  Value srcOffset = computeL0CNzOffset(srcValues, s0, c0, loc, rewriter);
  Value mPitch = computeL0CMPitch(srcValues, s0, c0, loc, rewriter);
  if (!srcOffset || !mPitch)
    return lowering.giveUp();
  DeqScale deqScale;
  if (!lowering.gatherDeqScale(op.getDeqScale(), deqScale))
    return lowering.giveUp();

  emitGuarded({n, m}, loc, rewriter, *state, [&] {
    rewriter.create<orvcube::CopyL0C2GMOp>(
        loc, views.dstAddress, dstOffset, views.srcAddress, srcOffset,
        op.getL2CacheCtl(), n, m, dstStride, mPitch, op.getUnitFlag(),
        deqScale.tensorAddress, deqScale.scalar, op.getAtomicAddValue(),
        rewriter.getBoolAttr(op.getRelu()), rewriter.getBoolAttr(nz2nd),
        rewriter.getBoolAttr(false), rewriter.getBoolAttr(op.getAtomicAdd()),
        rewriter.getF32FloatAttr(1.0f));
  });
  return lowering.finish(scratch);
}

//===----------------------------------------------------------------------===//
// L0C -> UB
//===----------------------------------------------------------------------===//

LogicalResult
LowerCubeStoreUB::matchAndRewrite(CubeStoreUBOp op,
                                  PatternRewriter &rewriter) const {
  StoreLowering lowering(op, rewriter, *state, "UB");
  if (failed(lowering.start(op.getDst(), op.getSrc())))
    return failure();
  Location loc = op.getLoc();
  StoreViews &views = *lowering.views;

  ResolveRequest dstRequest;
  dstRequest.wantOffset = true;
  dstRequest.wantRootLayoutMapKind = true;
  dstRequest.strideAxes.resize(2);
  dstRequest.strideAxes.set(0);
  if (failed(lowering.resolve(dstRequest)))
    return failure();

  if (views.dstView.rootLayoutMapKind != LayoutMapKind::identity)
    return lowering.fail(
        "automatic L0C->UB lowering requires an Identity UB destination");
  FailureOr<std::pair<int64_t, int64_t>> source =
      lowering.checkTypedNzSource();
  if (failed(source))
    return failure();
  auto [c0, s0] = *source;
  // The rows land at the UB tensor's row stride as wide as the source view:
  // the source must fit the tensor. A dual destination splits the matrix
  // between the two sub-blocks' tensors; a partition covers its parts.
  CopyEngineType engine = getEngineType(op.getEngine());
  if (!op.getPartition() && !(engine && engine.getSplitAxis() >= 0)) {
    if (std::string overrun =
            describeExtentOverrun("L0C->UB", "UB", lowering.src, lowering.dst);
        !overrun.empty())
      return lowering.fail(overrun);
  }

  LoweringScratch scratch(rewriter);
  if (failed(lowering.materialize()))
    return failure();
  const CopyOperandView &dstValues = views.dstValues;
  const CopyOperandView &srcValues = views.srcValues;

  Value dstOffset = dstValues.offset;
  Value rowStride = dstValues.strides.lookup(0);
  if (!dstOffset || !rowStride)
    return lowering.giveUp();
  Value dstStride = castToI32(rowStride, loc, rewriter);
  Value srcOffset = computeL0CNzOffset(srcValues, s0, c0, loc, rewriter);
  if (!srcOffset)
    return lowering.giveUp();
  bool nz2nd = getPhysicalFormat(*state, lowering.src) != 0;

  // N and M are copied as they are: N rounded up to whole C0 columns (or
  // to 32 bytes) would write each row past the UB row stride into the next
  // row, and the last one past the tensor. With a partition the partitioned
  // axis covers every part's nominal span, the other one its actual extent.
  Value partition = op.getPartition();
  SmallVector<Value, 2> actualShape;
  Value n, m;
  if (!partition) {
    Value nExtent = srcValues.extents.lookup(1);
    Value mExtent = srcValues.extents.lookup(0);
    if (!nExtent || !mExtent)
      return lowering.giveUp();
    n = castToI32(nExtent, loc, rewriter);
    m = castToI32(mExtent, loc, rewriter);
  } else {
    std::optional<SmallVector<Value, 2>> shape =
        materializeTilerExtents(rewriter, loc, partition);
    if (!shape || shape->size() != 2)
      return lowering.fail("cannot materialize PartitionTiler actual shape");
    actualShape = *shape;
    auto tilerType = cast<PartitionTilerType>(partition.getType());
    Value firstPart = i64Constant(rewriter, loc, 0);
    PartitionSpanInfo span =
        buildPartitionSpan(rewriter, loc, partition, firstPart);
    if (!span.valid)
      return lowering.fail("cannot materialize PartitionTiler FIXPIPE extent");
    Value parts = i64Constant(rewriter, loc, tilerType.getParts());
    Value total = rewriter.create<arith::MulIOp>(loc, span.span, parts);
    Type i32 = rewriter.getI32Type();
    if (tilerType.getAxis() == 1) {
      n = rewriter.create<arith::TruncIOp>(loc, i32, total);
      m = rewriter.create<arith::TruncIOp>(loc, i32, actualShape[0]);
    } else {
      n = rewriter.create<arith::TruncIOp>(loc, i32, actualShape[1]);
      m = rewriter.create<arith::TruncIOp>(loc, i32, total);
    }
  }

  Value mPitch = computeL0CMPitch(srcValues, s0, c0, loc, rewriter);
  if (!mPitch)
    return lowering.giveUp();
  // Without a destination sub-block the store writes the UB of each vector
  // sub-block its cross-core handoff serves (sub-block 0 when it serves
  // none): one copy per sub-block.
  llvm::SmallVector<Value, 2> subBlocks;
  if (Value given = op.getDstSubblock()) {
    subBlocks.push_back(given);
  } else {
    auto served = op->getAttrOfType<IntegerAttr>(attr::kUbSubblocks);
    // A dual destination already splits the matrix between the two.
    bool dual = engine && engine.getSplitAxis() >= 0;
    uint64_t mask = served && !dual ? served.getInt() & 3 : 0;
    for (int64_t k : {0, 1})
      if (mask & (1u << k))
        subBlocks.push_back(createI32Constant(loc, rewriter, k));
    if (subBlocks.empty())
      subBlocks.push_back(createI32Constant(loc, rewriter, 0));
  }
  int32_t dualDstCtl = 0;
  if (engine) {
    if (engine.getSplitAxis() >= 0)
      dualDstCtl = engine.getSplitAxis() + 1;
    nz2nd = nz2nd || isNz2ndEngine(engine);
  }
  DeqScale deqScale;
  if (!lowering.gatherDeqScale(op.getDeqScale(), deqScale))
    return lowering.giveUp();

  auto buildCopy = [&] {
    for (Value subBlock : subBlocks)
      rewriter.create<orvcube::CopyL0C2UBOp>(
          loc, views.dstAddress, dstOffset, views.srcAddress, srcOffset, n, m,
          dstStride, mPitch, op.getUnitFlag(), subBlock,
          deqScale.tensorAddress, deqScale.scalar,
          rewriter.getBoolAttr(op.getRelu()), rewriter.getBoolAttr(nz2nd),
          rewriter.getBoolAttr(false), rewriter.getI32IntegerAttr(dualDstCtl),
          rewriter.getF32FloatAttr(1.0f));
  };
  if (!partition) {
    emitGuarded({n, m}, loc, rewriter, *state, buildCopy);
  } else {
    // Nothing to store when the actual shape is empty, whether or not that
    // is known statically.
    Value zero = i64Constant(rewriter, loc, 0);
    Value rows = rewriter.create<arith::CmpIOp>(loc, arith::CmpIPredicate::ugt,
                                                actualShape[0], zero);
    Value columns = rewriter.create<arith::CmpIOp>(
        loc, arith::CmpIPredicate::ugt, actualShape[1], zero);
    Value nonEmpty = rewriter.create<arith::AndIOp>(loc, rows, columns);
    auto guard = rewriter.create<scf::IfOp>(loc, TypeRange(), nonEmpty,
                                            /*withElseRegion=*/false);
    OpBuilder::InsertionGuard insertionGuard(rewriter);
    rewriter.setInsertionPoint(guard.thenBlock()->getTerminator());
    buildCopy();
  }
  return lowering.finish(scratch);
}

//===----------------------------------------------------------------------===//
// L0C -> L1
//===----------------------------------------------------------------------===//

LogicalResult
LowerCubeStoreL1::matchAndRewrite(CubeStoreL1Op op,
                                  PatternRewriter &rewriter) const {
  StoreLowering lowering(op, rewriter, *state, "L1");
  if (failed(lowering.start(op.getDst(), op.getSrc())))
    return failure();
  Location loc = op.getLoc();
  StoreViews &views = *lowering.views;

  ResolveRequest dstRequest;
  dstRequest.wantResidualOffset = true;
  dstRequest.originAxes.resize(2);
  dstRequest.originAxes.set();
  dstRequest.wantRootLayoutMapKind = true;
  dstRequest.wantRootPhysicalLayout = true;
  dstRequest.wantStorageStrideMode = true;
  if (failed(lowering.resolve(dstRequest)))
    return failure();
  const ResolvedView &dstView = views.dstView;
  const ResolvedView &srcView = views.srcView;

  if (dstView.rootLayoutMapKind == LayoutMapKind::identity ||
      srcView.rootLayoutMapKind == LayoutMapKind::identity)
    return lowering.fail("automatic L0C->L1 lowering requires typed NZ source "
                         "and destination storage");
  // One 32-byte block per fractal row of the destination.
  int64_t dstC0 = 32 / lowering.types.dstBytes;
  int64_t srcC0 = lowering.getSourceC0();
  for (auto [layout, c0, side] :
       {std::make_tuple(dstView.rootPhysicalLayout, dstC0, "destination"),
        std::make_tuple(srcView.rootPhysicalLayout, srcC0, "source")})
    if (!isCanonicalNzStorage(layout, c0))
      return lowering.fail(Twine("automatic L0C->L1 lowering requires "
                                 "canonical ") +
                           side + " NZ storage with a static physical M pitch");
  if (!isViewExprMultipleOf(dstView.origins.lookup(1), dstC0) ||
      !isViewExprMultipleOf(dstView.residualOffset, dstC0))
    return lowering.fail("L0C->L1 destination N origin and residual offset "
                         "must be 32-byte aligned");
  if (failed(lowering.checkSourceFractalAligned(srcC0)))
    return failure();
  int64_t dstS0 = *getCanonicalNzColumnStride(dstView.rootPhysicalLayout, dstC0);
  int64_t srcS0 = *getCanonicalNzColumnStride(srcView.rootPhysicalLayout, srcC0);

  LoweringScratch scratch(rewriter);
  if (failed(lowering.materialize()))
    return failure();
  const CopyOperandView &dstValues = views.dstValues;
  const CopyOperandView &srcValues = views.srcValues;

  Value dstMOrigin = dstValues.origins.lookup(0);
  Value dstNOrigin = dstValues.origins.lookup(1);
  Value dstResidual = dstValues.residualOffset;
  Value nExtent = srcValues.extents.lookup(1);
  Value mExtent = srcValues.extents.lookup(0);
  if (!dstMOrigin || !dstNOrigin || !dstResidual || !nExtent || !mExtent)
    return lowering.giveUp();
  Value dstColumns = createDivByConstant(dstNOrigin, dstC0, loc, rewriter);
  Value dstNTerm = createMulByConstant(dstColumns, dstS0, loc, rewriter);
  Value dstMTerm = createMulByConstant(dstMOrigin, dstC0, loc, rewriter);
  Value dstSum = rewriter.create<arith::AddIOp>(loc, dstMTerm, dstNTerm);
  Value dstOffset = rewriter.create<arith::AddIOp>(loc, dstResidual, dstSum);
  Value srcOffset = computeL0CNzOffset(srcValues, srcS0, srcC0, loc, rewriter);
  if (!srcOffset)
    return lowering.giveUp();
  Value n = castToI32(nExtent, loc, rewriter);
  Value m = castToI32(mExtent, loc, rewriter);
  Value dstStride =
      createI32Constant(loc, rewriter, static_cast<int32_t>(dstS0));
  // The rows of one source fractal column: S0 over the source's own C0, as
  // for the other two stores (S0 / 16 doubles it for an 8-column source).
  Value mPitch = computeL0CMPitch(srcValues, srcS0, srcC0, loc, rewriter);
  if (!mPitch)
    return lowering.giveUp();
  // A tensor scale gets the copy's address operand, as for the other stores;
  // passing it as the scalar would build an ill-typed copy.
  DeqScale deqScale;
  if (!lowering.gatherDeqScale(op.getDeqScale(), deqScale))
    return lowering.giveUp();

  emitGuarded({n, m}, loc, rewriter, *state, [&] {
    rewriter.create<orvcube::CopyL0C2L1Op>(
        loc, views.dstAddress, dstOffset, views.srcAddress, srcOffset, n, m,
        dstStride, mPitch, op.getUnitFlag(), deqScale.tensorAddress,
        deqScale.scalar, rewriter.getBoolAttr(op.getRelu()),
        rewriter.getBoolAttr(false), rewriter.getBoolAttr(false),
        rewriter.getF32FloatAttr(1.0f));
  });
  return lowering.finish(scratch);
}
