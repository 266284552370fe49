//===- CrossCoreModel.h - model of cross-core counter ownership -*- C++ -*-===//
//
// The cube core and the vector cores hand Buffers to each other through
// counters: a core takes a counter's Buffers with `sync_intra_wait` and gives
// them back with `sync_intra_arrive` on the same counter. A cube-side
// endpoint that serves both vector sub-blocks is written twice, the second
// time on the counter plus 16.
//
// This file holds the records of the cross-core verification of one
// function: the decoded counter endpoints (`SyncEndpoint`), the ownership
// phases a wait opens (`OwnershipPhase`), the phases held at a program point
// (`OwnershipState`) and the per-function model (`CrossCoreSyncModel`) the
// ownership walk fills and the later checks read; and the recognisers of the
// second-AIV copy of a cube endpoint.
//
// The recognisers never report; the checks report through
// `reportCrossCoreError`, which clears the model's `ok`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREMODEL_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREMODEL_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/ControlPredicates.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// The offset of the counter of the second vector sub-block's copy of a
/// cube endpoint.
inline constexpr int64_t kSecondAivCounterOffset = 16;

/// The ownership errors of counter endpoints.
inline constexpr llvm::StringLiteral kSingleAivTwinMessage =
    "single-AIV cross-core CUBE endpoint must not carry a second-AIV counter "
    "(+16)";
inline constexpr llvm::StringLiteral kMissingAivTwinMessage =
    "cross-core CUBE endpoint lacks the matching second-AIV counter (+16)";

/// The number of record comparisons one verification may make.
inline constexpr uint64_t kCrossCorePairBudget = 1u << 20;
inline constexpr llvm::StringLiteral kPairBudgetMessage =
    "cross-core verification exceeded its budget of 1048576 pair comparisons";

/// The error of a function whose path conditions overflow the node table.
inline constexpr llvm::StringLiteral kConditionLimitMessage =
    "cross-core path conditions exceed the decision-diagram node limit";
/// What the user can write instead.
inline constexpr llvm::StringLiteral kConditionLimitNote =
    "the handoffs are guarded by too many independent branch conditions: "
    "guard them with fewer distinct conditions (one per group of tiles, or "
    "a loop whose every iteration hands off), or split the kernel";

/// A decoded counter endpoint: `orvcube` / `orvvec` `sync_intra_wait` or
/// `sync_intra_arrive`.
struct SyncEndpoint {
  /// 1 for the cube core, 0 for a vector core.
  uint32_t coreUnit = 0;
  /// The `orvenum` Pipe of the endpoint.
  uint32_t pipe = 0;
  /// The counter with a second-AIV offset removed.
  Value counter;
  /// The counter operand as written.
  Value counterOperand;
  /// A wait (true) or an arrival (false).
  bool isWait = false;

  CoreEndpoint queue() const { return CoreEndpoint(coreUnit, pipe); }
};

/// The endpoint `op` is, if any.
std::optional<SyncEndpoint> decodeSyncEndpoint(Operation *op);

/// `value` without one second-AIV offset: the other operand of an
/// `arith.addi` with the constant 16 (either side), with the flag set; else
/// `value` itself with the flag clear.
std::pair<Value, bool> stripSecondAivOffset(Value value);

/// An integer sum: a constant total and the non-constant terms in order.
struct IntegerSum {
  int64_t total = 0;
  llvm::SmallVector<Value, 4> terms;
};

/// Adds `value` to `sum`, flattening `arith.addi` chains; false at depth 65
/// or on an overflowing total.
bool flattenIntegerSum(Value value, IntegerSum &sum, unsigned depth);

/// The operation nearest to `op` in its block, before it (`forward` false)
/// or after it, that has memory effects or regions; null at the block end.
Operation *findAdjacentEffectfulOp(Operation *op, bool forward);

/// The record of one arrival that released an ownership phase.
struct PhaseRelease {
  /// The arrival.
  Operation *op = nullptr;
  /// Its core unit and pipe.
  CoreEndpoint releaser;
  /// The paths on which it released the phase.
  PredicateId condition = kFalsePredicate;
};

/// One acquisition of a counter by one core: from the wait that opened it to
/// the arrivals that end it.
struct OwnershipPhase {
  Operation *acquireOp = nullptr;
  /// The first arrival that released the phase on some path.
  Operation *firstReleaseOp = nullptr;
  SyncEndpoint endpoint;
  /// The core unit and pipe of the first releasing arrival (the acquirer's
  /// own while unreleased).
  CoreEndpoint releaser;
  PredicateId acquireCondition = kTruePredicate;
  llvm::SmallVector<PhaseRelease, 2> releases;
  /// The phase was held over an access of its own core unit.
  bool coversOwnCoreAccess = false;
  /// Unreleased when the other core primed the counter anew (an arrival
  /// that released no phase of its own): a drain, which a new wait of its
  /// core on the counter ends instead of acquiring it twice.
  bool handedBack = false;
  /// The phase stands for a retained read.
  bool retained = false;
};

