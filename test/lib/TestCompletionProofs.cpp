//===- TestCompletionProofs.cpp - lock scopes and completion as remarks ---===//
//
// --test-velkir-lock-scopes: per function with a body, the Buffer lock
// brackets of every body block are verified with failures reported; then
// one remark per lock scope on its acquire,
//   scope <i>: core <k>, pipe <p>, released <b>, guarded <b>, ops <n>
// one on every operation carrying `test.scopes`, "in scopes [<i>, ...]",
// and on the function "brackets valid <b>, scopes <n>". The pass fails when
// some brackets are invalid.
//
// --test-velkir-completion-proofs (never fails): per function a proof
// context from `initializeSyncProofContext`; in pre-order:
//   test.access_equal  (operand 0 earlier, 1 later) equal <b>: <reason>,
//                      under the enclosing `scf.if` facts, the iteration
//                      facts of `test.iterations`, shared facts when
//                      `test.shared` is present, and the `test.snapshots`
//                      = N innermost enclosing loops as snapshot loops
//   test.find_equal    (operand 0 the target, the rest the sequence)
//                      found <index> | found none
//   test.reuse = "<n>" with the first operation carrying test.cut = "<n>":
//                      completion <b>: <reason>; the cut's test.local =
//                      [k, p] asks a local query with destination (k, p),
//                      its test.reentry makes it a loop re-entry cut
//   test.loop_reentry  reentry <b> for the function's operations carrying
//                      test.use, without a boundary
//
// <b> is "true" or "false". Both run on a module with its launch table.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestNames.h"
#include "test/lib/TestPasses.h"
#include "test/lib/TestProofFacts.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/LockScopes.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The functions of the module that have a body.
SmallVector<func::FuncOp> collectFunctionsWithBody(ModuleOp module) {
  SmallVector<func::FuncOp> functions;
  module->walk([&](func::FuncOp function) {
    if (!function.isExternal())
      functions.push_back(function);
  });
  return functions;
}

struct TestLockScopesPass
    : PassWrapper<TestLockScopesPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestLockScopesPass)

  StringRef getArgument() const final { return "test-velkir-lock-scopes"; }
  StringRef getDescription() const final {
    return "Verify Buffer lock brackets and report the lock scopes as "
           "remarks";
  }

  void runOnOperation() override {
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    bool failed = false;
    for (func::FuncOp function : collectFunctionsWithBody(getOperation())) {
      BufferLockScopeModel model(&table);
      model.valid = true;
      model.reportFailures = true;
      for (Block &block : function.getBody())
        verifyBufferAcquireRelease(model, block, {});
      for (auto [index, record] : llvm::enumerate(model.lockScopes))
        record.acquireOperation->emitRemark()
            << "scope " << index << ": core " << record.core << ", pipe "
            << record.pipe << ", released "
            << test::toText(record.releaseOperation != nullptr) << ", guarded "
            << test::toText(bool(record.guard)) << ", ops "
            << record.opsInScope.size();
      function->walk([&](Operation *op) {
        if (!op->hasAttr("test.scopes"))
          return;
        std::string text;
        llvm::raw_string_ostream os(text);
        os << "in scopes [";
        llvm::interleaveComma(model.scopesAroundOp.lookup(op), os);
        os << "]";
        op->emitRemark() << os.str();
      });
      function->emitRemark() << "brackets valid " << test::toText(model.valid)
                             << ", scopes " << model.lockScopes.size();
      failed |= !model.valid;
    }
    if (failed)
      signalPassFailure();
    markAllAnalysesPreserved();
  }
};

