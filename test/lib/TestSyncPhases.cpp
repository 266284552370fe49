//===- TestSyncPhases.cpp - phase barriers and phases as remarks ----------===//
//
// --test-velkir-sync-phases: on every `func.func` with a body one remark
//
//   barriers <n>, resetting <r>, loop <none|phased>
//
// where n and r count the barriers and the resetting barriers of the entry
// block and `loop` tells whether a phased loop holds every role-carrying
// `sync_intra_*` operation of the function. An operation carrying
// `test.phase` gets `phase <p>`, its phase in that function's phase scope;
// one carrying `test.uniform` gets `uniform <true|false>` for its first
// result.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/alloc/PhaseBarriers.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
struct TestSyncPhasesPass
    : PassWrapper<TestSyncPhasesPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestSyncPhasesPass)

  StringRef getArgument() const final { return "test-velkir-sync-phases"; }
  StringRef getDescription() const final {
    return "Report phase barriers, phases and core uniformity as remarks";
  }

  void runOnOperation() override {
    getOperation()->walk([](func::FuncOp func) {
      if (func.isExternal())
        return;
      Block &body = func.getBody().front();
      PhaseScope scope;
      scope.block = &body;
      scope.barriers = findResettingPhaseBarriers(body);
      size_t resetting = scope.barriers.size();
      llvm::SmallVector<Operation *> endpoints;
      func->walk([&](Operation *op) {
        if (isa<orvvec::SyncIntraArriveOp, orvvec::SyncIntraWaitOp,
                orvcube::SyncIntraArriveOp, orvcube::SyncIntraWaitOp>(op) &&
            op->hasAttr(attr::kSyncRole))
          endpoints.push_back(op);
      });
      findPhasedLoop(func, endpoints, scope);
      func.emitRemark() << "barriers " << findPhaseBarriers(body).size()
                        << ", resetting " << resetting
                        << ", loop " << (scope.loopMode ? "phased" : "none");
      assignPhases(scope);
      CoreUniformity uniformity;
      func->walk([&](Operation *op) {
        if (op->hasAttr("test.phase"))
          op->emitRemark() << "phase " << scope.getPhase(op);
        if (op->hasAttr("test.uniform")) {
          Value result = op->getNumResults() ? op->getResult(0) : Value();
          op->emitRemark() << "uniform "
                           << (uniformity.isCoreUniformValue(result, 0)
                                   ? "true"
                                   : "false");
        }
      });
    });
  }
};
} // namespace

void mlir::velkir::test::registerTestSyncPhasesPass() {
  PassRegistration<TestSyncPhasesPass>();
}
