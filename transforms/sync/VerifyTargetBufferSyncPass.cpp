//===- VerifyTargetBufferSyncPass.cpp - check the final kernels ----------===//
//
// The last gate of the synchronization chain: the final kernels are checked
// against the snapshot the lowering cached in this pass pipeline, and the
// marker attributes leave the module when they pass. Only a cached snapshot
// counts: markers found in the IR prove nothing on their own. The pass
// consumes the snapshot whatever the outcome, so a second verification in
// the same pipeline finds none.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "transforms/sync/CoverageAnalysis.h"
#include "transforms/sync/TargetSync.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_VERIFYTARGETBUFFERSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct VerifyTargetBufferSyncPass
    : public velkir::impl::VerifyTargetBufferSyncPassBase<
          VerifyTargetBufferSyncPass> {
  void runOnOperation() override {
    ModuleOp module = getOperation();
    auto cached = getCachedAnalysis<TargetBufferSyncVerification>();
    TargetBufferSyncVerification *snapshot =
        cached ? &cached->get() : nullptr;

    bool anyAutoSync = false;
    for (func::FuncOp function : module.getBody()->getOps<func::FuncOp>())
      if (hasBufferAutoSync(function)) {
        anyAutoSync = true;
        break;
      }
    if (!anyAutoSync) {
      if (snapshot)
        snapshot->destroyTargetBufferSync();
      // The IR is unchanged; the consumed snapshot reads as missing to any
      // later verification, as a dropped one would.
      return markAllAnalysesPreserved();
    }

    if (!snapshot || snapshot->isConsumed()) {
      module.emitError(kMissingTargetSnapshotMessage);
      return signalPassFailure();
    }
    LogicalResult verified =
        verifyTargetBufferSync(*snapshot, module, /*strip=*/true);
    snapshot->destroyTargetBufferSync();
    if (failed(verified))
      signalPassFailure();
  }
};

} // namespace
