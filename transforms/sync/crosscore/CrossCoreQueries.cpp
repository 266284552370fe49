//===- CrossCoreQueries.cpp - counter and resource queries ----------------===//

#include "transforms/sync/crosscore/CrossCoreQueries.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/BitVector.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The depth bound of structural comparisons and resource proofs.
constexpr unsigned kStructuralDepthLimit = 64;
/// The depth at which counter resolution gives up.
constexpr unsigned kCounterResolutionDepth = 65;

// Passes only empty or default facts besides the two values, so the answer does not depend on
// where the caller stands; that is what lets the memos below key on values alone. False means "not
// proved equal", not "different".
bool proveEqualResources(CrossCoreSyncModel &model, Value a, Value b) {
  return proveResourceAccessEquality(model.proofState, a, b, {},
                                     /*sharedFacts=*/false, IterationFacts(),
                                     {})
      .proved;
}

// Counterpart of `proveEqualResources`, run on the same empty facts. Both may be false for one
// pair, which leaves it undecided, so callers have to treat that as a third outcome.
bool proveDisjointResources(CrossCoreSyncModel &model, Value a, Value b) {
  return proveDisjointResourceSelections(model.proofState, a, b, {},
                                         /*sharedFacts=*/false,
                                         IterationFacts(), {})
      .proved;
}

// Declared ahead because it and `isSameArithComputation` call each other, one step down the
// operand tree per round.
bool proveSameCounterOperands(CrossCoreSyncModel &model, Value a, Value b,
                              unsigned depth);

/// Whether `a` and `b` are results of structurally equivalent `arith`
/// operations whose operands pair up at `depth` + 1.
bool isSameArithComputation(CrossCoreSyncModel &model, Value a, Value b,
                            unsigned depth) {
  auto ra = dyn_cast_or_null<OpResult>(a);
  auto rb = dyn_cast_or_null<OpResult>(b);
  // Block arguments and null values are no `OpResult` and fail here. The result numbers must agree
  // because two results of one operation, such as a sum and its carry, are different values.
  if (!ra || !rb || ra.getResultNumber() != rb.getResultNumber())
    return false;
  Operation *x = ra.getOwner();
  Operation *y = rb.getOwner();
  // Limited to `arith` because its operations compute from operands and attributes alone: equal
  // inputs then mean equal results, which would not hold for an operation that reads memory.
  if (x->getName().getDialectNamespace() != "arith" ||
      y->getName().getDialectNamespace() != "arith")
    return false;
  // Operation name, attributes and types have to match, so two constants with different values
  // fail even though neither has operands. Operands are judged by the callback instead of by SSA
  // identity; locations are ignored.
  return OperationEquivalence::isEquivalentTo(
      x, y,
      [&](Value l, Value r) {
        return success(proveSameCounterOperands(model, l, r, depth + 1));
      },
      /*markEquivalent=*/nullptr, OperationEquivalence::IgnoreLocations);
}

bool proveSameCounterOperands(CrossCoreSyncModel &model, Value a, Value b,
                              unsigned depth) {
  // The resource proof comes before the depth check, so operands at depth 65 still get it; only
  // the descent into their defining operations stops there.
  if (proveEqualResources(model, a, b))
    return true;
  if (depth > kStructuralDepthLimit)
    return false;
  return isSameArithComputation(model, a, b, depth);
}

// Evaluates an integer `eq` or `ne` comparison to the value it must have, or nullopt when neither
// equality nor disjointness of its sides is proved. Other predicates stay undecided.
std::optional<bool> decideCounterConditionUncached(CrossCoreSyncModel &model,
                                                   Value condition) {
  auto cmp = condition.getDefiningOp<arith::CmpIOp>();
  if (!cmp || (cmp.getPredicate() != arith::CmpIPredicate::eq &&
               cmp.getPredicate() != arith::CmpIPredicate::ne))
    return std::nullopt;
  bool isEq = cmp.getPredicate() == arith::CmpIPredicate::eq;
  // Equal sides make `eq` true and `ne` false, hence `isEq` itself; disjoint sides give the
  // opposite.
  if (proveEqualResources(model, cmp.getLhs(), cmp.getRhs()))
    return isEq;
  if (proveDisjointResources(model, cmp.getLhs(), cmp.getRhs()))
    return !isEq;
  return std::nullopt;
}

/// The condition of a selection on a counter, decided once: the searches
/// for a counter's endpoints walk every selection again for each counter
/// they look for, and each decision proves the selected Buffer ids through
/// their own chain of selections.
std::optional<bool> decideCounterCondition(CrossCoreSyncModel &model,
                                           Value condition) {
  auto found = model.counterConditionMemo.find(condition);
  if (found != model.counterConditionMemo.end())
    return found->second;
  std::optional<bool> decided =
      decideCounterConditionUncached(model, condition);
  // An undecided result is stored as well, so a failed proof is not repeated either.
  model.counterConditionMemo[condition] = decided;
  return decided;
}

