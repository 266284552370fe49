//===- TestCrossCoreSync.cpp - cross-core ownership as remarks ------------===//
//
// --test-velkir-cross-core-sync (never fails on the input): per function
// with a body, a proof context from `initializeSyncProofContext`, then the
// function's Buffer accesses; invalid lock brackets or a failed collection
// end the function, the collection's errors standing. When some resource is
// cross-core, a model of the function takes its cross-core accesses and
// the ownership walk runs over its body, reporting its errors; then
// `cross-core ownership walk ok <b>` on the function (true at once when no
// resource is cross-core).
//
// Markers, each answered on a fresh model of its function:
//   test.counters (operands a, b)
//       same <b>, second aiv pair <b>, may be <b>
//     = proveSameCounter(a, b), isSecondAivCounterPair(a, b),
//       mayCounterBe(b, a)
//   test.endpoint
//       endpoint core <c>, pipe <p>, <wait|arrive>, stripped <b>,
//       second copy <b>
//     (the decoded endpoint, whether its counter carried a second-AIV
//     offset, `isSecondAivTwin`) or `not an endpoint`.
//   test.counter_endpoints (operand: a counter)
//       waits cube <n>, vector <n>, arrivals <n>
//     the numbers of waits and arrivals below the function that may be on
//     the counter (second-AIV copies not counted).
//   test.wait (on counter waits)
//       common lock <b>
//     on the function: whether `findCommonLockResource` finds a lock
//     resource common to the marked waits, in order.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "transforms/sync/BufferAccessModel.h"
#include "transforms/sync/CounterEndpointSearch.h"
#include "transforms/sync/CounterWaitOrder.h"
#include "transforms/sync/CrossCoreModel.h"
#include "transforms/sync/CrossCoreQueries.h"
#include "transforms/sync/DisjointSelections.h"
#include "transforms/sync/LaunchBounds.h"
#include "transforms/sync/OwnershipScopes.h"
#include "transforms/sync/OwnershipWalk.h"
#include "transforms/sync/SyncProofContext.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

const char *toText(bool value) { return value ? "true" : "false"; }

struct TestCrossCoreSyncPass
    : PassWrapper<TestCrossCoreSyncPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCrossCoreSyncPass)

  StringRef getArgument() const final { return "test-velkir-cross-core-sync"; }
  StringRef getDescription() const final {
    return "Report the cross-core ownership of each function as remarks";
  }

  void runOnOperation() override {
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    SmallVector<func::FuncOp> functions;
    getOperation()->walk([&](func::FuncOp function) {
      if (!function.isExternal())
        functions.push_back(function);
    });
    for (func::FuncOp function : functions) {
      reportMarkers(function, table);
      reportFunction(function, table);
    }
    markAllAnalysesPreserved();
  }

  void reportMarkers(func::FuncOp function, const LaunchBoundsTable &table) {
    SmallVector<CounterWaitRef> waits;
    function->walk([&](Operation *op) {
      std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op);
      if (endpoint && endpoint->isWait && op->hasAttr("test.wait"))
        waits.push_back({op, endpoint->coreUnit, endpoint->pipe});
    });
    if (!waits.empty()) {
      SyncProofContext context(&table);
      initializeSyncProofContext(context, function);
      function->emitRemark()
          << "common lock "
          << toText(bool(
                 findCommonLockResource(context.lockModel, context, waits)));
    }
    function->walk([&](Operation *op) {
      if (op->hasAttr("test.counters") && op->getNumOperands() >= 2) {
        CrossCoreSyncModel model(function, &table);
        Value a = op->getOperand(0), b = op->getOperand(1);
        op->emitRemark() << "same " << toText(proveSameCounter(model, a, b))
                         << ", second aiv pair "
                         << toText(isSecondAivCounterPair(model, a, b))
                         << ", may be " << toText(mayCounterBe(model, b, a));
      }
      if (op->hasAttr("test.counter_endpoints") && op->getNumOperands() >= 1) {
        CrossCoreSyncModel model(function, &table);
        SmallVector<CounterWaitRef> cubeWaits, vectorWaits;
        SmallVector<Operation *> arrivals;
        collectCounterWaits(model, function, op->getOperand(0), cubeWaits,
                            vectorWaits);
        collectCounterArrivals({}, model, function, op->getOperand(0),
                               arrivals);
        op->emitRemark() << "waits cube " << cubeWaits.size() << ", vector "
                         << vectorWaits.size() << ", arrivals "
                         << arrivals.size();
      }
      if (op->hasAttr("test.endpoint")) {
        std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op);
        if (!endpoint) {
          op->emitRemark() << "not an endpoint";
          return;
        }
        CrossCoreSyncModel model(function, &table);
        op->emitRemark()
            << "endpoint core " << endpoint->coreUnit << ", pipe "
            << endpoint->pipe << ", " << (endpoint->isWait ? "wait" : "arrive")
            << ", stripped "
            << toText(stripSecondAivOffset(endpoint->counterOperand).second)
            << ", second copy "
            << toText(isSecondAivTwin(model, op, *endpoint));
      }
    });
  }

  /// Runs the ownership-scope check with the counter of the first phase
  /// held over an access of each resource on the access's own core.
  void reportOwnershipScopes(CrossCoreSyncModel &model, func::FuncOp function,
                             ArrayRef<BufferAccess> accesses) {
    for (const BufferAccess &access : accesses) {
      if (!model.crossCoreResources.contains(access.resource) ||
          model.resourceCounters.count(access.resource))
        continue;
      auto held = model.heldPhasesByOp.find(access.op);
      if (held == model.heldPhasesByOp.end())
        continue;
      for (uint32_t index : held->second) {
        const OwnershipPhase &phase = model.phases[index];
        if (phase.endpoint.coreUnit != access.core)
          continue;
        if (Value counter =
                resolveCounterForTensor(model, phase.endpoint.counter,
                                        access.tensor, access.resource, 0)) {
          model.resourceCounters[access.resource] = counter;
          break;
        }
      }
    }
    verifyCrossCoreOwnershipScopes(model, function, accesses,
                                   model.resourceCounters);
    function->emitRemark() << "cross-core ownership scopes ok "
                           << toText(model.ok) << ", unsettled publications "
                           << model.unsettledPublicationOps.size()
                           << ", stray writes "
                           << model.strayVersionWrites.size();
  }

  void reportFunction(func::FuncOp function, const LaunchBoundsTable &table) {
    SyncProofContext context(&table);
    initializeSyncProofContext(context, function);
    if (!context.mutexBracketsValid)
      return;
    FunctionBufferAccesses collected(context);
    if (!collected.collect(function))
      return;
    const BufferAccessCollector &collector = collected.collector;
    bool ok = true;
    if (!selectCrossCoreResources(collector.accesses).empty()) {
      CrossCoreSyncModel model(function, &table);
      model.adoptCrossCoreAccesses(collector.accesses);
      walkFunctionOwnership(model);
      ok = model.ok;
      if (ok && function->hasAttr("test.ownership_scopes"))
        reportOwnershipScopes(model, function, collector.accesses);
    }
    function->emitRemark() << "cross-core ownership walk ok " << toText(ok);
  }
};

} // namespace

void mlir::velkir::test::registerTestCrossCoreSyncPass() {
  PassRegistration<TestCrossCoreSyncPass>();
}
