//===- OwnershipScopes.cpp - cross-core ownership scopes ------------------===//

#include "transforms/sync/crosscore/OwnershipScopes.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"
#include "transforms/sync/crosscore/ValueAvailability.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/STLExtras.h"

#include <memory>
#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

using AnalysisByResource = llvm::DenseMap<Value, OwnershipBoundaryAnalysis *>;
using UseLists =
    llvm::MapVector<Value, llvm::SmallVector<const BufferAccess *, 4>>;

/// Whether phase `index` is a phase of `access`'s core on the counter
/// `counter` for the access's Tensor.
bool phaseServesAccess(CrossCoreSyncModel &model, uint32_t index,
                       const BufferAccess &access, Value counter) {
  // The core test comes first because it needs no tracing. The counter the phase uses for this
  // Tensor must then resolve, and must be proven the same as `counter`; an unresolved or unproven
  // counter counts as not serving the access.
  const OwnershipPhase &phase = model.phases[index];
  if (phase.endpoint.coreUnit != access.core)
    return false;
  Value selected = resolveCounterForTensor(model, phase.endpoint.counter,
                                           access.tensor, access.resource, 0);
  return selected && proveSameCounter(model, selected, counter);
}

/// The phases held over `op`, in phase order.
llvm::SmallVector<uint32_t, 4> heldPhases(CrossCoreSyncModel &model,
                                          Operation *op) {
  llvm::SmallVector<uint32_t, 4> held;
  auto found = model.heldPhasesByOp.find(op);
  if (found != model.heldPhasesByOp.end())
    held.assign(found->second.begin(), found->second.end());
  // Callers read these indices as positions in `model.phases`; sorting makes the order of the
  // predicate queries built from them independent of how the held set is stored. An operation
  // without an entry yields an empty list.
  llvm::sort(held);
  return held;
}

/// Builds and runs the boundary analyses of the groups that hold a counted
/// resource and records their unsettled publications and stray writes;
/// false after an error.
bool analyzeGroups(CrossCoreSyncModel &model, Operation *function,
                   llvm::ArrayRef<BufferAccess> accesses,
                   const llvm::MapVector<Value, Value> &resourceCounters,
                   OwnershipBoundaryAnalyses &analyses,
                   AnalysisByResource &byResource) {
  std::optional<llvm::SmallVector<ResourceGroup, 1>> groups =
      partitionCrossCoreResources(accesses);
  if (!groups) {
    model.ok = false;
    return false;
  }
  for (const ResourceGroup &group : *groups) {
    // A group is analysed as a whole as soon as one of its resources has a counter. Groups without
    // any get no entry in `byResource`, and `verifyContinuousUse` skips their accesses for the
    // same reason.
    if (llvm::none_of(group,
                      [&](Value r) { return resourceCounters.count(r); }))
      continue;
    OwnershipBoundaryAnalysis *built = analyses.get(function, group, accesses);
    if (!built) {
      model.ok = false;
      return false;
    }
    OwnershipBoundaryAnalysis &analysis = *built;
    // Only versions that write nothing are looked at here. A publication they consume is unsettled
    // when its condition cannot be evaluated at the publishing operation itself.
    for (const BoundaryVersion &version : analysis.versions) {
      bool writes = llvm::any_of(version.accesses, [&](unsigned i) {
        return analysis.accesses[i].writes;
      });
      if (writes)
        continue;
      for (const VersionPublication &publication : version.publications)
        if (publication.operation &&
            !isPredicateAvailableAt(analysis.getPredicates(),
                                    publication.condition,
                                    publication.operation))
          model.unsettledPublicationOps.insert(publication.operation);
    }
    for (const BoundaryVersion &version : analysis.versions) {
      for (unsigned i : version.accesses) {
        const BufferAccess &access = analysis.accesses[i];
        if (!access.writes)
          continue;
        // A missing entry means the analysis never reached the operation, which makes the write
        // stray. An empty list is different: no access of the other core precedes the write, so it
        // is not stray. Otherwise one linked loop in `precedingLoops` is enough.
        auto links = analysis.opLinks.find(access.op);
        bool stray = links == analysis.opLinks.end() ||
                     llvm::any_of(links->second, [&](Operation *linked) {
                       return analysis.precedingLoops.contains(linked);
                     });
        if (stray)
          model.strayVersionWrites.push_back(access);
      }
    }
    // The map holds plain pointers into `analyses`, which must therefore outlive it. All resources
    // of the group share one analysis, those without a counter included.
    for (Value resource : group)
      byResource[resource] = &analysis;
  }
  return true;
}

/// The version of `op` in `analysis`, if any.
std::optional<unsigned> versionOf(const OwnershipBoundaryAnalysis *analysis,
                                  Operation *op) {
  if (!analysis)
    return std::nullopt;
  auto found = analysis->versionOfOp.find(op);
  if (found == analysis->versionOfOp.end())
    return std::nullopt;
  return found->second;
}

