//===- CubeLoadLoweringTest.cpp - the L1 to L0 load patterns --------------===//
//
// The exact division of view expressions into fractal units, and the load
// patterns run alone on kernels the verifier would not let through or that
// need a contraction-axis entry no producer pairing would record: run-time
// row grouping, misaligned windows, and where an MX load counts its scale
// groups.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeLoadLowering.h"
#include "conversion/velkir_to_orv/cube/CubeOperandFormats.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "tools/registration/RegisterDialects.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <optional>
#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The value of `expr` with every SSA leaf standing for `x`.
std::optional<int64_t> evaluate(const ViewExprRef &expr, int64_t x) {
  if (!expr)
    return std::nullopt;
  auto both = [&](auto combine) -> std::optional<int64_t> {
    std::optional<int64_t> a = evaluate(expr->getLhs(), x);
    std::optional<int64_t> b = evaluate(expr->getRhs(), x);
    if (!a || !b)
      return std::nullopt;
    return combine(*a, *b);
  };
  switch (expr->getKind()) {
  case ViewExprKind::Constant:
    return expr->getConstant();
  case ViewExprKind::Value:
    return x;
  case ViewExprKind::Add:
    return both([](int64_t a, int64_t b) { return a + b; });
  case ViewExprKind::Sub:
    return both([](int64_t a, int64_t b) { return a - b; });
  case ViewExprKind::Mul:
  case ViewExprKind::StrideMul:
    return both([](int64_t a, int64_t b) { return a * b; });
  case ViewExprKind::CmpUgt:
    return both([](int64_t a, int64_t b) -> int64_t {
      return static_cast<uint64_t>(a) > static_cast<uint64_t>(b);
    });
  case ViewExprKind::Select: {
    std::optional<int64_t> condition = evaluate(expr->getCondition(), x);
    if (!condition)
      return std::nullopt;
    return evaluate(*condition ? expr->getLhs() : expr->getRhs(), x);
  }
  default:
    return std::nullopt;
  }
}

class CubeLoadLoweringTest : public ::testing::Test {
protected:
  CubeLoadLoweringTest() {
    DialectRegistry registry;
    mlir::tolvern::registerAllDialects(registry);
    ctx.appendDialectRegistry(registry);
    ctx.loadAllAvailableDialects();
  }

  /// Parses `source` without verifying it, runs the load patterns alone on
  /// its function (after `prepare`) and collects the errors.
  void run(StringRef source,
           llvm::function_ref<void(func::FuncOp, KernelLoweringState &)>
               prepare = {}) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(source, config);
    ASSERT_TRUE(module);
    func = *module->getOps<func::FuncOp>().begin();
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
      if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
        errors.push_back(diagnostic.str());
      return success();
    });
    inferCubeOperandFormatsInFunction(func, state);
    if (prepare)
      prepare(func, state);
    RewritePatternSet patterns(&ctx);
    populateCubeLoadPatterns(patterns, state);
    FrozenRewritePatternSet frozen(std::move(patterns));
    EXPECT_TRUE(
        succeeded(applyPatternsAndFoldGreedily(func.getBody(), frozen)));
  }

  template <typename OpT> std::vector<OpT> ops() {
    std::vector<OpT> found;
    func.walk([&](OpT op) { found.push_back(op); });
    return found;
  }

  static std::optional<int64_t> constantOf(Value value) {
    APInt constant;
    if (!matchPattern(value, m_ConstantInt(&constant)))
      return std::nullopt;
    return constant.getSExtValue();
  }

  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
  func::FuncOp func;
  KernelLoweringState state;
  std::vector<std::string> errors;
};

