//===- TargetSync.cpp - target synchronization snapshot ------------------===//
//
// The snapshot object, the capture and the verification of a module. The
// events, markers and normalization a kernel's capture needs are built
// (TargetEvents.h, ScalarNormalization.h), but the capture of a kernel and
// the comparison of a kernel with its reference program are not: a kernel
// that would need them (a `velkir.buffer.auto_sync` function with a body) is
// refused at capture, and a reference program met by the verification is
// refused as well. Modules
// without such kernels are captured and verified completely: no reference
// program, no kernel group left over, and the markers stripped on request.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/TargetSync.h"

#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/AutoSyncRefusal.h"
#include "transforms/sync/CoverageAnalysis.h"
#include "transforms/sync/ScalarNormalization.h"
#include "transforms/sync/TargetEvents.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/SymbolTable.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// The snapshot object
//===----------------------------------------------------------------------===//

TargetBufferSyncVerification::TargetBufferSyncVerification(Operation *)
    : state(std::make_unique<State>()) {}

TargetBufferSyncVerification::~TargetBufferSyncVerification() {
  destroyTargetBufferSync();
}

static void destroyReferencePrograms(
    TargetBufferSyncVerification::State &state) {
  for (auto &entry : state.referencePrograms)
    if (entry.second)
      entry.second->erase();
  state.referencePrograms.clear();
}

void TargetBufferSyncVerification::destroyTargetBufferSync() {
  if (!state)
    return;
  state->normalizationPatterns.reset();
  destroyReferencePrograms(*state);
  state.reset();
}

TargetBufferSyncVerification::State &
TargetBufferSyncVerification::clearReferencePrograms() {
  if (!state)
    state = std::make_unique<State>();
  destroyReferencePrograms(*state);
  return *state;
}

//===----------------------------------------------------------------------===//
// Capture
//===----------------------------------------------------------------------===//

/// Whether `op` is a function the snapshot covers: marked and with a body.
static bool isCheckedKernel(Operation *op) {
  return hasBufferAutoSync(op) && op->getNumRegions() != 0 &&
         !op->getRegion(0).empty();
}

bool mlir::velkir::captureTargetBufferSync(
    TargetBufferSyncVerification &snapshot, ModuleOp module) {
  TargetBufferSyncVerification::State &state =
      snapshot.clearReferencePrograms();
  state.normalizationPatterns = std::make_unique<FrozenRewritePatternSet>(
      buildNormalizationPatterns(module.getContext()));

  for (Operation &op : module.getBody()->getOperations()) {
    if (!isa<func::FuncOp>(op) || !isCheckedKernel(&op))
      continue;
    (void)refuseAutoSyncedFunction(
        &op, "the target Buffer event collection of the synchronization "
             "snapshot");
    return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Verification
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::verifyTargetBufferSync(
    const TargetBufferSyncVerification &snapshot, ModuleOp module,
    bool strip) {
  const TargetBufferSyncVerification::State *state = snapshot.getState();
  if (!state)
    return module.emitError(kMissingTargetSnapshotMessage);

  // Kernel groups: the split functions of one kernel share the string
  // `velkir.kernel_group`; an unsplit kernel is its own group.
  llvm::MapVector<StringRef, SmallVector<Operation *, 2>> groups;
  for (Operation &op : module.getBody()->getOperations()) {
    if (!isa<func::FuncOp>(op) || !isCheckedKernel(&op))
      continue;
    StringRef key;
    if (auto group = op.getAttrOfType<StringAttr>(attr::kKernelGroup))
      key = group.getValue();
    else
      key = cast<func::FuncOp>(op).getSymName();
    groups[key].push_back(&op);
  }

  for (const auto &entry : state->referencePrograms) {
    Operation *target = SymbolTable::lookupSymbolIn(module, entry.first);
    (void)refuseAutoSyncedFunction(
        target ? target : module.getOperation(),
        "the comparison of a kernel with its target synchronization "
        "reference program");
    return failure();
  }

  if (!groups.empty())
    return module.emitError("target Buffer verification found a kernel with "
                            "no checked source program");

  if (strip)
    stripTargetMarkers(module);
  return success();
}
