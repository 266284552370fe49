//===- UnchangedPassesTest.cpp - passes that change nothing keep all ------===//
//
// A pass that leaves its operation as it was marks every analysis
// preserved, which also spares the verifier run after it; a pass that
// changed something must not. Each pass runs once on input it leaves alone
// and once on input it rewrites.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "unittests/transforms/TransformTestHelpers.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"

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

/// Records a pass that did not keep every analysis: the pass manager asks
/// the cached analyses after every pass that kept less than all of them.
struct KeptAllRecorder {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(KeptAllRecorder)
  explicit KeptAllRecorder(Operation *) {}
  bool isInvalidated(const AnalysisManager::PreservedAnalyses &preserved) {
    if (sink)
      *sink = *sink && preserved.isAll();
    return true;
  }
  bool *sink = nullptr;
};

/// Starts recording on the operation it runs on (`sink` null: stops).
struct RecordPass : PassWrapper<RecordPass, OperationPass<>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(RecordPass)
  explicit RecordPass(bool *sink) : sink(sink) {}
  void runOnOperation() override {
    getAnalysis<KeptAllRecorder>().sink = sink;
    markAllAnalysesPreserved();
  }
  bool *sink;
};

using Factory = std::unique_ptr<Pass> (*)();

struct Case {
  const char *name;
  Factory make;
  /// Whether the pass runs on each function rather than on the module.
  bool onFunctions;
  const char *unchanged;
  const char *changed;
};

class UnchangedPassesTest : public ::testing::Test {
protected:
  UnchangedPassesTest() {
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvcube::OrvCubeDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect>();
  }

  /// Whether the pass kept every analysis on `text` (one function at most
  /// for a function pass); nothing when it failed.
  std::optional<bool> keptAll(const Case &c, llvm::StringRef text) {
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, &ctx);
    EXPECT_TRUE(module) << c.name;
    if (!module)
      return std::nullopt;
    bool kept = true;
    PassManager pm(&ctx);
    OpPassManager &target = c.onFunctions ? pm.nest<func::FuncOp>()
                                          : static_cast<OpPassManager &>(pm);
    target.addPass(std::make_unique<RecordPass>(&kept));
    target.addPass(c.make());
    // Only the pass under test counts, not what its pipeline does after.
    target.addPass(std::make_unique<RecordPass>(nullptr));
    bool ok = false;
    std::vector<std::string> errors =
        collectErrors(ctx, [&] { ok = succeeded(pm.run(*module)); });
    EXPECT_TRUE(ok) << c.name << ": " << llvm::join(errors, "; ");
    return ok ? std::optional<bool>(kept) : std::nullopt;
  }

  MLIRContext ctx;
};

constexpr const char *kEmpty = R"mlir(
func.func @f(%i: index) {
  return
}
)mlir";

const Case kCases[] = {
    {"normalize-reinterpret", createNormalizeReinterpretPass, true, kEmpty,
     R"mlir(
!big = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
func.func @f(%l: !velkir.layout<<(32, 32)>, <(32, 1)>>) {
  %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 32)>, <(32, 1)>>) -> !big
  %t = velkir.make_tile() : <(32, 32)>
  %v = velkir.reinterpret_view %b, %t {dtype = f16, preserve_layout} : !big, <(32, 32)>
  velkir.ub_copy %v, %b : !big, !big
  return
}
)mlir"},
    {"lower-ub-copy", createLowerUBCopyPass, true, kEmpty, R"mlir(
!packed = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(100, 1)>>, <<(4, 100)>, <(100, 1)>>, identity>
func.func @f(%a: !packed, %b: !packed) {
  velkir.vf(%a, %b : !packed, !packed) {
  ^bb0(%x: !packed, %y: !packed):
    velkir.ub_copy %x, %y : !packed, !packed
  }
  return
}
)mlir"},
    {"refresh-vf-effects", createRefreshVfEffectsPass, true, kEmpty, R"mlir(
!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @f(%t: !ubf, %u: !ubf, %i: index) {
  velkir.vf(%t, %u, %i : !ubf, !ubf, index) {
  ^bb0(%a: !ubf, %b: !ubf, %j: index):
    %m = orvvec.create_mask : !orvvec.mask
    %v = velkir.raw_reg.load %a[%j] : !ubf, index -> <f32>
    velkir.raw_reg.store %b[%j], %v, %m : !ubf, index, <f32>, !orvvec.mask
  } {velkir.vf_mode = "simd"}
  return
}
)mlir"},
    {"form-vf-regions", createFormVfRegionsPass, true, kEmpty, R"mlir(
!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @f(%a: !ubf, %b: !ubf, %i: index) {
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 1 : i64, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  %m = orvvec.create_mask {velkir.vf_group = 1 : i64} : !orvvec.mask
  velkir.raw_reg.store %b[%i], %v, %m {velkir.vf_group = 1 : i64} : !ubf, index, <f32>, !orvvec.mask
  return
}
)mlir"},
    {"orvcube-plan-state", createPlanCubeStatePass, false, R"mlir(
func.func @f(%c: memref<256xf32, 5>, %a: memref<256xf16, 3>, %b: memref<256xf16, 4>, %o: index, %m: i32) {
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}
)mlir",
     R"mlir(
func.func @f(%c: memref<256xf32, 5>, %a: memref<256xf16, 3>, %b: memref<256xf16, 4>, %o: index, %m: i32) attributes {velkir.cube_state_mode = 0 : i64} {
  orvcube.mmad %c[%o], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}
)mlir"},
    {"convert-velkir-host-ops", createConvertVELKIRHostOpsPass, false, R"mlir(
func.func @f() attributes {velkir.host} {
  return
}
)mlir",
     R"mlir(
func.func @f() attributes {velkir.host} {
  %s = velkir.make_shape() : <(64)>
  return
}
)mlir"},
    {"orvvec-legalize-two-address", orvvec::createLegalizeTwoAddressPass,
     false, kEmpty, R"mlir(
func.func @f(%x: !orvvec.vreg<f32>, %y: !orvvec.vreg<f32>, %m: !orvvec.mask) -> !orvvec.vreg<f32> {
  %a = orvvec.madd %x, %y, %y, %m : <f32>
  return %a : !orvvec.vreg<f32>
}
)mlir"},
};

TEST_F(UnchangedPassesTest, KeepEveryAnalysisOnlyWhenNothingChanged) {
  for (const Case &c : kCases) {
    EXPECT_EQ(keptAll(c, c.unchanged), std::optional<bool>(true)) << c.name;
    EXPECT_EQ(keptAll(c, c.changed), std::optional<bool>(false)) << c.name;
  }
}

} // namespace
