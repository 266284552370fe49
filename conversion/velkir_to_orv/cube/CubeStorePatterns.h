//===- CubeStorePatterns.h - stores out of the L0C accumulator --*- C++ -*-===//
//
// The fixpipe stores: `velkir.cube_store_gm`, `_ub` and `_l1` become
// `orvcube.copy_l0c2gm`, `_l0c2ub` and `_l0c2l1`. Each pattern checks that
// the L0C source sits in canonical NZ fractal storage aligned with its view,
// computes the copy's addresses, extents and pitches from both views and
// builds the copy, guarded at run time when its extents are not proved
// positive. The shared address arithmetic is exposed for its tests.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBESTOREPATTERNS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBESTOREPATTERNS_H

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

/// The element offset of the first element of `view` (an L0C view resolved
/// with origins of axes 0 and 1, its residual offset and, for packed
/// storage, the compact producer origin of axis 1 and extent of axis 0)
/// inside its allocation, whose fractal columns of C0 elements lie `s0`
/// elements apart: R + m * C0 + (n / C0) * S0, or for packed storage
/// R + m * C0 + ((n - p) / C0) * roundUp16(E) * C0 + (p / C0) * S0. Null
/// when an item of the view is missing.
Value computeL0CNzOffset(const CopyOperandView &view, int64_t s0, int64_t c0,
                         Location loc, OpBuilder &builder);

/// The source M pitch of an L0C copy, as an i32: the packed producer's
/// extent of axis 0 rounded up to 16 rows for packed storage, else the rows
/// of one fractal column, s0 / c0. Null when the packed extent is missing.
Value computeL0CMPitch(const CopyOperandView &view, int64_t s0, int64_t c0,
                       Location loc, OpBuilder &builder);

/// `velkir.cube_store_gm` to `orvcube.copy_l0c2gm`.
class LowerCubeStoreGM : public OpRewritePattern<CubeStoreGMOp> {
public:
  LowerCubeStoreGM(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<CubeStoreGMOp>(context, /*benefit=*/1), state(state) {}

  LogicalResult matchAndRewrite(CubeStoreGMOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.cube_store_ub` to `orvcube.copy_l0c2ub`.
class LowerCubeStoreUB : public OpRewritePattern<CubeStoreUBOp> {
public:
  LowerCubeStoreUB(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<CubeStoreUBOp>(context, /*benefit=*/1), state(state) {}

  LogicalResult matchAndRewrite(CubeStoreUBOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.cube_store_l1` to `orvcube.copy_l0c2l1`.
class LowerCubeStoreL1 : public OpRewritePattern<CubeStoreL1Op> {
public:
  LowerCubeStoreL1(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<CubeStoreL1Op>(context, /*benefit=*/1), state(state) {}

  LogicalResult matchAndRewrite(CubeStoreL1Op op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBESTOREPATTERNS_H
