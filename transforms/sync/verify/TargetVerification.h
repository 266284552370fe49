//===- TargetVerification.h - final kernels against the snapshot -*- C++ -*-===//
//
// The comparison of the final kernels of a module with the reference
// programs of its target synchronization snapshot (`verifyTargetBufferSync`,
// declared with the snapshot in TargetSync.h), and the small queries it is
// built from. A reference kernel reappears either unsplit or as a group of
// split functions, one per execution core; every event of the reference that
// can run must reappear once, on its core, under an equivalent control path,
// with equivalent resources and operands, without reordering events that can
// run together. Whether events can run (together) is decided from their
// branch conditions in the reference program, so a late pass may merge
// branches on a condition and its negation or fold a dead arm. Only unmarked
// plain barriers may be added.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_TARGETVERIFICATION_H
#define TOLVERNDSL_TRANSFORMS_SYNC_TARGETVERIFICATION_H

#include "transforms/sync/verify/TargetEvents.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

/// The hardware completion or participant operands of `op`, in comparison
/// order: the unit flag, offset and shape operands of `orvcube.mmad`, the
/// last control field (and the sub-block of a UB copy) of the L0C copies;
/// empty for every other operation.
SmallVector<Value, 5> getCompletionOperands(Operation *op);

/// Whether some operation nested in `function` copies between the on-chip
/// memories of the two cores (L0C or L1 to UB, UB to L1), so that a split of
/// the kernel needs both halves.
bool hasCrossUnitLocalCopy(func::FuncOp function);

/// Whether two operations nested in `function` carry the same storage
/// marker.
bool findDuplicateStorageIdentity(func::FuncOp function);

/// Attaches to `diag`, for each `scf.if` step of `path`, a note "<label>
/// branch <region>: <condition>" and, when the condition is computed from
/// operands, one "<label> condition operand: <operand>" note per operand.
void attachControlPathNotes(InFlightDiagnostic &diag,
                            llvm::ArrayRef<TargetPathStep> path,
                            llvm::StringRef label);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_TARGETVERIFICATION_H
