//===- CrossCoreVerify.cpp - cross-core synchronization check -------------===//
//
// The driver of the cross-core verification of one function and its
// coverage stage: an access is covered when, on every path on which it
// runs, some released ownership phase of its own core unit is held over
// it, the phase's wait completes before the access and one of the phase's
// arrivals on those paths comes after the access completes. The counter of
// that cover must be one counter on all paths, and all accesses of one
// resource must agree on at least one counter.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/CrossCoreVerify.h"

#include "transforms/sync/crosscore/CounterBalance.h"
#include "transforms/sync/crosscore/CounterLifecycle.h"
#include "transforms/sync/crosscore/CounterWaitOrder.h"
#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"
#include "transforms/sync/crosscore/OwnershipScopes.h"
#include "transforms/sync/crosscore/OwnershipWalk.h"
#include "transforms/sync/crosscore/RetainedReads.h"
#include "transforms/sync/proofs/BufferAccessModel.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Per resource, the counters every covered access of it agrees on.
using ParticipantCounters = llvm::MapVector<Value, SmallVector<Value, 2>>;

/// One counter that covers an access, with the paths on which it does.
struct CounterCover {
  Value counter;
  PredicateId condition;
};

/// The counter the covering phase `index` gives an access of `access`'s
/// resource: a retained phase answers from its own map; any other phase
/// resolves its counter for the access's Tensor. Null when none.
Value coverCounterOf(CrossCoreSyncModel &model, uint32_t index,
                     const BufferAccess &access) {
  auto cached = model.phaseCounterCache.find(index);
  if (cached != model.phaseCounterCache.end()) {
    auto it = cached->second.find(access.resource);
    return it == cached->second.end() ? Value() : it->second;
  }
  return resolveCounterForTensor(model, model.phases[index].endpoint.counter,
                                 access.tensor, access.resource, 0);
}

/// Checks that `access` is covered and that its counters agree with the
/// earlier accesses of its resource (`participants`).
void verifyAccessCoverage(CrossCoreSyncModel &model, const BufferAccess &access,
                          ParticipantCounters &participants) {
  ControlPredicateAlgebra &conditions = model.conditions;
  PredicateId runs = conditions.activationPredicateOf(access.op);
  if (runs == kFalsePredicate)
    return;

  PredicateId covered = kFalsePredicate;
  std::optional<uint32_t> firstCover;
  SmallVector<CounterCover, 2> covers;
  auto heldConditions = model.phaseConditionsByOp.find(access.op);
  for (uint32_t index : lookupAccessList(model.heldPhasesByOp, access.op)) {
    const OwnershipPhase &phase = model.phases[index];
    if (!phase.firstReleaseOp || phase.endpoint.coreUnit != access.core ||
        !provesCompletesBefore(model, phase.acquireOp, phase.endpoint.queue(),
                               access.op, access.endpoint()))
      continue;
    PredicateId held = kFalsePredicate;
    if (heldConditions != model.phaseConditionsByOp.end()) {
      auto it = heldConditions->second.find(index);
      if (it != heldConditions->second.end())
        held = it->second;
    }
    PredicateId released = kFalsePredicate;
    for (const PhaseRelease &release : phase.releases) {
      PredicateId both = conditions.conjoin(held, release.condition);
      if (both != kFalsePredicate &&
          provesCompletesBefore(model, access.op, access.endpoint(), release.op,
                                release.releaser))
        released = conditions.disjoin(released, both);
    }
    if (released == kFalsePredicate)
      continue;
    if (!firstCover)
      firstCover = index;
    covered = conditions.disjoin(covered, released);
    Value counter = coverCounterOf(model, index, access);
    if (!counter)
      continue;
    CounterCover *same = nullptr;
    for (CounterCover &cover : covers)
      if (proveSameCounter(model, cover.counter, counter)) {
        same = &cover;
        break;
      }
    if (same)
      same->condition = conditions.disjoin(same->condition, released);
    else
      covers.push_back({counter, released});
  }

  SmallVector<Value, 2> agreed;
  for (const CounterCover &cover : covers)
    if (conditions.implies(runs, cover.condition))
      agreed.push_back(cover.counter);

  if (!firstCover || !conditions.implies(runs, covered)) {
    reportCrossCoreError(model, access.op, kUncoveredCrossCoreAccessMessage);
    return;
  }
  if (agreed.empty()) {
    InFlightDiagnostic diag =
        model.reportError(access.op, kCounterSelectionMismatchMessage);
    Location loc = access.op->getLoc();
    diag.attachNote(loc) << "Tensor: " << access.tensor;
    diag.attachNote(loc) << "counter: "
                         << model.phases[*firstCover].endpoint.counter;
    diag.attachNote(loc) << "resource: " << access.resource;
    return;
  }
  auto [entry, inserted] = participants.insert({access.resource, {}});
  SmallVector<Value, 2> &list = entry->second;
  if (inserted) {
    list = std::move(agreed);
    return;
  }
  llvm::erase_if(list, [&](Value counter) {
    return lacksSameCounter(model, agreed, counter);
  });
  if (list.empty())
    reportCrossCoreError(model, access.op, kParticipantCounterMismatchMessage);
}

} // namespace

bool mlir::velkir::verifyCrossCoreSync(Operation *function,
                                       llvm::ArrayRef<BufferAccess> accesses,
                                       const LaunchBoundsTable *launchBounds,
                                       bool proveBalance) {
  if (selectCrossCoreResources(accesses).empty())
    return true;

  CrossCoreSyncModel model(function, launchBounds);
  // A double buffer of more slots than the balance proof follows is
  // refused by that proof, first: the stages below take seconds on its
  // slots before the proof would refuse it.
  if (proveBalance &&
      exceedsCounterSelectionLimit(function, CounterCredits::Logical) &&
      !verifyCounterBalance(function, model.conditions,
                            CounterCredits::Logical)) {
    model.ok = false;
    return false;
  }
  model.adoptCrossCoreAccesses(accesses);
  walkFunctionOwnership(model);
  if (!model.ok)
    return false;

  // The retained-read and ownership-scope stages read the same boundary
  // analyses of the resource groups.
  OwnershipBoundaryAnalyses boundaryAnalyses;
  verifyRetainedCrossCoreReads(model, function, accesses, &boundaryAnalyses);
  if (!model.ok)
    return false;

  ParticipantCounters participants;
  for (const BufferAccess &access : accesses)
    if (model.crossCoreResources.contains(access.resource))
      verifyAccessCoverage(model, access, participants);
  if (!model.ok)
    return false;

  for (auto &[resource, counters] : participants)
    if (!counters.empty())
      model.resourceCounters[resource] = counters.front();
  verifyCrossCoreOwnershipScopes(model, function, accesses,
                                 model.resourceCounters, &boundaryAnalyses);
  if (!model.ok)
    return false;
  if (!verifyCounterWaitOrder(model, function, model.resourceCounters))
    return false;

  verifyCrossCoreCounterLifecycle(model, function, accesses,
                                  model.resourceCounters);
  if (!model.ok || !model.checkConditionLimit())
    return false;
  // The proof that no wait lacks its arrival and every counter ends where
  // it started, independent of the stages above.
  if (proveBalance && !verifyCounterBalance(function, model.conditions,
                            CounterCredits::Logical)) {
    model.ok = false;
    return false;
  }
  return true;
}
