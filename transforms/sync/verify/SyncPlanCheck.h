//===- SyncPlanCheck.h - same-PIPE synchronization plan check ---*- C++ -*-===//
//
// On the PIPEs mte1, mte2, mte3 and fixpipe (and on PIPE m for a
// `velkir.matmul` after another kind of operation) a later instruction may
// touch a Buffer before an earlier instruction of the same PIPE has finished
// with it; everything else on one PIPE completes in order. `checkSyncPlan`
// walks a function body in program order, through `scf.if`, `scf.for` and
// `scf.while`, keeping the accesses that may still be in flight, and decides
// for every new access on the same core and PIPE whether an earlier pending
// access to the same resource is covered. Each decision is recorded as a
// reason on the operation (planning mode only). Where no cover exists the
// plan keeps a same-PIPE barrier before the operation: while planning the
// operation joins `barrierOps`; while verifying it gets the error
//   "synchronization plan leaves an uncovered same-PIPE dependence"
// and `ok` is cleared. Accesses inside regions the walk cannot follow (an
// `scf.index_switch`, an `scf.execute_region`, ...) are refused with an
// error in both modes.
//
// An `scf.for` body is walked for its first trip, to a fixed point for the
// trips between, and for its last trip when the trip count is known; the
// first and the last trip are told apart by iteration facts only for a
// loop whose facts some proof may read (IterationFactRelevance.h), so a
// nest of loops nothing depends on is walked once per level and entry
// state, not once per combination of the enclosing loops' trips.
//
// One outermost walk visits at most `BufferSyncCoverage::visitBudget`
// operations (remembered block walks are free); past it the function gets
// the error
//   "synchronization plan check exceeded its budget of <n> operation visits"
// and `ok` is cleared in both modes, so planning callers check `ok` too.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SYNCPLANCHECK_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SYNCPLANCHECK_H

#include "transforms/sync/verify/CoverageRecords.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

/// The reasons of the same-PIPE decisions (the disjointness reason is
/// `kDisjointSelectionsProvedReason`, DisjointSelections.h).
inline constexpr llvm::StringLiteral kUserControlledWriteOrderReason =
    "same-PIPE write order is user-controlled; no completion inferred";
inline constexpr llvm::StringLiteral kTargetCompletionOrderReason =
    "target instruction guarantees same-PIPE completion order";
inline constexpr llvm::StringLiteral kExclusivePredicatesReason =
    "mutually exclusive control predicates";
inline constexpr llvm::StringLiteral kTransitiveLockHandoffReason =
    "instruction completion covered by a transitive resource-lock handoff";
inline constexpr llvm::StringLiteral kRetainSamePipeBarrierReason =
    "possible RAW/WAR/WAW without a covering completion; retain same-PIPE "
    "barrier";
inline constexpr llvm::StringLiteral kExactLockHandoffReason =
    "exact resource lock handoff across PIPEs";
inline constexpr llvm::StringLiteral kUnitFlagReason =
    "target UnitFlag protects physical units; no whole-instruction completion "
    "inferred";

/// The error of an uncovered dependence in verify mode.
inline constexpr llvm::StringLiteral kUncoveredSamePipeMessage =
    "synchronization plan leaves an uncovered same-PIPE dependence";

/// The error on an operation whose regions the walk cannot follow (any but
/// `scf.if`, `scf.for` and `scf.while`) when Buffer accesses lie inside it;
/// `ok` is cleared in both modes.
inline constexpr llvm::StringLiteral kUnfollowedRegionMessage =
    "synchronization plan check cannot follow the Buffer accesses inside this "
    "operation";

/// Walks `block` from the pending state `entry` on the control path
/// `control` under the induction facts `facts`, and returns the pending
/// state at its end. Records reasons and plans barriers (planning mode) or
/// reports uncovered dependences (verify mode) on the way.
PlanState checkSyncPlan(BufferSyncCoverage &coverage, Block &block,
                        const PlanState &entry,
                        llvm::ArrayRef<ControlFact> control,
                        const IterationFacts &facts);
/// `checkSyncPlan` from an entry state the walk may take over.
PlanState checkSyncPlan(BufferSyncCoverage &coverage, Block &block,
                        PlanState &&entry, llvm::ArrayRef<ControlFact> control,
                        const IterationFacts &facts);

/// Joins `record` into `state`: a variant already there keeps the facts
/// both paths share (or is widened, absorbing every other record of the
/// access, when either is widened); an access with more than seven records
/// is widened; anything else is appended. Whether `state` changed.
bool insertPending(PlanState &state, const PendingAccess &record);

/// Inserts every record of `from` into `into` in order (`insertPending`);
/// whether `into` changed.
bool insertAllPending(PlanState &into, const PlanState &from);

/// `insertPending` for many records into one state: finds the records of an
/// access through an index of the state instead of scanning it. The state
/// must change only through `insert` while the inserter lives.
class PendingInserter {
public:
  /// `expectedRecords`: about how many records will be inserted (the index
  /// is sized for them up front).
  explicit PendingInserter(PlanState &state, size_t expectedRecords = 0);
  /// `insertPending(state, record)`.
  bool insert(const PendingAccess &record);
  /// `insert`, taking `record` over when it is appended.
  bool insert(PendingAccess &&record);

private:
  bool insertRecord(const PendingAccess &record, PendingAccess *movable);
  void reindex();

  PlanState &state;
  /// The positions in `state` of the records of each access, in order.
  llvm::DenseMap<const BufferAccess *, llvm::SmallVector<unsigned, 2>>
      byAccess;
};

/// Retires the pending accesses a lock held by `op` (on the path `control`
/// under `facts`) completes, and moves those it takes over to `op`'s queue.
void retireByLockHandoff(BufferSyncCoverage &coverage, PlanState &state,
                         Operation *op, llvm::ArrayRef<ControlFact> control,
                         const IterationFacts &facts);

/// Updates `state` for leaving `loop`: records the loop in the access and
/// handoff loops of the records whose Tensors vary with it, drops the path
/// facts that vary with it, and merges the records again.
void exitLoop(BufferSyncCoverage &coverage, PlanState &state,
              Operation *loop);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SYNCPLANCHECK_H
