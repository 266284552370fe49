//===- LowerMatmul.cpp - velkir.matmul to orvcube.mmad --------------------===//
//
// A matmul whose destination lives in L0C and whose operands live in L0A and
// L0B becomes one `orvcube.mmad` (two under an `scf.if` when initialization
// is decided at run time). M, K and N and the destination's place in L0C come
// from the operands' view chains; the multiply is skipped at run time when an
// extent is not positive.
//
// Everything the pattern builds is scratch until the multiply exists: a
// failure after building leaves the kernel unchanged, so the greedy driver
// neither counts a change nor sweeps again because of it.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/cube/CubePatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/cube/CubeOperandFormats.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Fails with "<message>: <first> vs <second>" when both extents are static
/// and differ.
LogicalResult checkStaticExtentsMatch(MatMulOp op, KernelLoweringState &state,
                                      const ViewExprRef &first,
                                      const ViewExprRef &second,
                                      StringRef message) {
  if (!ViewExpr::isConstant(first) || !ViewExpr::isConstant(second) ||
      first->getConstant() == second->getConstant())
    return success();
  reportLoweringRefusal(state, op,
                        Twine(message) + ": " + Twine(first->getConstant()) +
                            " vs " + Twine(second->getConstant()),
                        LoweringErrorStyle::OpError);
  return failure();
}

/// The values the multiply is built from.
struct MatmulOperands {
  Value dst, dstOffset, lhs, rhs;
  Value scaleA, scaleB;
  Value bias, biasOffset;
  Value m, k, n, unitFlag;
  bool mx = false;
};

/// One `orvcube.mmad` at the rewriter's insertion point.
void buildMatmulMmad(MatMulOp op, const MatmulOperands &operands, bool init,
                     PatternRewriter &rewriter) {
  bool withBias = init && operands.bias;
  SmallVector<Value, 12> values{operands.dst, operands.dstOffset, operands.lhs,
                                operands.rhs};
  if (operands.mx)
    values.append({operands.scaleA, operands.scaleB});
  if (withBias)
    values.append({operands.bias, operands.biasOffset});
  values.append({operands.m, operands.k, operands.n, operands.unitFlag});

  int32_t pair = operands.mx ? 1 : 0;
  int32_t biasPair = withBias ? 1 : 0;
  OperationState state(op.getLoc(), orvcube::MmadOp::getOperationName());
  state.addOperands(values);
  auto mmad = cast<orvcube::MmadOp>(rewriter.create(state));
  mmad.getProperties().setOperandSegmentSizes(
      {1, 1, 1, 1, pair, pair, biasPair, biasPair, 1, 1, 1, 1});
  mmad.setCMatrixInitVal(init && !withBias);
  mmad.setMxMode(operands.mx);
  mmad.setDisableGemv(op.getDisableGemv());
  if (auto mode = op.getZf32ModeAttr())
    mmad.setZf32ModeAttr(mode);
  if (auto mode = op.getCube_8bitModeAttr())
    mmad.setCube_8bitModeAttr(mode);
  if (auto direction = op.getMmadDirectionAttr())
    mmad.setMmadDirectionAttr(direction);
}

/// The guarded body: one multiply, or a run-time choice between an
/// initializing and an accumulating one.
void emitMatmulMmad(MatMulOp op, const MatmulOperands &operands,
                    PatternRewriter &rewriter) {
  Value initValue = op.getInitValue();
  if (!initValue) {
    buildMatmulMmad(op, operands, op.getInit(), rewriter);
    return;
  }
  auto branch = rewriter.create<scf::IfOp>(op.getLoc(), TypeRange(), initValue,
                                           /*withElseRegion=*/true);
  OpBuilder::InsertionGuard guard(rewriter);
  rewriter.setInsertionPointToStart(branch.thenBlock());
  buildMatmulMmad(op, operands, /*init=*/true, rewriter);
  rewriter.setInsertionPointToStart(branch.elseBlock());
  buildMatmulMmad(op, operands, /*init=*/false, rewriter);
}

/// The element width a resolver of `value` works with: whole bytes only.
int64_t getResolverBitWidth(Value value) {
  Type elementType = getTensorElementType(value);
  return elementType ? getElementBitWidth(elementType) / 8 * 8 : 0;
}

ResolveRequest requestRootAndExtents() {
  ResolveRequest request;
  request.needRoot = true;
  request.extentAxes.resize(2);
  request.extentAxes.set();
  return request;
}

} // namespace

