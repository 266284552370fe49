//===- OptimizeBufferSyncPass.cpp - fewer generated Buffer locks ---------===//
//
// Reduces the Buffer lock traffic the automatic synchronization generated
// for a function, working on lock scopes (a generated `get_buf` and its
// matching `release_buf` on one PIPE for one resource) as the pairing
// verifier records them. Three rewrites, in this order:
//
//   1. Coalescing: two groups of generated scopes that follow each other in
//      one block, on one core and PIPE and over provably the same resources
//      in the same order, separated only by side-effect-free operations and
//      generated completions of that PIPE, become one group: the releases of
//      the first and the acquires of the second go.
//   2. Loop hoisting: a group that is the whole synchronized body of an
//      `scf.for` that surely runs moves out of the loop, its acquires before
//      it and its releases after it.
//   3. Completion hoisting: a generated completion at the start of the body
//      of an `scf.for` that surely runs moves before the loop when the
//      coverage proof still holds with it there (a trial; a failed one is
//      undone silently).
//
// The function must carry a fresh fingerprint and verified coverage before;
// coverage is proved again at the end, and only then is the fingerprint
// renewed. A failure after the rewrites keeps them and the old fingerprint,
// which then no longer matches: every later pass refuses the function.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/insert/TrialDiagnostics.h"
#include "transforms/sync/proofs/LockScopes.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Dominance.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <memory>
#include <optional>

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_OPTIMIZEBUFFERSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Lock scopes by their acquire.
using ScopeOfAcquire = llvm::DenseMap<Operation *, const LockScopeRecord *>;

/// A run of properly nested generated lock scopes on one PIPE around one
/// synchronized body. `releases[i]` releases `acquires[i]`; the releases
/// stand in the block in reverse list order, so `releases.front()` is the
/// last operation of the group.
struct LockScopeGroup {
  CoreEndpoint endpoint;
  SmallVector<Operation *, 6> acquires;
  SmallVector<Operation *, 6> releases;
  SmallVector<Value, 6> resources;
};

/// An operation that neither synchronizes, accesses memory nor holds code:
/// an index computation or a constant.
bool isSyncTransparentOp(Operation *op) {
  return op->getNumRegions() == 0 &&
         !op->hasTrait<OpTrait::IsTerminator>() && !getOpCoreAndPipe(op) &&
         isMemoryEffectFree(op);
}

bool isGeneratedCompletion(Operation *op) {
  return isa<orvvec::SyncPipeOp, orvcube::SyncPipeOp>(op) &&
         op->getAttr(attr::kBufferGeneratedCompletion);
}

/// Whether `op` is a generated completion of the PIPE of `endpoint`.
bool isGeneratedCompletionOn(Operation *op, CoreEndpoint endpoint) {
  if (!op->getAttr(attr::kBufferGeneratedCompletion))
    return false;
  if (auto barrier = dyn_cast<orvvec::SyncPipeOp>(op))
    return endpoint.getCore() == kVectorCore &&
           uint32_t(barrier.getPipe()) == endpoint.getPipe();
  if (auto barrier = dyn_cast<orvcube::SyncPipeOp>(op))
    return endpoint.getCore() == kCubeCore &&
           uint32_t(barrier.getPipe()) == endpoint.getPipe();
  return false;
}

/// Whether `op` may stand between or around the scopes of a group on
/// `endpoint` without being part of its body.
bool isGroupFiller(Operation *op, CoreEndpoint endpoint) {
  return isGeneratedCompletionOn(op, endpoint) || isSyncTransparentOp(op);
}

/// A fresh lock model of `function` that reports its failures.
std::unique_ptr<BufferLockScopeModel> buildLockModel(Operation *function) {
  auto model = std::make_unique<BufferLockScopeModel>();
  model->reportFailures = true;
  verifyFunctionBufferAcquireRelease(*model, function);
  return model;
}

void fillScopeOfAcquire(ScopeOfAcquire &scopeOfAcquire,
                        const BufferLockScopeModel &model) {
  scopeOfAcquire.clear();
  for (const LockScopeRecord &scope : model.lockScopes)
    scopeOfAcquire[scope.acquireOperation] = &scope;
}

