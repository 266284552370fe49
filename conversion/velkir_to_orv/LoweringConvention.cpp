//===- LoweringConvention.cpp - reporting and scratch rollback ------------===//

#include "conversion/velkir_to_orv/LoweringConvention.h"

using namespace mlir;
using namespace mlir::velkir;

// Gives a lowering two services: recording a failure on an operation, and undoing what a failed
// attempt built. The reporting functions funnel into one refusal routine that emits the diagnostic
// and adds the operation to `reportedOps`, which patterns check before trying again. The scratch
// installs itself as the rewriter's listener, notes newly created operations and passes events on
// to the listener it displaced. Unless committed first, its destructor erases the noted operations
// that are left without uses.
static void emitLoweringDiagnostic(Operation *root, const Twine &message,
                                   LoweringErrorStyle style) {
  if (style == LoweringErrorStyle::OpError)
    root->emitOpError(message);
  else
    root->emitError(message);
}

void mlir::velkir::reportLoweringError(KernelLoweringState &state,
                                       Operation *root, const Twine &message,
                                       LoweringErrorStyle style) {
  state.failed = true;
  reportLoweringRefusal(state, root, message, style);
}

void mlir::velkir::reportPlainLoweringError(KernelLoweringState &state,
                                            Operation *root,
                                            const Twine &message) {
  reportLoweringError(state, root, message, LoweringErrorStyle::Plain);
}

// Emits a diagnostic only while `state.failed` is unset. After an earlier failure the operation is
// just marked as reported, so it is skipped without a second message.
void mlir::velkir::reportFirstLoweringError(KernelLoweringState &state,
                                            Operation *root,
                                            const Twine &message,
                                            LoweringErrorStyle style) {
  if (!state.failed) {
    reportLoweringError(state, root, message, style);
    return;
  }
  state.reportedOps.insert(root);
}

// Leaves `state.failed` alone, unlike `reportLoweringError`, which sets the flag and then calls
// this.
void mlir::velkir::reportLoweringRefusal(KernelLoweringState &state,
                                         Operation *root, const Twine &message,
                                         LoweringErrorStyle style) {
  emitLoweringDiagnostic(root, message, style);
  state.reportedOps.insert(root);
}

// Scratches on one rewriter must end in reverse order of construction, because each one restores
// the listener it found.
LoweringScratch::LoweringScratch(RewriterBase &rewriter)
    : rewriter(rewriter), previousListener(rewriter.getListener()) {
  rewriter.setListener(this);
}

LoweringScratch::~LoweringScratch() {
  // Restored before any erasing, so rollback erasures notify the previous listener directly. An
  // enclosing scratch thus drops those operations from its own set.
  rewriter.setListener(previousListener);
  if (committed)
    return;
  // Newest first: erasing a user may leave an older operation without uses.
  SmallVector<Operation *, 8> ops(created.begin(), created.end());
  created.clear();
  llvm::SmallPtrSet<Operation *, 8> erased;
  // The `erased` test must come first, since `use_empty()` on an operation already freed with its
  // parent would read dead memory. With a constant and then an add using it, the add goes first,
  // which leaves the constant unused and erasable.
  for (Operation *op : llvm::reverse(ops)) {
    if (erased.contains(op) || !op->use_empty())
      continue;
    // Nested operations created under the scratch go with their parent.
    op->walk([&](Operation *nested) { erased.insert(nested); });
    rewriter.eraseOp(op);
  }
}

// Null when there was no previous listener or when it is a plain builder listener, which only
// understands insertions.
RewriterBase::Listener *LoweringScratch::rewriteListener() const {
  return dyn_cast_if_present<RewriterBase::Listener>(previousListener);
}

void LoweringScratch::notifyOperationInserted(Operation *op,
                                              OpBuilder::InsertPoint previous) {
  // An unset previous point marks a newly created operation (a moved one
  // has one).
  if (!previous.isSet())
    created.insert(op);
  if (previousListener)
    previousListener->notifyOperationInserted(op, previous);
}

void LoweringScratch::notifyBlockInserted(Block *block, Region *previous,
                                          Region::iterator previousIt) {
  if (previousListener)
    previousListener->notifyBlockInserted(block, previous, previousIt);
}

void LoweringScratch::notifyBlockErased(Block *block) {
  if (auto *listener = rewriteListener())
    listener->notifyBlockErased(block);
}

void LoweringScratch::notifyOperationModified(Operation *op) {
  if (auto *listener = rewriteListener())
    listener->notifyOperationModified(op);
}

void LoweringScratch::notifyOperationReplaced(Operation *op, Operation *newOp) {
  if (auto *listener = rewriteListener())
    listener->notifyOperationReplaced(op, newOp);
}

void LoweringScratch::notifyOperationReplaced(Operation *op,
                                              ValueRange replacement) {
  if (auto *listener = rewriteListener())
    listener->notifyOperationReplaced(op, replacement);
}

void LoweringScratch::notifyOperationErased(Operation *op) {
  // Keeps the destructor from touching a freed operation when a pattern erases something it
  // created itself.
  created.remove(op);
  if (auto *listener = rewriteListener())
    listener->notifyOperationErased(op);
}

void LoweringScratch::notifyPatternBegin(const Pattern &pattern,
                                         Operation *op) {
  if (auto *listener = rewriteListener())
    listener->notifyPatternBegin(pattern, op);
}

void LoweringScratch::notifyPatternEnd(const Pattern &pattern,
                                       LogicalResult status) {
  if (auto *listener = rewriteListener())
    listener->notifyPatternEnd(pattern, status);
}

void LoweringScratch::notifyMatchFailure(
    Location loc, function_ref<void(Diagnostic &)> reasonCallback) {
  if (auto *listener = rewriteListener())
    listener->notifyMatchFailure(loc, reasonCallback);
}
