//===- DecomposeMemCopyTest.cpp - copies decompose-mem-copy refuses -------===//
//
// Copies the verifier would reject reach the pass only in unverified IR:
// the tests retype a verified copy's operand and run the pass without
// verification.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/Passes.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// The first copy (test.id "bad") gets a retyped operand; the second
// decomposes, so the driver offers the first one again.
constexpr llvm::StringLiteral kCopies = R"mlir(
!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
func.func @f(%d: !ub, %s: !l1, %u: !ub, %v: !ub) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z {test.id = "bad"} : !ub, !l1
  velkir.mem_copy %u, %v l2_cache_ctl %z unit_flag %z : !ub, !ub
  return
}
)mlir";

class DecomposeMemCopyTest : public ::testing::Test {
protected:
  DecomposeMemCopyTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect>();
  }

  /// Parses the copies and gives operand `operand` of the first copy the
  /// type `typeText`.
  OwningOpRef<ModuleOp> parseRetyped(unsigned operand,
                                     llvm::StringRef typeText) {
    OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(kCopies, &ctx);
    EXPECT_TRUE(module);
    if (!module)
      return module;
    Type type = parseType(typeText, &ctx);
    EXPECT_TRUE(type);
    Operation *copy = findOpByTestId(*module, "bad");
    copy->getOperand(operand).setType(type);
    return module;
  }

  /// Runs the pass without verification; returns whether it succeeded and
  /// the errors it reported.
  bool run(ModuleOp module, std::vector<std::string> &errors) {
    PassManager pm(&ctx);
    pm.enableVerifier(false);
    pm.addPass(createDecomposeMemCopyPass());
    bool ok = true;
    errors = collectErrors(ctx, [&] { ok = succeeded(pm.run(module)); });
    return ok;
  }

  static int count(ModuleOp module, llvm::StringRef name) {
    int n = 0;
    module->walk([&](Operation *op) {
      if (op->getName().getStringRef() == name)
        ++n;
    });
    return n;
  }

  MLIRContext ctx;
};

TEST_F(DecomposeMemCopyTest, UnsupportedDirectionIsReportedOnceAndFails) {
  // ub -> l0a.
  OwningOpRef<ModuleOp> module = parseRetyped(
      1, "!velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, "
         "<(64, 1)>>, identity>");
  ASSERT_TRUE(module);
  findOpByTestId(*module, "bad")
      ->getOperand(0)
      .setType(parseType("!velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, "
                         "<<(32, 64)>, <(64, 1)>>, identity>",
                         &ctx));
  std::vector<std::string> errors;
  EXPECT_FALSE(run(*module, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "'velkir.mem_copy' op unsupported mem_copy direction: ub -> l0a");
  EXPECT_EQ(count(*module, "velkir.mem_copy"), 1);
  EXPECT_EQ(count(*module, "velkir.ub_copy"), 1);
}

TEST_F(DecomposeMemCopyTest, RefusedCopiesStayAndFailThePass) {
  struct Case {
    unsigned operand;
    const char *type;
    const char *error;
  };
  const Case cases[] = {
      // 50 f16 elements: 100 bytes, not a whole number of 32-byte blocks.
      {0,
       "!velkir.tensor<<ub, f16>, <<(50)>, <(1)>>, <<(50)>, <(1)>>, "
       "identity>",
       "'velkir.mem_copy' op L1 -> UB requires a positive 32-byte aligned "
       "destination physical span, got 100 bytes"},
      {0,
       "!velkir.tensor<<ub, f16>, <<(-1, 64)>, <(64, 1)>>, <<(-1, 64)>, "
       "<(64, 1)>>, identity>",
       "'velkir.mem_copy' op L1 -> UB requires static physical layouts"},
      {1, "i64",
       "'velkir.mem_copy' op mem_copy operand is neither TensorType nor "
       "ChannelType"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    OwningOpRef<ModuleOp> module = parseRetyped(c.operand, c.type);
    ASSERT_TRUE(module);
    std::vector<std::string> errors;
    EXPECT_FALSE(run(*module, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.error);
    EXPECT_EQ(count(*module, "velkir.raw_l12ub"), 0);
    EXPECT_EQ(count(*module, "velkir.mem_copy"), 1);
  }
}

TEST_F(DecomposeMemCopyTest, ReplacementItsVerifierRejectsFailsThePass) {
  // `velkir.mem_copy` takes a formatted GM source into any L1 tensor; the
  // GM -> L1 copy needs a declared L1 destination.
  constexpr llvm::StringLiteral kFormatted = R"mlir(
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
func.func @f(%l1: !l1, %nz: !nz) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %l1, %nz l2_cache_ctl %z unit_flag %z : !l1, !nz
  return
}
)mlir";
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(kFormatted, &ctx);
  ASSERT_TRUE(module);
  std::vector<std::string> errors;
  EXPECT_FALSE(run(*module, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "'velkir.dma_gm2l1' op formatted GM->L1 raw copy "
                       "requires a statically addressed layout-declared L1 "
                       "make_memref destination");
}

} // namespace
