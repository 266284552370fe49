//===- ValueAvailability.h - values computable at a program point -*- C++ -*-===//
//
// Generated handoff synchronization stands at a structured boundary (a
// loop, a branch, the first access of an ownership version), and the
// conditions and slot selections that guard it must be computable there. A
// value is available at an operation when it already dominates it or can be
// recomputed there, without side effects, from available values; a
// predicate is available when it can be rebuilt from available values. The
// plan's question for a selected resource value
// (`CrossCoreHandoffPlan::isResourceValueAvailableAt`) is defined here too.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_VALUEAVAILABILITY_H
#define TOLVERNDSL_TRANSFORMS_SYNC_VALUEAVAILABILITY_H

#include "transforms/sync/proofs/ControlPredicates.h"

#include "mlir/IR/Dominance.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"

namespace mlir {
namespace velkir {

/// Answers of one availability question, per value; a value is entered only
/// once its answer is known.
using AvailabilityMemo = llvm::DenseMap<Value, bool>;

/// Whether `v` is available at `at`: a result of `at`, a value properly
/// dominating `at`, or the result of a pure operation without regions whose
/// operands are all available. Iterative (no recursion on the IR).
bool isValueAvailableAt(DominanceInfo &dominance, Value v, Operation *at,
                        AvailabilityMemo &memo);

/// Whether `p` can be rebuilt at `at` from values available there (one
/// memo for the whole predicate).
bool isPredicateAvailableAt(ControlPredicateAlgebra &algebra, PredicateId p,
                            Operation *at);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_VALUEAVAILABILITY_H
