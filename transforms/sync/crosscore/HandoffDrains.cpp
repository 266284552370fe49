//===- HandoffDrains.cpp - handoffs completed by the other core -----------===//
//
// The walk keeps, at every program point, four predicates of the plan's
// algebra: the paths on which the slot is free for the producer, held by
// the producer, published to the consumer, or held by the consumer. They
// are disjoint and together cover every path. A wait moves its paths from
// the state it needs to the held state, an arrival from the held state to
// the next one; a wait that meets the other core's published state takes a
// drain first. Branches merge under their condition; a loop keeps its head
// state, found as described in HandoffDrains.h. The walk only records: a
// refusal is reported once, after the walk.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/HandoffDrains.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/OwnershipVersions.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/SCF/IR/SCF.h"

#include <array>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The states of one handoff, in the order the protocol runs through them.
enum HandoffState : unsigned {
  kFreeSlot = 0,
  kProducerHolds = 1,
  kPublished = 2,
  kConsumerHolds = 3,
  kNoState = 4,
};

/// The paths in each state.
using StateSet = std::array<PredicateId, 4>;

/// One endpoint of the plan's boundaries, as the walk sees it.
struct HandoffEvent {
  bool acquire = false;
  bool producing = false;
  /// The boundary's condition at its anchor.
  PredicateId condition = kTruePredicate;
  Operation *anchor = nullptr;
  /// The vector sub-blocks (bit 0, bit 1) whose counter the endpoint uses.
  uint32_t lanes = 3;
};

class DrainWalk {
public:
  explicit DrainWalk(CrossCoreHandoffPlan &plan)
      : plan(plan), algebra(plan.predicates), cofactors(plan.predicates) {}

  bool run() {
    plan.drains.clear();
    if (plan.versions.empty())
      return true;
    Region &body = plan.function->getRegion(0);
    if (body.empty())
      return true;
    for (unsigned v = 0, e = plan.versions.size(); v != e; ++v)
      laneMasks.push_back(versionMask(v));
    // Each slot of a group with several has its own counter: the single
    // handoff state the walk keeps does not describe them.
    if (plan.resources.size() != 1 || masksDisagree())
      return true;
    producer = plan.findProducerCore().value_or(plan.versions.front().core);
    for (uint32_t core : {kVectorCore, kCubeCore})
      drainEndpoints[core] = sideEndpoint(core);
    collectEvents();

    // The vector sub-blocks run the protocol each on its own counter, and
    // the conditions on the sub-block id are decided on each: the drains
    // of one sub-block serve it alone.
    llvm::SmallVector<HandoffDrain> perLane[2];
    for (unsigned l : {0u, 1u}) {
      lane = l;
      plan.drains.clear();
      walkFunction(body.front());
      if (refusal)
        break;
      perLane[l] = std::move(plan.drains);
    }
    plan.drains.clear();
    if (!refusal)
      mergeLanes(perLane[0], perLane[1]);
    // Every answer of an exhausted algebra is meaningless: the caller
    // reports the node limit.
    if (algebra.exhausted()) {
      plan.drains.clear();
      return false;
    }
    if (!refusal)
      return true;
    plan.drains.clear();
    InFlightDiagnostic diag = refusal->emitError() << kUnguardableWaitMessage;
    if (!refusalNote.empty())
      diag.attachNote() << refusalNote;
    return false;
  }

private:
  static bool sameDrain(const HandoffDrain &a, const HandoffDrain &b) {
    return a.anchor == b.anchor && a.endpoint == b.endpoint &&
           a.producing == b.producing && a.condition == b.condition;
  }

  /// Fills the plan's drains from those of each sub-block, anchor by
  /// anchor: the same drains at an anchor serve both sub-blocks, otherwise
  /// each sub-block's drains there serve it alone (sub-block 0 first). The
  /// order of one sub-block's drains at an anchor is kept.
  void mergeLanes(llvm::ArrayRef<HandoffDrain> first,
                  llvm::ArrayRef<HandoffDrain> second) {
    llvm::SmallVector<Operation *> anchors;
    llvm::SmallPtrSet<Operation *, 8> seen;
    for (llvm::ArrayRef<HandoffDrain> list : {first, second})
      for (const HandoffDrain &drain : list)
        if (seen.insert(drain.anchor).second)
          anchors.push_back(drain.anchor);
    for (Operation *anchor : anchors) {
      auto at = [&](llvm::ArrayRef<HandoffDrain> list) {
        llvm::SmallVector<HandoffDrain, 2> found;
        for (const HandoffDrain &drain : list)
          if (drain.anchor == anchor)
            found.push_back(drain);
        return found;
      };
      llvm::SmallVector<HandoffDrain, 2> a = at(first), b = at(second);
      bool same = a.size() == b.size() &&
                  llvm::all_of(llvm::zip(a, b), [](const auto &pair) {
                    return sameDrain(std::get<0>(pair), std::get<1>(pair));
                  });
      for (auto [list, lanes] : {std::pair{&a, same ? 3u : 1u},
                                 std::pair{&b, same ? 0u : 2u}})
        for (HandoffDrain drain : *list)
          if (lanes != 0) {
            drain.lanes = lanes;
            plan.drains.push_back(drain);
          }
    }
  }

