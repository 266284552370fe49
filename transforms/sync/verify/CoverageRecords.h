//===- CoverageRecords.h - records of the Buffer coverage checks -*- C++ -*-===//
//
// The records the Buffer synchronization coverage analysis, its pairwise
// prover and its same-PIPE plan check share: pending accesses (accesses
// whose completion is not known yet) with the control path they ran under,
// the pending state at a program point with its per-block memo, and
// `BufferSyncCoverage`, the state of the same-PIPE plan check and its
// results (the operations that keep a same-PIPE barrier, and the reason
// texts recorded for the decisions).
//
// A fresh `BufferSyncCoverage` plans: reasons are recorded and an uncovered
// same-PIPE dependence adds its operation to `barrierOps`. `recompute`
// switches it to verify mode for good: no reason is recorded any more, and
// an uncovered dependence is an error that clears `ok`.
//
// Control facts are `ControlFact`s (ControlFacts.h); a control path is a
// `ControlFacts` list of the enclosing `scf.if` facts, innermost first. The
// induction facts of the walk are `IterationFacts` (IntegerEquality.h).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COVERAGERECORDS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COVERAGERECORDS_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/IterationFactRelevance.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/SyncEventIndex.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// One access that may still be in flight on its queue.
struct PendingAccess {
  /// The access (owned by the run's access list).
  const BufferAccess *access = nullptr;
  /// The control facts under which the access ran.
  ControlFacts path;
  /// The loops left since the access in which its Tensor varies from
  /// iteration to iteration, sorted by loop ordinal.
  llvm::SmallVector<Operation *, 4> accessLoops;
  /// The first access of the operation that holds the pending work now:
  /// the access's own operation, or the operation that took the lock over.
  const BufferAccess *handoffAccess = nullptr;
  /// The loops left since the handoff in which a Tensor of the handoff
  /// operation varies, sorted by loop ordinal.
  llvm::SmallVector<Operation *, 4> handoffLoops;
  /// Whether a lock handoff moved the pending work to another queue.
  bool handedOff = false;
  /// Whether the record stands for every variant of the access (no facts,
  /// no loops).
  bool widened = false;
  /// Bookkeeping of the walk of one `scf.if` that passes the records its
  /// branches cannot touch around them: 1 + the record's position in the
  /// state before the `scf.if`, 0 for a record made or joined in since. Not
  /// part of the record's value (not compared).
  uint32_t entryOrder = 0;

  /// A new pending access of `access` on `path`, held by `handoffAccess`
  /// (the first access of the same operation).
  static PendingAccess create(const BufferAccess *access,
                              llvm::ArrayRef<ControlFact> path,
                              const BufferAccess *handoffAccess) {
    PendingAccess record;
    record.access = access;
    record.path.assign(path.begin(), path.end());
    record.handoffAccess = handoffAccess;
    return record;
  }

  PendingAccess() = default;
  PendingAccess(const PendingAccess &) = default;
  PendingAccess(PendingAccess &&) = default;
  PendingAccess &operator=(const PendingAccess &) = default;
  /// As the member-wise move, but a list empty on both sides is left alone:
  /// the walk of a state moves most records along without loops, and the
  /// move of an empty `SmallVector` is an out-of-line call.
  PendingAccess &operator=(PendingAccess &&other) {
    access = other.access;
    if (!path.empty() || !other.path.empty())
      path = std::move(other.path);
    if (!accessLoops.empty() || !other.accessLoops.empty())
      accessLoops = std::move(other.accessLoops);
    handoffAccess = other.handoffAccess;
    if (!handoffLoops.empty() || !other.handoffLoops.empty())
      handoffLoops = std::move(other.handoffLoops);
    handedOff = other.handedOff;
    widened = other.widened;
    entryOrder = other.entryOrder;
    return *this;
  }

  /// Field by field, paths and loop lists in order (`entryOrder` aside).
  bool operator==(const PendingAccess &other) const {
    return access == other.access && path == other.path &&
           accessLoops == other.accessLoops &&
           handoffAccess == other.handoffAccess &&
           handoffLoops == other.handoffLoops &&
           handedOff == other.handedOff && widened == other.widened;
  }
  bool operator!=(const PendingAccess &other) const {
    return !(*this == other);
  }
};

