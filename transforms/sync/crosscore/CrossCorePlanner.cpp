//===- CrossCorePlanner.cpp - plans of the cross-core handoffs ------------===//
//
// The planner's own work lies between the ownership analysis and the
// materialization: the AIV participation of every version, and the acquire
// and release boundaries of every version with the checks that make them
// buildable (guards, selected slots and slot declarations available at the
// anchor), and the guard that keeps a wait from running when neither the
// arrival it takes nor an access of its version does. Nothing here changes
// IR until every plan has passed.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/CrossCorePlanner.h"

#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/HandoffDrains.h"
#include "transforms/sync/crosscore/HandoffMaterialization.h"
#include "transforms/sync/crosscore/LoopPhases.h"
#include "transforms/sync/crosscore/OwnershipVersions.h"
#include "transforms/sync/crosscore/PublicationSearch.h"

#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/DenseSet.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

void mlir::velkir::groupCrossCoreAccesses(CrossCoreHandoffPlan &plan) {
  llvm::DenseSet<Value> members(plan.resources.begin(), plan.resources.end());
  for (const BufferAccess &access : plan.accesses) {
    if (!members.contains(access.resource))
      continue;
    auto &list = plan.accessesByOperation[access.op];
    if (llvm::none_of(list, [&](const BufferAccess *listed) {
          return listed->tensor == access.tensor;
        }))
      list.push_back(&access);
  }
}

bool mlir::velkir::createCrossCorePlans(
    Operation *function, llvm::ArrayRef<BufferAccess> accesses,
    const llvm::DenseMap<Value, Value> *slotDeclarations,
    llvm::SmallVectorImpl<HandoffRecord> *handoffRecords,
    SyncProofContext &context, CrossCorePlans &result) {
  std::optional<llvm::SmallVector<ResourceGroup, 1>> groups =
      partitionCrossCoreResources(accesses);
  if (!groups)
    return false;

  BufferResourceNumbering numbering;
  numberBufferResources(function, numbering);
  auto numberOf = [&](Value v) -> uint32_t {
    auto found = numbering.find(v);
    return found == numbering.end() ? 0 : found->second;
  };
  for (ResourceGroup &group : *groups)
    std::stable_sort(group.begin(), group.end(), [&](Value a, Value b) {
      return numberOf(a) < numberOf(b);
    });
  std::stable_sort(groups->begin(), groups->end(),
                   [&](const ResourceGroup &a, const ResourceGroup &b) {
                     return numberOf(a.front()) < numberOf(b.front());
                   });

  // The plans borrow the groups: keep only the cross-core ones, then fix
  // the list before any plan refers to it.
  for (ResourceGroup &group : *groups) {
    llvm::DenseSet<Value> members(group.begin(), group.end());
    bool cube = false, vector = false, writes = false;
    for (const BufferAccess &access : accesses) {
      if (!members.contains(access.resource))
        continue;
      cube |= access.core == 1;
      vector |= access.core == 0;
      writes |= access.writes;
    }
    if (cube && vector && writes)
      result.groups.push_back(std::move(group));
  }

  for (const ResourceGroup &group : result.groups) {
    auto plan = std::make_unique<CrossCoreHandoffPlan>(function);
    plan->resources = group;
    plan->accesses = accesses;
    plan->slotDeclarations = slotDeclarations;
    plan->handoffRecords = handoffRecords;
    plan->proofContext = &context;
    groupCrossCoreAccesses(*plan);
    result.plans.push_back(std::move(plan));
  }
  return true;
}

Value CrossCoreHandoffPlan::getSlotDeclarationAt(Value key, Operation *anchor,
                                                 bool afterAnchor) {
  Value declaration =
      slotDeclarations ? slotDeclarations->lookup(key) : Value();
  if (!declaration)
    return Value();
  if ((afterAnchor && declaration.getDefiningOp() == anchor) ||
      dominance.properlyDominates(declaration, anchor))
    return declaration;
  return Value();
}

