//===- AutoSyncAccesses.cpp - accesses seen by automatic sync -------------===//

#include "transforms/sync/insert/AutoSyncAccesses.h"

#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/kernel/VfEffects.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Operations without a core/PIPE whose Tensor operands only pass values
/// along.
bool isStructuralOp(Operation *op) {
  return isa<scf::ForOp, scf::IfOp, scf::WhileOp, scf::YieldOp,
             scf::ConditionOp, func::ReturnOp, BufferResourceOp>(op);
}

/// Reports the local Tensor accesses of `op`, which has no core/PIPE, and
/// an operation that has Tensor operands but no effect model at all.
void reportUnplacedOp(AutoSyncCollector &collector, Operation *op) {
  for (Value value : op->getOperands()) {
    if (!getBufferTensorEffects(op, value))
      continue;
    op->emitError(kNoCorePipeMessage);
    collector.failed = true;
  }
  if (isStructuralOp(op) || isa<MemoryEffectOpInterface>(op))
    return;
  // A launch is host code: its function lacks the host marker.
  if (auto launch = dyn_cast<KernelLaunchOp>(op)) {
    launch.emitMissingHostMarkerError();
    collector.failed = true;
    return;
  }
  if (llvm::any_of(op->getOperandTypes(), [](Type type) {
        return isa<velkir::TensorType>(type);
      })) {
    op->emitError(kNoEffectModelMessage);
    collector.failed = true;
  }
}

} // namespace

bool mlir::velkir::containsBufferResource(Operation *function) {
  bool found = false;
  function->walk([&](BufferResourceOp) {
    found = true;
    return WalkResult::interrupt();
  });
  return found;
}

void mlir::velkir::collectAutoSyncAccesses(AutoSyncCollector &collector,
                                           Operation *op) {
  // A VF body is represented by its `velkir.vf`.
  if (op->getParentOfType<VfOp>())
    return;
  std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op);
  if (isa<func::CallOp, func::CallIndirectOp>(op)) {
    op->emitError(kUninlinedCallMessage);
    collector.failed = true;
  }
  if (isa<VfOp>(op) && !readVfArgEffects(op)) {
    op->emitError(kIncompleteVfSummaryMessage);
    collector.failed = true;
  }
  if (!endpoint) {
    reportUnplacedOp(collector, op);
    return;
  }

  for (Value value : op->getOperands()) {
    std::optional<TensorOperandEffects> effects =
        getBufferTensorEffects(op, value);
    if (!effects)
      continue;
    SmallVector<Value, 6> declarations;
    if (!collectBufferDeclarations(value, declarations)) {
      collector.noAllocationRoot = true;
      return;
    }
    for (Value declaration : declarations) {
      if (isa<BlockArgument>(declaration) && !collector.hasBufferResource) {
        collector.noAllocationRoot = true;
        return;
      }
      recordBufferAccess(collector.usageIndex, collector.usages,
                         collector.accesses, op, declaration, value,
                         *endpoint, *effects);
      if (collector.accessOpSet.insert(op).second)
        collector.accessOps.push_back(op);
    }
  }
}

void mlir::velkir::collectFunctionAutoSyncAccesses(
    AutoSyncCollector &collector, Operation *function) {
  // The default walk is post-order: nested regions block by block before
  // the operation that holds them, the function itself last.
  function->walk(
      [&](Operation *op) { collectAutoSyncAccesses(collector, op); });
}