/// The first positions in the use list of one resource, among the uses of
/// one core: of a use without a version, per version, and per phase held
/// over the use.
struct EarliestUses {
  std::optional<unsigned> withoutVersion;
  llvm::DenseMap<unsigned, unsigned> byVersion;
  llvm::DenseMap<uint32_t, unsigned> byPhase;
};

/// Compares every access with the earlier accesses of its resource on its
/// core; appends the checked accesses to `uses`. False after an error.
bool verifyContinuousUse(CrossCoreSyncModel &model,
                         llvm::ArrayRef<BufferAccess> accesses,
                         const llvm::MapVector<Value, Value> &resourceCounters,
                         const AnalysisByResource &byResource,
                         UseLists &uses) {
  ControlPredicateAlgebra &conditions = model.conditions;
  llvm::DenseMap<std::pair<Value, uint32_t>, EarliestUses> earliestUses;
  for (const BufferAccess &a : accesses) {
    if (model.retainedResources.contains(a.resource))
      continue;
    auto counterEntry = resourceCounters.find(a.resource);
    if (counterEntry == resourceCounters.end())
      continue;
    Value counter = counterEntry->second;
    OwnershipBoundaryAnalysis *analysis = byResource.lookup(a.resource);
    llvm::SmallVector<const BufferAccess *, 4> &list = uses[a.resource];
    std::optional<unsigned> aVersion = versionOf(analysis, a.op);
    auto heldOverA = model.heldPhasesByOp.find(a.op);
    llvm::ArrayRef<uint32_t> phasesOverA;
    if (heldOverA != model.heldPhasesByOp.end())
      phasesOverA = heldOverA->second;
    // Only an earlier access of `a`'s core without a version, of `a`'s
    // version, or under a phase held over `a` can fail a check below: an
    // access of another version under none of `a`'s phases shares no scope
    // with it, which is what versions that differ ask for. The walk back
    // stops at the earliest such access.
    EarliestUses &earlier = earliestUses[{a.resource, a.core}];
    unsigned from = list.size();
    if (!aVersion) {
      from = 0;
    } else {
      if (earlier.withoutVersion)
        from = std::min(from, *earlier.withoutVersion);
      auto sameVersion = earlier.byVersion.find(*aVersion);
      if (sameVersion != earlier.byVersion.end())
        from = std::min(from, sameVersion->second);
      for (uint32_t index : phasesOverA) {
        auto underPhase = earlier.byPhase.find(index);
        if (underPhase != earlier.byPhase.end())
          from = std::min(from, underPhase->second);
      }
    }
    PredicateId u = conditions.activationPredicateOf(a.op);
    // The phases held over `a` that serve it, with the paths on which each
    // is held there; found at the first earlier access equal to `a`.
    std::optional<llvm::SmallVector<std::pair<uint32_t, PredicateId>, 4>>
        serving;
    // The paths of this walk back from `a` are compared with false and
    // never kept: the nodes they need are dropped again once `a` is done,
    // so that the table does not grow with the number of pairs.
    ScratchPredicates scratch(conditions);
    for (unsigned position = list.size(); position-- > from;) {
      const BufferAccess *b = list[position];
      if (u == kFalsePredicate)
        break;
      if (b->op == a.op || b->core != a.core)
        continue;
      if (!model.consumePairStep())
        return false;
      PredicateId bRuns = conditions.activationPredicateOf(b->op);
      if (!conditions.disjoint(u, bRuns) &&
          proveResourceAccessEquality(model.proofState, b->tensor, a.tensor,
                                      {}, /*sharedFacts=*/false,
                                      IterationFacts(), {})
              .proved) {
        PredicateId both = conditions.conjoin(u, bRuns);
        std::optional<unsigned> bVersion = versionOf(analysis, b->op);
        if (!aVersion || !bVersion) {
          reportCrossCoreError(model, a.op, kNoOwnershipPhaseMessage);
          return false;
        }
        if (!serving) {
          serving.emplace();
          for (uint32_t index : heldPhases(model, a.op))
            if (phaseServesAccess(model, index, a, counter))
              serving->push_back({index, model.heldCondition(a.op, index)});
        }
        PredicateId sameScope = kFalsePredicate;
        auto bHeld = model.phaseConditionsByOp.find(b->op);
        if (bHeld != model.phaseConditionsByOp.end())
          for (auto [index, aHeld] : *serving)
            sameScope = conditions.disjoin(
                sameScope,
                conditions.conjoin(aHeld, bHeld->second.lookup(index)));
        if (*aVersion != *bVersion) {
          if (!conditions.disjoint(both, sameScope)) {
            model.reportError(a.op, kMergedVersionsMessage)
                    .attachNote(b->op->getLoc())
                << kMergedVersionsNote;
            return false;
          }
        } else if (!conditions.implies(both, sameScope)) {
          reportCrossCoreError(model, a.op, kBrokenContinuousUseMessage);
          return false;
        }
      }
      u = conditions.conjoin(u, conditions.negate(bRuns));
    }
    unsigned position = list.size();
    if (aVersion)
      earlier.byVersion.try_emplace(*aVersion, position);
    else if (!earlier.withoutVersion)
      earlier.withoutVersion = position;
    for (uint32_t index : phasesOverA)
      earlier.byPhase.try_emplace(index, position);
    list.push_back(&a);
  }
  return true;
}

