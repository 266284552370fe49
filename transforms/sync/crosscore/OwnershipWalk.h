//===- OwnershipWalk.h - cross-core ownership walk --------------*- C++ -*-===//
//
// `walkCrossCoreOwnership` follows counter ownership forward through a
// function, path-sensitively: every wait it reaches on a possible path
// opens an `OwnershipPhase`, the arrivals on the same counter release it,
// and every operation with cross-core Buffer accesses records the phases
// held over it (`heldPhasesByOp`, `phaseConditionsByOp`). Paths are told
// apart by the predicates of the model's `conditions`.
//
// It reports, through `reportCrossCoreError`, what one walk can see:
// duplicate acquires (a drain whose core waits on its counter again after
// the other core primed it anew is a counter whose ID serves again, not a
// duplicate), arrivals that release on only some of their paths,
// ownership that differs between a loop's entry and its backedge, loops
// that leave a partly released phase behind, and the second-AIV rule of
// cube endpoints. It never stops early.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPWALK_H
#define TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPWALK_H

#include "transforms/sync/crosscore/CrossCoreModel.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Block.h"

namespace mlir {
namespace velkir {

/// The ownership errors of the walk.
inline constexpr llvm::StringLiteral kPartialArrivalMessage =
    "cross-core arrival releases ownership on a path without an acquire";
inline constexpr llvm::StringLiteral kDuplicateAcquireMessage =
    "cross-core duplicate acquire of an already held counter";
inline constexpr llvm::StringLiteral kLoopOwnershipMismatchMessage =
    "cross-core ownership differs at loop entry and backedge";
inline constexpr llvm::StringLiteral kLoopPartialReleaseMessage =
    "cross-core loop leaves a partially released ownership phase";

/// Walks `block` from the state `state` under the path condition `path`;
/// the state at the end of the block.
OwnershipState walkCrossCoreOwnership(CrossCoreSyncModel &model, Block &block,
                                      OwnershipState state, PredicateId path);

/// The state at the end of the then (`thenBranch`) or else branch of
/// `ifOp`, entered from `state` under `path`; `branchCondition` is the
/// predicate of the `scf.if` condition.
OwnershipState walkIfBranchOwnership(CrossCoreSyncModel &model, scf::IfOp ifOp,
                                     PredicateId path,
                                     PredicateId branchCondition,
                                     const OwnershipState &state,
                                     bool thenBranch);

/// Walks every block of the body of the model's function in order, each
/// from an empty state under the true predicate; then checks that the path
/// conditions stayed within the node limit (`checkConditionLimit`).
void walkFunctionOwnership(CrossCoreSyncModel &model);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPWALK_H