// Descends through the selections that form `counter` and succeeds when an arm that cannot be
// ruled out is proved the same as `candidate`. A leaf without such a proof counts as no match, and
// so does a chain deeper than the limit.
bool mayCounterBeAt(CrossCoreSyncModel &model, Value counter, Value candidate,
                    unsigned depth) {
  if (!counter || depth > kCounterResolutionDepth)
    return false;
  // Stripped again at every level, since each arm of a selection may carry its own offset.
  // `candidate` is compared as passed.
  counter = stripSecondAivOffset(counter).first;
  if (proveSameCounter(model, counter, candidate))
    return true;
  if (auto select = counter.getDefiningOp<arith::SelectOp>()) {
    // A decided condition leaves one reachable arm, and a match in the other arm must not count.
    // Undecided, either arm suffices.
    if (std::optional<bool> pickTrue =
            decideCounterCondition(model, select.getCondition()))
      return mayCounterBeAt(model,
                            *pickTrue ? select.getTrueValue()
                                      : select.getFalseValue(),
                            candidate, depth + 1);
    return mayCounterBeAt(model, select.getTrueValue(), candidate,
                          depth + 1) ||
           mayCounterBeAt(model, select.getFalseValue(), candidate,
                          depth + 1);
  }
  if (auto select = counter.getDefiningOp<IntSelectOp>()) {
    auto candidates = select.getCandidates();
    std::optional<int64_t> index =
        getConstantIntThroughCasts(select.getSelector());
    // With three candidates, a constant selector of 1 follows only `candidates[1]`; a selector of
    // 3 is out of range and, like a non-constant one, falls through to trying all three.
    if (index && *index >= 0 && *index < int64_t(candidates.size()))
      return mayCounterBeAt(model, candidates[*index], candidate, depth + 1);
    for (Value option : candidates)
      if (mayCounterBeAt(model, option, candidate, depth + 1))
        return true;
    return false;
  }
  return false;
}

} // namespace

// Memoized proof that two counters are equal, by resource equality first and by matching `arith`
// computations second. Null never matches, not even another null. False only says that no proof
// was found.
bool mlir::velkir::proveSameCounter(CrossCoreSyncModel &model, Value a,
                                    Value b) {
  if (!a || !b)
    return false;
  if (a == b)
    return true;
  // The key is ordered: (a, b) and (b, a) are proved and stored separately.
  auto key = std::make_pair(a, b);
  auto it = model.sameCounterMemo.find(key);
  if (it != model.sameCounterMemo.end())
    return it->second;
  bool same = proveEqualResources(model, a, b) ||
              isSameArithComputation(model, a, b, 0);
  model.sameCounterMemo[key] = same;
  return same;
}

bool mlir::velkir::lacksSameCounter(CrossCoreSyncModel &model,
                                    llvm::ArrayRef<Value> values,
                                    Value value) {
  // True for an empty list. An entry that cannot be proved equal counts as different, so two
  // spellings of one counter may both be kept.
  for (Value entry : values)
    if (proveSameCounter(model, entry, value))
      return false;
  return true;
}

// Maps a Buffer value to the value that identifies it: the id operand of a `MakeBufOp`, else the
// result of the one `BufferResourceOp` that takes it as first operand, else the value itself.
Value mlir::velkir::getResourceHandle(Value value) {
  if (!value)
    return value;
  if (auto makeBuf = value.getDefiningOp<MakeBufOp>())
    return makeBuf.getBufId();
  BufferResourceOp found;
  for (OpOperand &use : value.getUses()) {
    // A user detached by a trial rewrite has no block; it is not part of
    // the function.
    Operation *user = use.getOwner();
    if (!user->getBlock() || use.getOperandNumber() != 0)
      continue;
    auto resource = dyn_cast<BufferResourceOp>(user);
    if (!resource)
      continue;
    // Two declarations on one value give no unique handle. Returning the value keeps the result
    // independent of the order of the use list.
    if (found && found != resource)
      return value;
    found = resource;
  }
  return found ? found.getResult() : value;
}