TEST_F(CubeLoadLoweringTest, DivideExprExactly) {
  run("func.func @f(%n: index) { return }");
  ViewExprRef leaf = ViewExpr::fromValue(func.getArgument(0));
  ViewExprRef condition = ViewExpr::makeCmpUgt(leaf, ViewExpr::constant(2));
  auto c = [](int64_t value) { return ViewExpr::constant(value); };
  struct Case {
    ViewExprRef expr;
    int64_t n;
    bool divisible;
  } cases[] = {
      {c(48), 16, true},
      {c(48), 32, false},
      {ViewExpr::makeMul(leaf, c(32)), 16, true},
      {ViewExpr::makeMul(c(32), leaf), 16, true},
      {ViewExpr::makeBinary(ViewExprKind::StrideMul, leaf, c(64)), 32, true},
      {ViewExpr::makeAdd(ViewExpr::makeMul(leaf, c(32)), c(16)), 16, true},
      {ViewExpr::makeAdd(ViewExpr::makeMul(leaf, c(32)), c(8)), 16, false},
      {ViewExpr::makeSub(ViewExpr::makeMul(leaf, c(48)), c(16)), 16, true},
      {ViewExpr::makeSelect(condition, ViewExpr::makeMul(leaf, c(16)), c(32)),
       16, true},
      {ViewExpr::makeSelect(condition, leaf, c(32)), 16, false},
      {ViewExpr::makeDivU(ViewExpr::makeMul(leaf, c(64)), c(2)), 16, false},
      {leaf, 16, false},
      {c(48), 0, false},
      {c(48), -16, false},
      {ViewExprRef(), 1, false},
  };
  for (const Case &k : cases) {
    ViewExprRef quotient = divideExprExactly(k.expr, k.n);
    EXPECT_EQ(bool(quotient), k.divisible) << "n = " << k.n;
    if (!quotient)
      continue;
    for (int64_t x : {0, 1, 3, 7}) {
      std::optional<int64_t> whole = evaluate(k.expr, x);
      std::optional<int64_t> part = evaluate(quotient, x);
      ASSERT_TRUE(whole && part);
      EXPECT_EQ(*part * k.n, *whole) << "x = " << x;
    }
  }
  // Dividing by 1 keeps the expression; constants fold.
  EXPECT_EQ(divideExprExactly(leaf, 1).get(), leaf.get());
  EXPECT_TRUE(ViewExpr::isConstantValue(divideExprExactly(c(48), 16), 3));
  // A deeply shared expression is divided once per node, and its quotient
  // shares the same way.
  ViewExprRef shared = ViewExpr::makeMul(leaf, c(32));
  for (int i = 0; i < 200; ++i)
    shared = ViewExpr::makeAdd(shared, shared);
  ViewExprRef quotient = divideExprExactly(shared, 16);
  ASSERT_TRUE(quotient);
  EXPECT_EQ(quotient->getLhs().get(), quotient->getRhs().get());
  EXPECT_FALSE(divideExprExactly(shared, 64));
}

