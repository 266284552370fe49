//===- AllocateBufferIdsPass.cpp - physical Buffer IDs of declarations ----===//
//
// The driver of Buffer ID allocation: the fingerprint and coverage gates,
// the collection of the Buffer declarations (`velkir.buffer_resource`,
// `velkir.sync_mutex_resource`), the ordering check that automatic
// synchronization has analyzed a function that has declarations, the
// assignment of the IDs and the rewrite of the declarations into constants
// (BufferIdAllocation.h), in an automatically synchronized function the
// folding of the decided ID comparisons (BufferIdFolding.h), and finally
// the coverage proof of the rewritten function and its fresh fingerprint.
// A function without declarations is left as it is.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "transforms/sync/alloc/BufferIdAllocation.h"
#include "transforms/sync/alloc/BufferIdFolding.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_ALLOCATEBUFFERIDSPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct AllocateBufferIdsPass
    : public velkir::impl::AllocateBufferIdsPassBase<AllocateBufferIdsPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    bool autoSync = hasBufferAutoSync(function);
    // Without `velkir.buffer.auto_sync` nothing is checked or verified.
    if (autoSync &&
        failed(checkFreshSyncCoverage(function, getAnalysisManager())))
      return signalPassFailure();

    BufferIdAllocation allocation(function);
    if (!allocation.collectDeclarations())
      return markAllAnalysesPreserved();

    if (!function->hasAttr(attr::kBufferSyncAnalyzed)) {
      function.emitError(
          "run velkir-auto-buffer-sync before allocating Buffer IDs");
      return signalPassFailure();
    }
    if (failed(allocation.assignIds(autoSync)))
      return signalPassFailure();
    allocation.rewriteDeclarations();
    if (autoSync)
      foldBufferIdComparisons(function);

    // A failure here leaves the rewritten function: the IDs are assigned,
    // only their proof failed.
    if (failed(proveAndStampSyncCoverage(function, getAnalysisManager())))
      return signalPassFailure();
    markAnalysesPreserved<SyncSnapshotAnalysis>();
  }
};

} // namespace
