//===- TestBufferCoverage.cpp - coverage analysis as remarks --------------===//
//
// --test-velkir-buffer-coverage (a module pass that never fails): for every
// `func.func` carrying the unit attribute `test.coverage`, in module order,
// after the analysis's own diagnostics, one remark on the function:
//   default     the whole coverage analysis,
//                 coverage <b>; failed <name|none>; unit-flag [<names>];
//                 multi-pipe [<name>:<core>, ...]; proof [<names>];
//                 locked [<names>]
//               (a working set the run did not reach prints `[]`);
//   plan=true   the lock scopes and the accesses (marked or not), the
//               unit-flag resources, the same-PIPE plan check in planning
//               mode, then `recompute` without skipped resources:
//                 plan <b>; barriers [<names>]
//               barriers in function order; the recorded reasons stay on
//               the IR as `velkir.buffer.sync_reasons`.
// A name is a `test.name` label (TestNames.h): of the defining operation
// of a resource, `arg<k>` for an argument, of the operation for barriers.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/SyncPlanCheck.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;
using mlir::velkir::test::getTestLabel;

namespace {

std::string joinLabels(const ResourceSet &resources) {
  std::string text;
  llvm::raw_string_ostream os(text);
  llvm::interleave(
      resources, os, [&](Value value) { os << getTestLabel(value); }, ", ");
  return text;
}

struct TestBufferCoveragePass
    : PassWrapper<TestBufferCoveragePass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestBufferCoveragePass)

  TestBufferCoveragePass() = default;
  TestBufferCoveragePass(const TestBufferCoveragePass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final {
    return "test-velkir-buffer-coverage";
  }
  StringRef getDescription() const final {
    return "Report the Buffer synchronization coverage analysis of each "
           "function marked test.coverage as a remark";
  }

  Option<bool> plan{*this, "plan",
                    llvm::cl::desc("Plan same-PIPE barriers, then verify the "
                                   "plan, instead of the whole analysis"),
                    llvm::cl::init(false)};

  void runOnOperation() override {
    SmallVector<func::FuncOp> functions;
    getOperation()->walk([&](func::FuncOp function) {
      if (function->hasAttr("test.coverage"))
        functions.push_back(function);
    });
    for (func::FuncOp function : functions) {
      if (plan)
        reportPlan(function);
      else
        reportCoverage(function);
    }
    markAllAnalysesPreserved();
  }

  void reportCoverage(func::FuncOp function) {
    BufferCoverageSets sets;
    Value failed;
    bool proven = verifyBufferSyncCoverage(function, &failed, &sets);
    std::string multiPipe;
    llvm::raw_string_ostream os(multiPipe);
    bool first = true;
    for (auto &[resource, cores] : sets.multiPipeCores)
      for (uint32_t core : cores) {
        os << (first ? "" : ", ") << getTestLabel(resource) << ":" << core;
        first = false;
      }
    function->emitRemark() << "coverage " << test::toText(proven) << "; failed "
                           << (failed ? getTestLabel(failed)
                                      : std::string("none"))
                           << "; unit-flag ["
                           << joinLabels(sets.unitFlagResources)
                           << "]; multi-pipe [" << os.str() << "]; proof ["
                           << joinLabels(sets.proofResources) << "]; locked ["
                           << joinLabels(sets.lockedResources) << "]";
  }

  void reportPlan(func::FuncOp function) {
    SyncProofContext context;
    initializeSyncProofContext(context, function, /*reportFailures=*/true);
    FunctionBufferAccesses collected(context);
    if (!context.mutexBracketsValid || !collected.collect(function)) {
      function->emitRemark() << "plan false; barriers []";
      return;
    }
    ResourceSet unitFlagResources = selectUnitFlagResources(
        collected.collector.usages, collected.collector.accesses);
    BufferSyncCoverage coverage(function);
    prepareCoverage(coverage, function, collected.collector.accesses,
                    collected.scoped, &unitFlagResources);
    if (!function.getBody().empty())
      (void)checkSyncPlan(coverage, function.getBody().front(), PlanState(),
                          ControlFacts(), IterationFacts());
    bool planned = coverage.recompute(/*skipResources=*/nullptr);
    std::string barriers;
    llvm::raw_string_ostream os(barriers);
    bool first = true;
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (!coverage.barrierOps.contains(op))
        return;
      os << (first ? "" : ", ") << getTestLabel(op);
      first = false;
    });
    function->emitRemark() << "plan " << test::toText(planned) << "; barriers ["
                           << os.str() << "]";
  }
};

} // namespace

void mlir::velkir::test::registerTestBufferCoveragePass() {
  PassRegistration<TestBufferCoveragePass>();
}
