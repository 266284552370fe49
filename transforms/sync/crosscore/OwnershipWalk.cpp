//===- OwnershipWalk.cpp - cross-core ownership walk ----------------------===//

#include "transforms/sync/crosscore/OwnershipWalk.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Records the phases of `state` held over the cross-core accesses of `op`.
void recordHeldPhases(CrossCoreSyncModel &model, Operation *op,
                      const OwnershipState &state) {
  // Operations without an entry in `accessesByOp` are left out, so the maps written below stay
  // free of them.
  auto accesses = model.accessesByOp.find(op);
  if (accesses == model.accessesByOp.end())
    return;
  ControlPredicateAlgebra &conditions = model.conditions;
  // A phase counts as held over `op` only where both its held condition and the operation's own
  // activation can be true. A phase held under c is therefore skipped for an operation that runs
  // only under not c.
  PredicateId runs = conditions.activationPredicateOf(op);
  for (auto [index, held] : state) {
    PredicateId h = conditions.conjoin(held, runs);
    if (h == kFalsePredicate)
      continue;
    // `operator[]` creates the list at the first phase that is really held. An accessing operation
    // with no held phase gets no entry from here, and the `continue` above must stay ahead of this
    // line to keep it so.
    llvm::SmallVector<uint32_t, 4> &list = model.heldPhasesByOp[op];
    if (!llvm::is_contained(list, index))
      list.push_back(index);
    PredicateId &joined = model.phaseConditionsByOp[op][index];
    joined = conditions.disjoin(joined, h);
    // `coversOwnCoreAccess` is what `releaseAtArrival` reads later to choose between ending a
    // phase and marking it as handed back. It has to be set in program order, before the walk
    // reaches that arrival.
    OwnershipPhase &phase = model.phases[index];
    if (llvm::any_of(accesses->second, [&](const BufferAccess &access) {
          return access.core == phase.endpoint.coreUnit;
        }))
      phase.coversOwnCoreAccess = true;
  }
}

/// The second-AIV rule of a cube endpoint that is not itself a copy.
void checkSecondAivRule(CrossCoreSyncModel &model, Operation *op,
                        const SyncEndpoint &endpoint) {
  // The twin must be the next effectful operation and agree in core, pipe and direction, with a
  // counter that pairs with this one. An effectful operation placed between the two breaks the
  // pair.
  Operation *next = findAdjacentEffectfulOp(op, /*forward=*/true);
  std::optional<SyncEndpoint> after = decodeSyncEndpoint(next);
  bool hasTwin = after && after->coreUnit == kCubeCore &&
                 after->pipe == endpoint.pipe &&
                 after->isWait == endpoint.isWait &&
                 isSecondAivCounterPair(model, endpoint.counterOperand,
                                        after->counterOperand);
  // An absent attribute, or a value other than 1 and 2, makes the twin mandatory; 1 or 2 forbids
  // it. For example, banks = 2 with a twin reports `kSingleAivTwinMessage`, and no attribute
  // without a twin reports `kMissingAivTwinMessage`.
  auto banks = op->getAttrOfType<IntegerAttr>(attr::kSyncBanks);
  bool singleAiv = banks && (banks.getValue() == 1 || banks.getValue() == 2);
  if (singleAiv && hasTwin)
    reportCrossCoreError(model, op, kSingleAivTwinMessage);
  else if (!singleAiv && !hasTwin)
    reportCrossCoreError(model, op, kMissingAivTwinMessage);
}

/// The release step of an arrival running under `runs`.
void releaseAtArrival(CrossCoreSyncModel &model, Operation *op,
                      const SyncEndpoint &endpoint, PredicateId runs,
                      OwnershipState &state) {
  // Each matching phase is split along `runs`: the part inside it is released here, the part
  // outside stays held for a later arrival. With held = true and an arrival under c, the release
  // is recorded under c and the phase stays held under not c, which an arrival under not c can
  // then finish.
  ControlPredicateAlgebra &conditions = model.conditions;
  PredicateId notRuns = conditions.negate(runs);
  PredicateId released = kFalsePredicate;
  for (auto &[index, held] : state) {
    OwnershipPhase &phase = model.phases[index];
    if (phase.endpoint.coreUnit != endpoint.coreUnit ||
        !proveSameCounter(model, phase.endpoint.counter, endpoint.counter))
      continue;
    PredicateId h = conditions.conjoin(held, runs);
    if (h == kFalsePredicate)
      continue;
    // The first arrival met fixes `firstReleaseOp` and `releaser`. Arrivals on other paths only
    // add to `releases`, each with the condition it covers.
    if (!phase.firstReleaseOp) {
      phase.firstReleaseOp = op;
      phase.releaser = endpoint.queue();
    }
    phase.releases.push_back({op, endpoint.queue(), h});
    released = conditions.disjoin(released, h);
    held = conditions.conjoin(held, notRuns);
  }
  // The released parts together must cover each path on which the arrival runs. If the phase is
  // held only under c and the arrival runs under true, `released` is c, true does not imply c, and
  // the error is reported. An arrival that released nothing is handled below instead.
  if (released != kFalsePredicate && !conditions.implies(runs, released))
    reportCrossCoreError(model, op, kPartialArrivalMessage);
  if (released == kFalsePredicate) {
    // No phase of its own core: the arrival hands the counter back to the
    // other core, ending its phases that have covered nothing of their own.
    // One that has is marked: if its core waits on the counter again before
    // releasing it, the phase was a drain and the arrival the prime of a
    // new use of the same ID.
    for (auto &[index, held] : state) {
      OwnershipPhase &phase = model.phases[index];
      if (phase.firstReleaseOp || phase.endpoint.coreUnit == endpoint.coreUnit ||
          !proveSameCounter(model, phase.endpoint.counter, endpoint.counter))
        continue;
      if (!phase.coversOwnCoreAccess)
        held = conditions.conjoin(held, notRuns);
      else
        phase.handedBack = true;
    }
  }
  // False entries are erased only after the loops above, so those never erase from the map they
  // iterate over. Afterwards a missing index means the phase is held on no path, which the loop
  // check relies on.
  for (auto it = state.begin(); it != state.end();) {
    if (it->second == kFalsePredicate)
      it = state.erase(it);
    else
      ++it;
  }
}