/// The group that starts at `start`, or none.
std::optional<LockScopeGroup>
matchLockScopeGroup(Operation *start, const ScopeOfAcquire &scopeOfAcquire) {
  auto first = scopeOfAcquire.find(start);
  if (first == scopeOfAcquire.end())
    return std::nullopt;
  LockScopeGroup group;
  group.endpoint = first->second->getEndpoint();

  // The acquires: one bad scope spoils the whole match.
  Operation *op = start;
  for (auto it = first; it != scopeOfAcquire.end();
       it = op ? scopeOfAcquire.find(op) : scopeOfAcquire.end()) {
    const LockScopeRecord &scope = *it->second;
    if (scope.guard || !scope.releaseOperation ||
        !scope.acquireOperation->getAttr(attr::kBufferGeneratedSync) ||
        !scope.releaseOperation->getAttr(attr::kBufferGeneratedSync) ||
        scope.getEndpoint() != group.endpoint)
      return std::nullopt;
    group.acquires.push_back(scope.acquireOperation);
    group.releases.push_back(scope.releaseOperation);
    group.resources.push_back(scope.identity);
    op = op->getNextNode();
  }

  // The body, then the releases innermost first.
  bool sawOwnPipe = false;
  for (; op; op = op->getNextNode()) {
    if (op == group.releases.back()) {
      if (!sawOwnPipe)
        return std::nullopt;
      for (Operation *release : llvm::reverse(group.releases)) {
        if (op != release)
          return std::nullopt;
        op = op->getNextNode();
      }
      return group;
    }
    if (getBufferLockPipe(op))
      return std::nullopt;
    if (std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op)) {
      if (*endpoint != group.endpoint ||
          (op->getNumRegions() != 0 && !isa<VfOp>(op)))
        return std::nullopt;
      sawOwnPipe = true;
      continue;
    }
    if (!isGroupFiller(op, group.endpoint))
      return std::nullopt;
  }
  return std::nullopt;
}

/// The blocks coalescing scans: inner blocks before the blocks of the
/// operations that hold them, the body of `function` last; nothing inside a
/// `velkir.vf`.
SmallVector<Block *> collectSyncBlocks(Operation *function) {
  SmallVector<Block *> blocks;
  function->walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (isa<VfOp>(op) || op->getParentOfType<VfOp>())
      return;
    for (Region &region : op->getRegions())
      for (Block &block : region)
        blocks.push_back(&block);
  });
  return blocks;
}

/// Whether `base` and `next` lock provably the same resources in the same
/// order on the same queue.
bool areCompatibleGroups(SyncProofContext &proofs, const LockScopeGroup &base,
                         const LockScopeGroup &next) {
  if (base.endpoint != next.endpoint ||
      base.resources.size() != next.resources.size())
    return false;
  IterationFacts noIterationFacts;
  for (auto [a, b] : llvm::zip_equal(base.resources, next.resources))
    if (!proveResourceAccessEqualityCached(proofs, a, b, /*sharedFacts=*/true,
                                           /*facts=*/{}, noIterationFacts))
      return false;
  return true;
}

/// Whether only fillers stand between the end of `base` and the start of
/// `next`.
bool areAdjacentGroups(const LockScopeGroup &base,
                       const LockScopeGroup &next) {
  Operation *op = base.releases.front()->getNextNode();
  for (; op && op != next.acquires.front(); op = op->getNextNode())
    if (!isGroupFiller(op, base.endpoint))
      return false;
  return op != nullptr;
}

/// Coalesces the groups of `block`; returns whether any were.
bool coalesceBlock(Block &block, const ScopeOfAcquire &scopeOfAcquire,
                   SyncProofContext &proofs) {
  SmallVector<LockScopeGroup> groups;
  for (Operation *op = block.empty() ? nullptr : &block.front(); op;) {
    if (std::optional<LockScopeGroup> group =
            matchLockScopeGroup(op, scopeOfAcquire)) {
      op = group->releases.front()->getNextNode();
      groups.push_back(std::move(*group));
    } else {
      op = op->getNextNode();
    }
  }
  if (groups.empty())
    return false;

  bool changed = false;
  LockScopeGroup *base = &groups.front();
  for (LockScopeGroup &next : llvm::drop_begin(groups)) {
    if (!areCompatibleGroups(proofs, *base, next) ||
        !areAdjacentGroups(*base, next)) {
      base = &next;
      continue;
    }
    for (Operation *release : base->releases)
      release->erase();
    for (Operation *acquire : next.acquires)
      acquire->erase();
    base->releases = next.releases;
    changed = true;
  }
  return changed;
}

