//===- CounterBalance.cpp - balance proof of cross-core counters ----------===//

#include "transforms/sync/crosscore/CounterBalance.h"

#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/HandoffBuilders.h"
#include "transforms/sync/crosscore/LoopPhases.h"
#include "transforms/sync/proofs/IntegerValues.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

#include <algorithm>
#include <map>
#include <tuple>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// A counter: a logical counter value, or an allocated id below 16.
struct BalanceCounter {
  Value logical;
  int64_t id = -1;

  bool operator<(const BalanceCounter &other) const {
    return std::make_pair(logical.getAsOpaquePointer(), id) <
           std::make_pair(other.logical.getAsOpaquePointer(), other.id);
  }
};

/// One queue: counter, direction (true: cube to vector).
using BalanceQueue = std::pair<BalanceCounter, bool>;

/// The pending arrivals of one queue: disjoint path conditions, each with
/// its count; the conditions cover every path.
using PendingCount = llvm::SmallVector<std::pair<int64_t, PredicateId>, 2>;

/// One counter a counter operand may denote, and when.
struct BalanceChoice {
  BalanceCounter key;
  int64_t subBlock;
  PredicateId condition;
};

/// Whether `value` depends on the sub-block id (through operands of its
/// defining operations, up to a depth), remembered in `memo`.
bool dependsOnSubBlock(Value value, llvm::DenseMap<Value, bool> &memo,
                       unsigned depth = 0) {
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (!def || depth > 32)
    return false;
  auto found = memo.find(value);
  if (found != memo.end())
    return found->second;
  bool result = isSubblockId(value) ||
                llvm::any_of(def->getOperands(), [&](Value operand) {
                  return dependsOnSubBlock(operand, memo, depth + 1);
                });
  memo[value] = result;
  return result;
}

/// The cores with a counter endpoint in `op` or nested in it: bit 0 the
/// vector core, bit 1 the cube.
unsigned endpointCoresIn(Operation *op) {
  unsigned cores = 0;
  op->walk([&](Operation *inner) {
    if (std::optional<SyncEndpoint> decoded = decodeSyncEndpoint(inner))
      cores |= decoded->coreUnit == kCubeCore ? 2u : 1u;
    return cores == 3u ? WalkResult::interrupt() : WalkResult::advance();
  });
  return cores;
}

/// Whether `op` or an operation nested in it is a counter endpoint.
bool containsEndpoint(Operation *op) {
  return op
      ->walk([](Operation *inner) {
        return decodeSyncEndpoint(inner) ? WalkResult::interrupt()
                                         : WalkResult::advance();
      })
      .wasInterrupted();
}

/// The logical counters (`velkir.sync_resource` results) `value` may
/// denote through `arith.select`s, in operand order without duplicates.
void collectLogicalCounters(Value value, SmallVectorImpl<Value> &counters,
                            unsigned depth = 0) {
  if (!value || depth > 16)
    return;
  if (auto select = value.getDefiningOp<arith::SelectOp>()) {
    collectLogicalCounters(select.getTrueValue(), counters, depth + 1);
    collectLogicalCounters(select.getFalseValue(), counters, depth + 1);
    return;
  }
  if (value.getDefiningOp<velkir::SyncResourceOp>() &&
      !llvm::is_contained(counters, value))
    counters.push_back(value);
}

class BalanceProof {
public:
  BalanceProof(Operation *function, ControlPredicateAlgebra &conditions,
               CounterCredits credits, int64_t subBlock,
               const LoopPeriods &periods)
      : function(function), conditions(conditions), credits(credits),
        subBlock(subBlock), periods(periods) {
    facts.setSubBlock(subBlock);
    cubeFacts.setSubBlock(kCubeSubBlock);
  }

  bool run();
  /// Whether the proof stopped at a counter chosen through more selections
  /// than it follows.
  bool stoppedAtSelectionLimit() const { return selectionsExhausted; }

private:
  using State = std::map<BalanceQueue, PendingCount>;

  /// The pending arrivals of `queue` in `state`; none on every path when
  /// the queue was never used.
  static PendingCount pendingIn(const State &state, const BalanceQueue &queue) {
    auto found = state.find(queue);
    return found == state.end() ? PendingCount{{0, kTruePredicate}}
                                : found->second;
  }

