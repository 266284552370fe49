//===- SyncIdAssignment.cpp - sync IDs, prime and drain of counters -------===//

#include "transforms/sync/alloc/SyncIdAssignment.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/HandoffBuilders.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Dominance.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"

#include <algorithm>
#include <bitset>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Gives each logical counter a sync ID by a greedy pass over phase lifetimes, then replaces the
// counters with constants and adds a prime and a drain for each. Planning fills a `SyncIdPlan`
// with lifetimes, an order and IDs; the drain check and the rewrite both read that plan, so
// planning comes first. The check and the rewrite take drain positions from the same placement
// function, so the point tested is the point used. The rewrite erases the counter operations and
// nulls their pointers, so whatever needs those operations must run before it. The feedback-ring
// warning reads only the endpoint analysis, not the plan.
constexpr llvm::StringLiteral kExhaustedMessage =
    "sync_id exhausted: live counter protocols or unproven completion "
    "prevent safe reuse";
constexpr llvm::StringLiteral kConflictNote = "conflicting counter lifetime";
constexpr llvm::StringLiteral kDrainBufferMessage =
    "counter drain cannot hold the Buffer lock of its free waits: the lock's "
    "resource is not defined where the drain goes";
constexpr llvm::StringLiteral kFeedbackRingMessage =
    "cross-core channels form a CUBE<->VEC feedback ring inside a shared "
    "scf.for but the kernel has no delay-line / software pipeline; channel "
    "depth only adds buffer capacity, not cross-iteration overlap -- the two "
    "cores will ping-pong (lag-0). Encode the lag in program order (software "
    "pipeline)";

/// The hardware offers this many sync IDs.
constexpr int64_t kSyncIdCount = 16;

/// The smallest and largest phase of `counter`'s endpoints in `scope`.
std::pair<uint32_t, uint32_t> getPhaseSpan(const LogicalCounter &counter,
                                           const PhaseScope &scope) {
  // `low` starts at the maximum so the first endpoint replaces it. Endpoints in phases 2, 0 and 3
  // give {0, 3}; with no endpoints `low` is still the maximum and the span is reported as {0, 0}.
  uint32_t low = UINT32_MAX, high = 0;
  for (const CounterEndpoint &endpoint : counter.endpoints) {
    uint32_t phase = scope.getPhase(endpoint.op);
    low = std::min(low, phase);
    high = std::max(high, phase);
  }
  return {low == UINT32_MAX ? 0 : low, high};
}

/// The span of `counter` in `scopeBlock`: the positions of the first and
/// last operation of the block holding an endpoint; false when an endpoint
/// lies outside the block.
bool findSpan(const LogicalCounter &counter, Block *scopeBlock,
              const llvm::DenseMap<Operation *, uint32_t> &positions,
              llvm::ArrayRef<uint32_t> keptBefore, CounterLifetime &life) {
  uint32_t low = UINT32_MAX, high = 0;
  for (const CounterEndpoint &endpoint : counter.endpoints) {
    Operation *holder = scopeBlock->findAncestorOpInBlock(*endpoint.op);
    if (!holder)
      return false;
    uint32_t position = positions.lookup(holder);
    if (position < low) {
      low = position;
      life.firstHolder = holder;
    }
    if (position >= high) {
      high = position;
      life.lastHolder = holder;
    }
  }
  if (low == UINT32_MAX)
    return false;
  life.firstPosition = low;
  life.lastPosition = high;
  life.keptBefore = keptBefore[low];
  life.keptBeforeLast = keptBefore[high];
  return true;
}

/// Whether the spans of `c` and `o` are known and disjoint, outside phased
/// loops (where every iteration runs every span again).
bool spansDisjoint(const CounterLifetime &c, const CounterLifetime &o) {
  if (c.inPhasedLoop || o.inPhasedLoop || !c.hasSpan || !o.hasSpan)
    return false;
  const CounterLifetime &first = c.firstPosition < o.firstPosition ? c : o;
  const CounterLifetime &second = &first == &c ? o : c;
  return first.lastPosition < second.firstPosition &&
         first.keptBeforeLast == second.keptBefore;
}

