//===- ReuseCutCompletion.cpp - access completion before a reuse ----------===//

#include "transforms/sync/proofs/ReuseCutCompletion.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The identities of the lock scopes that bracket an access on its own
/// queue, and the latest of their releases.
struct AccessLockScopes {
  // May list one identity more than once, since nothing here removes duplicates when a scope is
  // reached by two routes.
  llvm::SmallVector<Value, 6> identities;
  // Stays null when no scope with a release matches the access's queue.
  Operation *latestRelease = nullptr;
};

/// Whether `candidate` comes strictly after `current`, compared by their
/// ancestors in their common block.
bool isLaterRelease(Operation *current, Operation *candidate) {
  Block *common =
      findCommonAncestorBlock(current->getBlock(), candidate->getBlock());
  if (!common)
    return false;
  // Operations nested in different regions are compared through the operations that hold them in
  // the common block. Releases in the two arms of one `scf.if` share that ancestor, so neither
  // counts as later.
  Operation *currentAncestor = common->findAncestorOpInBlock(*current);
  Operation *candidateAncestor = common->findAncestorOpInBlock(*candidate);
  return currentAncestor && candidateAncestor &&
         currentAncestor != candidateAncestor &&
         currentAncestor->isBeforeInBlock(candidateAncestor);
}

/// Whether the unguarded scope `outer` encloses `inner` in the blocks of
/// `inner`'s acquire and release.
bool enclosesScope(const LockScopeRecord &outer, const LockScopeRecord &inner) {
  Operation *acquire = inner.acquireOperation;
  Operation *release = inner.releaseOperation;
  if (outer.guard || !outer.releaseOperation || !release || !acquire ||
      !outer.acquireOperation)
    return false;
  // Both comparisons are strict, so a scope never encloses itself; a caller can test a record
  // against the whole scope list, itself included.
  return outer.acquireOperation->getBlock() == acquire->getBlock() &&
         outer.acquireOperation->isBeforeInBlock(acquire) &&
         outer.releaseOperation->getBlock() == release->getBlock() &&
         release->isBeforeInBlock(outer.releaseOperation);
}

// Gathers scopes by two routes: the model's index of scopes around an operation, and, when the
// access is itself an acquire or release, the scopes it delimits plus those enclosing them.
AccessLockScopes collectAccessLockScopes(BufferLockScopeModel &model,
                                         Operation *access,
                                         CoreEndpoint endpoint) {
  AccessLockScopes scopes;
  auto visit = [&](const LockScopeRecord &record) {
    // A scope on another queue, or one without a release, adds neither an identity nor a candidate
    // for the latest release.
    if (!record.releaseOperation || record.getEndpoint() != endpoint)
      return;
    scopes.identities.push_back(record.identity);
    // The first release is taken as is. A later candidate replaces it only when it is provably
    // after it, so unordered releases keep the one visited first.
    if (!scopes.latestRelease ||
        isLaterRelease(scopes.latestRelease, record.releaseOperation))
      scopes.latestRelease = record.releaseOperation;
  };
  auto around = model.scopesAroundOp.find(access);
  if (around != model.scopesAroundOp.end())
    for (unsigned index : around->second)
      if (index < model.lockScopes.size())
        visit(model.lockScopes[index]);
  for (const LockScopeRecord &record : model.lockScopes) {
    if (record.acquireOperation != access && record.releaseOperation != access)
      continue;
    visit(record);
    for (const LockScopeRecord &outer : model.lockScopes)
      if (enclosesScope(outer, record))
        visit(outer);
  }
  return scopes;
}

/// The terminator of the block of one of `loop`'s regions that contains
/// `op`; null when none does.
Operation *getLoopBodyEnd(Operation *loop, Operation *op) {
  // An `scf.while` has two regions, so the end found is the terminator of whichever one holds
  // `op`.
  for (Region &region : loop->getRegions()) {
    Block *block = region.findAncestorBlockInRegion(*op->getBlock());
    if (block && !block->empty())
      return &block->back();
  }
  return nullptr;
}

} // namespace

