//===- TestIntegerProofs.cpp - integer proofs and fingerprints as remarks -===//
//
// --test-velkir-integer-proofs: one remark per marker on the marked
// operation, <r> being "[lo, hi]" or "none" and <b> "true" or "false":
//   test.int    (result 0) constant <c|none>, range <r>, loop range <r>,
//               guarded <r>
//   test.equal  (operands 0, 1) equal <b>: <reason>
//   test.facts  (result 0) value <n|none>[, condition <true|false|unknown>]
//               under the iteration facts of `test.iterations` (entry k for
//               the k-th enclosing loop, innermost first; negative entries
//               state nothing) and, for an i1, the conditions of the
//               enclosing `scf.if` branches
//   test.loop   (an `scf.for`) trip count <n|none>, entered <b>
//   test.pipe   core <k>, pipe <p> | pipe none
//   test.phases = N  (operands 0, 1) selection <b>: <reason>; distinct <b>:
//               <reason>; equal <b>: <reason>
//
// --test-velkir-sync-snapshot: on every `func.func` the remark
// "snapshot <digest>, launch <min>:<max>" (or ", launch none"), the digest
// taken with those bounds; with `stamp=true` every function is then stamped
// with the synchronization chain's fingerprint, which has no bounds.
//
// --test-velkir-sync-snapshot-cache: on a `func.func`, or on every
// `func.func` of a module, the remark "cached fingerprint <digest>, coverage
// proven|unproven" or "no cached fingerprint", what the pass manager holds
// for the next pass of the synchronization chain; with `poison=true` a
// cached fingerprint is replaced by 64 zeros (and kept), so that the next
// pass that trusts it refuses the function. With `runs=true` the remark
// "coverage runs <n>" on the anchor follows: how many coverage runs the
// process has made so far (run it without threading). With `drop-sync=N`
// the last N operations marked `velkir.buffer.generated_sync` of every
// function are then erased and the function stamped with its fresh
// fingerprint, unproven: a change the next pass must prove again.
//
// The first two run on a module and take its launch bounds table as a
// module pass does. Fingerprints follow velkir-opt's --mlir-print-* options: tests pass
// none.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"
#include "test/lib/TestProofFacts.h"

#include "transforms/layout/IntegerRangeHelpers.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/ModularPhases.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "dialect/velkir/AttrNames.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace mlir::velkir;
using mlir::velkir::test::collectIterationFacts;

