//===- TestCoverageProver.cpp - Buffer access model as remarks -------------===//
//
// --test-velkir-coverage-prover (never fails on the input): per function
// with a body, a proof context from `initializeSyncProofContext`, then the
// function's Buffer accesses; invalid lock brackets or a failed collection
// end the function, the collection's errors standing. The option `report`
// selects what is shown:
//   accesses  per access, on its operation,
//               access <u>: core <c>, pipe <p>, <read|write|read-write>,
//               scoped <b>
//             per usage, on the function,
//               usage <u>: written <b>, pipes <c>:<p>[, <c>:<p>...]
//   events    `event <n>` on every notify and wait, `loop <k>` on every
//             `scf.for` and `scf.while`, and `event bits <N>` (the bit-set
//             size of the event numbers) on the function
//   successors  `straight-line <b>` on the function (false when the body
//             is not one block or holds a region the successor graph does
//             not model); on every operation carrying `test.name`,
//             `successors <s>, ...`, `successors none` or `unreached`,
//             <s> the successor's `test.name`, else its operation name
//   ordered   per usage, on the function, `ordered <u>: <b>`: whether the
//             completion-path ordering proof orders the resource's accesses
//   prove     the pairwise coverage proof of the resources one core reaches
//             from several pipes outside lock scopes (no unit-flag
//             exemption): `proved` or `not proved: resource <u>` on the
//             function, the proof's error standing
//   plan      the same-PIPE plan check in planning mode; on every operation
//             with reasons or a planned barrier, in pre-order,
//               plan barrier <b>: <reason> | <reason>...
//   verify    the same check in verify mode; `plan ok <b>` on the function
// and always, on every operation carrying `test.unit_flag`, `unit flag <b>`:
// whether its operand 0 is 2 or 3 on every execution;
// where <u> is the position of the access's resource among the usages and
// <b> is "true" or "false".
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/CompletionOrder.h"
#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/CoverageProver.h"
#include "transforms/sync/verify/SyncEventIndex.h"
#include "transforms/sync/verify/SyncPlanCheck.h"
#include "transforms/sync/verify/UnitFlag.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

const char *modeText(const BufferAccess &access) {
  if (access.reads && access.writes)
    return "read-write";
  return access.writes ? "write" : "read";
}

