//===- CopyTraversalTest.cpp - traversals, proofs, multi-copy sets --------===//
//
// The symbolic index prover, exact quotients of products, the element walk
// of a view and its burst classification, and the pattern sets of the
// multi-source and broadcast copies. Values are built in the body of a small
// parsed function.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/CopyTraversal.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/Patterns.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class CopyTraversalTest : public ::testing::Test {
protected:
  CopyTraversalTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect>();
    parse();
  }

  void parse() {
    const char *text = R"(
!t = !velkir.tensor<<ub, f16>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
func.func @f(%n: index, %m: index, %w: i32, %t: !t) {
  return
}
)";
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    ASSERT_TRUE(module);
    function = *module->getOps<func::FuncOp>().begin();
    builder.setInsertionPoint(function.getBody().front().getTerminator());
  }

  Value n() { return function.getArgument(0); }
  Value m() { return function.getArgument(1); }
  Value i32Arg() { return function.getArgument(2); }
  Value tensor() { return function.getArgument(3); }
  Location loc() { return builder.getUnknownLoc(); }

  Value c(int64_t value) {
    return builder.create<arith::ConstantIndexOp>(loc(), value);
  }
  Value mul(Value a, Value b) {
    return builder.create<arith::MulIOp>(loc(), a, b);
  }
  Value add(Value a, Value b) {
    return builder.create<arith::AddIOp>(loc(), a, b);
  }
  Value sub(Value a, Value b) {
    return builder.create<arith::SubIOp>(loc(), a, b);
  }

  static std::optional<int64_t> constantOf(Value value) {
    APInt result;
    if (value && matchPattern(value, m_ConstantInt(&result)))
      return result.getSExtValue();
    return std::nullopt;
  }

  /// A traversal over constant extents and strides.
  TensorTraversal traversal(ArrayRef<int64_t> extents,
                            ArrayRef<int64_t> strides) {
    TensorTraversal t;
    for (int64_t e : extents)
      t.extents.push_back(c(e));
    for (int64_t s : strides)
      t.strides.push_back(c(s));
    t.valid = true;
    return t;
  }

  MLIRContext ctx;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
  func::FuncOp function;
};

TEST_F(CopyTraversalTest, ProverSeesThroughLinearArithmetic) {
  SymbolicIndexProver prover(&ctx);
  // (n * 16 + m) - m == 16 * n, and (n * 32) / 16 == n * 2.
  Value lhs = sub(add(mul(n(), c(16)), m()), m());
  EXPECT_TRUE(prover.areProvablyEqual(lhs, mul(c(16), n())));
  Value halved = builder.create<arith::DivUIOp>(loc(), mul(n(), c(32)), c(16));
  EXPECT_TRUE(prover.areProvablyEqual(halved, mul(n(), c(2))));
  // A quotient that is not exact stays opaque.
  Value rough = builder.create<arith::DivUIOp>(loc(), add(n(), c(1)), c(16));
  EXPECT_FALSE(prover.areProvablyEqual(rough, rough.getDefiningOp()->getOperand(0)));
  EXPECT_FALSE(prover.areProvablyEqual(n(), m()));
  // A widening cast keeps the value.
  Value widened =
      builder.create<arith::IndexCastOp>(loc(), builder.getIndexType(), i32Arg());
  EXPECT_TRUE(prover.areProvablyEqual(add(widened, c(0)), widened));
  EXPECT_TRUE(prover.isProvablyMultipleOf(add(mul(n(), c(48)), c(32)), 16));
  EXPECT_FALSE(prover.isProvablyMultipleOf(add(mul(n(), c(48)), c(8)), 16));
  EXPECT_FALSE(prover.isProvablyMultipleOf(n(), 0));
  EXPECT_TRUE(prover.isProvablyConstant(sub(n(), n()), 0));
}

TEST_F(CopyTraversalTest, ProverKeepsHugeCoefficientsOpaque) {
  SymbolicIndexProver prover(&ctx);
  // Coefficients past the folding bound make the product a symbol instead
  // of overflowing: still equal to itself, not to a rebuilt copy.
  Value big = c(int64_t(1) << 40);
  Value once = mul(n(), big);
  Value twice = mul(once, big);
  EXPECT_TRUE(prover.areProvablyEqual(twice, twice));
  EXPECT_FALSE(prover.areProvablyEqual(twice, mul(mul(n(), big), big)));
  EXPECT_TRUE(prover.areProvablyEqual(once, mul(big, n())));
}

TEST_F(CopyTraversalTest, ExactQuotients) {
  SymbolicIndexProver prover(&ctx);
  std::optional<Value> four = exactQuotient(
      prover, mul(c(64), n()), mul(c(16), n()), loc(), builder);
  ASSERT_TRUE(four);
  EXPECT_EQ(constantOf(*four), 4);
  EXPECT_FALSE(exactQuotient(prover, c(64), c(48), loc(), builder));
  EXPECT_FALSE(exactQuotient(prover, n(), m(), loc(), builder));
  EXPECT_FALSE(exactQuotient(prover, n(), c(0), loc(), builder));
  EXPECT_FALSE(exactQuotient(prover, mul(c(-4), n()), c(2), loc(), builder));
  // n * n / n is n, not 1: repeated factors count.
  std::optional<Value> same =
      exactQuotient(prover, mul(n(), n()), n(), loc(), builder);
  ASSERT_TRUE(same);
  EXPECT_TRUE(prover.areProvablyEqual(*same, n()));
  // A shared product met twice stays one factor: (s * s) / s with s = n * n.
  Value s = mul(n(), n());
  std::optional<Value> square =
      exactQuotient(prover, mul(s, s), s, loc(), builder);
  ASSERT_TRUE(square);
  SmallVector<Value> factors;
  collectProductFactors(*square, factors);
  EXPECT_EQ(factors.size(), 2u);
  EXPECT_FALSE(prover.isProvablyConstant(*square, 1));
}

