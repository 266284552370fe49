//===- SyncIdAssignment.h - sync IDs, prime and drain -----------*- C++ -*-===//
//
// Once the endpoints of the logical counters are checked, each counter gets
// one of the 16 hardware sync IDs. A counter lives from its first to its
// last endpoint, measured in the phases between the cross-core barriers of
// the function (or of a phased loop's body), or inside one arm of a
// core-uniform `scf.if`, and, within a phase, in the operations of the
// function body that hold its endpoints (its span); counters whose lives
// may overlap never share an ID. The search for a free ID starts after the
// ID given last, so IDs rotate.
//
// Two counters of one phase share an ID only when their spans are
// disjoint, with no `velkir.resource_boundary` that keeps the IDs between
// them: then each core meets every endpoint of the first before any of
// the second, and the first, balanced on every path, leaves the ID's
// counters at zero with nothing waiting before the second is primed.
//
// Then the function is rewritten: the counters become `arith.constant` IDs
// at the top of the body; the consumer's core primes each counter once
// before its protocol starts (so the producer's first free-slot wait
// passes) and the producer's core drains it once after the protocol ends
// (taking the consumer's last free signal, holding the Buffer the free
// waits share), a cube prime or drain also addressing the second vector
// sub-core through the ID + 16; the role and mirror marks and the resource
// boundaries go away.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SYNCIDASSIGNMENT_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SYNCIDASSIGNMENT_H

#include "transforms/sync/alloc/CounterEndpoints.h"
#include "transforms/sync/alloc/PhaseBarriers.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/Region.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <memory>

namespace mlir {
namespace velkir {

/// Where a counter lives, in phases.
struct CounterLifetime {
  /// Smallest and largest phase of the endpoints in the function scope.
  uint32_t minPhase = 0;
  uint32_t maxPhase = 0;
  /// The innermost region of a core-uniform `scf.if` holding every
  /// endpoint (outside any loop inside the scope); null for none.
  Region *uniformRegion = nullptr;
  /// The scope of `uniformRegion` has a resetting barrier; then the
  /// endpoints' phases in that scope.
  bool regionHasBarriers = false;
  uint32_t minRegionPhase = 0;
  uint32_t maxRegionPhase = 0;
  /// The function scope is a phased loop's body.
  bool inPhasedLoop = false;
  /// `inPhasedLoop` without a uniform region.
  bool loopWithoutRegion = false;
  /// The positions in the function body of the first and last operation
  /// holding an endpoint, when every endpoint lies in the body.
  bool hasSpan = false;
  uint32_t firstPosition = 0;
  uint32_t lastPosition = 0;
  Operation *firstHolder = nullptr;
  Operation *lastHolder = nullptr;
  /// The number of `velkir.resource_boundary {reset_sync_id = false}`
  /// before the first and the last operation of the span: such a boundary
  /// keeps the IDs given before it, so no span after it takes one of them.
  uint32_t keptBefore = 0;
  uint32_t keptBeforeLast = 0;
  /// The counter shares its ID with another one of its phase: its prime
  /// goes right before its span and its drain right after it.
  bool primedAtSpan = false;
};

/// The lifetimes and IDs of one run.
struct SyncIdPlan {
  /// The function body, or the body of the phased loop holding every
  /// endpoint when the body has no resetting barrier.
  PhaseScope functionScope;
  /// The phase scope of each uniform region, made on first use.
  llvm::DenseMap<Region *, std::unique_ptr<PhaseScope>> regionScopes;
  /// One lifetime per counter, by counter index.
  llvm::SmallVector<CounterLifetime> lifetimes;
  /// The counters with endpoints, by ascending first phase.
  llvm::SmallVector<unsigned> order;
  /// The ID of each counter, by counter index (0 for unused counters).
  llvm::SmallVector<int64_t> syncIdOf;
};

/// The most conflict questions a run asks per counter; past the budget
/// every pair of counters conflicts, which can only cost reuse.
inline constexpr unsigned kSyncIdQuestionBudgetPerCounter = 4096;

/// Computes the lifetimes and assigns the IDs of `analysis`'s counters.
/// On exhaustion reports the counter with a note per conflicting counter
/// and fails; the IR is never changed.
LogicalResult planSyncIds(CounterEndpointAnalysis &analysis, SyncIdPlan &plan);

/// Whether `function` holds, at any depth, a `velkir.alloc_array` without
/// `velkir.ring_cursor` (a delay line).
bool hasDelayLineArray(Operation *function);

/// Warns once on the function when a cube-produced and a vector-produced
/// counter have endpoints in one `scf.for` and the kernel keeps no delay
/// line.
void warnOnFeedbackRing(const CounterEndpointAnalysis &analysis);

/// Sets `builder`'s point for the prime (`prime`) or drain of `counter`:
/// around its span when it shares its ID in its phase, at the start or end
/// of its uniform region, next to the barriers around its phases, or after
/// the last sync-ID constant `lastConstant` / before the function's
/// terminator.
void setPrimeOrDrainInsertionPoint(OpBuilder &builder, SyncIdPlan &plan,
                                   unsigned counter, Operation *function,
                                   Operation *lastConstant, bool prime);

/// Creates at `builder`'s point the prime (the consumer's arrive) or the
/// drain (the producer's wait, bracketed by the lock of `buffer` when
/// given) on core and pipe `cp` for the sync ID `syncId`.
void buildPrimeOrDrain(OpBuilder &builder, Location loc, CoreEndpoint cp,
                       Value syncId, bool prime, Value buffer);

/// Checks that the Buffer each drain holds is defined where the drain
/// goes (a lock resource made inside a loop is not available after it);
/// reports the counter and fails otherwise, before anything is rewritten.
LogicalResult checkDrainBuffers(CounterEndpointAnalysis &analysis,
                                SyncIdPlan &plan);

/// Rewrites the function of `analysis` with the IDs of `plan`: ID
/// constants, prime and drain, counters replaced, role and mirror marks
/// removed, `boundaries` erased.
void materializeSyncIds(CounterEndpointAnalysis &analysis, SyncIdPlan &plan,
                        llvm::ArrayRef<ResourceBoundaryOp> boundaries);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SYNCIDASSIGNMENT_H
