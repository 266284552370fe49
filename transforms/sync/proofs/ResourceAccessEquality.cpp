//===- ResourceAccessEquality.cpp - do two accesses use one resource ------===//

#include "transforms/sync/proofs/ResourceAccessEquality.h"

#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ResourceRelations.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Interfaces/FunctionInterfaces.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>
#include <utility>

using namespace mlir;
using namespace mlir::velkir;

/// Whether `a` and `b` hold the same facts (their buckets may differ: the
/// proofs only look facts up).
static bool haveSameIterationFacts(const IterationFacts &a,
                                   const IterationFacts &b) {
  if (a.size() != b.size())
    return false;
  for (const auto &[loop, iteration] : a) {
    auto found = b.find(loop);
    if (found == b.end() || found->second != iteration)
      return false;
  }
  return true;
}

namespace {
/// How many values `collectFactReadingLoops` visits before it gives up.
constexpr size_t kFactReadingWalkLimit = 256;

/// The loops and other operations with regions whose iteration facts a
/// relation proof about `value` may read, sorted by address; none past the
/// walk limit.
///
/// Why no other fact is read: the iteration facts are looked up (by the
/// selector resolution, `IntegerEqualityEngine::resolveUnderFacts`, and by
/// the closed forms of selectors, ModularPhases.cpp) only for the loop that
/// owns a block argument the proof has reached, and the proof moves from a
/// value only to values it is computed from: the operands of its defining
/// operation, the values yielded inside that operation's regions (the arms
/// of an `scf.if`, the body of an `scf.for`), for an iteration argument of
/// an `scf.for` its initial and yielded values, for the argument of another
/// region the operands of the region's operation, and a Buffer
/// declaration's canonical `velkir.make_buf`, which every step takes as a
/// root. The walk below follows each of those (and, for an induction
/// variable, the bounds and step), and more: an operation with regions
/// passes on the operands of everything inside it. A function's entry
/// arguments are computed from nothing inside the function.
std::optional<llvm::SmallVector<Operation *, 4>>
collectFactReadingLoops(Value value) {
  llvm::SmallVector<Value, 16> work{value};
  llvm::DenseSet<Value> seen;
  llvm::SmallVector<Operation *, 4> loops;
  // Whether the walk stays within its limit.
  auto push = [&](Value next) {
    if (next)
      work.push_back(next);
    return work.size() + seen.size() <= kFactReadingWalkLimit;
  };
  auto pushAll = [&](Operation *op) {
    for (Value operand : op->getOperands())
      if (!push(operand))
        return false;
    if (op->getNumRegions() == 0)
      return true;
    loops.push_back(op);
    return !op
                ->walk([&](Operation *nested) {
                  if (nested == op)
                    return WalkResult::advance();
                  for (Value operand : nested->getOperands())
                    if (!push(operand))
                      return WalkResult::interrupt();
                  return WalkResult::advance();
                })
                .wasInterrupted();
  };
  while (!work.empty()) {
    Value next = work.pop_back_val();
    if (!seen.insert(next).second)
      continue;
    if (seen.size() > kFactReadingWalkLimit)
      return std::nullopt;
    auto argument = dyn_cast<BlockArgument>(next);
    if (!argument) {
      if (!pushAll(next.getDefiningOp()))
        return std::nullopt;
      continue;
    }
    Block *block = argument.getOwner();
    Operation *parent = block->getParentOp();
    if (!parent ||
        (isa<FunctionOpInterface>(parent) && block->isEntryBlock()))
      continue;
    auto loop = dyn_cast<scf::ForOp>(parent);
    if (!loop || block != loop.getBody()) {
      loops.push_back(parent);
      if (!pushAll(parent))
        return std::nullopt;
      continue;
    }
    loops.push_back(parent);
    bool within = push(loop.getLowerBound()) && push(loop.getUpperBound()) &&
                  push(loop.getStep());
    unsigned number = argument.getArgNumber();
    if (within && number >= 1 && number - 1 < loop.getInitArgs().size())
      within = push(loop.getInitArgs()[number - 1]) &&
               push(getYieldOperand(loop.getRegion(), number - 1));
    if (!within)
      return std::nullopt;
  }
  llvm::sort(loops);
  loops.erase(std::unique(loops.begin(), loops.end()), loops.end());
  return loops;
}

} // namespace

