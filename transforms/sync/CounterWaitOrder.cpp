//===- CounterWaitOrder.cpp - order of the waits on one counter -----------===//

#include "transforms/sync/CounterWaitOrder.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/IntegerRanges.h"

#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The lock resources of the completed, unguarded scopes around `wait` on
/// its own queue.
llvm::SmallVector<Value, 4> lockResourcesAround(BufferLockScopeModel &locks,
                                                const CounterWaitRef &wait) {
  llvm::SmallVector<Value, 4> resources;
  // A wait with no recorded scopes gives an empty list, which makes the common set empty too.
  auto it = locks.scopesAroundOp.find(wait.op);
  if (it == locks.scopesAroundOp.end())
    return resources;
  for (unsigned index : it->second) {
    if (index >= locks.lockScopes.size())
      continue;
    const LockScopeRecord &scope = locks.lockScopes[index];
    // All conditions must hold together: a lock on another PIPE, one without a release, or a
    // guarded one gives this wait no order.
    if (uint32_t(scope.core) != wait.coreUnit ||
        uint32_t(scope.pipe) != wait.pipe || !scope.releaseOperation ||
        scope.guard || !scope.identity)
      continue;
    Value identity = scope.identity;
    // Other identities, such as block arguments that do not resolve to a constant, are dropped.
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
  // The first wait supplies the candidates and later waits only remove some, so the result follows
  // its scope order. With {A, B} around the first wait and {B, C} around the second, only B
  // remains.
  llvm::SmallVector<Value, 4> common = lockResourcesAround(locks, waits.front());
  for (const CounterWaitRef &wait : waits.drop_front()) {
    if (common.empty())
      break;
    llvm::SmallVector<Value, 4> own = lockResourcesAround(locks, wait);
    // A resource that is not proven equal to one of this wait's locks is removed, so an unproved
    // match counts as a difference.
    llvm::erase_if(common, [&](Value resource) {
      return llvm::none_of(own, [&](Value other) {
        return proofs.proveSameResource(resource, other);
      });
    });
  }
  return common.empty() ? Value() : common.front();
}