/// The innermost region of a core-uniform `scf.if` that holds every
/// endpoint of `counter`, looking outward from its first endpoint up to
/// `scopeBlock`; a loop on the way drops the regions inside it.
Region *findUniformRegion(const LogicalCounter &counter, Block *scopeBlock,
                          Operation *function, CoreUniformity &uniformity) {
  // Candidates are collected from the inside out, so the first one that passes the final test is
  // the innermost. The walk starts at the first endpoint, so the counter must have at least one;
  // `planSyncIds` skips the others before calling.
  llvm::SmallVector<Region *, 4> candidates;
  Operation *current = counter.endpoints.front().op;
  while (current && current != function && current->getBlock() &&
         current->getBlock() != scopeBlock) {
    Operation *parent = current->getBlock()->getParentOp();
    if (!parent)
      break;
    if (auto ifOp = dyn_cast<scf::IfOp>(parent))
      if (uniformity.isCoreUniformValue(ifOp.getCondition(), 0))
        candidates.push_back(current->getBlock()->getParent());
    // A region inside a loop is entered once per iteration, so a prime or drain placed there would
    // repeat. Only regions outside this loop, found later in the climb, may still be chosen.
    if (isa<scf::ForOp, scf::WhileOp>(parent))
      candidates.clear();
    current = parent;
  }
  // `isAncestor` also accepts the region itself, so endpoints directly in the region count as held
  // by it.
  for (Region *region : candidates)
    if (llvm::all_of(counter.endpoints, [&](const CounterEndpoint &endpoint) {
          return region->isAncestor(endpoint.op->getParentRegion());
        }))
      return region;
  return nullptr;
}

/// The region holding `op`, or null when `op` is in no block.
Region *getHoldingRegion(Operation *op) {
  Block *block = op->getBlock();
  return block ? block->getParent() : nullptr;
}

/// Whether the regions `r` (of an assigned counter) and `s` (of the
/// counter being assigned) lie in different regions of one core-uniform
/// `scf.if`: then only one of the two counters runs.
bool inExclusiveBranches(Region *r, Region *s, Operation *function,
                         CoreUniformity &uniformity) {
  // Climbs outward from `r` and, at each core-uniform `scf.if`, climbs from `s` looking for the
  // same operation. The condition must be core-uniform because otherwise the two cores could take
  // different arms, and both counters could be in use.
  while (r) {
    Operation *p = r->getParentOp();
    if (!p || p == function)
      return false;
    auto ifOp = dyn_cast<scf::IfOp>(p);
    if (ifOp && uniformity.isCoreUniformValue(ifOp.getCondition(), 0)) {
      for (Region *t = s; t;) {
        Operation *q = t->getParentOp();
        if (!q || q == function)
          break;
        // `t` is now the arm of `p` that contains `s`. With `r` in the then region and `s` nested
        // deep in the else region, `t` ends as the else region and differs from `r`. When both sit
        // in the same arm, the search goes on with the next enclosing `scf.if`.
        if (q == p && t != r)
          return true;
        t = getHoldingRegion(q);
      }
    }
    r = getHoldingRegion(p);
  }
  return false;
}

/// The phase scope of the uniform region `region`, made on first use.
PhaseScope &getRegionScope(SyncIdPlan &plan, Region *region) {
  // The map owns each scope through a pointer, so the `PhaseScope` reference handed out stays
  // valid when later insertions make the map grow.
  std::unique_ptr<PhaseScope> &scope = plan.regionScopes[region];
  if (!scope) {
    scope = std::make_unique<PhaseScope>();
    scope->block = &region->front();
    scope->barriers = findResettingPhaseBarriers(region->front());
    assignPhases(*scope);
  }
  return *scope;
}

