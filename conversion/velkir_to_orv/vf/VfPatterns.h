//===- VfPatterns.h - vector-function lowering patterns ---------*- C++ -*-===//
//
// The patterns that turn `velkir.vf` regions into `orvvec.vf` or
// `orvsimt.vf`, the SIMT loads and stores inside an `orvsimt.vf`, and the
// closing of a lowered vector function's region. Exposed for unit tests.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_VFPATTERNS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_VFPATTERNS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/IRMapping.h"
#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {
namespace detail {

/// A `velkir.vf` without a raw mode becomes an open `orvvec.vf`.
struct LowerVf : OpRewritePattern<VfOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(VfOp op,
                                PatternRewriter &rewriter) const override;
};

/// A `velkir.vf` in SIMT mode becomes an open `orvsimt.vf`.
struct LowerSimtVf : OpRewritePattern<VfOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(VfOp op,
                                PatternRewriter &rewriter) const override;
};

/// A one-index `memref.load` inside an `orvsimt.vf` becomes `orvsimt.load`.
struct LowerSimtLoad : OpRewritePattern<memref::LoadOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(memref::LoadOp op,
                                PatternRewriter &rewriter) const override;
};

/// An `orvscalar.memref_store` inside an `orvsimt.vf` becomes
/// `orvsimt.store`.
struct LowerSimtStore : OpRewritePattern<orvscalar::MemRefStoreOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(orvscalar::MemRefStoreOp op,
                                PatternRewriter &rewriter) const override;
};

/// A `velkir.vf` in SIMD mode, written with raw-register operations,
/// becomes a closed `orvvec.vf` whose tensors are bound at the boundary to
/// their storage, base offset and the layout leaves the body reads.
struct LowerRawSimdVf : OpRewritePattern<VfOp> {
  LowerRawSimdVf(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<VfOp>(context, /*benefit=*/1), state(state) {}
  LogicalResult matchAndRewrite(VfOp op,
                                PatternRewriter &rewriter) const override;

  KernelLoweringState *state;
};

/// New storage argument -> the new argument holding its view's base offset.
using StorageBaseOffsets = llvm::DenseMap<Value, Value>;

/// The offset an `orvvec` memory operation on `base` uses: `offset` plus the
/// base offset recorded for `base`, as an index; an address register and an
/// offset without a recorded base offset are returned unchanged.
Value applyBaseOffset(Value base, Value offset,
                      const StorageBaseOffsets &baseOffsets, Location loc,
                      OpBuilder &builder);

} // namespace detail
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_VFPATTERNS_H
