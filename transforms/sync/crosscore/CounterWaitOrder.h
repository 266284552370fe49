//===- CounterWaitOrder.h - order of the waits on one counter ---*- C++ -*-===//
//
// A counter is a FIFO of credits between two cores; when one core waits on
// it from two PIPEs, only a local order proves that the credits are taken
// in turn. One such order is a common Buffer lock: waits that each sit in a
// completed, unguarded lock scope of one resource on their own PIPE are
// serialized by that lock. `findCommonLockResource` finds that resource;
// the resource allocation uses the same query to pick the Buffer a counter
// drain is bracketed by. `verifyCounterWaitOrder` requires such an order,
// or one PIPE, for the waits of each core on every counter of a resource.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COUNTERWAITORDER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COUNTERWAITORDER_H

#include "transforms/sync/crosscore/CounterEndpointSearch.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"

namespace mlir {
namespace velkir {

/// The first lock resource that encloses every wait of `waits` on the
/// wait's own core and PIPE (scopes with a release and no guard whose
/// resource is a `velkir.buffer_resource` or `velkir.sync_mutex_resource`
/// result or a constant), resources compared with `proofs`; null when the
/// waits share none.
Value findCommonLockResource(BufferLockScopeModel &locks,
                             SyncProofState &proofs,
                             llvm::ArrayRef<CounterWaitRef> waits);

/// The error of two unordered waits of one core on one counter.
inline constexpr llvm::StringLiteral kUnorderedCounterWaitsMessage =
    "cross-core waits on one counter use different PIPEs without a proven "
    "local FIFO order";

/// Whether, for every counter of `resourceCounters`, the waits of each core
/// on it run on one PIPE or are ordered locally (a common lock, mutually
/// exclusive passes, or a proven completion). Reports the first unordered
/// wait and answers false; a failed lock pairing (reported by the pairing
/// itself) answers false too.
bool verifyCounterWaitOrder(CrossCoreSyncModel &model, Operation *function,
                            const llvm::MapVector<Value, Value> &resourceCounters);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COUNTERWAITORDER_H
