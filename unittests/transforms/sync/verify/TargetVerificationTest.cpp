//===- TargetVerificationTest.cpp - final kernels against the snapshot ----===//
//
// What the textual tests cannot reach: IR the dialects would refuse to
// parse, kernels large enough to exhaust the comparison budget, and a pass
// pipeline that keeps the snapshot while the marked kernels disappear.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/TargetComparisonBudget.h"
#include "transforms/sync/verify/TargetSync.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "transforms/kernel/Passes.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class TargetVerificationTest : public ::testing::Test {
protected:
  TargetVerificationTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvcube::OrvCubeDialect, orvscalar::OrvScalarDialect,
                    orvsimt::OrvSimtDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect,
                    memref::MemRefDialect>();
  }

  OwningOpRef<ModuleOp> parse(llvm::StringRef text, bool verify = true) {
    ParserConfig config(&ctx, verify);
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, config);
    EXPECT_TRUE(module) << text.str();
    return module;
  }

  /// Captures `reference` and verifies `actual` against it; the errors.
  std::vector<std::string> captureAndVerify(ModuleOp reference,
                                            ModuleOp actual) {
    return collectErrors(ctx, [&] {
      TargetBufferSyncVerification snapshot(reference);
      ASSERT_TRUE(captureTargetBufferSync(snapshot, reference));
      (void)verifyTargetBufferSync(snapshot, actual, /*strip=*/false);
    });
  }

  MLIRContext ctx;
};

TEST_F(TargetVerificationTest, LoadMovedIntoSimtFunctionChangesPipe) {
  OwningOpRef<ModuleOp> reference = parse(R"mlir(
    func.func @k(%ub: memref<64xf32, 1>) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      %x = memref.load %ub[%c0] : memref<64xf32, 1>
      return
    }
  )mlir");
  // The SIMT function would refuse the load; a faulty late pass need not
  // care, and the comparison must not either.
  OwningOpRef<ModuleOp> actual = parse(R"mlir(
    func.func @k(%ub: memref<64xf32, 1>) attributes {velkir.buffer.auto_sync} {
      %c0 = arith.constant 0 : index
      orvsimt.vf(%ub, %c0 : memref<64xf32, 1>, index) {
      ^bb0(%b: memref<64xf32, 1>, %i: index):
        %x = memref.load %b[%i] {velkir.buffer.target_event = 1 : i64} : memref<64xf32, 1>
        orvsimt.vf_yield
      } {threads = 64 : i64}
      return
    }
  )mlir",
                                       /*verify=*/false);
  ASSERT_TRUE(reference && actual);
  // The snapshot is only read: a second verification of the unchanged
  // module says the same, and a failure strips nothing.
  std::vector<std::string> errors = collectErrors(ctx, [&] {
    TargetBufferSyncVerification snapshot(*reference);
    ASSERT_TRUE(captureTargetBufferSync(snapshot, *reference));
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(failed(verifyTargetBufferSync(snapshot, *actual, true)));
  });
  ASSERT_EQ(errors.size(), 2u);
  for (const std::string &error : errors)
    EXPECT_EQ(error,
              "target Buffer verification changed a memory PIPE or effect "
              "count");
  bool marked = false;
  actual->walk([&](Operation *op) {
    marked |= op->hasAttr("velkir.buffer.target_event");
  });
  EXPECT_TRUE(marked);
}

/// A kernel with `n` barriers in each branch of one condition; with
/// `swapped` the branches trade places (on the negated condition) and
/// carry the markers capture gives the reference.
std::string branchKernel(unsigned n, bool swapped) {
  std::string text = "func.func @k(%c: i1) attributes "
                     "{velkir.buffer.auto_sync} {\n";
  auto barriers = [&](llvm::StringRef pipe, unsigned firstId) {
    for (unsigned i = 0; i < n; ++i) {
      text += "  orvvec.sync_pipe " + pipe.str();
      if (swapped)
        text += " {velkir.buffer.target_event = " +
                std::to_string(firstId + i) + " : i64}";
      text += "\n";
    }
  };
  if (!swapped) {
    text += "scf.if %c {\n";
    barriers("v", 1);
    text += "} else {\n";
    barriers("mte2", n + 1);
  } else {
    text += "%true = arith.constant true\n"
            "%not = arith.xori %c, %true : i1\n"
            "scf.if %not {\n";
    barriers("mte2", n + 1);
    text += "} else {\n";
    barriers("v", 1);
  }
  text += "}\nreturn\n}\n";
  return text;
}

TEST_F(TargetVerificationTest, ExclusiveBranchesMayTradePlaces) {
  OwningOpRef<ModuleOp> reference = parse(branchKernel(40, false));
  OwningOpRef<ModuleOp> actual = parse(branchKernel(40, true));
  ASSERT_TRUE(reference && actual);
  EXPECT_TRUE(captureAndVerify(*reference, *actual).empty());
}

TEST_F(TargetVerificationTest, LargeExclusiveBranchesStayWithinTheBudget) {
  // Each barrier of the second branch is compared with the condition of the
  // first branch once, not with each of its barriers.
  OwningOpRef<ModuleOp> reference = parse(branchKernel(400, false));
  OwningOpRef<ModuleOp> actual = parse(branchKernel(400, true));
  ASSERT_TRUE(reference && actual);
  EXPECT_TRUE(captureAndVerify(*reference, *actual).empty());
}

