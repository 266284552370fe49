//===- EliminateBufferSyncPass.cpp - drop redundant generated locks -------===//
//
// Removes generated Buffer lock scopes (tickets: a generated `get_buf` and
// its matching `release_buf`) that other lock scopes make unnecessary. A
// cheap structural rule proposes candidates: an unconditional generated
// scope outside every loop, over a resource no loop accesses, each of whose
// PIPE operations another unconditional scope on the same queue also
// encloses. A removal is kept only when the full coverage proof still holds
// without the tickets; a failed proof puts them back and retries without
// the candidates over the resource the proof failed on. Candidates go in
// batches, one per sweep; each sweep works on a fresh lock model, and a
// scope is proposed at most once per run.
//
// While a trial runs, the detached tickets are no users of their identity
// values, so no walk over those values' users meets an operation outside
// the function; putting a ticket back restores its operand and position,
// leaving the function as it was.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/insert/TrialDiagnostics.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/LockScopes.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <optional>

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_ELIMINATEBUFFERSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// One proposed removal.
struct RedundantTicketCandidate {
  Operation *acquire = nullptr;
  Operation *release = nullptr;
  /// The resource roots the scope's identity may denote.
  SmallVector<Value, 6> resources;
};

/// A ticket unlinked for a trial: where it stood and what it used.
struct DetachedTicket {
  Operation *op = nullptr;
  Block *block = nullptr;
  /// The operation that followed it; null when it was the block's last.
  Operation *next = nullptr;
  SmallVector<Value, 1> operands;
};

/// Whether an `scf.for` or `scf.while` lies between `op` and `function`.
bool isInsideLoop(Operation *op, Operation *function) {
  for (Operation *parent = op->getParentOp(); parent && parent != function;
       parent = parent->getParentOp())
    if (isa<scf::ForOp, scf::WhileOp>(parent))
      return true;
  return false;
}

/// The resource roots some PIPE operation inside a loop reads or writes.
llvm::DenseSet<Value> collectLoopAccessedResources(Operation *function) {
  llvm::DenseSet<Value> resources;
  SmallVector<Value, 6> declarations;
  function->walk<WalkOrder::PostOrder>([&](Operation *op) {
    if (op->getParentOfType<VfOp>() || !getOpCoreAndPipe(op) ||
        !isInsideLoop(op, function))
      return;
    for (Value operand : op->getOperands()) {
      if (!isa<velkir::TensorType>(operand.getType()))
        continue;
      TensorOperandEffects effects = getTensorOperandEffects(op, operand);
      if (!effects.reads && !effects.writes)
        continue;
      declarations.clear();
      if (collectBufferDeclarations(operand, declarations))
        resources.insert(declarations.begin(), declarations.end());
    }
  });
  return resources;
}

/// Whether the scope at `position` of `model` can stand in for `candidate`
/// around an operation: another unconditional scope on the same queue that
/// is not itself proposed in this sweep.
bool isAlternativeCoveringScope(
    const BufferLockScopeModel &model, const LockScopeRecord &candidate,
    const llvm::SmallPtrSetImpl<Operation *> &selectedAcquires,
    unsigned position) {
  if (position >= model.lockScopes.size())
    return false;
  const LockScopeRecord &other = model.lockScopes[position];
  return other.acquireOperation != candidate.acquireOperation &&
         !selectedAcquires.contains(other.acquireOperation) && !other.guard &&
         other.getEndpoint() == candidate.getEndpoint();
}

/// Whether every PIPE operation inside `scope` (at least one) is also
/// enclosed by an alternative covering scope.
bool isCoveredByAlternatives(
    const BufferLockScopeModel &model, const LockScopeRecord &scope,
    const llvm::SmallPtrSetImpl<Operation *> &selectedAcquires) {
  bool sawPipeOp = false;
  for (Operation *op : scope.opsInScope) {
    if (!getOpCoreAndPipe(op))
      continue;
    sawPipeOp = true;
    auto around = model.scopesAroundOp.find(op);
    if (around == model.scopesAroundOp.end() ||
        !llvm::any_of(around->second, [&](unsigned position) {
          return isAlternativeCoveringScope(model, scope, selectedAcquires,
                                            position);
        }))
      return false;
  }
  return sawPipeOp;
}

void detachTicket(Operation *op, SmallVectorImpl<DetachedTicket> &detached) {
  DetachedTicket &ticket = detached.emplace_back();
  ticket.op = op;
  ticket.block = op->getBlock();
  ticket.next = op->getNextNode();
  ticket.operands.assign(op->operand_begin(), op->operand_end());
  op->remove();
  op->dropAllReferences();
}

