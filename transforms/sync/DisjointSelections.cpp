//===- DisjointSelections.cpp - disjointness of resource selections -------===//
//
// The disjointness proof needs the cross-core proof context set-up, which is
// not built yet. Its answer is the proof's own "not proved": a caller that
// relied on disjointness refuses rather than assumes it.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/DisjointSelections.h"

using namespace mlir;
using namespace mlir::velkir;

ProofResult mlir::velkir::proveDisjointResourceSelections(
    SyncProofContext &, Value, Value, llvm::ArrayRef<ControlFact>, bool,
    const IterationFacts &, llvm::ArrayRef<Operation *>) {
  return {false, kDisjointSelectionsNotProvedReason};
}
