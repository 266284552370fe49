//===- CounterLifecycle.cpp - cross-core counter lifecycle ----------------===//

#include "transforms/sync/CounterLifecycle.h"

#include "transforms/sync/CrossCoreQueries.h"
#include "transforms/sync/DisjointSelections.h"

#include "llvm/ADT/STLExtras.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// A prime, its drain and the released phases between them.
struct CreditPair {
  // Operations are borrowed from the IR. The third member holds indices into `model.phases`,
  // filled only after all pairs exist.
  Operation *prime = nullptr;
  Operation *drain = nullptr;
  llvm::SmallVector<uint32_t, 4> enclosed;
};

/// Whether `op`'s ancestor in `block` exists and lies strictly between
/// `after` and `before` (either bound may be null: unbounded).
bool liesBetween(Block *block, Operation *op, Operation *after,
                 Operation *before) {
  // Positions can be compared only inside one block, so a nested operation is represented by its
  // ancestor there. An operation nested in `after` or `before` itself has that bound as its
  // ancestor and is therefore not between them. A null `op`, or one outside `block`, gives false.
  Operation *ancestor = op ? block->findAncestorOpInBlock(*op) : nullptr;
  return ancestor && (!after || after->isBeforeInBlock(ancestor)) &&
         (!before || ancestor->isBeforeInBlock(before));
}

/// The core unit that receives the Buffer first among `candidates`: the
/// only one that writes, else the only one whose first access writes
/// without reading.
std::optional<uint32_t>
decideReceiver(llvm::ArrayRef<const BufferAccess *> candidates) {
  // Slot 0 stands for the vector core and slot 1 for the cube core, as the returns below show.
  bool writes[2] = {false, false};
  std::optional<bool> firstPlainWrite[2];
  for (const BufferAccess *access : candidates) {
    // Skipping higher core numbers keeps the index inside the two-element arrays.
    if (access->core > kCubeCore)
      continue;
    writes[access->core] |= access->writes;
    // Only the first listed access of each core sets this, so the answer depends on the order of
    // `candidates`. A later plain write cannot change a core that began with a read.
    if (!firstPlainWrite[access->core])
      firstPlainWrite[access->core] = access->writes && !access->reads;
  }
  // When exactly one core writes, read accesses play no part in the choice.
  if (writes[0] != writes[1])
    return writes[1] ? kCubeCore : kVectorCore;
  // Reached when both cores write or neither does. If the vector core starts with a read-write
  // access and the cube core with a pure write, `plain` is {false, true} and the cube core
  // receives. Two equal entries leave the receiver undecided.
  bool plain[2] = {firstPlainWrite[0].value_or(false),
                   firstPlainWrite[1].value_or(false)};
  if (plain[0] != plain[1])
    return plain[1] ? kCubeCore : kVectorCore;
  return std::nullopt;
}

} // namespace

