//===- PendingServices.cpp - stand-ins of services not built yet ----------===//
//
// Each stand-in refuses loudly (an error and a failure) whatever it cannot
// answer, never a silent success; it answers only the trivial cases the
// real service answers the same way.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/AutoSyncRefusal.h"
#include "transforms/sync/CoverageAnalysis.h"
#include "transforms/sync/TargetSync.h"

using namespace mlir;
using namespace mlir::velkir;

// Emits one error on `function` and returns failure unconditionally, so callers can forward the
// result. `missingStep` opens the message and is followed by "is not implemented yet", so it must
// read as a singular noun phrase.
LogicalResult mlir::velkir::refuseAutoSyncedFunction(Operation *function,
                                                     StringRef missingStep) {
  function->emitError() << missingStep
                        << " is not implemented yet; this function cannot "
                           "pass this step";
  return failure();
}

// Tests presence only: the attribute counts whatever value it holds.
bool mlir::velkir::hasBufferAutoSync(Operation *op) {
  return op->hasAttr(attr::kBufferAutoSync);
}

// Returns true without a diagnostic when the marker is absent; otherwise reports and returns
// false. `failedResource` is written on neither path.
bool mlir::velkir::verifyBufferSyncCoverage(Operation *function,
                                            Value *failedResource) {
  if (!hasBufferAutoSync(function))
    return true;
  return succeeded(refuseAutoSyncedFunction(
      function, "Buffer synchronization coverage proof of "
                "velkir.buffer.auto_sync functions"));
}

TargetBufferSyncVerification::TargetBufferSyncVerification(Operation *)
    : state(std::make_unique<State>()) {}

TargetBufferSyncVerification::~TargetBufferSyncVerification() {
  destroyTargetBufferSync();
}

// Safe to repeat: the reset leaves `state` null, so the destructor does nothing after an explicit
// call. The programs are destroyed first because the reset drops the table that reaches them.
void TargetBufferSyncVerification::destroyTargetBufferSync() {
  if (!state)
    return;
  for (auto &entry : state->referencePrograms)
    entry.second->destroy();
  state.reset();
}

bool mlir::velkir::captureTargetBufferSync(
    TargetBufferSyncVerification &snapshot, ModuleOp module) {
  bool refused = false;
  module->walk([&](func::FuncOp function) {
    // Declarations are skipped even when marked. Two marked definitions and one marked declaration
    // give two errors and a false result.
    if (hasBufferAutoSync(function) && !function.isExternal()) {
      (void)refuseAutoSyncedFunction(function,
                                     "Target synchronization capture of "
                                     "velkir.buffer.auto_sync kernels");
      // Recorded rather than interrupting the walk, so every marked definition gets its own error.
      refused = true;
    }
  });
  return !refused;
}
