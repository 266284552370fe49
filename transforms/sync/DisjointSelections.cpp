//===- DisjointSelections.cpp - disjointness of resource selections -------===//
//
// The disjointness proof is not built yet. Its answer is the proof's own
// "not proved": a caller that relied on disjointness refuses rather than
// assumes it.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/DisjointSelections.h"

#include "transforms/sync/LockScopes.h"

using namespace mlir;
using namespace mlir::velkir;

// Gives every disjointness query the same unproved answer and prepares a proof context for one
// function. Preparation clears all state left from an earlier function, runs the acquire and
// release check over the top-level blocks, and then indexes the lock scopes it recorded. The memos
// and indexes belong to one function, so the context must be initialized again before it serves
// another.
ProofResult mlir::velkir::proveDisjointResourceSelections(
    SyncProofContext &, Value, Value, llvm::ArrayRef<ControlFact>, bool,
    const IterationFacts &, llvm::ArrayRef<Operation *>) {
  return {false, kDisjointSelectionsNotProvedReason};
}

void mlir::velkir::initializeSyncProofContext(SyncProofContext &context,
                                              Operation *function) {
  // The context and its lock model each carry their own proof state, so both need the reset.
  for (SyncProofState *state :
       {static_cast<SyncProofState *>(&context),
        static_cast<SyncProofState *>(&context.lockModel)}) {
    state->firstEngine.resetMemo();
    state->secondEngine.resetMemo();
    state->iterationFacts.clear();
    state->snapshotLoops.clear();
    state->declarationMode = false;
    state->scannedFunctions.clear();
    state->declarationMap.clear();
    state->varianceMemo.clear();
    state->varianceMemoEnabled = false;
  }
  // Must come after the loop, which switches the memo off in both states; the lock model's stays
  // off.
  context.varianceMemoEnabled = true;
  BufferLockScopeModel &model = context.lockModel;
  model.lockScopes.clear();
  model.scopesAroundOp.clear();
  model.sameResourceMemo.clear();
  model.distinctResourceMemo.clear();
  model.reportFailures = false;
  // Starts true so that the value read after the walk reflects this function alone. A null
  // function or one without regions leaves it true.
  model.valid = true;
  context.walkEngine.resetMemo();
  if (function && function->getNumRegions() != 0)
    for (Block &block : function->getRegion(0))
      verifyBufferAcquireRelease(model, block, {});
  context.mutexBracketsValid = model.valid;

  context.lockScopeByAcquire.clear();
  context.lockScopeByRelease.clear();
  context.loopEnteredMemo.clear();
  context.plainReuseCutMemo.clear();
  context.loopReentryReuseCutMemo.clear();
  context.sharedAccessEqualityMemo.clear();
  context.unsharedAccessEqualityMemo.clear();
  // The indexes hold pointers into `lockScopes`, so they are built after the walk has finished
  // adding records. Growing or clearing that list later would leave them dangling.
  for (LockScopeRecord &record : model.lockScopes) {
    context.lockScopeByAcquire[record.acquireOperation] = &record;
    // A scope without a release is reachable only through its acquire.
    if (record.releaseOperation)
      context.lockScopeByRelease[record.releaseOperation] = &record;
  }
}
