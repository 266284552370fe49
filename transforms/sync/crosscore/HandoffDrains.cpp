//===- HandoffDrains.cpp - handoffs completed by the other core -----------===//
//
// The walk keeps, at every program point and for every slot of the plan,
// four predicates of the plan's algebra: the paths on which the slot is
// free for the producer, held by the producer, published to the consumer,
// or held by the consumer. They are disjoint and together cover every path.
// A wait moves its paths from the state it needs to the held state, an
// arrival from the held state to the next one; a wait that meets the other
// core's published state takes a drain first. Branches merge under their
// condition; a loop keeps its head state, found as described in
// HandoffDrains.h. The walk only records: a refusal is reported once, after
// the walk.
//
// The slot an endpoint uses is the one its Tensor selects under what the
// walk knows: the vector sub-block it follows and, in a loop followed phase
// by phase (LoopPhases.h), the residue of the induction variable. A plan
// whose selections the walk cannot decide gets no drains.
//
// Cost. A loop whose body ends in another state than it began walks the
// body up to four times, each walk walking the loops inside it again, so a
// nest of such loops reached its innermost body about 2^d times. A block
// walk is remembered by its start (the block, the paths, the states, the
// sub-block, the phases of the loops followed phase by phase around it)
// and replayed when a walk starts there again: a loop's fourth walk is its
// first, and walks that enclosing loops start on the same paths in the
// same states are one walk. Loops whose entry conditions differ (bounds
// that are different unknown values) still give each enclosing walk paths
// of their own.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/HandoffDrains.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/LoopPhases.h"
#include "transforms/sync/crosscore/OwnershipVersions.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include <array>
#include <map>
#include <tuple>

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
/// The states of every slot of the plan, by slot.
using SlotStates = llvm::SmallVector<StateSet, 1>;

/// One endpoint of the plan's boundaries, as the walk sees it.
struct HandoffEvent {
  bool acquire = false;
  bool producing = false;
  /// The boundary's condition at its anchor.
  PredicateId condition = kTruePredicate;
  Operation *anchor = nullptr;
  /// The vector sub-blocks (bit 0, bit 1) whose counter the endpoint uses.
  uint32_t lanes = 3;
  /// The Tensor whose slot the endpoint's counter belongs to.
  Value tensor;
};

class DrainWalk {
public:
  explicit DrainWalk(CrossCoreHandoffPlan &plan)
      : plan(plan), algebra(plan.predicates) {}

  bool run() {
    plan.drains.clear();
    if (plan.versions.empty())
      return true;
    Region &body = plan.function->getRegion(0);
    if (body.empty())
      return true;
    for (unsigned v = 0, e = plan.versions.size(); v != e; ++v)
      laneMasks.push_back(versionMask(v));
    if (masksDisagree())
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
      facts.setSubBlock(l);
      plan.drains.clear();
      walkFunction(body.front());
      if (refusal)
        break;
      perLane[l] = std::move(plan.drains);
    }
    plan.drains.clear();
    // Every answer of an exhausted algebra is meaningless: the caller
    // reports the node limit.
    if (algebra.exhausted())
      return false;
    // The slots cannot be told apart: each keeps the handoffs the boundary
    // search gave it.
    if (undecidedSlot)
      return true;
    if (!refusal) {
      mergeLanes(perLane[0], perLane[1]);
      return true;
    }
    InFlightDiagnostic diag = refusal->emitError() << kUnguardableWaitMessage;
    if (!refusalNote.empty())
      diag.attachNote() << refusalNote;
    return false;
  }

