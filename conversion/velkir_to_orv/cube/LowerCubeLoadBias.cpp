//===- LowerCubeLoadBias.cpp - velkir.cube_load_bias to copy_l12bt -------===//
//
// A bias vector moves from L1 into the bias table as one burst of 32-byte
// blocks: f16, bf16 or f32 into an f32 table, a 32-bit integer into a 32-bit
// integer table. The block count comes from the source extent, at compile
// time when it is a constant; a 32-bit source moves an even number of
// blocks. A copy whose extent is known only at run time runs when it is
// positive.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeCopyPatterns.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/LoweringConvention.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/IntTuple.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The element type of a Tensor's pointer, or null.
Type getDtype(velkir::TensorType tensor) {
  return tensor && tensor.getPointer() ? tensor.getPointer().getDtype()
                                       : Type();
}

bool isInt32(Type type) { return type && type.isInteger(32); }

/// The pairs the bias table takes: f16, bf16 or f32 into f32, a 32-bit
/// integer into a 32-bit integer (signedness aside).
bool isAcceptedBiasPair(Type dst, Type src) {
  // The destination type picks the rule: an f32 table takes only the three float sources, and
  // every other destination must be a 32-bit integer with a 32-bit integer source. A null type on
  // either side yields false, so callers need no null check of their own.
  if (dst && dst.isF32())
    return src && (src.isF16() || src.isBF16() || src.isF32());
  return isInt32(dst) && isInt32(src);
}

/// The four i32 constants 0, 0, 1 and `convControl`, then the copy.
void buildCopyL12BT(Location loc, RewriterBase &rewriter, Value dst,
                    Value dstOffset, Value src, Value srcOffset,
                    Value lenBurst, int32_t convControl) {
  // With a burst count of 1 there is no second burst for either gap to separate, so both stay zero
  // and lenBurst alone sets how much is moved.
  Value dstGap = createI32Constant(loc, rewriter, 0);
  Value srcGap = createI32Constant(loc, rewriter, 0);
  Value nBurst = createI32Constant(loc, rewriter, 1);
  Value control = createI32Constant(loc, rewriter, convControl);
  rewriter.create<orvcube::CopyL12BTOp>(loc, dst, dstOffset, src, srcOffset,
                                        control, nBurst, lenBurst, srcGap,
                                        dstGap);
}

