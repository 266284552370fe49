//===- CompletionBarriers.h - planned same-PIPE barriers --------*- C++ -*-===//
//
// Lock scopes order the accesses of different PIPEs; accesses one PIPE
// issues one after another may still overlap in the hardware. The automatic
// synchronization runs the same-PIPE plan check once in planning mode over
// its own accesses and planned lock scopes (the coverage prepared with
// `prepareCoverage`), keeps the operations before which the plan needs a
// barrier, and after the plan is verified places one `sync_pipe` on each
// such operation's queue, marked `velkir.buffer.generated_completion`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONBARRIERS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONBARRIERS_H

#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/CoverageRecords.h"

#include "mlir/IR/Operation.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseSet.h"

namespace mlir {
namespace velkir {

/// Runs the same-PIPE plan check of `coverage` (in planning mode) over the
/// body of its function from an empty state and returns the operations
/// before which it plans a barrier. A declaration gives none.
llvm::DenseSet<Operation *>
collectPlannedBarrierOps(BufferSyncCoverage &coverage);

/// Builds one completion barrier per operation of `accessOps` that is in
/// `barrierOps`, on that operation's core and PIPE, directly before the
/// earliest operation of its block that opens a lock scope of
/// `proofContext`'s model around it (or before the operation itself).
void placeCompletionBarriers(llvm::ArrayRef<Operation *> accessOps,
                             const llvm::DenseSet<Operation *> &barrierOps,
                             const SyncProofContext &proofContext);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONBARRIERS_H
