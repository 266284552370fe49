//===- CubePatterns.cpp - the cube pattern set and mode setters -----------===//
//
// The cube part of convert-velkir-to-orv. Patterns are added in a fixed
// order, one per root operation, each with benefit 1 and no debug name. The
// GM->L1 copy lives in LowerDmaGm2L1.cpp (its forms that move data unchanged
// have no lowering yet: they survive and the pass reports them), the loads
// from L1 into L0A and L0B in LowerCubeLoad.cpp, the bias table load in
// LowerCubeLoadBias.cpp, the raw copies in LowerRawCubeCopy.cpp, the
// convolution movers in LowerConvCopy.cpp and the stores out of L0C in
// LowerCubeStore.cpp.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubePatterns.h"
#include "conversion/velkir_to_orv/cube/CubeCopyPatterns.h"
#include "conversion/velkir_to_orv/dma/DmaPatterns.h"
#include "conversion/velkir_to_orv/cube/CubeLoadLowering.h"
#include "conversion/velkir_to_orv/cube/CubeStorePatterns.h"
#include "conversion/velkir_to_orv/Patterns.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// A mode setter without attributes: one `orvcube` setter in its place.
template <typename SourceOp, typename TargetOp>
struct LowerCubeStateSetter : OpRewritePattern<SourceOp> {
  explicit LowerCubeStateSetter(MLIRContext *context)
      : OpRewritePattern<SourceOp>(context, /*benefit=*/1) {}

  LogicalResult matchAndRewrite(SourceOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.replaceOpWithNewOp<TargetOp>(op);
    return success();
  }
};

struct LowerCubeSetZf32RoundMode
    : OpRewritePattern<velkir::CubeSetZf32RoundModeOp> {
  explicit LowerCubeSetZf32RoundMode(MLIRContext *context)
      : OpRewritePattern(context, /*benefit=*/1) {}

  LogicalResult matchAndRewrite(velkir::CubeSetZf32RoundModeOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.replaceOpWithNewOp<orvcube::SetZf32RoundModeOp>(op,
                                                             op.getModeAttr());
    return success();
  }
};

struct LowerCubeSetMmadDirection
    : OpRewritePattern<velkir::CubeSetMmadDirectionOp> {
  explicit LowerCubeSetMmadDirection(MLIRContext *context)
      : OpRewritePattern(context, /*benefit=*/1) {}

  LogicalResult matchAndRewrite(velkir::CubeSetMmadDirectionOp op,
                                PatternRewriter &rewriter) const override {
    rewriter.replaceOpWithNewOp<orvcube::SetMmadDirectionOp>(
        op, op.getDirectionAttr());
    return success();
  }
};

} // namespace

void mlir::velkir::populateCubePatterns(RewritePatternSet &patterns,
                                        KernelLoweringState &state) {
  MLIRContext *context = patterns.getContext();
  patterns.add(std::make_unique<LowerDmaGm2L1>(context, &state));
  populateCubeLoadPatterns(patterns, state);
  populateCubeLoadBiasPattern(patterns, state);
  populateRawCubeCopyPatterns(patterns, state);
  populateConvCopyPatterns(patterns, state);
  patterns.add(
      std::make_unique<LowerCubeStateSetter<velkir::CubeEnableZf32Op,
                                            orvcube::EnableZf32Op>>(context));
  patterns.add(std::make_unique<LowerCubeSetZf32RoundMode>(context));
  patterns.add(
      std::make_unique<LowerCubeStateSetter<velkir::CubeSetFp32ModeOp,
                                            orvcube::SetFp32ModeOp>>(context));
  patterns.add(
      std::make_unique<LowerCubeStateSetter<velkir::CubeEnableZuf8Op,
                                            orvcube::EnableZuf8Op>>(context));
  patterns.add(
      std::make_unique<
          LowerCubeStateSetter<velkir::CubeEnableFp8Op, orvcube::EnableFp8Op>>(
          context));
  patterns.add(std::make_unique<LowerCubeSetMmadDirection>(context));
  patterns.add(std::make_unique<LowerCubeStoreGM>(context, &state));
  patterns.add(std::make_unique<LowerCubeStoreUB>(context, &state));
  patterns.add(std::make_unique<LowerCubeStoreL1>(context, &state));
  patterns.add(std::make_unique<LowerMatmul>(context, &state));
}