namespace {

void printRange(llvm::raw_ostream &os, IntegerRange range) {
  if (range.valid)
    os << "[" << range.low << ", " << range.high << "]";
  else
    os << "none";
}

void printProof(llvm::raw_ostream &os, StringRef label, ProofResult result) {
  os << label << " " << (result.proved ? "true" : "false") << ": "
     << result.reason;
}

struct TestIntegerProofsPass
    : PassWrapper<TestIntegerProofsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestIntegerProofsPass)

  StringRef getArgument() const final { return "test-velkir-integer-proofs"; }
  StringRef getDescription() const final {
    return "Report integer constants, ranges, equalities, facts, loops, "
           "pipes and phases of marked operations as remarks";
  }

  void runOnOperation() override {
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    getOperation()->walk<WalkOrder::PreOrder>(
        [&](Operation *op) { report(op, table); });
    markAllAnalysesPreserved();
  }

  void report(Operation *op, const LaunchBoundsTable &table) {
    if (op->hasAttr("test.int") && op->getNumResults() > 0) {
      Value value = op->getResult(0);
      std::string text;
      llvm::raw_string_ostream os(text);
      os << "constant ";
      if (std::optional<int64_t> c = getConstantIntThroughCasts(value))
        os << *c;
      else
        os << "none";
      IntegerRangeContext context(&table);
      os << ", range ";
      printRange(os, computeIntegerRange(value, 0, &context));
      IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true, &table);
      os << ", loop range ";
      printRange(os, engine.getIntegerRange(value));
      os << ", guarded ";
      printRange(os, computeGuardedRange(value, op));
      op->emitRemark() << os.str();
    }
    if (op->hasAttr("test.equal") && op->getNumOperands() >= 2) {
      IntegerEqualityEngine engine(/*rangeCacheEnabled=*/false, &table);
      std::string text;
      llvm::raw_string_ostream os(text);
      printProof(
          os, "equal",
          engine.proveResourceIdentity(op->getOperand(0), op->getOperand(1)));
      op->emitRemark() << os.str();
    }
    if (op->hasAttr("test.facts") && op->getNumResults() > 0) {
      Value value = op->getResult(0);
      IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true, &table);
      std::string text;
      llvm::raw_string_ostream os(text);
      os << "value ";
      IterationFacts facts = collectIterationFacts(op);
      if (std::optional<int64_t> n = engine.resolveUnderFacts(value, facts, 0))
        os << *n;
      else
        os << "none";
      if (value.getType().isInteger(1)) {
        std::optional<bool> condition = evaluateUnderControlFacts(
            engine, value, collectEnclosingControlFacts(op), 0, nullptr);
        os << ", condition "
           << (condition ? (*condition ? "true" : "false") : "unknown");
      }
      op->emitRemark() << os.str();
    }
    if (op->hasAttr("test.loop")) {
      if (auto loop = dyn_cast<scf::ForOp>(op)) {
        IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true, &table);
        std::string text;
        llvm::raw_string_ostream os(text);
        os << "trip count ";
        if (std::optional<int64_t> n = getStaticTripCount(engine, loop))
          os << *n;
        else
          os << "none";
        os << ", entered " << (isLoopProvablyEntered(loop) ? "true" : "false");
        op->emitRemark() << os.str();
      }
    }
    if (op->hasAttr("test.pipe")) {
      std::string text;
      llvm::raw_string_ostream os(text);
      if (std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op))
        os << "core " << endpoint->getCore() << ", pipe "
           << endpoint->getPipe();
      else
        os << "pipe none";
      op->emitRemark() << os.str();
    }
    if (auto modulus = op->getAttrOfType<IntegerAttr>("test.phases");
        modulus && op->getNumOperands() >= 2) {
      Value a = op->getOperand(0), b = op->getOperand(1);
      int64_t n = modulus.getInt();
      IterationFacts facts = collectIterationFacts(op);
      std::string text;
      llvm::raw_string_ostream os(text);
      {
        SyncProofContext context(&table);
        printProof(os, "selection",
                   proveDistinctSelectionPhases(context, a, b, n));
      }
      os << "; ";
      {
        SyncProofContext context(&table);
        printProof(os, "distinct",
                   proveDistinctRecurrencePhases(context.secondEngine, a, b, n,
                                                 /*wantDistinct=*/true, facts,
                                                 {}));
      }
      os << "; ";
      {
        SyncProofContext context(&table);
        printProof(os, "equal",
                   proveDistinctRecurrencePhases(context.secondEngine, a, b, n,
                                                 /*wantDistinct=*/false, facts,
                                                 {}));
      }
      op->emitRemark() << os.str();
    }
  }
};