/// The acquire step of a wait running under `runs`.
void acquireAtWait(CrossCoreSyncModel &model, Operation *op,
                   const SyncEndpoint &endpoint, PredicateId runs,
                   OwnershipState &state) {
  ControlPredicateAlgebra &conditions = model.conditions;
  // Only an overlap in paths is a conflict: two waits on one counter under c and under not c both
  // open a phase without a report.
  for (auto &[index, held] : state) {
    const OwnershipPhase &phase = model.phases[index];
    if (conditions.conjoin(held, runs) == kFalsePredicate ||
        phase.endpoint.coreUnit != endpoint.coreUnit ||
        !proveSameCounter(model, phase.endpoint.counter, endpoint.counter))
      continue;
    // The drain of an earlier use of the counter ends where it is acquired
    // anew.
    if (phase.handedBack && !phase.firstReleaseOp)
      held = conditions.conjoin(held, conditions.negate(runs));
    else
      reportCrossCoreError(model, op, kDuplicateAcquireMessage);
  }
  for (auto it = state.begin(); it != state.end();) {
    if (it->second == kFalsePredicate)
      it = state.erase(it);
    else
      ++it;
  }
  // The new phase is opened even after a duplicate was reported, so later arrivals still find
  // something to release. Until the first arrival replaces it, `releaser` is the waiting queue
  // itself.
  OwnershipPhase phase;
  phase.acquireOp = op;
  phase.endpoint = endpoint;
  phase.releaser = endpoint.queue();
  phase.acquireCondition = runs;
  state[model.addPhase(std::move(phase))] = runs;
}

/// The loop step of an `scf.for` or `scf.while`; the state is unchanged.
void walkLoopOwnership(CrossCoreSyncModel &model, Operation *loop,
                       PredicateId path, const OwnershipState &state) {
  ControlPredicateAlgebra &conditions = model.conditions;
  for (auto [regionIndex, region] : llvm::enumerate(loop->getRegions())) {
    PredicateId entry = path;
    if (auto forOp = dyn_cast<scf::ForOp>(loop)) {
      // A loop that may run zero times is walked under the extra fact lower bound < upper bound,
      // so what its body records holds only when an iteration happens.
      if (!conditions.isLoopEntered(forOp))
        entry = conditions.conjoin(
            path, conditions.lessThanAtom(forOp.getLowerBound(),
                                          forOp.getUpperBound()));
    } else if (auto whileOp = dyn_cast<scf::WhileOp>(loop);
               whileOp && regionIndex == 1) {
      // Region 1 of an `scf.while` runs only when its condition held, while region 0 is evaluated
      // at least once and keeps `path`. Without an entry predicate, region 1 falls back to `path`
      // as well.
      if (std::optional<PredicateId> body =
              conditions.whileEntryPredicate(whileOp))
        entry = conditions.conjoin(path, *body);
    }
    for (Block &block : region) {
      OwnershipState entryState;
      for (auto [index, held] : state)
        entryState[index] = conditions.conjoin(held, entry);
      // The body is walked once. That stands for further iterations only if the state at its end
      // equals the state at its start, which the comparison below checks. A wait before the loop
      // with its arrival inside gives true at entry and false at the backedge, and is reported.
      OwnershipState exitState =
          walkCrossCoreOwnership(model, block, entryState, entry);
      for (auto [index, held] : entryState) {
        auto it = exitState.find(index);
        PredicateId atBackedge =
            it == exitState.end() ? kFalsePredicate : it->second;
        // A drain the other core primed anew before the loop ends at the
        // loop's first wait on its ID: a use of the ID that begins there.
        const OwnershipPhase &phase = model.phases[index];
        if (atBackedge == kFalsePredicate && phase.handedBack &&
            !phase.firstReleaseOp)
          continue;
        if (atBackedge != held)
          reportCrossCoreError(model, loop, kLoopOwnershipMismatchMessage);
      }
      // Indices absent from `state` are phases opened inside the body. They do not reach the code
      // after the loop, so one that was released on some paths and is still held on others is
      // reported here.
      for (auto [index, held] : exitState) {
        (void)held;
        if (!state.count(index) && model.phases[index].firstReleaseOp)
          reportCrossCoreError(model, loop, kLoopPartialReleaseMessage);
      }
    }
  }
}

} // namespace

