//===- VerifyTargetBufferSyncPass.cpp - check the final kernels ----------===//
//
// The last gate of the synchronization chain: the final kernels are checked
// against the snapshot the lowering cached in this pass pipeline, and the
// marker attributes leave the module when they pass. Only a snapshot cached
// by this pipeline and kept by every pass since counts: markers found in the
// IR prove nothing on their own. The pass consumes the snapshot whatever the
// outcome, so a second verification in the same pipeline finds none.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/TargetSync.h"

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
        cached && !cached->get().isConsumed() ? &cached->get() : nullptr;

    // Nothing to compare: no marked function is left and the snapshot, if
    // any, holds no kernel. A snapshot that holds kernels is verified even
    // then, since a marked kernel that disappeared is a lost kernel, not a
    // pass.
    bool anyAutoSync = llvm::any_of(
        module.getBody()->getOps<func::FuncOp>(),
        [](func::FuncOp function) { return hasBufferAutoSync(function); });
    bool holdsKernels =
        snapshot && !snapshot->getState()->referencePrograms.empty();
    if (!anyAutoSync && !holdsKernels)
      return;

    if (!snapshot) {
      module.emitError(kMissingTargetSnapshotMessage);
      return signalPassFailure();
    }
    // The snapshot is consumed whatever the outcome; preserving nothing
    // drops it from the cache as well.
    LogicalResult verified =
        verifyTargetBufferSync(*snapshot, module, /*strip=*/true);
    snapshot->destroyTargetBufferSync();
    if (failed(verified))
      signalPassFailure();
  }
};

} // namespace