/// Whether the two counters' lives may overlap, by the first deciding rule:
/// exclusive uniform branches, phases in a shared region, then phases of
/// the function scope.
bool livesMayOverlap(const CounterLifetime &c, const CounterLifetime &o,
                     SyncIdPlan &plan, Operation *function,
                     CoreUniformity &uniformity) {
  if (c.uniformRegion && o.uniformRegion &&
      inExclusiveBranches(o.uniformRegion, c.uniformRegion, function,
                          uniformity))
    return false;

  if (c.uniformRegion && c.uniformRegion == o.uniformRegion &&
      c.regionHasBarriers && o.regionHasBarriers) {
    uint32_t k = getRegionScope(plan, c.uniformRegion).barriers.size();
    bool wraps = plan.functionScope.loopMode &&
                 !plan.functionScope.loopEndResets &&
                 ((o.minRegionPhase == 0 && c.maxRegionPhase == k) ||
                  (c.minRegionPhase == 0 && o.maxRegionPhase == k) ||
                  (o.minRegionPhase == 0 && c.minRegionPhase == 0));
    if (!wraps && (o.maxRegionPhase < c.minRegionPhase ||
                   c.maxRegionPhase < o.minRegionPhase))
      return false;
  }

  if (c.inPhasedLoop || o.inPhasedLoop)
    return true;
  if (o.maxPhase < c.minPhase || c.maxPhase < o.minPhase)
    return false;
  return !spansDisjoint(c, o);
}

} // namespace

LogicalResult mlir::velkir::planSyncIds(CounterEndpointAnalysis &analysis,
                                        SyncIdPlan &plan) {
  func::FuncOp function = analysis.function;
  llvm::SmallVector<LogicalCounter> &counters = analysis.counters;
  CoreUniformity uniformity;

  // The function scope: the body, or a phased loop's body when the body
  // itself has no resetting barrier.
  Block &body = function.getBody().front();
  PhaseScope &scope = plan.functionScope;
  scope.block = &body;
  scope.barriers = findResettingPhaseBarriers(body);
  if (scope.barriers.empty())
    findPhasedLoop(function, analysis.endpointOps, scope);
  assignPhases(scope);

  // Lifetimes.
  llvm::DenseMap<Operation *, uint32_t> positions;
  llvm::SmallVector<uint32_t> keptBefore;
  if (!scope.loopMode)
    for (Operation &op : *scope.block) {
      uint32_t kept = keptBefore.empty() ? 0 : keptBefore.back();
      if (auto boundary = dyn_cast<ResourceBoundaryOp>(op);
          boundary && !boundary.getResetSyncId())
        ++kept;
      positions[&op] = keptBefore.size();
      keptBefore.push_back(kept);
    }
  plan.lifetimes.assign(counters.size(), CounterLifetime());
  plan.syncIdOf.assign(counters.size(), 0);
  for (auto [index, counter] : llvm::enumerate(counters)) {
    if (counter.endpoints.empty())
      continue;
    CounterLifetime &life = plan.lifetimes[index];
    std::tie(life.minPhase, life.maxPhase) = getPhaseSpan(counter, scope);
    life.uniformRegion =
        findUniformRegion(counter, scope.block, function, uniformity);
    if (life.uniformRegion) {
      PhaseScope &regionScope = getRegionScope(plan, life.uniformRegion);
      if (!regionScope.barriers.empty()) {
        life.regionHasBarriers = true;
        std::tie(life.minRegionPhase, life.maxRegionPhase) =
            getPhaseSpan(counter, regionScope);
      }
    }
    life.inPhasedLoop = scope.loopMode;
    life.loopWithoutRegion = scope.loopMode && !life.uniformRegion;
    life.hasSpan = !scope.loopMode &&
                   findSpan(counter, scope.block, positions, keptBefore, life);
    plan.order.push_back(index);
  }
  // By first phase, then by first position: an ID is free again for the
  // counters that begin after the span of the one holding it.
  llvm::stable_sort(plan.order, [&](unsigned a, unsigned b) {
    const CounterLifetime &x = plan.lifetimes[a], &y = plan.lifetimes[b];
    return std::make_pair(x.minPhase, x.firstPosition) <
           std::make_pair(y.minPhase, y.firstPosition);
  });

  // Assignment, with the search starting after the ID given last.
  uint64_t budget =
      uint64_t(kSyncIdQuestionBudgetPerCounter) * uint64_t(counters.size());
  uint64_t asked = 0;
  int64_t nextStart = 0;
  llvm::SmallVector<unsigned> assigned;
  for (unsigned index : plan.order) {
    const CounterLifetime &life = plan.lifetimes[index];
    std::bitset<kSyncIdCount> used;
    llvm::SmallVector<unsigned> conflicts;
    for (unsigned other : assigned) {
      bool overlap =
          ++asked > budget || livesMayOverlap(life, plan.lifetimes[other], plan,
                                              function, uniformity);
      if (!overlap)
        continue;
      int64_t otherId = plan.syncIdOf[other];
      if (otherId >= 0 && otherId < kSyncIdCount)
        used.set(size_t(otherId));
      conflicts.push_back(other);
    }
    for (int64_t reserved : analysis.reservedSyncIds)
      used.set(size_t(reserved));

    std::optional<int64_t> chosen;
    for (int64_t step = 0; step < kSyncIdCount && !chosen; ++step) {
      int64_t id = (nextStart + step) % kSyncIdCount;
      if (!used.test(size_t(id)))
        chosen = id;
    }
    if (!chosen) {
      InFlightDiagnostic diag =
          counters[index].op->emitError(kExhaustedMessage);
      for (unsigned other : conflicts)
        diag.attachNote(counters[other].op->getLoc()) << kConflictNote;
      // Say what holds the IDs and what the kernel can change.
      Diagnostic &note = diag.attachNote();
      note << "the cores have " << kSyncIdCount << " sync IDs";
      if (asked > budget)
        note << "; whether these counters are live at the same time was not "
                "decided within "
             << kSyncIdQuestionBudgetPerCounter
             << " questions a counter, so each counts as live with every other";
      // No counter is given a reserved ID.
      size_t reservedHeld = analysis.reservedSyncIds.size();
      note << "; " << conflicts.size() << " counter"
           << (conflicts.size() == 1 ? " is" : "s are")
           << " live with this one";
      if (reservedHeld)
        note << " and " << reservedHeld << " ID"
             << (reservedHeld == 1 ? " is" : "s are")
             << " used by synchronization written in the kernel";
      note << ": hand fewer buffers between the cores at once (for example "
              "fewer double-buffer slots), or finish one handoff (the last "
              "access of its Buffer) before the next one begins, outside any "
              "loop or branch they share, so that the two take one ID";
      return failure();
    }
    plan.syncIdOf[index] = *chosen;
    nextStart = (*chosen + 1) % kSyncIdCount;
    assigned.push_back(index);
  }

  // A counter that shares its ID with another of its phase (their spans
  // are disjoint) is primed and drained around its own span.
  llvm::SmallVector<unsigned> holders[kSyncIdCount];
  for (unsigned index : plan.order)
    holders[plan.syncIdOf[index]].push_back(index);
  for (llvm::ArrayRef<unsigned> group : holders)
    for (unsigned index : group)
      for (unsigned other : group) {
        CounterLifetime &life = plan.lifetimes[index];
        const CounterLifetime &otherLife = plan.lifetimes[other];
        if (other != index && spansDisjoint(life, otherLife) &&
            otherLife.maxPhase >= life.minPhase &&
            life.maxPhase >= otherLife.minPhase) {
          life.primedAtSpan = true;
          break;
        }
      }
  return success();
}