  bool walkBlock(Block &block, PredicateId path, State &state);
  bool walkOp(Operation *op, PredicateId path, State &state);
  bool walkFor(scf::ForOp loop, PredicateId path, State &state);
  /// `walkFor` of a loop whose phases repeat after `cycle`: one iteration
  /// per phase, the state of each carried to the next on the paths on
  /// which the loop goes on; the cycle must end as it began, and the loop
  /// must end alike after any of its iterations.
  bool walkCycle(scf::ForOp loop, const LoopCycle &cycle, PredicateId path,
                 State &state);
  /// The condition under which `loop` runs its body.
  PredicateId enteredPredicate(scf::ForOp loop);
  /// Turns `state`, the state after the last iteration, into the state
  /// after the loop: itself where the loop is `entered`, `entry` elsewhere.
  void leaveLoop(const State &entry, PredicateId entered, State &state);
  /// `state` with the condition atom `atom` set to `value`.
  State assignAtom(const State &state, uint32_t atom, bool value);
  /// Whether a condition of `state` names a value defined inside `loop`.
  bool dependsOnLoop(const State &state, Operation *loop);
  bool walkWhile(scf::WhileOp loop, PredicateId path, State &state);
  /// Walks `branch`, a test of the sub-block id the vector sub-block and
  /// the cube decide differently: the arm the vector sub-block takes with
  /// the cube's endpoints left out, the other with the vector's.
  bool walkSplitBranch(scf::IfOp branch, bool vectorTakesThen, PredicateId path,
                       State &state);
  /// Whether one iteration of `loop` took every queue from `entry` back to
  /// itself in `after` where `care` holds; otherwise reports.
  bool checkIteration(Operation *loop, const State &entry, const State &after,
                      PredicateId care);
  bool endpoint(Operation *op, const SyncEndpoint &decoded, PredicateId path,
                State &state);
  bool resolve(Value operand, bool cube, PredicateId condition,
               SmallVectorImpl<BalanceChoice> &out, unsigned depth = 0);
  /// Adds the paths `c` to those on which `count` is `value`.
  void merge(PendingCount &count, int64_t value, PredicateId c);
  /// Adds `delta` to `count` where `condition` holds.
  void add(PendingCount &count, int64_t delta, PredicateId condition);
  /// The condition under which `count` is at most `bound`.
  PredicateId atMost(const PendingCount &count, int64_t bound);
  /// `count` with every condition restricted to where `care` holds.
  PendingCount restrictTo(const PendingCount &count, PredicateId care);
  /// Whether `a` and `b` agree where `care` holds.
  bool agree(const PendingCount &a, const PendingCount &b, PredicateId care);
  /// The last endpoint below `scope` on `queue` that waits (`waits`) or
  /// arrives.
  Operation *lastEndpointOn(Operation *scope, const BalanceQueue &queue,
                            bool waits);
  /// The predicate "another iteration of `loop` follows this one", from a
  /// condition atom `iv + step < ub`; none when no such atom exists.
  std::optional<PredicateId> nextIterationOf(scf::ForOp loop);
  /// Set by `resolve` when the counter is chosen through more selections
  /// than it follows.
  bool selectionsExhausted = false;
  bool fail(Operation *op, StringRef message);

  Operation *function;
  ControlPredicateAlgebra &conditions;
  CounterCredits credits;
  int64_t subBlock;
  /// The queues that get a credit, logical credits only.
  llvm::SmallVector<BalanceQueue> creditQueues;
  /// The loops followed phase by phase.
  const LoopPeriods &periods;
  /// The values evaluated for `subBlock` (and the phase of the loops being
  /// followed), and whether conditions depend on the sub-block id at all.
  ScalarFacts facts;
  /// The same values as the cube sees them: the cube reads one sub-block
  /// id, whichever vector sub-block is proved.
  ScalarFacts cubeFacts;
  /// The predicates of `conditions` with the atoms a sub-block decides
  /// replaced by their values there.
  KnownConditions known{conditions};
  /// Whether the walk is in a branch the cube does not take (its sub-block
  /// id decides the branch otherwise than the vector sub-block's), or one
  /// the vector sub-block does not take: the endpoints of that core there
  /// never run.
  bool cubeSkips = false;
  bool vectorSkips = false;
  llvm::DenseMap<Value, bool> subBlockDependence;
  /// The comparison atoms whose left side is an `arith.addi`, per summand,
  /// in atom order: the first `indexedAtoms` atoms of `conditions`.
  llvm::DenseMap<Value, llvm::SmallVector<uint32_t, 2>> sumAtoms;
  size_t indexedAtoms = 0;
  /// Every endpoint the walk met per queue, in order.
  std::map<BalanceQueue, llvm::SmallVector<std::pair<Operation *, bool>, 4>>
      endpointsOf;
};

