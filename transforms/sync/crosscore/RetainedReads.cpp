//===- RetainedReads.cpp - retained cross-core reads ----------------------===//

#include "transforms/sync/crosscore/RetainedReads.h"

#include "transforms/sync/crosscore/CounterEndpointSearch.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"
#include "transforms/sync/proofs/BufferAccessModel.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <optional>
#include <utility>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Per resource, the positions of its accesses in the access list.
using AccessPositions = llvm::DenseMap<Value, SmallVector<unsigned, 4>>;
/// Per resource, the counter its publications go through.
using PublicationCounters = llvm::MapVector<Value, Value>;

/// Whether `version` has an entry in the neighbour lists `lists`.
bool hasNeighbour(
    const llvm::SmallVector<llvm::SmallVector<unsigned, 12>, 1> &lists,
    unsigned version) {
  // The lists may be shorter than the version count; a version past their end simply has no
  // neighbour.
  return version < lists.size() && !lists[version].empty();
}

/// Whether `version` continues another version or is continued by one.
bool isRetainedVersion(const OwnershipBoundaryAnalysis &analysis,
                       unsigned version) {
  return hasNeighbour(analysis.predecessors, version) ||
         hasNeighbour(analysis.successors, version);
}

/// The positions of the accesses of `group`, in list order.
SmallVector<unsigned> groupAccessPositions(const ResourceGroup &group,
                                           const AccessPositions &positions) {
  SmallVector<unsigned> all;
  for (Value resource : group) {
    auto found = positions.find(resource);
    if (found != positions.end())
      all.append(found->second.begin(), found->second.end());
  }
  // Appending per resource breaks the list order: positions {0, 3} of one resource and {1} of
  // another arrive as 0, 3, 1 and leave as 0, 1, 3.
  llvm::sort(all);
  return all;
}

/// The counters under which the publishing core's access `access` of
/// `resource` is covered on every path on which it runs; none after the
/// pair budget ran out.
std::optional<SmallVector<Value, 2>>
publicationCountersOf(CrossCoreSyncModel &model, const BufferAccess &access,
                      Value resource, uint32_t publisher, PredicateId runs) {
  // An empty list means that no held phase covers the access, which the caller turns into a
  // mapping error; `std::nullopt` means that the search was cut short.
  SmallVector<Value, 2> counters;
  for (uint32_t index : lookupAccessList(model.heldPhasesByOp, access.op)) {
    // One step is charged for each held phase, before the more costly implication and ordering
    // proofs.
    if (!model.consumePairStep())
      return std::nullopt;
    const OwnershipPhase &phase = model.phases[index];
    // A phase counts only if it has a release, belongs to the publishing core, is held on every
    // path that runs the access, and its acquire provably completes first. A phase held only under
    // `c` does not cover an access that runs unconditionally.
    if (!phase.firstReleaseOp || phase.endpoint.coreUnit != publisher ||
        !model.conditions.implies(runs,
                                  model.heldCondition(access.op, index)) ||
        !provesCompletesBefore(model, phase.acquireOp, phase.endpoint.queue(),
                               access.op, access.endpoint()))
      continue;
    if (Value counter = resolveCounterForTensor(model, phase.endpoint.counter,
                                                access.tensor, resource, 0))
      counters.push_back(counter);
  }
  return counters;
}

/// Maps every resource of `group` to the counter all of its publishing
/// accesses agree on; none after an error.
std::optional<PublicationCounters>
mapPublicationCounters(CrossCoreSyncModel &model, Operation *function,
                       const ResourceGroup &group, uint32_t publisher,
                       llvm::ArrayRef<BufferAccess> accesses,
                       const AccessPositions &positions) {
  // A `MapVector` iterates in insertion order, so later passes over the counters follow the order
  // of the group.
  PublicationCounters map;
  for (Value resource : group) {
    SmallVector<Value, 2> agreed;
    // Tells "no publishing access seen yet" apart from "the intersection became empty". Without
    // it, an empty intersection would be refilled by the next access.
    bool first = true;
    auto found = positions.find(resource);
    if (found != positions.end()) {
      for (unsigned position : found->second) {
        const BufferAccess &access = accesses[position];
        if (access.core != publisher)
          continue;
        // An access that can never run places no demand on the counter, so it must not shrink the
        // intersection.
        PredicateId runs = model.conditions.activationPredicateOf(access.op);
        if (runs == kFalsePredicate)
          continue;
        std::optional<SmallVector<Value, 2>> counters =
            publicationCountersOf(model, access, resource, publisher, runs);
        if (!counters)
          return std::nullopt;
        if (first) {
          agreed = std::move(*counters);
          first = false;
          continue;
        }
        // Keeps the counters shared by all publishing accesses so far: {c0, c1} followed by {c1,
        // c2} leaves {c1}.
        llvm::erase_if(agreed, [&](Value counter) {
          return lacksSameCounter(model, *counters, counter);
        });
      }
    }
    // Also reached when the resource has no publishing access that can run, since nothing was then
    // collected.
    if (agreed.empty()) {
      reportCrossCoreError(model, function, kRetainedCounterMappingMessage);
      return std::nullopt;
    }
    // If several counters survive, the first one in the order of the first publishing access's
    // held phases is taken.
    map[resource] = agreed.front();
  }
  return map;
}

