//===- TargetComparisonBudget.h - work bound of a comparison ---*- C++ -*-===//
//
// Comparing a lowered kernel with its stored reference copy is a search: the
// value matcher (TargetValueMatcher.h) recurses through both programs, the
// path-condition diagrams (PathConditionDiagram.h) grow nodes, and the order
// check visits pairs of events. One `TargetComparisonBudget` bounds all of
// that work for one function check: every matcher step, every new diagram
// node and every order-check visit is charged to it, and the nesting of
// value comparisons is bounded separately so that the recursion cannot
// exhaust the stack.
//
// Once exhausted a budget stays exhausted. Every answer computed after that
// point is meaningless: the matcher answers "unequal" (never "equal") and
// the diagrams return the false node, and the owner of the budget checks
// `isExhausted()` after its queries and refuses the function with
// `kComparisonBudgetExceededMessage` at the working copy.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_TARGETCOMPARISONBUDGET_H
#define TOLVERNDSL_TRANSFORMS_SYNC_TARGETCOMPARISONBUDGET_H

#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringRef.h"

#include <algorithm>
#include <cstdint>

namespace mlir {
namespace velkir {

/// Steps a function check may spend per operation of the two programs.
inline constexpr uint64_t kComparisonStepsPerOperation = 64;
/// The fewest steps a function check may spend, however few operations the
/// programs have: the order check visits pairs of events, so a short
/// kernel of deep branches (a nest of 16 `scf.if` with a body in every arm
/// takes about 60 000 steps) needs more than a fixed number per operation,
/// while this much work still takes well under a second.
inline constexpr uint64_t kMinComparisonSteps = 131072;
/// How deeply value comparisons (and the condition translation of the
/// diagrams) may nest.
inline constexpr unsigned kMaxNestedComparisons = 1024;

/// The refusal of a function check whose budget ran out.
inline constexpr llvm::StringLiteral kComparisonBudgetExceededMessage =
    "target Buffer verification exceeded its comparison budget";

class TargetComparisonBudget {
public:
  /// A budget of `stepLimit` steps.
  explicit TargetComparisonBudget(uint64_t stepLimit) : stepLimit(stepLimit) {}

  /// The budget of comparing `reference` with `actual`:
  /// `kComparisonStepsPerOperation` times the number of operations nested
  /// in both (each root included), and at least `kMinComparisonSteps`.
  static TargetComparisonBudget forPrograms(Operation *reference,
                                            Operation *actual) {
    uint64_t operations = 0;
    for (Operation *root : {reference, actual})
      if (root)
        root->walk([&](Operation *) { ++operations; });
    return TargetComparisonBudget(std::max(
        kComparisonStepsPerOperation * operations, kMinComparisonSteps));
  }

  /// Spends `steps`; false (and exhausted from now on) when that goes past
  /// the limit or the budget was already exhausted.
  bool charge(uint64_t steps = 1) {
    if (exhausted)
      return false;
    if (steps > stepLimit - stepsUsed) {
      stepsUsed = stepLimit;
      exhausted = true;
      return false;
    }
    stepsUsed += steps;
    return true;
  }

  /// Ends the budget: used when a nesting bound is hit.
  void markExhausted() { exhausted = true; }

  bool isExhausted() const { return exhausted; }
  uint64_t getStepLimit() const { return stepLimit; }
  uint64_t getStepsUsed() const { return stepsUsed; }

private:
  uint64_t stepLimit;
  uint64_t stepsUsed = 0;
  bool exhausted = false;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_TARGETCOMPARISONBUDGET_H
