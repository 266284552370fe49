//===- DisjointSelections.h - disjointness of resource selections -*- C++ -*-===//
//
// The cross-core proof context of a function and whether two selected
// resources can never be the same slot. `initializeSyncProofContext`
// builds a context for a whole function: it verifies the function's Buffer
// lock brackets into the context's lock model and indexes the lock scopes.
//
// The disjointness proof prepares the context as the resource access
// equality does and runs the negated resource relation. An unproved
// disjointness is no error: callers treat the pair as possibly overlapping.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_DISJOINTSELECTIONS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_DISJOINTSELECTIONS_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kDisjointSelectionsProvedReason =
    "disjoint resource expressions under control and bounded modular facts";
inline constexpr llvm::StringLiteral kDisjointSelectionsNotProvedReason =
    "resource selections may overlap or their snapshot relation is unknown";

/// Builds `context` for `function`: every member emptied, the variance
/// memo enabled, the lock brackets of each body block verified into the
/// lock model (silently, unless `reportFailures` asks for their errors),
/// `mutexBracketsValid` taken from it (true for a body without blocks), and
/// the lock scopes indexed by their acquire and release operations.
void initializeSyncProofContext(SyncProofContext &context,
                                Operation *function,
                                bool reportFailures = false);

/// Whether the earlier selection `a` and the later selection `b` never
/// denote the same resource; `facts` describe the path of `b`, and
/// `sharedFacts` states that `a` is on that path too.
ProofResult proveDisjointResourceSelections(
    SyncProofContext &context, Value a, Value b,
    llvm::ArrayRef<ControlFact> facts, bool sharedFacts,
    const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops);

/// Whether one side's access completes, on its own core, before the other
/// side's operation reuses the resource: with `accessFirst` side A is the
/// access and side B the reuse cut, otherwise the other way round. The
/// question is answered in `context`, which `initializeSyncProofContext`
/// must have built for the function as it stands now.
bool proveHandoffReuseCompletion(SyncProofContext &context, bool accessFirst,
                                 Operation *opA, CoreEndpoint endpointA,
                                 Operation *opB, CoreEndpoint endpointB,
                                 llvm::ArrayRef<ControlFact> facts);

/// The same question in a proof context built for `function` for it alone.
bool proveHandoffReuseCompletion(Operation *function, bool accessFirst,
                                 Operation *opA, CoreEndpoint endpointA,
                                 Operation *opB, CoreEndpoint endpointB,
                                 llvm::ArrayRef<ControlFact> facts);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_DISJOINTSELECTIONS_H