/// Puts the tickets back, the last detached first, so that every ticket
/// finds the follower it had.
void restoreTickets(ArrayRef<DetachedTicket> detached) {
  for (const DetachedTicket &ticket : llvm::reverse(detached)) {
    if (ticket.next)
      ticket.block->getOperations().insert(ticket.next->getIterator(),
                                           ticket.op);
    else
      ticket.block->push_back(ticket.op);
    ticket.op->setOperands(ticket.operands);
  }
}

struct EliminateBufferSyncPass
    : public velkir::impl::EliminateBufferSyncPassBase<
          EliminateBufferSyncPass> {
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (!hasBufferAutoSync(function))
      return markAllAnalysesPreserved();
    if (failed(checkFreshSyncCoverage(function, getAnalysisManager())))
      return signalPassFailure();

    llvm::DenseSet<Value> loopAccessedResources =
        collectLoopAccessedResources(function);
    llvm::SmallPtrSet<Operation *, 16> consideredAcquires;
    llvm::SmallPtrSet<Operation *, 16> selectedAcquires;
    SmallVector<RedundantTicketCandidate> candidates;
    trials = 0;
    bool changed = false;
    // The lock model of the function as it stands. A sweep that keeps no
    // removal leaves the function as it was (the pairing reads no use
    // lists), so the model is rebuilt only after tickets went.
    std::optional<BufferLockScopeModel> lockModel;
    while (trials < kMaxTrialVerificationsPerRun) {
      if (!lockModel) {
        lockModel.emplace();
        lockModel->reportFailures = true;
        if (!verifyFunctionBufferAcquireRelease(*lockModel, function))
          return signalPassFailure();
      }
      const BufferLockScopeModel &model = *lockModel;

      selectedAcquires.clear();
      candidates.clear();
      for (const LockScopeRecord &scope : model.lockScopes) {
        Operation *acquire = scope.acquireOperation;
        Operation *release = scope.releaseOperation;
        if (consideredAcquires.contains(acquire) || scope.guard || !release ||
            !acquire->getAttr(attr::kBufferGeneratedSync) ||
            !release->getAttr(attr::kBufferGeneratedSync) ||
            scope.opsInScope.empty() ||
            !isCoveredByAlternatives(model, scope, selectedAcquires) ||
            isInsideLoop(acquire, function))
          continue;
        RedundantTicketCandidate candidate;
        if (!collectBufferDeclarations(scope.identity, candidate.resources) ||
            llvm::any_of(candidate.resources, [&](Value resource) {
              return loopAccessedResources.contains(resource);
            }))
          continue;
        candidate.acquire = acquire;
        candidate.release = release;
        candidates.push_back(std::move(candidate));
        selectedAcquires.insert(acquire);
        consideredAcquires.insert(acquire);
      }
      if (candidates.empty())
        break;
      if (tryRemoveRedundantTickets(function, candidates)) {
        changed = true;
        lockModel.reset();
      }
    }
    if (changed) {
      // The last trial proved a function other than the one kept when a
      // later trial was undone, so the proof is not recorded.
      if (failed(stampSyncSnapshot(function, getAnalysisManager(),
                                   /*coverageProven=*/false)))
        return signalPassFailure();
      markAnalysesPreserved<SyncSnapshotAnalysis>();
    } else
      markAllAnalysesPreserved();
  }

  /// Removes all of `candidates` when coverage verifies without them, else
  /// retries without those over the resource the proof failed on; returns
  /// whether tickets were removed. Every trial counts against the budget.
  bool tryRemoveRedundantTickets(
      Operation *function,
      SmallVector<RedundantTicketCandidate> candidates) {
    SmallVector<DetachedTicket> detached;
    while (trials < kMaxTrialVerificationsPerRun) {
      ++trials;
      detached.clear();
      for (const RedundantTicketCandidate &candidate : candidates) {
        detachTicket(candidate.acquire, detached);
        detachTicket(candidate.release, detached);
      }
      Value failedResource;
      if (verifyBufferSyncCoverageQuietly(function, &failedResource)) {
        for (DetachedTicket &ticket : detached)
          ticket.op->destroy();
        return true;
      }
      restoreTickets(detached);
      if (!failedResource)
        return false;
      SmallVector<RedundantTicketCandidate> kept;
      for (RedundantTicketCandidate &candidate : candidates)
        if (!llvm::is_contained(candidate.resources, failedResource))
          kept.push_back(std::move(candidate));
      if (kept.empty() || kept.size() == candidates.size())
        return false;
      candidates = std::move(kept);
    }
    return false;
  }

  /// Trial verifications made in the current run.
  unsigned trials = 0;
};

} // namespace
