//===- IntegerRanges.h - constants, ranges and trip counts ------*- C++ -*-===//
//
// Three numeric facts about integer SSA values that the synchronization
// proofs, the allocation passes, the layout resolver and the lowering rely
// on: the constant a value always holds (IntegerValues.h), the signed
// interval of the values it can take, and how many times an `scf.for` runs. Every answer is exact
// for all executions or absent; the analyses are symbolic over the IR (no
// folding, no rewriting) and bounded by fixed recursion depths (32).
//
// Range arithmetic is done in signed 128 bits; a result is accepted only
// when it fits the signed range of the value's width (64 bits for `index`),
// never clamped or wrapped.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_INTEGERRANGES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_INTEGERRANGES_H

#include "transforms/sync/proofs/IntegerValues.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

class IntegerEqualityEngine;
class LaunchBoundsTable;

/// The working state of one range computation (or of several, when a caller
/// shares it to share the memo). With an engine, the engine's launch-bounds
/// table is used instead of the context's own.
struct IntegerRangeContext {
  IntegerRangeContext() = default;
  explicit IntegerRangeContext(const LaunchBoundsTable *launchBounds)
      : launchBounds(launchBounds) {}
  explicit IntegerRangeContext(IntegerEqualityEngine *engine)
      : engine(engine) {}

  /// The launch bounds table of the caller; null means no bounds.
  const LaunchBoundsTable *launchBounds = nullptr;
  /// The engine the computation runs for, or null.
  IntegerEqualityEngine *engine = nullptr;
  /// Structural ranges per (value, depth).
  llvm::DenseMap<std::pair<Value, unsigned>, IntegerRange> memo;
  /// Loop-aware ranges per (value, depth): every value of a shared
  /// arithmetic DAG is evaluated once per depth, so a query stays linear in
  /// the IR.
  llvm::DenseMap<std::pair<Value, unsigned>, IntegerRange> loopAwareMemo;

  /// The table in effect: the engine's when there is an engine.
  const LaunchBoundsTable *getLaunchBounds() const;
};

/// The structural range of `value`; `depth` starts at 0. With a null context
/// a fresh one without engine and without launch bounds is used.
IntegerRange computeIntegerRange(Value value, unsigned depth,
                                 IntegerRangeContext *context);

/// The range of `value` under the loop-carried rules as well (iteration
/// arguments, `arith.remui`, and sums, differences and products of such).
/// Linear in the IR: memoized per (value, depth) in the context.
IntegerRange computeLoopAwareIntegerRange(Value value, unsigned depth,
                                          IntegerRangeContext &context);

/// The range of a value yielded by an `scf.for` body, given that the
/// iteration argument `argument` lies in `argumentRange`: the argument
/// itself gives that range, `arith.remui` by a constant m >= 1 gives
/// [0, m - 1], an `scf.if` result or an `arith.select` gives the hull of the
/// ranges of its two alternatives (below step depth 33), anything else
/// `computeIntegerRange` (value, 0, context). The step is evaluated once,
/// not iterated to a fixed point.
IntegerRange rangeOfLoopCarriedStep(Value argument, IntegerRange argumentRange,
                                    Value yielded, unsigned depth,
                                    IntegerRangeContext *context = nullptr);

/// The range of the dimension a `velkir.extract_dim` result extracts; no
/// range for re-entrant or too deeply nested requests on this thread.
/// `computeIntegerRange` asks it for every `velkir.extract_dim`. It is
/// defined beside the view resolution it needs, in
/// transforms/layout/IntegerRangeHelpers.cpp, whose bound evaluation in turn
/// calls `computeIntegerRange`: the two analyses recurse into each other, so
/// they link into one library, and this declaration keeps their headers from
/// including each other.
IntegerRange computeExtractDimRange(Value value);

/// The exact number of iterations of `loop`, when its bounds and step are
/// known (constants, or singleton ranges of `engine`), the step is positive
/// and the value the induction variable reaches after the last iteration is
/// representable in its type. Remembered per loop by an engine with the
/// range cache.
std::optional<int64_t> getStaticTripCount(IntegerEqualityEngine &engine,
                                          scf::ForOp loop);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_INTEGERRANGES_H