struct TestCompletionProofsPass
    : PassWrapper<TestCompletionProofsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCompletionProofsPass)

  StringRef getArgument() const final {
    return "test-velkir-completion-proofs";
  }
  StringRef getDescription() const final {
    return "Report resource access equality, reuse-cut completion and loop "
           "re-entry proofs of marked operations as remarks";
  }

  void runOnOperation() override {
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    for (func::FuncOp function : collectFunctionsWithBody(getOperation())) {
      SyncProofContext context(&table);
      initializeSyncProofContext(context, function);
      llvm::StringMap<Operation *> cuts;
      SmallVector<Operation *> uses;
      function->walk<WalkOrder::PreOrder>([&](Operation *op) {
        if (auto name = op->getAttrOfType<StringAttr>("test.cut"))
          cuts.try_emplace(name.getValue(), op);
        if (op->hasAttr("test.use"))
          uses.push_back(op);
      });
      function->walk<WalkOrder::PreOrder>(
          [&](Operation *op) { report(context, op, cuts, uses); });
    }
    markAllAnalysesPreserved();
  }

  void report(SyncProofContext &context, Operation *op,
              const llvm::StringMap<Operation *> &cuts,
              ArrayRef<Operation *> uses) {
    if (op->hasAttr("test.access_equal") && op->getNumOperands() >= 2) {
      SmallVector<Operation *> loops;
      if (auto count = op->getAttrOfType<IntegerAttr>("test.snapshots"))
        for (Operation *parent = op->getParentOp();
             parent && int64_t(loops.size()) < count.getInt();
             parent = parent->getParentOp())
          if (isa<scf::ForOp, scf::WhileOp>(parent))
            loops.push_back(parent);
      ProofResult result = proveResourceAccessEquality(
          context, op->getOperand(0), op->getOperand(1),
          collectEnclosingControlFacts(op), op->hasAttr("test.shared"),
          test::collectIterationFacts(op), loops);
      op->emitRemark() << "equal " << test::toText(result.proved) << ": "
                       << result.reason;
    }
    if (op->hasAttr("test.find_equal") && op->getNumOperands() >= 1) {
      SmallVector<Value> sequence(op->operand_begin() + 1, op->operand_end());
      std::optional<size_t> found =
          findEqualResourceAccess(context, sequence, op->getOperand(0),
                                  /*sharedFacts=*/true, {}, IterationFacts());
      if (found)
        op->emitRemark() << "found " << *found;
      else
        op->emitRemark() << "found none";
    }
    if (auto name = op->getAttrOfType<StringAttr>("test.reuse"))
      reportReuse(context, op, cuts.lookup(name.getValue()));
    if (op->hasAttr("test.loop_reentry"))
      op->emitRemark() << "reentry "
                       << test::toText(proveCompletionBeforeLoopReentry(
                              context, uses, op, /*boundary=*/nullptr));
  }

  void reportReuse(SyncProofContext &context, Operation *access,
                   Operation *cut) {
    std::optional<CoreEndpoint> endpoint =
        getSynchronizationUseEndpoint(access);
    if (!cut || !endpoint) {
      access->emitRemark() << "completion none: "
                           << (cut ? "the access has no queue" : "no cut");
      return;
    }
    CompletionQuery query;
    query.destination = *endpoint;
    if (auto local = cut->getAttrOfType<ArrayAttr>("test.local");
        local && local.size() == 2) {
      auto core = dyn_cast<IntegerAttr>(local[0]);
      auto pipe = dyn_cast<IntegerAttr>(local[1]);
      if (core && pipe) {
        query.destination = CoreEndpoint(uint32_t(core.getInt()),
                                         uint32_t(pipe.getInt()));
        query.localQuery = true;
      }
    }
    ProofResult result = proveReuseCutCompletion(
        context, access, *endpoint, cut, cut->hasAttr("test.reentry"),
        collectEnclosingControlFacts(access), query);
    access->emitRemark() << "completion " << test::toText(result.proved) << ": "
                         << result.reason;
  }
};

} // namespace

void mlir::velkir::test::registerTestCompletionProofPasses() {
  PassRegistration<TestLockScopesPass>();
  PassRegistration<TestCompletionProofsPass>();
}