/// Moves the group that forms the whole synchronized body of `loop` out of
/// it, when the loop surely runs and the group's resources are defined
/// before it; returns whether it moved.
bool hoistLoopScopeGroup(scf::ForOp loop, const ScopeOfAcquire &scopeOfAcquire,
                         DominanceInfo &dominance) {
  if (!isLoopProvablyEntered(loop))
    return false;
  Block *body = loop.getBody();
  auto start = llvm::find_if(*body, [](Operation &op) {
    return !isSyncTransparentOp(&op) && !isGeneratedCompletion(&op);
  });
  if (start == body->end())
    return false;
  std::optional<LockScopeGroup> group =
      matchLockScopeGroup(&*start, scopeOfAcquire);
  if (!group)
    return false;
  auto isFiller = [&](Operation &op) {
    return isGroupFiller(&op, group->endpoint);
  };
  if (!std::all_of(body->begin(), start, isFiller))
    return false;
  if (!llvm::all_of(group->resources, [&](Value resource) {
        return dominance.properlyDominates(resource, loop);
      }))
    return false;
  Operation *terminator = body->getTerminator();
  if (!std::all_of(std::next(group->releases.front()->getIterator()),
                   terminator->getIterator(), isFiller))
    return false;

  for (Operation *acquire : group->acquires)
    acquire->moveBefore(loop);
  Operation *previous = loop;
  for (Operation *release : llvm::reverse(group->releases)) {
    release->moveAfter(previous);
    previous = release;
  }
  return true;
}

/// Whether only side-effect-free operations stand before `completion` on
/// its way up through `scf.if` operations to the body of `loop`.
bool isAtLoopBodyStart(Operation *completion, scf::ForOp loop) {
  for (Operation *op = completion;;) {
    for (Operation *before = op->getPrevNode(); before;
         before = before->getPrevNode())
      if (!isSyncTransparentOp(before))
        return false;
    Operation *parent = op->getParentOp();
    if (parent == loop)
      return true;
    if (!isa_and_nonnull<scf::IfOp>(parent))
      return false;
    op = parent;
  }
}

struct OptimizeBufferSyncPass
    : public velkir::impl::OptimizeBufferSyncPassBase<OptimizeBufferSyncPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (!hasBufferAutoSync(function))
      return markAllAnalysesPreserved();
    if (failed(checkFreshSyncCoverage(function, getAnalysisManager())))
      return signalPassFailure();

    // Coalescing.
    std::unique_ptr<BufferLockScopeModel> model = buildLockModel(function);
    if (!model->valid)
      return signalPassFailure();
    ScopeOfAcquire scopeOfAcquire;
    fillScopeOfAcquire(scopeOfAcquire, *model);
    bool changed = false;
    {
      SyncProofContext proofs;
      for (Block *block : collectSyncBlocks(function))
        changed |= coalesceBlock(*block, scopeOfAcquire, proofs);
    }

    // Loop hoisting, inner loops first.
    model = buildLockModel(function);
    if (!model->valid)
      return signalPassFailure();
    fillScopeOfAcquire(scopeOfAcquire, *model);
    SmallVector<scf::ForOp> loops;
    function->walk<WalkOrder::PostOrder>(
        [&](scf::ForOp loop) { loops.push_back(loop); });
    DominanceInfo dominance(function);
    for (scf::ForOp loop : loops)
      changed |= hoistLoopScopeGroup(loop, scopeOfAcquire, dominance);

    changed |= hoistCompletions(function);

    // Nothing moved: the function is the one proven and fingerprinted on
    // entry.
    if (!changed)
      return markAllAnalysesPreserved();
    if (failed(proveAndStampSyncCoverage(function, getAnalysisManager())))
      return signalPassFailure();
    markAnalysesPreserved<SyncSnapshotAnalysis>();
  }

  /// Tries to move every generated completion at the start of the body of a
  /// loop that surely runs before the loop, keeping the moves under which
  /// coverage still verifies; returns whether one was kept.
  bool hoistCompletions(func::FuncOp function) {
    SmallVector<Operation *> completions;
    function->walk<WalkOrder::PostOrder>([&](Operation *op) {
      if (isGeneratedCompletion(op))
        completions.push_back(op);
    });
    unsigned trials = 0;
    bool moved = false;
    for (Operation *completion : completions) {
      auto loop = completion->getParentOfType<scf::ForOp>();
      if (!loop || !function->isProperAncestor(loop) ||
          !isLoopProvablyEntered(loop) || !isAtLoopBodyStart(completion, loop))
        continue;
      Operation *next = completion->getNextNode();
      if (!next)
        continue;
      if (trials == kMaxTrialVerificationsPerRun)
        return moved;
      ++trials;
      completion->moveBefore(loop);
      if (verifyBufferSyncCoverageQuietly(function))
        moved = true;
      else
        completion->moveBefore(next);
    }
    return moved;
  }
};

} // namespace