  void walkFunction(Block &entry) {
    StateSet state = {kTruePredicate, kFalsePredicate, kFalsePredicate,
                      kFalsePredicate};
    walkBlock(entry, kTruePredicate, state);
    // The producer's drain at the end takes the last free slot back.
    if (!refusal && entry.mightHaveTerminator())
      transit(entry.getTerminator(), kTruePredicate, kFreeSlot, kNoState,
              kPublished, state);
  }

  /// The mask of version `v`: the sub-blocks it runs on.
  uint32_t versionMask(unsigned v) {
    if (plan.versions[v].core == kCubeCore)
      return cubeMask(v);
    uint32_t mask = v < plan.aivMasks.size() ? plan.aivMasks[v] : 0;
    return mask == 0 ? 3 : mask;
  }

  /// Whether neighbouring versions of the two cores serve overlapping but
  /// different sub-blocks; the materialization refuses such a plan.
  bool masksDisagree() {
    for (unsigned k = 0; k + 1 < plan.versions.size(); ++k) {
      uint32_t a = laneMasks[k], b = laneMasks[k + 1];
      if (plan.versions[k].core != plan.versions[k + 1].core && a != b &&
          (a & b) != 0)
        return true;
    }
    return false;
  }

  /// The vector sub-blocks a cube version serves: its own mask, else that
  /// of the vector versions when they agree, else both.
  uint32_t cubeMask(unsigned v) {
    if (v < plan.aivMasks.size() && plan.aivMasks[v] != 0)
      return plan.aivMasks[v];
    std::optional<uint32_t> common;
    for (auto [w, version] : llvm::enumerate(plan.versions)) {
      if (version.core != kVectorCore)
        continue;
      uint32_t mask = versionMask(w);
      if (common && *common != mask)
        return 3;
      common = mask;
    }
    return common.value_or(3);
  }

  void collectEvents() {
    for (auto [v, boundaries] : llvm::enumerate(plan.versionBoundaries)) {
      bool producing = plan.versions[v].core == producer;
      uint32_t lanes =
          plan.versions[v].core == kCubeCore ? laneMasks[v] : uint32_t(3);
      for (const OwnershipBoundary &boundary : boundaries.acquire)
        before[boundary.anchor].push_back(
            {true, producing, boundary.condition, boundary.anchor, lanes});
      for (const OwnershipBoundary &boundary : boundaries.release)
        after[boundary.anchor].push_back(
            {false, producing, boundary.condition, boundary.anchor, lanes});
    }
  }

  void refuse(Operation *at, llvm::StringRef note) {
    if (!refusal) {
      refusal = at;
      refusalNote = note.str();
    }
  }

  /// Whether `a` and `b` agree on every path of `path`.
  bool sameOn(PredicateId path, const StateSet &a, const StateSet &b) {
    for (unsigned x = 0; x != 4; ++x)
      if (algebra.conjoin(path, a[x]) != algebra.conjoin(path, b[x]))
        return false;
    return true;
  }

  /// The queue of core `core`'s drains: that of its first version, else
  /// that of its first access to the plan's Buffer (a core whose accesses
  /// all lie in loops that never run).
  std::optional<CoreEndpoint> sideEndpoint(uint32_t core) {
    for (const OwnershipVersion &version : plan.versions)
      if (version.core == core && !version.sites.empty())
        return version.sites.front().acquireEndpoint;
    for (const BufferAccess &access : plan.accesses)
      if (access.core == core &&
          llvm::is_contained(plan.resources, access.resource))
        return access.endpoint();
    return std::nullopt;
  }

