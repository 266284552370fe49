//===- CounterEndpointSearch.h - endpoints of one counter -------*- C++ -*-===//
//
// The cross-core checks look up the counter endpoints that belong to one
// counter: every wait on it (whose FIFO order the wait-order check proves)
// and every arrival on it (which the counter lifecycle pairs). An endpoint
// belongs to a counter when its counter expression may be that counter
// (`mayCounterBe`); the second-AIV copy of a cube endpoint is never listed.
//
// A retained read keeps its Buffer on the reading core across several
// ownership versions: the ready wait before the version's first read and
// the free arrival after its last read bound it (`findBoundingEndpoint`),
// and no other endpoint of the reading core may touch the retained counter
// in between (`checkRetainedVersionEndpoints`).
//
// The searches visit the root and every operation nested in it, each after
// the operations nested in it, so endpoints (which hold no regions) are met
// in the order in which they appear.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTSEARCH_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTSEARCH_H

#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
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

inline constexpr llvm::StringLiteral kRetainedExtraEndpointMessage =
    "retained cross-core version has an early release or an extra ready "
    "wait";

/// What the bounding endpoint search of one resource group knows.
struct BoundingEndpointSearch {
  CrossCoreSyncModel &model;
  /// The counter each resource of the group is published on.
  const llvm::MapVector<Value, Value> &publicationCounters;
  /// The core unit and PIPE of the reader.
  CoreEndpoint reader;
  /// The resources of the group.
  llvm::ArrayRef<Value> resources;
};

/// The endpoint bounding the retained `version`: the ready wait before its
/// first read (`forward` false) or the free arrival after its last read.
/// The nearest endpoint of the version's core that may be on a publication
/// counter decides; null when it does not fit, or when an access to the
/// group, an operation with regions or the block boundary comes first.
Operation *findBoundingEndpoint(const BoundingEndpointSearch &search,
                                const BoundaryVersion &version, bool forward);

/// What the check of the reading core's other endpoints knows.
struct RetainedEndpointCheck {
  /// The publishing core unit; its endpoints are not looked at.
  uint32_t publisherCore = 0;
  const llvm::MapVector<Value, Value> &publicationCounters;
  CrossCoreSyncModel &model;
  /// The endpoints `findBoundingEndpoint` matched.
  const llvm::DenseSet<Operation *> &matchedEndpoints;
  /// The versions with their accesses and continuations.
  const OwnershipBoundaryAnalysis &analysis;
  DominanceInfo &dominance;
};

/// Reports every endpoint below `root` of the reading core that may be on
/// a publication counter and is not a matched bound: a wait always, an
/// arrival unless its counter is a constant that properly dominates every
/// access of the retained versions.
void checkRetainedVersionEndpoints(const RetainedEndpointCheck &check,
                                   Operation *root);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTSEARCH_H