bool mlir::velkir::hasDelayLineArray(Operation *function) {
  // The walk stops at the first array without the ring cursor attribute, so having been
  // interrupted means a delay line was found.
  return function
      ->walk([](AllocArrayOp array) {
        return array->getAttr(attr::kRingCursor) ? WalkResult::advance()
                                                 : WalkResult::interrupt();
      })
      .wasInterrupted();
}

void mlir::velkir::warnOnFeedbackRing(const CounterEndpointAnalysis &analysis) {
  Operation *function = analysis.function;
  if (hasDelayLineArray(function))
    return;
  // Every `scf.for` strictly around an endpoint of a vector-produced
  // counter; then one walk outward from each endpoint of a cube-produced
  // counter finds a shared loop.
  llvm::DenseSet<Operation *> vectorLoops;
  for (const LogicalCounter &counter : analysis.counters) {
    if (!counter.producer || counter.producer->getCore() != kVectorCore)
      continue;
    // Meeting a loop already in the set ends the climb early: the walk that added it went on to
    // the loops around it, so those are in the set too.
    for (const CounterEndpoint &endpoint : counter.endpoints)
      for (Operation *parent = endpoint.op->getParentOp();
           parent && parent != function; parent = parent->getParentOp())
        if (isa<scf::ForOp>(parent) && !vectorLoops.insert(parent).second)
          break;
  }
  if (vectorLoops.empty())
    return;
  for (const LogicalCounter &counter : analysis.counters) {
    if (!counter.producer || counter.producer->getCore() != kCubeCore)
      continue;
    for (const CounterEndpoint &endpoint : counter.endpoints)
      for (Operation *parent = endpoint.op->getParentOp();
           parent && parent != function; parent = parent->getParentOp())
        if (vectorLoops.contains(parent)) {
          // Returning here keeps it to one warning per function, however many loops or counters
          // are shared.
          function->emitWarning(kFeedbackRingMessage);
          return;
        }
  }
}