  /// What holds whenever `anchor` runs: the conditions of the branches
  /// around it and the entry of the loops around it.
  PredicateId careAt(Operation *anchor) {
    PredicateId care =
        algebra.conjoinFacts(collectEnclosingControlFacts(anchor));
    for (Operation *parent = anchor->getParentOp();
         parent && parent != plan.function; parent = parent->getParentOp())
      if (auto forOp = dyn_cast<scf::ForOp>(parent))
        care = algebra.conjoin(care, algebra.loopEntryPredicate(forOp));
    return cofactors.on(care, lane);
  }

  /// Records a drain before `anchor` under `condition` (on the walk's
  /// paths): the consumer's when `producing` is false.
  void addDrain(Operation *anchor, bool producing, PredicateId condition) {
    PredicateId residual = algebra.restrict(condition, careAt(anchor));
    if (residual == kFalsePredicate)
      return;
    uint32_t core = producing ? producer : 1 - producer;
    std::optional<CoreEndpoint> endpoint = drainEndpoints[core];
    if (!endpoint) {
      refuse(anchor, "a drain by the other core is needed here and cannot "
                     "select its counter");
      return;
    }
    if (!plan.isPredicateAvailableAt(residual, anchor)) {
      refuse(anchor, "a drain by the other core is needed here under a "
                     "condition unavailable at this point");
      return;
    }
    plan.drains.push_back({anchor, *endpoint, producing, residual});
  }

  /// Moves the paths `g` from state `from` to `to` (none: they stay), after
  /// a drain that brings the paths in state `drained` (none: no drain) to
  /// `from`. Any other state on `g` is refused at `anchor`.
  void transit(Operation *anchor, PredicateId g, unsigned from, unsigned to,
               unsigned drained, StateSet &s) {
    if (refusal || g == kFalsePredicate)
      return;
    PredicateId allowed = s[from];
    if (drained != kNoState)
      allowed = algebra.disjoin(allowed, s[drained]);
    if (algebra.conjoin(g, algebra.negate(allowed)) != kFalsePredicate) {
      refuse(anchor, "the handoff is held by a core on some path reaching "
                     "this point");
      return;
    }
    if (drained != kNoState) {
      PredicateId fix = algebra.conjoin(g, s[drained]);
      if (fix != kFalsePredicate) {
        addDrain(anchor, /*producing=*/drained == kFreeSlot, fix);
        s[drained] = algebra.conjoin(s[drained], algebra.negate(fix));
        s[from] = algebra.disjoin(s[from], fix);
      }
    }
    if (to == kNoState)
      return;
    s[from] = algebra.conjoin(s[from], algebra.negate(g));
    s[to] = algebra.disjoin(s[to], g);
  }

  void apply(const HandoffEvent &event, PredicateId path, StateSet &s) {
    if (!(event.lanes & (1u << lane)))
      return;
    PredicateId g =
        algebra.conjoin(path, cofactors.on(event.condition, lane));
    if (event.acquire && event.producing)
      transit(event.anchor, g, kFreeSlot, kProducerHolds, kPublished, s);
    else if (event.acquire)
      transit(event.anchor, g, kPublished, kConsumerHolds, kFreeSlot, s);
    else if (event.producing)
      transit(event.anchor, g, kProducerHolds, kPublished, kNoState, s);
    else
      transit(event.anchor, g, kConsumerHolds, kFreeSlot, kNoState, s);
  }

  /// Brings the paths of `path` from state set `from` to `to` by drains
  /// before `anchor`.
  void convert(Operation *anchor, PredicateId path, StateSet &from,
               const StateSet &to) {
    for (unsigned x = 0; x != 4; ++x)
      for (unsigned y = 0; y != 4; ++y) {
        if (x == y || refusal)
          continue;
        PredicateId m = algebra.conjoin(path, algebra.conjoin(from[x], to[y]));
        if (m == kFalsePredicate)
          continue;
        if (x == kPublished && y == kFreeSlot)
          transit(anchor, m, kFreeSlot, kNoState, kPublished, from);
        else if (x == kFreeSlot && y == kPublished)
          transit(anchor, m, kPublished, kNoState, kFreeSlot, from);
        else
          refuse(anchor, "a loop iteration ends while a core holds the "
                         "handoff it began without");
      }
  }

