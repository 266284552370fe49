//===- DmaGm2L1RawLoweringTest.cpp - bounded FRACTAL_NZ GM->L1 copies -----===//
//
// The products and limits of a physical upper bound, which the copy
// verifier applies first and the pass cannot reach past it, and the choice
// of the bounded copy for a block argument the verifier would reject: a
// loop-carried value, whose argument number names an unrelated function
// argument.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/dma/LowerDmaGm2L1Raw.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/velkir/CopyRules.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <limits>
#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(FractalNzBound, CheckedMultiplication) {
  EXPECT_EQ(checkedMulUpperBound(3, 5), 15);
  EXPECT_EQ(checkedMulUpperBound(kMax, 1), kMax);
  EXPECT_EQ(checkedMulUpperBound(kMax / 2 + 1, 2), std::nullopt);
  EXPECT_EQ(checkedMulUpperBound(4, 0), std::nullopt);
  EXPECT_EQ(checkedMulUpperBound(4, -2), std::nullopt);
}

struct ProductCase {
  const char *name;
  std::vector<int64_t> bound;
  int64_t bitWidth;
  /// The product that fails; empty when all are formed.
  const char *failed;
  int64_t nBurst, burstLen, allocation;
};

TEST(FractalNzBound, Products) {
  const ProductCase cases[] = {
      {"f16 (4, 3, 16, 16)", {4, 3, 16, 16}, 16, "", 4, 768, 3072},
      {"batched", {2, 4, 3, 16, 16}, 16, "", 8, 768, 6144},
      {"zero stripes", {0, 3, 16, 16}, 16, "nBurst", 0, 0, 0},
      {"dynamic rows", {4, std::numeric_limits<int64_t>::min(), 16, 16}, 16,
       "burstLen", 0, 0, 0},
      {"allocation", {int64_t(1) << 40, 1, 16, int64_t(1) << 20}, 16,
       "allocation", 0, 0, 0},
      {"allocation bits", {int64_t(1) << 52, 1, 16, 16}, 16,
       "allocation bits", 0, 0, 0},
  };
  for (const ProductCase &c : cases) {
    StringRef failed;
    std::optional<FractalNzBoundProducts> products =
        computeFractalNzBoundProducts(c.bound, c.bitWidth, failed);
    if (*c.failed) {
      EXPECT_FALSE(products) << c.name;
      EXPECT_EQ(failed, c.failed) << c.name;
      continue;
    }
    ASSERT_TRUE(products) << c.name;
    EXPECT_EQ(products->nBurst, c.nBurst) << c.name;
    EXPECT_EQ(products->burstLen, c.burstLen) << c.name;
    EXPECT_EQ(products->allocation, c.allocation) << c.name;
    EXPECT_EQ(products->allocationBits, c.allocation * c.bitWidth) << c.name;
    EXPECT_EQ(products->burstLenBits, c.burstLen * c.bitWidth) << c.name;
  }
}

TEST(FractalNzBound, Limits) {
  struct Case {
    const char *name;
    FractalNzBoundProducts products;
    const char *message;
  } cases[] = {
      {"exactly 512 KiB", {1024, 256, 262144, 4194304, 4096}, ""},
      {"one byte more", {1, 524289, 524289, 4194312, 4194312},
       "FRACTAL_NZ physical upper bound exceeds the 512 KiB L1 budget"},
      {"half a byte", {1, 1, 1, 4, 4},
       "FRACTAL_NZ physical upper bound is not a whole number of bytes"},
      {"half-byte bursts", {2, 1, 2, 8, 4},
       "FRACTAL_NZ burst length is not a whole number of bytes"},
      {"burst count", {int64_t(1) << 31, 1, int64_t(1) << 31, 1024, 8},
       "FRACTAL_NZ physical upper bound exceeds i32 DMA parameters"},
      {"burst length", {1, 1, 1, 1024, int64_t(1) << 34},
       "FRACTAL_NZ physical upper bound exceeds i32 DMA parameters"},
  };
  for (const Case &c : cases) {
    std::optional<StringRef> message = checkFractalNzBoundLimits(c.products);
    if (*c.message)
      EXPECT_EQ(message, StringRef(c.message)) << c.name;
    else
      EXPECT_EQ(message, std::nullopt) << c.name;
  }
}

//===----------------------------------------------------------------------===//
// The bounded copy of a nested block argument
//===----------------------------------------------------------------------===//

// The GM tensor is carried through a loop; the loop body's carried value is
// block argument 1 of the body, and function argument 1 declares no bound.
// `direct` copies function argument 0 itself.
std::string kernelText(bool direct) {
  std::string copy =
      direct ? "  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz\n"
             : "  scf.for %i = %n to %n step %n iter_args(%t = %s) -> "
               "(!gmnz) {\n"
               "    velkir.dma_gm2l1 %d, %t l2_cache_ctl %c : !l1nz, !gmnz\n"
               "    scf.yield %t : !gmnz\n"
               "  }\n";
  return R"mlir(
!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 128)>, <(128, 1)>>
func.func @k(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 2, 16, 16>},
             %other: !gmnz,
             %l: !layout, %n: index) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 8192 : i64} : <l1, f16>, <<(32, 128)>, <(128, 1)>> -> !l1nz
)mlir" + copy +
         R"mlir(  "test.use"(%d) : (!l1nz) -> ()
  return
}
)mlir";
}

class DmaGm2L1RawLoweringTest : public ::testing::Test {
protected:
  DmaGm2L1RawLoweringTest() {
    ctx.allowUnregisteredDialects();
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, scf::SCFDialect,
                    orvcube::OrvCubeDialect, orvscalar::OrvScalarDialect>();
  }

  /// Parses without verifying (the copy verifier refuses a formatted GM
  /// source that is not an entry-block argument).
  OwningOpRef<ModuleOp> parse(const std::string &text) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    return parseSourceString<ModuleOp>(text, config);
  }

  MLIRContext ctx;
};

TEST_F(DmaGm2L1RawLoweringTest, BoundedSourceIsAnEntryBlockArgument) {
  for (bool direct : {true, false}) {
    OwningOpRef<ModuleOp> module = parse(kernelText(direct));
    ASSERT_TRUE(module);
    DmaGM2L1Op dma;
    module->walk([&](DmaGM2L1Op op) { dma = op; });
    ASSERT_TRUE(dma);
    EXPECT_EQ(isBoundedFractalNzSource(dma), direct) << direct;
  }
}

TEST_F(DmaGm2L1RawLoweringTest, LoopCarriedSourceReadsNoFunctionBound) {
  OwningOpRef<ModuleOp> module = parse(kernelText(/*direct=*/false));
  ASSERT_TRUE(module);
  auto function = *module->getOps<func::FuncOp>().begin();
  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  KernelLoweringState state;
  RewritePatternSet patterns(&ctx);
  patterns.add(std::make_unique<LowerDmaGm2L1>(&ctx, &state));
  (void)applyPatternsAndFoldGreedily(
      function.getBody(), FrozenRewritePatternSet(std::move(patterns)));
  // The carried value is no kernel argument: no bound is read for it (an
  // unrelated argument's, or its absence, would be reported here). With no
  // allocation to address, the copy is left for the survivor check.
  for (const std::string &message : messages)
    EXPECT_EQ(message.find("FRACTAL_NZ"), std::string::npos) << message;
  EXPECT_FALSE(state.failed);
  size_t dmas = 0;
  function.walk([&](DmaGM2L1Op) { ++dmas; });
  EXPECT_EQ(dmas, 1u);
}

} // namespace
