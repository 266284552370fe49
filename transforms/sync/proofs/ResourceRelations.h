//===- ResourceRelations.h - resource roots, keys and relations -*- C++ -*-===//
//
// A Buffer access names its resource through a chain of SSA values:
// `velkir.make_buf` over an identifier, identifiers taken back with
// `velkir.extract_buf_id`, loop-carried Tensors, `arith.select`/`scf.if`
// choices and `velkir.tensor_select`/`velkir.int_select` rings. These
// operations decide, on a proof state, whether two names denote the same
// resource (or never the same one) on the paths the control facts describe.
// `SyncProofState::getResourceKey` (SyncProofContext.h) is defined with
// them.
//
// Proofs never report: false means "not proved". The relation recursion is
// bounded at depth 48 and memoized within one top-level question; the facts
// of a side whose root is reached without a decision are not part of its
// memo key, as no step reads them. Where the state allows
// (`decisionMemoEnabled`), the keys of values on given facts, the roots
// reached on no facts and whether a side reads facts are remembered across
// questions (and `proveResourceAccessRelation` keeps whole answers).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_RESOURCERELATIONS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_RESOURCERELATIONS_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <optional>

namespace mlir {
namespace velkir {

/// The depth beyond which `proveResourceRelation` answers false.
inline constexpr unsigned kResourceRelationDepthLimit = 48;

/// The root reached from `value` under `facts`: through `velkir.make_buf`
/// (declared ones canonicalized in declaration mode), `velkir.extract_buf_id`,
/// loop-carried values passed through unchanged, decided selections and
/// address-provenance steps. Null only when a declared `velkir.make_buf`
/// has no canonical entry.
Value resolveResourceRoot(SyncProofState &state, Value value,
                          llvm::ArrayRef<ControlFact> facts);

/// Whether `resolveResourceRoot` reaches a Buffer root from `value`, in
/// declaration mode when `declarationMode` is set, without meeting a two-way
/// choice: then the facts it is given take no part in the walk, and a
/// relation of two such values is decided by their roots alone.
bool reachesBufferRootWithoutChoice(SyncProofState &state, Value value,
                                    bool declarationMode);

/// The answer of `proveResourceRelation` at depth 0 when both values are
/// remembered as reaching buffer roots without a choice (the state's
/// choice-free root memo): then the roots alone decide, whatever the facts.
/// None otherwise.
std::optional<bool> relateChoiceFreeRoots(SyncProofState &state, Value a,
                                          Value b, bool negate);

/// Whether `a` and `b` denote the same resource (`negate` false) or never
/// the same one (`negate` true) on the paths `factsA` and `factsB`
/// describe; `sharedFacts` states that both are on one path. Callers
/// outside the proof pass depth 0.
bool proveResourceRelation(SyncProofState &state, Value a, Value b,
                           llvm::ArrayRef<ControlFact> factsA,
                           llvm::ArrayRef<ControlFact> factsB, bool negate,
                           bool sharedFacts, unsigned depth);

/// Records, for every `velkir.make_buf` under `op` (post-order) carrying
/// `velkir.buffer.declaration`, the first result with the same declaration
/// in `firstByDeclaration` and in the state's declaration map.
void collectCanonicalDeclarations(
    Operation *op, llvm::DenseMap<Attribute, Value> &firstByDeclaration,
    SyncProofState &state);

/// The alternatives of an `arith.select` or `scf.if` result with the facts
/// under which each is chosen (true side first; decided sides skipped);
/// empty when `value` is no such selection.
SmallVector<SelectionPath, 1>
enumerateSelectedValues(SyncProofState &state, Value value,
                        llvm::ArrayRef<ControlFact> facts);

/// Appends `facts` to a memo key: their count, then each condition and
/// polarity.
void appendFactsToKey(llvm::SmallVectorImpl<uintptr_t> &key,
                      llvm::ArrayRef<ControlFact> facts);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_RESOURCERELATIONS_H
