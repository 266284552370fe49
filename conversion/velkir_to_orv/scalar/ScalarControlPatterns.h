//===- ScalarControlPatterns.h - scalar and control patterns ----*- C++ -*-===//
//
// The patterns of the scalar and control set of `convert-velkir-to-orv`:
// element accesses at a tensor coordinate, scalar pointers with their device
// loads, stores and atomics, SSBUF transfers, waits, the cache maintenance
// of one element, the communication channel, selects, two `scf.if`
// simplifications and the layout-leaf queries. Exposed for unit tests.
//
// The access patterns share `materializeScalarAccessAddress`. Errors of the
// set are reported only while the kernel's `failed` flag is clear, so that
// a kernel reports its first lowering error and not the cascade behind it;
// every pattern builds under a `LoweringScratch`, so a failed application
// changes nothing.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_SCALARCONTROLPATTERNS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_SCALARCONTROLPATTERNS_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvscalar/OrvScalarTypes.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

/// Where the element of a tensor at a coordinate lives: the typed address
/// of the tensor's allocation root and the element's distance from the
/// root's start, in elements. `base` and `elementOffset` are meaningless
/// unless `valid`.
struct ScalarAccessAddress {
  Value base;
  Value elementOffset;
  bool valid = false;
};

/// Builds the address of the element of `tensor` at `coord` at the
/// rewriter's insertion point, for the lowering of `op`. On failure it has
/// reported once (unless an earlier error of the kernel was reported) with
/// the resolver label `requester`, set `state.failed`, and returns an
/// invalid result; what it built before failing is left to the caller's
/// scratch guard.
ScalarAccessAddress materializeScalarAccessAddress(Value tensor, Value coord,
                                                   Operation *op,
                                                   RewriterBase &rewriter,
                                                   KernelLoweringState &state,
                                                   StringRef requester);

/// Adds the non-blocking read, the channel drain and the address
/// extraction, stateless, in that order.
void populateNbiXcommPatterns(RewritePatternSet &patterns,
                              MLIRContext *context);

namespace detail {

/// A pattern of the set that holds the kernel's lowering state.
template <typename SourceOp>
struct StatefulPattern : OpRewritePattern<SourceOp> {
  StatefulPattern(MLIRContext *context, KernelLoweringState *state)
      : OpRewritePattern<SourceOp>(context, /*benefit=*/1), state(state) {}

protected:
  KernelLoweringState *state;
};

#define VELKIR_STATEFUL_PATTERN(NAME, ROOT)                                    \
  struct NAME : StatefulPattern<ROOT> {                                        \
    using StatefulPattern::StatefulPattern;                                    \
    LogicalResult matchAndRewrite(ROOT op,                                     \
                                  PatternRewriter &rewriter) const override;   \
  }
#define VELKIR_STATELESS_PATTERN(NAME, ROOT)                                   \
  struct NAME : OpRewritePattern<ROOT> {                                       \
    using OpRewritePattern::OpRewritePattern;                                  \
    LogicalResult matchAndRewrite(ROOT op,                                     \
                                  PatternRewriter &rewriter) const override;   \
  }

// Selects, branches and layout leaves (ControlSelectPatterns.cpp).
VELKIR_STATEFUL_PATTERN(LowerTensorSelect, TensorSelectOp);
VELKIR_STATELESS_PATTERN(LowerIntSelect, IntSelectOp);
VELKIR_STATELESS_PATTERN(FoldGeneratedSyncIf, scf::IfOp);
VELKIR_STATELESS_PATTERN(SelectPureIntegerIf, scf::IfOp);
VELKIR_STATEFUL_PATTERN(LowerExtractDim, ExtractDimOp);
VELKIR_STATEFUL_PATTERN(LowerPartitionSpan, PartitionSpanOp);
VELKIR_STATEFUL_PATTERN(LowerPartitionValid, PartitionValidOp);

// Element accesses, waits, pointers and channels (ScalarAccessPatterns.cpp).
VELKIR_STATEFUL_PATTERN(LowerMemRefLoad, MemRefLoadOp);
VELKIR_STATEFUL_PATTERN(LowerMemRefStore, MemRefStoreOp);
VELKIR_STATEFUL_PATTERN(LowerVecSsbufLoad, VecSSBufLoadOp);
VELKIR_STATEFUL_PATTERN(LowerCubeSsbufLoad, CubeSSBufLoadOp);
VELKIR_STATEFUL_PATTERN(LowerVecSsbufStore, VecSSBufStoreOp);
VELKIR_STATEFUL_PATTERN(LowerCubeSsbufStore, CubeSSBufStoreOp);
VELKIR_STATEFUL_PATTERN(LowerCubeBusyWait, CubeBusyWaitOp);
VELKIR_STATEFUL_PATTERN(LowerVecBusyWait, VecBusyWaitOp);
VELKIR_STATEFUL_PATTERN(LowerTryWait, TryWaitOp);
VELKIR_STATEFUL_PATTERN(LowerScalarPtr, ScalarPtrOp);
VELKIR_STATEFUL_PATTERN(LowerDcciSingle, DcciSingleOp);
VELKIR_STATEFUL_PATTERN(LowerWriteNbi, WriteNbiOp);
VELKIR_STATELESS_PATTERN(LowerReadNbi, ReadNbiOp);

// One-to-one scalar rewrites (CoreInfoPatterns.cpp).
VELKIR_STATELESS_PATTERN(LowerScalarLoadDev, ScalarLoadDevOp);
VELKIR_STATELESS_PATTERN(LowerScalarStoreDev, ScalarStoreDevOp);
VELKIR_STATEFUL_PATTERN(LowerXcommInit, XcommInitOp);
VELKIR_STATELESS_PATTERN(LowerXcommDrain, XcommDrainOp);
VELKIR_STATELESS_PATTERN(LowerExtractAddress, ExtractAddressOp);

#undef VELKIR_STATEFUL_PATTERN
#undef VELKIR_STATELESS_PATTERN

/// A pointer operand that a lowered `velkir.scalar_ptr` produced: the
/// device accesses and atomics wait for it.
inline bool isLoweredScalarPointer(Value pointer) {
  return pointer && isa<orvscalar::ScalarPtrType>(pointer.getType());
}

/// An atomic read-modify-write through a lowered scalar pointer: the
/// pointer and the value, in that order, and the result type carry over.
template <typename SourceOp, typename TargetOp>
struct LowerScalarAtomicBinary : OpRewritePattern<SourceOp> {
  using OpRewritePattern<SourceOp>::OpRewritePattern;
  LogicalResult matchAndRewrite(SourceOp op,
                                PatternRewriter &rewriter) const override {
    if (!isLoweredScalarPointer(op->getOperand(0)))
      return failure();
    rewriter.replaceOpWithNewOp<TargetOp>(op, op->getResult(0).getType(),
                                          op->getOperand(0), op->getOperand(1));
    return success();
  }
};

/// The compare-and-swap: pointer, compare value and new value.
struct LowerScalarAtomicCas : OpRewritePattern<ScalarAtomicCasOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(ScalarAtomicCasOp op,
                                PatternRewriter &rewriter) const override {
    // Plain operands: the pointer operand is already a lowered scalar
    // pointer, which the typed accessor would reject.
    Value pointer = op->getOperand(0);
    if (!isLoweredScalarPointer(pointer))
      return failure();
    rewriter.replaceOpWithNewOp<orvscalar::AtomicCasOp>(
        op, op.getResult().getType(), pointer, op.getCompare(),
        op.getValue());
    return success();
  }
};

} // namespace detail
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_SCALARCONTROLPATTERNS_H
