//===- ReadSharing.h - shared readonly UB accesses --------------*- C++ -*-===//
//
// After the automatic synchronization has placed its lock scopes, a UB
// buffer that a VF writes, a UB-to-GM DMA then reads, and readonly VFs read
// after the DMA holds the readers' V locks longer than needed. For each
// such DMA either the readers' lock pairs are dropped (every path after
// them meets a VF writer that takes its own V lock on the buffer, and
// nothing else touches it), or the readers become pending reads: their
// locks are marked `velkir.buffer.pending_read`, the DMA's release
// `velkir.buffer.pending_read_guard`, and a `velkir.buffer_read_completion`
// of the buffer's identity follows the last reader. The local-event
// allocation later turns them into notify/wait events.
//
// Only UB buffers whose storage is provably apart from every other UB
// buffer take part: buffers under one allocation root compare their byte
// ranges, and buffers placed at fixed addresses compare their absolute
// ranges with every other placed buffer of UB. Nothing is reported: a
// candidate that does not fit keeps its locks.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_READSHARING_H
#define TOLVERNDSL_TRANSFORMS_SYNC_READSHARING_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/MapVector.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// The UB effects of one operation per Buffer declaration (bit 0 read,
/// bit 1 write) and whether every effect of the operation is known.
struct UbEffectSummary {
  llvm::MapVector<Value, uint32_t> bits;
  bool complete = true;
};

/// The UB effects of `op` on its UB Tensor operands; a `velkir.vf` is
/// complete only when its argument effect array covers every operand and
/// every write of its body goes through an argument marked written.
UbEffectSummary summarizeUbEffects(Operation *op);

/// Whether `op` may lie between the accesses of a shared read without
/// disturbing it.
bool isPendingReadCompatible(Operation *op);

/// The generated mode-0 `orvvec` lock pair of `identity` on `pipe` directly
/// around `op`: the farthest matching acquire of the run of generated
/// acquires before it and the farthest matching release of the run after
/// it; either may be null.
std::pair<Operation *, Operation *>
findGeneratedLockPair(Operation *op, Value identity, uint32_t pipe);

/// Shares the readonly accesses of `function` where it can (see above).
/// The reachability walks of one call visit at most eight times as many
/// operations as `function` holds; a candidate met after that keeps its
/// locks.
void lowerPendingReads(Operation *function);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_READSHARING_H
