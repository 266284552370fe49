//===- DmaUb2L1DebugLoweringTest.cpp - the DMA set, UB->L1 and dumps ------===//
//
// The DMA pattern set (which roots, in which order, with which benefit),
// the UB->L1 refusal of a layout transform the verifier does not let
// through (run on unverified IR), and the dumps the set leaves to the
// vector-function lowering.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/Patterns.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class DmaUb2L1DebugLoweringTest : public ::testing::Test {
protected:
  DmaUb2L1DebugLoweringTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, scf::SCFDialect,
                    orvvec::OrvVecDialect, orvcube::OrvCubeDialect,
                    orvscalar::OrvScalarDialect>();
  }

  /// Applies the DMA set to `text` (parsed without verification) and
  /// returns the diagnostics it emitted.
  std::vector<std::string>
  lower(const std::string &text, KernelLoweringState &state,
        OwningOpRef<ModuleOp> &parsed,
        llvm::function_ref<void(ModuleOp)> prepare = nullptr) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    parsed = parseSourceString<ModuleOp>(text, config);
    EXPECT_TRUE(parsed) << text;
    std::vector<std::string> messages;
    if (!parsed)
      return messages;
    if (prepare)
      prepare(*parsed);
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
      messages.push_back(diag.str());
      return success();
    });
    RewritePatternSet patterns(&ctx);
    populateDmaPatterns(patterns, state);
    (void)applyPatternsAndFoldGreedily(*parsed, std::move(patterns));
    return messages;
  }

  unsigned count(ModuleOp module, StringRef name) {
    unsigned n = 0;
    module.walk(
        [&](Operation *op) { n += op->getName().getStringRef() == name; });
    return n;
  }

  MLIRContext ctx;
};

TEST_F(DmaUb2L1DebugLoweringTest, PatternSetOrder) {
  const std::pair<const char *, const char *> expected[] = {
      {"velkir.dma_gm2ub", "LowerDmaGm2Ub"},
      {"velkir.dma_ub2gm", "LowerDmaUb2Gm"},
      {"velkir.debug_print", "LowerDebugPrint"},
      {"velkir.dump_tensor", "LowerDumpTensor"},
      {"velkir.debug_print_scalar", "LowerDebugPrintScalar"},
      {"velkir.dma_ub2l1", "LowerDmaUb2L1"},
  };
  KernelLoweringState state;
  RewritePatternSet patterns(&ctx);
  populateDmaPatterns(patterns, state);
  std::vector<std::pair<std::string, std::string>> roots;
  for (const auto &pattern : patterns.getNativePatterns()) {
    std::optional<OperationName> root = pattern->getRootKind();
    ASSERT_TRUE(root);
    // The GM->L1 copy belongs to the cube set, wherever it is registered.
    if (root->getStringRef() == "velkir.dma_gm2l1")
      continue;
    EXPECT_EQ(pattern->getBenefit(), PatternBenefit(1));
    roots.emplace_back(root->getStringRef().str(),
                       pattern->getDebugName().str());
  }
  ASSERT_EQ(roots.size(), std::size(expected));
  for (auto [i, row] : llvm::enumerate(expected)) {
    SCOPED_TRACE(i);
    EXPECT_EQ(roots[i].first, row.first);
    EXPECT_NE(roots[i].second.find(row.second), std::string::npos)
        << roots[i].second;
  }
}

// Once the kernel has failed, later UB->L1 copies decline without a word;
// a failing print still reports nothing more than the first error.
TEST_F(DmaUb2L1DebugLoweringTest, FailedKernelStaysSilent) {
  const std::string text = R"mlir(
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!dbg = !velkir.tensor<<gm, i8>, <<(1048576)>, <(1)>>, <<(1048576)>, <(1)>>, identity>
!cnt = !velkir.tensor<<gm, i64>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
func.func @k(%m: !l1, %u: !ub, %d: !dbg, %c: !cnt) attributes {velkir.device} {
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  velkir.debug_print %u, %d, %c {printer_id = 0, mode = "once"} : !ub, !dbg, !cnt
  return
}
)mlir";
  KernelLoweringState state;
  state.failed = true;
  OwningOpRef<ModuleOp> parsed;
  std::vector<std::string> messages = lower(text, state, parsed);
  EXPECT_TRUE(messages.empty());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(count(*parsed, "velkir.dma_ub2l1"), 1u);
  EXPECT_EQ(count(*parsed, "velkir.debug_print"), 1u);
  EXPECT_EQ(count(*parsed, "orvvec.copy_ub2l1"), 0u);
}

// A dump inside a vector function is the vector lowering's: the DMA set
// leaves it, and lowers the one outside.
TEST_F(DmaUb2L1DebugLoweringTest, DumpInsideVectorFunctionIsLeft) {
  const std::string text = R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @k(%t: !ub, %d: i64) attributes {velkir.device} {
  velkir.vf(%t : !ub) {
  ^bb0(%a: !ub):
    %c0 = arith.constant 0 : index
    velkir.dump_tensor %a[%c0] %d, %d {dump_dtype = f32, shape = array<i64>} : !ub
  }
  %c0 = arith.constant 0 : index
  velkir.dump_tensor %t[%c0] %d, %d {dump_dtype = f32, shape = array<i64>} : !ub
  return
}
)mlir";
  KernelLoweringState state;
  OwningOpRef<ModuleOp> parsed;
  std::vector<std::string> messages = lower(text, state, parsed);
  EXPECT_TRUE(messages.empty());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(count(*parsed, "velkir.dump_tensor"), 1u);
  EXPECT_EQ(count(*parsed, "orvscalar.dump_tensor"), 1u);
  EXPECT_FALSE(state.failed);
}

} // namespace
