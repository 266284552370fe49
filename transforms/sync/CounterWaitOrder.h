//===- CounterWaitOrder.h - order of the waits on one counter ---*- C++ -*-===//
//
// A counter is a FIFO of credits between two cores; when one core waits on
// it from two PIPEs, only a local order proves that the credits are taken
// in turn. One such order is a common Buffer lock: waits that each sit in a
// completed, unguarded lock scope of one resource on their own PIPE are
// serialized by that lock. `findCommonLockResource` finds that resource;
// the resource allocation uses the same query to pick the Buffer a counter
// drain is bracketed by.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COUNTERWAITORDER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COUNTERWAITORDER_H

#include "transforms/sync/CounterEndpointSearch.h"
#include "transforms/sync/SyncProofContext.h"

#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"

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

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COUNTERWAITORDER_H