void mlir::velkir::setPrimeOrDrainInsertionPoint(
    OpBuilder &builder, SyncIdPlan &plan, unsigned counter, Operation *function,
    Operation *lastConstant, bool prime) {
  const CounterLifetime &life = plan.lifetimes[counter];
  PhaseScope *scope = &plan.functionScope;
  if (life.primedAtSpan) {
    if (prime)
      builder.setInsertionPoint(life.firstHolder);
    else
      builder.setInsertionPointAfter(life.lastHolder);
    return;
  }
  uint32_t phase = prime ? life.minPhase : life.maxPhase;
  if (life.regionHasBarriers) {
    scope = &getRegionScope(plan, life.uniformRegion);
    phase = prime ? life.minRegionPhase : life.maxRegionPhase;
  }
  Block &body = function->getRegion(0).front();

  // The start of the phase (after the barrier before it) or its end (before
  // the barrier after it), in `block`; `start` is the point of phase 0.
  auto placeAtPhase = [&](Block *block, auto placeAtStart) {
    if (prime) {
      if (phase == 0 || phase > scope->barriers.size())
        placeAtStart();
      else
        builder.setInsertionPointAfter(scope->barriers[phase - 1].last);
      return;
    }
    if (phase < scope->barriers.size())
      builder.setInsertionPoint(scope->barriers[phase].first);
    else
      builder.setInsertionPoint(&block->back());
  };
  auto afterConstants = [&] { builder.setInsertionPointAfter(lastConstant); };

  if (Region *region = life.uniformRegion) {
    Block *regionBlock = &region->front();
    if (regionBlock != scope->block) {
      if (prime)
        builder.setInsertionPointToStart(regionBlock);
      else
        builder.setInsertionPoint(&regionBlock->back());
      return;
    }
    placeAtPhase(regionBlock,
                 [&] { builder.setInsertionPointToStart(regionBlock); });
    return;
  }
  if (life.loopWithoutRegion) {
    if (prime)
      afterConstants();
    else
      builder.setInsertionPoint(&body.back());
    return;
  }
  placeAtPhase(&body, afterConstants);
}

void mlir::velkir::buildPrimeOrDrain(OpBuilder &builder, Location loc,
                                     CoreEndpoint cp, Value syncId, bool prime,
                                     Value buffer) {
  auto pipe =
      orvenum::PipeAttr::get(builder.getContext(), orvenum::Pipe(cp.getPipe()));
  IntegerAttr mode = builder.getI32IntegerAttr(0);
  // A prime only signals and does not wait, so it takes no lock even if a buffer is passed.
  bool locked = !prime && buffer;
  if (cp.getCore() == kVectorCore) {
    if (prime) {
      createOrvvecSyncIntraArriveOp(builder, loc, pipe, syncId);
      return;
    }
    if (locked)
      createOrvvecGetBufOp(builder, loc, pipe, buffer, mode);
    createOrvvecSyncIntraWaitOp(builder, loc, pipe, syncId);
    if (locked)
      createOrvvecReleaseBufOp(builder, loc, pipe, buffer, mode);
    return;
  }
  if (locked)
    createOrvcubeGetBufOp(builder, loc, pipe, buffer, mode);
  // The addition needs operands of one type, so `syncId` must be a 64-bit integer like the
  // constants made in `materializeSyncIds`. ID 3 becomes the pair 3 and 19.
  Value offset = builder.create<arith::ConstantOp>(
      loc, builder.getI64IntegerAttr(kSecondAivCounterOffset));
  Value secondId = builder.create<arith::AddIOp>(loc, syncId, offset);
  // For a drain, both waits fall between a single get and release of the buffer, so the lock is
  // held until both vector sub-cores have signalled.
  for (Value id : {syncId, secondId}) {
    if (prime)
      createOrvcubeSyncIntraArriveOp(builder, loc, pipe, id);
    else
      createOrvcubeSyncIntraWaitOp(builder, loc, pipe, id);
  }
  if (locked)
    createOrvcubeReleaseBufOp(builder, loc, pipe, buffer, mode);
}