/// The pending accesses at one program point, in insertion order.
using PlanState = llvm::SmallVector<PendingAccess, 4>;

/// One remembered walk of a block: from `inputState` under `control` and
/// `facts`, the walk ended with `outputState`.
struct PlanMemoEntry {
  PlanState inputState;
  PlanState outputState;
  ControlFacts control;
  IterationFacts facts;
};

/// The remembered walks of one block, found by a hash of their entry
/// (`inputState`, `control` and `facts`): a loop body deep in a nest is
/// walked from many entries, and comparing each new entry with every
/// remembered one costs time quadratic in the walks.
struct PlanMemoWalks {
  llvm::SmallVector<PlanMemoEntry, 1> entries;
  /// The positions in `entries` of the walks of each entry hash.
  llvm::DenseMap<uint64_t, llvm::SmallVector<uint32_t, 1>> byKey;

  size_t size() const { return entries.size(); }
};

/// The entry block of the body of `function`, or null for a declaration
/// (no region, or a region without blocks).
inline Block *getBodyEntryBlock(Operation *function) {
  if (!function || function->getNumRegions() == 0 ||
      function->getRegion(0).empty())
    return nullptr;
  return &function->getRegion(0).front();
}

/// The state of the same-PIPE plan check of one function and its results.
struct BufferSyncCoverage {
  /// A coverage in planning mode for `function` (a `func.func`);
  /// `launchBounds` is the caller's launch table (null: no bounds).
  explicit BufferSyncCoverage(Operation *function,
                              const LaunchBoundsTable *launchBounds = nullptr)
      : function(function), selectionEngine(/*rangeCacheEnabled=*/true,
                                            launchBounds),
        conditionEngine(/*rangeCacheEnabled=*/true, launchBounds),
        proofContext(launchBounds) {
    proofContext.varianceMemoEnabled = true;
    proofContext.choiceFreeRootMemoEnabled = true;
    // The plan check asks about every pair of a pending record and a later
    // access: the conditions of their selections decided on no facts and
    // the keys of their alternatives are the same for each pair.
    proofContext.decisionMemoEnabled = true;
  }
  BufferSyncCoverage(const BufferSyncCoverage &) = delete;
  BufferSyncCoverage &operator=(const BufferSyncCoverage &) = delete;

  /// The remembered walks per block; cleared whenever `barrierOps` grows,
  /// and those of a loop nest dropped once the walk has left it.
  llvm::DenseMap<Block *, PlanMemoWalks> planMemo;
  /// Incremented each time an operation joins `barrierOps`.
  uint32_t barrierOpCount = 0;
  /// The `func.func` under analysis.
  Operation *function;
  /// Per accessing operation, its accesses in collection order (owned by
  /// the run's access list, which must not change while this lives).
  llvm::DenseMap<Operation *, llvm::SmallVector<const BufferAccess *, 6>>
      accessesOfOp;
  /// The run's index of accesses made inside lock scopes of their queue.
  const ScopedAccessIndex *scopedAccesses = nullptr;
  /// The resources whose accesses all follow the L0C unit-flag protocol;
  /// null when the run has none to offer.
  const ResourceSet *unitFlagResources = nullptr;
  /// The resources all of whose accesses lie inside a lock scope that
  /// records the accessed Tensor, in first-access order.
  ResourceSet lockedResources;
  /// The operations before which the plan keeps a same-PIPE barrier
  /// (planning mode only).
  llvm::DenseSet<Operation *> barrierOps;
  /// The post-order ordinal of every `scf.for` and `scf.while`.
  LoopOrderMap loopOrder;
  /// The reason texts recorded per operation, in recording order, each
  /// once.
  llvm::MapVector<Operation *, llvm::SmallVector<std::string, 3>> reasons;
  /// Decides whether two control paths can execute together and evaluates
  /// conditions under control facts.
  IntegerEqualityEngine selectionEngine;
  /// Resolves `scf.if` conditions under induction facts and computes the
  /// static trip counts of `scf.for`.
  IntegerEqualityEngine conditionEngine;
  /// Resource identity and disjointness proofs (its lock model stays empty;
  /// loop-variance answers are remembered).
  SyncProofContext proofContext;
  /// Which loops' iteration facts the walk's proofs may read.
  IterationFactRelevance factRelevance;
  /// Whether uncovered dependences are errors (set by `recompute`).
  bool verifyMode = false;
  /// Cleared when verification finds an uncovered dependence or the walk
  /// exceeds its budget.
  bool ok = true;
  /// The resources the check leaves alone in verify mode; may be null.
  const ResourceSet *skipResources = nullptr;

