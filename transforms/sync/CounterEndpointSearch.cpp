//===- CounterEndpointSearch.cpp - endpoints of one counter ---------------===//

#include "transforms/sync/CounterEndpointSearch.h"

#include "transforms/sync/CrossCoreQueries.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Calls `visit` with every endpoint below `root` that may be on `counter`
/// and is not the second-AIV copy of a cube endpoint, in program order.
template <typename Visit>
void forEachCounterEndpoint(CrossCoreSyncModel &model, Operation *root,
                            Value counter, Visit visit) {
  // A null root or counter yields no endpoints, so the callers' lists stay as they were.
  if (!root || !counter)
    return;
  root->walk<WalkOrder::PostOrder>([&](Operation *op) {
    std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op);
    if (!endpoint)
      return;
    // The copy is dropped before its counter is compared, so neither the wait search nor the
    // arrival search sees it.
    if (endpoint->coreUnit == kCubeCore &&
        isSecondAivTwin(model, op, *endpoint))
      return;
    // This is a may-match: an endpoint whose counter could be either of two counters is reported
    // in the search for each of them.
    if (mayCounterBe(model, endpoint->counter, counter))
      visit(op, *endpoint);
  });
}

} // namespace

void mlir::velkir::collectCounterWaits(
    CrossCoreSyncModel &model, Operation *root, Value counter,
    llvm::SmallVectorImpl<CounterWaitRef> &cubeWaits,
    llvm::SmallVectorImpl<CounterWaitRef> &vectorWaits) {
  forEachCounterEndpoint(
      model, root, counter, [&](Operation *op, const SyncEndpoint &endpoint) {
        if (!endpoint.isWait)
          return;
        // The unit and pipe are copied out of the decoded endpoint, so users of the list need not
        // decode the operation again.
        CounterWaitRef ref{op, endpoint.coreUnit, endpoint.pipe};
        (endpoint.coreUnit == kCubeCore ? cubeWaits : vectorWaits)
            .push_back(ref);
      });
}

void mlir::velkir::collectCounterArrivals(
    const llvm::DenseSet<Operation *> &excluded, CrossCoreSyncModel &model,
    Operation *root, Value counter,
    llvm::SmallVectorImpl<Operation *> &arrivals) {
  forEachCounterEndpoint(
      model, root, counter, [&](Operation *op, const SyncEndpoint &endpoint) {
        // An endpoint that is not a wait counts as an arrival. Exclusion goes by operation
        // identity, so another arrival on the same counter is still listed.
        if (!endpoint.isWait && !excluded.contains(op))
          arrivals.push_back(op);
      });
}
