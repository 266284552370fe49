//===- OwnershipVersions.cpp - ownership versions of a plan ---------------===//

#include "transforms/sync/crosscore/OwnershipVersions.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/OwnershipContinuations.h"
#include "transforms/sync/crosscore/PublicationSearch.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"

#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

// Splits the accesses of one resource group into an ordered list of ownership versions. The
// boundary analysis builds the access tree and the peer lists, derives from them the shared loops
// entered before an owner, and only then runs the recursive collector. The collector gives an
// accessing operation a version of its own and folds the versions nested in an if, for or while
// into one where the proofs allow it; otherwise it passes them on one by one. All steps share the
// plan, above all its predicate algebra and `ownershipWitness`, which names an unproved operation
// and becomes an error only at the end.
bool mlir::velkir::isZeroTripLoop(scf::ForOp forOp) {
  std::optional<int64_t> lower =
      getConstantIntThroughCasts(forOp.getLowerBound());
  std::optional<int64_t> upper =
      getConstantIntThroughCasts(forOp.getUpperBound());
  std::optional<int64_t> step = getConstantIntThroughCasts(forOp.getStep());
  // A bound or step that is not a known constant gives false, so such a loop counts as one that
  // may run. Bounds 4 to 4 with step 1 give true, 0 to 4 give false.
  return lower && upper && step && *step > 0 && *lower >= *upper;
}

/// Whether the `scf.if` arms around `op` contradict each other, so that it
/// never runs. Asked only of an operation under two such arms or more: one
/// alone is decided without new atoms, and the plan's atoms keep the order
/// the access predicates give them.
static bool isUnderContradiction(CrossCoreHandoffPlan &plan, Operation *op) {
  return plan.predicates.countEnclosingArms(op) > 1 &&
         plan.predicates.enclosingFactsOf(op) == kFalsePredicate;
}

/// The version folded from the `nested` versions of `op`, with its sites
/// still to be filled.
static OwnershipVersion summarize(llvm::ArrayRef<OwnershipVersion> nested,
                                  Operation *op) {
  OwnershipVersion summary;
  // Needs a non-empty list. Core and tensor come from the first version alone, which is why
  // callers fold only after `phasesContinueAlike` has accepted the whole list.
  summary.core = nested.front().core;
  summary.tensor = nested.front().tensor;
  summary.acquireOperation = summary.releaseOperation = op;
  for (const OwnershipVersion &version : nested) {
    // Endpoints are kept once, selections are all kept: two versions with the same endpoint and
    // accesses a and b give one endpoint and the selections a, b. `mergeable` is left to the
    // caller as well.
    for (const CoreEndpoint &endpoint : version.endpoints)
      if (!llvm::is_contained(summary.endpoints, endpoint))
        summary.endpoints.push_back(endpoint);
    summary.selections.append(version.selections.begin(),
                              version.selections.end());
  }
  return summary;
}

/// The one site of a summarized loop.
static OwnershipAccessSite loopSite(llvm::ArrayRef<OwnershipVersion> nested,
                                    Operation *op, Value tensor,
                                    Operation *loop, PredicateId guard) {
  OwnershipAccessSite site;
  site.acquireOperation = site.releaseOperation = op;
  site.tensor = tensor;
  // The loop is entered through its first nested site and left through its last. With endpoint A
  // in the first version and B in the last, the site acquires at A and releases at B. Both lookups
  // need non-empty site lists, see `allHaveSites`.
  site.acquireEndpoint = nested.front().sites.front().acquireEndpoint;
  site.releaseEndpoint = nested.back().sites.back().releaseEndpoint;
  site.loop = loop;
  site.guard = guard;
  return site;
}

/// Whether every nested version has a site (summaries need the first and
/// the last one).
static bool allHaveSites(llvm::ArrayRef<OwnershipVersion> nested) {
  return llvm::all_of(nested, [](const OwnershipVersion &version) {
    return !version.sites.empty();
  });
}

