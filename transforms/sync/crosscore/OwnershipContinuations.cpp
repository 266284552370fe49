//===- OwnershipContinuations.cpp - when ownership stays with one core ----===//

#include "transforms/sync/crosscore/OwnershipContinuations.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/LoopCarriedIdentity.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirOps.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/DenseSet.h"

#include <optional>
#include <utility>

using namespace mlir;
using namespace mlir::velkir;

/// The ancestor of `op` (or `op`) in `block`, or null.
static Operation *ancestorIn(Block *block, Operation *op) {
  return block && op ? block->findAncestorOpInBlock(*op) : nullptr;
}

namespace {
/// The common block of two operations and every block around it, with the
/// ancestors of both operations in each, so that the common block of a
/// third operation with the two is found by walking up from it alone.
class CommonScope {
public:
  CommonScope(Operation *first, Operation *second) {
    Block *common =
        findCommonAncestorBlock(first->getBlock(), second->getBlock());
    for (Block *block = common; block;) {
      blocks.push_back(block);
      Operation *parent = block->getParentOp();
      block = parent ? parent->getBlock() : nullptr;
    }
    if (common) {
      firstInCommon = common->findAncestorOpInBlock(*first);
      secondInCommon = common->findAncestorOpInBlock(*second);
    }
  }

  /// The level (0: the common block) of the common block of `op` with the
  /// two operations and the ancestor of `op` in it; none when there is no
  /// such block.
  std::optional<std::pair<unsigned, Operation *>> locate(Operation *op) const {
    for (Operation *p = op; p; p = p->getParentOp()) {
      Block *block = p->getBlock();
      if (!block)
        return std::nullopt;
      for (auto [level, held] : llvm::enumerate(blocks))
        if (held == block)
          return std::make_pair(static_cast<unsigned>(level), p);
    }
    return std::nullopt;
  }

  /// The ancestors of the first and the second operation in the block at
  /// `level`: above the common block, both are the operation holding the
  /// block below.
  Operation *firstAt(unsigned level) const {
    return level == 0 ? firstInCommon : blocks[level - 1]->getParentOp();
  }
  Operation *secondAt(unsigned level) const {
    return level == 0 ? secondInCommon : blocks[level - 1]->getParentOp();
  }

  /// The common block (level 0), or null.
  Block *common() const { return blocks.empty() ? nullptr : blocks.front(); }

private:
  llvm::SmallVector<Block *, 8> blocks;
  Operation *firstInCommon = nullptr;
  Operation *secondInCommon = nullptr;
};

/// A plain peer of the earlier access that may shadow a loop, with what the
/// shadow test asks of it once per search instead of once per loop.
struct ShadowCandidate {
  Operation *access = nullptr;
  /// The common scope of the peer and the earlier access, once needed.
  std::optional<CommonScope> scope;
  /// Whether the earlier access's condition implies the peer's, once asked.
  std::optional<bool> implied;
  /// The ancestor of the peer in the common block of the two accesses of
  /// the search (null: none), once asked; see `searchContinuation`.
  std::optional<Operation *> inCommon;
};
} // namespace

/// The continuation of the given status (see `ContinuationResult`).
static ContinuationResult continuationOf(int32_t status, Operation *witness) {
  switch (status) {
  case 1:
    return {1,
            "distinct consumption continuations of a repeating peer "
            "publication",
            witness};
  case 2:
    return {2,
            "publication and consumption have no common structured "
            "continuation",
            witness};
  default:
    return {0, "no peer handoff within this ownership continuation", nullptr};
  }
}