bool BalanceProof::fail(Operation *op, StringRef message) {
  InFlightDiagnostic diagnostic = op->emitError(message);
  if (message == kConditionLimitMessage)
    diagnostic.attachNote() << kConditionLimitNote;
  // A loop whose cycle is too long to follow was walked as one iteration
  // with its counters undecided.
  auto loop = dyn_cast<scf::ForOp>(op);
  for (loop = loop ? loop : op->getParentOfType<scf::ForOp>(); loop;
       loop = loop->getParentOfType<scf::ForOp>())
    if (periods.hasOverlongCycle(loop)) {
      diagnostic.attachNote(loop.getLoc()) << kCounterCycleLimitNote;
      break;
    }
  return false;
}

void BalanceProof::merge(PendingCount &count, int64_t value, PredicateId c) {
  if (c == kFalsePredicate)
    return;
  for (auto &entry : count)
    if (entry.first == value) {
      entry.second = conditions.disjoin(entry.second, c);
      return;
    }
  count.push_back({value, c});
}

void BalanceProof::add(PendingCount &count, int64_t delta,
                       PredicateId condition) {
  if (condition == kFalsePredicate)
    return;
  PendingCount result;
  PredicateId outside = conditions.negate(condition);
  for (auto [value, c] : count) {
    merge(result, value + delta, conditions.conjoin(c, condition));
    merge(result, value, conditions.conjoin(c, outside));
  }
  count = std::move(result);
}

PredicateId BalanceProof::atMost(const PendingCount &count, int64_t bound) {
  PredicateId result = kFalsePredicate;
  for (auto [value, c] : count)
    if (value <= bound)
      result = conditions.disjoin(result, c);
  return result;
}

PendingCount BalanceProof::restrictTo(const PendingCount &count,
                                      PredicateId care) {
  PendingCount result;
  for (auto [value, c] : count) {
    PredicateId restricted = conditions.restrict(c, care);
    if (restricted != kFalsePredicate)
      result.push_back({value, restricted});
  }
  return result;
}

bool BalanceProof::agree(const PendingCount &a, const PendingCount &b,
                         PredicateId care) {
  auto conditionOfValue = [&](const PendingCount &count, int64_t value) {
    for (auto [v, c] : count)
      if (v == value)
        return c;
    return kFalsePredicate;
  };
  for (const PendingCount *side : {&a, &b})
    for (auto [value, c] : *side) {
      (void)c;
      if (conditions.conjoin(care, conditionOfValue(a, value)) !=
          conditions.conjoin(care, conditionOfValue(b, value)))
        return false;
    }
  return true;
}

