//===- IntegerRanges.h - constants, ranges and trip counts ------*- C++ -*-===//
//
// Three numeric facts about integer SSA values that the synchronization
// proofs, the allocation passes, the layout resolver and the lowering rely
// on: the constant a value always holds, the signed interval of the values
// it can take, and how many times an `scf.for` runs. Every answer is exact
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

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

class IntegerEqualityEngine;
class LaunchBoundsTable;

/// A signed interval. A valid range states that every value the SSA value
/// takes lies in [low, high] when read as a signed integer of its width.
struct IntegerRange {
  int64_t low = 0;
  int64_t high = 0;
  bool valid = false;

  /// The range [low, high].
  static IntegerRange get(int64_t low, int64_t high) {
    return IntegerRange{low, high, true};
  }
  /// No range.
  static IntegerRange none() { return IntegerRange(); }

  bool isValid() const { return valid; }
  /// Whether the range is valid and holds exactly one value.
  bool isSingleton() const { return valid && low == high; }

  bool operator==(const IntegerRange &other) const {
    return valid == other.valid &&
           (!valid || (low == other.low && high == other.high));
  }
  bool operator!=(const IntegerRange &other) const { return !(*this == other); }
};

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

/// The predicate that compares the same way with its operands swapped
/// (a < b is b > a); eq and ne are their own.
arith::CmpIPredicate swapCmpIPredicate(arith::CmpIPredicate predicate);

/// The bit width of an integer or index type (64 for `index`); 0 for any
/// other type.
unsigned getIntegerOrIndexWidth(Type type);

/// Accepts the candidate [low, high] (computed in 128 bits) for a value of
/// `type` when it lies within the signed range of the type's width (at most
/// 64 bits); no range otherwise.
IntegerRange fitRangeToValueWidth(__int128 low, __int128 high, Type type);

/// The constant `value` holds, read through `arith.extsi`, `arith.extui`,
/// `arith.trunci`, `arith.index_cast`, `arith.index_castui` and
/// `velkir.assume_positive`, with the constant's own width (64 for
/// `index`); none beyond `depth` 32 or when the chain ends at anything but
/// an integer `arith.constant`. `arith.index_cast` passes only constants in
/// -2^31..2^31-1, `arith.index_castui` only those below 2^31.
std::optional<llvm::APInt> matchConstantIntThroughCasts(Value value,
                                                        unsigned depth = 0);

/// `matchConstantIntThroughCasts` (value, 0) read as a signed 64-bit integer;
/// none when it needs more than 64 bits.
std::optional<int64_t> getConstantIntThroughCasts(Value value);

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

/// The exact number of iterations of `loop`, when its bounds and step are
/// known (constants, or singleton ranges of `engine`), the step is positive
/// and the value the induction variable reaches after the last iteration is
/// representable in its type.
std::optional<int64_t> getStaticTripCount(IntegerEqualityEngine &engine,
                                          scf::ForOp loop);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_INTEGERRANGES_H