/// The continuation from the access `x` to the later access `y`.
static ContinuationResult searchContinuation(CrossCoreHandoffPlan &plan,
                                             Operation *x, Operation *y) {
  ContinuationResult continues = continuationOf(0, nullptr);
  ControlPredicateAlgebra &algebra = plan.predicates;
  // Only the peers that carry a loop can continue differently; plain peers
  // are many (the peer lists grow with every region the peers may skip)
  // and only the ones of `x` matter, to shadow a loop. The loop peers of
  // `x` are decided first, then those of `y`. A loop both name is decided
  // twice the same way (the second time from what the first remembered),
  // so the lists are not merged.
  llvm::ArrayRef<PeerPair> peersOfX, peersOfY;
  if (auto found = plan.predecessors.find(x); found != plan.predecessors.end())
    peersOfX = found->second.peers;
  if (auto found = plan.predecessors.find(y); found != plan.predecessors.end())
    peersOfY = found->second.peers;
  auto isLoopPeer = [](const PeerPair &pair) { return pair.second != nullptr; };
  if (llvm::none_of(peersOfX, isLoopPeer) &&
      llvm::none_of(peersOfY, isLoopPeer))
    return continues;

  llvm::SmallVector<ShadowCandidate, 4> shadows;
  for (const PeerPair &peer : peersOfX)
    if (peer.first && !peer.second)
      shadows.push_back({peer.first, std::nullopt, std::nullopt, std::nullopt});
  CommonScope scope(x, y);
  // The operations around `x` and `y` (each included), for the loops that
  // hold them.
  llvm::SmallVector<Operation *, 8> around;
  for (Operation *op : {x, y})
    for (Operation *p = op; p; p = p->getParentOp())
      around.push_back(p);
  // Whether the conditions of `x` and `y` can hold together, once asked.
  std::optional<bool> jointlyActive;
  // A loop that separates `x` from `y` (status 1), when the two can run
  // together.
  auto repeatsApart =
      [&](Operation *loop) -> std::optional<ContinuationResult> {
    if (!jointlyActive)
      jointlyActive =
          algebra.conjoin(algebra.activationPredicateOf(x),
                          algebra.activationPredicateOf(y)) != kFalsePredicate;
    if (!*jointlyActive)
      return std::nullopt;
    return continuationOf(1, loop);
  };

  // The answer `loop` decides, if any.
  auto decide = [&](Operation *loop) -> std::optional<ContinuationResult> {
    if (!loop || llvm::is_contained(around, loop))
      return std::nullopt;
    // A plain peer access after the loop that runs whenever `x` runs
    // shadows the loop.
    bool shadowed = llvm::any_of(shadows, [&](ShadowCandidate &shadow) {
      Operation *a = shadow.access;
      if (loop->isAncestor(a))
        return false;
      if (!shadow.scope)
        shadow.scope.emplace(a, x);
      std::optional<std::pair<unsigned, Operation *>> place =
          shadow.scope->locate(loop);
      if (!place)
        return false;
      Operation *l = place->second, *ap = shadow.scope->firstAt(place->first),
                *xp = shadow.scope->secondAt(place->first);
      if (!ap || !xp || l == ap || !l->isBeforeInBlock(ap))
        return false;
      if (ap != xp && !ap->isBeforeInBlock(xp))
        return false;
      if (!shadow.implied)
        shadow.implied = algebra.implies(algebra.activationPredicateOf(x),
                                         algebra.activationPredicateOf(a));
      return *shadow.implied;
    });
    if (shadowed)
      return std::nullopt;
    std::optional<std::pair<unsigned, Operation *>> place = scope.locate(loop);
    if (!place)
      return continuationOf(2, loop);
    // Above the common block of `x` and `y` both lie in one operation.
    Operation *l = place->second, *xp = scope.firstAt(place->first),
              *yp = scope.secondAt(place->first);
    if (!xp || !yp || l == xp || l == yp || !l->isBeforeInBlock(xp) || xp == yp)
      return std::nullopt;
    return repeatsApart(loop);
  };

  // The lists of loops that may be skipped are long (one loop peer per
  // earlier loop of a sequence), and most of their loops decide nothing.
  // `decide` answers only for a loop `l` outside `around` that
  //  - lies in no block around `x` and `y` (status 2), or
  //  - has an ancestor `p` in the common block B of `x` and `y` before
  //    their ancestors `xp` != `yp` there, `p` being neither (status 1);
  // above B both accesses lie in one operation, so a loop located there
  // decides nothing, whether shadowed or not. Such a loop `p` is
  // shadowed exactly by the plain peers `a` of `x` whose condition `x`'s
  // implies and whose ancestor `ap` in B (the operation holding both `a`
  // and `x`, or `a`'s own ancestor in B when their common block is B) lies
  // after `p` and not after `xp`: `a`'s common scope with `x` places `l`
  // at B then (no block inside `p` holds `x`), and a peer without an
  // ancestor in B places `l` at the operation of B's block holding `x`,
  // which no ancestor of `a` there can both follow and precede. `quick`
  // decides these cases from positions in B; every other loop takes
  // `decide`. A loop peer is the marker of a loop of the access tree, an
  // operation of the function's body as `x` and `y` are, so the body's
  // block, which is around B, holds an ancestor of it: a loop outside B
  // lies in a block around B. A loop around `x` or `y` (`around`) has
  // `xp` or `yp` as its ancestor in B, or lies outside B.
  Block *common = scope.common();
  Operation *xInCommon = scope.firstAt(0), *yInCommon = scope.secondAt(0);
  bool inFunction = common && plan.function->isProperAncestor(x) &&
                    plan.function->isProperAncestor(y);
  auto quick = [&](Operation *loop) -> std::optional<ContinuationResult> {
    if (!inFunction)
      return decide(loop);
    Operation *p = common->findAncestorOpInBlock(*loop);
    if (!p)
      return std::nullopt;
    if (!xInCommon || !yInCommon || xInCommon == yInCommon || p == xInCommon ||
        p == yInCommon || !p->isBeforeInBlock(xInCommon))
      return std::nullopt;
    bool shadowed = llvm::any_of(shadows, [&](ShadowCandidate &shadow) {
      if (!shadow.inCommon)
        shadow.inCommon = common->findAncestorOpInBlock(*shadow.access);
      Operation *ap = *shadow.inCommon;
      if (!ap || ap == p || !p->isBeforeInBlock(ap) ||
          (ap != xInCommon && !ap->isBeforeInBlock(xInCommon)))
        return false;
      if (!shadow.implied)
        shadow.implied =
            algebra.implies(algebra.activationPredicateOf(x),
                            algebra.activationPredicateOf(shadow.access));
      return *shadow.implied;
    });
    if (shadowed)
      return std::nullopt;
    return repeatsApart(loop);
  };

  // An access continuing itself has one list: its loops are decided once.
  for (llvm::ArrayRef<PeerPair> peers :
       {peersOfX, x == y ? llvm::ArrayRef<PeerPair>() : peersOfY})
    for (const PeerPair &pair : peers)
      if (pair.second)
        if (std::optional<ContinuationResult> decided = quick(pair.second))
          return *decided;
  return continues;
}

