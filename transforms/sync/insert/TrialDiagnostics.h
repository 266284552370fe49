//===- TrialDiagnostics.h - silence of trial verifications ------*- C++ -*-===//
//
// A pass that tries a rewrite it cannot prove locally verifies the result
// and undoes the rewrite when the verification fails; such a failed trial is
// silent and no failure of the pass. The diagnostics of the trial are
// swallowed by a handler installed for its duration.
//
// The pass manager may run a function pipeline on sibling functions in
// parallel, all reporting to the one diagnostic engine of the context. A
// handler that swallowed every diagnostic would swallow the real errors of
// the siblings, which would then fail without a word. The trial handler
// therefore handles only the diagnostics of the thread that installed it and
// passes every other one on to the handlers installed before it.
//
// Every trial is a whole coverage proof, so a pass bounds the number of
// trials it makes on one function in one run; past the bound it keeps the
// synchronization it would have tried to remove or move, which is sound.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_TRIALDIAGNOSTICS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_TRIALDIAGNOSTICS_H

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"

#include <thread>

namespace mlir {
namespace velkir {

/// While alive, swallows the diagnostics emitted on the constructing thread
/// and passes the others on. Destroy it on the thread that created it.
class ScopedTrialDiagnosticHandler : public ScopedDiagnosticHandler {
public:
  explicit ScopedTrialDiagnosticHandler(MLIRContext *context);
  ScopedTrialDiagnosticHandler(const ScopedTrialDiagnosticHandler &) = delete;
  ScopedTrialDiagnosticHandler &
  operator=(const ScopedTrialDiagnosticHandler &) = delete;

  /// Whether an error of this thread was swallowed.
  bool hadError() const { return sawError; }

private:
  std::thread::id owner;
  bool sawError = false;
};

/// The trial verifications one pass may make on one function in one run.
inline constexpr unsigned kMaxTrialVerificationsPerRun = 32;

/// `verifyBufferSyncCoverage` of `function` with the diagnostics of this
/// thread swallowed: the verdict of a trial.
bool verifyBufferSyncCoverageQuietly(Operation *function,
                                     Value *failedResource = nullptr);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_TRIALDIAGNOSTICS_H