LogicalResult LowerMatmul::matchAndRewrite(MatMulOp op,
                                           PatternRewriter &rewriter) const {
  if (isLoweringReported(*state, op))
    return failure();
  Value dst = op.getDst(), lhs = op.getLhs(), rhs = op.getRhs();
  Location loc = op.getLoc();
  if (getTensorMemLoc(dst) != MemLoc::l0c ||
      getTensorMemLoc(lhs) != MemLoc::l0a ||
      getTensorMemLoc(rhs) != MemLoc::l0b)
    return failure();
  bool mx = op.getMxMode().value_or(false);
  uint32_t rhsFormat = getPhysicalFormat(*state, rhs);

  if (getLogicalLeafCount(dst) != 2 || getLogicalLeafCount(lhs) != 2 ||
      getLogicalLeafCount(rhs) != 2) {
    reportLoweringError(
        *state, op,
        "automatic matmul lowering requires logical rank-2 operands",
        LoweringErrorStyle::OpError);
    return failure();
  }

  // The hardware has no unscaled fp4 mmad. The verifier leaves an fp4
  // matmul without an MX mode alone (the MX preparation of
  // velkir-expand-buffer-accesses sets it from the loads that reach the
  // inputs), so one that still has none here cannot be lowered.
  if (!mx && (isa_and_nonnull<Fp4x2E2M1Type>(getTensorElementType(lhs)) ||
              isa_and_nonnull<Fp4x2E2M1Type>(getTensorElementType(rhs)))) {
    reportLoweringError(*state, op,
                        "fp4 matmul requires mx_mode=true before target "
                        "lowering; the hardware has no unscaled fp4 mmad "
                        "overload",
                        LoweringErrorStyle::OpError);
    return failure();
  }

  std::optional<uint64_t> lhsMAxis = op.getLhsMAxis();
  std::optional<uint64_t> rhsNAxis = op.getRhsNAxis();
  if ((lhsMAxis && *lhsMAxis > 1) || (rhsNAxis && *rhsNAxis > 1)) {
    reportLoweringRefusal(*state, op,
                          "automatic matmul lowering requires lhs_m_axis and "
                          "rhs_n_axis to be 0 or 1",
                          LoweringErrorStyle::OpError);
    return failure();
  }
  int64_t mAxis = lhsMAxis ? *lhsMAxis : 0;
  int64_t nAxis = rhsNAxis ? *rhsNAxis : (rhsFormat == kFormatZn ? 1 : 0);

  ViewLayoutResolver dstResolver(getResolverBitWidth(dst), loc,
                                 "matmul destination storage",
                                 /*reportFailures=*/true);
  ResolveRequest dstRequest = requestRootAndExtents();
  dstRequest.wantResidualOffset = true;
  dstRequest.originAxes.resize(2);
  dstRequest.originAxes.set();
  ViewLayoutResolver lhsResolver(getResolverBitWidth(lhs), loc,
                                 "matmul L0A M/K extents",
                                 /*reportFailures=*/true);
  ViewLayoutResolver rhsResolver(getResolverBitWidth(rhs), loc,
                                 "matmul L0B N/K extents",
                                 /*reportFailures=*/true);
  ResolvedView dstView = dstResolver.resolvePhysicalLayout(dst, dstRequest);
  ResolvedView lhsView =
      lhsResolver.resolvePhysicalLayout(lhs, requestRootAndExtents());
  ResolvedView rhsView =
      rhsResolver.resolvePhysicalLayout(rhs, requestRootAndExtents());
  if (!dstView.valid || !lhsView.valid || !rhsView.valid) {
    // The resolver has reported why.
    state->failed = true;
    state->reportedOps.insert(op);
    return failure();
  }

  if (mx || lhsMAxis || rhsNAxis) {
    if (failed(checkStaticExtentsMatch(
            op, *state, lhsView.extents.lookup(1 - mAxis),
            rhsView.extents.lookup(1 - nAxis),
            "lhs K dimension does not match rhs K dimension")))
      return failure();
    if (lhsMAxis && failed(checkStaticExtentsMatch(
                        op, *state, lhsView.extents.lookup(mAxis),
                        dstView.extents.lookup(0),
                        "lhs M dimension does not match destination M "
                        "dimension")))
      return failure();
    if (rhsNAxis && failed(checkStaticExtentsMatch(
                        op, *state, rhsView.extents.lookup(nAxis),
                        dstView.extents.lookup(1),
                        "rhs N dimension does not match destination N "
                        "dimension")))
      return failure();
  }

  // From here on everything built is scratch until the multiply exists.
  LoweringScratch scratch(rewriter);
  // A failure without a report of its own leaves the matmul for a later
  // sweep, unless a helper reported on the way (an address error, an
  // unresolvable bias view): then it is not tried again, so the report is
  // not repeated.
  bool failedBefore = state->failed;
  auto giveUp = [&](bool helperReported = false) {
    if (helperReported || state->failed != failedBefore)
      state->reportedOps.insert(op);
    return failure();
  };
  MatmulOperands operands;
  operands.mx = mx;
  operands.dst = materializeTypedAddress(dstView.root, loc, rewriter, *state);
  operands.lhs = materializeTypedAddress(lhsView.root, loc, rewriter, *state);
  operands.rhs = materializeTypedAddress(rhsView.root, loc, rewriter, *state);
  if (!operands.dst || !operands.lhs || !operands.rhs)
    return giveUp();

  if (Value bias = op.getBias()) {
    operands.bias = materializeTypedAddress(bias, loc, rewriter, *state);
    std::optional<Value> offset = resolveViewRoot(
        bias, /*elementBytes=*/4, loc, rewriter, "matmul bias offset");
    if (!offset)
      return giveUp(/*helperReported=*/true);
    if (!operands.bias || !*offset)
      return giveUp();
    operands.biasOffset = *offset;
  }

  CopyOperandView dstValues =
      resolveCopyOperandView(dstResolver, dstView, rewriter);
  CopyOperandView lhsValues =
      resolveCopyOperandView(lhsResolver, lhsView, rewriter);
  CopyOperandView rhsValues =
      resolveCopyOperandView(rhsResolver, rhsView, rewriter);

  SmallVector<int64_t> rootShape = getLogicalShapeLeaves(dstView.root);
  if (rootShape.size() != 2 || isDynamicLeaf(rootShape[0])) {
    reportLoweringError(*state, op,
                        "matmul L0C destination requires a static rank-2 root "
                        "shape",
                        LoweringErrorStyle::OpError);
    return failure();
  }

  // The L0C root holds 16 x 16 blocks of 256 elements, column block after
  // column block, each column block holding `rowBlocks` row blocks.
  Value residual = dstValues.residualOffset;
  Value origin0 = dstValues.origins.lookup(0);
  Value origin1 = dstValues.origins.lookup(1);
  if (!residual || !origin0 || !origin1)
    return giveUp();
  int64_t rowBlocks = (rootShape[0] + 15) / 16;
  Value sixteen = rewriter.create<arith::ConstantIndexOp>(loc, 16);
  Value rowBlock = rewriter.create<arith::DivUIOp>(loc, origin0, sixteen);
  Value colBlock = rewriter.create<arith::DivUIOp>(loc, origin1, sixteen);
  Value rowBlockCount = rewriter.create<arith::ConstantIndexOp>(loc, rowBlocks);
  Value blockElements = rewriter.create<arith::ConstantIndexOp>(loc, 256);
  Value columnStart =
      rewriter.create<arith::MulIOp>(loc, colBlock, rowBlockCount);
  Value block = rewriter.create<arith::AddIOp>(loc, columnStart, rowBlock);
  Value blockOffset = rewriter.create<arith::MulIOp>(loc, block, blockElements);
  operands.dstOffset =
      rewriter.create<arith::AddIOp>(loc, residual, blockOffset);

  Value mExtent = lhsValues.extents.lookup(mAxis);
  Value kExtent = lhsValues.extents.lookup(1 - mAxis);
  Value nExtent = rhsValues.extents.lookup(nAxis);
  if (!mExtent || !kExtent || !nExtent)
    return giveUp();
  operands.m = castToI32(mExtent, loc, rewriter);
  Value k = castToI32(kExtent, loc, rewriter);
  operands.n = castToI32(nExtent, loc, rewriter);

  if (mx) {
    using namespace orvenum::memref_space;
    operands.scaleA =
        retypeBufferToMemorySpace(operands.lhs, kL0AMx, loc, rewriter, *state);
    operands.scaleB = operands.scaleA
                          ? retypeBufferToMemorySpace(operands.rhs, kL0BMx, loc,
                                                      rewriter, *state)
                          : Value();
    if (!operands.scaleA || !operands.scaleB) {
      reportLoweringError(*state, op,
                          "cannot derive MX scale handles from L0A/L0B data "
                          "buffers; both data buffers must have concrete byte "
                          "offsets",
                          LoweringErrorStyle::OpError);
      return failure();
    }
  }

  operands.unitFlag = op.getUnitFlagValue();
  if (!operands.unitFlag)
    operands.unitFlag = createI32Constant(loc, rewriter, op.getUnitFlag());

  operands.k = k;
  if (mx) {
    // K rounded up to a multiple of 64.
    Value roundBias = createI32Constant(loc, rewriter, 63);
    Value sum = rewriter.create<arith::AddIOp>(loc, k, roundBias);
    Value mask = createI32Constant(loc, rewriter, -64);
    operands.k = rewriter.create<arith::AndIOp>(loc, sum, mask);
  }

  emitGuarded({operands.m, k, operands.n}, loc, rewriter, *state,
              [&] { emitMatmulMmad(op, operands, rewriter); });
  scratch.commit();
  rewriter.eraseOp(op);
  return success();
}