namespace {

/// The AIV mask of a version: the union of the sub-blocks that may run its
/// vector-core selections (0 without any), or 3 as soon as one enclosing
/// condition cannot be decided per sub-block.
uint32_t computeVersionAivMask(const OwnershipVersion &version) {
  uint32_t mask = 0;
  for (const BufferAccess *access : version.selections) {
    if (access->core != kVectorCore)
      continue;
    Value undecided;
    uint32_t participation = computeAivParticipation(access->op, &undecided);
    if (undecided)
      return 3;
    mask |= participation;
  }
  return mask;
}

/// The boundary search of one plan, version by version.
class BoundarySearch {
public:
  explicit BoundarySearch(CrossCoreHandoffPlan &plan)
      : plan(plan), algebra(plan.predicates), cofactors(plan.predicates) {}

  /// Fills `versionBoundaries` and `acquireEndpoints`; false after an
  /// error diagnostic.
  bool run() {
    plan.versionBoundaries.clear();
    plan.acquireEndpoints.clear();
    for (unsigned i = 0, e = plan.versions.size(); i != e; ++i) {
      VersionBoundaries boundaries;
      if (!searchVersion(i, boundaries) || !guardWaits(i, boundaries) ||
          !checkDeclarations(boundaries.acquire, /*afterAnchor=*/false) ||
          !checkDeclarations(boundaries.release, /*afterAnchor=*/true))
        return false;
      for (const OwnershipBoundary &boundary : boundaries.acquire)
        plan.acquireEndpoints.push_back(boundary.endpoint);
      plan.versionBoundaries.push_back(std::move(boundaries));
    }
    return true;
  }

private:
  /// The conjunction of the `scf.if` facts around `anchor`.
  PredicateId pathPredicate(Operation *anchor) {
    return algebra.enclosingFactsOf(anchor);
  }

  bool isBuildableAt(PredicateId condition, Value tensor, Operation *anchor) {
    return plan.isPredicateAvailableAt(condition, anchor) &&
           plan.isResourceValueAvailableAt(tensor, anchor);
  }

  bool searchVersion(unsigned i, VersionBoundaries &boundaries) {
    const OwnershipVersion &version = plan.versions[i];
    llvm::SmallVector<PredicateId, 4> siteConditions;
    PredicateId any = kFalsePredicate;
    for (const OwnershipAccessSite &site : version.sites) {
      siteConditions.push_back(plan.accessPredicateOf(site));
      any = algebra.disjoin(any, siteConditions.back());
    }

    // A publication that may happen when no site of the version runs is
    // uncovered: the version then hands over under the publication's own
    // condition, around all its sites (on the paths without a site, an
    // empty handoff paired with that publication).
    llvm::SmallVector<OwnershipVersion, 1> reader{version};
    const OwnershipVersion *publisher = nullptr;
    std::optional<PredicateId> publication = findPrecedingPublication(
        plan, llvm::ArrayRef(plan.versions).take_front(i), reader,
        version.acquireOperation, any, &publisher);
    bool uncovered =
        publication &&
        algebra.conjoin(*publication, algebra.negate(any)) != kFalsePredicate;
    // A write whose last peer is a loop both cores repeat in publishes no
    // version an empty handoff can pair with, and a handoff around a
    // version whose first or last operation holds an access of another
    // version would enclose that access. In a plan of one slot the sites
    // then keep their own boundaries, and the drain walk completes the
    // publication on the paths no site runs.
    bool pairable = !uncovered || plan.resources.size() != 1 ||
                    !(followsRepeatingLoop(*publisher) ||
                      holdsOtherVersion(version.acquireOperation, i) ||
                      holdsOtherVersion(version.releaseOperation, i));
    for (bool acquire : {true, false}) {
      Direction direction{i, acquire, siteConditions, publication, uncovered};
      direction.pairable = pairable;
      if (!searchDirection(direction,
                           acquire ? boundaries.acquire : boundaries.release))
        return false;
    }
    return true;
  }

  struct Direction {
    unsigned version;
    bool acquire;
    llvm::ArrayRef<PredicateId> siteConditions;
    std::optional<PredicateId> publication;
    bool uncovered;
    /// An uncovered publication may be paired with a handoff around the
    /// whole version.
    bool pairable = true;
  };