/// Makes the retained phase of version `version` (acquired by `acquire`,
/// released by `release`, its own bounds in `ownMarks`) and records it over
/// the version's accesses.
void recordRetainedPhase(CrossCoreSyncModel &model,
                         const OwnershipBoundaryAnalysis &analysis,
                         unsigned version, Operation *acquire,
                         Operation *release,
                         std::pair<Operation *, Operation *> ownMarks,
                         CoreEndpoint reader,
                         const PublicationCounters &counters) {
  ControlPredicateAlgebra &conditions = model.conditions;
  const BoundaryVersion &record = analysis.versions[version];
  // The union of the conditions of the version's accesses. It serves as both the acquire and the
  // release condition, so the phase is released on exactly the paths on which it is held.
  PredicateId runs = kFalsePredicate;
  for (unsigned position : record.accesses)
    runs = conditions.disjoin(
        runs, conditions.activationPredicateOf(analysis.accesses[position].op));

  // Chooses the operation that names the endpoint: the version's own ready wait, else its own free
  // arrival, else the acquire found along the chain. A version in the middle of a chain has
  // neither mark and takes the last choice.
  Operation *named = ownMarks.first    ? ownMarks.first
                     : ownMarks.second ? ownMarks.second
                                       : acquire;
  OwnershipPhase phase;
  phase.acquireOp = acquire;
  phase.firstReleaseOp = release;
  if (std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(named))
    phase.endpoint = *endpoint;
  // Forced because the endpoint may have been decoded from a free arrival, while the phase stands
  // for an acquire.
  phase.endpoint.isWait = true;
  phase.releaser = reader;
  phase.acquireCondition = runs;
  phase.releases.push_back(PhaseRelease{release, reader, runs});
  phase.coversOwnCoreAccess = true;
  phase.retained = true;

  // A chain start takes over the phase its ready wait opened in the walk.
  std::optional<uint32_t> replaced;
  // Without an own ready wait there is no walk phase to take over, and a new one is added below.
  if (ownMarks.first)
    for (auto [index, existing] : llvm::enumerate(model.phases))
      if (existing.acquireOp == ownMarks.first) {
        replaced = uint32_t(index);
        break;
      }
  uint32_t index;
  if (replaced) {
    index = *replaced;
    model.phases[index] = std::move(phase);
    // The index now names a different phase, so the old records must go. Otherwise operations that
    // held the walk's phase, but are not accesses of this version, would appear to hold the
    // retained one.
    for (auto &[op, held] : model.heldPhasesByOp)
      llvm::erase(held, index);
    for (auto &[op, held] : model.phaseConditionsByOp)
      held.erase(index);
  } else {
    index = model.addPhase(std::move(phase));
  }

  llvm::DenseMap<Value, Value> &cache = model.phaseCounterCache[index];
  // A reused index may still carry counters resolved for the replaced phase; they are dropped
  // before the agreed ones are entered.
  cache.clear();
  for (const auto &[resource, counter] : counters)
    cache[resource] = counter;

  for (unsigned position : record.accesses) {
    Operation *op = analysis.accesses[position].op;
    llvm::SmallVector<uint32_t, 4> &held = model.heldPhasesByOp[op];
    // One operation can contribute several accesses to a version, and the index must be listed
    // only once for it.
    if (!llvm::is_contained(held, index))
      held.push_back(index);
    // Stores the condition of this operation alone, not the union `runs`, which may be wider.
    model.phaseConditionsByOp[op][index] = conditions.activationPredicateOf(op);
  }
}