// Checks run before any IR is built: element types, then rank, then extents. The source extent
// then gives the burst length, both operands are resolved to an address and an offset, and the
// copy replaces the op, which has no results to forward.
struct LowerCubeLoadBias : OpRewritePattern<CubeLoadBiasOp> {
  LowerCubeLoadBias(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<CubeLoadBiasOp>(context, /*benefit=*/1),
        state(state) {}

  LogicalResult matchAndRewrite(CubeLoadBiasOp op,
                                PatternRewriter &rewriter) const override;

private:
  LogicalResult fail(CubeLoadBiasOp op, const Twine &message) const {
    reportLoweringError(*state, op, message, LoweringErrorStyle::OpError);
    return failure();
  }

  // Not owned. The pointer is to a mutable state so that the const matchAndRewrite can still
  // record failures in it.
  KernelLoweringState *state;
};

LogicalResult
LowerCubeLoadBias::matchAndRewrite(CubeLoadBiasOp op,
                                   PatternRewriter &rewriter) const {
  // An op that already has a reported error fails again silently, so a repeated match does not
  // print a second diagnostic.
  if (isLoweringReported(*state, op))
    return failure();
  Value dst = op.getDst(), src = op.getSrc();
  velkir::TensorType dstType = getUnderlyingTensorType(dst.getType());
  velkir::TensorType srcType = getUnderlyingTensorType(src.getType());
  Type dstElement = getDtype(dstType), srcElement = getDtype(srcType);
  if (!isAcceptedBiasPair(dstElement, srcElement))
    return fail(op, "L1 -> BIAS supports float16/bfloat16/float32 -> float32 "
                    "or int32 -> int32");

  SmallVector<int64_t> dstShape = getLogicalShapeLeaves(dst);
  SmallVector<int64_t> srcShape = getLogicalShapeLeaves(src);
  if (dstShape.size() != 1 || srcShape.size() != 1)
    return fail(op, "L1 -> BIAS requires rank-1 logical shapes");
  int64_t d = dstShape.front(), s = srcShape.front();
  // A dynamic leaf is a marker, not a size, so the range checks below compare an extent only when
  // it is static.
  bool dStatic = !isDynamicLeaf(d), sStatic = !isDynamicLeaf(s);
  if ((dStatic && d < 1) || (sStatic && s < 1))
    return fail(op, "L1 -> BIAS requires positive logical shapes");
  if (dStatic && sStatic && s > d)
    return fail(op, "L1 -> BIAS source extent " + Twine(s) +
                        " exceeds the BIAS destination extent " + Twine(d));

  // Every accepted source is 16 or 32 bits wide.
  const int64_t elementBytes = getElementBitWidth(srcElement) / 8;
  // 16 elements fit a block for f16 and bf16, 8 for the 32-bit types.
  const int64_t perBlock = 32 / elementBytes;
  const bool wide = elementBytes == 4;
  // Only f16 sets the control to 1; bf16 passes 0 like the 32-bit sources, although it also lands
  // in an f32 table.
  const int32_t convControl = srcElement.isF16() ? 1 : 0;
  Location loc = op.getLoc();

  ViewLayoutResolver resolver(elementBytes * 8, loc, "L1 -> BIAS source extent",
                              /*reportFailures=*/true);
  ResolveRequest request;
  request.needRoot = true;
  request.extentAxes.resize(1);
  request.extentAxes.set(0);
  ResolvedView view = resolver.resolvePhysicalLayout(src, request);
  // The resolver was built with reportFailures on, so this path only marks the state and the op
  // instead of calling fail(), which would add another message.
  if (!view.valid) {
    state->failed = true;
    state->reportedOps.insert(op);
    return failure();
  }
  ViewExprRef extent = view.extents.lookup(0);
  if (!extent)
    return failure();

  // Only the success path reaches commit() at the end; the early returns below leave without it,
  // and a new exit on failure must do the same.
  LoweringScratch scratch(rewriter);
  Value lenBurst, dynamicExtent;
  // Round up to whole blocks, then to an even count for wide sources. An extent of 20 in f16 gives
  // (20 + 15) / 16 = 2 blocks; in f32 it gives (20 + 7) / 8 = 3, which becomes 4.
  if (ViewExpr::isConstant(extent)) {
    int64_t blocks = (extent->getConstant() + perBlock - 1) / perBlock;
    if (wide)
      blocks = (blocks + 1) / 2 * 2;
    lenBurst = createI32Constant(loc, rewriter, blocks);
  } else {
    CopyOperandView values = resolveCopyOperandView(resolver, view, rewriter);
    // Being non-null also serves as the flag, further down, that the copy needs a run-time guard.
    dynamicExtent = values.extents.lookup(0);
    if (!dynamicExtent)
      return failure();
    Value l = rewriter.create<arith::ConstantIndexOp>(loc, perBlock);
    Value lMinusOne = rewriter.create<arith::ConstantIndexOp>(loc, perBlock - 1);
    Value sum = rewriter.create<arith::AddIOp>(loc, dynamicExtent, lMinusOne);
    // Same rounding as the constant branch, emitted as index arithmetic; the two must stay in
    // step.
    Value blocks = rewriter.create<arith::DivUIOp>(loc, sum, l);
    if (wide) {
      Value two = rewriter.create<arith::ConstantIndexOp>(loc, 2);
      Value twoAgain = rewriter.create<arith::ConstantIndexOp>(loc, 2);
      Value one = rewriter.create<arith::ConstantIndexOp>(loc, 1);
      Value plusOne = rewriter.create<arith::AddIOp>(loc, blocks, one);
      Value pairs = rewriter.create<arith::DivUIOp>(loc, plusOne, two);
      blocks = rewriter.create<arith::MulIOp>(loc, pairs, twoAgain);
    }
    lenBurst = castToI32(blocks, loc, rewriter);
  }

  Value dstAddress = materializeTypedAddress(dst, loc, rewriter, *state);
  Value srcAddress = materializeTypedAddress(src, loc, rewriter, *state);
  // Table elements are 4 bytes in every accepted pair, while the source offset scales with its own
  // element size, 2 for f16 and bf16.
  std::optional<Value> dstOffset =
      resolveViewRoot(dst, 4, loc, rewriter, "L1 -> BIAS destination offset");
  std::optional<Value> srcOffset = resolveViewRoot(
      src, elementBytes, loc, rewriter, "L1 -> BIAS source offset");
  if (!dstAddress || !srcAddress || !dstOffset || !srcOffset) {
    state->reportedOps.insert(op);
    return failure();
  }

  if (!dynamicExtent) {
    buildCopyL12BT(loc, rewriter, dstAddress, *dstOffset, srcAddress,
                   *srcOffset, lenBurst, convControl);
  } else {
    Value zero = rewriter.create<arith::ConstantIndexOp>(loc, 0);
    // A run-time extent of 0 makes the block count 0 as well, and the copy is then skipped rather
    // than issued with an empty burst.
    Value positive = rewriter.create<arith::CmpIOp>(
        loc, arith::CmpIPredicate::ugt, dynamicExtent, zero);
    auto guard = rewriter.create<scf::IfOp>(loc, positive,
                                            /*withElseRegion=*/false);
    // Puts the insertion point back after the scf.if once this branch ends. The length, addresses
    // and offsets were built before the guard, so only the copy and its constants go inside.
    OpBuilder::InsertionGuard restore(rewriter);
    // The then block already ends in its implicit yield, so the copy has to go in at the start,
    // ahead of that terminator.
    rewriter.setInsertionPointToStart(&guard.getThenRegion().front());
    buildCopyL12BT(loc, rewriter, dstAddress, *dstOffset, srcAddress,
                   *srcOffset, lenBurst, convControl);
  }
  scratch.commit();
  rewriter.eraseOp(op);
  return success();
}

} // namespace

void mlir::velkir::populateCubeLoadBiasPattern(RewritePatternSet &patterns,
                                               KernelLoweringState &state) {
  // The pattern keeps the address of the state, so the state must outlive the pattern set and
  // anything that runs it.
  patterns.add(
      std::make_unique<LowerCubeLoadBias>(patterns.getContext(), &state));
}
