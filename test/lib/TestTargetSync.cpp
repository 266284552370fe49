//===- TestTargetSync.cpp - the target snapshot's pieces for tests -------===//
//
// --test-velkir-capture-target-sync: captures the module into its
// `TargetBufferSyncVerification` analysis and keeps the analysis cached, as
// the lowering does at its end, so that the verification pass can be tested
// without the lowering. A failed capture discards the snapshot and fails.
//
// --test-velkir-verify-target-sync: the module holds two nested modules;
// the first is captured into a fresh snapshot and the second, written with
// the markers the capture would stamp, is verified against it (`strip=true`
// removes the markers on success). Either step failing fails the pass.
//
// --test-velkir-target-events: the target events of every function with a
// body, one remark each at its operation:
//   event <i>: core <c>, sync, path <p>
//   event <i>: core <c>, pipe <n>, access <k>:<r|w|rw> ..., path <p>
// where <k> is the first operand holding the accessed value and <p> is
// `none` or the control path innermost first as `<op name>#<region>`. A
// function whose events cannot be collected fails the pass. With
// `normalize=true` each function's normalized copy is inserted after it as
// `@<name>_normalized` and the copy's events are reported instead.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "transforms/sync/verify/ScalarNormalization.h"
#include "transforms/sync/verify/TargetEvents.h"
#include "transforms/sync/verify/TargetSync.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassRegistry.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct TestCaptureTargetSyncPass
    : PassWrapper<TestCaptureTargetSyncPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCaptureTargetSyncPass)

  StringRef getArgument() const final {
    return "test-velkir-capture-target-sync";
  }
  StringRef getDescription() const final {
    return "Capture the target synchronization snapshot of the module and "
           "keep it cached";
  }

  void runOnOperation() override {
    auto &snapshot = getAnalysis<TargetBufferSyncVerification>();
    if (!captureTargetBufferSync(snapshot, getOperation())) {
      snapshot.destroyTargetBufferSync();
      return signalPassFailure();
    }
    markAnalysesPreserved<TargetBufferSyncVerification>();
  }
};

struct TestVerifyTargetSyncPass
    : PassWrapper<TestVerifyTargetSyncPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestVerifyTargetSyncPass)

  TestVerifyTargetSyncPass() = default;
  TestVerifyTargetSyncPass(const TestVerifyTargetSyncPass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final {
    return "test-velkir-verify-target-sync";
  }
  StringRef getDescription() const final {
    return "Capture the first nested module and verify the second against "
           "it";
  }

  Option<bool> strip{*this, "strip",
                     llvm::cl::desc("Remove the markers of the verified "
                                    "module on success"),
                     llvm::cl::init(false)};

  void runOnOperation() override {
    auto modules = getOperation().getBody()->getOps<ModuleOp>();
    SmallVector<ModuleOp, 2> pair(modules.begin(), modules.end());
    if (pair.size() != 2) {
      getOperation().emitError("expected two nested modules, the captured "
                               "one and the verified one");
      return signalPassFailure();
    }
    TargetBufferSyncVerification snapshot(pair[0]);
    if (!captureTargetBufferSync(snapshot, pair[0]) ||
        failed(verifyTargetBufferSync(snapshot, pair[1], strip)))
      signalPassFailure();
  }
};

/// `<p>` of an event's remark.
void printControlPath(llvm::raw_ostream &os, const TargetSyncEvent &event) {
  if (event.controlPath.empty()) {
    os << "none";
    return;
  }
  llvm::interleave(
      event.controlPath, os,
      [&](const TargetPathStep &step) {
        os << step.op->getName() << "#" << step.regionIndex;
      },
      " ");
}

/// `<a>` of an access event's remark.
void printAccesses(llvm::raw_ostream &os, const TargetSyncEvent &event) {
  llvm::interleave(
      event.effects->accesses, os,
      [&](const TargetAccess &access) {
        auto operands = event.op->getOperands();
        os << (llvm::find(operands, access.resource) - operands.begin()) << ":"
           << (access.reads ? "r" : "") << (access.writes ? "w" : "");
      },
      " ");
}

struct TestTargetEventsPass
    : PassWrapper<TestTargetEventsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestTargetEventsPass)

  TestTargetEventsPass() = default;
  TestTargetEventsPass(const TestTargetEventsPass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final { return "test-velkir-target-events"; }
  StringRef getDescription() const final {
    return "Report the target synchronization events of every function as "
           "remarks";
  }
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<arith::ArithDialect, scf::SCFDialect>();
  }

  Option<bool> normalize{
      *this, "normalize",
      llvm::cl::desc("Report the events of a normalized copy of each "
                     "function, inserted after it"),
      llvm::cl::init(false)};

  void runOnOperation() override {
    SmallVector<func::FuncOp> functions;
    getOperation()->walk([&](func::FuncOp function) {
      if (!function.isExternal())
        functions.push_back(function);
    });
    std::optional<FrozenRewritePatternSet> patterns;
    if (normalize)
      patterns.emplace(buildNormalizationPatterns(&getContext()));
    bool anyFailed = false;
    for (func::FuncOp function : functions) {
      if (normalize) {
        FailureOr<func::FuncOp> copy =
            insertNormalizedCopy(function, *patterns);
        if (failed(copy)) {
          anyFailed = true;
          continue;
        }
        function = *copy;
      }
      if (failed(reportEvents(function)))
        anyFailed = true;
    }
    if (anyFailed)
      signalPassFailure();
  }

  FailureOr<func::FuncOp>
  insertNormalizedCopy(func::FuncOp function,
                       const FrozenRewritePatternSet &patterns) {
    std::string name = (function.getSymName() + "_normalized").str();
    Operation *symbolTable = SymbolTable::getNearestSymbolTable(function);
    if (symbolTable && SymbolTable::lookupSymbolIn(symbolTable, name))
      return function.emitError() << "@" << name << " already exists";
    auto copy = cast<func::FuncOp>(function->clone());
    if (failed(normalizeScalarExpressions(copy, patterns))) {
      copy->erase();
      return function.emitError("the normalization of the copy did not "
                                "converge");
    }
    copy.setSymName(name);
    OpBuilder builder(function);
    builder.setInsertionPointAfter(function);
    builder.insert(copy);
    return copy;
  }

  LogicalResult reportEvents(func::FuncOp function) {
    FailureOr<TargetSyncEventList> events = collectTargetSyncEvents(function);
    if (failed(events))
      return failure();
    for (auto [index, event] : llvm::enumerate(*events)) {
      std::string text;
      llvm::raw_string_ostream os(text);
      os << "event " << index << ": core " << event.core << ", ";
      if (event.effects) {
        os << "pipe " << event.effects->pipe << ", access ";
        printAccesses(os, event);
      } else {
        os << "sync";
      }
      os << ", path ";
      printControlPath(os, event);
      event.op->emitRemark(os.str());
    }
    return success();
  }
};

} // namespace

void mlir::velkir::test::registerTestTargetSyncPasses() {
  PassRegistration<TestCaptureTargetSyncPass>();
  PassRegistration<TestTargetEventsPass>();
  PassRegistration<TestVerifyTargetSyncPass>();
}
