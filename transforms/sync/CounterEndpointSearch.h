//===- CounterEndpointSearch.h - endpoints of one counter -------*- C++ -*-===//
//
// The cross-core checks look up the counter endpoints that belong to one
// counter: every wait on it (whose FIFO order the wait-order check proves)
// and every arrival on it (which the counter lifecycle pairs). An endpoint
// belongs to a counter when its counter expression may be that counter
// (`mayCounterBe`); the second-AIV copy of a cube endpoint is never listed.
//
// The searches visit the root and every operation nested in it, each after
// the operations nested in it, so endpoints (which hold no regions) are met
// in the order in which they appear.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTSEARCH_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTSEARCH_H

#include "transforms/sync/CrossCoreModel.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace velkir {

/// A wait on a counter with the queue that performs it.
struct CounterWaitRef {
  Operation *op = nullptr;
  uint32_t coreUnit = 0;
  uint32_t pipe = 0;
};

/// Appends the waits below `root` that may be on `counter`: those of the
/// cube core to `cubeWaits`, those of the vector cores to `vectorWaits`.
void collectCounterWaits(CrossCoreSyncModel &model, Operation *root,
                         Value counter,
                         llvm::SmallVectorImpl<CounterWaitRef> &cubeWaits,
                         llvm::SmallVectorImpl<CounterWaitRef> &vectorWaits);

/// Appends the arrivals below `root` that may be on `counter` and are not in
/// `excluded`.
void collectCounterArrivals(const llvm::DenseSet<Operation *> &excluded,
                            CrossCoreSyncModel &model, Operation *root,
                            Value counter,
                            llvm::SmallVectorImpl<Operation *> &arrivals);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTSEARCH_H