/// A kernel whose then-branch on %c holds `n` barriers and whose
/// else-branch holds `conditions` barriers, each under a condition of its
/// own; with `swapped` the branches trade places as in `branchKernel`.
std::string manyConditionsKernel(unsigned n, unsigned conditions,
                                 bool swapped) {
  std::string text = "func.func @k(%c: i1";
  for (unsigned i = 0; i < conditions; ++i)
    text += ", %x" + std::to_string(i) + ": i1";
  text += ") attributes {velkir.buffer.auto_sync} {\n";
  auto marker = [&](unsigned id) {
    return swapped ? " {velkir.buffer.target_event = " + std::to_string(id) +
                         " : i64}"
                   : std::string();
  };
  auto thenBranch = [&] {
    for (unsigned i = 0; i < n; ++i)
      text += "  orvvec.sync_pipe v" + marker(1 + i) + "\n";
  };
  auto elseBranch = [&] {
    for (unsigned i = 0; i < conditions; ++i)
      text += "  scf.if %x" + std::to_string(i) + " {\n  orvvec.sync_pipe mte2" +
              marker(n + 1 + i) + "\n  }\n";
  };
  if (!swapped) {
    text += "scf.if %c {\n";
    thenBranch();
    text += "} else {\n";
    elseBranch();
  } else {
    text += "%true = arith.constant true\n"
            "%not = arith.xori %c, %true : i1\n"
            "scf.if %not {\n";
    elseBranch();
    text += "} else {\n";
    thenBranch();
  }
  text += "}\nreturn\n}\n";
  return text;
}

TEST_F(TargetVerificationTest, OrderChecksPastTheBudgetAreRefused) {
  // Every barrier of the then-branch, met after the else-branch, is checked
  // against each of the else-branch's 400 conditions: 400 000 checks, past
  // 64 steps per operation.
  OwningOpRef<ModuleOp> reference = parse(manyConditionsKernel(1000, 400, false));
  OwningOpRef<ModuleOp> actual = parse(manyConditionsKernel(1000, 400, true));
  ASSERT_TRUE(reference && actual);
  // The refusal says what shape of function ran the budget out.
  std::vector<std::string> errors, notes;
  ctx.printOpOnDiagnostic(false);
  {
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
      errors.push_back(diagnostic.str());
      for (Diagnostic &note : diagnostic.getNotes())
        notes.push_back(note.str());
      return success();
    });
    TargetBufferSyncVerification snapshot(*reference);
    ASSERT_TRUE(captureTargetBufferSync(snapshot, *reference));
    EXPECT_TRUE(failed(verifyTargetBufferSync(snapshot, *actual,
                                              /*strip=*/false)));
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], kComparisonBudgetExceededMessage.str());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "the function has 1400 synchronization events, nested "
                      "up to 2 scf.if branches deep; 282368 comparison steps "
                      "were allowed");
}

TEST_F(TargetVerificationTest, ProgramsWithoutPatternsAreStillNormalized) {
  // A snapshot filled by hand, not by a capture, has no pattern set.
  OwningOpRef<ModuleOp> module = parse(R"mlir(
    func.func @k(%a: index) attributes {velkir.buffer.auto_sync} {
      %b = arith.addi %a, %a : index
      return
    }
  )mlir");
  ASSERT_TRUE(module);
  TargetBufferSyncVerification snapshot(*module);
  snapshot.getState()->referencePrograms.insert(
      {StringAttr::get(&ctx, "k"), module->lookupSymbol("k")->clone()});
  ASSERT_EQ(snapshot.getState()->normalizationPatterns, nullptr);
  std::vector<std::string> errors = collectErrors(ctx, [&] {
    EXPECT_TRUE(succeeded(verifyTargetBufferSync(snapshot, *module, false)));
  });
  EXPECT_TRUE(errors.empty());
}

/// Takes the automatic-synchronization attribute off every function and
/// keeps the snapshot, as a faulty late pass might.
struct DropAutoSyncPass
    : PassWrapper<DropAutoSyncPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(DropAutoSyncPass)
  void runOnOperation() override {
    for (auto function : getOperation().getOps<func::FuncOp>())
      function->removeAttr("velkir.buffer.auto_sync");
    markAnalysesPreserved<TargetBufferSyncVerification>();
  }
};

/// Captures the module into its cached snapshot.
struct CapturePass : PassWrapper<CapturePass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(CapturePass)
  void runOnOperation() override {
    if (!captureTargetBufferSync(getAnalysis<TargetBufferSyncVerification>(),
                                 getOperation()))
      return signalPassFailure();
    markAnalysesPreserved<TargetBufferSyncVerification>();
  }
};

TEST_F(TargetVerificationTest, CapturedKernelThatLostItsMarkIsLost) {
  OwningOpRef<ModuleOp> module = parse(R"mlir(
    func.func @k() attributes {velkir.buffer.auto_sync} {
      orvvec.sync_pipe v
      return
    }
  )mlir");
  ASSERT_TRUE(module);
  PassManager pm(&ctx);
  pm.addPass(std::make_unique<CapturePass>());
  pm.addPass(std::make_unique<DropAutoSyncPass>());
  pm.addPass(createVerifyTargetBufferSyncPass());
  std::vector<std::string> errors =
      collectErrors(ctx, [&] { EXPECT_TRUE(failed(pm.run(*module))); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "target Buffer verification lost a checked kernel");
}

} // namespace