OwnershipState mlir::velkir::walkIfBranchOwnership(
    CrossCoreSyncModel &model, scf::IfOp ifOp, PredicateId path,
    PredicateId branchCondition, const OwnershipState &state,
    bool thenBranch) {
  ControlPredicateAlgebra &conditions = model.conditions;
  PredicateId branch = thenBranch ? branchCondition
                                  : conditions.negate(branchCondition);
  PredicateId taken = conditions.conjoin(path, branch);
  OwnershipState branchState;
  // Phases impossible on this branch are dropped. A missing else region then hands back the rest
  // unchanged, so the merge still receives the not-taken part of each phase.
  for (auto [index, held] : state) {
    PredicateId h = conditions.conjoin(held, taken);
    if (h != kFalsePredicate)
      branchState[index] = h;
  }
  Region &region = thenBranch ? ifOp.getThenRegion() : ifOp.getElseRegion();
  if (region.empty())
    return branchState;
  return walkCrossCoreOwnership(model, region.front(), std::move(branchState),
                                taken);
}

OwnershipState mlir::velkir::walkCrossCoreOwnership(CrossCoreSyncModel &model,
                                                    Block &block,
                                                    OwnershipState state,
                                                    PredicateId path) {
  // Nothing below can run on an impossible path, so the block neither opens, releases nor records
  // a phase.
  if (path == kFalsePredicate)
    return state;
  ControlPredicateAlgebra &conditions = model.conditions;
  for (Operation &op : block) {
    std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(&op);
    if (!endpoint) {
      // Recording comes before any descent, so an operation with regions gets the phases held at
      // its entry. For a `VfOp` this is the only step, as its body is not walked.
      recordHeldPhases(model, &op, state);
      if (isa<VfOp>(op))
        continue;
      if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
        PredicateId branch = conditions.conditionOf(ifOp.getCondition());
        OwnershipState merged = walkIfBranchOwnership(
            model, ifOp, path, branch, state, /*thenBranch=*/true);
        OwnershipState elseState = walkIfBranchOwnership(
            model, ifOp, path, branch, state, /*thenBranch=*/false);
        // Joining the arms restores what both kept: c or not c gives true again. A phase released
        // only in the then arm comes out held under not c, and one opened in a single arm keeps
        // that arm's condition.
        for (auto [index, held] : elseState) {
          auto [it, inserted] = merged.try_emplace(index, held);
          if (!inserted)
            it->second = conditions.disjoin(it->second, held);
        }
        state = std::move(merged);
        continue;
      }
      if (isa<scf::ForOp, scf::WhileOp>(op)) {
        walkLoopOwnership(model, &op, path, state);
        continue;
      }
      // Regions of other operations are walked in order with the state passed through, as if each
      // block ran once under the same path.
      for (Region &region : op.getRegions())
        for (Block &inner : region)
          state = walkCrossCoreOwnership(model, inner, std::move(state), path);
      continue;
    }

    PredicateId runs =
        conditions.conjoin(path, conditions.activationPredicateOf(&op));
    if (runs == kFalsePredicate)
      continue;
    if (endpoint->coreUnit == kCubeCore) {
      // The second endpoint of a pair is passed over, so the pair changes the state once, through
      // its first endpoint, where the rule is also checked.
      if (isSecondAivTwin(model, &op, *endpoint))
        continue;
      checkSecondAivRule(model, &op, *endpoint);
    }
    if (endpoint->isWait)
      acquireAtWait(model, &op, *endpoint, runs, state);
    else
      releaseAtArrival(model, &op, *endpoint, runs, state);
  }
  return state;
}

void mlir::velkir::walkFunctionOwnership(CrossCoreSyncModel &model) {
  Operation *function = model.getFunction();
  if (!function || function->getNumRegions() == 0)
    return;
  // The final state of each block is dropped, so a phase still held there raises no error in this
  // walk.
  for (Block &block : function->getRegion(0))
    walkCrossCoreOwnership(model, block, OwnershipState(), kTruePredicate);
  model.checkConditionLimit();
}