  void walkBlock(Block &block, PredicateId path, StateSet &s) {
    for (Operation &op : block) {
      if (refusal)
        return;
      if (auto forOp = dyn_cast<scf::ForOp>(&op);
          forOp && isZeroTripLoop(forOp))
        continue;
      for (const HandoffEvent &event : before.lookup(&op))
        apply(event, path, s);
      if (auto ifOp = dyn_cast<scf::IfOp>(&op))
        walkIf(ifOp, path, s);
      else if (auto forOp = dyn_cast<scf::ForOp>(&op))
        walkFor(forOp, path, s);
      else if (auto whileOp = dyn_cast<scf::WhileOp>(&op))
        walkWhile(whileOp, path, s);
      else if (isa<scf::ExecuteRegionOp>(&op) && op.getRegion(0).hasOneBlock())
        walkBlock(op.getRegion(0).front(), path, s);
      else if (op.getNumRegions() != 0 && !isa<VfOp>(&op) && holdsEvents(&op))
        refuse(&op, "a handoff inside this operation's regions cannot be "
                    "followed");
      for (const HandoffEvent &event : after.lookup(&op))
        apply(event, path, s);
    }
  }

  /// Whether an endpoint of the plan stands inside `op`'s regions.
  bool holdsEvents(Operation *op) {
    bool found = false;
    op->walk([&](Operation *nested) {
      if (nested != op && (before.count(nested) || after.count(nested)))
        found = true;
    });
    return found;
  }

  /// The condition of `cond` on the current sub-block: a constant when
  /// the sub-block decides it.
  PredicateId laneConditionOf(Value cond) {
    if (std::optional<SubblockLanes> lanes =
            evaluatePerSubblock(cond, 0, subblockMemo)) {
      uint32_t value = lane == 0 ? lanes->lane0() : lanes->lane1();
      if (value == kLaneTrue)
        return kTruePredicate;
      if (value == kLaneFalse)
        return kFalsePredicate;
    }
    return cofactors.on(algebra.conditionOf(cond), lane);
  }

  void walkIf(scf::IfOp ifOp, PredicateId path, StateSet &s) {
    PredicateId c = laneConditionOf(ifOp.getCondition());
    StateSet whenTrue = s, whenFalse = s;
    if (c != kFalsePredicate)
      walkBlock(ifOp.getThenRegion().front(), algebra.conjoin(path, c),
                whenTrue);
    if (c != kTruePredicate && !ifOp.getElseRegion().empty())
      walkBlock(ifOp.getElseRegion().front(),
                algebra.conjoin(path, algebra.negate(c)), whenFalse);
    for (unsigned x = 0; x != 4; ++x)
      s[x] = algebra.disjoin(algebra.conjoin(c, whenTrue[x]),
                             algebra.conjoin(algebra.negate(c), whenFalse[x]));
  }

  /// Whether every state predicate of `s` can be rebuilt before `at`.
  bool availableAt(const StateSet &s, Operation *at) {
    return llvm::all_of(
        s, [&](PredicateId p) { return plan.isPredicateAvailableAt(p, at); });
  }

  void walkFor(scf::ForOp forOp, PredicateId path, StateSet &s) {
    Block &body = *forOp.getBody();
    size_t saved = plan.drains.size();
    // The body runs only on the paths that enter the loop: a state the
    // loop never sees (a handoff published only when the loop runs, left
    // unpublished when it does not) needs no drain in the body.
    PredicateId inBody =
        algebra.conjoin(path, algebra.loopEntryPredicate(forOp));
    StateSet end = s;
    walkBlock(body, inBody, end);
    if (refusal || sameOn(inBody, end, s))
      return;

    // Only the last iteration ends in another state: the loop leaves in
    // that state when it runs.
    if (std::optional<StateSet> exit =
            exitAfterFinalIteration(forOp, inBody, s, end)) {
      s = *exit;
      return;
    }

    // The body keeps the state it ends in: drain once before the loop, on
    // every path that reaches it (the drain then needs no condition of the
    // loop's entry).
    plan.drains.truncate(saved);
    StateSet head = s;
    walkBlock(body, path, head);
    if (!refusal && availableAt(head, forOp)) {
      plan.drains.truncate(saved);
      StateSet again = head;
      walkBlock(body, path, again);
      if (!refusal && plan.drains.size() == saved &&
          sameOn(path, again, head)) {
        StateSet entry = s;
        convert(forOp, path, entry, head);
        s = head;
        return;
      }
    }
    plan.drains.truncate(saved);
    refusal = nullptr;

    // Otherwise every iteration ends in the state it began with.
    end = s;
    walkBlock(body, inBody, end);
    convert(body.getTerminator(), inBody, end, s);
  }