ContinuationResult
mlir::velkir::findConsumptionContinuation(CrossCoreHandoffPlan &plan,
                                          const OwnershipVersion &earlier,
                                          const OwnershipVersion &later) {
  if (earlier.selections.empty() || later.selections.empty())
    return continuationOf(0, nullptr);
  Operation *x = earlier.selections.back()->op;
  Operation *y = later.selections.front()->op;
  // The answer depends on the two accesses and the peer lists alone, and
  // asking again asks the predicate algebra nothing new.
  auto [known, inserted] = plan.continuations.try_emplace({x, y});
  if (!inserted)
    return continuationOf(known->second.first, known->second.second);
  ContinuationResult result = searchContinuation(plan, x, y);
  plan.continuations[{x, y}] = {result.status, result.witness};
  return result;
}

/// The enclosing `scf.for` and `scf.while` operations of `op`, innermost
/// first.
static llvm::SmallVector<Operation *, 6> enclosingLoopsOf(Operation *op) {
  llvm::SmallVector<Operation *, 6> loops;
  for (Operation *p = op ? op->getParentOp() : nullptr; p; p = p->getParentOp())
    if (isa<scf::ForOp, scf::WhileOp>(p))
      loops.push_back(p);
  return loops;
}

void mlir::velkir::appendOwnershipPhase(
    CrossCoreHandoffPlan &plan,
    llvm::SmallVectorImpl<OwnershipVersion> &versions,
    const OwnershipVersion &v) {
  // The first version of a list has none before it to be kept apart from.
  if (versions.empty()) {
    versions.push_back(v);
    versions.back().keptApart = false;
    return;
  }
  OwnershipVersion &last = versions.back();
  Block *block = findCommonAncestorBlock(last.acquireOperation->getBlock(),
                                         v.releaseOperation->getBlock());
  Operation *r = ancestorIn(block, last.acquireOperation);
  Operation *s = ancestorIn(block, v.releaseOperation);
  if (!block || !r || !s || (r == s && isa<scf::ForOp, scf::WhileOp>(r))) {
    if (findConsumptionContinuation(plan, last, v).status == 2)
      plan.ownershipWitness = v.acquireOperation;
    versions.push_back(v);
    versions.back().keptApart = true;
    return;
  }
  bool sameLoops = enclosingLoopsOf(v.acquireOperation) ==
                   enclosingLoopsOf(last.releaseOperation);
  ContinuationResult continuation = findConsumptionContinuation(plan, last, v);
  if (continuation.status == 2)
    plan.ownershipWitness = v.acquireOperation;
  if (last.core != v.core || !sameLoops || continuation.status != 0 ||
      !plan.proveSameSelectedResource(last.tensor, v.tensor)) {
    versions.push_back(v);
    versions.back().keptApart = true;
    return;
  }
  last.keptApart = false;
  last.acquireOperation = r;
  last.releaseOperation = s;
  last.selections.append(v.selections.begin(), v.selections.end());
  last.sites.append(v.sites.begin(), v.sites.end());
  last.mergeable |= v.mergeable;
  for (const CoreEndpoint &endpoint : v.endpoints)
    if (!llvm::is_contained(last.endpoints, endpoint))
      last.endpoints.push_back(endpoint);
}