// Proves that `resource` and `selector` name the same Buffer, trying direct equality, then the
// handle, then peeling one layer from the definitions and recursing. Selections are matched arm by
// arm under equal selectors.
bool mlir::velkir::proveSameResource(CrossCoreSyncModel &model, Value resource,
                                     Value selector, unsigned depth) {
  if (!resource || !selector)
    return false;
  if (proveSameCounter(model, resource, selector))
    return true;
  if (depth > kStructuralDepthLimit)
    return false;
  if (getResourceHandle(resource) == selector)
    return true;
  if (auto makeBuf = resource.getDefiningOp<MakeBufOp>())
    return proveSameResource(model, makeBuf.getBufId(), selector, depth + 1);
  // A Tensor chosen by a selector and the slot ids chosen by the same
  // selector, in either order.
  if (resource.getDefiningOp<IntSelectOp>() &&
      selector.getDefiningOp<TensorSelectOp>())
    std::swap(resource, selector);
  if (auto tensors = resource.getDefiningOp<TensorSelectOp>()) {
    auto ids = selector.getDefiningOp<IntSelectOp>();
    // Different candidate counts or unproved selectors do not end the proof; the later steps still
    // run. Once the selectors match, the pairs decide alone: tensors (t0, t1) against ids (i0, i1)
    // need both t0 with i0 and t1 with i1.
    if (ids && tensors.getCandidates().size() == ids.getCandidates().size() &&
        proveSameCounter(model, tensors.getSelector(), ids.getSelector())) {
      for (auto [tensor, id] :
           llvm::zip_equal(tensors.getCandidates(), ids.getCandidates()))
        if (!proveSameResource(model, tensor, id, depth + 1))
          return false;
      return true;
    }
  }
  auto left = resource.getDefiningOp<arith::SelectOp>();
  auto right = selector.getDefiningOp<arith::SelectOp>();
  if (left && right &&
      proveSameCounter(model, left.getCondition(), right.getCondition()))
    return proveSameResource(model, left.getTrueValue(), right.getTrueValue(),
                             depth + 1) &&
           proveSameResource(model, left.getFalseValue(),
                             right.getFalseValue(), depth + 1);
  // Last resort: step to the root behind the address and retry. The depth limit ends this even if
  // the trace makes no progress.
  Value next = traceTypedAddressRoot(resource).second;
  return next && proveSameResource(model, next, selector, depth + 1);
}

// Follows a chain of selections to the counter that belongs to `resource`. For `select(id == A,
// c1, select(id == B, c2, c3))` and a resource proved to be B and disjoint from A, the first step
// takes the false arm and the second yields c2. Null means that some step could not be decided.
Value mlir::velkir::resolveCounterForTensor(CrossCoreSyncModel &model,
                                            Value counter, Value tensor,
                                            Value resource, unsigned depth) {
  for (; counter; ++depth) {
    if (depth >= kCounterResolutionDepth)
      return Value();
    counter = stripSecondAivOffset(counter).first;
    // The constant test asks whether a value is present, so a constant counter of 0 is accepted
    // too. The returned counter has its second-AIV offset removed.
    if (counter.getDefiningOp<SyncResourceOp>() ||
        getConstantIntThroughCasts(counter))
      return counter;
    auto select = counter.getDefiningOp<arith::SelectOp>();
    if (!select)
      return Value();
    auto cmp = select.getCondition().getDefiningOp<arith::CmpIOp>();
    if (!cmp || cmp.getPredicate() != arith::CmpIPredicate::eq)
      return Value();
    Value other;
    // The tensor's own id may stand on either side of the comparison; the opposite side is the
    // Buffer this arm is meant for.
    if (proveSameResource(model, cmp.getLhs(), tensor, 0))
      other = cmp.getRhs();
    else if (proveSameResource(model, cmp.getRhs(), tensor, 0))
      other = cmp.getLhs();
    else
      return Value();
    Value handle = getResourceHandle(resource);
    if (proveSameCounter(model, handle, other))
      counter = select.getTrueValue();
    else if (proveDisjointResources(model, handle, other))
      counter = select.getFalseValue();
    else
      return Value();
  }
  return Value();
}

llvm::SmallVector<Value, 4> mlir::velkir::collectDistinctCounters(
    CrossCoreSyncModel &model,
    const llvm::MapVector<Value, Value> &resourceCounters) {
  llvm::SmallVector<Value, 4> counters;
  // Null counters are skipped, and the first of several equal ones represents them. `MapVector`
  // iterates in insertion order, which keeps the result deterministic.
  for (const auto &entry : resourceCounters)
    if (entry.second && lacksSameCounter(model, counters, entry.second))
      counters.push_back(entry.second);
  return counters;
}

Value mlir::velkir::resolvePhaseCounterForAccess(CrossCoreSyncModel &model,
                                                 uint32_t index,
                                                 const BufferAccess &access) {
  auto cached = model.phaseCounterCache.find(index);
  // Once a phase is cached its table is final here: a resource without an entry gives null and is
  // not resolved again. A miss is resolved on the spot but not stored by this function.
  if (cached != model.phaseCounterCache.end())
    return cached->second.lookup(access.resource);
  return resolveCounterForTensor(model, model.phases[index].endpoint.counter,
                                 access.tensor, access.resource, 0);
}

bool mlir::velkir::mayCounterBe(CrossCoreSyncModel &model, Value counter,
                                Value candidate) {
  return mayCounterBeAt(model, counter, candidate, 0);
}

