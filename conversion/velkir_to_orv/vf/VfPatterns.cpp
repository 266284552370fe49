//===- VfPatterns.cpp - VF region patterns ===//
//
// `velkir.vf` lowers by its mode: without a raw mode to an `orvvec.vf`
// (`LowerVf`), in SIMT mode to an `orvsimt.vf` (`LowerSimtVf`), in SIMD mode
// through the raw-register translation (`LowerRawSimdVf`, RawSimdVf.cpp).
// The first two move the body as it is and leave the region open; the pass
// closes it after every kernel is lowered. Scalar loads and stores inside
// an `orvsimt.vf` become SIMT loads and stores once their region exists.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/Patterns.h"
#include "conversion/velkir_to_orv/vf/VfPatterns.h"

#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"

using namespace mlir;
using namespace mlir::velkir;
using namespace mlir::velkir::detail;

namespace {

/// The `velkir.vf_mode` of `op`, or empty when it is absent or not a string.
StringRef getVfMode(Operation *op) {
  if (auto mode = dyn_cast_or_null<StringAttr>(op->getAttr("velkir.vf_mode")))
    return mode.getValue();
  return {};
}

/// Moves the body of `vf` into the empty region `region`, redirecting the
/// uses of its arguments to the operands of `vf`, and returns the new block.
Block *moveVfBody(VfOp vf, Region &region) {
  Block *newBlock = new Block();
  region.push_back(newBlock);
  Block &oldBlock = vf.getBody().front();
  ValueRange operands = vf.getArgs();
  for (auto [argument, operand] :
       llvm::zip(oldBlock.getArguments(), operands))
    argument.replaceAllUsesWith(operand);
  if (!oldBlock.empty())
    newBlock->getOperations().splice(newBlock->end(),
                                     oldBlock.getOperations());
  return newBlock;
}

/// Replaces a trailing `velkir.vf_yield` of `block` by `YieldOp`.
template <typename YieldOp>
void replaceTrailingYield(Block *block, PatternRewriter &rewriter) {
  if (block->empty())
    return;
  auto yield = dyn_cast<VfYieldOp>(block->back());
  if (!yield)
    return;
  rewriter.setInsertionPoint(yield);
  rewriter.replaceOpWithNewOp<YieldOp>(yield);
}

/// Whether some enclosing operation of `op` is an `orvsimt.vf`.
bool isInsideSimtVf(Operation *op) {
  return op->getParentOfType<orvsimt::VfOp>() != nullptr;
}

} // namespace

LogicalResult LowerVf::matchAndRewrite(VfOp op,
                                       PatternRewriter &rewriter) const {
  StringRef mode = getVfMode(op);
  if (mode == "simd" || mode == "simt")
    return failure();
  rewriter.setInsertionPoint(op);
  auto vf = rewriter.create<orvvec::VfOp>(op.getLoc(), TypeRange(),
                                          ValueRange(), op.getUnroll());
  for (StringRef name : {"velkir.user_vf", "velkir.user_vf_outputs"})
    if (Attribute attr = op->getAttr(name))
      vf->setAttr(name, attr);
  Block *block = moveVfBody(op, vf.getBody());
  replaceTrailingYield<orvvec::VfYieldOp>(block, rewriter);
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerSimtVf::matchAndRewrite(VfOp op,
                                           PatternRewriter &rewriter) const {
  if (getVfMode(op) != "simt")
    return failure();
  auto threads =
      dyn_cast_or_null<IntegerAttr>(op->getAttr("velkir.vf_threads"));
  if (!threads || threads.getValue().getSignificantBits() > 64 ||
      threads.getValue().getSExtValue() <= 0)
    return op.emitOpError("SIMT VF requires positive thread count");
  rewriter.setInsertionPoint(op);
  // `threads` is a 64-bit signless attribute; the count is carried over as
  // such whatever integer type the velkir attribute had.
  auto vf = rewriter.create<orvsimt::VfOp>(
      op.getLoc(), ValueRange(),
      rewriter.getI64IntegerAttr(threads.getValue().getSExtValue()));
  if (vf->getNumRegions() == 0)
    return failure();
  Block *block = moveVfBody(op, vf->getRegion(0));
  replaceTrailingYield<orvsimt::VfYieldOp>(block, rewriter);
  rewriter.eraseOp(op);
  return success();
}

LogicalResult LowerSimtLoad::matchAndRewrite(memref::LoadOp op,
                                             PatternRewriter &rewriter) const {
  if (!isInsideSimtVf(op) || op.getIndices().size() != 1)
    return failure();
  rewriter.replaceOpWithNewOp<orvsimt::LoadOp>(
      op, op.getResult().getType(), op.getMemRef(), op.getIndices()[0]);
  return success();
}

LogicalResult
LowerSimtStore::matchAndRewrite(orvscalar::MemRefStoreOp op,
                                PatternRewriter &rewriter) const {
  if (!isInsideSimtVf(op) || op->getNumOperands() != 3)
    return failure();
  rewriter.replaceOpWithNewOp<orvsimt::StoreOp>(
      op, op->getOperand(0), op->getOperand(1), op->getOperand(2));
  return success();
}

void mlir::velkir::populateVfPatterns(RewritePatternSet &patterns,
                                      KernelLoweringState &state) {
  MLIRContext *context = patterns.getContext();
  patterns.add<LowerVf, LowerSimtVf, LowerSimtLoad, LowerSimtStore>(context);
  patterns.add(std::make_unique<LowerRawSimdVf>(context, &state));
}
