//===- IntegerRangeHelpers.h - ranges the layout side knows ---*- C++ -*-===//
//
// Two questions of the integer proofs need knowledge of tensor views:
//   - the range of a `velkir.extract_dim` result (one leaf of a tensor's
//     run-time shape): the leaf is followed back to the view chain of the
//     tensor, the view layout resolver gives it as a view expression, and
//     the expression is bounded symbolically;
//   - the range of a value at a program point, refined by the i1 conditions
//     of the `scf.if` branches (and of the selections feeding them) around
//     that point.
// `computeIntegerRange` calls the first for every `velkir.extract_dim`
// value, `isLoopProvablyEntered` the second for the bounds of an `scf.for`.
//
// Nothing here reports a diagnostic: every failure is an unknown range or an
// invalid bound, which the proofs treat as "not proved". Every recursion is
// bounded (33 levels for loop-carried and guarded ranges, 65 for bounds, 16
// alias steps, 128 guard facts, 32 extract_dim values in progress per
// thread), and each top-level query memoizes its sub-answers, so it stays
// linear in the IR.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_INTEGERRANGEHELPERS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_INTEGERRANGEHELPERS_H

#include "transforms/layout/ViewExpr.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <utility>

namespace mlir {
namespace velkir {

class IntegerEqualityEngine;

// `computeExtractDimRange` is declared in
// transforms/sync/proofs/IntegerRanges.h and defined in this unit.

/// The range of `value` where `point` executes, refined by the conditions of
/// the `scf.if` branches that enclose `point`; no range when no interval is
/// known.
IntegerRange computeGuardedRange(Value value, Operation *point);

/// The extent behind a `velkir.extract_dim` result as a view expression:
/// a static leaf as a constant, a dynamic one through the `velkir.make_shape`
/// or the view chain of the tensor it was extracted from; empty when unknown.
ViewExprRef getExtractDimExtent(Value value);

/// The symbolic bound of one expression: constant + sum of coefficient *
/// value + a residue that is neither, with the range of the whole and of the
/// residue. Arithmetic is signed 128-bit; any overflow makes it invalid.
struct LinearBound {
  __int128 constant = 0;
  llvm::SmallVector<std::pair<Value, __int128>, 1> terms;
  int64_t lo = 0;
  int64_t hi = 0;
  int64_t residueLo = 0;
  int64_t residueHi = 0;
  bool valid = false;

  /// No terms and a residue of [0, 0].
  bool isConstant() const {
    return valid && terms.empty() && residueLo == 0 && residueHi == 0;
  }

  static LinearBound invalid() { return LinearBound(); }
  static LinearBound ofConstant(int64_t c);
  /// Constant 0, no terms, range and residue [lo, hi].
  static LinearBound rangeOnly(int64_t lo, int64_t hi);
  /// The comparison result `flag` (0 or 1).
  static LinearBound fixedFlag(int64_t flag);
  /// A comparison result that may be 0 or 1.
  static LinearBound unknownFlag();
};

/// The bound of `expr`; `engine` merges terms of provably equal values and,
/// when it keeps a range cache, remembers value ranges. Memoized per
/// (node, depth) within the call.
LinearBound boundOfExpr(IntegerEqualityEngine &engine, const ViewExprRef &expr,
                        unsigned depth);
/// The bound of an integer SSA value.
LinearBound boundOfValue(IntegerEqualityEngine &engine, Value value,
                         unsigned depth);

/// The range of `value` with loop-carried iteration arguments bounded by
/// their initial value and one evaluation of the value yielded back.
/// Memoized per (value, depth) within the call.
IntegerRange computeLoopCarriedRange(Value value, unsigned depth,
                                     IntegerRangeContext *context);

/// Follows `velkir.extract_dim` results whose extent is plainly another SSA
/// value, at most 16 steps.
Value peelExtentAliases(Value value);

/// The range of a value at `depth`, under the facts of a guarded range.
using GuardedRangeEvaluator =
    llvm::function_ref<IntegerRange(Value value, unsigned depth)>;

/// Recognizes `value` = (x + (k - 1)) / k (`arith.divsi` or `arith.divui`,
/// through extent aliases) whose addition cannot overflow, x being known
/// non-negative through `evaluator` at `depth` + 1; returns x, else null.
Value matchCeilDivBy(GuardedRangeEvaluator evaluator, Value value, int64_t k,
                     unsigned depth = 0);

/// Facts (i1 value, polarity) known at a program point: a set without
/// duplicates and the insertion-ordered worklist; at most 128.
struct GuardFacts {
  static constexpr size_t kMaxFacts = 128;
  llvm::DenseSet<std::pair<Value, unsigned>> known;
  llvm::SmallVector<std::pair<Value, bool>, 8> worklist;
};

/// Adds (value, polarity) unless 128 facts are held, the value is not an
/// i1, or the fact is already held.
void addGuardFact(GuardFacts &facts, Value value, bool polarity);

/// The range of `value` under `facts`; memoized per (value, depth) within
/// the call.
IntegerRange evaluateGuardedRange(const GuardFacts &facts, Value value,
                                  unsigned depth);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_INTEGERRANGEHELPERS_H