struct TestCoverageProverPass
    : PassWrapper<TestCoverageProverPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCoverageProverPass)

  TestCoverageProverPass() = default;
  TestCoverageProverPass(const TestCoverageProverPass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final {
    return "test-velkir-coverage-prover";
  }
  StringRef getDescription() const final {
    return "Report the Buffer access model of each function as remarks";
  }

  Option<std::string> report{
      *this, "report",
      llvm::cl::desc("What to report: accesses, events, successors, "
                     "ordered, prove, plan or verify"),
      llvm::cl::init("accesses")};

  void runOnOperation() override {
    if (report != "accesses" && report != "events" &&
        report != "successors" &&
        report != "ordered" && report != "prove" &&
        report != "plan" && report != "verify") {
      getOperation()->emitError()
          << "test-velkir-coverage-prover cannot report '" << report << "'";
      signalPassFailure();
      return;
    }
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    SmallVector<func::FuncOp> functions;
    getOperation()->walk([&](func::FuncOp function) {
      if (!function.isExternal())
        functions.push_back(function);
    });
    for (func::FuncOp function : functions)
      reportFunction(function, table);
    markAllAnalysesPreserved();
  }

  void reportFunction(func::FuncOp function, const LaunchBoundsTable &table) {
    function->walk([&](Operation *op) {
      if (op->hasAttr("test.unit_flag") && op->getNumOperands() != 0)
        op->emitRemark() << "unit flag "
                         << test::toText(
                                isUnitFlagTwoOrThree(op->getOperand(0), 0));
    });
    SyncProofContext context(&table);
    initializeSyncProofContext(context, function);
    if (!context.mutexBracketsValid)
      return;
    FunctionBufferAccesses collected(context);
    if (!collected.collect(function))
      return;
    BufferAccessCollector &collector = collected.collector;
    ScopedAccessIndex &scoped = collected.scoped;
    if (report == "events")
      return reportEvents(function);
    if (report == "successors")
      return reportSuccessors(function, table);
    if (report == "ordered")
      return reportOrdered(function, context, collector, table);
    if (report == "prove")
      return reportProve(function, collector, scoped, table);
    if (report == "plan" || report == "verify")
      return reportPlan(function, table, collector.accesses, scoped);
    for (const BufferAccess &access : collector.accesses)
      access.op->emitRemark()
          << "access " << collector.usageIndex.lookup(access.resource)
          << ": core " << access.core << ", pipe " << access.pipe << ", "
          << modeText(access) << ", scoped "
          << test::toText(scoped.isScopedAccess(access.op, access.tensor));
    for (auto [index, usage] : llvm::enumerate(collector.usages)) {
      std::string pipes;
      llvm::raw_string_ostream os(pipes);
      llvm::interleaveComma(usage.corePipes, os, [&](CoreEndpoint endpoint) {
        os << endpoint.getCore() << ":" << endpoint.getPipe();
      });
      function->emitRemark()
          << "usage " << index << ": written " << test::toText(usage.written)
          << ", pipes " << os.str();
    }
  }

  static std::string nameOf(Operation *op) {
    if (auto name = op->getAttrOfType<StringAttr>("test.name"))
      return name.getValue().str();
    return op->getName().getStringRef().str();
  }

  void reportSuccessors(func::FuncOp function,
                        const LaunchBoundsTable &table) {
    CompletionGraph graph(&table);
    if (function.getBody().hasOneBlock())
      buildSuccessorGraph(graph, function.getBody().front(), nullptr);
    else
      graph.straightLineUsable = false;
    function->walk([&](Operation *op) {
      if (!op->hasAttr("test.name"))
        return;
      auto it = graph.successors.find(op);
      if (it == graph.successors.end()) {
        op->emitRemark() << "unreached";
        return;
      }
      std::string text;
      llvm::raw_string_ostream os(text);
      if (it->second.empty())
        os << "none";
      llvm::interleaveComma(it->second, os,
                            [&](Operation *next) { os << nameOf(next); });
      op->emitRemark() << "successors " << os.str();
    });
    function->emitRemark() << "straight-line "
                           << test::toText(graph.straightLineUsable);
  }

  void reportOrdered(func::FuncOp function, SyncProofContext &context,
                     const BufferAccessCollector &collector,
                     const LaunchBoundsTable &table) {
    CompletionContext completion(&table);
    prepareCompletionContext(completion, context, function);
    for (auto [index, usage] : llvm::enumerate(collector.usages)) {
      SmallVector<BufferAccess> group;
      for (const BufferAccess &access : collector.accesses)
        if (access.resource == usage.resource)
          group.push_back(access);
      function->emitRemark()
          << "ordered " << index << ": "
          << test::toText(proveGroupOrderedByPipes(completion, group));
    }
  }

  void reportProve(func::FuncOp function,
                   const BufferAccessCollector &collector,
                   const ScopedAccessIndex &scoped,
                   const LaunchBoundsTable &table) {
    ResourceSet proofResources = selectProofResources(
        collector.usages, collector.accesses, scoped, /*exempt=*/nullptr);
    SyncProofContext proverContext(&table);
    initializeSyncProofContext(proverContext, function);
    Value failed;
    if (proveBufferCoverage(proverContext, function, collector.accesses,
                            proofResources, &failed))
      function->emitRemark() << "proved";
    else
      function->emitRemark() << "not proved: resource "
                             << collector.usageIndex.lookup(failed);
  }

  void reportPlan(func::FuncOp function, const LaunchBoundsTable &table,
                  llvm::ArrayRef<BufferAccess> accesses,
                  const ScopedAccessIndex &scoped) {
    BufferSyncCoverage coverage(function, &table);
    prepareCoverage(coverage, function, accesses, scoped,
                    /*unitFlagResources=*/nullptr);
    coverage.verifyMode = report == "verify";
    checkSyncPlan(coverage, function.getBody().front(), PlanState(),
                  ControlFacts(), IterationFacts());
    if (coverage.verifyMode) {
      function->emitRemark() << "plan ok " << test::toText(coverage.ok);
      return;
    }
    function->walk<WalkOrder::PreOrder>([&](Operation *op) {
      auto reasons = coverage.reasons.find(op);
      bool barrier = coverage.barrierOps.contains(op);
      if (!barrier && reasons == coverage.reasons.end())
        return;
      InFlightDiagnostic remark = op->emitRemark();
      remark << "plan barrier " << test::toText(barrier) << ":";
      if (reasons != coverage.reasons.end())
        for (auto [index, text] : llvm::enumerate(reasons->second))
          remark << (index ? " | " : " ") << text;
    });
  }

  void reportEvents(func::FuncOp function) {
    SyncEventKeyTable keys;
    SyncEventMap notifyEventOf, waitEventOf;
    LoopOrderMap loopOrder;
    indexSyncEvents(function, keys, notifyEventOf, waitEventOf);
    numberLoops(function, loopOrder);
    function->walk([&](Operation *op) {
      for (const SyncEventMap *events : {&notifyEventOf, &waitEventOf}) {
        auto it = events->find(op);
        if (it != events->end())
          op->emitRemark() << "event " << it->second;
      }
      auto loop = loopOrder.find(op);
      if (loop != loopOrder.end())
        op->emitRemark() << "loop " << loop->second;
    });
    function->emitRemark() << "event bits "
                           << notifyEventOf.size() + waitEventOf.size();
  }
};

} // namespace

void mlir::velkir::test::registerTestCoverageProverPass() {
  PassRegistration<TestCoverageProverPass>();
}
