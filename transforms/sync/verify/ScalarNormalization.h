//===- ScalarNormalization.h - canonical scalar arithmetic ------*- C++ -*-===//
//
// Brings a detached copy of a lowered kernel into a canonical form for its
// scalar index and condition arithmetic before its events are collected, so
// that a kernel taken at the end of lowering and the same kernel after the
// late passes describe their control the same way: loops of one iteration
// are inlined, equal pure `arith` computations of one block are merged, and
// the `arith` and `scf.if` canonicalizations are applied. Both sides of a
// comparison must use the same pattern set.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SCALARNORMALIZATION_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SCALARNORMALIZATION_H

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Support/LogicalResult.h"

namespace mlir {
namespace velkir {

/// The canonicalization patterns of every `arith` operation registered in
/// `context` and of `scf.if` (when registered), frozen without filters.
FrozenRewritePatternSet buildNormalizationPatterns(MLIRContext *context);

/// Normalizes `function`, which must be a copy that no pass is working on,
/// in place with `patterns`. Failure when the canonicalization did not
/// converge; the copy is then left as far as it got.
LogicalResult
normalizeScalarExpressions(func::FuncOp function,
                           const FrozenRewritePatternSet &patterns);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SCALARNORMALIZATION_H
