//===- PendingAccess.h - operations on pending Buffer accesses --*- C++ -*-===//
//
// The same-PIPE plan check walks a function keeping the accesses whose
// completion is not known yet (`PendingAccess`, CoverageRecords.h). These
// operations on them are shared with the coverage prover: whether two
// control paths can execute together, retiring pending accesses at a
// barrier or at a barrier the plan keeps, when two records stand for the
// same pending work, whether a Buffer lock handoff covers a pending access,
// and whether an access's Tensor stays the same across the loops it has
// left.
//
// Nothing here reports a diagnostic; "false" means "not proved".
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_PENDINGACCESS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_PENDINGACCESS_H

#include "transforms/sync/verify/CoverageRecords.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

/// Whether the paths `first` and `second` cannot execute together: some
/// fact of one and some fact of the other have opposite polarities over
/// provably equal conditions. False when either path is empty.
bool arePathsExclusive(IntegerEqualityEngine &engine,
                       llvm::ArrayRef<ControlFact> first,
                       llvm::ArrayRef<ControlFact> second);

/// Erases (keeping the order of the rest) every record whose access's queue
/// `op` completes (`completesPipe`), and every handed-off record whose
/// handoff access's queue it completes.
void retireCompletedPending(PlanState &state, Operation *op);

/// Erases (keeping the order of the rest) every record whose access is on
/// `endpoint`, and every handed-off record whose handoff access is.
void retirePendingOnPipe(PlanState &state, CoreEndpoint endpoint);

/// Whether `a` and `b` stand for the same pending work: the same access,
/// and either one is widened or their access loops, handoff access, handoff
/// loops and handoff flag agree. Paths are not compared.
bool isEquivalentPending(const PendingAccess &a, const PendingAccess &b);

/// Whether none of `loops` makes `tensor` vary (its resource root is not a
/// Buffer root and is computed inside the loop). True for no loops.
bool isTensorInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                              BufferSyncCoverage &coverage, Value tensor);

/// `isTensorInvariantInLoops` for the Tensor of `record`'s access.
bool isInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                        BufferSyncCoverage &coverage,
                        const PendingAccess &record);

/// Whether the Tensors `a` and `b` each denote exactly one Buffer
/// declaration, the same one (how a widened record, which has no facts left,
/// compares resource expressions).
bool denoteOneSingleDeclaration(Value a, Value b);
/// `denoteOneSingleDeclaration`, with the declaration of each Tensor
/// remembered in `coverage` (the IR must not change while it lives).
bool denoteOneSingleDeclaration(BufferSyncCoverage &coverage, Value a,
                                Value b);

/// An access of a holder operation and a candidate access that may hand a
/// Buffer lock over between them.
using ScopedLockPair = std::pair<const BufferAccess *, const BufferAccess *>;

/// The answers of the questions the lock tests ask on behalf of one
/// operation (its accesses `candidates`), on one control path under one set
/// of induction facts: whether an earlier Tensor, seen through the loops
/// left since its access, and a later one touch the same resource
/// expression, and whether a holder operation has an access that pairs with
/// a candidate inside lock scopes. Most pending records ask one question
/// several times per operation (the takeover test, then the handoff test
/// once per pair of accesses on one resource, for each resource a Tensor
/// may denote); the coverage's relation memo would answer the repeats too,
/// at the cost of building and looking up its key. The candidates, path and
/// facts must outlive the memo.
///
/// A repeated question leaves the proof state as asking it again would:
/// its declaration mode at once (the loop-variance answers between two
/// questions read it), the rest (iteration facts, snapshot loops, which only
/// questions read, each after setting its own) when the memo goes on to the
/// records of another operation or goes away.
class LockQuestionMemo {
public:
  LockQuestionMemo(BufferSyncCoverage &coverage,
                   llvm::ArrayRef<const BufferAccess *> candidates,
                   llvm::ArrayRef<ControlFact> control,
                   const IterationFacts &facts)
      : coverage(coverage), candidates(candidates), control(control),
        facts(facts) {}
  LockQuestionMemo(const LockQuestionMemo &) = delete;
  LockQuestionMemo &operator=(const LockQuestionMemo &) = delete;
  ~LockQuestionMemo();

  /// `proveResourceAccessEquality` of `earlier` (the Tensor of a record on
  /// the path `path`, seen through `loops`, shared facts when it varies in
  /// none of them) and `later` under the memo's path (before `path`) and
  /// facts.
  bool proveSameResource(Value earlier, Value later,
                         llvm::ArrayRef<Operation *> loops,
                         llvm::ArrayRef<ControlFact> path);

  /// `collectScopedLockPairs` of `holder` and the candidates, collected
  /// once per holder.
  llvm::ArrayRef<ScopedLockPair> getScopedPairs(Operation *holder);

