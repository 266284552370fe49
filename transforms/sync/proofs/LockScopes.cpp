//===- LockScopes.cpp - acquire/release pairing of Buffer locks -----------===//

#include "transforms/sync/proofs/LockScopes.h"

#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

void BufferLockScopeModel::fail(Operation *op, llvm::StringRef message) {
  valid = false;
  // A null `op`, such as the parent of a detached block, still leaves the model invalid; there is
  // merely no place to attach the error.
  if (reportFailures && op)
    op->emitOpError(message);
}

namespace {

/// `proveSameResource` on the model, remembered per ordered pair.
bool provesSame(BufferLockScopeModel &model, Value a, Value b) {
  auto [it, inserted] =
      model.sameResourceMemo.try_emplace(std::make_pair(a, b), false);
  if (inserted)
    it->second = model.proveSameResource(a, b);
  return it->second;
}

/// `proveDistinctResources` on the model, remembered per ordered pair.
bool provesDistinct(BufferLockScopeModel &model, Value a, Value b) {
  auto [it, inserted] =
      model.distinctResourceMemo.try_emplace(std::make_pair(a, b), false);
  if (inserted)
    it->second = proveDistinctResources(model, a, b);
  return it->second;
}

/// The integer constant an i1 condition holds (scalars and splats).
std::optional<bool> getConstantCondition(Value condition) {
  APInt value;
  if (!condition || !matchPattern(condition, m_ConstantInt(&value)))
    return std::nullopt;
  // An i1 true is -1 when read as signed, so the test is against zero rather than for equality
  // with 1.
  return !value.isZero();
}

bool isAcquire(Operation *op) {
  return isa<orvvec::GetBufOp, orvcube::GetBufOp>(op);
}

/// The lock operation an `scf.if` guards: an `scf.if` without results and
/// without an else block whose then block holds the lock and its
/// terminator.
Operation *matchGuardedLock(scf::IfOp ifOp) {
  if (ifOp->getNumResults() != 0 || !ifOp.getElseRegion().empty() ||
      ifOp.getThenRegion().empty())
    return nullptr;
  Block &then = ifOp.getThenRegion().front();
  // The two operations are the lock and the `scf.yield`. With one more operation in the block the
  // `scf.if` is not matched, and its blocks are then checked as ordinary nested code.
  if (then.getOperations().size() != 2)
    return nullptr;
  Operation *lock = &then.front();
  return getBufferLockPipe(lock) ? lock : nullptr;
}

/// Whether `op` may run inside a hoisted scope on `scope`'s queue.
bool isAllowedInHoistedScope(Operation *op, const LockScopeRecord &scope) {
  if (auto barrier = dyn_cast<orvvec::SyncPipeOp>(op))
    return scope.core == int32_t(kVectorCore) &&
           int32_t(barrier.getPipe()) == scope.pipe;
  if (auto barrier = dyn_cast<orvcube::SyncPipeOp>(op))
    return scope.core == int32_t(kCubeCore) &&
           int32_t(barrier.getPipe()) == scope.pipe;
  std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op);
  // Operations that run on no queue are admitted only without regions and memory effects.
  // Constants, arithmetic and the loop's own `scf.yield` pass here; an inner loop does not, so a
  // hoisted scope reaches just one loop level down.
  if (!endpoint)
    return op->getNumRegions() == 0 && isMemoryEffectFree(op);
  if (*endpoint != scope.getEndpoint())
    return false;
  return op->getNumRegions() == 0 || isa<VfOp>(op);
}

} // namespace

