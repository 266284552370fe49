//===- TestTargetSync.cpp - capture of the target snapshot for tests -----===//
//
// --test-velkir-capture-target-sync: captures the module into its
// `TargetBufferSyncVerification` analysis and keeps the analysis cached, as
// the lowering does at its end, so that the verification pass can be tested
// without the lowering. A failed capture discards the snapshot and fails.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "transforms/sync/TargetSync.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassRegistry.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct TestCaptureTargetSyncPass
    : PassWrapper<TestCaptureTargetSyncPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCaptureTargetSyncPass)

  StringRef getArgument() const final {
    return "test-velkir-capture-target-sync";
  }
  StringRef getDescription() const final {
    return "Capture the target synchronization snapshot of the module and "
           "keep it cached";
  }

  void runOnOperation() override {
    auto &snapshot = getAnalysis<TargetBufferSyncVerification>();
    if (!captureTargetBufferSync(snapshot, getOperation())) {
      snapshot.destroyTargetBufferSync();
      return signalPassFailure();
    }
    markAnalysesPreserved<TargetBufferSyncVerification>();
  }
};

} // namespace

void mlir::velkir::test::registerTestTargetSyncPasses() {
  PassRegistration<TestCaptureTargetSyncPass>();
}