bool BalanceProof::resolve(Value operand, bool cube, PredicateId condition,
                           SmallVectorImpl<BalanceChoice> &out,
                           unsigned depth) {
  if (depth > kMaxCounterSelections) {
    selectionsExhausted = true;
    return false;
  }
  Value base = operand;
  int64_t sb = cube ? 0 : subBlock;
  if (cube) {
    auto [stripped, offset] = stripSecondAivOffset(operand);
    base = stripped;
    sb = offset ? 1 : 0;
  }
  auto addConstant = [&](int64_t constant, PredicateId when) {
    int64_t queueSubBlock = sb;
    if (constant < 0 || constant >= 32 || (!cube && constant >= 16))
      return false;
    if (cube) {
      queueSubBlock += constant / 16;
      if (queueSubBlock > 1)
        return false;
    }
    out.push_back(
        {BalanceCounter{Value(), constant % 16}, queueSubBlock, when});
    return true;
  };
  // A counter chosen by a condition the facts decide (the sub-block, the
  // phase of the loops being followed) is that counter.
  ScalarFacts &sideFacts = cube ? cubeFacts : facts;
  std::optional<int64_t> constant = getConstantIntThroughCasts(base);
  if (!constant)
    constant = sideFacts.evaluate(base);
  if (constant)
    return addConstant(*constant, condition);
  // Allocated counters 1 and 0 chosen by a condition.
  if (auto ext = base.getDefiningOp<arith::ExtUIOp>();
      ext && ext.getIn().getType().isInteger(1)) {
    PredicateId c = conditions.conditionOf(ext.getIn());
    return addConstant(1, conditions.conjoin(condition, c)) &&
           addConstant(0, conditions.conjoin(condition, conditions.negate(c)));
  }
  if (auto select = base.getDefiningOp<arith::SelectOp>()) {
    PredicateId c = conditions.conditionOf(select.getCondition());
    if (std::optional<int64_t> decided =
            sideFacts.evaluate(select.getCondition()))
      c = *decided ? kTruePredicate : kFalsePredicate;
    size_t first = out.size();
    if (!resolve(select.getTrueValue(), cube, conditions.conjoin(condition, c),
                 out, depth + 1) ||
        !resolve(select.getFalseValue(), cube,
                 conditions.conjoin(condition, conditions.negate(c)), out,
                 depth + 1))
      return false;
    if (cube && base != operand)
      for (size_t i = first; i < out.size(); ++i)
        if (++out[i].subBlock > 1)
          return false;
    return true;
  }
  if (base.getDefiningOp<velkir::SyncResourceOp>()) {
    out.push_back({BalanceCounter{base, -1}, sb, condition});
    return true;
  }
  return false;
}

bool BalanceProof::endpoint(Operation *op, const SyncEndpoint &decoded,
                            PredicateId path, State &state) {
  bool cube = decoded.coreUnit == kCubeCore;
  if (cube ? cubeSkips : vectorSkips)
    return true;
  SmallVector<BalanceChoice, 2> choices;
  selectionsExhausted = false;
  if (!resolve(decoded.counterOperand, cube, path, choices)) {
    InFlightDiagnostic diagnostic =
        op->emitError(kUndecidedCounterBalanceMessage);
    if (selectionsExhausted)
      diagnostic.attachNote() << kCounterSelectionLimitNote;
    return false;
  }
  // Cube to vector: the cube arrives and the vector waits.
  bool toVector = cube != decoded.isWait;
  for (const BalanceChoice &choice : choices) {
    if (choice.subBlock != subBlock || choice.condition == kFalsePredicate)
      continue;
    BalanceQueue queue{choice.key, toVector};
    endpointsOf[queue].push_back({op, decoded.isWait});
    PendingCount &count =
        state.try_emplace(queue, PendingCount{{0, kTruePredicate}})
            .first->second;
    if (decoded.isWait) {
      if (conditions.conjoin(atMost(count, 0), choice.condition) !=
          kFalsePredicate)
        return fail(op, kUnmatchedCounterWaitMessage);
      add(count, -1, choice.condition);
    } else {
      add(count, 1, choice.condition);
    }
  }
  return true;
}

