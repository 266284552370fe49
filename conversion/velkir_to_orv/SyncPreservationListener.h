//===- SyncPreservationListener.h - the lowering's rewrite listener -*- C++
//-*-===//
//
// The rewriter listener installed on every greedy run of a kernel. In every
// kernel it keeps the `KernelLoweringState` in step with the rewriting:
// a replaced value's cache entries, physical format and positivity move to
// its replacement, and an erased operation leaves every table.
//
// In a kernel whose Buffer synchronization was inserted automatically
// (`velkir.buffer.auto_sync`) it also holds every rewrite to the verified
// synchronization: it records the kernel before lowering (operation
// ordinals, the synchronization events with their attributes, the on-chip
// effects of each velkir operation) and checks each successful pattern
// application: every hardware Buffer access it creates runs on the core and
// PIPE of its source operation, touches only storages the source declared
// with no undeclared read or write, and stays between the synchronization
// events around its source; every `orvcube.mmad` keeps the dimensions and
// the initialization/bias semantics of its `velkir.matmul`. A final walk
// checks that no event was added, changed or reordered and that every
// Buffer access has a verified source.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_SYNCPRESERVATIONLISTENER_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_SYNCPRESERVATIONLISTENER_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "transforms/sync/proofs/BlockPositions.h"
#include "transforms/sync/verify/TargetEffects.h"

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/PatternMatch.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

class IntegerEqualityEngine;

/// One on-chip storage operand of a velkir operation and what the operation
/// does to it; at least one flag is set.
struct SourceEffectEntry {
  uint8_t write = 0;
  uint8_t read = 0;
  uint32_t operandIndex = 0;
};

/// The core, PIPE and on-chip storage effects of one velkir operation.
struct SourceEffectRecord {
  /// 0 the vector core, 1 the cube core.
  uint32_t core = 0;
  /// The orvenum Pipe value.
  uint32_t pipe = 0;
  SmallVector<SourceEffectEntry, 6> entries;
};

/// What an `orvcube.mmad` lowered from a `velkir.matmul` must keep.
struct SourceMmadRecord {
  /// i32 values of the actual source dimensions (K rounded up to 64 in MX
  /// mode).
  Value m, n, k;
  /// The matmul's `init_value`, or null.
  Value initCondition;
  /// The typed address of the matmul's bias, or null.
  Value biasStorage;
  bool init = true;
};

/// Whether `op` is a synchronization event: a Buffer lock, a PIPE, block,
/// intra-core or full barrier, or a local event notify or wait, of either
/// core.
bool isSynchronizationEvent(Operation *op);

/// The storage value a memref view or bit-cast, or a vector-function block
/// argument, stands for; null for anything else.
Value lookThroughStorageAlias(Value value);

class SyncPreservationListener : public RewriterBase::Listener {
public:
  /// Records the source of `function` when it is automatically
  /// synchronized; reports hardware Buffer accesses already present.
  SyncPreservationListener(Operation *function, KernelLoweringState &state);
  ~SyncPreservationListener() override;

  void notifyOperationInserted(Operation *op,
                               OpBuilder::InsertPoint previous) override;
  void notifyOperationReplaced(Operation *op, Operation *newOp) override;
  void notifyOperationReplaced(Operation *op, ValueRange replacement) override;
  void notifyOperationErased(Operation *op) override;
  void notifyBlockErased(Block *block) override;
  void notifyPatternBegin(const Pattern &pattern, Operation *root) override;
  void notifyPatternEnd(const Pattern &pattern, LogicalResult result) override;

  /// The final check of the kernel after all regions converged, run only
  /// while no failure was reported; true means success. Without automatic
  /// synchronization there is nothing to check.
  bool verifyFinalOrder();

  /// Emits `message` as an error at `op` and sets the state's failure flag.
  void reportFailure(Operation *op, const Twine &message);

  bool isEnabled() const { return enabled; }

  //===--------------------------------------------------------------------===//
  // Source effects, storage identity and MMAD checks
  //===--------------------------------------------------------------------===//

  /// Computes and stores the effect record of the velkir operation `op`;
  /// stores nothing when no core and PIPE can be determined.
  void recordSourceEffects(Operation *op);
  /// The stored record of `op` bound to typed addresses; none without one.
  std::optional<TargetInstructionEffects> bindSourceEffects(Operation *op);
  /// Whether `lhs` and `rhs` provably denote one storage.
  bool sameStorage(Value lhs, Value rhs);
  /// Whether the target storage `target` is the source storage of `source`
  /// or what the lowering re-typed it into.
  bool matchStorage(Value target, const TargetAccess &source);
  /// Fills the MMAD record from `matmul`; reports when its dimensions cannot
  /// be rebuilt.
  void captureSourceMmad(Operation *matmul);
  /// The extent of leaf `axis` of the Tensor `value` as an i32 built before
  /// `anchor`; null when it cannot be resolved.
  Value resolveSourceExtent(Value value, int64_t axis, Operation *anchor);
  /// Reports the differences of the `orvcube.mmad` `mmad` from the record.
  void checkTargetMmad(Operation *mmad);

  const std::optional<SourceMmadRecord> &getSourceMmad() const {
    return sourceMmad;
  }

private:
  using StorageMemo = llvm::DenseMap<std::pair<Value, Value>, bool>;

  bool sameStorageAt(Value lhs, Value rhs, unsigned depth,
                     IntegerEqualityEngine &engine, StorageMemo &memo);
  void checkPatternRewrite();
  void checkTargetAccess(Operation *op,
                         const TargetInstructionEffects &effects);
  void forgetOperation(Operation *op);
  bool isErasedEventReachable(Operation *op);
  /// The synchronization events of `block`, in block order.
  llvm::ArrayRef<Operation *> getBlockEvents(Block *block);
  /// Sets the interval boundaries of `root`: the nearest synchronization
  /// events before and after it in its block.
  void findInterval(Operation *root);

  KernelLoweringState &state;
  Operation *function;
  bool enabled = false;

  std::optional<TargetInstructionEffects> currentSource;
  SmallVector<Operation *, 6> inserted;
  llvm::DenseMap<Operation *, uint32_t> ordinals;
  llvm::DenseMap<Operation *, uint32_t> targetAccesses;
  llvm::DenseMap<Operation *, DictionaryAttr> events;
  llvm::DenseMap<Operation *, SourceEffectRecord> sourceEffects;
  std::optional<SourceMmadRecord> sourceMmad;
  /// The order of the operations the interval checks compare; every
  /// pattern inserts into the block, so asking the block would renumber it
  /// at each check.
  BlockPositions order;
  /// The synchronization events of the blocks intervals were asked in, in
  /// block order: a pattern root finds its nearest events by a search
  /// instead of walking its block. Dropped for a block an event enters,
  /// leaves or moves in, and for an erased block.
  llvm::DenseMap<Block *, SmallVector<Operation *, 4>> blockEvents;

  uint32_t currentOrdinal = 0;
  Block *currentBlock = nullptr;
  Operation *intervalStart = nullptr;
  Operation *intervalEnd = nullptr;
  bool inPattern = false;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_SYNCPRESERVATIONLISTENER_H
