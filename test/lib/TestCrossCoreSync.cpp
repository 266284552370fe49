//===- TestCrossCoreSync.cpp - cross-core ownership as remarks ------------===//
//
// --test-velkir-cross-core-sync (never fails on the input): per function
// with a body, a proof context from `initializeSyncProofContext`, then the
// function's Buffer accesses; invalid lock brackets or a failed collection
// end the function, the collection's errors standing. Otherwise the
// cross-core verification runs over the accesses, reporting its errors,
// and `cross-core verified <b>` goes on the function. The counter balance
// proof ends the verification only with `balance=true`, so that the stages
// before it can be tested on fragments of kernels.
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

#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "transforms/sync/crosscore/CounterEndpointSearch.h"
#include "transforms/sync/crosscore/CounterWaitOrder.h"
#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/crosscore/CrossCoreVerify.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct TestCrossCoreSyncPass
    : PassWrapper<TestCrossCoreSyncPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCrossCoreSyncPass)

  TestCrossCoreSyncPass() = default;
  TestCrossCoreSyncPass(const TestCrossCoreSyncPass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final { return "test-velkir-cross-core-sync"; }
  StringRef getDescription() const final {
    return "Report the cross-core verification of each function as remarks";
  }

  Option<bool> balance{
      *this, "balance",
      llvm::cl::desc("End the verification with the counter balance proof"),
      llvm::cl::init(false)};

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
      function->emitRemark() << "common lock "
                             << test::toText(bool(findCommonLockResource(
                                    context.lockModel, context, waits)));
    }
    function->walk([&](Operation *op) {
      if (op->hasAttr("test.counters") && op->getNumOperands() >= 2) {
        CrossCoreSyncModel model(function, &table);
        Value a = op->getOperand(0), b = op->getOperand(1);
        op->emitRemark() << "same "
                         << test::toText(proveSameCounter(model, a, b))
                         << ", second aiv pair "
                         << test::toText(isSecondAivCounterPair(model, a, b))
                         << ", may be "
                         << test::toText(mayCounterBe(model, b, a));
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
            << test::toText(
                   stripSecondAivOffset(endpoint->counterOperand).second)
            << ", second copy "
            << test::toText(isSecondAivTwin(model, op, *endpoint));
      }
    });
  }

  void reportFunction(func::FuncOp function, const LaunchBoundsTable &table) {
    SyncProofContext context(&table);
    initializeSyncProofContext(context, function);
    if (!context.mutexBracketsValid)
      return;
    FunctionBufferAccesses collected(context);
    if (!collected.collect(function))
      return;
    bool verified =
        verifyCrossCoreSync(function, collected.collector.accesses, &table,
                            balance);
    function->emitRemark() << "cross-core verified " << test::toText(verified);
  }
};

} // namespace

void mlir::velkir::test::registerTestCrossCoreSyncPass() {
  PassRegistration<TestCrossCoreSyncPass>();
}