std::optional<PredicateId> BalanceProof::nextIterationOf(scf::ForOp loop) {
  Value iv = loop.getInductionVar();
  std::optional<int64_t> step = getConstantIntThroughCasts(loop.getStep());
  IntegerEqualityEngine &engine = conditions.getEngine();
  // Atoms are only ever added: the ones made since the last call join the
  // index, and the atoms of `iv` are visited in atom order, as a scan of
  // every atom would meet them (no other atom can match).
  for (size_t e = conditions.getNumAtoms(); indexedAtoms < e; ++indexedAtoms) {
    const ConditionAtom &atom = conditions.getAtom(indexedAtoms);
    auto sum = atom.isComparison() ? atom.lhs.getDefiningOp<arith::AddIOp>()
                                   : arith::AddIOp();
    if (!sum)
      continue;
    uint32_t index = static_cast<uint32_t>(indexedAtoms);
    sumAtoms[sum.getLhs()].push_back(index);
    if (sum.getRhs() != sum.getLhs())
      sumAtoms[sum.getRhs()].push_back(index);
  }
  auto indexed = sumAtoms.find(iv);
  if (indexed == sumAtoms.end())
    return std::nullopt;
  for (uint32_t index : indexed->second) {
    const ConditionAtom &atom = conditions.getAtom(index);
    auto sum = atom.lhs.getDefiningOp<arith::AddIOp>();
    Value other;
    if (sum.getLhs() == iv)
      other = sum.getRhs();
    else if (sum.getRhs() == iv)
      other = sum.getLhs();
    if (!other)
      continue;
    bool sameStep = other == loop.getStep() ||
                    (step && getConstantIntThroughCasts(other) == step);
    if (sameStep &&
        (atom.rhs == loop.getUpperBound() ||
         engine.proveResourceIdentity(atom.rhs, loop.getUpperBound()).proved))
      return conditions.literal(index);
  }
  return std::nullopt;
}

Operation *BalanceProof::lastEndpointOn(Operation *scope,
                                        const BalanceQueue &queue, bool waits) {
  Operation *last = nullptr;
  auto found = endpointsOf.find(queue);
  if (found == endpointsOf.end())
    return nullptr;
  for (auto [op, isWait] : found->second)
    if (isWait == waits && scope->isAncestor(op))
      last = op;
  return last;
}

bool BalanceProof::checkIteration(Operation *loop, const State &entry,
                                  const State &after, PredicateId care) {
  // A queue with more arrivals than waits after an iteration points at an
  // arrival, one with fewer at a wait; a wait is reported first.
  Operation *arrival = nullptr;
  for (auto &[queue, count] : after) {
    PendingCount initial = pendingIn(entry, queue);
    if (agree(count, initial, care))
      continue;
    bool moreArrivals = false;
    for (auto [value, c] : count)
      for (auto [old, oldCondition] : initial)
        if (value > old &&
            conditions.conjoin(conditions.conjoin(c, oldCondition), care) !=
                kFalsePredicate)
          moreArrivals = true;
    Operation *culprit = lastEndpointOn(loop, queue, !moreArrivals);
    if (!moreArrivals && culprit)
      return fail(culprit, kUnbalancedLoopCounterMessage);
    if (!arrival)
      arrival = culprit ? culprit : loop;
  }
  if (arrival)
    return fail(arrival, kUnbalancedLoopCounterMessage);
  return true;
}

PredicateId BalanceProof::enteredPredicate(scf::ForOp loop) {
  return conditions.isLoopEntered(loop)
             ? kTruePredicate
             : conditions.lessThanAtom(loop.getLowerBound(),
                                       loop.getUpperBound());
}

void BalanceProof::leaveLoop(const State &entry, PredicateId entered,
                             State &state) {
  PredicateId skipped = conditions.negate(entered);
  for (auto &[queue, exit] : state) {
    PendingCount initial = pendingIn(entry, queue);
    PendingCount merged;
    for (auto [value, c] : exit)
      merged.push_back({value, conditions.conjoin(c, entered)});
    for (auto [value, c] : initial)
      merge(merged, value, conditions.conjoin(c, skipped));
    llvm::erase_if(merged, [](const auto &entry) {
      return entry.second == kFalsePredicate;
    });
    exit = std::move(merged);
  }
}

bool BalanceProof::walkFor(scf::ForOp loop, PredicateId path, State &state) {
  if (std::optional<LoopCycle> cycle = periods.cycleOf(loop))
    return walkCycle(loop, *cycle, path, state);
  State entry = state;
  PredicateId entered = enteredPredicate(loop);
  if (!walkBlock(*loop.getBody(), conditions.conjoin(path, entered), state))
    return false;
  std::optional<PredicateId> next = nextIterationOf(loop);
  PredicateId another = next ? *next : kTruePredicate;
  if (!checkIteration(
          loop, entry, state,
          conditions.conjoin(conditions.conjoin(path, entered), another)))
    return false;
  if (!next) {
    state = std::move(entry);
    return true;
  }
  PredicateId last = conditions.negate(*next);
  for (auto &[queue, count] : state)
    count = restrictTo(count, last);
  leaveLoop(entry, entered, state);
  return true;
}

