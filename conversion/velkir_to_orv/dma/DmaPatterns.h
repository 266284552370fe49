//===- DmaPatterns.h - the GM, UB and L1 copy patterns ----------*- C++ -*-===//
//
// The patterns of the DMA pattern set. Each holds the kernel's lowering
// state by pointer and implements only the typed match-and-rewrite.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_DMAPATTERNS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_DMAPATTERNS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

/// `velkir.dma_gm2ub` to `orvvec.copy_gm2ub` or `orvvec.copy_gm2ub_nddma`.
struct LowerDmaGm2Ub : OpRewritePattern<DmaGM2UBOp> {
  LowerDmaGm2Ub(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<DmaGM2UBOp>(context, /*benefit=*/1), state(state) {}
  LogicalResult matchAndRewrite(DmaGM2UBOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.dma_ub2gm` to `orvvec.copy_ub2gm`.
struct LowerDmaUb2Gm : OpRewritePattern<DmaUB2GMOp> {
  LowerDmaUb2Gm(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<DmaUB2GMOp>(context, /*benefit=*/1), state(state) {}
  LogicalResult matchAndRewrite(DmaUB2GMOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.debug_print` to one raw copy of the tensor's bytes into a record
/// of the debug-print buffer.
struct LowerDebugPrint : OpRewritePattern<DebugPrintOp> {
  LowerDebugPrint(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<DebugPrintOp>(context, /*benefit=*/1), state(state) {}
  LogicalResult matchAndRewrite(DebugPrintOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.dump_tensor` outside vector functions to `orvscalar.dump_tensor`.
struct LowerDumpTensor : OpRewritePattern<DumpTensorOp> {
  LowerDumpTensor(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<DumpTensorOp>(context, /*benefit=*/1), state(state) {}
  LogicalResult matchAndRewrite(DumpTensorOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.debug_print_scalar` to `orvscalar.debug_store_scalar` into a
/// record of the debug-print buffer.
struct LowerDebugPrintScalar : OpRewritePattern<DebugPrintScalarOp> {
  LowerDebugPrintScalar(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<DebugPrintScalarOp>(context, /*benefit=*/1),
        state(state) {}
  LogicalResult matchAndRewrite(DebugPrintScalarOp op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.dma_ub2l1` to `orvvec.copy_ub2l1` or `orvvec.copy_ub2l1_strided`.
struct LowerDmaUb2L1 : OpRewritePattern<DmaUB2L1Op> {
  LowerDmaUb2L1(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<DmaUB2L1Op>(context, /*benefit=*/1), state(state) {}
  LogicalResult matchAndRewrite(DmaUB2L1Op op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

/// `velkir.dma_gm2l1`: formatted copies (ND2NZ, DN2NZ, MX scales) to
/// `orvcube.copy_gm2l1`, with the zero fill of an MX contraction tail;
/// copies without format conversion to `orvcube.copy_gm2l1_burst`.
struct LowerDmaGm2L1 : OpRewritePattern<DmaGM2L1Op> {
  LowerDmaGm2L1(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<DmaGM2L1Op>(context, /*benefit=*/1), state(state) {}
  LogicalResult matchAndRewrite(DmaGM2L1Op op,
                                PatternRewriter &rewriter) const override;

private:
  KernelLoweringState *state;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_DMAPATTERNS_H