const llvm::SmallVector<Operation *, 4> *
mlir::velkir::getFactReadingLoops(SyncProofState &state, Value value) {
  auto [found, inserted] = state.factReadingLoops.try_emplace(value);
  if (inserted)
    found->second = collectFactReadingLoops(value);
  return found->second ? &*found->second : nullptr;
}

SortedIterationFacts
mlir::velkir::sortIterationFacts(const IterationFacts &facts) {
  SortedIterationFacts sorted(facts.begin(), facts.end());
  llvm::sort(sorted, [](const auto &x, const auto &y) {
    return x.first < y.first;
  });
  return sorted;
}

bool mlir::velkir::appendReadableIterationFacts(
    SyncProofState &state, Value a, Value b,
    llvm::ArrayRef<llvm::ArrayRef<ControlFact>> factLists,
    llvm::ArrayRef<std::pair<Operation *, int64_t>> sortedFacts,
    llvm::SmallVectorImpl<uintptr_t> &key) {
  llvm::SmallVector<const llvm::SmallVector<Operation *, 4> *, 4> readable;
  bool restricted = !sortedFacts.empty();
  auto addReadable = [&](Value value) {
    if (!restricted)
      return;
    const llvm::SmallVector<Operation *, 4> *loops =
        getFactReadingLoops(state, value);
    restricted = loops != nullptr;
    readable.push_back(loops);
  };
  addReadable(a);
  addReadable(b);
  for (llvm::ArrayRef<ControlFact> facts : factLists)
    for (const ControlFact &fact : facts)
      addReadable(fact.condition);
  size_t countAt = key.size();
  key.push_back(0);
  for (const auto &[loop, iteration] : sortedFacts) {
    if (restricted && llvm::none_of(readable, [&](const auto *loops) {
          return std::binary_search(loops->begin(), loops->end(), loop);
        }))
      continue;
    key.push_back(reinterpret_cast<uintptr_t>(loop));
    key.push_back(static_cast<uintptr_t>(iteration));
    ++key[countAt];
  }
  return key[countAt] != sortedFacts.size();
}

void mlir::velkir::setResourceQuestionState(
    SyncProofState &state, Value a, Value b,
    const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops) {
  state.declarationMode = isVelkirTensor(a) && isVelkirTensor(b);
  // The walk asks each question under its own facts, mostly those of the
  // question before: a copy would free and allocate the buckets each time.
  if (&iterationFacts != &state.iterationFacts &&
      !haveSameIterationFacts(iterationFacts, state.iterationFacts))
    state.iterationFacts = iterationFacts;
  if (llvm::ArrayRef<Operation *>(state.snapshotLoops) == snapshotLoops)
    return;
  // The loops may be the state's own list: copy before replacing it.
  llvm::SmallVector<Operation *, 6> loops(snapshotLoops.begin(),
                                          snapshotLoops.end());
  state.snapshotLoops = std::move(loops);
}

PreparedAccessProof mlir::velkir::prepareResourceAccessProof(
    SyncProofState &state, Value a, Value b, llvm::ArrayRef<ControlFact> facts,
    bool sharedFacts, const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops) {
  setResourceQuestionState(state, a, b, iterationFacts, snapshotLoops);
  PreparedAccessProof prepared;
  prepared.sharedFacts = sharedFacts;
  prepared.factsA = restrictFactsToSnapshots(state, facts, sharedFacts);
  return prepared;
}