  /// Whether `op` encloses an access of a version other than `v`.
  bool holdsOtherVersion(Operation *op, unsigned v) {
    for (auto [w, other] : llvm::enumerate(plan.versions))
      if (w != v &&
          llvm::any_of(other.selections, [&](const BufferAccess *access) {
            return op->isProperAncestor(access->op);
          }))
        return true;
    return false;
  }

  /// Whether a write of `version` follows, as its last peer access, a loop
  /// that both cores use and that is entered before the write.
  bool followsRepeatingLoop(const OwnershipVersion &version) {
    return llvm::any_of(version.selections, [&](const BufferAccess *access) {
      auto entry = plan.predecessors.find(access->op);
      return access->writes && entry != plan.predecessors.end() &&
             llvm::any_of(entry->second.peers, [&](const PeerPair &peer) {
               return peer.first &&
                      plan.loopsEnteredBeforeOwner.contains(peer.first);
             });
    });
  }

  bool searchDirection(const Direction &d,
                       llvm::SmallVectorImpl<OwnershipBoundary> &list) {
    const OwnershipVersion &version = plan.versions[d.version];
    auto &preset =
        d.acquire ? plan.presetAcquireBoundaries : plan.presetReleaseBoundaries;
    if (d.version < preset.size() && !preset[d.version].empty())
      return true;
    SyncProofContext &context = *plan.proofContext;

    // One boundary per site, for the part of its condition that no earlier
    // site (in the direction's order) covers yet and that its anchor's
    // branches do not already imply.
    PredicateId covered = kFalsePredicate;
    bool ok = true;
    unsigned count = version.sites.size();
    for (unsigned k = 0; k != count; ++k) {
      unsigned j = d.acquire ? k : count - 1 - k;
      const OwnershipAccessSite &site = version.sites[j];
      Operation *anchor = context.widenToLockScope(
          d.acquire ? site.acquireOperation : site.releaseOperation, d.acquire);
      PredicateId fresh =
          algebra.conjoin(d.siteConditions[j], algebra.negate(covered));
      covered = algebra.disjoin(covered, d.siteConditions[j]);
      PredicateId residual = algebra.restrict(fresh, pathPredicate(anchor));
      // Also none where the loops around the anchor exclude the residual
      // (an endpoint for the paths that skip a nested loop when the loop
      // around both has run: it would never run).
      if (residual == kFalsePredicate ||
          algebra.conjoin(residual, algebra.activationPredicateOf(anchor)) ==
              kFalsePredicate)
        continue;
      list.push_back({anchor, site.tensor,
                      d.acquire ? site.acquireEndpoint : site.releaseEndpoint,
                      residual});
      ok = ok && isBuildableAt(residual, site.tensor, anchor);
    }
    uint32_t mask = plan.aivMasks[d.version];
    if (ok && !(d.uncovered && d.pairable && (mask == 0 || mask == 3)))
      return true;

    // One boundary for the whole version.
    PredicateId base = d.uncovered ? *d.publication : covered;
    Operation *anchor = context.widenToLockScope(
        d.acquire ? version.acquireOperation : version.releaseOperation,
        d.acquire);
    PredicateId residual = algebra.restrict(base, pathPredicate(anchor));
    if (!isBuildableAt(residual, version.tensor, anchor)) {
      reportMissingBoundary(d, anchor);
      return false;
    }
    CoreEndpoint endpoint;
    if (!version.sites.empty())
      endpoint = d.acquire ? version.sites.front().acquireEndpoint
                           : version.sites.back().releaseEndpoint;
    list.clear();
    list.push_back({anchor, version.tensor, endpoint, residual});
    return true;
  }

  /// The condition under which one of the endpoints of `list` runs.
  PredicateId anyEndpointRuns(llvm::ArrayRef<OwnershipBoundary> list) {
    PredicateId any = kFalsePredicate;
    for (const OwnershipBoundary &boundary : list)
      any = algebra.disjoin(
          any, algebra.conjoin(algebra.activationPredicateOf(boundary.anchor),
                               boundary.condition));
    return any;
  }

