//===- CounterLifecycle.cpp - cross-core counter lifecycle ----------------===//

#include "transforms/sync/crosscore/CounterLifecycle.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CounterEndpointSearch.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/LoopPhases.h"
#include "transforms/sync/crosscore/ValueAvailability.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Interfaces/FunctionInterfaces.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SetVector.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// A prime, its drain and the released phases between them.
struct CreditPair {
  Operation *prime = nullptr;
  Operation *drain = nullptr;
  llvm::SmallVector<uint32_t, 4> enclosed;
};

/// Whether `op`'s ancestor in `block` exists and lies strictly between
/// `after` and `before` (either bound may be null: unbounded).
bool liesBetween(Block *block, Operation *op, Operation *after,
                 Operation *before) {
  Operation *ancestor = op ? block->findAncestorOpInBlock(*op) : nullptr;
  return ancestor && (!after || after->isBeforeInBlock(ancestor)) &&
         (!before || ancestor->isBeforeInBlock(before));
}

/// The core unit that receives the Buffer first among `candidates`: the
/// only one that writes, else the only one whose first access writes
/// without reading.
std::optional<uint32_t>
decideReceiver(llvm::ArrayRef<const BufferAccess *> candidates) {
  bool writes[2] = {false, false};
  std::optional<bool> firstPlainWrite[2];
  for (const BufferAccess *access : candidates) {
    if (access->core > kCubeCore)
      continue;
    writes[access->core] |= access->writes;
    if (!firstPlainWrite[access->core])
      firstPlainWrite[access->core] = access->writes && !access->reads;
  }
  if (writes[0] != writes[1])
    return writes[1] ? kCubeCore : kVectorCore;
  bool plain[2] = {firstPlainWrite[0].value_or(false),
                   firstPlainWrite[1].value_or(false)};
  if (plain[0] != plain[1])
    return plain[1] ? kCubeCore : kVectorCore;
  return std::nullopt;
}

/// The phase of `enclosed` that first runs on `counter`, the program read
/// in order with every loop whose counters follow its induction variable
/// modulo a constant walked one iteration per residue (its selections
/// decided there, as the balance proof walks it): the core of that phase.
/// None when a phase that may run on the counter comes first undecided, or
/// when the first one runs under a branch and a later one of the other core
/// may run on the counter.
class FirstCounterPhase {
public:
  FirstCounterPhase(CrossCoreSyncModel &model, Value counter,
                    llvm::ArrayRef<uint32_t> enclosed)
      : model(model), counter(counter) {
    for (uint32_t index : enclosed) {
      const OwnershipPhase &phase = model.phases[index];
      phaseAt[phase.acquireOp] = index;
      periods.trace(phase.endpoint.counterOperand);
      for (Operation *outer = phase.acquireOp->getParentOp();
           outer && onPath.insert(outer).second; outer = outer->getParentOp())
        ;
    }
  }

  std::optional<uint32_t> find(Operation *function) {
    if (function->getNumRegions() == 0 || function->getRegion(0).empty())
      return std::nullopt;
    walkBlock(function->getRegion(0).front(), /*conditional=*/false);
    if (undecided || !first)
      return std::nullopt;
    if (firstConditional && otherCoreLater)
      return std::nullopt;
    return first;
  }

private:
  void walkBlock(Block &block, bool conditional) {
    for (Operation &op : block) {
      if (undecided)
        return;
      // Only the phases and the operations around them decide anything.
      if (!onPath.contains(&op)) {
        visit(&op, conditional);
        continue;
      }
      if (auto branch = dyn_cast<scf::IfOp>(&op)) {
        for (Region *arm : {&branch.getThenRegion(), &branch.getElseRegion()})
          if (!arm->empty())
            walkBlock(arm->front(), /*conditional=*/true);
      } else if (auto loop = dyn_cast<scf::ForOp>(&op)) {
        std::optional<LoopCycle> cycle = periods.cycleOf(loop);
        if (!cycle) {
          walkBlock(*loop.getBody(), /*conditional=*/true);
          continue;
        }
        for (unsigned k = 0, e = cycle->residues.size(); k != e; ++k) {
          facts.pushResidue(cycle->phase(loop, k));
          // Only the first iteration is sure to run.
          walkBlock(*loop.getBody(), conditional || k != 0);
          facts.popResidue();
        }
      } else {
        for (Region &region : op.getRegions())
          for (Block &nested : region)
            walkBlock(nested, /*conditional=*/true);
      }
    }
  }

