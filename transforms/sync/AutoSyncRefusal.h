//===- AutoSyncRefusal.h - refusal of steps not built yet -------*- C++ -*-===//
//
// Several gates of the synchronization chain (coverage, capture, target
// verification, identifier allocation) need the automatic-synchronization
// machinery for a kernel that carries `velkir.buffer.auto_sync`. Until that
// machinery exists such a kernel is refused loudly at the gate: one error on
// the function naming the step that is missing, and the caller fails without
// changing the IR. Every gate refuses through this one helper, so that the
// places still waiting for the machinery are easy to find.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_AUTOSYNCREFUSAL_H
#define TOLVERNDSL_TRANSFORMS_SYNC_AUTOSYNCREFUSAL_H

#include "mlir/IR/Operation.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

/// Emits at `function` the error "<missingStep> is not implemented yet;
/// this function cannot pass this step" and returns failure. `missingStep`
/// names the unbuilt step in words (for example "Buffer synchronization
/// coverage proof of velkir.buffer.auto_sync functions").
LogicalResult refuseAutoSyncedFunction(Operation *function,
                                       llvm::StringRef missingStep);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_AUTOSYNCREFUSAL_H