  /// Narrows `boundary` to run only when `arrives` holds, rebuilt at its
  /// anchor; false when that condition is unavailable there. Sets
  /// `narrowed` when the boundary could run without `arrives` before.
  bool runOnlyWhen(OwnershipBoundary &boundary, PredicateId arrives,
                   bool &narrowed) {
    PredicateId runs = algebra.activationPredicateOf(boundary.anchor);
    if (algebra.conjoin(algebra.conjoin(runs, boundary.condition),
                        algebra.negate(arrives)) == kFalsePredicate)
      return true;
    PredicateId guard =
        algebra.restrict(algebra.conjoin(boundary.condition, arrives), runs);
    if (!plan.isPredicateAvailableAt(guard, boundary.anchor))
      return false;
    boundary.condition = guard;
    narrowed = true;
    return true;
  }

  /// The waits of version `i` take the arrivals that end the previous
  /// version on the other core. A wait that may run when neither those
  /// arrivals nor an access of the version does (a boundary of the whole
  /// version, wider than its sites) would block forever there: it is
  /// guarded to exclude those paths, rebuilt at the wait, and so are the
  /// version's own arrivals (a version that did not take ownership hands
  /// nothing back). The plan is refused, at the wait, when that guard cannot
  /// be rebuilt there. Where an access runs without those arrivals, the
  /// drain walk completes the handoff the wait takes.
  bool guardWaits(unsigned i, VersionBoundaries &boundaries) {
    if (i == 0 || plan.versions[i - 1].core == plan.versions[i].core ||
        boundaries.acquire.empty())
      return true;
    // A version that may use another slot than the one before it (a double
    // buffer: the store of the next slot, then the copy of the current one)
    // takes the arrival of an earlier version of its own slot, not of that
    // one; the drain walk follows the slots and the balance proof checks
    // them.
    if (!plan.proveSameSelectedResource(plan.versions[i - 1].tensor,
                                        plan.versions[i].tensor))
      return true;
    llvm::ArrayRef<OwnershipBoundary> arrivals =
        plan.versionBoundaries[i - 1].release;
    if (arrivals.empty())
      return true;
    PredicateId arrives = anyEndpointRuns(arrivals);
    if (plan.versions[i].core == kCubeCore)
      arrives = arrivalsServed(arrives, plan.aivMasks[i - 1]);
    // A wait stays wherever an access of its version runs, also without
    // those arrivals (the access then takes what an earlier version
    // published, or what nobody wrote): narrowed there, it would leave the
    // access without a handoff.
    for (const OwnershipAccessSite &site : plan.versions[i].sites)
      arrives = algebra.disjoin(arrives, plan.accessPredicateOf(site));
    bool narrowed = false;
    for (OwnershipBoundary &wait : boundaries.acquire)
      if (!runOnlyWhen(wait, arrives, narrowed)) {
        reportUnguardableWait(wait.anchor, arrivals);
        return false;
      }
    if (!narrowed)
      return true;
    for (OwnershipBoundary &release : boundaries.release)
      if (!runOnlyWhen(release, arrives, narrowed)) {
        reportUnguardableWait(boundaries.acquire.front().anchor, arrivals);
        return false;
      }
    return true;
  }

  /// The condition of vector arrivals `arrives` as the cube sees it when
  /// it serves the sub-blocks of `mask` (0: both): the conditions on the
  /// sub-block id decided, when that gives one condition for all of them;
  /// `arrives` itself otherwise.
  PredicateId arrivalsServed(PredicateId arrives, uint32_t mask) {
    std::optional<PredicateId> served;
    for (unsigned lane : {0u, 1u}) {
      if (mask != 0 && !(mask & (1u << lane)))
        continue;
      PredicateId own = cofactors.on(arrives, lane);
      if (served && *served != own)
        return arrives;
      served = own;
    }
    return served.value_or(arrives);
  }

  void reportUnguardableWait(Operation *wait,
                             llvm::ArrayRef<OwnershipBoundary> arrivals) {
    InFlightDiagnostic diag = wait->emitError() << kUnguardableWaitMessage;
    OpPrintingFlags withoutRegions;
    withoutRegions.skipRegions();
    for (const OwnershipBoundary &arrival : arrivals) {
      Diagnostic &note = diag.attachNote(arrival.anchor->getLoc());
      note << "guarded arrival after: ";
      note.appendOp(*arrival.anchor, withoutRegions);
    }
  }

