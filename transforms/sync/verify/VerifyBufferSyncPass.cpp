//===- VerifyBufferSyncPass.cpp - Buffer synchronization verification ----===//
//
// `velkir-verify-buffer-sync` runs the coverage analysis on one function
// and, when the function is automatically synchronized and the analysis
// proves it, stamps the fingerprint of its current synchronization, so that
// the later passes that check `velkir.buffer.sync_snapshot` accept it as
// verified in exactly this form. The pass fails exactly when the analysis
// does (its diagnostics stand); it emits nothing itself, never writes
// `velkir.buffer.sync_reasons`, and needs no launch bounds.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_VERIFYBUFFERSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct VerifyBufferSyncPass
    : public velkir::impl::VerifyBufferSyncPassBase<VerifyBufferSyncPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    AnalysisManager analyses = getAnalysisManager();
    if (!verifyUnchangedSyncCoverage(function, analyses))
      return signalPassFailure();
    if (!hasBufferAutoSync(function)) {
      // Nothing was verified and nothing changed.
      markAllAnalysesPreserved();
      return;
    }
    bool stamped = false;
    if (failed(refreshSyncSnapshot(function, analyses,
                                   /*coverageProven=*/true, stamped)))
      return signalPassFailure();
    // The fingerprint was current already: the function is as it was.
    if (!stamped)
      return markAllAnalysesPreserved();
    markAnalysesPreserved<SyncSnapshotAnalysis>();
  }
};

} // namespace
