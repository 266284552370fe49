//===- PendingAccess.cpp - operations on pending Buffer accesses ----------===//

#include "transforms/sync/verify/PendingAccess.h"

#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ResourceRelations.h"

#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

bool mlir::velkir::arePathsExclusive(IntegerEqualityEngine &engine,
                                     llvm::ArrayRef<ControlFact> first,
                                     llvm::ArrayRef<ControlFact> second) {
  for (const ControlFact &a : first)
    for (const ControlFact &b : second)
      if (a.polarity != b.polarity &&
          provesSameCondition(engine, a, b.condition,
                              getConditionKey(engine, b)))
        return true;
  return false;
}

// A handed-off record is dropped when `op` completes either the queue of the original access or
// the queue that took the work over. Without a handoff only the access's own queue counts.
void mlir::velkir::retireCompletedPending(PlanState &state, Operation *op) {
  llvm::erase_if(state, [&](const PendingAccess &record) {
    return completesPipe(op, record.access->endpoint()) ||
           (record.handedOff &&
            completesPipe(op, record.handoffAccess->endpoint()));
  });
}

void mlir::velkir::retirePendingOnPipe(PlanState &state,
                                       CoreEndpoint endpoint) {
  llvm::erase_if(state, [&](const PendingAccess &record) {
    return record.access->endpoint() == endpoint ||
           (record.handedOff && record.handoffAccess->endpoint() == endpoint);
  });
}

bool mlir::velkir::isEquivalentPending(const PendingAccess &a,
                                       const PendingAccess &b) {
  if (a.access != b.access)
    return false;
  // A widened record stands for every variant of its access, so one is enough. The relation is
  // therefore not transitive: two different records can each match a widened one without matching
  // each other.
  if (a.widened || b.widened)
    return true;
  return a.accessLoops == b.accessLoops &&
         a.handoffAccess == b.handoffAccess &&
         a.handoffLoops == b.handoffLoops && a.handedOff == b.handedOff;
}

// With an empty loop list the answer is true.
bool mlir::velkir::isTensorInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                                            BufferSyncCoverage &coverage,
                                            Value tensor) {
  return llvm::none_of(loops, [&](Operation *loop) {
    return coverage.proofContext.variesWithLoop(tensor, loop);
  });
}

bool mlir::velkir::isInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                                      BufferSyncCoverage &coverage,
                                      const PendingAccess &record) {
  return isTensorInvariantInLoops(loops, coverage, record.access->tensor);
}

/// The single Buffer declaration `tensor` denotes, or null.
static Value getSingleDeclaration(Value tensor) {
  // A failed collection and a Tensor that may denote several declarations both give null.
  SmallVector<Value, 2> declarations;
  if (!collectBufferDeclarations(tensor, declarations) ||
      declarations.size() != 1)
    return Value();
  return declarations.front();
}

bool mlir::velkir::denoteOneSingleDeclaration(Value a, Value b) {
  Value declaration = getSingleDeclaration(a);
  // The null test keeps two unresolved Tensors from comparing equal.
  return declaration && declaration == getSingleDeclaration(b);
}

bool mlir::velkir::denoteOneSingleDeclaration(BufferSyncCoverage &coverage,
                                              Value a, Value b) {
  auto singleDeclaration = [&](Value tensor) {
    auto [found, inserted] =
        coverage.singleDeclarations.try_emplace(tensor, Value());
    if (inserted)
      found->second = getSingleDeclaration(tensor);
    return found->second;
  };
  Value declaration = singleDeclaration(a);
  return declaration && declaration == singleDeclaration(b);
}

bool mlir::velkir::proveLockedAccessEquality(
    BufferSyncCoverage &coverage, Value earlier, Value later,
    llvm::ArrayRef<Operation *> loops, llvm::ArrayRef<ControlFact> path,
    llvm::ArrayRef<ControlFact> control, const IterationFacts &facts) {
  bool invariant = isTensorInvariantInLoops(loops, coverage, earlier);
  ControlFacts combined(control.begin(), control.end());
  combined.append(path.begin(), path.end());
  return proveResourceAccessEquality(coverage.proofContext, earlier, later,
                                     combined, invariant, facts, loops)
      .proved;
}

LockQuestionMemo::~LockQuestionMemo() {
  if (lastRepeated)
    restoreRepeatedState();
}

llvm::ArrayRef<std::pair<Operation *, int64_t>>
LockQuestionMemo::getSortedFacts() {
  if (!sortedFacts)
    sortedFacts = sortIterationFacts(facts);
  return *sortedFacts;
}