/// Checks the retained versions of `group` and records their phases; false
/// after an error.
bool verifyGroup(CrossCoreSyncModel &model, Operation *function,
                 const ResourceGroup &group,
                 llvm::ArrayRef<BufferAccess> accesses,
                 const AccessPositions &positions,
                 OwnershipBoundaryAnalyses &analyses) {
  OwnershipBoundaryAnalysis *built = analyses.get(function, group, accesses);
  if (!built) {
    model.ok = false;
    return false;
  }
  OwnershipBoundaryAnalysis &analysis = *built;
  SmallVector<unsigned> retained;
  for (unsigned version = 0, e = analysis.versions.size(); version < e;
       ++version)
    if (isRetainedVersion(analysis, version))
      retained.push_back(version);
  // A group without any continued version needs none of the checks below and is not added to
  // `retainedResources`.
  if (retained.empty())
    return true;

  // All accesses of the group vote, not only those of retained versions, because the writes that
  // publish the data may lie outside the chains.
  PublishingCoreVote vote;
  for (unsigned position : groupAccessPositions(group, positions))
    vote.add(accesses[position]);
  std::optional<uint32_t> publisher = vote.result();
  if (!publisher) {
    reportCrossCoreError(model, function, kRetainedPublisherMessage);
    return false;
  }
  std::optional<PublicationCounters> counters = mapPublicationCounters(
      model, function, group, *publisher, accesses, positions);
  if (!counters)
    return false;

  // The reader: the queue of the first access of the first retained
  // version that has accesses.
  std::optional<CoreEndpoint> reader;
  // Any access would do as the sample, since the loop below requires every access of the retained
  // versions to use this same endpoint.
  for (unsigned version : retained)
    if (!analysis.versions[version].accesses.empty()) {
      reader = analysis.accesses[analysis.versions[version].accesses.front()]
                   .endpoint();
      break;
    }
  if (!reader) {
    reportCrossCoreError(model, function, kRetainedReaderPipeMessage);
    return false;
  }

  // Each version's own ready wait (chain starts) and free arrival (chain
  // ends).
  SmallVector<std::pair<Operation *, Operation *>> marks(
      analysis.versions.size(), {nullptr, nullptr});
  // Collects the waits and arrivals claimed as chain bounds, for the endpoint check that runs
  // after all versions have been matched.
  llvm::DenseSet<Operation *> matched;
  BoundingEndpointSearch search{model, *counters, *reader, group};
  for (unsigned version : retained) {
    const BoundaryVersion &record = analysis.versions[version];
    for (unsigned position : record.accesses) {
      const BufferAccess &access = analysis.accesses[position];
      // A retained version may only read, and only from the one reader queue; the error is placed
      // on the access that breaks this.
      if (access.writes || access.endpoint() != *reader) {
        reportCrossCoreError(model, access.op, kRetainedReaderPipeMessage);
        return false;
      }
    }
    // A chain start needs its ready wait, a chain end its free arrival.
    auto bound = [&](bool forward, Operation *&mark) {
      // A side with a neighbour needs no mark and stays null. In a chain v0, v1, v2, only v0 looks
      // for a ready wait and only v2 for a free arrival, while v1 keeps two null marks.
      if (hasNeighbour(forward ? analysis.successors : analysis.predecessors,
                       version))
        return true;
      // `mark` refers into `marks`, so a found endpoint is stored for the nearest-mark lookup
      // further down.
      mark = findBoundingEndpoint(search, record, forward);
      if (mark) {
        matched.insert(mark);
        return true;
      }
      Operation *read = forward ? record.lastReadOp : record.firstReadOp;
      reportCrossCoreError(model, read ? read : function,
                           forward ? kRetainedNoFreeArrivalMessage
                                   : kRetainedNoReadyWaitMessage);
      return false;
    };
    // The backward side goes first and `||` stops at a failure, so a version with both bounds
    // missing reports only its ready wait.
    if (!bound(false, marks[version].first) ||
        !bound(true, marks[version].second))
      return false;
  }

  RetainedEndpointCheck check{*publisher, *counters, model,
                              matched,    analysis,  analysis.getDominance()};
  checkRetainedVersionEndpoints(check, function);
  // The flag belongs to the whole model, so an error recorded before this group also stops it
  // here, before any phase is replaced.
  if (!model.ok)
    return false;

  VersionMarkTable table{analysis, marks};
  for (unsigned version : retained) {
    const BoundaryVersion &record = analysis.versions[version];
    // For versions without marks of their own, the bounds come from other versions of the chain.
    // All versions of a chain can thus share one acquire and one release, while each gets its own
    // phase.
    Operation *acquire = findNearestMarkedNode(table, version, true);
    Operation *release = findNearestMarkedNode(table, version, false);
    if (!acquire || !release) {
      reportCrossCoreError(model,
                           record.firstReadOp ? record.firstReadOp : function,
                           kRetainedOpenChainMessage);
      return false;
    }
    recordRetainedPhase(model, analysis, version, acquire, release,
                        marks[version], *reader, *counters);
  }
  // Done only after every retained version has its phase. The whole group is entered, including
  // resources that no retained version reads.
  model.retainedResources.insert(group.begin(), group.end());
  return true;
}

} // namespace

// Splits the accesses into resource groups and checks them one by one. It reads and rewrites the
// phases and held records already in the model, so the ownership walk has to run first.
void mlir::velkir::verifyRetainedCrossCoreReads(
    CrossCoreSyncModel &model, Operation *function,
    llvm::ArrayRef<BufferAccess> accesses, OwnershipBoundaryAnalyses *shared) {
  // Used only when the caller passes no shared analyses; it then lives as long as this call.
  OwnershipBoundaryAnalyses own;
  OwnershipBoundaryAnalyses &analyses = shared ? *shared : own;
  std::optional<SmallVector<ResourceGroup, 1>> groups =
      partitionCrossCoreResources(accesses);
  if (!groups) {
    model.ok = false;
    return;
  }
  AccessPositions positions;
  // Positions are added in rising order, so each resource's list is already sorted; only merged
  // lists need sorting again.
  for (auto [position, access] : llvm::enumerate(accesses))
    positions[access.resource].push_back(unsigned(position));
  for (const ResourceGroup &group : *groups) {
    // One cross-core resource is enough to have the whole group checked.
    if (llvm::none_of(group, [&](Value resource) {
          return model.crossCoreResources.contains(resource);
        }))
      continue;
    // The first failing group ends the verification, and later groups are not visited.
    if (!verifyGroup(model, function, group, accesses, positions, analyses))
      return;
  }
}