/// Whether `op` lies inside `loop`.
bool isInside(Operation *loop, Operation *op) {
  // A null operation and the loop itself both count as outside.
  return op && loop->isProperAncestor(op);
}

/// Checks the uses `loopUses` of `resource` inside `loop`; false after an
/// error.
bool verifyLoopUses(CrossCoreSyncModel &model, Operation *loop,
                    llvm::ArrayRef<const BufferAccess *> loopUses,
                    Value counter) {
  ControlPredicateAlgebra &conditions = model.conditions;
  // The predicates of these checks are not kept.
  ScratchPredicates scratch(conditions);
  if (auto forOp = dyn_cast<scf::ForOp>(loop)) {
    llvm::SmallVector<PredicateId, 8> runs;
    for (const BufferAccess *use : loopUses)
      runs.push_back(conditions.activationPredicateOf(use->op));
    if (conditions.selectsSingleIteration(conditions.disjoinAll(runs), forOp))
      return true;
  }
  uint32_t core = loopUses.front()->core;
  for (const BufferAccess *use : loopUses)
    if (use->core != core ||
        isRootVaryingInsideMemo(model.proofState, use->tensor, loop))
      return true;
  for (const BufferAccess *use : loopUses) {
    PredicateId carried = kFalsePredicate;
    for (uint32_t index : heldPhases(model, use->op)) {
      const OwnershipPhase &phase = model.phases[index];
      if (phase.endpoint.coreUnit != use->core ||
          isInside(loop, phase.acquireOp) ||
          llvm::any_of(phase.releases, [&](const PhaseRelease &release) {
            return isInside(loop, release.op);
          }))
        continue;
      if (phaseServesAccess(model, index, *use, counter))
        carried =
            conditions.disjoin(carried, model.heldCondition(use->op, index));
    }
    if (!conditions.implies(conditions.activationPredicateOf(use->op),
                            carried)) {
      reportCrossCoreError(model, use->op, kLoopReacquireMessage);
      return false;
    }
  }
  return true;
}

/// Checks the uses of every resource inside each loop enclosing them.
void verifyLoopReacquire(CrossCoreSyncModel &model, Operation *function,
                         const llvm::MapVector<Value, Value> &resourceCounters,
                         const UseLists &uses) {
  for (const auto &[resource, list] : uses) {
    llvm::MapVector<Operation *, llvm::SmallVector<const BufferAccess *, 4>>
        byLoop;
    // A use in nested loops is listed under each of them, because a phase may span the inner loop
    // and still be taken again in every iteration of the outer one.
    for (const BufferAccess *use : list)
      for (Operation *parent = use->op->getParentOp();
           parent && parent != function; parent = parent->getParentOp())
        if (isa<scf::ForOp, scf::WhileOp>(parent))
          byLoop[parent].push_back(use);
    Value counter = resourceCounters.lookup(resource);
    for (const auto &[loop, loopUses] : byLoop)
      if (!verifyLoopUses(model, loop, loopUses, counter))
        return;
  }
}

} // namespace

// Runs the checks in a fixed order: the group analyses give `verifyContinuousUse` its versions,
// and that check gathers the uses the loop check reads. A failure in either of the first two ends
// the run at once.
void mlir::velkir::verifyCrossCoreOwnershipScopes(
    CrossCoreSyncModel &model, Operation *function,
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::MapVector<Value, Value> &resourceCounters,
    OwnershipBoundaryAnalyses *shared) {
  // Used only when the caller shares no analyses; declared ahead of `byResource`, whose pointers
  // lead into it.
  OwnershipBoundaryAnalyses own;
  OwnershipBoundaryAnalyses &analyses = shared ? *shared : own;
  AnalysisByResource byResource;
  if (!analyzeGroups(model, function, accesses, resourceCounters, analyses,
                     byResource))
    return;
  UseLists uses;
  if (!verifyContinuousUse(model, accesses, resourceCounters, byResource,
                           uses))
    return;
  verifyLoopReacquire(model, function, resourceCounters, uses);
  // A false node of an exhausted table does not mean "never": refuse.
  model.checkConditionLimit();
}
