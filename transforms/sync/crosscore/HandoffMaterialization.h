//===- HandoffMaterialization.h - cross-core handoffs built as IR -*- C++
//-*-===//
//
// An accepted `CrossCoreHandoffPlan` becomes IR in one call: a counter
// resource (`velkir.sync_resource`) per Buffer of the group, a PIPE mutex
// (`velkir.sync_mutex_resource`) for a core that acquires through more than
// one PIPE, and at every acquire and release boundary of every ownership
// version a counter endpoint on the owning core, guarded by an `scf.if`
// when the boundary is conditional. The endpoints follow a two-counter
// protocol: the producing core waits until the slot is free
// ("wait_free") and signals when it is ready ("signal_ready"); the
// consuming core waits until it is ready ("wait_ready") and signals when it
// is free ("signal_free"). A cube endpoint serving vector sub-block 1 uses
// the counter plus 16; one serving both sub-blocks is doubled by a mirror
// on that second counter.
//
// Each version's endpoints are appended to the plan's `handoffRecords` for
// the automatic synchronization, and every endpoint is tied to the
// accesses it protects on other PIPEs of the same core: where the
// completion walk cannot already prove the order, a lock pair marked
// `velkir.buffer.handoff_dependency` is added on the endpoint's or the
// access's side.
//
// Built operations belong to `velkir`, `orvvec`, `orvcube`, `arith` and
// `scf`; the caller must have them loaded.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFMATERIALIZATION_H
#define TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFMATERIALIZATION_H

#include "transforms/sync/crosscore/CrossCorePlan.h"

#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kAivParticipationMismatchMessage =
    "cross-core handoff sides disagree on AIV participation";
inline constexpr llvm::StringLiteral kUnavailableSlotSelectionMessage =
    "cross-core slot selection is unavailable at its synchronization scope";
inline constexpr llvm::StringLiteral kMissingCompletionDependencyMessage =
    "cross-core ownership lacks a local cross-PIPE completion dependency";
/// The error of a version whose boundary cannot be placed at an operation
/// other than a loop (at a loop: `kNoOwnershipBoundaryMessage`).
inline constexpr llvm::StringLiteral kUnavailableBoundaryMessage =
    "cross-core ownership boundary requires an unavailable predicate or slot "
    "snapshot";
/// The error of a boundary that a slot declaration does not dominate (or
/// whose resource has no declaration).
inline constexpr llvm::StringLiteral kSlotDeclarationDominanceMessage =
    "cross-core slot declarations must dominate their synchronization scope";

/// Builds the handoffs of `plan` (its versions, boundaries, AIV masks and
/// acquire endpoints filled by the planner) and appends one handoff record
/// per version. True when everything was built and proved (also for a plan
/// without versions, which builds nothing); false after an error
/// diagnostic, with what was built before the error left in place.
bool materializeCrossCoreHandoff(CrossCoreHandoffPlan &plan);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_HANDOFFMATERIALIZATION_H
