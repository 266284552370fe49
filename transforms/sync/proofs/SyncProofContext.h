//===- SyncProofContext.h - per-function proof state ------------*- C++ -*-===//
//
// The synchronization proofs of one function share their state in a
// `SyncProofContext`: integer equality engines, the facts under which the
// current question is asked, memos, the Buffer declarations found so far and
// the model of the function's Buffer lock scopes (`BufferLockScopeModel`).
//
// Both the context and the lock model begin with the same proof state
// (`SyncProofState`), so every proof operation that takes a proof state runs
// on either; the pairing verifier proves identities on the model's own
// state.
//
// A context belongs to one pass invocation on one function, is used by one
// thread and is created empty by its user. Queries overwrite the declaration
// mode, the iteration facts and the snapshot loops; memos are never
// invalidated, so a context must be rebuilt after the IR changes.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SYNCPROOFCONTEXT_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SYNCPROOFCONTEXT_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Allocator.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// A memo from sequences of words (the questions of the resource relations,
/// encoded as ResourceRelations.cpp and ResourceAccessEquality.cpp do) to
/// answers. The stored keys live in one arena, so a caller builds the key of
/// a question on its stack and a lookup allocates nothing.
template <typename T> class WordSequenceMemo {
public:
  using Key = llvm::ArrayRef<uintptr_t>;

  WordSequenceMemo() = default;
  WordSequenceMemo(const WordSequenceMemo &) = delete;
  WordSequenceMemo &operator=(const WordSequenceMemo &) = delete;

  /// The answer remembered for `key`, or null.
  const T *lookup(Key key) const {
    auto found = answers.find(key);
    return found == answers.end() ? nullptr : &found->second;
  }
  /// Remembers `answer` for `key` (a non-empty key); a key already present
  /// keeps its answer.
  void insert(Key key, T answer) {
    if (key.empty() || answers.count(key))
      return;
    uintptr_t *words = arena.Allocate<uintptr_t>(key.size());
    std::copy(key.begin(), key.end(), words);
    answers.try_emplace(Key(words, key.size()), answer);
  }
  size_t size() const { return answers.size(); }
  bool empty() const { return answers.empty(); }
  /// Forgets every answer and releases the keys.
  void clear() {
    answers.clear();
    arena.Reset();
  }

private:
  llvm::DenseMap<Key, T> answers;
  llvm::BumpPtrAllocator arena;
};

/// The proof state every proof operation runs on.
struct SyncProofState {
  /// `launchBounds` is the caller's launch table (null: no bounds); both
  /// engines keep a range cache, as they live as long as the analysis.
  explicit SyncProofState(const LaunchBoundsTable *launchBounds = nullptr)
      : firstEngine(/*rangeCacheEnabled=*/true, launchBounds),
        secondEngine(/*rangeCacheEnabled=*/true, launchBounds) {}
  SyncProofState(const SyncProofState &) = delete;
  SyncProofState &operator=(const SyncProofState &) = delete;