  /// Forgets the answers when `op` is not the operation of the records
  /// asked about before (records of one access sit together in a walk
  /// state, and ask one another's questions; the questions of records of
  /// other accesses are rarely asked again).
  void startRecordsOf(Operation *op);

  /// How many questions were asked afresh (proved, answered by their roots
  /// or by the answers the proof context keeps) rather than answered from
  /// the memo's list.
  size_t getProvedCount() const { return provedCount; }

private:
  /// The answer of a question about `earlier` and `later` when both reach
  /// Buffer roots without a choice (kept in the coverage): the proof's first
  /// step answers it then, on any path.
  std::optional<bool> getRootDecidedAnswer(Value earlier, Value later);
  /// After the first proof about the pair: keeps its answer when the roots
  /// decide it.
  void rememberRootDecidedAnswer(Value earlier, Value later);

  /// The memo's iteration facts by loop address.
  llvm::ArrayRef<std::pair<Operation *, int64_t>> getSortedFacts();
  /// Leaves the state as the question of `lastRepeated` would.
  void restoreRepeatedState();

  /// Builds in `key` the key of a question in the proof context's lock
  /// answers: the question with the iteration facts restricted to those
  /// its answer may read (`getFactReadingLoops`). Whether the restriction
  /// left a fact out.
  bool buildSharedKey(Value earlier, Value later,
                      llvm::ArrayRef<Operation *> loops,
                      llvm::ArrayRef<ControlFact> path,
                      llvm::SmallVectorImpl<uintptr_t> &key);

  /// One question: the pair of Tensors, the earlier one's loops and path,
  /// and the answer.
  struct Answer {
    Value earlier, later;
    llvm::SmallVector<Operation *, 2> loops;
    ControlFacts path;
    bool proved;
  };

  BufferSyncCoverage &coverage;
  llvm::ArrayRef<const BufferAccess *> candidates;
  llvm::ArrayRef<ControlFact> control;
  const IterationFacts &facts;
  /// The questions proved since `startRecordsOf` last forgot them, in
  /// order: a few per record (its takeover and handoff tests), looked
  /// through from the start.
  llvm::SmallVector<Answer, 4> answers;
  /// Per holder operation, the pairs of `getScopedPairs`.
  llvm::DenseMap<Operation *, llvm::SmallVector<ScopedLockPair, 2>>
      scopedPairs;
  /// The pair of Tensors `getRootDecidedAnswer` last found decided, and
  /// the roots' answer (the coverage's answers never change).
  struct RootPair {
    Value earlier, later;
    bool proved;
  };
  std::optional<RootPair> lastRootPair;
  /// The last question, when it was answered from the memo: its answer.
  std::optional<uint32_t> lastRepeated;
  /// The memo's iteration facts by loop address, once needed.
  std::optional<llvm::SmallVector<std::pair<Operation *, int64_t>, 4>>
      sortedFacts;
  /// The operation of `startRecordsOf`.
  Operation *recordsOf = nullptr;
  size_t provedCount = 0;
};

/// The pairs (an access of `holder`, one of `candidates`) on the same core
/// and resource, both inside lock scopes recording their Tensors, in the
/// order of the holder's accesses, then of the candidates; appended to
/// `pairs`.
void collectScopedLockPairs(BufferSyncCoverage &coverage, Operation *holder,
                            llvm::ArrayRef<const BufferAccess *> candidates,
                            llvm::SmallVectorImpl<ScopedLockPair> &pairs);

/// The question of `LockQuestionMemo::proveSameResource`, asked without a
/// memo.
bool proveLockedAccessEquality(BufferSyncCoverage &coverage, Value earlier,
                               Value later, llvm::ArrayRef<Operation *> loops,
                               llvm::ArrayRef<ControlFact> path,
                               llvm::ArrayRef<ControlFact> control,
                               const IterationFacts &facts);

/// Whether `record` is completed before `candidates` (the accesses of one
/// operation, on the control path `currentPath` under the induction facts
/// `facts`) by a Buffer lock handed over on the same resource: an access of
/// the record's handoff operation and a candidate on the same core and
/// resource, both inside lock scopes recording their Tensors, touch the
/// same resource expression. A candidate on the handoff access's own queue
/// answers whether the record was handed off. `memo`, when given, must be
/// one made for `candidates`, `currentPath` and `facts`.
bool proveLockHandoffCompletion(BufferSyncCoverage &coverage,
                                const PendingAccess &record,
                                llvm::ArrayRef<const BufferAccess *> candidates,
                                llvm::ArrayRef<ControlFact> currentPath,
                                const IterationFacts &facts,
                                LockQuestionMemo *memo = nullptr);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_PENDINGACCESS_H
