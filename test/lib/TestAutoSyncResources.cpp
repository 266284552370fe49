//===- TestAutoSyncResources.cpp - automatic sync inputs as remarks --------===//
//
// --test-velkir-auto-sync-resources (never fails on the input): for each
// `func.func` with a body carrying the unit attribute `test.auto_sync`, in
// module order,
//   1. the accesses automatic synchronization collects, with the
//      collection's errors: on every accessing operation
//        access <name> <core>:<pipe> <r|w|rw>[, ...]
//      (its accesses in collection order), then on the function
//        collection failed <b>, no-root <b>
//      and nothing more for the function when either is true;
//   2. with `init-check`, the uninitialized local Tensor read check with
//      its errors, then `initialization <ok|failed>` on the function, and
//      nothing more when it failed;
//   3. on the function, the resource classes in usage order,
//        cross-core [..]; multi-pipe [..]; cube [..]; vector [..];
//        unit-flag [..]
//   4. with `identities`, the refusal of argument resources, the identities
//      and the logical wrappers (the output IR shows them).
// Anywhere in the module, an operation carrying
//   `test.linear` reports `constant <c>, terms <n>; equal <b>`: the linear
//     form of its operand 0 (constant as a signed decimal of its width,
//     number of terms) and whether operands 0 and 1 have equal forms;
//   `test.condition` reports `condition <true|false|unknown>`: its i1
//     operand 0 under the branch facts of the enclosing `scf.if` regions.
// With `test.first` on the marker every enclosing `scf.for` and `scf.while`
// is in its first iteration. Values are named by `test.name` of their
// definition, `arg<N>` for block arguments, `?` for none.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"

#include "transforms/sync/insert/AutoSyncAccesses.h"
#include "transforms/sync/insert/InitializationCheck.h"
#include "transforms/sync/insert/ResourceIdentities.h"

#include "dialect/velkir/VelkirDialect.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {

std::string nameOf(Value value) {
  return value ? test::getTestName(value) : std::string("?");
}

const char *modeLetters(const BufferAccess &access) {
  if (access.reads && access.writes)
    return "rw";
  return access.writes ? "w" : "r";
}

