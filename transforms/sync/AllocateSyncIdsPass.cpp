//===- AllocateSyncIdsPass.cpp - sync IDs of cross-core counters ---------===//
//
// Opens a run of sync ID allocation: the fingerprint and coverage gates, the
// collection of the resource boundaries and logical counters, and the early
// ending of a function without counters (its boundaries are erased and its
// fingerprint refreshed). Assigning IDs to counters is not built yet: a
// function with a `velkir.sync_resource` is refused unchanged.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/AutoSyncRefusal.h"
#include "transforms/sync/CoverageAnalysis.h"
#include "transforms/sync/SyncFingerprint.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_ALLOCATESYNCIDSPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct AllocateSyncIdsPass
    : public velkir::impl::AllocateSyncIdsPassBase<AllocateSyncIdsPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    bool autoSync = hasBufferAutoSync(function);
    if (autoSync && failed(checkSyncSnapshotCurrent(function)))
      return signalPassFailure();
    if (!verifyBufferSyncCoverage(function))
      return signalPassFailure();

    SmallVector<ResourceBoundaryOp> boundaries;
    SmallVector<SyncResourceOp> counters;
    function->walk([&](Operation *op) {
      if (auto boundary = dyn_cast<ResourceBoundaryOp>(op))
        boundaries.push_back(boundary);
      else if (auto counter = dyn_cast<SyncResourceOp>(op))
        counters.push_back(counter);
    });

    if (!counters.empty()) {
      (void)refuseAutoSyncedFunction(
          function, "sync ID assignment for logical cross-core counters");
      return signalPassFailure();
    }

    if (boundaries.empty() && !autoSync)
      return markAllAnalysesPreserved();
    for (ResourceBoundaryOp boundary : boundaries)
      boundary.erase();
    if (autoSync && failed(stampSyncSnapshot(function)))
      return signalPassFailure();
  }
};

} // namespace