  /// Identity proofs, ranges and condition evaluation.
  IntegerEqualityEngine firstEngine;
  /// Loop-recurrence reasoning.
  IntegerEqualityEngine secondEngine;
  /// Fixed loop iterations of the current query.
  IterationFacts iterationFacts;
  /// Loops whose selection snapshot the current query reads, one entry per
  /// iteration back (repetitions allowed).
  llvm::SmallVector<Operation *, 6> snapshotLoops;
  /// Whether the names being compared are Tensors.
  bool declarationMode = false;
  /// The functions whose declarations have been collected.
  llvm::DenseSet<Operation *> scannedFunctions;
  /// The canonical declaration of each `velkir.make_buf` result of the
  /// scanned functions.
  llvm::DenseMap<Value, Value> declarationMap;
  /// Whether loop-variance answers are remembered, and the answers, per
  /// (value, operation, 2 x depth + declaration mode).
  bool varianceMemoEnabled = false;
  llvm::DenseMap<std::tuple<Value, Operation *, unsigned>, bool> varianceMemo;
  /// Whether the resource relations remember how they decided a condition
  /// of a selection on no facts and which key the alternatives of a value
  /// share on given facts (the IR must not change meanwhile), and the
  /// answers: the decisions per condition, the keys (null where the
  /// alternatives disagree) per value, declaration mode and facts, as
  /// ResourceRelations.cpp encodes them. The plan check's coverage and the
  /// cross-core model set it.
  bool decisionMemoEnabled = false;
  llvm::DenseMap<Value, std::optional<bool>> decisionMemo;
  WordSequenceMemo<Value> resourceKeyMemo;
  /// With the decision memo, the alternative a ring's selector picks with no
  /// iteration facts (`IntegerEqualityEngine::resolveUnderFacts`), per
  /// selector.
  llvm::DenseMap<Value, std::optional<int64_t>> factFreeSelectorIndices;
  /// With the decision memo, the answers of `proveResourceAccessRelation`
  /// per question (a, b, negate and shared facts, the path facts, the
  /// iteration facts of the loops it may read, the snapshot loops), as
  /// ResourceAccessEquality.cpp encodes them.
  WordSequenceMemo<bool> accessRelationMemo;
  /// With the decision memo, the answers of the Buffer lock questions of
  /// the plan check (`LockQuestionMemo` in PendingAccess.cpp) per question
  /// (the two Tensors, the earlier one's loops and path, the operation's
  /// path, the iteration facts the answer may read), as PendingAccess.cpp
  /// encodes them. Starts again past `kMaxRememberedAccessRelations`.
  WordSequenceMemo<bool> lockQuestionAnswers;
  /// With the decision memo, per value, the loops (and other operations
  /// with regions) whose iteration facts a relation proof about the value
  /// may read, sorted by address; none when the value reaches too many
  /// others to tell (ResourceAccessEquality.cpp finds them).
  llvm::DenseMap<Value, std::optional<llvm::SmallVector<Operation *, 4>>>
      factReadingLoops;
  /// How many access relations the memo holds before it starts again.
  static constexpr size_t kMaxRememberedAccessRelations = size_t(1) << 18;
  /// With the decision memo, the answers of the nested resource relations
  /// whose proofs read neither the iteration facts nor the snapshot loops,
  /// per question (a, b, negate, shared facts, declaration mode, depth, the
  /// facts of each side), as ResourceRelations.cpp encodes them: shared by
  /// every top-level question, whatever its iteration facts and snapshot
  /// loops. Starts again past `kMaxRememberedAccessRelations` answers.
  WordSequenceMemo<bool> contextFreeRelations;
  /// The walks from a value to its resource root made on this state so far:
  /// the measure of the relations' work.
  uint64_t resourceRootWalks = 0;
  /// Whether the resource root of a value whose walk meets no two-way
  /// choice is remembered (the IR must not change meanwhile): such a root
  /// does not depend on the facts of the question. The roots, per value and
  /// declaration mode.
  bool choiceFreeRootMemoEnabled = false;
  llvm::DenseMap<std::pair<Value, unsigned>, Value> choiceFreeRoots;
  /// With the decision memo, the resource roots reached on no facts (each
  /// choice on the way decided, or not, on no facts), per value and
  /// declaration mode.
  llvm::DenseMap<std::pair<Value, unsigned>, Value> factFreeRoots;
  /// With either memo above, whether the facts of a relation's side may
  /// change its answers (`RelationProver` in ResourceRelations.cpp), per
  /// value and declaration mode: a question of the IR alone.
  llvm::DenseMap<std::pair<Value, unsigned>, bool> factReaders;

  /// Whether `a` and `b` denote the same resource on one path with no facts
  /// (declaration mode when both are Tensors; iteration facts emptied).
  /// Defined in BufferDeclarations.cpp.
  bool proveSameResource(Value a, Value b);
  /// Whether the resource root of `value` is computed inside `loop`
  /// (`isResourceRootAvailableAt` at depth 0, with the declaration mode
  /// raised for a Tensor), remembered when the variance memo is enabled.
  /// Defined in BufferDeclarations.cpp.
  bool variesWithLoop(Value value, Operation *loop);
  /// The key all alternatives of the resource root of `value` share under
  /// `facts`, or null; clears `ok` when the alternatives cannot be
  /// enumerated or disagree. `visited` holds the roots met so far. Defined
  /// in ResourceRelations.cpp.
  Value getResourceKey(Value value, llvm::ArrayRef<ControlFact> facts,
                       llvm::DenseSet<Value> &visited, bool &ok);
};