// Works in three passes: pair primes with drains, assign each released phase to a pair, then
// compare each prime's core with the receiving core. Later passes use only pairs the first one
// formed, so an unpaired prime encloses nothing. Problems are reported and checking goes on, but a
// false `consumePairStep` in the first two passes ends the whole check.
void mlir::velkir::verifyCounterCredits(
    CrossCoreSyncModel &model, Value counter,
    llvm::ArrayRef<Operation *> primes, llvm::ArrayRef<Operation *> drains,
    llvm::ArrayRef<uint32_t> releasedPhases,
    const llvm::DenseSet<uint32_t> &protectedPhases,
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::MapVector<Value, Value> &resourceCounters) {
  // The accesses of resources whose counter is this one.
  llvm::SmallVector<const BufferAccess *> counterAccesses;
  for (const BufferAccess &access : accesses) {
    // `lookup` yields a null value for a resource without a counter, and such accesses are left
    // out.
    Value resourceCounter = resourceCounters.lookup(access.resource);
    if (resourceCounter && proveSameCounter(model, resourceCounter, counter))
      counterAccesses.push_back(&access);
  }

  // Pair every prime with the earliest later drain of the other core in its
  // block.
  llvm::SmallVector<CreditPair> pairs;
  // A drain closes at most one prime. For the order P1, P2, D1, D2, with both drains on the other
  // core, P1 takes D1 and P2 then takes D2.
  llvm::DenseSet<Operation *> taken;
  for (Operation *prime : primes) {
    std::optional<SyncEndpoint> primeEndpoint = decodeSyncEndpoint(prime);
    Operation *best = nullptr;
    // A prime that does not decode, or whose counter is not proven to be this one, skips the
    // search and is reported below as having no drain.
    if (primeEndpoint &&
        proveSameCounter(model, primeEndpoint->counter, counter)) {
      for (Operation *drain : drains) {
        if (!model.consumePairStep())
          return;
        // These cheap tests come before decoding. The block test must also precede
        // `isBeforeInBlock`, which is defined only for operations of one block.
        if (taken.contains(drain) || drain->getBlock() != prime->getBlock() ||
            !prime->isBeforeInBlock(drain))
          continue;
        std::optional<SyncEndpoint> drainEndpoint = decodeSyncEndpoint(drain);
        if (!drainEndpoint ||
            drainEndpoint->coreUnit == primeEndpoint->coreUnit ||
            !proveSameCounter(model, drainEndpoint->counter, counter))
          continue;
        // `drains` need not be in block order, so the whole list is scanned and the earliest match
        // kept.
        if (!best || drain->isBeforeInBlock(best))
          best = drain;
      }
    }
    if (!best) {
      reportCrossCoreError(model, prime, kPrimeWithoutDrainMessage);
      continue;
    }
    taken.insert(best);
    pairs.push_back({prime, best, {}});
  }
  // A drain can be called unmatched only after every prime has chosen.
  for (Operation *drain : drains)
    if (!taken.contains(drain))
      reportCrossCoreError(model, drain, kDrainWithoutPrimeMessage);

  // Every released phase lies between exactly one prime and its drain.
  for (uint32_t index : releasedPhases) {
    const OwnershipPhase &phase = model.phases[index];
    // Pointing into `pairs` is valid because the vector no longer grows once pairing is done.
    CreditPair *encloser = nullptr;
    bool overlapping = false;
    for (CreditPair &pair : pairs) {
      if (!model.consumePairStep())
        return;
      Block *block = pair.prime->getBlock();
      // The acquire must follow the prime and each release must precede the drain. A phase nested
      // in a loop is judged by the position of the loop in the prime's block.
      if (!liesBetween(block, phase.acquireOp, pair.prime, nullptr) ||
          !llvm::all_of(phase.releases, [&](const PhaseRelease &release) {
            return liesBetween(block, release.op, nullptr, pair.drain);
          }))
        continue;
      // With P1, P2, D1, D2 in order, a phase between P2 and D1 fits both pairs and is an error.
      // It stays assigned to the first pair, so the receiver check still sees it.
      if (encloser) {
        reportCrossCoreError(model, phase.acquireOp,
                             kOverlappingCreditsMessage);
        overlapping = true;
        break;
      }
      encloser = &pair;
    }
    if (!encloser && !overlapping)
      reportCrossCoreError(model, phase.acquireOp, kNotEnclosedByCreditMessage);
    if (encloser)
      encloser->enclosed.push_back(index);
  }

  // The prime must come from the core that does not receive the Buffer.
  for (CreditPair &pair : pairs) {
    std::optional<SyncEndpoint> primeEndpoint = decodeSyncEndpoint(pair.prime);
    std::optional<uint32_t> receiver;
    if (!pair.enclosed.empty()) {
      // The first enclosed phase supplies the default receiver; accesses can override it only when
      // every enclosed phase is protected.
      receiver = model.phases[pair.enclosed.front()].endpoint.coreUnit;
      if (llvm::all_of(pair.enclosed, [&](uint32_t index) {
            return protectedPhases.contains(index);
          })) {
        llvm::SmallVector<const BufferAccess *> held;
        for (const BufferAccess *access : counterAccesses) {
          auto it = model.heldPhasesByOp.find(access->op);
          if (it == model.heldPhasesByOp.end())
            continue;
          // An access counts only if its own core holds one of this pair's phases at that
          // operation. Being under the other core's phase is not enough.
          if (llvm::any_of(it->second, [&](uint32_t index) {
                return llvm::is_contained(pair.enclosed, index) &&
                       model.phases[index].endpoint.coreUnit == access->core;
              }))
            held.push_back(access);
        }
        // An undecided result keeps the core taken from the phase.
        if (std::optional<uint32_t> decided = decideReceiver(held))
          receiver = decided;
      }
    } else {
      Block *block = pair.prime->getBlock();
      llvm::SmallVector<const BufferAccess *> between;
      for (const BufferAccess *access : counterAccesses)
        if (liesBetween(block, access->op, pair.prime, pair.drain))
          between.push_back(access);
      // Without an enclosed phase, the pair needs at least one access between its ends, and every
      // such access must have a successful disjointness proof. A single unproved one is reported.
      if (between.empty() ||
          llvm::any_of(between, [&](const BufferAccess *access) {
            return !proveDisjointResourceSelections(
                        model.proofState, access->tensor,
                        getResourceHandle(access->resource), {},
                        /*sharedFacts=*/false, IterationFacts(), {})
                        .proved;
          }))
        reportCrossCoreError(model, pair.prime, kNoProtectedHandoffMessage);
      // The receiver is still derived after that error, so one prime can get both diagnostics.
      receiver = decideReceiver(between);
    }
    // The comparison is skipped when no receiver was decided or the prime does not decode. With
    // the cube core receiving, a prime on the cube core is the error.
    if (receiver && primeEndpoint && primeEndpoint->coreUnit == *receiver)
      reportCrossCoreError(model, pair.prime, kWrongCreditReceiverMessage);
  }
}

void mlir::velkir::verifyCrossCoreCounterLifecycle(
    CrossCoreSyncModel &model, Operation *function,
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::MapVector<Value, Value> &resourceCounters) {
  (void)accesses;
  (void)resourceCounters;
  reportCrossCoreError(model, function,
                       "cross-core counter lifecycle check is not built yet");
}
