//===- CoverageProver.h - pairwise proof of Buffer access order -*- C++ -*-===//
//
// `proveBufferCoverage` proves that the accesses of a function to the
// resources one core reaches from several pipes outside lock scopes are
// ordered. Per resource it first tries the completion-path ordering proof
// (CompletionOrder.h); when that does not apply, every conflicting pair of
// accesses must be unable to execute together, touch provably disjoint
// parts of the resource, or be ordered in the structured control flow with
// the earlier access provably complete before the later one starts. The
// first pair that cannot be proven is reported (one error) and ends the
// proof:
//   "uncovered Buffer access: no actual completion path through structured
//    control flow"
//   "uncovered Buffer access: more than 4096 accesses of one resource need a
//    pairwise proof"
//   "uncovered Buffer access: no proven structured order for a conflicting
//    pair"
//   "uncovered Buffer access: no actual completion path for RAW/WAR/WAW"
//    (with the note "possibly conflicting predecessor" at the earlier access)
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEPROVER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEPROVER_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace mlir {
namespace velkir {

inline constexpr llvm::StringLiteral kUnstructuredCompletionMessage =
    "uncovered Buffer access: no actual completion path through structured "
    "control flow";
inline constexpr llvm::StringLiteral kTooManyPairwiseAccessesMessage =
    "uncovered Buffer access: more than 4096 accesses of one resource need a "
    "pairwise proof";
inline constexpr llvm::StringLiteral kNoStructuredOrderMessage =
    "uncovered Buffer access: no proven structured order for a conflicting "
    "pair";
inline constexpr llvm::StringLiteral kNoCompletionPathMessage =
    "uncovered Buffer access: no actual completion path for RAW/WAR/WAW";
inline constexpr llvm::StringLiteral kConflictingPredecessorNote =
    "possibly conflicting predecessor";

/// The largest group of accesses of one resource that gets a pairwise
/// proof.
inline constexpr unsigned kPairwiseAccessLimit = 4096;

/// Per resource, the core kinds (cube first) that reach it through more than
/// one pipe; resources in usage order.
using MultiPipeCoreMap =
    llvm::MapVector<Value, llvm::SmallVector<uint32_t, 12>>;

/// The resources whose accesses need a pairwise proof, in first-access
/// order: per usage that is written and reached from more than one queue
/// (and not in `exempt`, when given), the core kinds that reach it through
/// more than one pipe (into `multiPipeCores` when given); a resource with
/// such a core kind that some access of that core makes outside a lock
/// scope recording its Tensor. Linear in usages and accesses.
ResourceSet selectProofResources(llvm::ArrayRef<BufferResourceUsage> usages,
                                 llvm::ArrayRef<BufferAccess> accesses,
                                 const ScopedAccessIndex &scopedAccesses,
                                 const ResourceSet *exempt,
                                 MultiPipeCoreMap *multiPipeCores = nullptr);

/// Whether the accesses of `function` (`accesses`, in collection order) to
/// `proofResources` are proven ordered. `context` is the function's proof
/// context with its lock model filled and its lock scopes indexed
/// (`initializeSyncProofContext`). Emits one error for the first group or
/// pair that cannot be proven. When `failedResource` is given it then names
/// the failing group's resource; it is null after success.
bool proveBufferCoverage(SyncProofContext &context, Operation *function,
                         llvm::ArrayRef<BufferAccess> accesses,
                         const ResourceSet &proofResources,
                         Value *failedResource);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEPROVER_H