BalanceProof::State BalanceProof::assignAtom(const State &state, uint32_t atom,
                                             bool value) {
  llvm::DenseMap<PredicateId, PredicateId> memo;
  auto valueOf = [&](uint32_t index) -> std::optional<bool> {
    if (index == atom)
      return value;
    return std::nullopt;
  };
  State result;
  for (const auto &[queue, count] : state) {
    PendingCount &assigned = result[queue];
    for (auto [pending, c] : count)
      merge(assigned, pending, conditions.assign(c, valueOf, memo));
  }
  return result;
}

bool BalanceProof::dependsOnLoop(const State &state, Operation *loop) {
  for (const auto &[queue, count] : state)
    for (auto [pending, c] : count)
      if (namesValueDefinedIn(conditions, c, loop))
        return true;
  return false;
}

bool BalanceProof::walkCycle(scf::ForOp loop, const LoopCycle &cycle,
                             PredicateId path, State &state) {
  State entry = state;
  PredicateId entered = enteredPredicate(loop);
  PredicateId inBody = conditions.conjoin(path, entered);
  // Iteration k of every cycle starts in `current`, on the paths on which
  // the loop went on after the iteration before; the loop ends in `exit`
  // whichever iteration is its last.
  State current = entry;
  std::optional<State> exit;
  std::optional<PredicateId> next;
  for (unsigned k = 0, e = cycle.residues.size(); k != e; ++k) {
    State after = current;
    facts.pushResidue(cycle.phase(loop, k));
    cubeFacts.pushResidue(cycle.phase(loop, k));
    bool walked = walkBlock(*loop.getBody(), inBody, after);
    facts.popResidue();
    cubeFacts.popResidue();
    if (!walked)
      return false;
    if (k == 0)
      next = nextIterationOf(loop);
    if (!next) {
      // No iteration is known to be the last: each must end as the loop
      // began.
      if (!checkIteration(loop, entry, after, inBody))
        return false;
      continue;
    }
    uint32_t atom = conditions.getNode(*next).atom;
    State last = assignAtom(after, atom, false);
    if (exit) {
      for (auto &[queue, count] : last)
        if (!agree(count, pendingIn(*exit, queue), inBody))
          return fail(loop, kUnbalancedLoopCounterMessage);
      for (auto &[queue, count] : *exit)
        if (!agree(count, pendingIn(last, queue), inBody))
          return fail(loop, kUnbalancedLoopCounterMessage);
    } else {
      exit = std::move(last);
    }
    current = assignAtom(after, atom, true);
    // The next iteration sees the conditions of the loop afresh.
    if (dependsOnLoop(current, loop))
      return fail(loop, kUndecidedCounterBalanceMessage);
  }
  if (!next) {
    state = std::move(entry);
    return true;
  }
  if (!checkIteration(loop, entry, current, inBody))
    return false;
  state = std::move(*exit);
  leaveLoop(entry, entered, state);
  return true;
}

bool BalanceProof::walkWhile(scf::WhileOp loop, PredicateId path,
                             State &state) {
  State entry = state;
  if (!walkBlock(loop.getBefore().front(), path, state))
    return false;
  auto condition =
      cast<scf::ConditionOp>(loop.getBefore().front().getTerminator());
  PredicateId continues = conditions.conditionOf(condition.getCondition());
  State afterBefore = state;
  if (!walkBlock(loop.getAfter().front(), conditions.conjoin(path, continues),
                 state))
    return false;
  if (!checkIteration(loop, entry, state, conditions.conjoin(path, continues)))
    return false;
  // The loop ends after a before region whose condition is false.
  PredicateId ends = conditions.negate(continues);
  state = std::move(afterBefore);
  for (auto &[queue, count] : state)
    count = restrictTo(count, ends);
  return true;
}

