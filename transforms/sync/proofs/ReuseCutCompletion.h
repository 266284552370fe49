//===- ReuseCutCompletion.h - access completion before a reuse --*- C++ -*-===//
//
// Before a Buffer (or a synchronization resource) is reused, for example
// given the same hardware identifier as another declaration, or before a
// loop starts its next iteration with the same Buffer, every earlier access
// must have completed on the pipe that issued it. The reuse is marked by an
// operation, the reuse cut. `proveReuseCutCompletion` proves that an access
// (with the lock scopes around it) completes before the cut by driving the
// completion walk (CompletionWalk.h) outward from the access, and names the
// reason of its verdict; `proveCompletionBeforeLoopReentry` asks it for the
// synchronization uses inside every enclosing loop, with the end of the
// loop body as the cut.
//
// Nothing here reports: callers quote the reason in their own diagnostics.
// The proofs read the context's lock model, which its builder verified
// (`initializeSyncProofContext`).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_REUSECUTCOMPLETION_H
#define TOLVERNDSL_TRANSFORMS_SYNC_REUSECUTCOMPLETION_H

#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <optional>

namespace mlir {
namespace velkir {

/// The reasons of `proveReuseCutCompletion`: failures first.
inline constexpr llvm::StringLiteral kReuseCutNoCommonScopeReason =
    "access and reuse cut have no sequential common scope";
inline constexpr llvm::StringLiteral kReuseCutNotBeforeReason =
    "access may occur at or after the reuse cut";
inline constexpr llvm::StringLiteral kReuseCutCrossCoreReason =
    "a local completion query cannot assume cross-core ordering";
inline constexpr llvm::StringLiteral kReuseCutInvalidBracketsReason =
    "actual mutex brackets are not valid";
inline constexpr llvm::StringLiteral kReuseCutCyclicDestinationReason =
    "destination requires an unsupported cyclic completion path";
inline constexpr llvm::StringLiteral kReuseCutIncompleteReason =
    "no unconditional completion of the access and its synchronization uses";
inline constexpr llvm::StringLiteral kReuseCutScalarReason =
    "the scalar access or wait completes before later local submission";
inline constexpr llvm::StringLiteral kReuseCutCompletedReason =
    "all paths complete the issuing PIPE or its proven lock successor before "
    "reuse";
inline constexpr llvm::StringLiteral kReuseCutLocalCompletedReason =
    "actual barriers or cross-PIPE tickets complete the predecessor before "
    "destination issue";

/// The queue of a synchronization use: a Buffer lock or an intra-block
/// arrive or wait of either core gives its core and pipe; any other
/// operation its `getOpCoreAndPipe`.
std::optional<CoreEndpoint> getSynchronizationUseEndpoint(Operation *op);

/// Whether `access`, issued on `endpoint`, and its lock scopes complete
/// before `cut`. `cutIsLoopReentry` marks a cut at the end of a loop body
/// (its loop re-enters); `facts` are the control facts of the path.
ProofResult proveReuseCutCompletion(SyncProofContext &context,
                                    Operation *access, CoreEndpoint endpoint,
                                    Operation *cut, bool cutIsLoopReentry,
                                    llvm::ArrayRef<ControlFact> facts,
                                    const CompletionQuery &query);

/// Whether every synchronization use in `uses` completes before each
/// enclosing loop of `op` (those that properly contain `boundary`, when it
/// is given) re-enters. Verdicts are remembered in the context per (queue,
/// cut, use).
bool proveCompletionBeforeLoopReentry(SyncProofContext &context,
                                      llvm::ArrayRef<Operation *> uses,
                                      Operation *op, Operation *boundary);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_REUSECUTCOMPLETION_H