// A null guard succeeds and appends nothing, so it claims no difference from any held identity.
// After a false result `distinctFrom` may hold part of the conjuncts and must not be used.
bool mlir::velkir::decomposeAcquireGuard(
    BufferLockScopeModel &model, Value guard, Value identity,
    llvm::SmallVectorImpl<Value> &distinctFrom) {
  // The guard is a tree of `arith.andi`; walk it left to right with an
  // explicit stack.
  llvm::SmallVector<Value, 8> pending;
  if (guard)
    pending.push_back(guard);
  // A deep conjunction chain is refused rather than walked forever.
  unsigned visited = 0;
  while (!pending.empty()) {
    if (++visited > 4096)
      return false;
    Value condition = pending.pop_back_val();
    if (std::optional<bool> constant = getConstantCondition(condition)) {
      // A constant false would mean that the acquire never runs, which proves nothing about
      // aliasing; a constant true adds no condition and is dropped.
      if (!*constant)
        return false;
      continue;
    }
    if (auto conjunction = condition.getDefiningOp<arith::AndIOp>()) {
      // The right side is pushed first so that the left one is popped first: `(id != a) && (id !=
      // b)` yields a, then b.
      pending.push_back(conjunction.getRhs());
      pending.push_back(conjunction.getLhs());
      continue;
    }
    auto compare = condition.getDefiningOp<arith::CmpIOp>();
    // Every conjunct has to be an inequality with the identity. Any other condition could skip the
    // acquire although no open scope holds the same Buffer, and the work after it would run
    // without a lock.
    if (!compare || compare.getPredicate() != arith::CmpIPredicate::ne)
      return false;
    if (provesSame(model, compare.getLhs(), identity))
      distinctFrom.push_back(compare.getRhs());
    else if (provesSame(model, compare.getRhs(), identity))
      distinctFrom.push_back(compare.getLhs());
    else
      return false;
  }
  return true;
}

// The scope is opened only after all checks pass. A refused acquire leaves `open` as it was, so
// its release may later be reported as unmatched too.
void mlir::velkir::handleBufferAcquire(BufferLockScopeModel &model,
                                       Operation *acquire, Value guard,
                                       OpenScopeStack &open) {
  std::optional<CoreEndpoint> endpoint = getBufferLockPipe(acquire);
  if (!endpoint || acquire->getNumOperands() == 0)
    return;
  auto mode = acquire->getAttrOfType<IntegerAttr>("mode");
  if (!mode || !mode.getValue().isZero()) {
    model.fail(acquire, kMutexModeMessage);
    return;
  }
  Value identity = acquire->getOperand(0);
  llvm::SmallVector<Value, 4> distinctFrom;
  if (!decomposeAcquireGuard(model, guard, identity, distinctFrom)) {
    model.fail(acquire, kGuardNotDeduplicatingMessage);
    return;
  }
  // A guard may skip the acquire only when the identity equals one already held on this same core
  // and pipe. For `id != a`, an open scope on `a` must therefore exist here, or the skipped case
  // would leave the Buffer unlocked.
  for (Value held : distinctFrom) {
    bool isHeld = llvm::any_of(open, [&](unsigned index) {
      const LockScopeRecord &record = model.lockScopes[index];
      return record.getEndpoint() == *endpoint &&
             provesSame(model, record.identity, held);
    });
    if (!isHeld) {
      model.fail(acquire, kGuardNotHeldMessage);
      return;
    }
  }
  // Scopes of all pipes are compared, not just those of this endpoint. Each held identity must be
  // provably different from the new one or be excluded by the guard; an undecided alias counts as
  // a duplicate.
  for (unsigned index : open) {
    Value heldIdentity = model.lockScopes[index].identity;
    if (provesDistinct(model, identity, heldIdentity))
      continue;
    bool deduplicated = llvm::any_of(distinctFrom, [&](Value value) {
      return provesSame(model, value, heldIdentity);
    });
    if (!deduplicated) {
      model.fail(acquire, kDuplicateIdentityMessage);
      return;
    }
  }
  // The index is taken before `emplace_back`, so it names the record created on the next line.
  open.push_back(model.lockScopes.size());
  LockScopeRecord &record = model.lockScopes.emplace_back();
  record.core = int32_t(endpoint->getCore());
  record.pipe = int32_t(endpoint->getPipe());
  record.acquireOperation = acquire;
  record.identity = identity;
  record.guard = guard;
}

void mlir::velkir::handleBufferRelease(BufferLockScopeModel &model,
                                       Operation *release, Value guard,
                                       OpenScopeStack &open) {
  if (open.empty()) {
    model.fail(release, kReleaseWithoutAcquireMessage);
    return;
  }
  std::optional<CoreEndpoint> endpoint = getBufferLockPipe(release);
  if (!endpoint || release->getNumOperands() == 0)
    return;
  Value identity = release->getOperand(0);
  // The search runs from the innermost scope outward, yet releases need not be nested: with A and
  // B open, releasing A is accepted and leaves B open.
  auto position = llvm::find_if(llvm::reverse(open), [&](unsigned index) {
    const LockScopeRecord &record = model.lockScopes[index];
    return record.getEndpoint() == *endpoint &&
           provesSame(model, record.identity, identity);
  });
  if (position == llvm::reverse(open).end()) {
    model.fail(release, kReleaseMismatchMessage);
    return;
  }
  unsigned index = *position;
  LockScopeRecord &record = model.lockScopes[index];
  // Attributes are uniqued, so this compares the modes by value. The acquire was accepted only
  // with mode zero, hence a release without a mode fails.
  bool sameMode = release->getAttr("mode") ==
                  record.acquireOperation->getAttr("mode");
  // Both locks must run under the same condition. A guarded and an unguarded one never match,
  // since one path would then release what it did not acquire or keep what it did.
  bool sameGuard = guard == record.guard ||
                   (guard && record.guard &&
                    provesSame(model, guard, record.guard));
  if (!sameMode || !sameGuard) {
    model.fail(release, kReleaseMismatchMessage);
    return;
  }
  record.releaseOperation = release;
  // `position` is a reverse iterator, so the entry is looked up again from the front by its index
  // to be erased.
  open.erase(llvm::find(open, index));
}

