//===- CompletionWalk.cpp - follow an access's pipe work to completion ----===//

#include "transforms/sync/proofs/CompletionWalk.h"

#include "transforms/sync/proofs/IntegerRanges.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"

#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

template <typename T>
void appendUnique(llvm::SmallVectorImpl<T> &list, const T &element) {
  if (!llvm::is_contained(list, element))
    list.push_back(element);
}

// Keeps the elements of `a` that `b` also holds, in the order of `a`.
template <typename T>
llvm::SmallVector<T, 6> intersect(llvm::ArrayRef<T> a, llvm::ArrayRef<T> b) {
  llvm::SmallVector<T, 6> kept;
  for (const T &element : a)
    if (llvm::is_contained(b, element))
      kept.push_back(element);
  return kept;
}

/// Whether the barrier `op` completes the work pending on `pending`.
bool completesPending(Operation *op, CoreEndpoint pending,
                      const CompletionQuery &query) {
  if (!completesPipe(op, pending))
    return false;
  // A local query asks about one destination queue, so a barrier on some other pending pipe does
  // not answer it unless it covers all pipes. The dereference is valid because `completesPipe`
  // already found a barrier pipe for this core.
  return !query.localQuery || pending == query.destination ||
         *getBarrierPipe(op, pending.getCore()) == kPipeAll;
}

/// The walk of one nested block, from its first operation up to its
/// terminator.
CompletionState walkBlock(CompletionWalkQuery &query, Block &block,
                          const CompletionState &state) {
  if (block.empty())
    return state;
  // The terminator is the exclusive end of the walk; a block without one is walked to its last
  // operation because the end is then null.
  Operation *terminator =
      block.back().hasTrait<OpTrait::IsTerminator>() ? &block.back() : nullptr;
  return query.walk(query, &block.front(), terminator, state);
}

bool isLoopEntered(SyncProofContext &context, scf::ForOp loop) {
  // The answer is computed once per loop and kept in the context, since walks for different
  // accesses can meet the same loop.
  auto [it, inserted] = context.loopEnteredMemo.try_emplace(loop, false);
  if (inserted)
    it->second = isLoopProvablyEntered(loop);
  return it->second;
}

/// Whether the re-entry loop runs its iterations in ascending order from a
/// non-negative start, so that a guard holding on every non-final iteration
/// is taken before each re-entry.
bool hasAscendingIterations(scf::ForOp loop) {
  std::optional<int64_t> lower = getConstantIntThroughCasts(loop.getLowerBound());
  std::optional<int64_t> step = getConstantIntThroughCasts(loop.getStep());
  // Both bounds must be known constants: a loop from 0 by 1 qualifies, one whose start is known
  // only at run time does not.
  return lower && *lower >= 0 && step && *step > 0;
}

void visitIf(CompletionWalkQuery &query, scf::IfOp ifOp,
             CompletionState &state) {
  std::optional<bool> known = evaluateUnderControlFacts(
      query.context.walkEngine, ifOp.getCondition(), query.facts, 0, nullptr);
  // With the condition decided by the control facts, just the taken branch is walked. A missing
  // else region leaves the state unchanged.
  if (known) {
    Region &taken = *known ? ifOp.getThenRegion() : ifOp.getElseRegion();
    if (!taken.empty())
      state = walkBlock(query, taken.front(), state);
    return;
  }
  CompletionState thenState =
      ifOp.getThenRegion().empty()
          ? state
          : walkBlock(query, ifOp.getThenRegion().front(), state);
  // Reaching the access again means the current iteration was not the final one, so a guard that
  // holds on all non-final iterations was taken and the else path need not be considered.
  if (query.reentryLoop && hasAscendingIterations(query.reentryLoop) &&
      holdsOnEveryNonFinalIteration(ifOp.getCondition(), query.reentryLoop,
                                    0)) {
    state = std::move(thenState);
    return;
  }
  CompletionState elseState =
      ifOp.getElseRegion().empty()
          ? state
          : walkBlock(query, ifOp.getElseRegion().front(), state);
  if (thenState.completed && elseState.completed) {
    state.completed = true;
    return;
  }
  // If one branch completed, the meet yields the state of the other, so the walk goes on for the
  // path that still has work pending.
  state = meetCompletionStates(thenState, elseState);
}

} // namespace

std::optional<uint32_t> mlir::velkir::getBarrierPipe(Operation *op,
                                                     uint32_t core) {
  // The core selects the dialect whose barriers count, so a vector barrier does not complete a
  // cube pipe, nor the reverse.
  if (core == kCubeCore) {
    if (isa<orvcube::SyncAllOp>(op))
      return kPipeAll;
    if (auto barrier = dyn_cast<orvcube::SyncPipeOp>(op))
      return uint32_t(barrier.getPipe());
    return std::nullopt;
  }
  if (isa<orvvec::SyncAllOp>(op))
    return kPipeAll;
  if (auto barrier = dyn_cast<orvvec::SyncPipeOp>(op))
    return uint32_t(barrier.getPipe());
  return std::nullopt;
}

