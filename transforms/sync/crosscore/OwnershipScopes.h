//===- OwnershipScopes.h - cross-core ownership scopes ----------*- C++ -*-===//
//
// A counter handoff gives a core ownership of one published version of a
// Buffer. `verifyCrossCoreOwnershipScopes` checks that the ownership phases
// of the walk agree with the versions the ownership boundary analysis gives
// the accesses: one phase never spans accesses of two versions, accesses of
// one version made one after the other on one core stay inside one phase,
// and a loop never waits again for a Buffer version that does not change
// with the iteration unless a peer hands it over in that loop. It also
// records, for the counter lifecycle, the publications whose conditions are
// not available where they happen and the writes outside their version.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPSCOPES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPSCOPES_H

#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/proofs/BufferAccess.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

class OwnershipBoundaryAnalyses;

/// The errors of the ownership scopes.
inline constexpr llvm::StringLiteral kNoOwnershipPhaseMessage =
    "access has no proven ownership phase";
inline constexpr llvm::StringLiteral kMergedVersionsMessage =
    "cross-core ownership scope merges distinct publication versions";
inline constexpr llvm::StringLiteral kMergedVersionsNote =
    "separate publication or consumption continuation";
inline constexpr llvm::StringLiteral kBrokenContinuousUseMessage =
    "cross-core continuous Buffer use releases and reacquires ownership "
    "before its last access";
inline constexpr llvm::StringLiteral kLoopReacquireMessage =
    "cross-core loop reacquires an invariant Buffer version without a peer "
    "handoff";

/// Checks the ownership phases the walk recorded in `model` against the
/// publication versions of the accesses of `accesses` whose resource has a
/// counter in `resourceCounters`; fills the model's
/// `unsettledPublicationOps` and `strayVersionWrites`. The first error
/// clears the model's `ok` and ends the check. The boundary analyses come
/// from `analyses` when given (shared with the earlier stages).
void verifyCrossCoreOwnershipScopes(
    CrossCoreSyncModel &model, Operation *function,
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::MapVector<Value, Value> &resourceCounters,
    OwnershipBoundaryAnalyses *analyses = nullptr);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_OWNERSHIPSCOPES_H
