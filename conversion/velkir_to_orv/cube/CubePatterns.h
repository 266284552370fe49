//===- CubePatterns.h - cube lowering patterns -----------------*- C++ -*-===//
//
// The cube patterns that hold the kernel's lowering state, by pointer; the
// state outlives the pattern set.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEPATTERNS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEPATTERNS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

/// `velkir.matmul` with operands in L0C, L0A and L0B to `orvcube.mmad`.
class LowerMatmul : public OpRewritePattern<MatMulOp> {
public:
  LowerMatmul(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<MatMulOp>(context, /*benefit=*/1), state(state) {}

  LogicalResult matchAndRewrite(MatMulOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CUBEPATTERNS_H