private:
  /// Whether `a` and `b` are drains of one kind (the same but for their
  /// anchor and slot).
  static bool sameKind(const HandoffDrain &a, const HandoffDrain &b) {
    return a.endpoint == b.endpoint && a.producing == b.producing &&
           a.condition == b.condition && a.tensor == b.tensor;
  }

  static bool sameDrain(const HandoffDrain &a, const HandoffDrain &b) {
    return a.anchor == b.anchor && a.slot == b.slot && sameKind(a, b);
  }

  /// The drains of `list` at `anchor`, in order.
  static llvm::SmallVector<HandoffDrain, 2>
  drainsAt(llvm::ArrayRef<HandoffDrain> list, Operation *anchor) {
    llvm::SmallVector<HandoffDrain, 2> found;
    for (const HandoffDrain &drain : list)
      if (drain.anchor == anchor)
        found.push_back(drain);
    return found;
  }

  /// The anchors of the drains of `lists`, in order of first appearance.
  static llvm::SmallVector<Operation *>
  anchorsOf(llvm::ArrayRef<llvm::ArrayRef<HandoffDrain>> lists) {
    llvm::SmallVector<Operation *> anchors;
    llvm::SmallPtrSet<Operation *, 8> seen;
    for (llvm::ArrayRef<HandoffDrain> list : lists)
      for (const HandoffDrain &drain : list)
        if (seen.insert(drain.anchor).second)
          anchors.push_back(drain.anchor);
    return anchors;
  }

  /// Fills the plan's drains from those of each sub-block, anchor by
  /// anchor: the same drains at an anchor serve both sub-blocks, otherwise
  /// each sub-block's drains there serve it alone (sub-block 0 first). The
  /// order of one sub-block's drains at an anchor is kept.
  void mergeLanes(llvm::ArrayRef<HandoffDrain> first,
                  llvm::ArrayRef<HandoffDrain> second) {
    for (Operation *anchor : anchorsOf({first, second})) {
      llvm::SmallVector<HandoffDrain, 2> a = drainsAt(first, anchor),
                                         b = drainsAt(second, anchor);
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
    SlotStates states(plan.resources.size(),
                      StateSet{kTruePredicate, kFalsePredicate,
                               kFalsePredicate, kFalsePredicate});
    walkBlock(entry, kTruePredicate, states);
    // The producer's drain at the end takes the last free slot back.
    if (!refusal && entry.mightHaveTerminator())
      for (unsigned slot = 0, e = states.size(); slot != e; ++slot)
        transit(entry.getTerminator(), slot, kTruePredicate, kFreeSlot,
                kNoState, kPublished, states);
  }

  /// The mask of version `v`: the sub-blocks it runs on.
  uint32_t versionMask(unsigned v) {
    if (plan.versions[v].core == kCubeCore)
      return cubeMask(v);
    uint32_t mask = v < plan.aivMasks.size() ? plan.aivMasks[v] : 0;
    return mask == 0 ? 3 : mask;
  }

  /// Whether neighbouring versions of the two cores serve overlapping but
  /// different sub-blocks and cannot be planned per sub-block; the
  /// materialization refuses such a plan.
  bool masksDisagree() {
    for (unsigned k = 0; k + 1 < plan.versions.size(); ++k) {
      uint32_t a = laneMasks[k], b = laneMasks[k + 1];
      if (plan.versions[k].core != plan.versions[k + 1].core && a != b &&
          (a & b) != 0 &&
          !servedPerSubblock(plan.versions[k], a, plan.versions[k + 1], b))
        return true;
    }
    return false;
  }

  /// The vector sub-blocks a cube version serves: its own mask, else that
  /// of the vector versions when they agree, else both.
  uint32_t cubeMask(unsigned v) {
    if (v < plan.aivMasks.size() && plan.aivMasks[v] != 0)
      return plan.aivMasks[v];
    // The same for every such cube version: found once.
    if (!vectorVersionsMask)
      vectorVersionsMask = commonVectorMask();
    return *vectorVersionsMask;
  }

  /// The mask the vector versions share, else both sub-blocks.
  uint32_t commonVectorMask() {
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

  /// Collects the endpoints, and the loops whose phases decide their slots.
  void collectEvents() {
    for (auto [v, boundaries] : llvm::enumerate(plan.versionBoundaries)) {
      bool producing = plan.versions[v].core == producer;
      uint32_t lanes =
          plan.versions[v].core == kCubeCore ? laneMasks[v] : uint32_t(3);
      for (bool acquire : {true, false})
        for (const OwnershipBoundary &boundary :
             acquire ? boundaries.acquire : boundaries.release) {
          (acquire ? before : after)[boundary.anchor].push_back(
              {acquire, producing, boundary.condition, boundary.anchor, lanes,
               boundary.tensor});
          if (!eventTensorSet.insert(boundary.tensor).second)
            continue;
          eventTensors.push_back(boundary.tensor);
          // The slots of a plan over several follow the loops their
          // selections depend on.
          if (plan.resources.size() != 1)
            periods.trace(boundary.tensor);
        }
    }
  }

  void refuse(Operation *at, llvm::StringRef note) {
    if (!refusal) {
      refusal = at;
      refusalNote = note.str();
    }
  }

  /// The slot `tensor` selects under what the walk knows; none when that
  /// does not decide it.
  std::optional<unsigned> slotOf(Value tensor) {
    if (plan.resources.size() == 1)
      return 0;
    Value slot;
    Value value = tensor;
    for (unsigned depth = 0; value && depth < 32; ++depth) {
      if (plan.slotDeclarations)
        if (Value declared = plan.slotDeclarations->lookup(value)) {
          slot = declared;
          break;
        }
      Operation *def = value.getDefiningOp();
      if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def)) {
        slot = facts.chosen(makeBuf.getBufId());
        break;
      }
      if (isa_and_nonnull<TensorSelectOp, arith::SelectOp>(def)) {
        Value picked = facts.chosen(value);
        if (picked == value)
          return std::nullopt;
        value = picked;
        continue;
      }
      value = traceTypedAddressRoot(value).second;
    }
    if (!slot)
      return std::nullopt;
    for (auto [index, key] : llvm::enumerate(plan.resources))
      if (key == slot || (plan.slotDeclarations &&
                          plan.slotDeclarations->lookup(key) == slot))
        return index;
    return std::nullopt;
  }

  /// Whether `a` and `b` agree on every path of `path`.
  bool sameOn(PredicateId path, const SlotStates &a, const SlotStates &b) {
    for (unsigned slot = 0, e = a.size(); slot != e; ++slot)
      for (unsigned x = 0; x != 4; ++x)
        if (algebra.conjoin(path, a[slot][x]) !=
            algebra.conjoin(path, b[slot][x]))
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
    PredicateId care = algebra.enclosingFactsOf(anchor);
    for (Operation *parent = anchor->getParentOp();
         parent && parent != plan.function; parent = parent->getParentOp())
      if (auto forOp = dyn_cast<scf::ForOp>(parent))
        care = algebra.conjoin(care, algebra.loopEntryPredicate(forOp));
    return care;
  }

  /// Records a drain of `slot` before `anchor` under `condition` (on the
  /// walk's paths): the consumer's when `producing` is false.
  void addDrain(Operation *anchor, unsigned slot, bool producing,
                PredicateId condition) {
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
    HandoffDrain drain;
    drain.anchor = anchor;
    drain.endpoint = *endpoint;
    drain.producing = producing;
    drain.condition = residual;
    drain.slot = slot;
    plan.drains.push_back(drain);
  }

  /// Moves the paths `g` of `slot` from state `from` to `to` (none: they
  /// stay), after a drain that brings the paths in state `drained` (none:
  /// no drain) to `from`. Any other state on `g` is refused at `anchor`.
  void transit(Operation *anchor, unsigned slot, PredicateId g, unsigned from,
               unsigned to, unsigned drained, SlotStates &states) {
    if (refusal || g == kFalsePredicate)
      return;
    StateSet &s = states[slot];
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
        addDrain(anchor, slot, /*producing=*/drained == kFreeSlot, fix);
        s[drained] = algebra.conjoin(s[drained], algebra.negate(fix));
        s[from] = algebra.disjoin(s[from], fix);
      }
    }
    if (to == kNoState)
      return;
    s[from] = algebra.conjoin(s[from], algebra.negate(g));
    s[to] = algebra.disjoin(s[to], g);
  }

  void apply(const HandoffEvent &event, PredicateId path, SlotStates &s) {
    if (refusal || !(event.lanes & (1u << lane)))
      return;
    // A vector endpoint's condition as the walked sub-block sees it (the
    // cube's are decided with its own id where they are built).
    uint32_t core = event.producing ? producer : 1 - producer;
    PredicateId condition = core == kCubeCore
                                ? event.condition
                                : knownConditions.on(event.condition, lane);
    PredicateId g = algebra.conjoin(path, condition);
    if (g == kFalsePredicate)
      return;
    std::optional<unsigned> slot = slotOf(event.tensor);
    if (!slot) {
      undecidedSlot = true;
      refuse(event.anchor, "");
      return;
    }
    if (event.acquire && event.producing)
      transit(event.anchor, *slot, g, kFreeSlot, kProducerHolds, kPublished,
              s);
    else if (event.acquire)
      transit(event.anchor, *slot, g, kPublished, kConsumerHolds, kFreeSlot,
              s);
    else if (event.producing)
      transit(event.anchor, *slot, g, kProducerHolds, kPublished, kNoState, s);
    else
      transit(event.anchor, *slot, g, kConsumerHolds, kFreeSlot, kNoState, s);
  }

  /// Brings the paths of `path` from state set `from` to `to` by drains
  /// before `anchor`.
  void convert(Operation *anchor, PredicateId path, SlotStates &from,
               const SlotStates &to) {
    for (unsigned slot = 0, e = from.size(); slot != e; ++slot)
      for (unsigned x = 0; x != 4; ++x)
        for (unsigned y = 0; y != 4; ++y) {
          if (x == y || refusal)
            continue;
          PredicateId m = algebra.conjoin(
              path, algebra.conjoin(from[slot][x], to[slot][y]));
          if (m == kFalsePredicate)
            continue;
          if (x == kPublished && y == kFreeSlot)
            transit(anchor, slot, m, kFreeSlot, kNoState, kPublished, from);
          else if (x == kFreeSlot && y == kPublished)
            transit(anchor, slot, m, kPublished, kNoState, kFreeSlot, from);
          else
            refuse(anchor, "a loop iteration ends while a core holds the "
                           "handoff it began without");
        }
  }

  /// What a walk of a block did: the state after it, the drains it
  /// appended, the operations it reached in the phase being followed, and
  /// the refusal or undecided slot it ended with.
  struct BlockWalkEffect {
    SlotStates end;
    llvm::SmallVector<HandoffDrain, 2> drains;
    llvm::DenseSet<Operation *> reached;
    Operation *refusal = nullptr;
    std::string refusalNote;
    bool undecidedSlot = false;
  };

  /// The walk of a block in states `s` on the paths `path`, from its
  /// remembered effect when an earlier walk had the same start.
  ///
  /// A walk's effect depends on nothing but the block, the paths, the
  /// states, the sub-block and the phases of the loops being followed
  /// phase by phase (with the IR as it is): the algebra's nodes are
  /// canonical, and the per-loop answers it reads are fixed. Walks after a
  /// refusal (which do nothing) or an undecided slot are not remembered;
  /// building a loop's `iv + step` changes what later walks of the loop
  /// see, so it forgets every effect. In a phase, the operations a walk
  /// reaches are replayed with it.
  void walkBlock(Block &block, PredicateId path, SlotStates &s) {
    if (refusal || undecidedSlot) {
      walkOperations(block, path, s);
      return;
    }
    BlockWalkKey key{&block, path, lane, {}, {}, !reached.empty()};
    for (const StateSet &set : s)
      key.states.append(set.begin(), set.end());
    for (const InductionResidue &phase : facts.getResidues())
      key.phases.push_back({phase.inductionVar.getAsOpaquePointer(),
                            phase.residue, phase.modulus});
    auto found = blockWalks.find(key);
    if (found != blockWalks.end()) {
      const BlockWalkEffect &effect = found->second;
      s = effect.end;
      plan.drains.append(effect.drains.begin(), effect.drains.end());
      if (key.tracksReached)
        reached.back().insert(effect.reached.begin(), effect.reached.end());
      if (effect.refusal) {
        refusal = effect.refusal;
        refusalNote = effect.refusalNote;
      }
      undecidedSlot |= effect.undecidedSlot;
      return;
    }
    size_t saved = plan.drains.size();
    unsigned changes = irChanges;
    // The operations this walk reaches, apart from those reached before.
    llvm::DenseSet<Operation *> reachedBefore;
    if (key.tracksReached)
      std::swap(reachedBefore, reached.back());
    walkOperations(block, path, s);
    BlockWalkEffect effect;
    if (key.tracksReached) {
      effect.reached = reached.back();
      reached.back().insert(reachedBefore.begin(), reachedBefore.end());
    }
    if (changes != irChanges)
      return;
    effect.end = s;
    effect.drains.append(plan.drains.begin() + saved, plan.drains.end());
    effect.refusal = refusal;
    effect.refusalNote = refusalNote;
    effect.undecidedSlot = undecidedSlot;
    blockWalks.try_emplace(std::move(key), std::move(effect));
  }

  void walkOperations(Block &block, PredicateId path, SlotStates &s) {
    for (Operation &op : block) {
      if (refusal)
        return;
      if (auto forOp = dyn_cast<scf::ForOp>(&op);
          forOp && isZeroTripLoop(forOp))
        continue;
      if (!reached.empty())
        reached.back().insert(&op);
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

  /// The condition of `cond` on the current sub-block: a constant when the
  /// sub-block decides it, else its other terms (those of a test of the id
  /// joined with a run-time flag decided), as the vector endpoints under
  /// it see their conditions.
  PredicateId laneConditionOf(Value cond) {
    if (std::optional<SubblockLanes> lanes =
            evaluatePerSubblock(cond, 0, subblockMemo)) {
      uint32_t value = lane == 0 ? lanes->lane0() : lanes->lane1();
      if (value == kLaneTrue)
        return kTruePredicate;
      if (value == kLaneFalse)
        return kFalsePredicate;
    }
    return knownConditions.on(algebra.conditionOf(cond), lane);
  }

  void walkIf(scf::IfOp ifOp, PredicateId path, SlotStates &s) {
    PredicateId c = laneConditionOf(ifOp.getCondition());
    SlotStates whenTrue = s, whenFalse = s;
    if (c != kFalsePredicate)
      walkBlock(ifOp.getThenRegion().front(), algebra.conjoin(path, c),
                whenTrue);
    if (c != kTruePredicate && !ifOp.getElseRegion().empty())
      walkBlock(ifOp.getElseRegion().front(),
                algebra.conjoin(path, algebra.negate(c)), whenFalse);
    for (unsigned slot = 0, e = s.size(); slot != e; ++slot)
      for (unsigned x = 0; x != 4; ++x)
        s[slot][x] = algebra.disjoin(
            algebra.conjoin(c, whenTrue[slot][x]),
            algebra.conjoin(algebra.negate(c), whenFalse[slot][x]));
  }

  /// Whether every state predicate of `s` can be rebuilt before `at`.
  bool availableAt(const SlotStates &s, Operation *at) {
    return llvm::all_of(s, [&](const StateSet &set) {
      return llvm::all_of(set, [&](PredicateId p) {
        return plan.isPredicateAvailableAt(p, at);
      });
    });
  }

  void walkFor(scf::ForOp forOp, PredicateId path, SlotStates &s) {
    if (std::optional<LoopCycle> cycle = periods.cycleOf(forOp)) {
      walkCycle(forOp, *cycle, path, s);
      return;
    }
    Block &body = *forOp.getBody();
    size_t saved = plan.drains.size();
    // The body runs only on the paths that enter the loop: a state the
    // loop never sees (a handoff published only when the loop runs, left
    // unpublished when it does not) needs no drain in the body.
    PredicateId inBody =
        algebra.conjoin(path, algebra.loopEntryPredicate(forOp));
    SlotStates end = s;
    walkBlock(body, inBody, end);
    if (refusal || sameOn(inBody, end, s))
      return;

    // Only the last iteration ends in another state: the loop leaves in
    // that state when it runs.
    if (std::optional<SlotStates> exit =
            exitAfterFinalIteration(forOp, inBody, s, end)) {
      s = *exit;
      return;
    }

    // The body keeps the state it ends in: drain once before the loop, on
    // every path that reaches it (the drain then needs no condition of the
    // loop's entry).
    plan.drains.truncate(saved);
    SlotStates head = s;
    walkBlock(body, path, head);
    if (!refusal && availableAt(head, forOp)) {
      plan.drains.truncate(saved);
      SlotStates again = head;
      walkBlock(body, path, again);
      if (!refusal && plan.drains.size() == saved &&
          sameOn(path, again, head)) {
        SlotStates entry = s;
        convert(forOp, path, entry, head);
        s = head;
        return;
      }
    }
    plan.drains.truncate(saved);
    if (undecidedSlot)
      return;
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
    return isNextInduction(cmp.getLhs(), forOp);
  }

  /// Whether `v` is `iv + step` of `forOp`.
  static bool isNextInduction(Value v, scf::ForOp forOp) {
    auto add = v.getDefiningOp<arith::AddIOp>();
    if (!add)
      return false;
    Value iv = forOp.getInductionVar(), step = forOp.getStep();
    return (add.getLhs() == iv && add.getRhs() == step) ||
           (add.getLhs() == step && add.getRhs() == iv);
  }

  /// The condition `iv + step < ub` of `forOp`, from a branch of the body
  /// on it; none without one. Found once per loop.
  std::optional<PredicateId> nonFinalBranchOf(scf::ForOp forOp) {
    auto [found, inserted] = nonFinalBranches.try_emplace(forOp);
    if (!inserted)
      return found->second;
    std::optional<PredicateId> nonFinal;
    forOp.getBody()->walk([&](scf::IfOp ifOp) {
      if (!nonFinal && isNonFinalIterationTest(ifOp.getCondition(), forOp))
        nonFinal = algebra.conditionOf(ifOp.getCondition());
    });
    return nonFinalBranches[forOp] = nonFinal;
  }

  /// When the body of `forOp`, entered in state `head` on the paths `path`
  /// that run it, ends in `end`, which is `head` again on every iteration
  /// but the last: the state after the loop (the last iteration's end when
  /// the loop runs, `head` otherwise), if it can be rebuilt after the loop.
  std::optional<SlotStates> exitAfterFinalIteration(scf::ForOp forOp,
                                                    PredicateId path,
                                                    const SlotStates &head,
                                                    const SlotStates &end) {
    std::optional<PredicateId> nonFinal = nonFinalBranchOf(forOp);
    if (!nonFinal || !sameOn(algebra.conjoin(path, *nonFinal), end, head))
      return std::nullopt;
    // The last iteration runs on the paths of `path` where no other one
    // follows.
    return leaveLoop(forOp, head, end,
                     algebra.conjoin(path, algebra.negate(*nonFinal)));
  }

  /// The state after `forOp`: `end`, the state of the last iteration on
  /// the paths `last`, when the loop runs, `head` otherwise; none when the
  /// last iteration's state cannot be rebuilt after the loop.
  std::optional<SlotStates> leaveLoop(scf::ForOp forOp, const SlotStates &head,
                                      const SlotStates &end,
                                      PredicateId last) {
    PredicateId entered = algebra.loopEntryPredicate(forOp);
    SlotStates exit = head;
    for (unsigned slot = 0, e = head.size(); slot != e; ++slot)
      for (unsigned x = 0; x != 4; ++x) {
        PredicateId final = algebra.restrict(end[slot][x], last);
        if (!plan.isPredicateAvailableAt(final, forOp))
          return std::nullopt;
        exit[slot][x] = algebra.disjoin(
            algebra.conjoin(entered, final),
            algebra.conjoin(algebra.negate(entered), head[slot][x]));
      }
    return exit;
  }

  /// The condition "another iteration of `forOp` follows this one": a
  /// branch of the body on it, else `iv + step < ub` over a value `iv +
  /// step` of the body.
  std::optional<PredicateId> nonFinalIterationOf(scf::ForOp forOp) {
    if (std::optional<PredicateId> branch = nonFinalBranchOf(forOp))
      return branch;
    for (Operation &op : forOp.getBody()->without_terminator())
      if (op.getNumResults() == 1 && isNextInduction(op.getResult(0), forOp))
        return algebra.lessThanAtom(op.getResult(0), forOp.getUpperBound());
    return std::nullopt;
  }

  /// `s` with the atom of `literal` set to `value`.
  SlotStates assign(const SlotStates &s, PredicateId literal, bool value) {
    uint32_t atom = algebra.getNode(literal).atom;
    bool positive = algebra.getNode(literal).whenTrue == kTruePredicate;
    llvm::DenseMap<PredicateId, PredicateId> memo;
    auto valueOf = [&](uint32_t index) -> std::optional<bool> {
      if (index == atom)
        return value == positive;
      return std::nullopt;
    };
    SlotStates result = s;
    for (StateSet &set : result)
      for (PredicateId &p : set)
        p = algebra.assign(p, valueOf, memo);
    return result;
  }

  /// Whether a state predicate of `s` names a value defined in `forOp`.
  bool dependsOnLoop(const SlotStates &s, scf::ForOp forOp) {
    return llvm::any_of(s, [&](const StateSet &set) {
      return llvm::any_of(set, [&](PredicateId p) {
        return namesValueDefinedIn(algebra, p, forOp);
      });
    });
  }

  /// One cycle of a loop followed phase by phase.
  struct CycleWalk {
    /// The state after the cycle, on the paths on which the loop goes on.
    SlotStates end;
    /// Per phase: the state after the iteration, on the paths on which the
    /// loop goes on; the state after it when it is the last (its unread
    /// publications drained); the drains it needs; the operations it runs.
    llvm::SmallVector<SlotStates, 4> ends;
    llvm::SmallVector<SlotStates, 4> lasts;
    llvm::SmallVector<llvm::SmallVector<HandoffDrain, 2>, 4> drains;
    llvm::SmallVector<llvm::DenseSet<Operation *>, 4> reached;
  };

  /// Follows one cycle of `forOp` from `start` on the paths `path`.
  /// `nonFinal` is the condition under which another iteration follows
  /// (none: unknown). Leaves the plan's drains as it found them.
  CycleWalk followCycle(scf::ForOp forOp, const LoopCycle &cycle,
                        const SlotStates &start, PredicateId path,
                        std::optional<PredicateId> nonFinal) {
    Block &body = *forOp.getBody();
    size_t saved = plan.drains.size();
    CycleWalk walk;
    walk.end = start;
    for (unsigned k = 0, e = cycle.residues.size(); k != e && !refusal; ++k) {
      facts.pushResidue(cycle.phase(forOp, k));
      reached.emplace_back();
      SlotStates end = walk.end;
      walkBlock(body, path, end);
      SlotStates last = end;
      if (nonFinal) {
        // The last iteration hands back what it published and nobody
        // reads; the others go on in the state they end in.
        last = assign(end, *nonFinal, false);
        PredicateId ends = algebra.conjoin(path, algebra.negate(*nonFinal));
        for (unsigned slot = 0, e = last.size(); slot != e; ++slot)
          transit(body.getTerminator(), slot, ends, kFreeSlot, kNoState,
                  kPublished, last);
        last = assign(last, *nonFinal, false);
        end = assign(end, *nonFinal, true);
      }
      if (!refusal && dependsOnLoop(end, forOp))
        refuse(forOp, "a double-buffered loop's handoff state depends on a "
                      "condition of the iteration before");
      walk.end = end;
      walk.ends.push_back(std::move(end));
      walk.lasts.push_back(std::move(last));
      walk.reached.push_back(reached.pop_back_val());
      facts.popResidue();
      walk.drains.emplace_back(plan.drains.begin() + saved, plan.drains.end());
      plan.drains.truncate(saved);
    }
    return walk;
  }

  /// A loop whose slots or branches follow its induction variable modulo a
  /// constant, followed one cycle at a time, one iteration per phase. A
  /// cycle must end as it began, or, when it ends in a state the next cycle
  /// keeps, that state is reached by drains once before the loop. Where
  /// iterations end in different states, the last one drains what it
  /// published; a drain over the slot of each phase is built over a Tensor
  /// of an endpoint that selects it.
  void walkCycle(scf::ForOp forOp, const LoopCycle &cycle, PredicateId path,
                 SlotStates &s) {
    PredicateId inBody =
        algebra.conjoin(path, algebra.loopEntryPredicate(forOp));
    std::optional<PredicateId> nonFinal = nonFinalIterationOf(forOp);
    SlotStates head = s;
    CycleWalk walk = followCycle(forOp, cycle, head, inBody, nonFinal);
    bool drainBefore = false;
    if (!refusal && !sameOn(inBody, walk.end, head)) {
      head = followCycle(forOp, cycle, s, path, nonFinal).end;
      if (!refusal && !availableAt(head, forOp))
        refuse(forOp, "a double-buffered loop needs a drain before it under "
                      "a condition unavailable there");
      walk = followCycle(forOp, cycle, head, inBody, nonFinal);
      drainBefore = true;
    }
    if (refusal)
      return;
    if (!sameOn(inBody, walk.end, head)) {
      refuse(forOp, "a double-buffered loop does not come back to its slots "
                    "after a cycle of iterations");
      return;
    }
    // Iterations that end in different states need to know the last one.
    if (!nonFinal && llvm::any_of(walk.ends, [&](const SlotStates &end) {
          return !sameOn(inBody, end, head);
        })) {
      nonFinal = createNonFinalIteration(forOp);
      walk = followCycle(forOp, cycle, head, inBody, nonFinal);
      if (refusal)
        return;
    }
    for (const SlotStates &last : walk.lasts)
      if (!sameOn(inBody, last, walk.lasts.front())) {
        refuse(forOp, "a double-buffered loop ends in a state that depends "
                      "on its last iteration");
        return;
      }
    if (drainBefore) {
      SlotStates entry = s;
      convert(forOp, path, entry, head);
    }
    if (refusal || !mergePhases(forOp, cycle, walk))
      return;
    if (!reached.empty())
      for (const llvm::DenseSet<Operation *> &set : walk.reached)
        reached.back().insert(set.begin(), set.end());
    std::optional<SlotStates> exit =
        nonFinal ? leaveLoop(forOp, head, walk.lasts.front(), inBody)
                 : std::optional<SlotStates>(head);
    if (!exit) {
      refuse(forOp, "the handoff state after a double-buffered loop cannot "
                    "be rebuilt after it");
      return;
    }
    s = *exit;
  }

  /// The condition `iv + step < ub` of `forOp` over a value `iv + step`
  /// built at the start of its body (pure, used by the drains of its last
  /// iteration), once per loop.
  PredicateId createNonFinalIteration(scf::ForOp forOp) {
    Value &next = nextInductions[forOp];
    if (!next) {
      OpBuilder builder = OpBuilder::atBlockBegin(forOp.getBody());
      next = builder.create<arith::AddIOp>(
          forOp.getLoc(), forOp.getInductionVar(), forOp.getStep());
      ++irChanges;
      blockWalks.clear();
    }
    return algebra.lessThanAtom(next, forOp.getUpperBound());
  }

  /// Adds the drains of a cycle of `forOp` to the plan, anchor by anchor
  /// and kind by kind: the n-th drain of a kind at an anchor must be needed
  /// in every phase that reaches the anchor; it is built once, over its
  /// slot when the phases agree on it, else over the Tensor of an endpoint
  /// that selects the slot of each phase. False after a refusal.
  bool mergePhases(scf::ForOp forOp, const LoopCycle &cycle,
                   const CycleWalk &walk) {
    unsigned phases = walk.drains.size();
    llvm::SmallVector<llvm::ArrayRef<HandoffDrain>, 4> lists(
        walk.drains.begin(), walk.drains.end());
    for (Operation *anchor : anchorsOf(lists)) {
      llvm::SmallVector<HandoffDrain, 2> kinds;
      auto kindOf = [&](const HandoffDrain &drain) {
        return llvm::find_if(kinds, [&](const HandoffDrain &kind) {
                 return sameKind(kind, drain);
               }) -
               kinds.begin();
      };
      for (llvm::ArrayRef<HandoffDrain> list : lists)
        for (const HandoffDrain &drain : drainsAt(list, anchor))
          if (size_t(kindOf(drain)) == kinds.size())
            kinds.push_back(drain);
      // Built kind by kind, the drains of each phase on one slot must keep
      // their order (those on different slots use different counters).
      for (llvm::ArrayRef<HandoffDrain> list : lists) {
        llvm::SmallVector<HandoffDrain, 2> here = drainsAt(list, anchor);
        for (size_t i = 0; i < here.size(); ++i)
          for (size_t j = i + 1; j < here.size(); ++j)
            if (here[i].slot == here[j].slot &&
                kindOf(here[j]) < kindOf(here[i])) {
              refuse(anchor, "the iterations of a double-buffered loop need "
                             "different drains here");
              return false;
            }
      }
      for (const HandoffDrain &kind : kinds) {
        // The drains of this kind at the anchor, per phase.
        llvm::SmallVector<llvm::SmallVector<unsigned, 2>, 4> slots(phases);
        size_t count = 0;
        for (unsigned k = 0; k != phases; ++k) {
          for (const HandoffDrain &drain : drainsAt(lists[k], anchor))
            if (sameKind(kind, drain))
              slots[k].push_back(drain.slot);
          count = std::max(count, slots[k].size());
        }
        for (size_t i = 0; i != count; ++i) {
          // The slot of the i-th drain in each phase that reaches it.
          llvm::SmallVector<std::optional<unsigned>, 4> slotOfPhase(phases);
          for (unsigned k = 0; k != phases; ++k) {
            if (i < slots[k].size())
              slotOfPhase[k] = slots[k][i];
            else if (walk.reached[k].contains(anchor)) {
              refuse(anchor, "a drain is needed here in some iterations of a "
                             "double-buffered loop only" +
                                 describeSlotSelectors(forOp));
              return false;
            }
          }
          HandoffDrain merged = kind;
          std::optional<unsigned> common;
          bool agree = true;
          for (std::optional<unsigned> slot : slotOfPhase)
            if (slot) {
              agree &= !common || *common == *slot;
              common = slot;
            }
          merged.slot = common.value_or(0);
          if (!merged.tensor && !agree) {
            merged.tensor =
                selectingTensor(forOp, cycle, slotOfPhase, anchor);
            if (!merged.tensor) {
              refuse(anchor, "a drain of a double-buffered loop needs the "
                             "slot of each iteration and no Tensor here "
                             "selects it");
              return false;
            }
          }
          plan.drains.push_back(merged);
        }
      }
    }
    return true;
  }

  /// Names the selectors that choose the tiles of `forOp`'s handoffs, with
  /// what the kernel can write instead; empty when none is a choice of
  /// tiles made in the loop.
  std::string describeSlotSelectors(scf::ForOp forOp) {
    llvm::SmallVector<Location, 2> selectors;
    for (Value value : eventTensors)
      for (unsigned depth = 0; value && depth < 32; ++depth) {
        auto select = value.getDefiningOp<TensorSelectOp>();
        if (!select) {
          Value root = traceTypedAddressRoot(value).second;
          value = root == value ? Value() : root;
          continue;
        }
        Location loc = select.getSelector().getLoc();
        if (forOp->isAncestor(select) && !llvm::is_contained(selectors, loc))
          selectors.push_back(loc);
        break;
      }
    if (selectors.empty())
      return "";
    std::string text;
    llvm::raw_string_ostream os(text);
    os << ": the tiles are chosen by the selector"
       << (selectors.size() == 1 ? "" : "s") << " at ";
    llvm::interleaveComma(selectors, os);
    os << "; tiles chosen by one residue of the induction variable (i % n "
          "for one access, (i + 1) % n for the other) need the same drains "
          "in every iteration";
    return text;
  }

  /// A Tensor of the plan's endpoints, usable at `anchor`, that selects in
  /// every phase k of `forOp` the slot `slots[k]` (none: any).
  Value selectingTensor(scf::ForOp forOp, const LoopCycle &cycle,
                        llvm::ArrayRef<std::optional<unsigned>> slots,
                        Operation *anchor) {
    for (Value tensor : eventTensors) {
      if (!plan.dominance.properlyDominates(tensor, anchor))
        continue;
      bool selects = true;
      for (unsigned k = 0, e = slots.size(); k != e && selects; ++k) {
        if (!slots[k])
          continue;
        facts.pushResidue(cycle.phase(forOp, k));
        selects = slotOf(tensor) == *slots[k];
        facts.popResidue();
      }
      if (selects)
        return tensor;
    }
    return Value();
  }

  void walkWhile(scf::WhileOp whileOp, PredicateId path, SlotStates &s) {
    SlotStates head = s;
    walkBlock(whileOp.getBefore().front(), path, s);
    SlotStates end = s;
    walkBlock(whileOp.getAfter().front(), path, end);
    if (!refusal && !sameOn(path, end, head))
      convert(whileOp.getAfter().front().getTerminator(), path, end, head);
  }

  CrossCoreHandoffPlan &plan;
  ControlPredicateAlgebra &algebra;
  uint32_t producer = kCubeCore;
  /// The vector sub-blocks each version serves.
  llvm::SmallVector<uint32_t> laneMasks;
  /// What `commonVectorMask` answers, once asked.
  std::optional<uint32_t> vectorVersionsMask;
  /// The queue of each core's drains, by core.
  std::optional<CoreEndpoint> drainEndpoints[2];
  /// The vector sub-block whose counter the walk follows.
  unsigned lane = 0;
  SubblockQueryMemo subblockMemo;
  /// Conditions with the atoms the walked sub-block decides replaced.
  KnownConditions knownConditions{algebra};
  /// What the walk knows of the slots: the sub-block and the phase of the
  /// loops it follows phase by phase.
  ScalarFacts facts;
  LoopPeriods periods;
  llvm::DenseMap<Operation *, llvm::SmallVector<HandoffEvent, 2>> before;
  llvm::DenseMap<Operation *, llvm::SmallVector<HandoffEvent, 2>> after;
  /// The Tensors of the endpoints, in order of first appearance.
  llvm::SmallVector<Value, 4> eventTensors;
  llvm::DenseSet<Value> eventTensorSet;
  /// The operations reached in the phase of each loop being followed phase
  /// by phase, innermost last.
  llvm::SmallVector<llvm::DenseSet<Operation *>, 2> reached;
  Operation *refusal = nullptr;
  std::string refusalNote;
  /// An endpoint whose slot the walk cannot decide.
  bool undecidedSlot = false;
  /// The values `iv + step` the walk built, by loop.
  llvm::DenseMap<Operation *, Value> nextInductions;
  /// The answers of `nonFinalBranchOf`, by loop.
  llvm::DenseMap<Operation *, std::optional<PredicateId>> nonFinalBranches;
  /// The start of a remembered block walk: the block, the paths, the
  /// sub-block, the slots' states in order, the phases (induction
  /// variable, residue, modulus) it runs in, and whether it records the
  /// operations it reaches.
  struct BlockWalkKey {
    Block *block;
    PredicateId path;
    unsigned lane;
    llvm::SmallVector<PredicateId, 4> states;
    llvm::SmallVector<std::tuple<const void *, int64_t, int64_t>, 2> phases;
    bool tracksReached;
    bool operator<(const BlockWalkKey &other) const {
      return std::tie(block, path, lane, states, phases, tracksReached) <
             std::tie(other.block, other.path, other.lane, other.states,
                      other.phases, other.tracksReached);
    }
  };
  std::map<BlockWalkKey, BlockWalkEffect> blockWalks;
  /// The IR changes the walk made (values `iv + step` built).
  unsigned irChanges = 0;
};

} // namespace