/// One verified acquire and its matching release.
struct LockScopeRecord {
  /// The acquire's core kind and pipe.
  int32_t core = 0;
  int32_t pipe = 0;
  /// Every non-lock operation visited while the scope was open, in visiting
  /// order (nested operations included).
  llvm::SmallVector<Operation *, 6> opsInScope;
  /// The `get_buf`.
  Operation *acquireOperation = nullptr;
  /// The matching `release_buf`; null until one is found.
  Operation *releaseOperation = nullptr;
  /// The Buffer identity the acquire locks.
  Value identity;
  /// The i1 condition guarding the acquire; null when unguarded.
  Value guard;

  /// The queue the scope locks on.
  CoreEndpoint getEndpoint() const {
    return CoreEndpoint(uint32_t(core), uint32_t(pipe));
  }
};

/// The Buffer lock brackets of a function, filled by the pairing verifier.
struct BufferLockScopeModel : SyncProofState {
  explicit BufferLockScopeModel(const LaunchBoundsTable *launchBounds = nullptr)
      : SyncProofState(launchBounds) {}

  /// One record per acquire, in the order met; the position is the scope's
  /// index.
  llvm::SmallVector<LockScopeRecord> lockScopes;
  /// The indices of the scopes open when an operation was visited, in stack
  /// order.
  llvm::DenseMap<Operation *, llvm::SmallVector<unsigned, 12>> scopesAroundOp;
  /// Whether the brackets are well formed.
  bool valid = false;
  /// Whether failures are reported as diagnostics.
  bool reportFailures = false;
  /// The pairing verifier's fact-free same-resource and distinct-resource
  /// answers per ordered pair (its snapshot loops stay empty, so the
  /// answers never depend on the question's state).
  llvm::DenseMap<std::pair<Value, Value>, bool> sameResourceMemo;
  llvm::DenseMap<std::pair<Value, Value>, bool> distinctResourceMemo;

  /// Records a rule violation at `op`: clears `valid` and, with
  /// `reportFailures`, emits `message` as an operation error on `op`.
  /// Defined in LockScopes.cpp.
  void fail(Operation *op, llvm::StringRef message);
};

/// The key of the reuse-cut memos: (queue, cut operation, access operation).
using ReuseCutKey = std::tuple<CoreEndpoint, Operation *, Operation *>;

/// The synchronization proof state of one function.
struct SyncProofContext : SyncProofState {
  explicit SyncProofContext(const LaunchBoundsTable *launchBounds = nullptr)
      : SyncProofState(launchBounds), lockModel(launchBounds),
        walkEngine(/*rangeCacheEnabled=*/true, launchBounds) {}

  /// The verified lock brackets.
  BufferLockScopeModel lockModel;
  /// `lockModel.valid` as copied by the context's builder after verifying
  /// the brackets; completion proofs need it.
  bool mutexBracketsValid = false;
  /// The engine with which the completion walk evaluates conditions.
  IntegerEqualityEngine walkEngine;
  /// Lock scopes by their acquire and by their release operation.
  llvm::DenseMap<Operation *, LockScopeRecord *> lockScopeByAcquire;
  llvm::DenseMap<Operation *, LockScopeRecord *> lockScopeByRelease;
  /// `isLoopProvablyEntered` answers.
  llvm::DenseMap<Operation *, bool> loopEnteredMemo;
  /// Reuse-cut verdicts, plain and at loop re-entry.
  llvm::DenseMap<ReuseCutKey, bool> plainReuseCutMemo;
  llvm::DenseMap<ReuseCutKey, bool> loopReentryReuseCutMemo;
  /// Fact-free access-equality verdicts per ordered pair, for shared-path
  /// and unshared questions.
  llvm::DenseMap<std::pair<Value, Value>, bool> sharedAccessEqualityMemo;
  llvm::DenseMap<std::pair<Value, Value>, bool> unsharedAccessEqualityMemo;

  /// `op`, or the operation of `op`'s block that is or contains the acquire
  /// (`towardsAcquire`) or the release of a lock scope open around `op`:
  /// the earliest such start in the block, or the latest such end. Defined
  /// in CrossCoreContext.cpp.
  Operation *widenToLockScope(Operation *op, bool towardsAcquire);
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SYNCPROOFCONTEXT_H