  void visit(Operation *op, bool conditional) {
    auto found = phaseAt.find(op);
    if (found == phaseAt.end())
      return;
    const OwnershipPhase &phase = model.phases[found->second];
    Value picked = stripSecondAivOffset(
                       facts.chosen(stripSecondAivOffset(
                                        phase.endpoint.counterOperand)
                                        .first))
                       .first;
    bool same = proveSameCounter(model, picked, counter);
    if (!same && mayCounterBe(model, picked, counter) &&
        picked.getDefiningOp<arith::SelectOp>()) {
      if (!first)
        undecided = true;
      return;
    }
    if (!same)
      return;
    uint32_t core = phase.endpoint.coreUnit;
    if (!first) {
      first = core;
      firstConditional = conditional;
    } else if (*first != core) {
      otherCoreLater = true;
    }
  }

  CrossCoreSyncModel &model;
  Value counter;
  llvm::DenseMap<Operation *, uint32_t> phaseAt;
  /// The operations that hold a phase, at any depth.
  llvm::DenseSet<Operation *> onPath;
  LoopPeriods periods;
  ScalarFacts facts;
  std::optional<uint32_t> first;
  bool firstConditional = false;
  bool otherCoreLater = false;
  bool undecided = false;
};

} // namespace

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
    Value resourceCounter = resourceCounters.lookup(access.resource);
    if (resourceCounter && proveSameCounter(model, resourceCounter, counter))
      counterAccesses.push_back(&access);
  }

  // Pair every prime with the earliest later drain of the other core in its
  // block.
  llvm::SmallVector<CreditPair> pairs;
  llvm::DenseSet<Operation *> taken;
  for (Operation *prime : primes) {
    std::optional<SyncEndpoint> primeEndpoint = decodeSyncEndpoint(prime);
    Operation *best = nullptr;
    if (primeEndpoint &&
        proveSameCounter(model, primeEndpoint->counter, counter)) {
      for (Operation *drain : drains) {
        if (!model.consumePairStep())
          return;
        if (taken.contains(drain) || drain->getBlock() != prime->getBlock() ||
            !prime->isBeforeInBlock(drain))
          continue;
        std::optional<SyncEndpoint> drainEndpoint = decodeSyncEndpoint(drain);
        if (!drainEndpoint ||
            drainEndpoint->coreUnit == primeEndpoint->coreUnit ||
            !proveSameCounter(model, drainEndpoint->counter, counter))
          continue;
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
  for (Operation *drain : drains)
    if (!taken.contains(drain))
      reportCrossCoreError(model, drain, kDrainWithoutPrimeMessage);

  // Every released phase lies between exactly one prime and its drain.
  for (uint32_t index : releasedPhases) {
    const OwnershipPhase &phase = model.phases[index];
    CreditPair *encloser = nullptr;
    bool overlapping = false;
    for (CreditPair &pair : pairs) {
      if (!model.consumePairStep())
        return;
      Block *block = pair.prime->getBlock();
      if (!liesBetween(block, phase.acquireOp, pair.prime, nullptr) ||
          !llvm::all_of(phase.releases, [&](const PhaseRelease &release) {
            return liesBetween(block, release.op, nullptr, pair.drain);
          }))
        continue;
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
    std::optional<uint32_t> firstRunning;
    if (!pair.enclosed.empty())
      firstRunning =
          FirstCounterPhase(model, counter, pair.enclosed)
              .find(pair.prime->getParentOfType<FunctionOpInterface>());
    if (firstRunning) {
      receiver = firstRunning;
    } else if (!pair.enclosed.empty()) {
      receiver = model.phases[pair.enclosed.front()].endpoint.coreUnit;
      if (llvm::all_of(pair.enclosed, [&](uint32_t index) {
            return protectedPhases.contains(index);
          })) {
        llvm::SmallVector<const BufferAccess *> held;
        for (const BufferAccess *access : counterAccesses) {
          auto it = model.heldPhasesByOp.find(access->op);
          if (it == model.heldPhasesByOp.end())
            continue;
          if (llvm::any_of(it->second, [&](uint32_t index) {
                return llvm::is_contained(pair.enclosed, index) &&
                       model.phases[index].endpoint.coreUnit == access->core;
              }))
            held.push_back(access);
        }
        if (std::optional<uint32_t> decided = decideReceiver(held))
          receiver = decided;
      }
    } else {
      Block *block = pair.prime->getBlock();
      llvm::SmallVector<const BufferAccess *> between;
      for (const BufferAccess *access : counterAccesses)
        if (liesBetween(block, access->op, pair.prime, pair.drain))
          between.push_back(access);
      if (between.empty() ||
          llvm::any_of(between, [&](const BufferAccess *access) {
            return !proveDisjointResourceSelections(
                        model.proofState, access->tensor,
                        getResourceHandle(access->resource), {},
                        /*sharedFacts=*/false, IterationFacts(), {})
                        .proved;
          }))
        reportCrossCoreError(model, pair.prime, kNoProtectedHandoffMessage);
      receiver = decideReceiver(between);
    }
    if (receiver && primeEndpoint && primeEndpoint->coreUnit == *receiver)
      reportCrossCoreError(model, pair.prime, kWrongCreditReceiverMessage);
  }
}

//===----------------------------------------------------------------------===//
// The lifecycle of every counter
//===----------------------------------------------------------------------===//

std::optional<PredicateId> mlir::velkir::liftConditionOutOfLoops(
    ControlPredicateAlgebra &conditions,
    llvm::ArrayRef<std::pair<Operation *, PredicateId>> held,
    Operation *scope) {
  // The innermost loop around `op` that does not enclose the scope.
  auto innerLoopOutside = [&](Operation *op) -> Operation * {
    for (Operation *parent = op->getParentOp(); parent;
         parent = parent->getParentOp()) {
      if (parent->isProperAncestor(scope))
        return nullptr;
      if (isa<scf::ForOp, scf::WhileOp>(parent))
        return parent;
    }
    return nullptr;
  };
  PredicateId result = kFalsePredicate;
  llvm::DenseMap<Operation *, PredicateId> loopConditions;
  llvm::SetVector<Operation *> loops;
  for (auto [op, condition] : held) {
    Operation *loop = op ? innerLoopOutside(op) : nullptr;
    if (!loop) {
      result = conditions.disjoin(result, condition);
      continue;
    }
    PredicateId &joined =
        loopConditions.try_emplace(loop, kFalsePredicate).first->second;
    joined = conditions.disjoin(joined, condition);
    for (Operation *outer = loop; outer; outer = innerLoopOutside(outer))
      loops.insert(outer);
  }
  llvm::SmallVector<Operation *> ordered(loops.begin(), loops.end());
  orderByNestingDepth(ordered);
  for (Operation *loop : ordered) {
    PredicateId h = loopConditions.lookup(loop);
    PredicateId lifted = h;
    if (auto forOp = dyn_cast<scf::ForOp>(loop)) {
      std::optional<PredicateId> projected =
          conditions.projectOntoLoop(h, forOp);
      if (!projected)
        return std::nullopt;
      lifted = *projected;
    } else if (!isPredicateAvailableAt(conditions, h, loop)) {
      return std::nullopt;
    }
    if (Operation *outer = innerLoopOutside(loop)) {
      PredicateId &joined =
          loopConditions.try_emplace(outer, kFalsePredicate).first->second;
      joined = conditions.disjoin(joined, lifted);
    } else {
      result = conditions.disjoin(result, lifted);
    }
  }
  return result;
}

namespace {

/// The ancestor of `op` in `block` reached through `scf.if` operations
/// only; null when another operation, or no ancestor, is on the way.
Operation *climbThroughBranches(Operation *op, Block *block) {
  while (op && op->getBlock() != block) {
    Operation *parent = op->getParentOp();
    if (!isa_and_nonnull<scf::IfOp>(parent))
      return nullptr;
    op = parent;
  }
  return op;
}

/// Whether `op` may run no earlier than `reference`: unless both lie, through
/// `scf.if` operations only, in one block as different operations with `op`
/// first.
bool mayNotPrecede(Operation *op, Operation *reference) {
  Block *block = findCommonAncestorBlock(op->getBlock(), reference->getBlock());
  Operation *mine = climbThroughBranches(op, block);
  Operation *theirs = climbThroughBranches(reference, block);
  if (!mine || !theirs || mine == theirs)
    return true;
  return !mine->isBeforeInBlock(theirs);
}

/// The lifecycle check of one function.
class CounterLifecycleCheck {
public:
  CounterLifecycleCheck(CrossCoreSyncModel &model, Operation *function,
                        llvm::ArrayRef<BufferAccess> accesses,
                        const llvm::MapVector<Value, Value> &resourceCounters)
      : model(model), conditions(model.conditions), function(function),
        accesses(accesses), resourceCounters(resourceCounters) {}

  void run();

private:
  /// An access of the list and the paths on which a phase is held over it.
  using HeldAccess = std::pair<Operation *, PredicateId>;

  /// Fills the per-phase and per-resource access lists and the stray-write
  /// set.
  void buildIndex();
  /// Whether the counter of `resource` is the current counter.
  bool isCounted(Value resource);
  /// Whether `access` is a protected access of phase `index`.
  bool isProtected(uint32_t index, const BufferAccess &access);
  /// The release check of every phase; fills `releaseOps`.
  void verifyReleases();
  /// The checks of the current counter; false when the budget ran out.
  bool verifyCounter();
  /// Whether the empty paths of phase `index` are served by earlier peer
  /// handoffs on the current counter that publish for it; none when the
  /// budget ran out.
  std::optional<bool> acceptsRendezvousHandoff(uint32_t index);
  /// Reports the unprotected released phases that are no half of a
  /// completed local rendezvous.
  void verifyRendezvousPairs();

  CrossCoreSyncModel &model;
  ControlPredicateAlgebra &conditions;
  Operation *function;
  llvm::ArrayRef<BufferAccess> accesses;
  const llvm::MapVector<Value, Value> &resourceCounters;

  /// Per phase, the positions in `accesses` of the accesses it is held over.
  llvm::DenseMap<uint32_t, llvm::SmallVector<unsigned, 4>> accessesByPhase;
  /// Per counted resource, the positions of its accesses.
  llvm::MapVector<Value, llvm::SmallVector<unsigned, 4>> accessesByResource;
  /// The writes outside their version, by operation, resource and Tensor.
  llvm::DenseSet<std::tuple<Operation *, Value, Value>> strayWrites;
  /// The arrivals that end some phase.
  llvm::DenseSet<Operation *> releaseOps;

  /// The counter being checked and what was gathered for it.
  Value counter;
  llvm::DenseMap<Value, bool> countedResources;
  llvm::SmallVector<uint32_t> releasedPhases;
  llvm::SmallVector<Operation *> unmatchedWaits;
  llvm::DenseSet<uint32_t> protectedPhases;
};

void CounterLifecycleCheck::buildIndex() {
  for (auto [position, access] : llvm::enumerate(accesses)) {
    auto held = model.heldPhasesByOp.find(access.op);
    if (held == model.heldPhasesByOp.end())
      continue;
    for (uint32_t index : held->second)
      accessesByPhase[index].push_back(position);
  }
  for (auto [position, access] : llvm::enumerate(accesses))
    if (resourceCounters.count(access.resource))
      accessesByResource[access.resource].push_back(position);
  for (const BufferAccess &write : model.strayVersionWrites)
    strayWrites.insert({write.op, write.resource, write.tensor});
}

bool CounterLifecycleCheck::isCounted(Value resource) {
  auto [entry, inserted] = countedResources.try_emplace(resource, false);
  if (inserted) {
    Value resourceCounter = resourceCounters.lookup(resource);
    entry->second =
        resourceCounter && proveSameCounter(model, resourceCounter, counter);
  }
  return entry->second;
}

bool CounterLifecycleCheck::isProtected(uint32_t index,
                                        const BufferAccess &access) {
  if (access.core != model.phases[index].endpoint.coreUnit ||
      !isCounted(access.resource))
    return false;
  Value held = resolvePhaseCounterForAccess(model, index, access);
  return held && proveSameCounter(model, held, counter);
}

void CounterLifecycleCheck::verifyReleases() {
  for (const OwnershipPhase &phase : model.phases) {
    PredicateId released = kFalsePredicate;
    for (const PhaseRelease &release : phase.releases) {
      releaseOps.insert(release.op);
      released = conditions.disjoin(released, release.condition);
    }
    if (!phase.retained && phase.firstReleaseOp &&
        !conditions.implies(phase.acquireCondition, released))
      reportCrossCoreError(model, phase.acquireOp, kUnreleasedAcquireMessage);
  }
}

std::optional<bool>
CounterLifecycleCheck::acceptsRendezvousHandoff(uint32_t index) {
  const OwnershipPhase &own = model.phases[index];
  if (own.releases.empty())
    return false;
  // The paths on which this phase consumes a publication whose condition is
  // not settled where it is published.
  PredicateId unsettled = kFalsePredicate;
  for (unsigned position : accessesByPhase.lookup(index)) {
    const BufferAccess &access = accesses[position];
    if (!isCounted(access.resource))
      continue;
    if (access.writes && access.core == own.endpoint.coreUnit &&
        model.heldCondition(access.op, index) != kFalsePredicate)
      return false;
    for (Operation *ancestor = access.op; ancestor && ancestor != function;
         ancestor = ancestor->getParentOp())
      if (model.unsettledPublicationOps.contains(ancestor))
        unsettled = conditions.disjoin(unsettled,
                                       conditions.enclosingFactsOf(ancestor));
  }
  PredicateId uncovered = own.acquireCondition;
  PredicateId settledPaths =
      conditions.conjoin(own.acquireCondition, conditions.negate(unsettled));
  for (uint32_t peerIndex : llvm::reverse(releasedPhases)) {
    if (peerIndex == index)
      continue;
    const OwnershipPhase &peer = model.phases[peerIndex];
    PredicateId both = conditions.conjoin(uncovered, peer.acquireCondition);
    if (both == kFalsePredicate)
      continue;
    if (!model.consumePairStep())
      return std::nullopt;
    // The peer acquires before this phase in a block both reach through
    // branches only.
    Block *block = findCommonAncestorBlock(peer.acquireOp->getBlock(),
                                           own.acquireOp->getBlock());
    if (!block)
      return false;
    Operation *peerAnchor = climbThroughBranches(peer.acquireOp, block);
    Operation *ownAnchor = climbThroughBranches(own.acquireOp, block);
    if (!peerAnchor || !ownAnchor || peerAnchor == ownAnchor ||
        !peerAnchor->isBeforeInBlock(ownAnchor))
      return false;
    if (peer.endpoint.coreUnit == own.endpoint.coreUnit ||
        !proveSameCounter(model, peer.endpoint.counter, own.endpoint.counter) ||
        peer.releases.empty() ||
        llvm::any_of(peer.releases, [&](const PhaseRelease &release) {
          return conditions.conjoin(release.condition, both) !=
                     kFalsePredicate &&
                 mayNotPrecede(release.op, own.acquireOp);
        }))
      return false;
    // The peer writes the Buffer under its phase on every path it shares
    // with this one.
    llvm::SmallVector<HeldAccess> writes;
    for (unsigned position : accessesByPhase.lookup(peerIndex)) {
      const BufferAccess &access = accesses[position];
      if (!access.writes || access.core != peer.endpoint.coreUnit ||
          !isCounted(access.resource))
        continue;
      Value selected = resolveCounterForTensor(
          model, peer.endpoint.counter, access.tensor, access.resource, 0);
      if (!selected || !proveSameCounter(model, selected, counter))
        continue;
      PredicateId heldThere = model.heldCondition(access.op, peerIndex);
      if (heldThere != kFalsePredicate && settledPaths != kFalsePredicate &&
          strayWrites.contains({access.op, access.resource, access.tensor}))
        return false;
      writes.push_back({access.op, heldThere});
    }
    std::optional<PredicateId> written =
        liftConditionOutOfLoops(conditions, writes, peer.acquireOp);
    if (!written || conditions.conjoin(both, conditions.negate(*written)) !=
                        kFalsePredicate)
      return false;
    uncovered =
        conditions.conjoin(uncovered, conditions.negate(peer.acquireCondition));
    if (uncovered == kFalsePredicate)
      return true;
  }
  return false;
}

void CounterLifecycleCheck::verifyRendezvousPairs() {
  llvm::MapVector<Block *, llvm::SmallVector<uint32_t, 4>> byBlock;
  for (uint32_t index : releasedPhases) {
    // A drain hands over nothing by design: it only keeps the counter's
    // endpoints alternating.
    Operation *acquire = model.phases[index].acquireOp;
    if (!acquire->hasAttr(attr::kSyncDrain))
      byBlock[acquire->getBlock()].push_back(index);
  }
  for (auto &[block, group] : byBlock) {
    for (auto [position, index] : llvm::enumerate(group)) {
      if (protectedPhases.contains(index))
        continue;
      const OwnershipPhase &phase = model.phases[index];
      size_t partnerPosition = position ^ 1;
      if (partnerPosition >= group.size()) {
        reportCrossCoreError(model, phase.acquireOp, kNoRendezvousPeerMessage);
        continue;
      }
      const OwnershipPhase &partner = model.phases[group[partnerPosition]];
      const OwnershipPhase &earlier =
          position < partnerPosition ? phase : partner;
      const OwnershipPhase &later =
          position < partnerPosition ? partner : phase;
      Operation *earlierRelease =
          earlier.firstReleaseOp
              ? block->findAncestorOpInBlock(*earlier.firstReleaseOp)
              : nullptr;
      bool completed = protectedPhases.contains(group[partnerPosition]) &&
                       phase.endpoint.coreUnit != partner.endpoint.coreUnit &&
                       proveSameCounter(model, phase.endpoint.counter,
                                        partner.endpoint.counter) &&
                       earlierRelease &&
                       earlierRelease->isBeforeInBlock(later.acquireOp);
      if (!completed)
        reportCrossCoreError(model, phase.acquireOp,
                             kIncompleteRendezvousMessage);
    }
  }
}

bool CounterLifecycleCheck::verifyCounter() {
  countedResources.clear();
  releasedPhases.clear();
  unmatchedWaits.clear();
  protectedPhases.clear();

  // The phases on the counter: the released ones with their handoff test,
  // the others waits without a partner. The rendezvous search of a phase
  // looks at the released phases before it.
  for (auto [index, phase] : llvm::enumerate(model.phases)) {
    if (!model.consumePairStep())
      return false;
    if (!mayCounterBe(model, phase.endpoint.counter, counter))
      continue;
    if (!phase.firstReleaseOp) {
      unmatchedWaits.push_back(phase.acquireOp);
      continue;
    }
    releasedPhases.push_back(index);
    llvm::SmallVector<HeldAccess> held;
    for (unsigned position : accessesByPhase.lookup(index)) {
      const BufferAccess &access = accesses[position];
      if (isProtected(index, access))
        held.push_back({access.op, model.heldCondition(access.op, index)});
    }
    if (held.empty())
      continue;
    protectedPhases.insert(index);
    PredicateId accessed = kFalsePredicate;
    for (const HeldAccess &entry : held)
      accessed = conditions.disjoin(accessed, entry.second);
    if (std::optional<PredicateId> lifted =
            liftConditionOutOfLoops(conditions, held, phase.acquireOp))
      accessed = *lifted;
    if (phase.retained || accessed == kFalsePredicate ||
        conditions.conjoin(phase.acquireCondition,
                           conditions.negate(accessed)) == kFalsePredicate)
      continue;
    std::optional<bool> accepted = acceptsRendezvousHandoff(index);
    if (!accepted)
      return false;
    if (!*accepted)
      reportCrossCoreError(model, phase.acquireOp, kEmptyHandoffPathMessage);
  }

  llvm::SmallVector<Operation *> unmatchedArrivals;
  collectCounterArrivals(releaseOps, model, function, counter,
                         unmatchedArrivals);
  verifyRendezvousPairs();

  if (counter.getDefiningOp<SyncResourceOp>()) {
    for (Operation *arrival : unmatchedArrivals)
      reportCrossCoreError(model, arrival, kLogicalUnmatchedArrivalMessage);
    for (Operation *wait : unmatchedWaits)
      reportCrossCoreError(model, wait, kLogicalUnmatchedWaitMessage);
  } else if (getConstantIntThroughCasts(counter)) {
    // Only the accesses of this counter's resources go to the credits.
    llvm::SmallVector<unsigned> positions;
    for (const auto &[resource, list] : accessesByResource)
      if (isCounted(resource))
        positions.append(list.begin(), list.end());
    llvm::sort(positions);
    llvm::SmallVector<BufferAccess> counted;
    for (unsigned position : positions)
      counted.push_back(accesses[position]);
    verifyCounterCredits(model, counter, unmatchedArrivals, unmatchedWaits,
                         releasedPhases, protectedPhases, counted,
                         resourceCounters);
  } else {
    reportCrossCoreError(model, function, kUnallocatedCounterMessage);
  }
  return true;
}

void CounterLifecycleCheck::run() {
  buildIndex();
  verifyReleases();
  for (Value distinct : collectDistinctCounters(model, resourceCounters)) {
    counter = distinct;
    if (!verifyCounter())
      return;
  }
}

} // namespace

void mlir::velkir::verifyCrossCoreCounterLifecycle(
    CrossCoreSyncModel &model, Operation *function,
    llvm::ArrayRef<BufferAccess> accesses,
    const llvm::MapVector<Value, Value> &resourceCounters) {
  CounterLifecycleCheck(model, function, accesses, resourceCounters).run();
  // A false node of an exhausted table does not mean "never": refuse.
  model.checkConditionLimit();
}