void LockQuestionMemo::restoreRepeatedState() {
  const Answer &answer = answers[*lastRepeated];
  SyncProofState &state = coverage.proofContext;
  // The state mostly holds the memo's facts already (its last question set
  // them): looking the few facts up tells so without walking the buckets of
  // both maps, and the state's own facts then stay as they are.
  llvm::ArrayRef<std::pair<Operation *, int64_t>> sorted = getSortedFacts();
  bool holdsFacts = state.iterationFacts.size() == sorted.size() &&
                    llvm::all_of(sorted, [&](const auto &fact) {
                      auto found = state.iterationFacts.find(fact.first);
                      return found != state.iterationFacts.end() &&
                             found->second == fact.second;
                    });
  setResourceQuestionState(state, answer.earlier, answer.later,
                           holdsFacts ? state.iterationFacts : facts,
                           answer.loops);
}

void LockQuestionMemo::startRecordsOf(Operation *op) {
  if (op == recordsOf)
    return;
  recordsOf = op;
  if (lastRepeated) {
    restoreRepeatedState();
    lastRepeated.reset();
  }
  answers.clear();
}

std::optional<bool> LockQuestionMemo::getRootDecidedAnswer(Value earlier,
                                                           Value later) {
  // The records of one resource mostly ask about one pair of Tensors.
  if (lastRootPair && lastRootPair->earlier == earlier &&
      lastRootPair->later == later)
    return lastRootPair->proved;
  auto found = coverage.rootDecidedLockAnswers.find({earlier, later});
  if (found == coverage.rootDecidedLockAnswers.end() || found->second < 0)
    return std::nullopt;
  lastRootPair = {earlier, later, found->second != 0};
  return found->second != 0;
}

void LockQuestionMemo::rememberRootDecidedAnswer(Value earlier, Value later) {
  // The state remembers roots and never forgets them: once the roots decide
  // a pair (in the question's declaration mode, which the proof has just
  // set), the proof's first step decides every later question about it. A
  // pair they do not decide after its first proof is left to the proofs.
  auto [found, inserted] =
      coverage.rootDecidedLockAnswers.try_emplace({earlier, later}, -1);
  if (!inserted)
    return;
  if (std::optional<bool> known = relateChoiceFreeRoots(
          coverage.proofContext, earlier, later, /*negate=*/false))
    found->second = *known ? 1 : 0;
}

bool LockQuestionMemo::buildSharedKey(Value earlier, Value later,
                                      llvm::ArrayRef<Operation *> loops,
                                      llvm::ArrayRef<ControlFact> path,
                                      llvm::SmallVectorImpl<uintptr_t> &key) {
  key.push_back(reinterpret_cast<uintptr_t>(earlier.getAsOpaquePointer()));
  key.push_back(reinterpret_cast<uintptr_t>(later.getAsOpaquePointer()));
  key.push_back(loops.size());
  for (Operation *loop : loops)
    key.push_back(reinterpret_cast<uintptr_t>(loop));
  appendFactsToKey(key, path);
  appendFactsToKey(key, control);
  // The question is `proveResourceAccessEquality` of the two Tensors under
  // the operation's and the record's paths, with the loops as snapshot
  // loops and an invariance flag read from the earlier Tensor and the
  // loops: it reads the iteration facts of the loops found for the Tensors
  // and the paths' conditions alone.
  return appendReadableIterationFacts(coverage.proofContext, earlier, later,
                                      {path, control}, getSortedFacts(), key);
}