LogicalResult mlir::velkir::checkDrainBuffers(CounterEndpointAnalysis &analysis,
                                              SyncIdPlan &plan) {
  DominanceInfo dominance(analysis.function);
  bool ok = true;
  for (unsigned index : plan.order) {
    const LogicalCounter &counter = analysis.counters[index];
    if (!counter.drainBuffer)
      continue;
    // A drain always goes before an operation; the constants matter only to
    // primes.
    OpBuilder builder(analysis.function.getContext());
    setPrimeOrDrainInsertionPoint(builder, plan, index, analysis.function,
                                  /*lastConstant=*/nullptr, /*prime=*/false);
    Block::iterator point = builder.getInsertionPoint();
    // The end of a block is not an operation and cannot be dereferenced, so it is tested before
    // the dominance query.
    if (point == builder.getInsertionBlock()->end() ||
        !dominance.properlyDominates(counter.drainBuffer, &*point)) {
      counter.op->emitError(kDrainBufferMessage);
      // The loop goes on after a failure, so one run reports every counter whose drain has this
      // problem.
      ok = false;
    }
  }
  return success(ok);
}

void mlir::velkir::materializeSyncIds(
    CounterEndpointAnalysis &analysis, SyncIdPlan &plan,
    llvm::ArrayRef<ResourceBoundaryOp> boundaries) {
  func::FuncOp function = analysis.function;
  llvm::SmallVector<LogicalCounter> &counters = analysis.counters;
  Block &body = function.getBody().front();

  // The ID constants, in counter order at the top of the body.
  OpBuilder builder(function.getContext());
  builder.setInsertionPointToStart(&body);
  llvm::SmallVector<Value> ids;
  // A constant is made even for counters without endpoints, so `ids` can be indexed by counter
  // number and each counter's result has a replacement.
  for (auto [index, counter] : llvm::enumerate(counters))
    ids.push_back(builder.create<arith::ConstantOp>(
        counter.op->getLoc(), builder.getI64IntegerAttr(plan.syncIdOf[index])));
  // Primes of the first phase go after this operation, which puts every ID constant ahead of its
  // use. The function must have at least one counter, or there is no last element to take.
  Operation *lastConstant = ids.back().getDefiningOp();

  for (unsigned index : plan.order) {
    const LogicalCounter &counter = counters[index];
    // The protocol check gave every counter with endpoints both sides.
    if (!counter.producer || !counter.consumer)
      continue;
    Location loc = counter.op->getLoc();
    OpBuilder primeBuilder(function.getContext());
    setPrimeOrDrainInsertionPoint(primeBuilder, plan, index, function,
                                  lastConstant, /*prime=*/true);
    // The prime runs on the consumer's core because it stands in for a free signal, which the
    // consumer normally sends; the matching drain below waits on the producer's core.
    buildPrimeOrDrain(primeBuilder, loc, *counter.consumer, ids[index],
                      /*prime=*/true, Value());
    OpBuilder drainBuilder(function.getContext());
    setPrimeOrDrainInsertionPoint(drainBuilder, plan, index, function,
                                  lastConstant, /*prime=*/false);
    buildPrimeOrDrain(drainBuilder, loc, *counter.producer, ids[index],
                      /*prime=*/false, counter.drainBuffer);
  }

  // Counters are erased only after the loop above, which still reads their locations. Uses are
  // redirected first because an operation whose results are in use must not be erased, and the
  // pointer is cleared so that it does not dangle.
  for (auto [index, counter] : llvm::enumerate(counters)) {
    counter.op->getResult(0).replaceAllUsesWith(ids[index]);
    counter.op->erase();
    counter.op = nullptr;
  }
  for (Operation *op : analysis.roleOps) {
    op->removeAttr(attr::kSyncRole);
    op->removeAttr(attr::kSyncMirror);
  }
  for (ResourceBoundaryOp boundary : boundaries)
    boundary.erase();
}
