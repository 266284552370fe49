//===- DisjointSelections.cpp - disjointness of resource selections -------===//
//
// The disjointness proof prepares the state exactly as the resource access
// equality does (declaration mode, iteration facts, snapshot loops and the
// earlier side's facts) and asks the negated resource relation.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/DisjointSelections.h"

#include "transforms/sync/crosscore/CrossCorePlan.h"
#include "transforms/sync/proofs/LockScopes.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"

using namespace mlir;
using namespace mlir::velkir;

// Asks the shared access relation with `negate` set, so `proved` means the two selections are
// shown to differ. A failed proof does not mean they are equal: `proveSelectionsDisjoint` then
// keeps false, and the pair still counts as possibly overlapping.
ProofResult mlir::velkir::proveDisjointResourceSelections(
    SyncProofContext &context, Value a, Value b,
    llvm::ArrayRef<ControlFact> facts, bool sharedFacts,
    const IterationFacts &iterationFacts,
    llvm::ArrayRef<Operation *> snapshotLoops) {
  bool proved = proveResourceAccessRelation(context, a, b, facts, sharedFacts,
                                            iterationFacts, snapshotLoops,
                                            /*negate=*/true);
  return {proved, proved ? kDisjointSelectionsProvedReason
                         : kDisjointSelectionsNotProvedReason};
}

// Rebuilds the context in a fixed order: empty both proof states, walk the lock brackets, then
// index the scopes found. A null function, or one without regions, skips the walk and leaves an
// empty context whose brackets count as valid.
void mlir::velkir::initializeSyncProofContext(SyncProofContext &context,
                                              Operation *function,
                                              bool reportFailures) {
  // The context and its lock model are two separate proof states, so both must drop their memos
  // and facts; answers kept in either could otherwise leak into questions about another function.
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
  // Must follow the loop, which turns the memo off in both states; only the context's own state
  // gets it back.
  context.varianceMemoEnabled = true;
  BufferLockScopeModel &model = context.lockModel;
  model.lockScopes.clear();
  model.scopesAroundOp.clear();
  model.sameResourceMemo.clear();
  model.distinctResourceMemo.clear();
  model.reportFailures = reportFailures;
  // Set before the walk and read after it, so the value copied into `mutexBracketsValid` reflects
  // this function alone.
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
  // The maps store addresses of records inside `lockScopes`, so they are filled only once the walk
  // is over.
  for (LockScopeRecord &record : model.lockScopes) {
    context.lockScopeByAcquire[record.acquireOperation] = &record;
    // A scope without a release operation can be found by its acquire only.
    if (record.releaseOperation)
      context.lockScopeByRelease[record.releaseOperation] = &record;
  }
}

SyncProofContext &CrossCoreHandoffPlan::getAccessEquality() {
  if (!accessEquality)
    accessEquality = std::make_unique<SyncProofContext>();
  return *accessEquality;
}

bool CrossCoreHandoffPlan::proveSameSelectedResource(Value a, Value b) {
  // With one resource in the plan, two selections from it cannot differ, so no proof is needed.
  // This relies on `a` and `b` both selecting among `resources`.
  if (resources.size() == 1)
    return true;
  IterationFacts none;
  return proveResourceAccessEquality(getAccessEquality(), a, b, {},
                                     /*sharedFacts=*/true, none, {})
      .proved;
}

bool CrossCoreHandoffPlan::proveSelectionsDisjoint(Value a, Value b) {
  // The key is ordered: (a, b) and (b, a) are proved and stored separately. Failed proofs are
  // remembered too.
  auto [it, inserted] = disjointSelections.try_emplace({a, b}, false);
  if (inserted) {
    IterationFacts none;
    it->second = proveDisjointResourceSelections(getAccessEquality(), a, b,
                                                 {}, /*sharedFacts=*/true,
                                                 none, {})
                     .proved;
  }
  return it->second;
}

bool mlir::velkir::proveHandoffReuseCompletion(
    Operation *function, bool accessFirst, Operation *opA,
    CoreEndpoint endpointA, Operation *opB, CoreEndpoint endpointB,
    llvm::ArrayRef<ControlFact> facts) {
  // The context lives for this one question, so each call repeats the lock walk over the whole
  // function; callers with several questions can share a context through the other overload.
  SyncProofContext context;
  initializeSyncProofContext(context, function);
  return proveHandoffReuseCompletion(context, accessFirst, opA, endpointA, opB,
                                     endpointB, facts);
}

bool mlir::velkir::proveHandoffReuseCompletion(
    SyncProofContext &context, bool accessFirst, Operation *opA,
    CoreEndpoint endpointA, Operation *opB, CoreEndpoint endpointB,
    llvm::ArrayRef<ControlFact> facts) {
  Operation *access = accessFirst ? opA : opB;
  CoreEndpoint accessEndpoint = accessFirst ? endpointA : endpointB;
  Operation *cut = accessFirst ? opB : opA;
  CompletionQuery query;
  // The destination is the endpoint of the cut, not of the access. With `accessFirst` false, `opB`
  // on `endpointB` is the access, `opA` is the cut and the destination is `endpointA`.
  query.destination = accessFirst ? endpointB : endpointA;
  query.localQuery = true;
  return proveReuseCutCompletion(context, access, accessEndpoint, cut,
                                 /*cutIsLoopReentry=*/false, facts, query)
      .proved;
}