bool LockQuestionMemo::proveSameResource(Value earlier, Value later,
                                         llvm::ArrayRef<Operation *> loops,
                                         llvm::ArrayRef<ControlFact> path) {
  // The answer reads the two Tensors, the loops, the path and what the
  // memo fixes (the operation's path and facts); the invariance flag is a
  // function of the earlier Tensor and the loops.
  for (auto [index, answer] : llvm::enumerate(answers)) {
    if (answer.earlier == earlier && answer.later == later &&
        llvm::ArrayRef<Operation *>(answer.loops) == loops &&
        llvm::ArrayRef<ControlFact>(answer.path) == path) {
      coverage.proofContext.declarationMode =
          isVelkirTensor(earlier) && isVelkirTensor(later);
      lastRepeated = static_cast<uint32_t>(index);
      return answer.proved;
    }
  }
  lastRepeated.reset();
  ++provedCount;
  std::optional<bool> known = getRootDecidedAnswer(earlier, later);
  SyncProofContext &context = coverage.proofContext;
  bool proved;
  bool repeated = false;
  if (known) {
    // The proof would set the question's state, then stop at the roots.
    setResourceQuestionState(context, earlier, later, facts, loops);
    proved = *known;
  } else {
    // The records of the same pairs of accesses ask again on the later
    // operations and walks, under facts that differ mostly in loops their
    // answers do not read. The context keeps the answers of the questions
    // under facts of such loops: a question under none of them has the
    // relation memo's key, and that memo answers its repeats. A question
    // answered by the context leaves the state as a repeat does.
    llvm::SmallVector<uintptr_t, 24> key;
    bool shared = context.decisionMemoEnabled && !facts.empty() &&
                  buildSharedKey(earlier, later, loops, path, key);
    const bool *found =
        shared ? context.lockQuestionAnswers.lookup(key) : nullptr;
    if (found) {
      context.declarationMode =
          isVelkirTensor(earlier) && isVelkirTensor(later);
      proved = *found;
      repeated = true;
    } else {
      proved = proveLockedAccessEquality(coverage, earlier, later, loops,
                                         path, control, facts);
      rememberRootDecidedAnswer(earlier, later);
      if (shared) {
        if (context.lockQuestionAnswers.size() >=
            SyncProofState::kMaxRememberedAccessRelations)
          context.lockQuestionAnswers.clear();
        context.lockQuestionAnswers.insert(key, proved);
      }
    }
  }
  answers.push_back({earlier, later,
                     llvm::SmallVector<Operation *, 2>(loops.begin(),
                                                       loops.end()),
                     ControlFacts(path.begin(), path.end()), proved});
  if (repeated)
    lastRepeated = static_cast<uint32_t>(answers.size() - 1);
  return proved;
}

/// Whether `u` and `v` are on the same core and resource, both inside lock
/// scopes recording their Tensors.
static bool isScopedLockPair(const ScopedAccessIndex &scoped,
                             const BufferAccess *u, const BufferAccess *v) {
  return v->core == u->core && v->resource == u->resource &&
         scoped.isScopedAccess(u->op, u->tensor) &&
         scoped.isScopedAccess(v->op, v->tensor);
}

void mlir::velkir::collectScopedLockPairs(
    BufferSyncCoverage &coverage, Operation *holder,
    llvm::ArrayRef<const BufferAccess *> candidates,
    llvm::SmallVectorImpl<ScopedLockPair> &pairs) {
  auto accesses = coverage.accessesOfOp.find(holder);
  if (accesses == coverage.accessesOfOp.end() || !coverage.scopedAccesses)
    return;
  for (const BufferAccess *u : accesses->second)
    for (const BufferAccess *v : candidates)
      if (isScopedLockPair(*coverage.scopedAccesses, u, v))
        pairs.emplace_back(u, v);
}

llvm::ArrayRef<ScopedLockPair>
LockQuestionMemo::getScopedPairs(Operation *holder) {
  auto [found, inserted] = scopedPairs.try_emplace(holder);
  if (inserted)
    collectScopedLockPairs(coverage, holder, candidates, found->second);
  return found->second;
}

bool mlir::velkir::proveLockHandoffCompletion(
    BufferSyncCoverage &coverage, const PendingAccess &record,
    llvm::ArrayRef<const BufferAccess *> candidates,
    llvm::ArrayRef<ControlFact> currentPath, const IterationFacts &facts,
    LockQuestionMemo *memo) {
  if (candidates.empty() || !coverage.scopedAccesses)
    return false;
  // The path test needs the engine; the tests that need none come first.
  if (record.handoffAccess->endpoint() == candidates.front()->endpoint())
    return record.handedOff &&
           !arePathsExclusive(coverage.selectionEngine, record.path,
                              currentPath);
  // The pairs of an access of the holder and a candidate to compare, in
  // order.
  Operation *holder = record.handoffAccess->op;
  llvm::SmallVector<ScopedLockPair, 4> found;
  llvm::ArrayRef<ScopedLockPair> pairs;
  if (memo) {
    pairs = memo->getScopedPairs(holder);
  } else {
    collectScopedLockPairs(coverage, holder, candidates, found);
    pairs = found;
  }
  if (pairs.empty())
    return false;
  if (arePathsExclusive(coverage.selectionEngine, record.path, currentPath))
    return false;

  for (const auto &[u, v] : pairs) {
    if (record.widened) {
      if (denoteOneSingleDeclaration(coverage, u->tensor, v->tensor))
        return true;
      continue;
    }
    if (memo ? memo->proveSameResource(u->tensor, v->tensor,
                                       record.handoffLoops, record.path)
             : proveLockedAccessEquality(coverage, u->tensor, v->tensor,
                                         record.handoffLoops, record.path,
                                         currentPath, facts))
      return true;
  }
  return false;
}