std::optional<CoreEndpoint>
mlir::velkir::getSynchronizationUseEndpoint(Operation *op) {
  if (!op)
    return std::nullopt;
  // Locks are tried first, then the intra-block operations, whose core follows from their dialect;
  // the general query is only the fallback.
  if (std::optional<CoreEndpoint> lock = getBufferLockPipe(op))
    return lock;
  if (auto intra = dyn_cast<orvvec::SyncIntraWaitOp>(op))
    return CoreEndpoint(kVectorCore, uint32_t(intra.getPipe()));
  if (auto intra = dyn_cast<orvvec::SyncIntraArriveOp>(op))
    return CoreEndpoint(kVectorCore, uint32_t(intra.getPipe()));
  if (auto intra = dyn_cast<orvcube::SyncIntraWaitOp>(op))
    return CoreEndpoint(kCubeCore, uint32_t(intra.getPipe()));
  if (auto intra = dyn_cast<orvcube::SyncIntraArriveOp>(op))
    return CoreEndpoint(kCubeCore, uint32_t(intra.getPipe()));
  return getOpCoreAndPipe(op);
}

ProofResult mlir::velkir::proveReuseCutCompletion(
    SyncProofContext &context, Operation *access, CoreEndpoint endpoint,
    Operation *cut, bool cutIsLoopReentry, llvm::ArrayRef<ControlFact> facts,
    const CompletionQuery &query) {
  if (!access || !cut || !access->getBlock() || !cut->getBlock())
    return {false, kReuseCutNoCommonScopeReason};
  scf::ForOp reentryLoop;
  // For an `scf.while` the cast gives null, so the walk then gets no re-entry loop even though the
  // cut is a re-entry.
  if (cutIsLoopReentry)
    reentryLoop = dyn_cast_or_null<scf::ForOp>(cut->getParentOp());

  Block *common = findCommonAncestorBlock(access->getBlock(), cut->getBlock());
  if (!common)
    return {false, kReuseCutNoCommonScopeReason};
  Operation *accessAncestor = common->findAncestorOpInBlock(*access);
  Operation *cutAncestor = common->findAncestorOpInBlock(*cut);
  // Equal ancestors mean no order can be read from the block, as when access and cut sit in
  // different arms of one `scf.if`, or are the same operation.
  if (!accessAncestor || !cutAncestor || accessAncestor == cutAncestor ||
      !accessAncestor->isBeforeInBlock(cutAncestor))
    return {false, kReuseCutNotBeforeReason};

  if (query.localQuery) {
    if (endpoint.getCore() != query.destination.getCore())
      return {false, kReuseCutCrossCoreReason};
    // Answered ahead of the bracket check, because this verdict uses no lock scope.
    if (endpoint.getPipe() == kPipeS)
      return {true, kReuseCutScalarReason};
  }
  if (!context.mutexBracketsValid)
    return {false, kReuseCutInvalidBracketsReason};

  AccessLockScopes scopes =
      collectAccessLockScopes(context.lockModel, access, endpoint);

  bool identitiesLoopInvariant = true;
  CompletionState state;
  state.pendingPipes.push_back(endpoint);
  // The walk starts after the access, so it would not meet a release that is the access itself;
  // that release is counted as passed from the start.
  state.latestReleasePassed = access == scopes.latestRelease;
  CompletionWalkQuery walkQuery(context, query);
  walkQuery.latestRelease = scopes.latestRelease;
  walkQuery.cutIdentities = scopes.identities;
  // Shared by pointer, so a change made between walks below is visible to the next walk.
  walkQuery.sharedFacts = &identitiesLoopInvariant;
  walkQuery.facts = facts;
  walkQuery.accessEndpoint = endpoint;
  walkQuery.walk = walkCompletion;
  walkQuery.reentryLoop = reentryLoop;

  // Forward from the access, outward to the common block.
  for (Operation *x = access;;) {
    Block *block = x->getBlock();
    // Inner blocks are walked up to their terminator, the common block only up to the cut's
    // ancestor. For an access in an `scf.if` inside a loop whose yield is the cut, the first walk
    // ends at the `scf.if` yield and the second runs from after the `scf.if` to the loop's yield.
    Operation *to = block == common ? cutAncestor : &block->back();
    state = walkCompletion(walkQuery, x->getNextNode(), to, state);
    if (state.completed)
      return {true, kReuseCutCompletedReason};
    if (block == common)
      break;
    Operation *holder = block->getParentOp();
    if (!holder)
      break;
    // Checked on leaving a loop, before the walk goes on outside it. Once one identity varies with
    // a loop left this way, the flag stays false for every walk further out.
    if (isa<scf::ForOp, scf::WhileOp>(holder))
      for (Value identity : scopes.identities)
        if (context.variesWithLoop(identity, holder))
          identitiesLoopInvariant = false;
    x = holder;
  }
  // Only a local query may look past the cut's ancestor; any other must have completed by here.
  if (!query.localQuery)
    return {false, kReuseCutIncompleteReason};

  // Down from the common block to the destination.
  llvm::SmallVector<Operation *, 4> path;
  // Climbs from the cut, recording one operation per nested block. The path stays empty when the
  // cut lies directly in the common block.
  for (Operation *y = cut; y->getBlock() != common;) {
    Operation *holder = y->getBlock()->getParentOp();
    if (!isa_and_nonnull<scf::IfOp, scf::ForOp, scf::WhileOp>(holder))
      return {false, kReuseCutCyclicDestinationReason};
    path.push_back(y);
    y = holder;
  }
  // Reversed to go from the outermost block inward, each walk covering the operations ahead of the
  // one that leads to the cut and carrying the state on.
  for (Operation *y : llvm::reverse(path)) {
    state = walkCompletion(walkQuery, &y->getBlock()->front(), y, state);
    if (state.completed)
      return {true, kReuseCutLocalCompletedReason};
  }
  // A handoff to the destination pipe is enough here, though not for the non-local queries that
  // returned above.
  if (llvm::is_contained(state.handoffPipes, query.destination))
    return {true, kReuseCutLocalCompletedReason};
  return {false, kReuseCutIncompleteReason};
}