/// The condition of the innermost `scf.if` around `op` that tests the
/// sub-block id.
static Value enclosingSubblockTest(Operation *op) {
  SubblockQueryMemo memo;
  for (auto test = op->getParentOfType<scf::IfOp>(); test;
       test = test->getParentOfType<scf::IfOp>())
    if (dependsOnSubblockId(test.getCondition(), 0, memo))
      return test.getCondition();
  return Value();
}

bool mlir::velkir::servedPerSubblock(const OwnershipVersion &a,
                                     uint32_t maskA,
                                     const OwnershipVersion &b,
                                     uint32_t maskB, Value *test) {
  const OwnershipVersion &cube = a.core == kCubeCore ? a : b;
  const OwnershipVersion &vector = a.core == kCubeCore ? b : a;
  uint32_t cubeMask = a.core == kCubeCore ? maskA : maskB;
  if (cube.core != kCubeCore || vector.core != kVectorCore || cubeMask != 3)
    return false;
  for (const BufferAccess *access : vector.selections) {
    Value condition;
    computeAivParticipation(access->op, &condition);
    if (condition) {
      if (test)
        *test = condition;
      return false;
    }
  }
  // The cube reads one sub-block id: its accesses under a test of it serve
  // the sub-block of that value alone.
  for (const BufferAccess *access : cube.selections) {
    uint32_t structural = computeAivParticipation(access->op);
    if (structural == 3 || structural == 0)
      continue;
    if (test)
      *test = enclosingSubblockTest(access->op);
    return false;
  }
  return true;
}

bool mlir::velkir::planHandoffDrains(CrossCoreHandoffPlan &plan) {
  return DrainWalk(plan).run();
}

bool mlir::velkir::checkSingleSubblockWriters(CrossCoreHandoffPlan &plan) {
  // Whichever core produces the Buffer first, a vector write of it on both
  // sub-blocks is unordered.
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
      InFlightDiagnostic diag = access->op->emitError()
                                << kTwoSubblockWritersMessage;
      diag.attachNote() << kOneSubblockWriterNote;
      return false;
    }
  }
  return true;
}