llvm::SmallVector<OwnershipVersion>
mlir::velkir::collectOwnershipVersions(CrossCoreHandoffPlan &plan,
                                       Block &block) {
  ControlPredicateAlgebra &algebra = plan.predicates;
  llvm::SmallVector<OwnershipVersion> result;
  auto appendEach = [&](llvm::MutableArrayRef<OwnershipVersion> nested) {
    appendOwnershipPhases(plan, result, nested);
  };
  for (Operation &k : block) {
    Operation *op = &k;
    if (auto forOp = dyn_cast<scf::ForOp>(op); forOp && isZeroTripLoop(forOp))
      continue;
    auto listed = plan.accessesByOperation.find(op);
    // An operation that never runs (under contradicting branches) takes no
    // part in any handoff.
    bool accesses =
        listed != plan.accessesByOperation.end() && !listed->second.empty();
    if ((accesses || op->getNumRegions() != 0) &&
        isUnderContradiction(plan, op))
      continue;
    if (listed != plan.accessesByOperation.end() && !listed->second.empty()) {
      const auto &list = listed->second;
      const BufferAccess *first = list.front();
      if (plan.resources.size() > 1)
        for (const BufferAccess *other : llvm::drop_begin(list))
          if (!proveResourceAccessEquality(plan.getAccessEquality(),
                                           first->tensor, other->tensor, {},
                                           /*sharedFacts=*/true,
                                           IterationFacts(), {})
                   .proved)
            plan.ownershipWitness = op;
      OwnershipVersion version;
      version.core = first->core;
      version.tensor = first->tensor;
      version.acquireOperation = version.releaseOperation = op;
      version.endpoints.push_back(first->endpoint());
      version.selections.append(list.begin(), list.end());
      OwnershipAccessSite site;
      site.acquireOperation = site.releaseOperation = op;
      site.tensor = first->tensor;
      site.acquireEndpoint = site.releaseEndpoint = first->endpoint();
      version.sites.push_back(site);
      version.mergeable = true;
      appendOwnershipPhase(plan, result, version);
      continue;
    }
    if (isa<VfOp>(op) || op->getNumRegions() == 0)
      continue;
    llvm::SmallVector<OwnershipVersion> nested;
    for (Region &region : op->getRegions()) {
      if (!isRegionPossiblyExecuted(region))
        continue;
      for (Block &inner : region) {
        llvm::SmallVector<OwnershipVersion> found =
            collectOwnershipVersions(plan, inner);
        nested.append(found.begin(), found.end());
      }
    }
    if (nested.empty())
      continue;
    const OwnershipVersion &head = nested.front();
    bool alike = phasesContinueAlike(nested, head, plan);
    bool available = plan.isResourceValueAvailableAt(head.tensor, op);
    if (!allHaveSites(nested)) {
      appendEach(nested);
      continue;
    }

    if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
      if (!alike) {
        appendEach(nested);
        continue;
      }
      OwnershipVersion summary = summarize(nested, op);
      PredicateId any = kFalsePredicate;
      for (const OwnershipVersion &version : nested)
        for (const OwnershipAccessSite &site : version.sites) {
          summary.sites.push_back(site);
          any = algebra.disjoin(any, plan.accessPredicateOf(site));
        }
      summary.mergeable = algebra.implies(algebra.enclosingFactsOf(op), any);
      appendOwnershipPhase(plan, result, summary);
      continue;
    }

    if (auto forOp = dyn_cast<scf::ForOp>(op)) {
      if (!alike || !available) {
        appendEach(nested);
        continue;
      }
      PredicateId any = kFalsePredicate;
      for (const OwnershipVersion &version : nested)
        for (const OwnershipAccessSite &site : version.sites)
          any = algebra.disjoin(any, plan.accessPredicateOf(site));
      std::optional<PredicateId> guard = algebra.projectOntoLoop(any, forOp);
      if (!guard) {
        if (!algebra.selectsSingleIteration(any, forOp) ||
            findPrecedingPublication(plan, result, nested, op, any))
          guard = any;
      }
      if (!guard) {
        appendEach(nested);
        continue;
      }
      OwnershipVersion summary = summarize(nested, op);
      summary.sites.push_back(loopSite(nested, op, head.tensor, op, *guard));
      summary.mergeable = algebra.implies(algebra.enclosingFactsOf(op), *guard);
      appendOwnershipPhase(plan, result, summary);
      continue;
    }

    if (auto whileOp = dyn_cast<scf::WhileOp>(op)) {
      Operation *firstAcquire = head.sites.front().acquireOperation;
      std::optional<PredicateId> entry;
      if (whileOp.getBefore().front().findAncestorOpInBlock(*firstAcquire))
        entry = kTruePredicate;
      else
        entry = algebra.whileEntryPredicate(whileOp);
      // The accesses of the body under a condition every iteration
      // decides alike and that can be rebuilt before the loop (a test of
      // the sub-block id) hand over around the whole loop under it.
      std::optional<PredicateId> guard;
      if (nested.size() == 1 && head.mergeable) {
        guard = kTruePredicate;
      } else if (nested.size() == 1) {
        PredicateId any = kFalsePredicate;
        for (const OwnershipAccessSite &site : head.sites)
          any = algebra.disjoin(any, plan.accessPredicateOf(site));
        if (plan.isPredicateAvailableAt(any, op))
          guard = any;
      }
      if (guard) {
        if (alike && available && entry) {
          OwnershipVersion summary = summarize(nested, op);
          bool always = *entry == kTruePredicate && *guard == kTruePredicate;
          summary.sites.push_back(loopSite(nested, op, head.tensor,
                                           always ? nullptr : op, *guard));
          summary.mergeable = always;
          appendOwnershipPhase(plan, result, summary);
          continue;
        }
        if (alike && available)
          plan.ownershipWitness = op;
        appendEach(nested);
        continue;
      }
      if (alike && available)
        plan.ownershipWitness = op;
      appendEach(nested);
      continue;
    }

    appendEach(nested);
  }
  return result;
}