bool mlir::velkir::proveCompletionBeforeLoopReentry(
    SyncProofContext &context, llvm::ArrayRef<Operation *> uses, Operation *op,
    Operation *boundary) {
  // Without a block there is no enclosing loop to check.
  if (!op || !op->getBlock())
    return true;
  for (Operation *loop = op->getParentOp(); loop;
       loop = loop->getParentOp()) {
    if (!isa<scf::ForOp, scf::WhileOp>(loop) ||
        (boundary && !loop->isProperAncestor(boundary)))
      continue;
    Operation *cut = getLoopBodyEnd(loop, op);
    for (Operation *use : uses) {
      std::optional<CoreEndpoint> endpoint = getSynchronizationUseEndpoint(use);
      if (!endpoint)
        continue;
      // Tested after the endpoint, so a use with no queue never fails the proof, while a use
      // outside this loop does.
      if (!loop->isProperAncestor(use) || !cut)
        return false;
      // The entry starts as false, so a lookup of the same key before the proof ends reads as not
      // proved.
      auto [it, inserted] = context.loopReentryReuseCutMemo.try_emplace(
          ReuseCutKey(*endpoint, cut, use), false);
      if (!inserted) {
        if (!it->second)
          return false;
        continue;
      }
      CompletionQuery query;
      // The destination is the use's own queue, since the next iteration issues the same use there
      // again.
      query.destination = *endpoint;
      bool proved = proveReuseCutCompletion(context, use, *endpoint, cut,
                                            /*cutIsLoopReentry=*/true, {},
                                            query)
                        .proved;
      // The proof may have grown the memo: look the entry up again.
      context.loopReentryReuseCutMemo[ReuseCutKey(*endpoint, cut, use)] =
          proved;
      if (!proved)
        return false;
    }
  }
  return true;
}
