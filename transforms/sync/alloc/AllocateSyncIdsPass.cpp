//===- AllocateSyncIdsPass.cpp - sync IDs of cross-core counters ---------===//
//
// Gives every logical cross-core counter of a function one of the 16
// hardware sync IDs. A run checks the fingerprint and the coverage, collects
// the resource boundaries and the counters, and ends early when there is
// nothing to number (the boundaries, and unused counters, are erased and the
// fingerprint refreshed). Otherwise it checks the counter endpoints and the
// lock brackets, assigns the IDs by the counters' phases, warns about an
// unpipelined cube/vector feedback ring, checks that every drain can hold
// the lock of its counter's free waits where it goes, rewrites the function
// (ID constants, prime and drain, counters and boundaries gone), proves the
// coverage again and stamps a fresh fingerprint. Every failure before the
// rewrite leaves the IR as it was.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/alloc/CounterEndpoints.h"
#include "transforms/sync/alloc/SyncIdAssignment.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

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

constexpr llvm::StringLiteral kMultiBlockMessage =
    "cross-core lifetime analysis requires a single-block device function";

struct AllocateSyncIdsPass
    : public velkir::impl::AllocateSyncIdsPassBase<AllocateSyncIdsPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    bool autoSync = hasBufferAutoSync(function);
    // Without `velkir.buffer.auto_sync` nothing is checked or verified.
    if (autoSync &&
        failed(checkFreshSyncCoverage(function, getAnalysisManager())))
      return signalPassFailure();

    SmallVector<ResourceBoundaryOp> boundaries =
        collectResourceBoundaries(function);
    CounterEndpointAnalysis analysis(function);
    if (analysis.counters.empty()) {
      // Nothing to erase: the fingerprint checked above stays current.
      if (boundaries.empty())
        return markAllAnalysesPreserved();
      return finishEarly(function, boundaries, {});
    }

    if (!function.getBody().hasOneBlock()) {
      function.emitError(kMultiBlockMessage);
      return signalPassFailure();
    }
    analysis.visitFunction();
    SyncProofContext context;
    if (!buildCounterLockModel(context, function))
      return signalPassFailure();
    analysis.checkProtocols(context);
    if (analysis.hasErrors)
      return signalPassFailure();
    if (analysis.endpointOps.empty())
      return finishEarly(function, boundaries, analysis.counters);

    SyncIdPlan plan;
    if (failed(planSyncIds(analysis, plan)))
      return signalPassFailure();
    warnOnFeedbackRing(analysis);
    if (failed(checkDrainBuffers(analysis, plan)))
      return signalPassFailure();
    materializeSyncIds(analysis, plan, boundaries);
    if (failed(proveAndStampSyncCoverage(function, getAnalysisManager())))
      return signalPassFailure();
    markAnalysesPreserved<SyncSnapshotAnalysis>();
  }

  /// Erases the unused `counters` and the `boundaries` and refreshes the
  /// fingerprint; coverage is not verified again.
  void finishEarly(func::FuncOp function,
                   ArrayRef<ResourceBoundaryOp> boundaries,
                   ArrayRef<LogicalCounter> counters) {
    // The protocol check fails a counter with a use, so none is left here.
    for (const LogicalCounter &counter : counters)
      if (counter.op->use_empty())
        counter.op->erase();
    for (ResourceBoundaryOp boundary : boundaries)
      boundary.erase();
    if (failed(stampSyncSnapshot(function, getAnalysisManager(),
                                 /*coverageProven=*/false)))
      return signalPassFailure();
    markAnalysesPreserved<SyncSnapshotAnalysis>();
  }
};

} // namespace