bool BalanceProof::walkOp(Operation *op, PredicateId path, State &state) {
  if (std::optional<SyncEndpoint> decoded = decodeSyncEndpoint(op))
    return endpoint(op, *decoded, path, state);
  if (auto branch = dyn_cast<scf::IfOp>(op)) {
    Value cond = branch.getCondition();
    PredicateId c;
    std::optional<int64_t> decided = facts.evaluate(cond);
    // The sub-block whose answer to the condition counts.
    int64_t seenBy = subBlock;
    if (unsigned cores = dependsOnSubBlock(cond, subBlockDependence)
                             ? endpointCoresIn(op)
                             : 0u;
        cores == 2u) {
      // Endpoints of the cube alone: its own id decides the test.
      decided = cubeFacts.evaluate(cond);
      seenBy = kCubeSubBlock;
    } else if (cores == 3u) {
      // The cube decides a test of the sub-block id with its own id: where
      // that differs from the vector sub-block's answer, each branch runs
      // on one core only.
      std::optional<int64_t> onCube = cubeFacts.evaluate(cond);
      if (!decided || !onCube)
        return fail(op, kUndecidedCounterBalanceMessage);
      if ((*decided != 0) != (*onCube != 0))
        return walkSplitBranch(branch, *decided != 0, path, state);
    }
    // A condition the facts leave open (a sub-block test joined with a
    // run-time flag) keeps its other terms, with the sub-block's decided.
    if (decided)
      c = *decided ? kTruePredicate : kFalsePredicate;
    else
      c = known.on(conditions.conditionOf(cond), unsigned(seenBy));
    PredicateId thenPath = conditions.conjoin(path, c);
    PredicateId elsePath = conditions.conjoin(path, conditions.negate(c));
    if (thenPath != kFalsePredicate &&
        !walkBlock(branch.getThenRegion().front(), thenPath, state))
      return false;
    if (!branch.getElseRegion().empty() && elsePath != kFalsePredicate &&
        !walkBlock(branch.getElseRegion().front(), elsePath, state))
      return false;
    return true;
  }
  if (auto loop = dyn_cast<scf::ForOp>(op))
    return walkFor(loop, path, state);
  if (auto loop = dyn_cast<scf::WhileOp>(op))
    return walkWhile(loop, path, state);
  if (op->getNumRegions() == 0)
    return true;
  // Any other region: no endpoint may hide in it.
  if (containsEndpoint(op))
    return fail(op, kUndecidedCounterBalanceMessage);
  return true;
}

bool BalanceProof::walkSplitBranch(scf::IfOp branch, bool vectorTakesThen,
                                   PredicateId path, State &state) {
  bool savedCube = cubeSkips, savedVector = vectorSkips;
  auto walkArm = [&](Region &arm, bool vectorTakes) {
    if (arm.empty())
      return true;
    vectorSkips = savedVector || !vectorTakes;
    cubeSkips = savedCube || vectorTakes;
    return walkBlock(arm.front(), path, state);
  };
  bool ok = walkArm(branch.getThenRegion(), vectorTakesThen) &&
            walkArm(branch.getElseRegion(), !vectorTakesThen);
  cubeSkips = savedCube;
  vectorSkips = savedVector;
  return ok;
}

bool BalanceProof::walkBlock(Block &block, PredicateId path, State &state) {
  for (Operation &op : block)
    if (!walkOp(&op, path, state))
      return false;
  return true;
}