/// The phases that may be held at a program point, each with the paths on
/// which it is held. Ordered by phase index, so that walks over a state
/// (and the messages and covering phases they find) follow the order in
/// which the phases were opened.
using OwnershipState = std::map<uint32_t, PredicateId>;

/// The cross-core verification state of one function.
class CrossCoreSyncModel {
public:
  /// A model of `function`; the proof context is built for it
  /// (`initializeSyncProofContext`), every other member starts empty.
  explicit CrossCoreSyncModel(Operation *function,
                              const LaunchBoundsTable *launchBounds = nullptr,
                              uint32_t nodeLimit = kDefaultPredicateNodeLimit);
  CrossCoreSyncModel(const CrossCoreSyncModel &) = delete;
  CrossCoreSyncModel &operator=(const CrossCoreSyncModel &) = delete;

  Operation *getFunction() const { return function; }

  /// Adds the accesses of `accesses` whose resource is cross-core to
  /// `accessesByOp`, in list order.
  void addCrossCoreAccesses(llvm::ArrayRef<BufferAccess> accesses);

  /// Makes the cross-core resources of `accesses` (selectCrossCoreResources)
  /// this model's and adds their accesses; false when there are none.
  bool adoptCrossCoreAccesses(llvm::ArrayRef<BufferAccess> accesses);

  /// Appends a phase and returns its index.
  uint32_t addPhase(OwnershipPhase phase);

  /// The paths on which phase `index` is held over `op` (false when it is
  /// not held there).
  PredicateId heldCondition(Operation *op, uint32_t index) const;

  /// Emits `message` as an error on `op` and clears `ok`.
  InFlightDiagnostic reportError(Operation *op, llvm::StringRef message);

  /// Counts one comparison of two records. Past the budget: reports once on
  /// the function, clears `ok` and answers false (the caller stops).
  bool consumePairStep();
  /// Whether the path conditions are still exact. Once the node table is
  /// exhausted a false node no longer means "never runs": reports once on
  /// the function, clears `ok` and answers false.
  bool checkConditionLimit();
  /// Lowers the budget (tests).
  void setPairBudget(uint64_t budget) { pairBudget = budget; }

  /// The equality and disjointness proofs run on this state.
  SyncProofContext proofState;
  /// The function's context: lock scopes and completion proofs.
  SyncProofContext context;
  /// The path conditions of the function.
  ControlPredicateAlgebra conditions;
  /// The ownership phases; an index stays valid while the table grows.
  std::deque<OwnershipPhase> phases;
  /// The phases that may be held when an operation runs (no repeats).
  llvm::DenseMap<Operation *, llvm::SmallVector<uint32_t, 4>> heldPhasesByOp;
  /// The paths on which each phase is held at an operation.
  llvm::DenseMap<Operation *, llvm::DenseMap<uint32_t, PredicateId>>
      phaseConditionsByOp;
  /// The cross-core accesses of each operation.
  llvm::DenseMap<Operation *, llvm::SmallVector<BufferAccess, 2>> accessesByOp;
  /// Cleared by every reported error.
  bool ok = true;
  /// The resources handed between the cores.
  llvm::DenseSet<Value> crossCoreResources;
  /// Per retained phase, the counter of each resource it maps.
  llvm::DenseMap<uint32_t, llvm::DenseMap<Value, Value>> phaseCounterCache;
  /// The resources read under retained ownership.
  llvm::DenseSet<Value> retainedResources;
  /// Publications the ownership scopes left unsettled.
  llvm::DenseSet<Operation *> unsettledPublicationOps;
  /// Writes outside the version that owns them.
  llvm::SmallVector<BufferAccess, 2> strayVersionWrites;
  /// The counter every covered access of a resource agrees on.
  llvm::MapVector<Value, Value> resourceCounters;
  /// `proveSameCounter` answers per ordered pair.
  llvm::DenseMap<std::pair<Value, Value>, bool> sameCounterMemo;
  /// `decideCounterCondition` answers per condition.
  llvm::DenseMap<Value, std::optional<bool>> counterConditionMemo;

private:
  Operation *function;
  uint64_t pairBudget = kCrossCorePairBudget;
  uint64_t pairSteps = 0;
  bool budgetReported = false;
  bool conditionLimitReported = false;
};

/// The resources that are cross-core in `accesses`: accessed on the cube
/// core, accessed on a vector core and written, in first-access order.
llvm::SmallVector<Value, 4>
selectCrossCoreResources(llvm::ArrayRef<BufferAccess> accesses);

/// Emits `message` as an error on `op` and clears the model's `ok`.
void reportCrossCoreError(CrossCoreSyncModel &model, Operation *op,
                          llvm::StringRef message);

/// Stable sort of `ops`, deepest nested first (a null entry has depth 0).
void orderByNestingDepth(llvm::SmallVectorImpl<Operation *> &ops);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREMODEL_H