struct TestSyncSnapshotPass
    : PassWrapper<TestSyncSnapshotPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestSyncSnapshotPass)

  TestSyncSnapshotPass() = default;
  TestSyncSnapshotPass(const TestSyncSnapshotPass &pass) : PassWrapper(pass) {}

  StringRef getArgument() const final { return "test-velkir-sync-snapshot"; }
  StringRef getDescription() const final {
    return "Report the synchronization fingerprint and launch bounds of every "
           "function as remarks, and optionally stamp it";
  }

  Option<bool> stamp{*this, "stamp",
                     llvm::cl::desc("Stamp every function after reporting"),
                     llvm::cl::init(false)};

  void runOnOperation() override {
    const LaunchBoundsTable &table = getAnalysis<LaunchBoundsTable>();
    SmallVector<func::FuncOp> functions;
    getOperation()->walk([&](func::FuncOp f) { functions.push_back(f); });
    for (func::FuncOp function : functions) {
      std::string text;
      llvm::raw_string_ostream os(text);
      os << "snapshot " << computeSyncSnapshot(function, table) << ", launch ";
      if (std::optional<LaunchBounds> bounds =
              getKernelLaunchBounds(function, &table))
        os << bounds->minimum << ":" << bounds->maximum;
      else
        os << "none";
      function->emitRemark() << os.str();
    }
    if (stamp)
      for (func::FuncOp function : functions)
        (void)stampSyncSnapshot(function);
    // Stamping adds an attribute only; the launch bounds stay valid.
    markAllAnalysesPreserved();
  }
};

struct TestSyncSnapshotCachePass
    : PassWrapper<TestSyncSnapshotCachePass, OperationPass<>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestSyncSnapshotCachePass)

  TestSyncSnapshotCachePass() = default;
  TestSyncSnapshotCachePass(const TestSyncSnapshotCachePass &pass)
      : PassWrapper(pass) {}

  StringRef getArgument() const final {
    return "test-velkir-sync-snapshot-cache";
  }
  StringRef getDescription() const final {
    return "Report the synchronization fingerprint the pass manager caches "
           "for every function as remarks, and optionally corrupt it";
  }

  Option<bool> poison{*this, "poison",
                      llvm::cl::desc("Replace every cached fingerprint by a "
                                     "wrong one"),
                      llvm::cl::init(false)};
  Option<bool> runs{*this, "runs",
                    llvm::cl::desc("Report the coverage runs made so far"),
                    llvm::cl::init(false)};
  Option<unsigned> dropSync{
      *this, "drop-sync",
      llvm::cl::desc("Erase the last N generated synchronization operations "
                     "of every function and stamp it unproven"),
      llvm::cl::init(0)};

  void runOnOperation() override {
    Operation *op = getOperation();
    SmallVector<Operation *> functions;
    if (isa<func::FuncOp>(op)) {
      functions.push_back(op);
      report(op, getAnalysisManager());
    } else {
      for (Region &region : op->getRegions())
        for (func::FuncOp function : region.getOps<func::FuncOp>()) {
          functions.push_back(function);
          report(function, getAnalysisManager().nest(function));
        }
    }
    if (runs)
      op->emitRemark() << "coverage runs " << getSyncCoverageRunCount();
    if (dropSync == 0)
      return markAllAnalysesPreserved();
    for (Operation *function : functions) {
      SmallVector<Operation *> generated;
      function->walk([&](Operation *nested) {
        if (nested->hasAttr(velkir::attr::kBufferGeneratedSync) &&
            nested->use_empty())
          generated.push_back(nested);
      });
      for (unsigned i = 0; i < dropSync && !generated.empty(); ++i)
        generated.pop_back_val()->erase();
      (void)stampSyncSnapshot(function);
    }
  }

  void report(Operation *function, AnalysisManager analyses) {
    auto cached = analyses.getCachedAnalysis<SyncSnapshotAnalysis>();
    if (!cached || cached->get().snapshot.empty()) {
      function->emitRemark("no cached fingerprint");
      return;
    }
    SyncSnapshotAnalysis &record = cached->get();
    function->emitRemark()
        << "cached fingerprint " << record.snapshot << ", coverage "
        << (record.coverageProven ? "proven" : "unproven");
    if (poison)
      record.snapshot.assign(64, '0');
  }
};

} // namespace

void mlir::velkir::test::registerTestIntegerProofPasses() {
  PassRegistration<TestIntegerProofsPass>();
  PassRegistration<TestSyncSnapshotPass>();
  PassRegistration<TestSyncSnapshotCachePass>();
}