  /// Whether `v` holds exactly in the iterations of `forOp` after which
  /// another one runs: `iv + step < ub`.
  static bool isNonFinalIterationTest(Value v, scf::ForOp forOp) {
    auto cmp = v.getDefiningOp<arith::CmpIOp>();
    if (!cmp || cmp.getPredicate() != arith::CmpIPredicate::slt ||
        cmp.getRhs() != forOp.getUpperBound())
      return false;
    auto add = cmp.getLhs().getDefiningOp<arith::AddIOp>();
    if (!add)
      return false;
    Value iv = forOp.getInductionVar(), step = forOp.getStep();
    return (add.getLhs() == iv && add.getRhs() == step) ||
           (add.getLhs() == step && add.getRhs() == iv);
  }

  /// When the body of `forOp`, entered in state `head` on the paths `path`
  /// that run it, ends in `end`, which is `head` again on every iteration
  /// but the last: the state after the loop (the last iteration's end when
  /// the loop runs, `head` otherwise), if it can be rebuilt after the loop.
  std::optional<StateSet> exitAfterFinalIteration(scf::ForOp forOp,
                                                  PredicateId path,
                                                  const StateSet &head,
                                                  const StateSet &end) {
    std::optional<PredicateId> nonFinal;
    forOp.getBody()->walk([&](scf::IfOp ifOp) {
      if (!nonFinal && isNonFinalIterationTest(ifOp.getCondition(), forOp))
        nonFinal = algebra.conditionOf(ifOp.getCondition());
    });
    if (!nonFinal || !sameOn(algebra.conjoin(path, *nonFinal), end, head))
      return std::nullopt;
    PredicateId entered = algebra.loopEntryPredicate(forOp);
    // The last iteration runs on the paths of `path` where no other one
    // follows.
    PredicateId last = algebra.conjoin(path, algebra.negate(*nonFinal));
    StateSet exit;
    for (unsigned x = 0; x != 4; ++x) {
      PredicateId final = algebra.restrict(end[x], last);
      if (!plan.isPredicateAvailableAt(final, forOp))
        return std::nullopt;
      exit[x] =
          algebra.disjoin(algebra.conjoin(entered, final),
                          algebra.conjoin(algebra.negate(entered), head[x]));
    }
    return exit;
  }

  void walkWhile(scf::WhileOp whileOp, PredicateId path, StateSet &s) {
    StateSet head = s;
    walkBlock(whileOp.getBefore().front(), path, s);
    StateSet end = s;
    walkBlock(whileOp.getAfter().front(), path, end);
    if (!refusal && !sameOn(path, end, head))
      convert(whileOp.getAfter().front().getTerminator(), path, end, head);
  }

  CrossCoreHandoffPlan &plan;
  ControlPredicateAlgebra &algebra;
  uint32_t producer = kCubeCore;
  /// The vector sub-blocks each version serves.
  llvm::SmallVector<uint32_t> laneMasks;
  /// The queue of each core's drains, by core.
  std::optional<CoreEndpoint> drainEndpoints[2];
  /// The vector sub-block whose counter the walk follows.
  unsigned lane = 0;
  SubblockQueryMemo subblockMemo;
  SubblockCofactors cofactors;
  llvm::DenseMap<Operation *, llvm::SmallVector<HandoffEvent, 2>> before;
  llvm::DenseMap<Operation *, llvm::SmallVector<HandoffEvent, 2>> after;
  Operation *refusal = nullptr;
  std::string refusalNote;
};

} // namespace

bool mlir::velkir::planHandoffDrains(CrossCoreHandoffPlan &plan) {
  return DrainWalk(plan).run();
}

bool mlir::velkir::checkSingleSubblockWriters(CrossCoreHandoffPlan &plan) {
  if (plan.versions.empty() || plan.findProducerCore().value_or(
                                   plan.versions.front().core) != kVectorCore)
    return true;
  for (auto [v, version] : llvm::enumerate(plan.versions)) {
    if (version.core != kVectorCore)
      continue;
    uint32_t mask = v < plan.aivMasks.size() ? plan.aivMasks[v] : 0;
    if (mask != 0 && mask != 3)
      continue;
    for (const BufferAccess *access : version.selections) {
      if (!access->writes || access->core != kVectorCore)
        continue;
      // Each sub-block has a UB of its own; any other memory is one tile
      // both sub-blocks reach.
      std::optional<MemLoc> loc = getAccessedMemLoc(access->tensor);
      if (loc && *loc == MemLoc::ub)
        continue;
      access->op->emitError() << kTwoSubblockWritersMessage;
      return false;
    }
  }
  return true;
}