bool mlir::velkir::completesPipe(Operation *op, CoreEndpoint endpoint) {
  std::optional<uint32_t> pipe = getBarrierPipe(op, endpoint.getCore());
  return pipe && (*pipe == kPipeAll || *pipe == endpoint.getPipe());
}

bool CompletionWalkQuery::containsEqualResource(llvm::ArrayRef<Value> values,
                                                Value target) {
  // Asks for a match under the query's control facts instead of comparing values. Shared facts are
  // used only when the pointer is set and its flag is true.
  return findEqualResourceAccess(context, values, target,
                                 sharedFacts && *sharedFacts, facts,
                                 query.iterationFacts, &comparisons)
      .has_value();
}

CompletionState mlir::velkir::meetCompletionStates(const CompletionState &a,
                                                   const CompletionState &b) {
  // A completed path needs nothing more, so the other path alone decides what remains.
  if (a.completed)
    return b;
  if (b.completed)
    return a;
  CompletionState met;
  // Past the join only what both paths established may be relied on: pending pipes {A, B} and {B,
  // C} leave {B}.
  met.pendingPipes = intersect<CoreEndpoint>(a.pendingPipes, b.pendingPipes);
  met.handoffReleases = intersect<Value>(a.handoffReleases, b.handoffReleases);
  met.handoffPipes = intersect<CoreEndpoint>(a.handoffPipes, b.handoffPipes);
  met.ownReleases = intersect<Value>(a.ownReleases, b.ownReleases);
  met.completed = false;
  met.latestReleasePassed = a.latestReleasePassed && b.latestReleasePassed;
  return met;
}

// Walks from `from` up to but not including `to`, or to the end of the block when `to` is null. As
// an example, a local query's access on queue A releases R, B acquires R and releases S, and C
// acquires S: B and then C become pending, and the query completes at that last acquire if C is
// its destination.
CompletionState mlir::velkir::walkCompletion(CompletionWalkQuery &query,
                                             Operation *from, Operation *to,
                                             CompletionState state) {
  SyncProofContext &context = query.context;
  const CompletionQuery &question = query.query;
  for (Operation *op = from; op && op != to && !state.completed;
       op = op->getNextNode()) {
    // Barriers.
    for (CoreEndpoint pending : state.pendingPipes)
      if (completesPending(op, pending, question))
        state.completed = true;
    if (state.completed)
      return state;

    // From here on, acquiring one of the cut identities counts as a hand-off.
    if (op == query.latestRelease)
      state.latestReleasePassed = true;

    // Acquisitions that hand the access's resources on.
    if (LockScopeRecord *record = context.lockScopeByAcquire.lookup(op)) {
      Value identity = record->identity;
      CoreEndpoint endpoint = record->getEndpoint();
      bool inOwn = query.containsEqualResource(state.ownReleases, identity);
      bool inHandoff =
          query.containsEqualResource(state.handoffReleases, identity);
      bool inCut = state.latestReleasePassed &&
                   query.containsEqualResource(query.cutIdentities, identity);
      // Taking back an own or cut resource on the access's queue hands nothing on, so another
      // queue is required. A resource released by a queue already in the chain counts on any
      // queue.
      if (((inOwn || inCut) && endpoint != query.accessEndpoint) ||
          inHandoff) {
        appendUnique(state.pendingPipes, endpoint);
        appendUnique(state.handoffPipes, endpoint);
      }
      if (question.localQuery &&
          llvm::is_contained(state.handoffPipes, question.destination)) {
        state.completed = true;
        return state;
      }
    }

    // Releases that may be handed on.
    if (LockScopeRecord *record = context.lockScopeByRelease.lookup(op)) {
      CoreEndpoint endpoint = record->getEndpoint();
      // A guarded release may not run, so it cannot be relied on to hand the resource on.
      if (question.localQuery && !record->guard &&
          endpoint == query.accessEndpoint)
        appendUnique(state.ownReleases, record->identity);
      // A queue that received the work passes it on with its releases, which is what makes the
      // chain transitive.
      if (llvm::is_contained(state.handoffPipes, endpoint))
        appendUnique(state.handoffReleases, record->identity);
    }

    // Structured control flow.
    if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
      visitIf(query, ifOp, state);
    } else if (auto forOp = dyn_cast<scf::ForOp>(op);
               forOp && !forOp.getRegion().empty()) {
      CompletionState body =
          walkBlock(query, forOp.getRegion().front(), state);
      // The body is walked once. If the loop might run zero times, the result must also hold for
      // skipping it, so a body that completes the work then leaves `state` as it was.
      state = isLoopEntered(context, forOp) ? std::move(body)
                                            : meetCompletionStates(state, body);
    } else if (auto whileOp = dyn_cast<scf::WhileOp>(op)) {
      // The before region runs at least once, while the after region may not run at all and so
      // contributes nothing.
      if (!whileOp.getBefore().empty())
        state = walkBlock(query, whileOp.getBefore().front(), state);
    }
  }
  return state;
}
