//===- PredicateMaterialization.h - predicates as i1 values -----*- C++ -*-===//
//
// A handoff boundary that runs only on some paths carries its condition as
// a `PredicateId` of the plan's `ControlPredicateAlgebra`. Before the
// guarding `scf.if` can be built, the predicate must become an i1 value at
// the guard's position. `materializeOwnershipPredicate` walks the decision
// diagram and emits `arith` operations, reusing values the program already
// computes where the algebra knows them and the caller accepts them.
//
// Emission follows the diagram: an existing realization first, then the
// node's condition, its false branch, its true branch and the
// `arith.select` joining them; the true constant used by negations is
// built once per context. The walk is iterative and memoized per
// predicate, so shared sub-diagrams are built once.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_PREDICATEMATERIALIZATION_H
#define TOLVERNDSL_TRANSFORMS_SYNC_PREDICATEMATERIALIZATION_H

#include "transforms/sync/crosscore/CrossCorePlan.h"
#include "transforms/sync/proofs/ControlPredicates.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/IRMapping.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"

#include <utility>

namespace mlir {
namespace velkir {

/// The state of one predicate materialization (one boundary). The
/// callbacks are borrowed and must outlive the context.
struct PredicateMaterializationContext {
  PredicateMaterializationContext(
      ControlPredicateAlgebra &algebra, OpBuilder &builder, Location location,
      llvm::function_ref<std::pair<bool, Value>(Value)> acceptExisting,
      llvm::function_ref<Value(Value, Value)> mapOperand)
      : algebra(algebra), acceptExisting(acceptExisting),
        mapOperand(mapOperand), builder(builder), location(location) {}

  /// The values built or reused per predicate.
  llvm::DenseMap<PredicateId, Value> memo;
  ControlPredicateAlgebra &algebra;
  /// Whether an existing realizing value may be used at the insertion
  /// point, and the hint handed to `mapOperand` with it.
  llvm::function_ref<std::pair<bool, Value>(Value)> acceptExisting;
  /// The value to use at the insertion point for `value` (an accepted
  /// realization or an atom operand; `hint` is what `acceptExisting`
  /// returned, null for atom operands). Null when there is none.
  llvm::function_ref<Value(Value value, Value hint)> mapOperand;
  /// Where the operations are built.
  OpBuilder &builder;
  Location location;
};

/// The i1 value of `p` at the builder's insertion point (memoized in the
/// context). Null only when `mapOperand` answered null for a value the
/// predicate needs; nothing is reported.
Value materializeOwnershipPredicate(PredicateMaterializationContext &context,
                                    PredicateId p);

/// `materializeOwnershipPredicate` of `p` of the plan's algebra for a guard
/// at `anchor`, at the builder's insertion point with the anchor's
/// location: an existing realization is used when it is available at
/// `anchor` (value availability), and every value is made available with
/// `rematerializeValueAt` through `mapping`. Null when a needed value
/// cannot be made available there.
Value materializePredicateAt(CrossCoreHandoffPlan &plan, OpBuilder &builder,
                             PredicateId p, Operation *anchor,
                             IRMapping &mapping);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_PREDICATEMATERIALIZATION_H
