//===- PendingAccess.h - operations on pending Buffer accesses --*- C++ -*-===//
//
// The same-PIPE plan check walks a function keeping the accesses whose
// completion is not known yet (`PendingAccess`, CoverageRecords.h). These
// operations on them are shared with the coverage prover: whether two
// control paths can execute together, retiring pending accesses at a
// barrier or at a barrier the plan keeps, when two records stand for the
// same pending work, whether a Buffer lock handoff covers a pending access,
// and whether an access's Tensor stays the same across the loops it has
// left.
//
// Nothing here reports a diagnostic; "false" means "not proved".
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_PENDINGACCESS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_PENDINGACCESS_H

#include "transforms/sync/verify/CoverageRecords.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"

namespace mlir {
namespace velkir {

/// Whether the paths `first` and `second` cannot execute together: some
/// fact of one and some fact of the other have opposite polarities over
/// provably equal conditions. False when either path is empty.
bool arePathsExclusive(IntegerEqualityEngine &engine,
                       llvm::ArrayRef<ControlFact> first,
                       llvm::ArrayRef<ControlFact> second);

/// Erases (keeping the order of the rest) every record whose access's queue
/// `op` completes (`completesPipe`), and every handed-off record whose
/// handoff access's queue it completes.
void retireCompletedPending(PlanState &state, Operation *op);

/// Erases (keeping the order of the rest) every record whose access is on
/// `endpoint`, and every handed-off record whose handoff access is.
void retirePendingOnPipe(PlanState &state, CoreEndpoint endpoint);

/// Whether `a` and `b` stand for the same pending work: the same access,
/// and either one is widened or their access loops, handoff access, handoff
/// loops and handoff flag agree. Paths are not compared.
bool isEquivalentPending(const PendingAccess &a, const PendingAccess &b);

/// Whether none of `loops` makes `tensor` vary (its resource root is not a
/// Buffer root and is computed inside the loop). True for no loops.
bool isTensorInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                              BufferSyncCoverage &coverage, Value tensor);

/// `isTensorInvariantInLoops` for the Tensor of `record`'s access.
bool isInvariantInLoops(llvm::ArrayRef<Operation *> loops,
                        BufferSyncCoverage &coverage,
                        const PendingAccess &record);

/// Whether the Tensors `a` and `b` each denote exactly one Buffer
/// declaration, the same one (how a widened record, which has no facts left,
/// compares resource expressions).
bool denoteOneSingleDeclaration(Value a, Value b);
/// `denoteOneSingleDeclaration`, with the declaration of each Tensor
/// remembered in `coverage` (the IR must not change while it lives).
bool denoteOneSingleDeclaration(BufferSyncCoverage &coverage, Value a,
                                Value b);

/// Whether `record` is completed before `candidates` (the accesses of one
/// operation, on the control path `currentPath` under the induction facts
/// `facts`) by a Buffer lock handed over on the same resource: an access of
/// the record's handoff operation and a candidate on the same core and
/// resource, both inside lock scopes recording their Tensors, touch the
/// same resource expression. A candidate on the handoff access's own queue
/// answers whether the record was handed off.
bool proveLockHandoffCompletion(BufferSyncCoverage &coverage,
                                const PendingAccess &record,
                                llvm::ArrayRef<const BufferAccess *> candidates,
                                llvm::ArrayRef<ControlFact> currentPath,
                                const IterationFacts &facts);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_PENDINGACCESS_H