  void reportMissingBoundary(const Direction &d, Operation *anchor) {
    const OwnershipVersion &version = plan.versions[d.version];
    bool loop = isa<scf::ForOp, scf::WhileOp>(anchor);
    InFlightDiagnostic diag =
        anchor->emitError()
        << (loop ? kNoOwnershipBoundaryMessage : kUnavailableBoundaryMessage);
    diag.attachNote() << (d.acquire ? "acquire" : "release") << " for "
                      << version.sites.size() << " access sites";
    diag.attachNote() << "selected tensor: " << version.tensor;
    if (!d.publication)
      diag.attachNote() << plan.boundaryReason;
    OpPrintingFlags withoutRegions;
    withoutRegions.skipRegions();
    for (const OwnershipAccessSite &site : version.sites) {
      Diagnostic &note = diag.attachNote();
      note << "access boundary: ";
      note.appendOp(*site.acquireOperation, withoutRegions);
    }
    if (d.version != 0) {
      Diagnostic &note = diag.attachNote();
      note << "preceding owner ends at: ";
      note.appendOp(*plan.versions[d.version - 1].releaseOperation,
                    withoutRegions);
    }
  }

  /// Every slot declaration of the plan must be visible where the
  /// endpoints of every boundary go.
  bool checkDeclarations(llvm::ArrayRef<OwnershipBoundary> list,
                         bool afterAnchor) {
    for (const OwnershipBoundary &boundary : list)
      for (Value key : plan.resources)
        if (!plan.getSlotDeclarationAt(key, boundary.anchor, afterAnchor)) {
          boundary.anchor->emitError() << kSlotDeclarationDominanceMessage;
          return false;
        }
    return true;
  }

  CrossCoreHandoffPlan &plan;
  ControlPredicateAlgebra &algebra;
  KnownConditions cofactors;
};

/// Forgets what the plan and the shared proof context computed about IR
/// that a materialization has changed since: dominance, the lock model and
/// the memos of the provers.
void refreshAfterMaterialization(CrossCoreHandoffPlan &plan,
                                 SyncProofContext &context) {
  initializeSyncProofContext(context, plan.function);
  plan.dominance.invalidate();
  plan.predicates.getDominance().invalidate();
  plan.predicates.getEngine().resetMemo();
  plan.accessEquality.reset();
  plan.disjointSelections.clear();
}

} // namespace

bool mlir::velkir::planOwnershipBoundaries(CrossCoreHandoffPlan &plan) {
  plan.aivMasks.clear();
  for (const OwnershipVersion &version : plan.versions)
    plan.aivMasks.push_back(computeVersionAivMask(version));
  bool searched = BoundarySearch(plan).run() &&
                  checkSingleSubblockWriters(plan) && planHandoffDrains(plan);
  // Every answer of an exhausted algebra is meaningless, a failed search's
  // included.
  if (plan.predicates.exhausted()) {
    plan.function->emitError() << kOwnershipNodeLimitMessage;
    return false;
  }
  return searched;
}

bool mlir::velkir::planCrossCoreHandoffs(
    Operation *function, const BufferAccess *accesses, size_t count,
    const llvm::DenseMap<Value, Value> &slotDeclarations,
    llvm::SmallVectorImpl<HandoffRecord> &handoffRecords,
    const LaunchBoundsTable *launchBounds) {
  SyncProofContext context(launchBounds);
  initializeSyncProofContext(context, function);
  CrossCorePlans plans;
  if (!createCrossCorePlans(function, llvm::ArrayRef(accesses, count),
                            &slotDeclarations, &handoffRecords, context, plans))
    return false;

  for (std::unique_ptr<CrossCoreHandoffPlan> &plan : plans.plans)
    if (!plan->analyzeOwnershipBoundaries() || !planOwnershipBoundaries(*plan))
      return false;

  // Each materialization inserts operations and regions: the plans
  // materialized after the first see the changed IR afresh.
  bool changed = false;
  for (std::unique_ptr<CrossCoreHandoffPlan> &plan :
       llvm::reverse(plans.plans)) {
    if (changed)
      refreshAfterMaterialization(*plan, context);
    if (!materializeCrossCoreHandoff(*plan))
      return false;
    changed = true;
  }
  return true;
}