bool BalanceProof::run() {
  State state;
  if (credits == CounterCredits::Logical) {
    // One credit on the queue the producer waits on for a free Buffer: the
    // queue of its `wait_free` endpoints, or without roles the queue of the
    // counter's first wait.
    llvm::MapVector<Value, std::pair<bool, bool>> creditDirection;
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      std::optional<SyncEndpoint> decoded = decodeSyncEndpoint(op);
      if (!decoded || !decoded->isWait)
        return;
      auto role = op->getAttrOfType<StringAttr>(attr::kSyncRole);
      bool waitFree = role && role.getValue() == kRoleWaitFree;
      bool toVector = decoded->coreUnit != kCubeCore;
      // A wait on a selected slot waits on the counter of every slot it
      // may select.
      SmallVector<Value, 2> counters;
      collectLogicalCounters(decoded->counter, counters);
      for (Value counter : counters) {
        auto [entry, inserted] =
            creditDirection.insert({counter, {toVector, waitFree}});
        if (!inserted && waitFree && !entry->second.second)
          entry->second = {toVector, true};
      }
    });
    for (auto &[counter, direction] : creditDirection)
      creditQueues.push_back({BalanceCounter{counter, -1}, direction.first});
    for (const BalanceQueue &queue : creditQueues)
      state[queue] = PendingCount{{1, kTruePredicate}};
  }

  Region &body = function->getRegion(0);
  if (body.empty())
    return true;
  if (!body.hasOneBlock())
    return fail(function, kUndecidedCounterBalanceMessage);
  if (!walkBlock(body.front(), kTruePredicate, state))
    return false;
  if (conditions.exhausted())
    return fail(function, kConditionLimitMessage);

  // The drains of the logical credits.
  for (const BalanceQueue &queue : creditQueues) {
    PendingCount &count = state[queue];
    if (atMost(count, 0) != kFalsePredicate) {
      Operation *culprit = lastEndpointOn(function, queue, /*waits=*/true);
      return fail(culprit ? culprit : function, kUnmatchedCounterDrainMessage);
    }
    add(count, -1, kTruePredicate);
  }
  for (auto &[queue, count] : state) {
    for (auto [value, c] : count) {
      if (value == 0 || c == kFalsePredicate)
        continue;
      Operation *culprit = lastEndpointOn(function, queue, /*waits=*/false);
      return fail(culprit ? culprit : function,
                  kUnmatchedCounterArrivalMessage);
    }
  }
  if (conditions.exhausted())
    return fail(function, kConditionLimitMessage);
  return true;
}

} // namespace

/// The loops of `function` whose counters follow their induction variable
/// modulo a constant.
static LoopPeriods traceCounterPeriods(Operation *function) {
  LoopPeriods periods;
  function->walk([&](Operation *op) {
    std::optional<SyncEndpoint> decoded = decodeSyncEndpoint(op);
    if (!decoded)
      return;
    periods.trace(decoded->counterOperand);
  });
  return periods;
}

bool mlir::velkir::verifyCounterBalance(Operation *function,
                                        ControlPredicateAlgebra &conditions,
                                        CounterCredits credits) {
  LoopPeriods periods = traceCounterPeriods(function);
  // The vector function runs on both sub-blocks, whatever the cube serves.
  for (int64_t subBlock = 0; subBlock < 2; ++subBlock)
    if (!BalanceProof(function, conditions, credits, subBlock, periods).run())
      return false;
  return true;
}

/// The deepest nesting of `arith.select`s under `value`, through integer
/// additions (a second sub-block's counter offset), up to one past
/// `kMaxCounterSelections`.
static unsigned nestedSelections(Value value,
                                 llvm::DenseMap<Value, unsigned> &memo) {
  Operation *def = value.getDefiningOp();
  if (!def || !isa<arith::SelectOp, arith::AddIOp>(def))
    return 0;
  auto found = memo.find(value);
  if (found != memo.end())
    return found->second;
  memo[value] = 0;
  unsigned deepest = 0;
  for (Value operand : def->getOperands())
    deepest = std::max(deepest, nestedSelections(operand, memo));
  unsigned result = std::min(deepest + (isa<arith::SelectOp>(def) ? 1 : 0),
                             kMaxCounterSelections + 1);
  memo[value] = result;
  return result;
}

bool mlir::velkir::exceedsCounterSelectionLimit(Operation *function,
                                                CounterCredits credits) {
  llvm::DenseMap<Value, unsigned> memo;
  bool deep = false;
  function->walk([&](Operation *op) {
    if (std::optional<SyncEndpoint> decoded = decodeSyncEndpoint(op))
      deep |= nestedSelections(decoded->counterOperand, memo) >
              kMaxCounterSelections;
  });
  if (!deep)
    return false;
  // The proof in its own algebra, its errors dropped.
  ScopedDiagnosticHandler quiet(function->getContext(),
                                [](Diagnostic &) { return success(); });
  ControlPredicateAlgebra conditions(function);
  LoopPeriods periods = traceCounterPeriods(function);
  for (int64_t subBlock = 0; subBlock < 2; ++subBlock) {
    BalanceProof proof(function, conditions, credits, subBlock, periods);
    if (!proof.run())
      return proof.stoppedAtSelectionLimit();
  }
  return false;
}
