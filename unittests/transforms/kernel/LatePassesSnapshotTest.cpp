//===- LatePassesSnapshotTest.cpp - late passes keep the sync snapshot ----===//
//
// The synchronization snapshot captured before lowering must still be
// cached when `velkir-verify-target-buffer-sync` runs, so every late module
// pass marks it preserved: `orvcube-plan-state` and
// `orvvec-legalize-two-address` whenever they finish, and
// `convert-velkir-host-ops` when it succeeds. A pass that changed nothing
// keeps every analysis; one that rewrote the module keeps the snapshot and
// not the rest. A failed host simplification leaves the module half
// rewritten and keeps nothing.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"
#include "transforms/sync/verify/TargetSync.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "gtest/gtest.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Records, at every invalidation, whether the pass that just ran marked
/// the snapshot preserved: the pass manager asks every cached analysis after
/// each pass that did not keep all of them, whether the pass succeeded or
/// not. After a pass that kept all it is not asked, and nothing is
/// recorded.
struct PreservationRecorder {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(PreservationRecorder)
  explicit PreservationRecorder(Operation *) {}
  bool isInvalidated(const AnalysisManager::PreservedAnalyses &preserved) {
    bool kept = preserved.isPreserved<TargetBufferSyncVerification>();
    if (sink)
      *sink = kept;
    return !kept;
  }
  std::optional<bool> *sink = nullptr;
};

/// Captures the snapshot and starts recording.
struct CapturePass : PassWrapper<CapturePass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(CapturePass)
  explicit CapturePass(std::optional<bool> &sink) : sink(sink) {}
  void runOnOperation() override {
    (void)getAnalysis<TargetBufferSyncVerification>();
    sink.reset();
    getAnalysis<PreservationRecorder>().sink = &sink;
    markAllAnalysesPreserved();
  }
  std::optional<bool> &sink;
};

/// Records whether the snapshot is still cached.
struct ProbePass : PassWrapper<ProbePass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(ProbePass)
  explicit ProbePass(bool &cached) : cached(cached) {}
  void runOnOperation() override {
    cached = getCachedAnalysis<TargetBufferSyncVerification>().has_value();
    markAllAnalysesPreserved();
  }
  bool &cached;
};

class LatePassesSnapshotTest : public ::testing::Test {
protected:
  LatePassesSnapshotTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvcube::OrvCubeDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect>();
  }

  struct Outcome {
    bool succeeded = false;
    /// Whether the pass marked the snapshot preserved; none when it kept
    /// every analysis.
    std::optional<bool> preserved;
    /// Whether the snapshot is cached afterwards (only known on success:
    /// the pipeline stops at a failure).
    bool cached = false;
  };

  Outcome run(llvm::StringRef text, std::unique_ptr<Pass> pass) {
    Outcome outcome;
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, config);
    EXPECT_TRUE(module) << text.str();
    if (!module)
      return outcome;
    PassManager pm(&ctx);
    pm.enableVerifier(false);
    pm.addPass(std::make_unique<CapturePass>(outcome.preserved));
    pm.addPass(std::move(pass));
    pm.addPass(std::make_unique<ProbePass>(outcome.cached));
    (void)collectErrors(ctx, [&] {
      outcome.succeeded = succeeded(pm.run(*module));
    });
    return outcome;
  }

  MLIRContext ctx;
};

constexpr llvm::StringLiteral kPlain = R"mlir(
func.func @f() attributes {velkir.host} {
  return
}
)mlir";

// A dtype view to an element type without a width: the host simplification
// fails on it (the verifier would refuse the view; it is skipped here).
constexpr llvm::StringLiteral kBadDtypeView = R"mlir(
func.func @h(%g: !velkir.tensor<<gm, f32>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>) attributes {velkir.host} {
  %v = "velkir.dtype_view"(%g) <{dtype = index}> : (!velkir.tensor<<gm, f32>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>) -> !velkir.tensor<<gm, index>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
  return
}
)mlir";

// A cube state the planner rejects: it keeps the snapshot all the same.
constexpr llvm::StringLiteral kBadCubeMode = R"mlir(
func.func @f() attributes {velkir.cube_state_mode = 2 : i64} {
  return
}
)mlir";

// Input each late pass rewrites: a cube state to plan, a dead host
// metadata op, a functional multiply-accumulate.
constexpr llvm::StringLiteral kPlannedCube = R"mlir(
func.func @f(%c: memref<256xf32, 5>, %a: memref<256xf16, 3>, %b: memref<256xf16, 4>, %o: index, %m: i32) attributes {velkir.cube_state_mode = 0 : i64} {
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}
)mlir";
constexpr llvm::StringLiteral kDeadHostMetadata = R"mlir(
func.func @f() attributes {velkir.host} {
  %s = velkir.make_shape() : <(64)>
  return
}
)mlir";
constexpr llvm::StringLiteral kFunctionalMadd = R"mlir(
func.func @f(%x: !orvvec.vreg<f32>, %y: !orvvec.vreg<f32>, %m: !orvvec.mask) -> !orvvec.vreg<f32> {
  %a = orvvec.madd %x, %y, %y, %m : <f32>
  return %a : !orvvec.vreg<f32>
}
)mlir";

TEST_F(LatePassesSnapshotTest, SurvivesEveryLateModulePass) {
  using Factory = std::unique_ptr<Pass> (*)();
  struct LatePass {
    Factory make;
    llvm::StringRef rewritten;
  };
  for (LatePass late :
       {LatePass{createPlanCubeStatePass, kPlannedCube},
        LatePass{createConvertVELKIRHostOpsPass, kDeadHostMetadata},
        LatePass{orvvec::createLegalizeTwoAddressPass, kFunctionalMadd}}) {
    // Unchanged, the module keeps every analysis; rewritten, the snapshot
    // alone.
    struct Row {
      llvm::StringRef text;
      std::optional<bool> preserved;
    };
    for (Row row : {Row{kPlain, std::nullopt}, Row{late.rewritten, true}}) {
      Outcome outcome = run(row.text, late.make());
      EXPECT_TRUE(outcome.succeeded) << row.text.str();
      EXPECT_EQ(outcome.preserved, row.preserved) << row.text.str();
      EXPECT_TRUE(outcome.cached) << row.text.str();
    }
  }
}

TEST_F(LatePassesSnapshotTest, FailuresKeepItOnlyWhereTheyFinish) {
  Outcome host = run(kBadDtypeView, createConvertVELKIRHostOpsPass());
  EXPECT_FALSE(host.succeeded);
  EXPECT_EQ(host.preserved, std::optional<bool>(false));

  Outcome cube = run(kBadCubeMode, createPlanCubeStatePass());
  EXPECT_FALSE(cube.succeeded);
  EXPECT_EQ(cube.preserved, std::optional<bool>(true));
}

} // namespace