bool mlir::velkir::provesCompletesBefore(CrossCoreSyncModel &model,
                                         Operation *a, CoreEndpoint aQueue,
                                         Operation *b, CoreEndpoint bQueue) {
  // Operations of one queue are taken to complete in issue order. Whether `a` really precedes `b`
  // is not checked, so the caller must ensure it.
  if (aQueue == bQueue)
    return true;
  ControlFacts facts = collectEnclosingControlFacts(a);
  ControlFacts laterFacts = collectEnclosingControlFacts(b);
  // The query concerns only executions in which both operations run, so the conditions around both
  // may be assumed together.
  facts.append(laterFacts.begin(), laterFacts.end());
  CompletionQuery query;
  query.destination = bQueue;
  query.localQuery = aQueue.getCore() == bQueue.getCore();
  return proveReuseCutCompletion(model.context, a, aQueue, b,
                                 /*cutIsLoopReentry=*/false, facts, query)
      .proved;
}

bool mlir::velkir::isRootVaryingInsideMemo(SyncProofState &state, Value value,
                                           Operation *op) {
  return state.variesWithLoop(value, op);
}

// Depth-first search from `start`, itself included, against the edges for `first` marks and along
// them otherwise. Where versions branch, the result is the first mark met in this order, not
// necessarily the one fewest edges away; null if none is reachable.
Operation *mlir::velkir::findNearestMarkedNode(const VersionMarkTable &table,
                                               unsigned start, bool first) {
  const OwnershipBoundaryAnalysis &analysis = table.analysis;
  const auto &neighbours = first ? analysis.predecessors : analysis.successors;
  llvm::BitVector visited(analysis.versions.size());
  llvm::SmallVector<unsigned, 16> stack = {start};
  while (!stack.empty()) {
    unsigned node = stack.pop_back_val();
    // The visited set ends the walk on cycles.
    if (node >= visited.size() || visited.test(node))
      continue;
    visited.set(node);
    if (node < table.marks.size()) {
      Operation *mark =
          first ? table.marks[node].first : table.marks[node].second;
      if (mark)
        return mark;
    }
    if (node < neighbours.size())
      stack.append(neighbours[node].begin(), neighbours[node].end());
  }
  return nullptr;
}

//===----------------------------------------------------------------------===//
// Second-AIV counter pairs
//===----------------------------------------------------------------------===//

namespace {

/// One side of a second-AIV pair as a sum: the value's own `arith.addi`
/// operands are flattened from depth 1.
bool splitCounterSum(Value value, IntegerSum &sum) {
  if (!value)
    return false;
  // Both operands add into the same `sum`. If the second fails, the first is already in it, so the
  // caller must discard the sum on false.
  if (auto add = value.getDefiningOp<arith::AddIOp>())
    return flattenIntegerSum(add.getLhs(), sum, 1) &&
           flattenIntegerSum(add.getRhs(), sum, 1);
  return flattenIntegerSum(value, sum, 0);
}

} // namespace

// The order matters: `second` must exceed `first` by exactly `kSecondAivCounterOffset`, with the
// remaining terms proved equal in any order.
bool mlir::velkir::isSecondAivCounterPair(CrossCoreSyncModel &model,
                                          Value first, Value second) {
  IntegerSum firstSum, secondSum;
  if (!splitCounterSum(first, firstSum) || !splitCounterSum(second, secondSum))
    return false;
  int64_t difference;
  if (llvm::SubOverflow(secondSum.total, firstSum.total, difference) ||
      difference != kSecondAivCounterOffset ||
      firstSum.terms.size() != secondSum.terms.size())
    return false;
  llvm::SmallVector<Value, 4> unpaired(secondSum.terms);
  for (Value term : firstSum.terms) {
    auto *match = llvm::find_if(unpaired, [&](Value candidate) {
      return proveSameCounter(model, term, candidate);
    });
    if (match == unpaired.end())
      return false;
    // Each term is used up by its match, so x + x does not pair with x + y. As the sizes are
    // equal, matching every first term leaves nothing unpaired.
    unpaired.erase(match);
  }
  return true;
}

// Recognizes `op` as the later half of a pair by looking back at the adjacent effectful operation:
// same core, pipe and direction, with the counter offset. The earlier half is not reported by its
// relation to `op`.
bool mlir::velkir::isSecondAivTwin(CrossCoreSyncModel &model, Operation *op,
                                   const SyncEndpoint &endpoint) {
  Operation *previous = findAdjacentEffectfulOp(op, /*forward=*/false);
  std::optional<SyncEndpoint> before = decodeSyncEndpoint(previous);
  return before && before->coreUnit == endpoint.coreUnit &&
         before->pipe == endpoint.pipe && before->isWait == endpoint.isWait &&
         isSecondAivCounterPair(model, before->counterOperand,
                                endpoint.counterOperand);
}
