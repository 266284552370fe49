//===- ResourceAccessEquality.cpp - do two accesses use one resource ------===//

#include "transforms/sync/proofs/ResourceAccessEquality.h"

#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ResourceRelations.h"

using namespace mlir;
using namespace mlir::velkir;

// Decides whether two values are proven to denote the same resource under given control and
// iteration facts. Each query first loads its mode, iteration facts and snapshot loops into the
// shared proof state, then runs the relation proof, and the state keeps those settings afterwards.
// On top of this sit a memo for queries without facts and a search through a list of candidates.
PreparedAccessProof mlir::velkir::prepareResourceAccessProof(
    SyncProofState &state, Value a, Value b, llvm::ArrayRef<ControlFact> facts,
    bool sharedFacts, const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops) {
  state.declarationMode = isVelkirTensor(a) && isVelkirTensor(b);
  if (&iterationFacts != &state.iterationFacts)
    state.iterationFacts = iterationFacts;
  // The loops may be the state's own list: copy before replacing it.
  llvm::SmallVector<Operation *, 6> loops(snapshotLoops.begin(),
                                          snapshotLoops.end());
  state.snapshotLoops = std::move(loops);
  PreparedAccessProof prepared;
  prepared.sharedFacts = sharedFacts;
  // The snapshot loops reach this call only through `state`, so they must be stored first.
  prepared.factsA = restrictFactsToSnapshots(state, facts, sharedFacts);
  return prepared;
}

bool mlir::velkir::proveResourceAccessRelation(
    SyncProofState &state, Value a, Value b, llvm::ArrayRef<ControlFact> facts,
    bool sharedFacts, const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops, bool negate) {
  // The facts may belong to the caller's state lists; keep a copy.
  ControlFacts factsB(facts.begin(), facts.end());
  PreparedAccessProof prepared = prepareResourceAccessProof(
      state, a, b, factsB, sharedFacts, iterationFacts, snapshotLoops);
  // `a` is judged under the facts restricted to the snapshots, `b` under the full list.
  return proveResourceRelation(state, a, b, prepared.factsA, factsB, negate,
                               prepared.sharedFacts, 0);
}

ProofResult mlir::velkir::proveResourceAccessEquality(
    SyncProofState &state, Value a, Value b, llvm::ArrayRef<ControlFact> facts,
    bool sharedFacts, const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops) {
  bool proved = proveResourceAccessRelation(state, a, b, facts, sharedFacts,
                                            iterationFacts, snapshotLoops,
                                            /*negate=*/false);
  // A false result means only that equality was not proved, not that the resources differ.
  return {proved, proved ? kAccessEqualityProvedReason
                         : kAccessEqualityNotProvedReason};
}

bool mlir::velkir::proveResourceAccessEqualityCached(
    SyncProofContext &context, Value a, Value b, bool sharedFacts,
    llvm::ArrayRef<ControlFact> facts, const IterationFacts &iterationFacts) {
  // The memo key holds just the two values, so an answer that depends on facts must neither be
  // stored there nor read from it.
  if (!facts.empty() || !iterationFacts.empty())
    return proveResourceAccessEquality(context, a, b, facts, sharedFacts,
                                       iterationFacts, {})
        .proved;
  auto &memo = sharedFacts ? context.sharedAccessEqualityMemo
                           : context.unsharedAccessEqualityMemo;
  // The pair is ordered: (a, b) and (b, a) get separate entries.
  auto key = std::make_pair(a, b);
  auto it = memo.find(key);
  if (it != memo.end())
    return it->second;
  IterationFacts none;
  bool proved = proveResourceAccessEquality(context, a, b, {}, sharedFacts,
                                            none, {})
                    .proved;
  // Failed proofs are remembered too, so they are not tried again.
  memo[key] = proved;
  return proved;
}

std::optional<size_t> mlir::velkir::findEqualResourceAccess(
    SyncProofContext &context, llvm::ArrayRef<Value> values, Value target,
    bool sharedFacts, llvm::ArrayRef<ControlFact> facts,
    const IterationFacts &iterationFacts, AccessComparisonMemo *comparisons) {
  for (size_t i = 0, e = values.size(); i < e; ++i) {
    auto prove = [&] {
      return proveResourceAccessEqualityCached(
          context, values[i], target, sharedFacts, facts, iterationFacts);
    };
    bool equal;
    if (comparisons) {
      // The key leaves out `facts` and `iterationFacts`, so one memo may only serve calls that
      // pass the same ones. The inserted false is a placeholder that the proof result replaces at
      // once.
      auto [it, inserted] = comparisons->try_emplace(
          std::make_tuple(values[i], target, unsigned(sharedFacts)), false);
      if (inserted)
        it->second = prove();
      equal = it->second;
    } else {
      equal = prove();
    }
    // The lowest matching index wins, and later candidates are not compared.
    if (equal)
      return i;
  }
  // Reached for an empty list as well as when no candidate could be proved equal.
  return std::nullopt;
}
