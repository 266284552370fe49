//===- TargetEvents.h - events and markers of lowered kernels ---*- C++ -*-===//
//
// A lowered kernel as the ordered list of its Buffer accesses and
// synchronization operations, each with the enclosing control operations
// that decide whether and how often it runs, and the marker attributes that
// tie the operations of a live kernel to those of its stored copy. One
// collector serves the live kernel, its stored copy and the kernel checked
// later, so every side of a comparison is described by the same rule.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_TARGETEVENTS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_TARGETEVENTS_H

#include "transforms/sync/verify/TargetEffects.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Operation.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// One enclosing control operation of an event and the region holding it.
struct TargetPathStep {
  Operation *op = nullptr;
  uint32_t regionIndex = 0;
};

/// One Buffer access or synchronization operation of a kernel.
struct TargetSyncEvent {
  Operation *op = nullptr;
  uint32_t core = 0;
  /// Present for an access, absent for a synchronization.
  std::optional<TargetInstructionEffects> effects;
  /// Innermost first, not including the enclosing `func.func`. Loops of one
  /// iteration, taken branches of constant conditions and vector-function
  /// regions are left out.
  SmallVector<TargetPathStep, 3> controlPath;
};

using TargetSyncEventList = SmallVector<TargetSyncEvent>;

/// The events of `function` in pre-order (an enclosing operation before its
/// contents). Failure when some operation has no model of its on-chip
/// effects; every such operation has reported its own error, since the walk
/// goes on past the first.
FailureOr<TargetSyncEventList> collectTargetSyncEvents(func::FuncOp function);

/// Classifies `op` and appends at most one event to `events`: an access when
/// the effect model gives a record, a synchronization when `op` is one of the
/// `get_buf`/`release_buf`/`sync_*`/`mem_bar` instructions of a core, none
/// when `op` provably never runs. Sets `anyFailed` instead when the effect
/// model fails.
void recordTargetSyncEvent(Operation *op, TargetSyncEventList &events,
                           bool &anyFailed);

/// The trip count of `loop` when its bounds and step are integer constants
/// (read through casts) and the step is positive; none when the count does
/// not fit a signed 64-bit integer.
std::optional<int64_t> getConstantTripCount(scf::ForOp loop);

/// Increments `counter` and sets the attribute `name` of `op` to an i64
/// holding the new value (inherent when `op`'s properties define one of that
/// name).
void stampMarkerId(Operation *op, StringRef name, uint32_t &counter);

/// Removes the old markers of every operation of `function` and, in
/// post-order, stamps the storage marker on each allocation and the
/// observation marker on each other operation with results, without
/// regions, with memory effects and not in `eventOps`.
void stampTargetMarkers(func::FuncOp function, uint32_t &counter,
                        const llvm::DenseSet<Operation *> &eventOps);

/// Removes the three marker attributes from `op` alone (not from nested
/// operations).
void removeTargetMarkers(Operation *op);

/// Removes the three marker attributes from every operation nested in `op`
/// (children before parents) and from `op` itself.
void stripTargetMarkers(Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_TARGETEVENTS_H