// An MX load counts its scale groups along the axis that carries K. With
// K recorded on the source's fractal row axis, the groups come from the row
// extent, also when that extent is already a multiple of 64 and needs no
// rounding; the data transfer covers the rows rounded up to whole groups.
TEST_F(CubeLoadLoweringTest, MxGroupsFollowTheRecordedAxis) {
  struct Case {
    int64_t rows;
    std::optional<uint64_t> recordedAxis;
    int64_t groups;
    int64_t dataRowFractals;
  } cases[] = {
      // K recorded on the row axis (0 for an nz source).
      {128, 0, 2, 8},
      {96, 0, 2, 8},
      // K recorded on the column axis, or nothing recorded: the columns.
      {128, 1, 1, 8},
      {96, std::nullopt, 1, 6},
  };
  for (const Case &k : cases) {
    std::string rows = std::to_string(k.rows);
    std::string rowFractals = std::to_string(k.rows / 16);
    std::string source =
        "!d = !velkir.tensor<<l1, f8E4M3FN>, <<(" + rows +
        ", 64)>, <(64, 1)>>, <<(2, " + rowFractals + ", 16, 32)>, <(" +
        std::to_string(k.rows * 32) +
        ", 512, 32, 1)>>, nd2nz>\n"
        "!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(128, 64)>, <(64, 1)>>, "
        "<<(2, 8, 16, 32)>, <(4096, 512, 32, 1)>>, nd2nz>\n"
        "!q = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(" +
        rows + ", 2)>, <(2, 1)>>, <<(" + rowFractals +
        ", 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>\n"
        "func.func @f(%s: !d, %q: !q) {\n"
        "  %sh = velkir.make_shape() : <(128, 64)>\n"
        "  %st = velkir.make_stride() : <(64, 1)>\n"
        "  %l = velkir.make_layout %sh, %st : <(128, 64)>, <(64, 1)> -> "
        "<<(128, 64)>, <(64, 1)>>\n"
        "  %k = arith.constant 0 : i64\n"
        "  %p = velkir.make_pointer %k : <l0a, f8E4M3FN>\n"
        "  %a = velkir.make_memref %p, %l : <l0a, f8E4M3FN>, "
        "<<(128, 64)>, <(64, 1)>> -> !a\n"
        "  %t = velkir.make_tile() : <(" +
        rows +
        ", 64)>\n"
        "  %c = velkir.make_coord() : <(0, 0)>\n"
        "  %v = \"velkir.tile_slice\"(%a, %t, %c) : (!a, !velkir.tile<(" +
        rows +
        ", 64)>, !velkir.coord<(0, 0)>) -> !velkir.tensor<<l0a, "
        "f8E4M3FN>, <<(" +
        rows + ", 64)>, <(64, 1)>>, <<(2, " + rowFractals +
        ", 16, 32)>, <(4096, 512, 32, 1)>>, nd2nz>\n"
        "  velkir.cube_load_a %v, %s mx_scale(%q : !q) : !velkir.tensor<<l0a, "
        "f8E4M3FN>, <<(" +
        rows + ", 64)>, <(64, 1)>>, <<(2, " + rowFractals +
        ", 16, 32)>, <(4096, 512, 32, 1)>>, nd2nz>, !d\n"
        "  return\n"
        "}\n";
    errors.clear();
    state = KernelLoweringState();
    run(source, [&](func::FuncOp function, KernelLoweringState &state) {
      if (!k.recordedAxis)
        return;
      function.walk([&](CubeLoadAOp load) {
        state.cubeLoadProducers[load] = *k.recordedAxis;
      });
    });
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    auto copies = ops<orvcube::CopyL12L0AOp>();
    ASSERT_EQ(copies.size(), 2u) << "rows " << k.rows;
    // The data copy's row count, then the scale copy's group count and
    // destination pitch.
    EXPECT_EQ(constantOf(copies[0].getField6()), k.dataRowFractals);
    EXPECT_EQ(constantOf(copies[1].getField7()), k.groups) << "rows " << k.rows;
    EXPECT_EQ(constantOf(copies[1].getField9()), k.groups);
  }
}

