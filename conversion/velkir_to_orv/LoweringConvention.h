//===- LoweringConvention.h - how lowering patterns fail --------*- C++ -*-===//
//
// The rules every lowering pattern of `convert-velkir-to-orv` follows when
// it cannot lower its root, written against MLIR 19's greedy driver, which
// erases what a failing pattern built, counts that as a change and sweeps
// again (up to ten times, repeating the pattern's error each time):
//
//  1. Report once. Errors go through `reportLoweringError`, which sets the
//     state's `failed` flag and records the root; `reportLoweringRefusal`
//     records and reports without setting `failed`, for failures whose
//     survivor diagnostic must still follow. A pattern fails at once,
//     building nothing, on a recorded root (`isLoweringReported`).
//  2. Check, then build. Decisions that can fail come before the first
//     created operation. IR a check needs is built under a `LoweringScratch`
//     guard; when the pattern fails, the guard erases, newest first and
//     through the rewriter, every operation created under it that has no
//     use left, so the failed application changes nothing.
//  3. A greedy run that does not converge is an error of the pass.
//  4. No builder that aborts: inferred results are created with
//     `createWithInferredResult` or after checking.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERINGCONVENTION_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERINGCONVENTION_H

#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "mlir/IR/PatternMatch.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/Twine.h"

namespace mlir {
namespace velkir {

/// How a lowering error is emitted on its root.
enum class LoweringErrorStyle {
  /// `emitOpError`: prefixed with "'<operation name>' op ".
  OpError,
  /// `emitError`: the message as it stands.
  Plain,
};

/// Emits `message` on `root`, sets `state.failed` and records `root`.
void reportLoweringError(KernelLoweringState &state, Operation *root,
                         const Twine &message, LoweringErrorStyle style);

/// `reportLoweringError` in the `Plain` style.
void reportPlainLoweringError(KernelLoweringState &state, Operation *root,
                              const Twine &message);

/// As `reportLoweringError`, but silent once the kernel has reported an
/// error: `failed` is set and `root` recorded either way, so that a kernel
/// reports its first error and not the cascade behind it.
void reportFirstLoweringError(KernelLoweringState &state, Operation *root,
                              const Twine &message, LoweringErrorStyle style);

/// Emits `message` on `root` and records it, leaving `state.failed` as it
/// is: the root stays for a later diagnostic (the survivor checks).
void reportLoweringRefusal(KernelLoweringState &state, Operation *root,
                           const Twine &message, LoweringErrorStyle style);

/// Whether `root` already reported an error or a refusal.
inline bool isLoweringReported(const KernelLoweringState &state,
                               Operation *root) {
  return state.reportedOps.contains(root);
}

/// Collects the operations a pattern creates while it is alive. Unless
/// `commit` was called, its destruction erases, newest first and through the
/// rewriter (the driver, the listener and the caches see every erasure),
/// each of them that is still in the IR and has no use left. It listens by
/// standing between the rewriter and the rewriter's own listener, to which
/// it forwards every notification; it restores that listener when it ends.
class LoweringScratch : public RewriterBase::Listener {
public:
  explicit LoweringScratch(RewriterBase &rewriter);
  ~LoweringScratch() override;
  LoweringScratch(const LoweringScratch &) = delete;
  LoweringScratch &operator=(const LoweringScratch &) = delete;

  /// Keeps what was built: the pattern succeeded.
  void commit() { committed = true; }
  /// The operations created so far that are still in the IR.
  ArrayRef<Operation *> getCreatedOps() const { return created.getArrayRef(); }

  void notifyOperationInserted(Operation *op,
                               OpBuilder::InsertPoint previous) override;
  void notifyBlockInserted(Block *block, Region *previous,
                           Region::iterator previousIt) override;
  void notifyBlockErased(Block *block) override;
  void notifyOperationModified(Operation *op) override;
  void notifyOperationReplaced(Operation *op, Operation *newOp) override;
  void notifyOperationReplaced(Operation *op, ValueRange replacement) override;
  void notifyOperationErased(Operation *op) override;
  void notifyPatternBegin(const Pattern &pattern, Operation *op) override;
  void notifyPatternEnd(const Pattern &pattern, LogicalResult status) override;
  void
  notifyMatchFailure(Location loc,
                     function_ref<void(Diagnostic &)> reasonCallback) override;

private:
  /// The rewriter's listener as a rewrite listener; null when it has none or
  /// only a builder listener.
  RewriterBase::Listener *rewriteListener() const;

  RewriterBase &rewriter;
  OpBuilder::Listener *previousListener;
  llvm::SetVector<Operation *, SmallVector<Operation *, 8>> created;
  bool committed = false;
};

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_LOWERINGCONVENTION_H
