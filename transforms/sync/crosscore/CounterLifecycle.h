//===- CounterLifecycle.h - cross-core counter lifecycle --------*- C++ -*-===//
//
// Once every cross-core access is covered by an ownership phase,
// `verifyCrossCoreCounterLifecycle` looks at each counter as a whole: every
// acquire is released on all of its paths; every handoff hands over a
// Buffer access on every path it runs, unless earlier handoffs of the other
// core published for it (a local rendezvous); every phase without a
// protected access is paired with a protected phase of the other core in
// its block; a logical counter has no arrival and no wait without a
// partner; and an allocated counter has its credits checked.
//
// Once a counter has a hardware number, a kernel may start it with an
// initial credit: an arrival that ends no ownership phase (the prime), sent
// before the handoffs it protects, and take the credit back at the end with
// a wait whose phase is never released (the drain). `verifyCounterCredits`
// checks, for one allocated counter, that primes and drains pair up in one
// block, that every released phase of the counter lies between exactly one
// prime and its drain, that a pair encloses a real handoff, and that the
// credit is sent by the core that does not receive the Buffer first: the
// core of the enclosed phase that first runs on the counter, with the
// loops whose counters follow their induction variable walked one
// iteration per residue (LoopPhases.h); where that is not decided, the
// first enclosed phase, or the accesses when every enclosed phase protects
// one.
//
// Errors go through `reportCrossCoreError`; every occurrence is reported.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COUNTERLIFECYCLE_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COUNTERLIFECYCLE_H

#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/proofs/BufferAccess.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"

#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

/// The errors of the prime and drain credits.
inline constexpr llvm::StringLiteral kPrimeWithoutDrainMessage =
    "cross-core counter prime has no matching final drain";
inline constexpr llvm::StringLiteral kDrainWithoutPrimeMessage =
    "cross-core counter drain has no matching initial prime";
inline constexpr llvm::StringLiteral kOverlappingCreditsMessage =
    "cross-core counter has overlapping initial credits";
inline constexpr llvm::StringLiteral kNotEnclosedByCreditMessage =
    "cross-core access is not enclosed by its counter prime and drain";
inline constexpr llvm::StringLiteral kNoProtectedHandoffMessage =
    "cross-core counter lifecycle has no protected handoff";
inline constexpr llvm::StringLiteral kWrongCreditReceiverMessage =
    "cross-core initial credit is sent to the wrong participant";

/// Checks the prime and drain credits of the allocated counter `counter`:
/// `primes` are its arrivals that end no phase (in collected order),
/// `drains` the waits of its unreleased phases, `releasedPhases` its
/// released phases (table order) and `protectedPhases` those of them that
/// hold a protected access.
void verifyCounterCredits(
    CrossCoreSyncModel &model, Value counter,
    llvm::ArrayRef<Operation *> primes, llvm::ArrayRef<Operation *> drains,
    llvm::ArrayRef<uint32_t> releasedPhases,
    const llvm::DenseSet<uint32_t> &protectedPhases,
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::MapVector<Value, Value> &resourceCounters);

/// The errors of the counter lifecycle.
inline constexpr llvm::StringLiteral kUnreleasedAcquireMessage =
    "cross-core acquire is not released on every executing path";
inline constexpr llvm::StringLiteral kEmptyHandoffPathMessage =
    "cross-core handoff executes on a path with no Buffer access";
inline constexpr llvm::StringLiteral kNoRendezvousPeerMessage =
    "cross-core handoff has no protected access or local rendezvous peer";
inline constexpr llvm::StringLiteral kIncompleteRendezvousMessage =
    "cross-core empty handoff is not a completed local rendezvous";
inline constexpr llvm::StringLiteral kLogicalUnmatchedArrivalMessage =
    "cross-core logical counter has an unmatched arrival";
inline constexpr llvm::StringLiteral kLogicalUnmatchedWaitMessage =
    "cross-core logical counter has an unmatched wait";
inline constexpr llvm::StringLiteral kUnallocatedCounterMessage =
    "cross-core lifecycle requires an allocated counter identity";

/// The condition, at the level of `scope`, under which at least one of the
/// operations of `held` runs with its condition: conditions of operations
/// in loops that do not enclose `scope` are lifted out of those loops
/// (deepest first). None when a loop's condition cannot be lifted.
std::optional<PredicateId> liftConditionOutOfLoops(
    ControlPredicateAlgebra &conditions,
    llvm::ArrayRef<std::pair<Operation *, PredicateId>> held, Operation *scope);

/// Checks every counter of `resourceCounters` as a whole: each acquire is
/// released on all of its paths, each handoff hands over a Buffer access or
/// is one half of a local rendezvous, each arrival and wait has a partner,
/// and the counter has an identity the hardware can use (allocated counters
/// also have their credits checked). Reports every problem it finds and
/// clears the model's `ok`.
void verifyCrossCoreCounterLifecycle(
    CrossCoreSyncModel &model, Operation *function,
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::MapVector<Value, Value> &resourceCounters);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COUNTERLIFECYCLE_H