// Row extents known only at run time (a slot allocated with a storage size
// but declared with a dynamic row extent). A transposing 8-bit load of
// aligned columns moves the rows rounded up to a pair of fractals in one
// copy; unaligned columns loop over pairs of row fractals.
TEST_F(CubeLoadLoweringTest, RunTimeRowGrouping) {
  struct Case {
    int64_t cols;
    bool loop;
  } cases[] = {{64, false}, {16, true}};
  for (const Case &k : cases) {
    std::string cols = std::to_string(k.cols);
    std::string colBlocks = std::to_string((k.cols + 31) / 32);
    std::string dyn = "!velkir.tensor<<l0b, i8>, <<(-1, " + cols + ")>, <(" +
                      cols + ", 1)>>, <<(" + colBlocks +
                      ", -1, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>";
    std::string source =
        "!s = !velkir.tensor<<l1, i8>, <<(64, " + cols + ")>, <(" + cols +
        ", 1)>>, <<(" + colBlocks +
        ", 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>\n"
        "func.func @f(%s: !s, %n: i64) {\n"
        "  %sh = velkir.make_shape(%n) : <(-1, " +
        cols +
        ")>\n"
        "  %st = velkir.make_stride() : <(" +
        cols +
        ", 1)>\n"
        "  %l = velkir.make_layout %sh, %st : <(-1, " +
        cols + ")>, <(" + cols + ", 1)> -> <<(-1, " + cols + ")>, <(" + cols +
        ", 1)>>\n"
        "  %k = arith.constant 0 : i64\n"
        "  %p = velkir.make_pointer %k : <l0b, i8>\n"
        "  %d = \"velkir.make_memref\"(%p, %l) <{storage_size_bytes = 4096 : "
        "i64}> : (!velkir.ptr<l0b, i8>, !velkir.layout<<(-1, " +
        cols + ")>, <(" + cols + ", 1)>>) -> " + dyn +
        "\n"
        "  velkir.cube_load_b %d, %s {transpose = true} : " +
        dyn +
        ", !s\n"
        "  return\n"
        "}\n";
    errors.clear();
    state = KernelLoweringState();
    run(source);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    auto copies = ops<orvcube::CopyL12L0BOp>();
    ASSERT_EQ(copies.size(), 1u) << "columns " << k.cols;
    Operation *parent = copies[0]->getParentOp();
    EXPECT_EQ(isa<scf::ForOp>(parent), k.loop) << "columns " << k.cols;
    EXPECT_EQ(ops<scf::ForOp>().size(), k.loop ? 1u : 0u);
    // Either way the copy runs only for a positive row count.
    EXPECT_EQ(ops<scf::IfOp>().size(), 1u);
    EXPECT_TRUE(copies[0].getTranspose());
  }
}

// Unaligned static groups unroll into one copy per pair of row fractals,
// up to a bound; past it the pairs run in a loop of as many steps.
TEST_F(CubeLoadLoweringTest, StaticGroupsUnrollUpToABound) {
  struct Case {
    int64_t rowFractals;
    size_t copies;
    size_t loops;
  } cases[] = {{128, 64, 0}, {130, 1, 1}};
  for (const Case &k : cases) {
    std::string fractals = std::to_string(k.rowFractals);
    std::string shape = "<<(" + std::to_string(k.rowFractals * 16) +
                        ", 16)>, <(16, 1)>>, <<(1, " + fractals +
                        ", 16, 32)>, <(" + std::to_string(k.rowFractals * 512) +
                        ", 512, 32, 1)>>, nd2nz>";
    std::string source = "!s = !velkir.tensor<<l1, i8>, " + shape +
                         "\n!d = !velkir.tensor<<l0b, i8>, " + shape +
                         "\nfunc.func @f(%s: !s, %d: !d) {\n"
                         "  velkir.cube_load_b %d, %s {transpose = true} : !d, "
                         "!s\n  return\n}\n";
    errors.clear();
    state = KernelLoweringState();
    run(source);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ops<orvcube::CopyL12L0BOp>().size(), k.copies);
    auto loops = ops<scf::ForOp>();
    ASSERT_EQ(loops.size(), k.loops);
    if (k.loops)
      EXPECT_EQ(constantOf(loops.front().getUpperBound()),
                (k.rowFractals + 1) / 2);
  }
}

