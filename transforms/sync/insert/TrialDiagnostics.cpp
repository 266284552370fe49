//===- TrialDiagnostics.cpp - silence of trial verifications -------------===//

#include "transforms/sync/insert/TrialDiagnostics.h"

#include "transforms/sync/verify/CoverageAnalysis.h"

using namespace mlir;
using namespace mlir::velkir;

ScopedTrialDiagnosticHandler::ScopedTrialDiagnosticHandler(
    MLIRContext *context)
    : ScopedDiagnosticHandler(context), owner(std::this_thread::get_id()) {
  // The engine calls handlers newest first under its own lock; failure hands
  // the diagnostic on to the handler installed before this one.
  setHandler([this](Diagnostic &diagnostic) -> LogicalResult {
    if (std::this_thread::get_id() != owner)
      return failure();
    if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
      sawError = true;
    return success();
  });
}

bool mlir::velkir::verifyBufferSyncCoverageQuietly(Operation *function,
                                                   Value *failedResource) {
  ScopedTrialDiagnosticHandler trial(function->getContext());
  return verifyBufferSyncCoverage(function, failedResource);
}
