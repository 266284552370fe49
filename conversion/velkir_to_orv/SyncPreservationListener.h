//===- SyncPreservationListener.h - the lowering's rewrite listener -*- C++
//-*-===//
//
// The rewriter listener installed on every greedy run of a kernel. In every
// kernel it keeps the `KernelLoweringState` in step with the rewriting:
// a replaced value's cache entries, physical format and positivity move to
// its replacement, and an erased operation leaves every table. The
// comparison of each rewrite with the kernel's verified synchronization is
// not built: the driver refuses automatically synchronized kernels before
// any listener is made for them.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_SYNCPRESERVATIONLISTENER_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_SYNCPRESERVATIONLISTENER_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

class SyncPreservationListener : public RewriterBase::Listener {
public:
  SyncPreservationListener(Operation *function, KernelLoweringState &state)
      : state(state), function(function) {}

  void notifyOperationReplaced(Operation *op, Operation *newOp) override;
  void notifyOperationReplaced(Operation *op, ValueRange replacement) override;
  void notifyOperationErased(Operation *op) override;

  /// The final check of the kernel after all regions converged; true means
  /// success. Without automatic synchronization there is nothing to check.
  bool verifyFinalOrder() const { return !state.failed; }

private:
  KernelLoweringState &state;
  Operation *function;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_SYNCPRESERVATIONLISTENER_H
