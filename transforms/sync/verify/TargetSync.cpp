//===- TargetSync.cpp - target synchronization snapshot ------------------===//
//
// The snapshot object and the capture of a module: every kernel that takes
// automatic Buffer synchronization has its storage, observation and event
// operations numbered by marker attributes, and a normalized copy of it is
// kept as its reference program. The comparison with the final kernels is
// in TargetVerification.cpp.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/TargetSync.h"

#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/ScalarNormalization.h"
#include "transforms/sync/verify/TargetEvents.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinAttributes.h"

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

bool mlir::velkir::isTargetCheckedKernel(func::FuncOp function) {
  return hasBufferAutoSync(function) && !function.getBody().empty();
}

bool mlir::velkir::captureTargetBufferSync(
    TargetBufferSyncVerification &snapshot, ModuleOp module) {
  TargetBufferSyncVerification::State &state =
      snapshot.clearReferencePrograms();
  state.normalizationPatterns = std::make_unique<FrozenRewritePatternSet>(
      buildNormalizationPatterns(module.getContext()));

  // One counter numbers the markers of every kernel of this capture, so an
  // ID is unique across the module.
  uint32_t counter = 0;
  for (Operation &op : module.getBody()->getOperations()) {
    auto function = dyn_cast<func::FuncOp>(op);
    if (!function || !isTargetCheckedKernel(function))
      continue;
    FailureOr<TargetSyncEventList> events = collectTargetSyncEvents(function);
    if (failed(events))
      return false;

    llvm::DenseSet<Operation *> eventOps;
    for (const TargetSyncEvent &event : *events)
      eventOps.insert(event.op);
    stampTargetMarkers(function, counter, eventOps);
    for (const TargetSyncEvent &event : *events)
      stampMarkerId(event.op, attr::kBufferTargetEvent, counter);

    // The copy carries the markers just stamped.
    auto copy = cast<func::FuncOp>(function->clone());
    if (failed(normalizeScalarExpressions(copy,
                                          *state.normalizationPatterns))) {
      copy->erase();
      function.emitError("target Buffer verification could not normalize "
                         "reference scalar expressions");
      return false;
    }
    auto inserted = state.referencePrograms.insert(
        {function.getSymNameAttr(), copy.getOperation()});
    if (!inserted.second)
      copy->erase();
  }
  return true;
}