TEST_F(CopyTraversalTest, ProductFactors) {
  SmallVector<Value> factors;
  Value widened =
      builder.create<arith::IndexCastOp>(loc(), builder.getIndexType(), i32Arg());
  collectProductFactors(mul(mul(c(4), n()), widened), factors);
  ASSERT_EQ(factors.size(), 3u);
  EXPECT_EQ(constantOf(factors[0]), 4);
  EXPECT_EQ(factors[1], n());
  EXPECT_EQ(factors[2], i32Arg());
  EXPECT_EQ(getConstantFactorProduct(mul(mul(c(4), n()), c(6))), 24);
  EXPECT_FALSE(getConstantFactorProduct(
      mul(c(int64_t(1) << 40), c(int64_t(1) << 40))));
  SymbolicIndexProver prover(&ctx);
  EXPECT_TRUE(allProvablyEqual(prover, {add(n(), c(2)), add(c(2), n())}));
  EXPECT_FALSE(allProvablyEqual(prover, {n(), n(), m()}));
}

TEST_F(CopyTraversalTest, ResolvedTraversalOfAPackedTile) {
  ViewLayoutResolver resolver(16, loc(), "test", /*reportFailures=*/false);
  TensorTraversal t =
      resolveTensorTraversal(resolver, tensor(), /*wantStrides=*/true, loc(),
                             builder);
  ASSERT_TRUE(t.valid);
  ASSERT_EQ(t.extents.size(), 2u);
  EXPECT_EQ(constantOf(t.extents[0]), 4);
  EXPECT_EQ(constantOf(t.extents[1]), 8);
  EXPECT_EQ(constantOf(t.strides[0]), 8);
  EXPECT_EQ(constantOf(t.strides[1]), 1);
  EXPECT_EQ(constantOf(t.logicalSize), 32);
  TensorTraversal unit =
      resolveTensorTraversal(resolver, tensor(), /*wantStrides=*/false, loc(),
                             builder);
  ASSERT_TRUE(unit.valid);
  EXPECT_EQ(constantOf(unit.strides[0]), 1);
}

TEST_F(CopyTraversalTest, BurstClassification) {
  SymbolicIndexProver prover(&ctx);
  struct Case {
    SmallVector<int64_t, 3> extents, strides;
    int64_t size;
    bool regular, single;
    int64_t length, pitch;
  } cases[] = {
      // Packed: one burst of everything.
      {{4, 8}, {8, 1}, 32, true, true, 32, 32},
      // Rows of 8 at pitch 16.
      {{4, 8}, {16, 1}, 32, true, false, 8, 16},
      // A unit leaf is skipped whatever its stride.
      {{4, 1, 8}, {16, 999, 1}, 32, true, false, 8, 16},
      // A negative stride met before the size is covered.
      {{4, 8}, {-8, 1}, 32, false, false, 0, 0},
      // Only the first row is asked for: the outer leaf is never reached.
      {{4, 8}, {-8, 1}, 8, true, true, 8, 8},
      // Two outer leaves that break the regular pitch.
      {{2, 4, 8}, {100, 16, 1}, 64, false, false, 0, 0},
      // Two outer leaves that continue it.
      {{2, 4, 8}, {64, 16, 1}, 64, true, false, 8, 16},
  };
  for (const Case &k : cases) {
    TensorTraversal t = traversal(k.extents, k.strides);
    bool regular = classifyBurstTraversal(prover, t, c(k.size), loc(), builder);
    EXPECT_EQ(regular, k.regular) << k.extents.size() << " leaves";
    if (!regular || !k.regular)
      continue;
    EXPECT_EQ(t.singleBurst, k.single);
    EXPECT_EQ(constantOf(t.burstLength), k.length);
    EXPECT_EQ(constantOf(t.burstPitch), k.pitch);
    EXPECT_EQ(constantOf(t.logicalSize), k.size);
  }
}

TEST_F(CopyTraversalTest, FoldingArithmetic) {
  EXPECT_EQ(createOrFoldAdd(n(), c(0), loc(), builder), n());
  EXPECT_EQ(constantOf(createOrFoldSub(c(9), c(4), loc(), builder)), 5);
  EXPECT_EQ(createOrFoldMul(n(), c(1), loc(), builder), n());
  EXPECT_EQ(constantOf(createOrFoldProduct(c(2), {c(3), c(7)}, loc(), builder)),
            42);
}

TEST_F(CopyTraversalTest, MultiCopySetsHoldOnePatternEach) {
  struct Row {
    void (*populate)(RewritePatternSet &, KernelLoweringState &);
    StringRef root;
  } rows[] = {
      {populateMultiSrcCopyPatterns, "velkir.multi_src_copy"},
      {populateMultiDstCopyPatterns, "velkir.multi_dst_copy"},
  };
  for (const Row &row : rows) {
    KernelLoweringState state;
    RewritePatternSet patterns(&ctx);
    row.populate(patterns, state);
    ASSERT_EQ(patterns.getNativePatterns().size(), 1u) << row.root.str();
    const auto &pattern = patterns.getNativePatterns().front();
    std::optional<OperationName> root = pattern->getRootKind();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getStringRef(), row.root);
    EXPECT_EQ(pattern->getBenefit(), PatternBenefit(1));
  }
}

} // namespace