bool mlir::velkir::proveResourceAccessRelation(
    SyncProofState &state, Value a, Value b, llvm::ArrayRef<ControlFact> facts,
    bool sharedFacts, const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops, bool negate) {
  setResourceQuestionState(state, a, b, iterationFacts, snapshotLoops);
  auto prove = [&] {
    // The facts may belong to the caller's state lists; keep a copy. The
    // facts of the earlier side are found only here: the plan check asks
    // most questions again.
    ControlFacts factsB(facts.begin(), facts.end());
    ControlFacts factsA = restrictFactsToSnapshots(state, factsB, sharedFacts);
    return proveResourceRelation(state, a, b, factsA, factsB, negate,
                                 sharedFacts, 0);
  };
  // Two sides whose roots alone decide need neither the prover nor the
  // memo below (their question's key would cost more than the answer).
  if (std::optional<bool> known = relateChoiceFreeRoots(state, a, b, negate))
    return *known;
  // Otherwise the answer reads only the IR and the question: the two
  // values, the path facts, the iteration facts and the snapshot loops. The
  // plan check asks about each pair of a pending record and a later access
  // several times (takeover, handoff and same-PIPE tests, once per walk of
  // the function), so with the decision memo (the IR does not change
  // meanwhile) the answers are kept.
  if (!state.decisionMemoEnabled || !a || !b)
    return prove();
  llvm::SmallVector<uintptr_t, 32> key;
  key.push_back(reinterpret_cast<uintptr_t>(a.getAsOpaquePointer()));
  key.push_back(reinterpret_cast<uintptr_t>(b.getAsOpaquePointer()));
  key.push_back((negate ? 1 : 0) | (sharedFacts ? 2 : 0));
  appendFactsToKey(key, facts);
  // The iteration facts the answer may read, those of the loops
  // `collectFactReadingLoops` finds for the two values and the path's
  // conditions (all of them when it cannot tell): the proofs of questions
  // that differ only in the facts of other loops (the first trips of the
  // loops around two accesses that do not depend on them) read the same
  // facts and give the same answer. The loops are a function of the rest of
  // the key.
  appendReadableIterationFacts(state, a, b, {facts},
                               sortIterationFacts(iterationFacts), key);
  for (Operation *loop : snapshotLoops)
    key.push_back(reinterpret_cast<uintptr_t>(loop));
  if (const bool *found = state.accessRelationMemo.lookup(key))
    return *found;
  bool proved = prove();
  // The questions grow with the square of a function's accesses: past the
  // bound the memo starts again, so memory stays bounded.
  if (state.accessRelationMemo.size() >= state.kMaxRememberedAccessRelations)
    state.accessRelationMemo.clear();
  state.accessRelationMemo.insert(key, proved);
  return proved;
}

ProofResult mlir::velkir::proveResourceAccessEquality(
    SyncProofState &state, Value a, Value b, llvm::ArrayRef<ControlFact> facts,
    bool sharedFacts, const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops) {
  bool proved = proveResourceAccessRelation(state, a, b, facts, sharedFacts,
                                            iterationFacts, snapshotLoops,
                                            /*negate=*/false);
  // A false result means only that equality was not proved, not that the resources differ.
  return {proved, proved ? kAccessEqualityProvedReason
                         : kAccessEqualityNotProvedReason};
}

bool mlir::velkir::proveResourceAccessEqualityCached(
    SyncProofContext &context, Value a, Value b, bool sharedFacts,
    llvm::ArrayRef<ControlFact> facts, const IterationFacts &iterationFacts) {
  // The memo key holds just the two values, so an answer that depends on facts must neither be
  // stored there nor read from it.
  if (!facts.empty() || !iterationFacts.empty())
    return proveResourceAccessEquality(context, a, b, facts, sharedFacts,
                                       iterationFacts, {})
        .proved;
  auto &memo = sharedFacts ? context.sharedAccessEqualityMemo
                           : context.unsharedAccessEqualityMemo;
  // The pair is ordered: (a, b) and (b, a) get separate entries.
  auto key = std::make_pair(a, b);
  auto it = memo.find(key);
  if (it != memo.end())
    return it->second;
  IterationFacts none;
  bool proved = proveResourceAccessEquality(context, a, b, {}, sharedFacts,
                                            none, {})
                    .proved;
  // Failed proofs are remembered too, so they are not tried again.
  memo[key] = proved;
  return proved;
}

std::optional<size_t> mlir::velkir::findEqualResourceAccess(
    SyncProofContext &context, llvm::ArrayRef<Value> values, Value target,
    bool sharedFacts, llvm::ArrayRef<ControlFact> facts,
    const IterationFacts &iterationFacts, AccessComparisonMemo *comparisons) {
  for (size_t i = 0, e = values.size(); i < e; ++i) {
    auto prove = [&] {
      return proveResourceAccessEqualityCached(
          context, values[i], target, sharedFacts, facts, iterationFacts);
    };
    bool equal;
    if (comparisons) {
      // The key leaves out `facts` and `iterationFacts`, so one memo may only serve calls that
      // pass the same ones. The inserted false is a placeholder that the proof result replaces at
      // once.
      auto [it, inserted] = comparisons->try_emplace(
          std::make_tuple(values[i], target, unsigned(sharedFacts)), false);
      if (inserted)
        it->second = prove();
      equal = it->second;
    } else {
      equal = prove();
    }
    // The lowest matching index wins, and later candidates are not compared.
    if (equal)
      return i;
  }
  // Reached for an empty list as well as when no candidate could be proved equal.
  return std::nullopt;
}
