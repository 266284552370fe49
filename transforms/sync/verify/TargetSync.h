//===- TargetSync.h - target synchronization snapshot -----------*- C++ -*-===//
//
// `TargetBufferSyncVerification` records the freshly lowered kernels that
// take automatic Buffer synchronization (normalized copies keyed by symbol
// name) so that, after the late kernel passes and the mixed-kernel split, the
// final kernels can be checked against them. Operations of the live module
// are tied to those of the copies by three marker attributes holding unique
// 64-bit IDs.
//
// As an analysis of the `builtin.module` it is filled by the lowering
// (`captureTargetBufferSync`), kept by the late module passes that mark it
// preserved, and consumed by `velkir-verify-target-buffer-sync`. Any other
// pass drops it, a nested function pipeline included (MLIR's adaptor
// preserves nothing of the parent), and the verification then refuses: the
// snapshot vouches only for what ran while it was kept. A consumed snapshot
// counts as absent.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_TARGETSYNC_H
#define TOLVERNDSL_TRANSFORMS_SYNC_TARGETSYNC_H

#include "transforms/sync/verify/TargetEvents.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/PatternMatch.h"
#include "mlir/Pass/AnalysisManager.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mlir {
namespace velkir {

/// The target synchronization snapshot of a module.
class TargetBufferSyncVerification {
public:
  /// What the snapshot holds; null once destroyed (consumed).
  struct State {
    /// Kernel symbol name to its normalized, detached reference copy, in
    /// capture order. Owned: destroyed with the entry.
    llvm::MapVector<StringAttr, Operation *> referencePrograms;
    /// The canonicalization patterns both sides are normalized with; absent
    /// until the first capture.
    std::unique_ptr<FrozenRewritePatternSet> normalizationPatterns;
  };

  /// The empty snapshot. The operation is not used; this is the constructor
  /// the analysis manager calls.
  explicit TargetBufferSyncVerification(Operation *op);
  ~TargetBufferSyncVerification();

  TargetBufferSyncVerification(const TargetBufferSyncVerification &) = delete;
  TargetBufferSyncVerification &
  operator=(const TargetBufferSyncVerification &) = delete;

  /// Dropped once consumed, and by every pass that does not mark it
  /// preserved.
  bool isInvalidated(const AnalysisManager::PreservedAnalyses &preserved) const {
    return isConsumed() ||
           !(preserved.isAll() ||
             preserved.isPreserved<TargetBufferSyncVerification>());
  }

  /// Whether the state was destroyed (by the verification pass, or by
  /// `destroyTargetBufferSync`).
  bool isConsumed() const { return !state; }

  /// The state; null once consumed.
  State *getState() { return state.get(); }
  const State *getState() const { return state.get(); }

  /// Frees the patterns and every reference program, and leaves the state
  /// null. Destroying a consumed snapshot does nothing.
  void destroyTargetBufferSync();

  /// Destroys every reference program and empties the map, keeping the
  /// patterns; gives a consumed snapshot a new empty state. Returns the
  /// state.
  State &clearReferencePrograms();

private:
  std::unique_ptr<State> state;
};

/// Fills `snapshot` from the lowered `module`: stamps the marker attributes
/// of every captured kernel and stores normalized copies, replacing what the
/// snapshot held. True on success; on false an error has been emitted (by
/// the effect model, or because a copy could not be normalized), and the
/// markers and copies made before the failing kernel stay. A consumed
/// snapshot gets a new empty state first.
bool captureTargetBufferSync(TargetBufferSyncVerification &snapshot,
                             ModuleOp module);

/// Whether `function` is a kernel the snapshot covers: it carries
/// `velkir.buffer.auto_sync` and has a body.
bool isTargetCheckedKernel(func::FuncOp function);

/// Checks `module` against `snapshot` (TargetVerification.cpp). On success with `strip` set, the
/// three marker attributes are removed from every operation of the module.
/// On failure an error has been emitted and the module is unchanged. A
/// consumed snapshot fails with the refusal of a missing snapshot.
LogicalResult verifyTargetBufferSync(const TargetBufferSyncVerification &snapshot,
                                     ModuleOp module, bool strip);

/// The refusal of `velkir-verify-target-buffer-sync` without a snapshot.
inline constexpr llvm::StringLiteral kMissingTargetSnapshotMessage =
    "target Buffer verification requires the source lowering analysis in "
    "this pass pipeline; copied IR attributes are not a proof";

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_TARGETSYNC_H
