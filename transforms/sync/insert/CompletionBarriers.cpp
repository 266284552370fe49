//===- CompletionBarriers.cpp - planned same-PIPE barriers ----------------===//

#include "transforms/sync/insert/CompletionBarriers.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/OrvEnums.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/verify/SyncPlanCheck.h"

#include "mlir/IR/Builders.h"

using namespace mlir;
using namespace mlir::velkir;

// Runs the check for its side effect on `coverage.barrierOps` and drops its verdict; the caller
// gets a copy of that set.
llvm::DenseSet<Operation *>
mlir::velkir::collectPlannedBarrierOps(BufferSyncCoverage &coverage) {
  Operation *function = coverage.function;
  // A declaration has an empty body region, on which `front()` would be invalid, so the set is
  // then returned as it stands.
  if (function && function->getNumRegions() != 0 &&
      !function->getRegion(0).empty())
    (void)checkSyncPlan(coverage, function->getRegion(0).front(), PlanState(),
                        ControlFacts(), IterationFacts());
  return coverage.barrierOps;
}

/// The earliest operation of `op`'s block that opens a lock scope around
/// `op`, or `op` itself.
static Operation *findBarrierAnchor(Operation *op,
                                    const BufferLockScopeModel &model) {
  Operation *anchor = op;
  auto around = model.scopesAroundOp.find(op);
  if (around == model.scopesAroundOp.end())
    return anchor;
  Block *block = op->getBlock();
  // The scopes need no particular order, as the minimum is kept: with `op` at position 5 and
  // acquires at 3 and 1, the anchor goes 5, 3, 1.
  for (unsigned index : around->second) {
    Operation *acquire = model.lockScopes[index].acquireOperation;
    // An acquire nested in a region is lifted to the operation of this block that holds it; one
    // outside the block gives null and cannot move the anchor.
    Operation *ancestor = acquire ? block->findAncestorOpInBlock(*acquire)
                                  : nullptr;
    if (ancestor && ancestor != op && ancestor->isBeforeInBlock(anchor))
      anchor = ancestor;
  }
  return anchor;
}

void mlir::velkir::placeCompletionBarriers(
    llvm::ArrayRef<Operation *> accessOps,
    const llvm::DenseSet<Operation *> &barrierOps,
    const SyncProofContext &proofContext) {
  // Walking the list instead of the set, whose order depends on pointer values, keeps the output
  // deterministic; barriers sharing an anchor stay in list order.
  for (Operation *op : accessOps) {
    if (!barrierOps.contains(op))
      continue;
    std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op);
    if (!endpoint)
      continue;
    OpBuilder builder(findBarrierAnchor(op, proofContext.lockModel));
    // The cast carries the number over unchanged, so both PIPE enumerations must agree on values.
    auto pipe = orvenum::PipeAttr::get(builder.getContext(),
                                       orvenum::Pipe(endpoint->getPipe()));
    Operation *barrier =
        endpoint->getCore() == kCubeCore
            ? builder.create<orvcube::SyncPipeOp>(op->getLoc(), pipe)
                  .getOperation()
            : builder.create<orvvec::SyncPipeOp>(op->getLoc(), pipe)
                  .getOperation();
    barrier->setAttr(attr::kBufferGeneratedCompletion, builder.getUnitAttr());
  }
}
