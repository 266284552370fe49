//===- CounterWaitOrder.cpp - order of the waits on one counter -----------===//

#include "transforms/sync/crosscore/CounterWaitOrder.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/LockScopes.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"

#include "mlir/Interfaces/ControlFlowInterfaces.h"

#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The lock resources of the completed, unguarded scopes around `wait` on
/// its own queue.
llvm::SmallVector<Value, 4> lockResourcesAround(BufferLockScopeModel &locks,
                                                const CounterWaitRef &wait) {
  llvm::SmallVector<Value, 4> resources;
  auto it = locks.scopesAroundOp.find(wait.op);
  if (it == locks.scopesAroundOp.end())
    return resources;
  for (unsigned index : it->second) {
    if (index >= locks.lockScopes.size())
      continue;
    const LockScopeRecord &scope = locks.lockScopes[index];
    if (uint32_t(scope.core) != wait.coreUnit ||
        uint32_t(scope.pipe) != wait.pipe || !scope.releaseOperation ||
        scope.guard || !scope.identity)
      continue;
    Value identity = scope.identity;
    if (identity.getDefiningOp<BufferResourceOp>() ||
        identity.getDefiningOp<SyncMutexResourceOp>() ||
        getConstantIntThroughCasts(identity))
      resources.push_back(identity);
  }
  return resources;
}

} // namespace

Value mlir::velkir::findCommonLockResource(
    BufferLockScopeModel &locks, SyncProofState &proofs,
    llvm::ArrayRef<CounterWaitRef> waits) {
  if (waits.empty())
    return Value();
  llvm::SmallVector<Value, 4> common = lockResourcesAround(locks, waits.front());
  for (const CounterWaitRef &wait : waits.drop_front()) {
    if (common.empty())
      break;
    llvm::SmallVector<Value, 4> own = lockResourcesAround(locks, wait);
    llvm::erase_if(common, [&](Value resource) {
      return llvm::none_of(own, [&](Value other) {
        return proofs.proveSameResource(resource, other);
      });
    });
  }
  return common.empty() ? Value() : common.front();
}

namespace {

/// Whether the waits `earlier` and `later` of one core on one counter are
/// ordered locally.
bool areWaitsOrdered(CrossCoreSyncModel &model, BufferLockScopeModel &locks,
                     Operation *function, const CounterWaitRef &earlier,
                     const CounterWaitRef &later) {
  if (earlier.coreUnit == later.coreUnit && earlier.pipe == later.pipe)
    return true;
  CounterWaitRef pair[] = {earlier, later};
  if (findCommonLockResource(locks, model.context, pair))
    return true;
  Operation *earlierAnchor =
      findCommonSequentialScope(function, {earlier.op}).earliest;
  Operation *laterAnchor =
      findCommonSequentialScope(function, {later.op}).earliest;
  if (earlierAnchor && laterAnchor &&
      insideMutuallyExclusiveRegions(earlierAnchor, laterAnchor) &&
      proveCompletionBeforeLoopReentry(model.context, {earlier.op},
                                       earlierAnchor, laterAnchor) &&
      proveCompletionBeforeLoopReentry(model.context, {later.op}, laterAnchor,
                                       earlierAnchor))
    return true;
  CompletionQuery query;
  query.destination = CoreEndpoint(later.coreUnit, later.pipe);
  query.localQuery = earlier.coreUnit == later.coreUnit;
  return proveReuseCutCompletion(model.context, earlier.op,
                                 CoreEndpoint(earlier.coreUnit, earlier.pipe),
                                 later.op, /*cutIsLoopReentry=*/false, {},
                                 query)
             .proved &&
         proveCompletionBeforeLoopReentry(model.context, {later.op},
                                          earlier.op, later.op);
}

/// Whether the waits of one core on one counter are ordered; reports the
/// first unordered one.
bool areWaitListOrdered(CrossCoreSyncModel &model, BufferLockScopeModel &locks,
                        Operation *function,
                        llvm::ArrayRef<CounterWaitRef> waits) {
  if (llvm::all_of(waits, [&](const CounterWaitRef &wait) {
        return wait.coreUnit == waits.front().coreUnit &&
               wait.pipe == waits.front().pipe;
      }))
    return true;
  if (findCommonLockResource(locks, model.context, waits))
    return true;
  for (size_t i = 1; i < waits.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (!model.consumePairStep())
        return false;
      if (!areWaitsOrdered(model, locks, function, waits[j], waits[i])) {
        reportCrossCoreError(model, waits[i].op,
                             kUnorderedCounterWaitsMessage);
        return false;
      }
    }
  }
  return true;
}

} // namespace

bool mlir::velkir::verifyCounterWaitOrder(
    CrossCoreSyncModel &model, Operation *function,
    const llvm::MapVector<Value, Value> &resourceCounters) {
  // Only the scopes of the pairing are read here. The model's context
  // paired the acquires and releases of its function when it was built;
  // without launch bounds that pairing is the one a fresh model makes, so a
  // valid one is taken as it is. Otherwise the pairing is redone here, to
  // report its errors.
  BufferLockScopeModel &built = model.context.lockModel;
  BufferLockScopeModel fresh;
  BufferLockScopeModel *locks = &built;
  if (function != model.getFunction() || !model.context.mutexBracketsValid ||
      !built.valid || built.firstEngine.getLaunchBounds()) {
    locks = &fresh;
    fresh.reportFailures = true;
    if (!verifyFunctionBufferAcquireRelease(fresh, function)) {
      model.ok = false;
      return false;
    }
  }
  for (Value counter : collectDistinctCounters(model, resourceCounters)) {
    llvm::SmallVector<CounterWaitRef> cubeWaits, vectorWaits;
    collectCounterWaits(model, function, counter, cubeWaits, vectorWaits);
    if (!areWaitListOrdered(model, *locks, function, cubeWaits) ||
        !areWaitListOrdered(model, *locks, function, vectorWaits))
      return false;
  }
  return true;
}