struct TestAutoSyncResourcesPass
    : PassWrapper<TestAutoSyncResourcesPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestAutoSyncResourcesPass)

  TestAutoSyncResourcesPass() = default;
  TestAutoSyncResourcesPass(const TestAutoSyncResourcesPass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final {
    return "test-velkir-auto-sync-resources";
  }
  StringRef getDescription() const final {
    return "Report the accesses, initialization and resource classes "
           "automatic Buffer synchronization sees";
  }
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<VelkirDialect>();
  }

  Option<bool> initCheck{*this, "init-check",
                         llvm::cl::desc("Run the uninitialized read check"),
                         llvm::cl::init(false)};
  Option<bool> identities{*this, "identities",
                          llvm::cl::desc("Create identities and wrappers"),
                          llvm::cl::init(false)};

  void runOnOperation() override {
    getOperation()->walk([&](Operation *op) {
      if (op->hasAttr("test.linear"))
        reportLinear(op);
      if (op->hasAttr("test.condition"))
        reportCondition(op);
    });
    SmallVector<func::FuncOp> functions;
    getOperation()->walk([&](func::FuncOp function) {
      if (!function.isExternal() && function->hasAttr("test.auto_sync"))
        functions.push_back(function);
    });
    for (func::FuncOp function : functions)
      reportFunction(function);
  }

  /// The first-iteration loops a marker asks for.
  static FirstIterationLoops loopsOf(Operation *marker) {
    FirstIterationLoops loops;
    if (!marker->hasAttr("test.first"))
      return loops;
    for (Operation *parent = marker->getParentOp(); parent;
         parent = parent->getParentOp())
      if (isa<scf::ForOp, scf::WhileOp>(parent))
        loops[parent] = 0;
    return loops;
  }

  void reportLinear(Operation *op) {
    if (op->getNumOperands() < 2)
      return;
    IntegerEqualityEngine equalityEngine, loopEngine;
    InitializationEngines engines{equalityEngine, loopEngine};
    FirstIterationLoops loops = loopsOf(op);
    LinearForm form = buildLinearForm(engines, op->getOperand(0), loops, 0);
    std::string constant;
    llvm::raw_string_ostream os(constant);
    form.constant.print(os, /*isSigned=*/true);
    op->emitRemark() << "constant " << os.str() << ", terms "
                     << form.terms.size() << "; equal "
                     << test::toText(
                            proveLinearEqual(engines, op->getOperand(0),
                                             op->getOperand(1), loops));
  }

  void reportCondition(Operation *op) {
    if (op->getNumOperands() < 1 ||
        !op->getOperand(0).getType().isSignlessInteger(1))
      return;
    ControlFacts facts;
    Operation *child = op;
    for (Operation *parent = op->getParentOp(); parent;
         child = parent, parent = parent->getParentOp()) {
      auto ifOp = dyn_cast<scf::IfOp>(parent);
      if (!ifOp)
        continue;
      bool inThen = ifOp.getThenRegion().isAncestor(child->getParentRegion());
      facts.push_back(ControlFact{ifOp.getCondition(), inThen});
    }
    std::reverse(facts.begin(), facts.end());
    IntegerEqualityEngine equalityEngine, loopEngine;
    InitializationEngines engines{equalityEngine, loopEngine};
    std::optional<bool> truth = evaluateBranchCondition(
        engines, op->getOperand(0), facts, loopsOf(op));
    op->emitRemark() << "condition "
                     << (truth ? test::toText(*truth) : "unknown");
  }

  void reportFunction(func::FuncOp function) {
    AutoSyncCollector collector;
    collector.hasBufferResource = containsBufferResource(function);
    collectFunctionAutoSyncAccesses(collector, function);
    for (Operation *op : collector.accessOps) {
      std::string entries;
      llvm::raw_string_ostream os(entries);
      bool first = true;
      for (const BufferAccess &access : collector.accesses) {
        if (access.op != op)
          continue;
        os << (first ? "" : ", ") << nameOf(access.resource) << " "
           << access.core << ":" << access.pipe << " " << modeLetters(access);
        first = false;
      }
      op->emitRemark() << "access " << os.str();
    }
    function->emitRemark() << "collection failed "
                           << test::toText(collector.failed) << ", no-root "
                           << test::toText(collector.noAllocationRoot);
    if (collector.failed || collector.noAllocationRoot)
      return;

    if (initCheck) {
      bool ok = runInitializationCheck(function, collector.accesses);
      function->emitRemark() << "initialization " << (ok ? "ok" : "failed");
      if (!ok)
        return;
    }

    ResourceClasses classes;
    classifyResources(collector.usages, collector.accesses, classes);
    auto names = [&](const llvm::DenseSet<Value> &members) {
      std::string text;
      llvm::raw_string_ostream os(text);
      bool first = true;
      for (const BufferResourceUsage &usage : collector.usages) {
        if (!members.contains(usage.resource))
          continue;
        os << (first ? "" : ", ") << nameOf(usage.resource);
        first = false;
      }
      return "[" + os.str() + "]";
    };
    function->emitRemark()
        << "cross-core " << names(classes.crossCoreResources)
        << "; multi-pipe " << names(classes.multiPipeResources) << "; cube "
        << names(classes.cubeMultiPipeResources) << "; vector "
        << names(classes.vectorMultiPipeResources) << "; unit-flag "
        << names(classes.unitFlagResources);

    if (!identities || failed(refuseArgumentResources(function, classes)))
      return;
    llvm::DenseMap<Value, Value> resourceIdentities;
    createResourceIdentities(collector.usages, classes, resourceIdentities);
    wrapLogicalBuffers(collector.usages, resourceIdentities);
  }
};

} // namespace

void mlir::velkir::test::registerTestAutoSyncResourcesPass() {
  PassRegistration<TestAutoSyncResourcesPass>();
}