bool CrossCoreHandoffPlan::analyzeOwnershipBoundaries() {
  auto *body = function->getNumRegions() ? &function->getRegion(0) : nullptr;
  if (!body || body->empty())
    return true;
  Block &entry = body->front();

  uint32_t root = buildAccessTree(entry);
  findInertPeers(root);
  PeerState state;
  state.cube.push_back({nullptr, nullptr});
  state.vector.push_back({nullptr, nullptr});
  propagatePeerPredecessors(root, state);

  // Loops both cores use that an owner's peer leaves before the owner. A
  // function without such a loop has none to find, however long its peer
  // lists are.
  bool sharedLoops = llvm::any_of(structure.nodes, [](const AccessTreeNode &n) {
    return isa_and_nonnull<scf::ForOp, scf::WhileOp>(n.op) &&
           n.coreMask == (kCubeAccessMask | kVectorAccessMask);
  });
  for (auto &[accessOp, peerEntry] : predecessors)
    for (const PeerPair &peer : peerEntry.peers) {
      if (!sharedLoops)
        break;
      for (Operation *p = peer.first; p && p != function;
           p = p->getParentOp()) {
        // A loop already in the set needs no second test (many accesses
        // name the same loop among their peers).
        if (!isa<scf::ForOp, scf::WhileOp>(p) ||
            loopsEnteredBeforeOwner.contains(p) ||
            p->isProperAncestor(accessOp))
          continue;
        auto node = structure.nodeIndex.find(p);
        if (node == structure.nodeIndex.end() ||
            structure.nodes[node->second].coreMask !=
                (kCubeAccessMask | kVectorAccessMask))
          continue;
        Block *block =
            findCommonAncestorBlock(p->getBlock(), accessOp->getBlock());
        Operation *l = block ? block->findAncestorOpInBlock(*p) : nullptr;
        Operation *x = block ? block->findAncestorOpInBlock(*accessOp) : nullptr;
        if (l && x && l != x && l->isBeforeInBlock(x))
          loopsEnteredBeforeOwner.insert(p);
      }
    }

  versions = collectOwnershipVersions(*this, entry);
  analyzeConsumerContinuations();

  // Every answer of an exhausted algebra is meaningless.
  if (predicates.exhausted()) {
    function->emitError() << kOwnershipNodeLimitMessage;
    return false;
  }
  if (ownershipWitness) {
    InFlightDiagnostic diag =
        ownershipWitness->emitError() << kNoOwnershipBoundaryMessage;
    if (!resources.empty())
      diag.attachNote() << "selected resource: " << resources.front();
    // An scf.while whose test on entry the planner cannot state before the
    // loop (an unsigned comparison, a test of values the loop computes).
    if (auto whileOp = dyn_cast<scf::WhileOp>(ownershipWitness);
        whileOp && !predicates.whileEntryPredicate(whileOp))
      diag.attachNote()
          << "whether this loop's body runs cannot be decided before it: "
             "write its test as a signed comparison (arith.cmpi slt, sle, "
             "sgt or sge) of its operands and values defined before it";
    return false;
  }
  for (auto [v, version] : llvm::enumerate(versions))
    for (const BufferAccess *access : version.selections)
      lastVersionOfSelection[access->op] = v;
  return true;
}
