//===- CounterEndpointSearch.cpp - endpoints of one counter ---------------===//

#include "transforms/sync/crosscore/CounterEndpointSearch.h"

#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/IntegerRanges.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Calls `visit` with every endpoint below `root` that is not the
/// second-AIV copy of a cube endpoint, in program order.
template <typename Visit>
void forEachEndpoint(CrossCoreSyncModel &model, Operation *root, Visit visit) {
  if (!root)
    return;
  root->walk<WalkOrder::PostOrder>([&](Operation *op) {
    std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op);
    if (!endpoint)
      return;
    // Only cube endpoints are tested for being a copy here, so a vector endpoint reaches `visit`
    // untested; `checkRetainedVersionEndpoints` repeats the test for the endpoints it looks at.
    if (endpoint->coreUnit == kCubeCore &&
        isSecondAivTwin(model, op, *endpoint))
      return;
    visit(op, *endpoint);
  });
}

/// Calls `visit` with every endpoint below `root` that may be on `counter`
/// and is not the second-AIV copy of a cube endpoint, in program order.
template <typename Visit>
void forEachCounterEndpoint(CrossCoreSyncModel &model, Operation *root,
                            Value counter, Visit visit) {
  // A null counter matches nothing, so the collecting functions leave their output lists as they
  // were.
  if (!counter)
    return;
  forEachEndpoint(model, root,
                  [&](Operation *op, const SyncEndpoint &endpoint) {
                    // This is a may-test: an endpoint whose counter is not settled can be listed
                    // for several counters, so being listed does not prove that it is on this one.
                    if (mayCounterBe(model, endpoint.counter, counter))
                      visit(op, endpoint);
                  });
}

/// Moves `start` out of the Buffer lock scopes around it: to the earliest
/// ancestor of their acquires in its block (`forward` false) or to the
/// latest ancestor of their releases.
Operation *leaveLockScopes(CrossCoreSyncModel &model, Operation *start,
                           bool forward) {
  const BufferLockScopeModel &locks = model.context.lockModel;
  Block *block = start->getBlock();
  if (!block)
    return start;
  Operation *boundary = start;
  // The scopes can come in any order, since each one only moves `boundary` further out. With
  // `start` sixth in its block and acquires at positions 4 and 2, the backward result is position
  // 2 whichever scope is seen first.
  for (unsigned index : lookupAccessList(locks.scopesAroundOp, start)) {
    if (index >= locks.lockScopes.size())
      continue;
    const LockScopeRecord &scope = locks.lockScopes[index];
    Operation *edge = forward ? scope.releaseOperation : scope.acquireOperation;
    // The lock operation may sit deeper than `start`, and `isBeforeInBlock` needs two operations
    // of one block, so its ancestor beside `start` is compared. A scope whose edge lies outside
    // this block has no such ancestor and is skipped.
    Operation *ancestor = edge ? block->findAncestorOpInBlock(*edge) : nullptr;
    if (!ancestor || ancestor == start)
      continue;
    bool further = forward ? boundary->isBeforeInBlock(ancestor)
                           : ancestor->isBeforeInBlock(boundary);
    if (further)
      boundary = ancestor;
  }
  return boundary;
}

/// Whether `endpoint` at `op` bounds a version read through `tensor` from
/// `start`: the reader's queue, the same paths, and the publication
/// counter of every resource.
bool fitsBoundingEndpoint(const BoundingEndpointSearch &search,
                          Operation *start, Operation *op,
                          const SyncEndpoint &endpoint, Value tensor) {
  CrossCoreSyncModel &model = search.model;
  if (endpoint.queue() != search.reader)
    return false;
  ControlPredicateAlgebra &conditions = model.conditions;
  PredicateId startCondition = conditions.activationPredicateOf(start);
  PredicateId opCondition = conditions.activationPredicateOf(op);
  // Implication both ways makes the conditions equivalent. One way alone would accept an endpoint
  // that is missing on some path of the read, or one that also runs on paths without the read.
  if (!conditions.implies(startCondition, opCondition) ||
      !conditions.implies(opCondition, startCondition))
    return false;
  // One endpoint has to serve the whole group, so a single resource whose counter is unresolved,
  // or not proven equal to the expected one, rejects it.
  for (const auto &[resource, expected] : search.publicationCounters) {
    Value counter = resolveCounterForTensor(model, endpoint.counter, tensor,
                                            resource, /*depth=*/0);
    if (!counter || !expected || !proveSameCounter(model, counter, expected))
      return false;
  }
  // Equal conditions from an overflowed node table prove nothing.
  return model.checkConditionLimit();
}

/// Whether `op` accesses one of `resources` across the cores.
bool accessesGroup(CrossCoreSyncModel &model, Operation *op,
                   llvm::ArrayRef<Value> resources) {
  // Only accesses recorded for `op` itself are found, not those of operations nested in it, which
  // is why `findBoundingEndpoint` stops at operations with regions.
  auto found = model.accessesByOp.find(op);
  if (found == model.accessesByOp.end())
    return false;
  return llvm::any_of(found->second, [&](const BufferAccess &access) {
    return llvm::is_contained(resources, access.resource);
  });
}

} // namespace