void mlir::velkir::appendOwnershipPhases(
    CrossCoreHandoffPlan &plan,
    llvm::SmallVectorImpl<OwnershipVersion> &versions,
    llvm::MutableArrayRef<OwnershipVersion> nested) {
  // Whether the last version of `versions` is the one before the next of
  // `nested`, appended unchanged. The next one then meets the very version
  // it was kept apart from: the same boundary search keeps it apart again,
  // and only the continuation (remembered, so it asks nothing new) can
  // name a witness. A chain of nested regions appends the versions of the
  // innermost ones again at every level around them.
  bool unchanged = false;
  for (OwnershipVersion &v : nested) {
    if (unchanged && v.keptApart) {
      if (findConsumptionContinuation(plan, versions.back(), v).status == 2)
        plan.ownershipWitness = v.acquireOperation;
      versions.push_back(std::move(v));
      continue;
    }
    size_t before = versions.size();
    appendOwnershipPhase(plan, versions, v);
    unchanged = versions.size() != before;
  }
}

bool mlir::velkir::phasesContinueAlike(
    llvm::ArrayRef<OwnershipVersion> versions, const OwnershipVersion &first,
    CrossCoreHandoffPlan &plan) {
  for (const OwnershipVersion &w : versions) {
    if (w.core != first.core)
      return false;
    if (plan.resources.size() != 1 &&
        !proveResourceAccessEqualityCached(plan.getAccessEquality(), w.tensor,
                                           first.tensor, /*sharedFacts=*/true,
                                           {}, IterationFacts()))
      return false;
    if (findConsumptionContinuation(plan, first, w).status != 0)
      return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Consumer continuations
//===----------------------------------------------------------------------===//

namespace {
/// One value the consumer walk follows.
struct ContinuationEntry {
  Value value;
  PredicateId active = kFalsePredicate;
  bool crossed = false;
};
} // namespace

/// Whether `a` is before `b` in program order (their ancestors in their
/// common block) or encloses it.
static bool precedesOrEncloses(Operation *a, Operation *b) {
  if (a == b)
    return false;
  if (a->isProperAncestor(b))
    return true;
  Block *block = findCommonAncestorBlock(a->getBlock(), b->getBlock());
  Operation *ap = ancestorIn(block, a), *bp = ancestorIn(block, b);
  return ap && bp && ap != bp && ap->isBeforeInBlock(bp);
}

std::optional<uint32_t> CrossCoreHandoffPlan::findProducerCore() const {
  llvm::DenseSet<Value> members(resources.begin(), resources.end());
  PublishingCoreVote vote;
  for (const BufferAccess &access : accesses)
    if (members.contains(access.resource))
      vote.add(access);
  return vote.result();
}

void CrossCoreHandoffPlan::analyzeConsumerContinuations() {
  presetAcquireBoundaries.assign(versions.size(), {});
  presetReleaseBoundaries.assign(versions.size(), {});

  std::optional<uint32_t> producerCore = findProducerCore();
  if (!producerCore)
    return;
  uint32_t producer = *producerCore;

  seedLoopCarriedTensors(function, *this);
  linkLoopInits(function, *this);

  llvm::DenseMap<Operation *, unsigned> consumers;
  for (auto [i, version] : llvm::enumerate(versions)) {
    if (version.core == producer || version.selections.empty() ||
        llvm::any_of(version.selections,
                     [](const BufferAccess *a) { return a->writes; }))
      continue;
    for (const BufferAccess *access : version.selections)
      consumers[access->op] = i;
  }

  // The producer's writing operations per address root.
  llvm::DenseMap<Value, llvm::SmallVector<Operation *, 2>> producerWrites;
  for (auto &[op, list] : accessesByOperation)
    for (const BufferAccess *access : list)
      if (access->core == producer && access->writes) {
        auto &ops = producerWrites[followAddressRoot(access->tensor)];
        if (!llvm::is_contained(ops, op))
          ops.push_back(op);
      }

  ControlPredicateAlgebra &algebra = predicates;
  for (unsigned i = 0, e = versions.size(); i < e && !consumers.empty(); ++i) {
    OwnershipVersion &version = versions[i];
    if (version.selections.empty() ||
        !consumers.count(version.selections.front()->op))
      continue;
    Value identity = findTensorIdentity(*this, version.tensor);
    if (!identity) {
      Value root = followAddressRoot(version.tensor);
      if (!root || !root.getDefiningOp<TensorSelectOp>())
        continue;
      identity = root;
    }
    llvm::SmallVector<ContinuationEntry, 3> worklist;
    for (const BufferAccess *access : version.selections)
      worklist.push_back({followAddressRoot(access->tensor),
                          algebra.activationPredicateOf(access->op), false});
    llvm::DenseMap<std::pair<Value, unsigned>, PredicateId> covered;
    llvm::DenseMap<std::pair<Value, unsigned>, unsigned> visits;
    while (!worklist.empty()) {
      ContinuationEntry entry = worklist.pop_back_val();
      if (entry.active == kFalsePredicate || !entry.value)
        continue;
      std::pair<Value, unsigned> key(entry.value, entry.crossed);
      PredicateId &cover = covered[key];
      if (algebra.conjoin(entry.active, algebra.negate(cover)) ==
          kFalsePredicate)
        continue;
      cover = algebra.disjoin(cover, entry.active);
      // A predicate that keeps growing is cut off: the version is then
      // reported instead of linked on an unbounded walk.
      if (++visits[key] > kContinuationVisitLimit) {
        ownershipWitness = version.acquireOperation;
        break;
      }
      const auto *writers = [&]() -> const llvm::SmallVector<Operation *, 2> * {
        auto found = producerWrites.find(followAddressRoot(entry.value));
        return found == producerWrites.end() ? nullptr : &found->second;
      }();
      for (OpOperand &use : entry.value.getUses()) {
        Operation *user = use.getOwner();
        PredicateId a =
            algebra.conjoin(entry.active, algebra.activationPredicateOf(user));
        if (a == kFalsePredicate)
          continue;
        // A producer write on the same slot before the use republishes it:
        // the use neither continues this version nor carries it on.
        if (writers && llvm::any_of(*writers, [&](Operation *w) {
              return precedesOrEncloses(w, user);
            }))
          continue;
        if (entry.crossed) {
          auto consumer = consumers.find(user);
          if (consumer != consumers.end() && consumer->second != i &&
              !llvm::is_contained(presetReleaseBoundaries[i],
                                  consumer->second)) {
            presetReleaseBoundaries[i].push_back(consumer->second);
            presetAcquireBoundaries[consumer->second].push_back(i);
          }
        }
        unsigned n = use.getOperandNumber();
        if (auto yield = dyn_cast<scf::YieldOp>(user)) {
          Operation *parent = yield->getParentOp();
          if (auto ifOp = dyn_cast<scf::IfOp>(parent)) {
            worklist.push_back({ifOp.getResult(n), a, entry.crossed});
          } else if (auto forOp = dyn_cast<scf::ForOp>(parent)) {
            Value x = forOp.getBody()->getArgument(n + 1);
            bool k = entry.crossed || findTensorIdentity(*this, x) != identity;
            worklist.push_back({x, kTruePredicate, k});
            worklist.push_back({forOp.getResult(n), a, k});
          }
        } else if (auto forOp = dyn_cast<scf::ForOp>(user)) {
          if (n >= 3) {
            worklist.push_back(
                {forOp.getBody()->getArgument(n - 2), a, entry.crossed});
            worklist.push_back({forOp.getResult(n - 3), a, entry.crossed});
          }
        } else if (auto select = dyn_cast<arith::SelectOp>(user)) {
          if (n != 0) {
            PredicateId s = algebra.conditionOf(select.getCondition());
            if (n != 1)
              s = algebra.negate(s);
            worklist.push_back(
                {select.getResult(), algebra.conjoin(a, s), entry.crossed});
          }
        } else if (!isa<TensorSelectOp>(user)) {
          for (Value result : user->getResults())
            if (isVelkirTensor(result)) {
              AddressStep step = traceTypedAddressRoot(result);
              if (step.second == entry.value)
                worklist.push_back({result, a, entry.crossed});
            }
        }
      }
    }
  }

  // A first version that continues itself around a loop has no boundary.
  if (versions.empty())
    return;
  llvm::SmallVector<unsigned, 8> stack(presetReleaseBoundaries[0].begin(),
                                       presetReleaseBoundaries[0].end());
  llvm::DenseSet<unsigned> visited;
  while (!stack.empty()) {
    unsigned index = stack.pop_back_val();
    if (index == 0) {
      ownershipWitness = versions.front().acquireOperation;
      return;
    }
    if (!visited.insert(index).second)
      continue;
    stack.append(presetReleaseBoundaries[index].begin(),
                 presetReleaseBoundaries[index].end());
  }
}
