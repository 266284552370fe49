//===- AutoSyncAccesses.h - accesses seen by automatic sync -----*- C++ -*-===//
//
// Before automatic Buffer synchronization plans anything it turns its
// function into the flat access model of the verifier (`BufferAccess`,
// `BufferResourceUsage`, BufferAccessModel.h) and refuses the operations
// whose storage effects it cannot know. Unlike the verifier's collector it
// reports every operation that touches local storage without a core/PIPE
// or without an effect model, refuses calls, keeps the distinct accessing
// operations in visit order, and raises `noAllocationRoot` instead of
// reporting when a local Tensor cannot be traced to an allocation.
//
// Each of these is a plain error on the operation (collection goes on, so
// one run reports every offender):
//   "automatic Buffer synchronization requires device calls to be inlined
//    so their storage effects and hardware ID namespace are visible"
//   "automatic synchronization requires a complete VF storage-effect
//    summary"
//   "cannot assign a core/PIPE to this Tensor access for automatic
//    synchronization" (per local Tensor operand)
//   "Tensor operation has no storage-effect model"
//   "kernel launch in function @f requires velkir.host on that function"
//    (a launch is host code; `KernelLaunchOp::emitMissingHostMarkerError`)
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_AUTOSYNCACCESSES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_AUTOSYNCACCESSES_H

#include "transforms/sync/proofs/BufferAccessModel.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kUninlinedCallMessage =
    "automatic Buffer synchronization requires device calls to be inlined so "
    "their storage effects and hardware ID namespace are visible";
inline constexpr llvm::StringLiteral kIncompleteVfSummaryMessage =
    "automatic synchronization requires a complete VF storage-effect summary";
inline constexpr llvm::StringLiteral kNoCorePipeMessage =
    "cannot assign a core/PIPE to this Tensor access for automatic "
    "synchronization";
inline constexpr llvm::StringLiteral kNoEffectModelMessage =
    "Tensor operation has no storage-effect model";

/// The accesses of one function as automatic synchronization sees them.
struct AutoSyncCollector {
  /// Set whenever a diagnostic was emitted.
  bool failed = false;
  /// Set when a local Tensor access has no provable allocation root.
  bool noAllocationRoot = false;
  /// Input: the function held a `velkir.buffer_resource` before the pass
  /// changed it; block-argument declarations are then resources too.
  bool hasBufferResource = false;
  /// Resource value -> position of its usage in `usages`.
  llvm::DenseMap<Value, unsigned> usageIndex;
  llvm::SmallVector<BufferResourceUsage> usages;
  /// Every access, in collection order.
  llvm::SmallVector<BufferAccess> accesses;
  /// The distinct operations with at least one access, in the order of
  /// their first access.
  llvm::DenseSet<Operation *> accessOpSet;
  llvm::SmallVector<Operation *> accessOps;
};

/// Whether `function` holds a `velkir.buffer_resource`.
bool containsBufferResource(Operation *function);

/// Collects the accesses of `op` into `collector`, reporting what cannot be
/// modelled.
void collectAutoSyncAccesses(AutoSyncCollector &collector, Operation *op);

/// `collectAutoSyncAccesses` on every operation nested in `function` and on
/// `function` itself, in post-order.
void collectFunctionAutoSyncAccesses(AutoSyncCollector &collector,
                                     Operation *function);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_AUTOSYNCACCESSES_H