void mlir::velkir::collectCounterWaits(
    CrossCoreSyncModel &model, Operation *root, Value counter,
    llvm::SmallVectorImpl<CounterWaitRef> &cubeWaits,
    llvm::SmallVectorImpl<CounterWaitRef> &vectorWaits) {
  forEachCounterEndpoint(
      model, root, counter, [&](Operation *op, const SyncEndpoint &endpoint) {
        if (!endpoint.isWait)
          return;
        CounterWaitRef ref{op, endpoint.coreUnit, endpoint.pipe};
        (endpoint.coreUnit == kCubeCore ? cubeWaits : vectorWaits)
            .push_back(ref);
      });
}

void mlir::velkir::collectCounterArrivals(
    const llvm::DenseSet<Operation *> &excluded, CrossCoreSyncModel &model,
    Operation *root, Value counter,
    llvm::SmallVectorImpl<Operation *> &arrivals) {
  forEachCounterEndpoint(
      model, root, counter, [&](Operation *op, const SyncEndpoint &endpoint) {
        // The lifecycle check passes the arrivals that end some phase as `excluded`, so what is
        // left are the unmatched ones; on a constant counter these become the primes of the credit
        // check.
        if (!endpoint.isWait && !excluded.contains(op))
          arrivals.push_back(op);
      });
}

Operation *
mlir::velkir::findBoundingEndpoint(const BoundingEndpointSearch &search,
                                   const BoundaryVersion &version,
                                   bool forward) {
  if (version.uses.empty())
    return nullptr;
  const VersionUse &use = forward ? version.uses.back() : version.uses.front();
  Operation *start = forward ? use.last : use.first;
  if (!start || !start->getBlock())
    return nullptr;
  CrossCoreSyncModel &model = search.model;
  // The walk begins outside the lock scopes, but the path conditions are still compared with
  // `start`, the read itself.
  Operation *from = leaveLockScopes(model, start, forward);
  for (Operation *op = forward ? from->getNextNode() : from->getPrevNode(); op;
       op = forward ? op->getNextNode() : op->getPrevNode()) {
    std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op);
    // `isWait != forward` picks the kind: backward (false) needs `isWait` true, a ready wait, and
    // forward (true) needs it false, an arrival. An endpoint of the other kind is no candidate and
    // goes on to the stop tests below.
    if (endpoint && endpoint->coreUnit == version.core &&
        endpoint->isWait != forward &&
        anyCounterMayBe(search.publicationCounters, model, *endpoint) &&
        !isSecondAivTwin(model, op, *endpoint)) {
      // The nearest candidate decides.
      if (fitsBoundingEndpoint(search, start, op, *endpoint, use.tensor))
        return op;
      // Walking on could return a farther endpoint although this nearer one may already act on the
      // publication counter.
      return nullptr;
    }
    if (accessesGroup(model, op, search.resources))
      return nullptr;
    // Both tests above look at `op` alone, so an endpoint or access inside its regions would be
    // passed over unseen.
    if (op->getNumRegions() != 0)
      return nullptr;
  }
  return nullptr;
}

void mlir::velkir::checkRetainedVersionEndpoints(
    const RetainedEndpointCheck &check, Operation *root) {
  CrossCoreSyncModel &model = check.model;
  const OwnershipBoundaryAnalysis &analysis = check.analysis;
  forEachEndpoint(
      model, root, [&](Operation *op, const SyncEndpoint &endpoint) {
        if (endpoint.coreUnit == check.publisherCore ||
            !anyCounterMayBe(check.publicationCounters, model, endpoint) ||
            isSecondAivTwin(model, op, endpoint) ||
            check.matchedEndpoints.contains(op))
          return;
        // Only a free arrival on a fixed counter may stand outside a version.
        bool ok = !endpoint.isWait &&
                  getConstantIntThroughCasts(endpoint.counter).has_value();
        // A wait arrives here with `ok` false, so it is reported even when there are no versions.
        if (!analysis.versions.empty()) {
          for (auto [index, version] : llvm::enumerate(analysis.versions)) {
            if (!ok)
              break;
            // A version counts as retained when it continues from or into another one. The
            // continuation lists may be shorter than `versions`, and a missing entry counts as no
            // continuation.
            bool retained = (index < analysis.predecessors.size() &&
                             !analysis.predecessors[index].empty()) ||
                            (index < analysis.successors.size() &&
                             !analysis.successors[index].empty());
            if (!retained)
              continue;
            for (unsigned position : version.accesses) {
              if (position >= analysis.accesses.size())
                continue;
              Operation *accessOp = analysis.accesses[position].op;
              // No operation properly dominates itself, so without this skip an endpoint that is
              // also recorded as an access would be rejected by its own entry.
              if (accessOp == op)
                continue;
              // The arrival must come before every retained access on all paths to it; one placed
              // between two such accesses fails on the first of them.
              if (!check.dominance.properlyDominates(op, accessOp)) {
                ok = false;
                // This leaves only the loop over positions; the `ok` test at the top of the
                // version loop ends the outer one.
                break;
              }
            }
          }
        }
        // The report stands after both loops, so an endpoint is reported once however many
        // versions it conflicts with.
        if (!ok)
          reportCrossCoreError(model, op, kRetainedExtraEndpointMessage);
      });
}
