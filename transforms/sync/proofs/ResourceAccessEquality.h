//===- ResourceAccessEquality.h - do two accesses use one resource -*- C++ -*-===//
//
// The coverage verifier, the synchronization optimizer, the cross-core
// planner and the reuse-cut proofs compare two Buffer accesses: do they
// touch the same resource? The earlier access is often seen from an older
// iteration of enclosing loops (its selection snapshot), or both are on one
// control path. `proveResourceAccessEquality` prepares the proof state for
// that question (declaration mode, iteration facts, snapshot loops, the
// facts that still hold for the older snapshot) and runs the resource
// relation; a state with the decision memo remembers each answer per
// question. A memoized fact-free form and a search over a list of resource
// values serve callers that compare many pairs.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEACCESSEQUALITY_H
#define TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEACCESSEQUALITY_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringRef.h"

#include <cstddef>
#include <optional>
#include <tuple>

namespace mlir {
namespace velkir {

/// The reasons of `proveResourceAccessEquality`.
inline constexpr llvm::StringLiteral kAccessEqualityProvedReason =
    "same resource expression under control and induction facts";
inline constexpr llvm::StringLiteral kAccessEqualityNotProvedReason =
    "resource identity equality is not proven for these selection snapshots";

/// Sets what `proveResourceAccessRelation` sets on `state` before a
/// question about `a` and `b`: the declaration mode (both Tensors), the
/// iteration facts (unless they hold the same facts already) and the
/// snapshot loops. A caller that answers a question again from its own memo
/// calls it to leave the state as the question would.
void setResourceQuestionState(SyncProofState &state, Value a, Value b,
                              const IterationFacts &iterationFacts,
                              llvm::ArrayRef<Operation *> snapshotLoops);

/// The loops (and other operations with regions) whose iteration facts a
/// resource relation about `value` may read, sorted by address, remembered
/// on `state` (whose IR must not change meanwhile, as the decision memo
/// requires); null when the value reaches too many others to tell. The
/// answer of a question reads no iteration fact of a loop found for neither
/// of its values nor for a condition of its facts.
const llvm::SmallVector<Operation *, 4> *
getFactReadingLoops(SyncProofState &state, Value value);

/// Iteration facts as (loop, iteration) pairs sorted by loop address: the
/// order memo keys list them in.
using SortedIterationFacts =
    llvm::SmallVector<std::pair<Operation *, int64_t>, 4>;
SortedIterationFacts sortIterationFacts(const IterationFacts &facts);

/// Appends to a memo key the facts of `sortedFacts` that a resource relation
/// about `a` and `b` under the control facts of `factLists` may read
/// (`getFactReadingLoops` of the two values and the facts' conditions; all
/// of them when it cannot tell): their count, then each loop and iteration.
/// Whether a fact was left out.
bool appendReadableIterationFacts(
    SyncProofState &state, Value a, Value b,
    llvm::ArrayRef<llvm::ArrayRef<ControlFact>> factLists,
    llvm::ArrayRef<std::pair<Operation *, int64_t>> sortedFacts,
    llvm::SmallVectorImpl<uintptr_t> &key);

/// The facts of the earlier access and the shared-facts flag with which the
/// relation between two accesses is proved.
struct PreparedAccessProof {
  ControlFacts factsA;
  bool sharedFacts = false;
};

/// Prepares `state` for comparing the earlier resource value `a` with the
/// later one `b`: the declaration mode (both Tensors), the iteration facts
/// (copied unless they are the state's own), the snapshot loops, and the
/// facts of `b`'s path that still hold for `a` (all of them with
/// `sharedFacts`; else those whose condition varies with no snapshot loop).
PreparedAccessProof
prepareResourceAccessProof(SyncProofState &state, Value a, Value b,
                           llvm::ArrayRef<ControlFact> facts, bool sharedFacts,
                           const IterationFacts &iterationFacts,
                           llvm::ArrayRef<Operation *> snapshotLoops);

/// The resource relation of two accesses on a state prepared as
/// `prepareResourceAccessProof` does: the same resource (`negate` false) or
/// never the same one (`negate` true).
bool proveResourceAccessRelation(SyncProofState &state, Value a, Value b,
                                 llvm::ArrayRef<ControlFact> facts,
                                 bool sharedFacts,
                                 const IterationFacts &iterationFacts,
                                 llvm::ArrayRef<Operation *> snapshotLoops,
                                 bool negate);

/// Whether the earlier access's resource `a` (seen through the snapshot
/// loops) and the later access's resource `b` are the same resource;
/// `facts` describe the path of `b`, `sharedFacts` states that `a` is on it
/// too.
ProofResult proveResourceAccessEquality(
    SyncProofState &state, Value a, Value b, llvm::ArrayRef<ControlFact> facts,
    bool sharedFacts, const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops);

/// The verdict of `proveResourceAccessEquality` without snapshot loops,
/// remembered in the context per ordered pair when both fact sets are empty.
bool proveResourceAccessEqualityCached(SyncProofContext &context, Value a,
                                       Value b, bool sharedFacts,
                                       llvm::ArrayRef<ControlFact> facts,
                                       const IterationFacts &iterationFacts);

/// Comparisons made under one set of facts: (value, target, shared facts)
/// to the verdict.
using AccessComparisonMemo =
    llvm::DenseMap<std::tuple<Value, Value, unsigned>, bool>;

/// The index of the first value x of `values` for which
/// `proveResourceAccessEqualityCached` (x, `target`) holds; none when no
/// value does. A caller that asks many questions under the same facts may
/// pass `comparisons`, which then remembers every verdict.
std::optional<size_t>
findEqualResourceAccess(SyncProofContext &context, llvm::ArrayRef<Value> values,
                        Value target, bool sharedFacts,
                        llvm::ArrayRef<ControlFact> facts,
                        const IterationFacts &iterationFacts,
                        AccessComparisonMemo *comparisons = nullptr);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_RESOURCEACCESSEQUALITY_H