void mlir::velkir::verifyBufferAcquireRelease(
    BufferLockScopeModel &model, Block &block,
    llvm::ArrayRef<unsigned> enclosing) {
  // The walk works on a copy of the enclosing scopes and must end with exactly the same stack,
  // which is how leftovers are found at the end of the block.
  OpenScopeStack open(enclosing.begin(), enclosing.end());
  for (Operation &operation : block) {
    Operation *op = &operation;

    // A lock, possibly alone under an `scf.if` that guards it.
    Operation *lock = op;
    Value guard;
    if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
      if (Operation *guarded = matchGuardedLock(ifOp)) {
        std::optional<bool> constant =
            getConstantCondition(ifOp.getCondition());
        // A lock under a constant false condition never runs, so the whole `scf.if` is passed
        // over. Under a constant true the guard stays null, which lets the lock pair with an
        // unguarded one.
        if (constant && !*constant)
          continue;
        lock = guarded;
        if (!constant)
          guard = ifOp.getCondition();
      }
    }
    if (getBufferLockPipe(lock)) {
      if (!enclosing.empty())
        model.fail(op, kHoistedNestedSyncMessage);
      else if (isAcquire(lock))
        handleBufferAcquire(model, lock, guard, open);
      else
        handleBufferRelease(model, lock, guard, open);
      continue;
    }

    // Inside a hoisted scope only work of the scope's own queue may run.
    if (!enclosing.empty() &&
        !isAllowedInHoistedScope(op, model.lockScopes[enclosing.front()])) {
      model.fail(op, kHoistedSinglePipeMessage);
      continue;
    }

    // The relation is recorded in both directions. Within a hoisted scope `open` starts with the
    // enclosing indices, so the loop and the operations of its body are all listed.
    for (unsigned index : open) {
      model.lockScopes[index].opsInScope.push_back(op);
      model.scopesAroundOp[op].push_back(index);
    }

    // The body of a `VfOp` is not walked; the operation counts as one piece of work.
    if (isa<VfOp>(op) || op->getNumRegions() == 0)
      continue;
    // With nothing held, each nested block is checked on its own, so a scope opened in it must
    // also be closed in it.
    if (open.empty()) {
      for (Region &region : op->getRegions())
        for (Block &nested : region)
          verifyBufferAcquireRelease(model, nested, {});
      continue;
    }
    auto loop = dyn_cast<scf::ForOp>(op);
    // A scope may stay held only around an `scf.for` proven to run at least once; branches, other
    // loops and possibly empty loops are refused.
    if (!loop || !isLoopProvablyEntered(loop)) {
      model.fail(op, kScopeCrossesControlFlowMessage);
      continue;
    }
    OpenScopeStack around = open;
    for (Region &region : op->getRegions())
      for (Block &nested : region)
        verifyBufferAcquireRelease(model, nested, around);
  }
  if (!llvm::equal(open, enclosing)) {
    // The innermost scope still open is the one blamed, at its acquire.
    Operation *where = open.empty()
                           ? block.getParentOp()
                           : model.lockScopes[open.back()].acquireOperation;
    model.fail(where, kAcquireWithoutReleaseMessage);
  }
}

bool mlir::velkir::verifyFunctionBufferAcquireRelease(
    BufferLockScopeModel &model, Operation *function) {
  // Only the flag is reset; scopes recorded earlier would stay. Each block starts with no open
  // scope, so none can span two blocks.
  model.valid = true;
  if (function->getNumRegions() != 0)
    for (Block &block : function->getRegion(0))
      verifyBufferAcquireRelease(model, block, {});
  return model.valid;
}