  /// The walk's bookkeeping: the nesting depth of block walks, the
  /// operations visited by the current outermost walk (remembered block
  /// walks are free), the most it may visit, and whether it ran out.
  unsigned walkDepth = 0;
  uint64_t operationVisits = 0;
  uint64_t visitBudget = kDefaultPlanVisitBudget;
  bool budgetExceeded = false;
  /// While set, the walk appends here the queue of every retirement of all
  /// records on one queue (a barrier the plan keeps before an operation).
  llvm::SmallVectorImpl<CoreEndpoint> *retiredEndpoints = nullptr;
  /// Set by a walk of the function body from an empty state while it runs:
  /// the conditions whose facts no question of the walk can read, not even
  /// on a later trip of a loop (SyncPlanCheck.cpp). Walks of loop bodies
  /// inside it then drop records interchangeable with earlier ones too.
  const llvm::DenseSet<Value> *unreadLoopConditions = nullptr;
  /// Kept by the walk of an `scf.if` whose branches are straight lines
  /// (SyncPlanCheck.cpp), which looks at every pending record: per access,
  /// the number of the last such walk that met a record of it and that
  /// record's position (`branchWalkSerial` numbers the walks); per accessing
  /// operation, the resources of its accesses inside lock scopes recording
  /// their Tensors, found with `scopedAccesses` (which must not change
  /// while this lives).
  llvm::DenseMap<const BufferAccess *, std::pair<uint32_t, uint32_t>>
      firstRecordOfAccess;
  uint32_t branchWalkSerial = 0;
  llvm::DenseMap<Operation *, llvm::SmallVector<Value, 2>> scopedResourcesOfOp;
  /// Per Tensor a widened record was compared through, the one Buffer
  /// declaration it denotes, or null (PendingAccess.h).
  llvm::DenseMap<Value, Value> singleDeclarations;
  /// Per pair of Tensors (earlier, later) a lock question was proved about:
  /// when both reach Buffer roots without a choice after that first proof,
  /// whether the roots agree (1 or 0), the answer of every later question
  /// about the pair whatever its path, loops and facts; -1 otherwise
  /// (PendingAccess.cpp).
  llvm::DenseMap<std::pair<Value, Value>, int8_t> rootDecidedLockAnswers;
  /// The operations already reported as uncovered (verify mode), so that
  /// each is reported once however often the walk meets it.
  llvm::DenseSet<Operation *> reportedOps;
  /// Whether the last outermost walk was a planning walk of the whole
  /// function body from an empty state (no control facts, no induction
  /// facts) that kept no barrier, stayed within its budget and left `ok`
  /// set: a verify walk of the same IR would then decide every pair the
  /// same way and report nothing. Cleared when any other walk starts.
  bool cleanPlanningWalk = false;

  /// The default of `visitBudget`.
  static constexpr uint64_t kDefaultPlanVisitBudget = 4194304;

  /// Records `text` for `op` (planning mode only), once per operation.
  void addReason(Operation *op, llvm::StringRef text) {
    if (verifyMode)
      return;
    llvm::SmallVector<std::string, 3> &texts = reasons[op];
    if (!llvm::is_contained(texts, text))
      texts.emplace_back(text.str());
  }

  /// Clears `planMemo`, switches to verify mode with `skipResources` (may be
  /// null), checks the plan over the function body from an empty state,
  /// writes `velkir.buffer.sync_reasons` from `reasons` (on the operations
  /// that have some, replacing an earlier value), and returns `ok`. A
  /// function without a body block has nothing to walk: `ok` unchanged.
  /// Right after a `cleanPlanningWalk`, with no resource skipped, the walk
  /// is not repeated (the caller must not have changed the function in
  /// between). Defined with the coverage analysis (CoverageAnalysis.cpp).
  bool recompute(const ResourceSet *skipResources);
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COVERAGERECORDS_H