// Windows the view verifiers would reject reach the pattern's own checks:
// a scale window at K origin 1, a slot window at column origin 8 and
// residual offsets off the 32-byte rows or whole fractals each fail with
// their message, once, and leave the load in place.
TEST_F(CubeLoadLoweringTest, MisalignedWindowsAreRefusedOnce) {
  struct Case {
    const char *body;
    const char *message;
  } cases[] = {
      {"  %k = velkir.make_coord() : <(0, 1)>\n"
       "  %sz = velkir.make_shape() : <(32, 4)>\n"
       "  %w = \"velkir.memref_slice\"(%q, %k, %sz) : (!q, "
       "!velkir.coord<(0, 1)>, !velkir.shape<(32, 4)>) -> !qv\n"
       "  velkir.cube_load_a %a, %s mx_scale(%w : !qv) : !a, !d\n",
       "MX scale L1->L0 source origin crosses a scale fractal boundary"},
      {"  %k = velkir.make_coord() : <(0, 8)>\n"
       "  %sz = velkir.make_shape() : <(32, 64)>\n"
       "  %w = \"velkir.memref_slice\"(%a, %k, %sz) : (!a, "
       "!velkir.coord<(0, 8)>, !velkir.shape<(32, 64)>) -> !aw\n"
       "  %sz2 = velkir.make_shape() : <(32, 64)>\n"
       "  %k2 = velkir.make_coord() : <(0, 0)>\n"
       "  %v = \"velkir.memref_slice\"(%s, %k2, %sz2) : (!d, "
       "!velkir.coord<(0, 0)>, !velkir.shape<(32, 64)>) -> !dw\n"
       "  velkir.cube_load_a %w, %v : !aw, !dw\n",
       "L1->L0 destination origin crosses a hardware fractal boundary"},
      {"  %t = velkir.make_tile() : <(32, 128)>\n"
       "  %v = \"velkir.local_slice\"(%s, %t) <{offset_bytes = 16 : i64}> : "
       "(!d, !velkir.tile<(32, 128)>) -> !d\n"
       "  velkir.cube_load_a %a, %v : !a, !d\n",
       "L1->L0 source residual offset must be 32-byte aligned"},
      {"  %t = velkir.make_tile() : <(32, 128)>\n"
       "  %w = \"velkir.local_slice\"(%a, %t) <{offset_bytes = 32 : i64}> : "
       "(!a, !velkir.tile<(32, 128)>) -> !a\n"
       "  velkir.cube_load_a %w, %s : !a, !d\n",
       "L1->L0 destination residual offset must be whole-fracture aligned"},
      {"  %t = velkir.make_tile() : <(32, 4)>\n"
       "  %w = \"velkir.local_slice\"(%q, %t) <{offset_bytes = 16 : i64}> : "
       "(!q, !velkir.tile<(32, 4)>) -> !qv\n"
       "  velkir.cube_load_a %a, %s mx_scale(%w : !qv) : !a, !d\n",
       "MX scale L1->L0 source residual offset must be 32-byte aligned"},
  };
  for (const Case &k : cases) {
    std::string source =
        "!d = !velkir.tensor<<l1, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, "
        "<<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>\n"
        "!dw = !velkir.tensor<<l1, f8E4M3FN>, <<(32, 64)>, <(128, 1)>>, "
        "<<(2, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>\n"
        "!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, "
        "<<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>\n"
        "!aw = !velkir.tensor<<l0a, f8E4M3FN>, <<(32, 64)>, <(128, 1)>>, "
        "<<(2, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>\n"
        "!q = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 6)>, <(6, 1)>>, "
        "<<(2, 3, 16, 2)>, <(96, 32, 2, 1)>>, dn2nz>\n"
        "!qv = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32, 4)>, <(6, 1)>>, "
        "<<(2, 2, 16, 2)>, <(96, 32, 2, 1)>>, dn2nz>\n"
        "func.func @f(%a: !a, %s: !d, %q: !q) {\n" +
        std::string(k.body) + "  return\n}\n";
    errors.clear();
    state = KernelLoweringState();
    run(source);
    ASSERT_EQ(errors.size(), 1u) << k.message;
    EXPECT_EQ(errors.front(), k.message);
    EXPECT_TRUE(state.failed);
    EXPECT_EQ(ops<CubeLoadAOp>().size(), 1u);
    EXPECT_TRUE(ops<orvcube::CopyL12L0AOp>().empty());
  }
}

} // namespace
