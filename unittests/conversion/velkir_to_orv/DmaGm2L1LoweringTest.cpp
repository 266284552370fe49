//===- DmaGm2L1LoweringTest.cpp - MX tails on the outer L1 axis -----------===//
//
// MX data whose load reads K along the destination's outer axis (a
// transposing MX `velkir.cube_load_a` of an ND2NZ L1 tile) is zero-filled
// up to the next 64-element group of rows in every column stripe. The pairing
// of the copy with its load is computed as the kernel driver does; only the
// DMA patterns run, so the load itself stays.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/cube/MxProducerPairing.h"
#include "conversion/velkir_to_orv/Patterns.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

struct OuterTailCase {
  const char *name;
  /// Source rows (K), "-1" for a run-time extent; the L1 slot has 100.
  const char *rows;
  /// Elements between column stripes of the L1 slot (32 per row).
  int stripePitch;
  bool stackM;
  /// The expected error; empty when the copy lowers.
  const char *error;
};

std::string kernelText(const OuterTailCase &c) {
  std::string rows = c.rows;
  std::string pitch = std::to_string(c.stripePitch);
  std::string l1 = "!velkir.tensor<<l1, f8E4M3FN>, <<(100, 32)>, <(32, 1)>>, "
                   "<<(2, 7, 16, 32)>, <(" +
                   pitch + ", 512, 32, 1)>>, nd2nz>";
  std::string gm = c.stackM ? "!velkir.tensor<<gm, f8E4M3FN>, <<(2, 50, 32)>, "
                              "<(1600, 32, 1)>>, <<(2, 50, 32)>, <(1600, 32, "
                              "1)>>, identity>"
                            : "!velkir.tensor<<gm, f8E4M3FN>, <<(" + rows +
                                  ", 32)>, <(32, 1)>>, <<(" + rows +
                                  ", 32)>, <(32, 1)>>, identity>";
  std::string engine = c.stackM ? "!velkir.copy_engine<nd2nz, "
                                  "dst_nd_arrangement = stack_m>"
                                : "!velkir.copy_engine<nd2nz>";
  return "!l1 = " + l1 + "\n!gm = " + gm + "\n!e = " + engine + R"mlir(
!a8 = !velkir.tensor<<l0a, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(32, 128)>, <(128, 1)>>, identity>
!s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 4)>, <(4, 1)>>, <<(32, 4)>, <(4, 1)>>, identity>
func.func @k(%d: !l1, %g: !gm, %a: !a8, %sa: !s, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !e
  velkir.dma_gm2l1 %d, %g using %e : !e l2_cache_ctl %c : !l1, !gm
  velkir.cube_load_a %a, %d mx_scale(%sa : !s) {transpose = true} : !a8, !l1
  return
}
)mlir";
}

class DmaGm2L1LoweringTest : public ::testing::TestWithParam<OuterTailCase> {
protected:
  DmaGm2L1LoweringTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, scf::SCFDialect,
                    orvcube::OrvCubeDialect, orvscalar::OrvScalarDialect>();
  }

  static std::optional<int64_t> constantOf(Value value) {
    APInt result;
    if (value && matchPattern(value, m_ConstantInt(&result)))
      return result.getSExtValue();
    return std::nullopt;
  }

  MLIRContext ctx;
};

TEST_P(DmaGm2L1LoweringTest, OuterAxisTail) {
  const OuterTailCase &c = GetParam();
  std::string text = kernelText(c);
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, &ctx);
  ASSERT_TRUE(module) << text;
  auto function = *module->getOps<func::FuncOp>().begin();
  DmaGM2L1Op dma = *function.getOps<DmaGM2L1Op>().begin();

  KernelLoweringState state;
  pairMxProducers(function, state);
  // The transposing load reads K along the slot's logical axis 0: the
  // destination's outer axis.
  ASSERT_EQ(state.cubeLoadProducers.lookup(dma), 0u);

  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  RewritePatternSet patterns(&ctx);
  patterns.add(std::make_unique<LowerDmaGm2L1>(&ctx, &state));
  ASSERT_TRUE(succeeded(applyPatternsAndFoldGreedily(
      function.getBody(), FrozenRewritePatternSet(std::move(patterns)))));

  size_t copies = 0, dmas = 0;
  function.walk([&](orvcube::CopyGM2L1Op) { ++copies; });
  function.walk([&](DmaGM2L1Op) { ++dmas; });
  if (*c.error) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.error);
    EXPECT_TRUE(state.failed);
    EXPECT_EQ(dmas, 1u);
    EXPECT_EQ(copies, 0u);
    return;
  }
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(dmas, 0u);
  EXPECT_EQ(copies, 1u);
  // K = 100 rows padded to 128: rows 100..127 of each 32-column stripe,
  // starting 100 x 32 elements in; the gap skips the rest of the 128-row
  // stripe pitch.
  SmallVector<orvcube::FillL1Op> fills;
  function.walk([&](orvcube::FillL1Op fill) { fills.push_back(fill); });
  ASSERT_EQ(fills.size(), 1u);
  orvcube::FillL1Op fill = fills.front();
  auto branch = dyn_cast<scf::IfOp>(fill->getParentOp());
  ASSERT_TRUE(branch);
  EXPECT_TRUE(matchPattern(branch.getCondition(), m_One()));
  EXPECT_EQ(constantOf(fill.getDstOffset()), 3200);
  EXPECT_EQ(constantOf(fill.getValue()), 0);
  EXPECT_EQ(constantOf(fill.getField3()), 1);
  EXPECT_EQ(constantOf(fill.getField4()), 28);
  EXPECT_EQ(constantOf(fill.getField5()), 100);
  EXPECT_FALSE(fill.getSync());
}

INSTANTIATE_TEST_SUITE_P(
    MxTails, DmaGm2L1LoweringTest,
    ::testing::Values(
        OuterTailCase{"fits", "100", 4096, false, ""},
        OuterTailCase{"past_pitch", "100", 3840, false,
                      "MX K tail exceeds the declared L1 stripe pitch after "
                      "64-element alignment"},
        OuterTailCase{"dynamic_k", "-1", 3840, false,
                      "dynamic MX K on the outer axis requires a declared L1 "
                      "stripe pitch aligned to 64 elements"},
        OuterTailCase{"stack_m", "100", 4096, true,
                      "dst_nd_arrangement='stack_m' cannot be combined with "
                      "MX data whose contraction axis is the destination's "
                      "outer (non-C0) axis: K-tail zero-fill for the "
                      "assembled contraction extent is not supported"}),
    [](const ::testing::TestParamInfo<OuterTailCase> &info) {
      return std::string(info.param.name);
    });

} // namespace
