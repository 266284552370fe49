//===- ViewExprTest.cpp - folding view expressions, resolver properties ---===//
//
// What the lit tests of the view resolver cannot show: the folding table of
// the expression builders (which results are constants, which are nodes and
// which are an operand itself), the resolver's silence with reporting off,
// the sharing of cached nodes, and the symbolic bound of expressions whose
// ranges cancel or mix signs.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/layout/IntegerRangeHelpers.h"
#include "transforms/layout/ViewExpr.h"
#include "transforms/layout/ViewLayoutResolver.h"
#include "transforms/sync/proofs/IntegerEquality.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <cstdint>
#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Fixture for the expression builders, the layout resolver and the symbolic bounds. A test parses
// IR into `module`, finds values in it by their `test.id` or as function arguments, and builds
// expressions or resolver queries over them. Those expressions refer to values owned by `module`,
// so they must not be used once another `parse` has replaced it.
class ViewExprTest : public ::testing::Test {
protected:
  // The context does not allow unregistered operations, so the dialects the IR strings use have to
  // be loaded before the first parse.
  ViewExprTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    scf::SCFDialect>();
  }

  // Parses with verification, which is the parser's default. Assigning to `module` destroys the
  // operations of an earlier call, together with the values taken from them.
  ModuleOp parse(llvm::StringRef text) {
    module = parseSourceString<ModuleOp>(text, &ctx);
    EXPECT_TRUE(module) << text.str();
    return *module;
  }

  /// The first result of the operation carrying `test.id = "<id>"`.
  Value result(llvm::StringRef id) {
    Value found;
    // The walk does not stop at a match, so with a duplicate id the last operation visited would
    // win. Ids have to be unique within one module.
    module->walk([&](Operation *op) {
      if (auto attr = op->getAttrOfType<StringAttr>("test.id"))
        if (attr.getValue() == id && op->getNumResults() > 0)
          found = op->getResult(0);
    });
    EXPECT_TRUE(found) << id.str();
    return found;
  }

  /// A non-constant expression over a fresh function argument.
  ViewExprRef symbol() {
    // The default function is parsed only when the test has no module yet; otherwise the first
    // function already there supplies the argument. Its second argument serves tests that need a
    // symbol different from this one.
    if (!module)
      parse("func.func @f(%a: i64, %b: i64) { return }");
    auto func = *module->getOps<func::FuncOp>().begin();
    return ViewExpr::fromValue(func.getArgument(0));
  }

  static ViewExprRef c(int64_t value) { return ViewExpr::constant(value); }

  // A failed ASSERT leaves this helper, not the calling test. It keeps the later lines from
  // reading through a null expression or asking a non-constant one for its constant.
  static void expectConstant(const ViewExprRef &expr, int64_t value) {
    ASSERT_TRUE(expr);
    ASSERT_EQ(expr->getKind(), ViewExprKind::Constant);
    EXPECT_EQ(expr->getConstant(), value);
  }

  // Declared before `module` because members are destroyed in reverse order, and the operations
  // must be gone before the context that owns their types and attributes.
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

TEST_F(ViewExprTest, BothConstantsFoldUnlessOverflowOrDivisionByZero) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // The unsigned kinds read -1 as 2^64 - 1: divided by 2 that is 2^63 - 1, which is `kMax`, and
  // the smaller of it and 5 is 5. `And` is logical, not bitwise: 2 and -3 are both non-zero and
  // give 1, while their common bits would give 0. Multiplying 2^62 by 4 gives 2^64, which does not
  // fit, so it is not folded.
  struct Case {
    ViewExprKind kind;
    int64_t a, b;
    std::optional<int64_t> folded; // none: a node of the kind
  } cases[] = {
      {ViewExprKind::Add, kMax, 1, std::nullopt},
      {ViewExprKind::Add, 2, 3, 5},
      {ViewExprKind::Sub, std::numeric_limits<int64_t>::min(), 1, std::nullopt},
      {ViewExprKind::Mul, int64_t(1) << 62, 4, std::nullopt},
      {ViewExprKind::StrideMul, int64_t(1) << 62, 4, std::nullopt},
      {ViewExprKind::StrideMul, 6, 7, 42},
      {ViewExprKind::DivU, 7, 0, std::nullopt},
      {ViewExprKind::RemU, 7, 0, std::nullopt},
      {ViewExprKind::DivU, -1, 2, kMax},
      {ViewExprKind::RemU, 7, 4, 3},
      {ViewExprKind::MinU, -1, 5, 5},
      {ViewExprKind::CmpUgt, -1, 0, 1},
      {ViewExprKind::CmpUle, -1, 0, 0},
      {ViewExprKind::CmpEq, 4, 4, 1},
      {ViewExprKind::And, 2, 0, 0},
      {ViewExprKind::And, 2, -3, 1},
  };
  for (const Case &t : cases) {
    ViewExprRef e = ViewExpr::makeBinary(t.kind, c(t.a), c(t.b));
    ASSERT_TRUE(e);
    // This asks whether a result is expected, not whether it is non-zero, so the rows that fold to
    // 0 take this branch too.
    if (t.folded) {
      expectConstant(e, *t.folded);
    } else {
      EXPECT_EQ(e->getKind(), t.kind) << static_cast<int>(t.kind);
      // An unfolded node keeps both constants in their original order, so nothing about the
      // operation is lost when it cannot be computed.
      EXPECT_EQ(e->getLhs()->getConstant(), t.a);
      EXPECT_EQ(e->getRhs()->getConstant(), t.b);
    }
  }
}

TEST_F(ViewExprTest, OneConstantFoldsOnlyIdentitiesAndZeros) {
  ViewExprRef x = symbol();
  // The operand itself, not a copy.
  EXPECT_EQ(ViewExpr::makeAdd(c(0), x), x);
  EXPECT_EQ(ViewExpr::makeAdd(x, c(0)), x);
  EXPECT_EQ(ViewExpr::makeMul(x, c(1)), x);
  EXPECT_EQ(ViewExpr::makeBinary(ViewExprKind::StrideMul, c(1), x), x);
  // A non-zero constant hands back `x` unchanged instead of reducing it to 0 or 1. The result of
  // `And` is therefore to be read as zero or non-zero, not compared with 1.
  EXPECT_EQ(ViewExpr::makeBinary(ViewExprKind::And, c(5), x), x);
  expectConstant(ViewExpr::makeMul(x, c(0)), 0);
  expectConstant(ViewExpr::makeBinary(ViewExprKind::And, c(0), x), 0);
  // No rule: these stay nodes over the same operands.
  for (ViewExprRef e : {ViewExpr::makeSub(x, c(0)), ViewExpr::makeDivU(x, c(1)),
                        ViewExpr::makeBinary(ViewExprKind::RemU, x, c(1)),
                        ViewExpr::makeMinU(x, x), ViewExpr::makeSub(x, x),
                        ViewExpr::makeAdd(x, nullptr)}) {
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->isConstant());
    // The last entry has a null right operand and still yields a node, so code that walks a tree
    // can meet a missing operand. `x - x` also stays a node, which the bounds test below relies
    // on.
    EXPECT_EQ(e->getLhs(), x);
  }
  // Kinds outside the two-operand range build nothing.
  EXPECT_FALSE(ViewExpr::makeBinary(ViewExprKind::Select, x, x));
  // Two constant operands make no difference here: the kind alone rules the call out, and the
  // result is null.
  EXPECT_FALSE(ViewExpr::makeBinary(ViewExprKind::Constant, c(1), c(2)));
}

TEST_F(ViewExprTest, SelectFoldsConstantConditionsAndEqualConstants) {
  ViewExprRef x = symbol();
  ViewExprRef a = c(1), b = c(2);
  EXPECT_EQ(ViewExpr::makeSelect(c(0), a, b), b);
  // Any non-zero condition selects the first arm, negative values included; zero selects the
  // second. The chosen arm is returned itself.
  EXPECT_EQ(ViewExpr::makeSelect(c(-7), a, b), a);
  ViewExprRef three = c(3);
  ViewExprRef folded = ViewExpr::makeSelect(x, three, c(3));
  expectConstant(folded, 3);
  EXPECT_NE(folded, three); // a new constant
  // Using one node for both arms is not enough to drop the selection. Arms that are not constants
  // keep the `Select` node, and with it the condition.
  ViewExprRef same = ViewExpr::makeSelect(x, x, x);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->getKind(), ViewExprKind::Select);
  EXPECT_EQ(same->getCondition(), x);
}

TEST_F(ViewExprTest, FromValueReadsConstantsThroughCasts) {
  parse(R"mlir(
    func.func @f(%a: i64) {
      %m = arith.constant {test.id = "ones"} -1 : i32
      %i = arith.constant {test.id = "index"} 5 : index
      %w = arith.constant {test.id = "wide"} 1180591620717411303424 : i128
      %e = arith.extsi %m {test.id = "ext"} : i32 to i64
      %p = velkir.assume_positive %e {test.id = "assumed"} : i64
      return
    }
  )mlir");
  // The i32 constant is sign-extended, so it reads as -1 and not as 4294967295.
  expectConstant(ViewExpr::fromValue(result("ones")), -1);
  expectConstant(ViewExpr::fromValue(result("index")), 5);
  // The reader goes through `assume_positive` and then `extsi` to reach the constant. It reports
  // the -1 it finds there, whatever the assumption says.
  expectConstant(ViewExpr::fromValue(result("assumed")), -1);
  // The constant is 2^70, which has no 64-bit value, so the expression stays a leaf naming the SSA
  // value instead of a truncated number.
  ViewExprRef wide = ViewExpr::fromValue(result("wide"));
  EXPECT_EQ(wide->getKind(), ViewExprKind::Value);
  auto func = *module->getOps<func::FuncOp>().begin();
  ViewExprRef arg = ViewExpr::fromValue(func.getArgument(0));
  EXPECT_EQ(arg->getKind(), ViewExprKind::Value);
  EXPECT_EQ(arg->getValue(), func.getArgument(0));
  // -1 marks a leaf that belongs to no axis, unlike the root leaves, which carry one.
  EXPECT_EQ(arg->getAxis(), -1);
}

TEST_F(ViewExprTest, ByteOffsetsConvertExactly) {
  ViewExprRef x = symbol();
  // A symbolic offset becomes an unsigned division with no proof that it is exact. A constant
  // offset can be checked at once: 40 bytes at 2 per element give 20, while 41 leaves a remainder
  // and gives null.
  ViewExprRef e = ViewExpr::byteOffsetToElements(x, 2);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getKind(), ViewExprKind::DivU);
  EXPECT_EQ(e->getLhs(), x);
  EXPECT_EQ(e->getRhs()->getConstant(), 2);
  ViewExprRef three = ViewExpr::byteOffsetToElements(x, 3);
  EXPECT_EQ(three->getKind(), ViewExprKind::DivU);
  expectConstant(ViewExpr::byteOffsetToElements(c(40), 2), 20);
  EXPECT_FALSE(ViewExpr::byteOffsetToElements(c(41), 2));
  EXPECT_FALSE(ViewExpr::byteOffsetToElements(x, 0));
  // Zero and negative element sizes give null before any division is built, as does a null offset.
  EXPECT_FALSE(ViewExpr::byteOffsetToElements(x, -4));
  EXPECT_FALSE(ViewExpr::byteOffsetToElements(nullptr, 2));
}

TEST_F(ViewExprTest, RootLeavesAreNeverFolded) {
  ViewExprRef x = symbol();
  // The value is a plain i64 argument and not a view, so the root factories accept it and record
  // value and axis without requiring a tensor type.
  ViewExprRef extent = ViewExpr::rootExtent(x->getValue(), 2);
  EXPECT_EQ(extent->getKind(), ViewExprKind::RootExtent);
  EXPECT_EQ(extent->getAxis(), 2);
  ViewExprRef stride = ViewExpr::rootStride(x->getValue(), 0);
  EXPECT_EQ(stride->getKind(), ViewExprKind::RootStride);
  EXPECT_EQ(stride->getValue(), x->getValue());
}

TEST_F(ViewExprTest, StructuralEqualityComparesSharedTreesOnce) {
  ViewExprRef x = symbol();
  auto func = *module->getOps<func::FuncOp>().begin();
  ViewExprRef y = ViewExpr::fromValue(func.getArgument(1));
  auto sum = [](ViewExprRef a, ViewExprRef b) {
    return ViewExpr::makeAdd(std::move(a), std::move(b));
  };
  EXPECT_TRUE(sameViewExpr(nullptr, nullptr));
  EXPECT_FALSE(sameViewExpr(x, nullptr));
  EXPECT_TRUE(sameViewExpr(sum(x, c(4)), sum(x, c(4))));
  EXPECT_FALSE(sameViewExpr(sum(x, c(4)), sum(x, c(5))));
  EXPECT_FALSE(sameViewExpr(sum(x, c(4)), sum(y, c(4))));
  // Operands are compared by position, so `x + y` and `y + x` count as different. A false result
  // means the trees differ, not that their values do.
  EXPECT_FALSE(sameViewExpr(sum(x, y), sum(y, x)));
  // Leaves over one value are still told apart by axis, and in the next check by kind.
  EXPECT_FALSE(sameViewExpr(ViewExpr::rootExtent(x->getValue(), 0),
                            ViewExpr::rootExtent(x->getValue(), 1)));
  EXPECT_FALSE(sameViewExpr(ViewExpr::rootExtent(x->getValue(), 0),
                            ViewExpr::rootStride(x->getValue(), 0)));
  // Two separately built towers of 80 levels, each level the sum of the
  // level below with itself: 2^80 paths, compared once per node pair.
  ViewExprRef lhs = x, rhs = x, other = y;
  for (int level = 0; level < 80; ++level) {
    // Neither operand is a constant, so the sum never folds and each level adds one node whose two
    // operands are the same child. `lhs` and `rhs` have no node in common except the leaf `x`.
    lhs = sum(lhs, lhs);
    rhs = sum(rhs, rhs);
    other = sum(other, other);
  }
  EXPECT_TRUE(sameViewExpr(lhs, rhs));
  // These two towers differ only in their leaves, `x` against `y`, so the comparison has to reach
  // the bottom to find the mismatch.
  EXPECT_FALSE(sameViewExpr(lhs, other));
}

//===----------------------------------------------------------------------===//
// Resolver properties
//===----------------------------------------------------------------------===//

constexpr llvm::StringLiteral kViews = R"mlir(
  !ub = !velkir.tensor<<ub, i8>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
  func.func @f(%u: !ub, %k: i64) {
    %t = velkir.make_tile(%k) : <(4, -1)>
    %v = velkir.local_slice %u, %t {offset_bytes = 5 : i64, test.id = "slice"} : !ub, <(4, -1)>
    %c = arith.constant {test.id = "scalar"} 7 : i64
    return
  }
)mlir";

TEST_F(ViewExprTest, ResolverWithoutReportingIsSilent) {
  parse(kViews);
  unsigned diagnostics = 0;
  // Returning success marks the diagnostic as handled, so it is counted here and not passed on to
  // another handler or printed.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &) {
    ++diagnostics;
    return success();
  });
  ViewLayoutResolver resolver(16, UnknownLoc::get(&ctx), "quiet",
                              /*reportFailures=*/false);
  ResolveRequest request;
  // The next test resolves this same slice without asking for the residual offset and succeeds, so
  // it is this flag that makes the resolution fail.
  request.wantResidualOffset = true;
  EXPECT_FALSE(resolver.resolvePhysicalLayout(result("slice"), request).valid);
  EXPECT_FALSE(
      resolver.resolvePhysicalLayout(result("scalar"), ResolveRequest()).valid);
  EXPECT_EQ(diagnostics, 0u);

  // Same slice and same request with reporting on. The counter is still 0 at this point, so the
  // one diagnostic shows that the quiet resolver did have a failure to report.
  ViewLayoutResolver loud(16, UnknownLoc::get(&ctx), "", true);
  EXPECT_FALSE(loud.resolvePhysicalLayout(result("slice"), request).valid);
  EXPECT_EQ(diagnostics, 1u);
}

TEST_F(ViewExprTest, RepeatedResolutionsShareCachedNodes) {
  parse(kViews);
  ViewLayoutResolver resolver(16, UnknownLoc::get(&ctx), "", true);
  ResolveRequest request;
  request.extentAxes.resize(2);
  // `resize` adds cleared bits, so `set` is needed to request both axes, 0 and 1.
  request.extentAxes.set();
  request.strideAxes = request.extentAxes;
  ResolvedView first = resolver.resolvePhysicalLayout(result("slice"), request);
  ResolvedView second =
      resolver.resolvePhysicalLayout(result("slice"), request);
  ASSERT_TRUE(first.valid && second.valid);
  EXPECT_EQ(first.extents.size(), 2u);
  // This compares the nodes themselves, not their structure: the second resolution must hand out
  // what the first one built.
  EXPECT_EQ(first.extents.lookup(1), second.extents.lookup(1));
  EXPECT_EQ(first.strides.lookup(0), second.strides.lookup(0));
  // The request names extent and stride axes only, and the valid result has no root and rank 0.
  // `valid` alone does not promise a root.
  EXPECT_FALSE(first.root);
  EXPECT_EQ(first.rootRank, 0);
}

TEST_F(ViewExprTest, LeafQueriesReadStaticLeavesAndMakeOperands) {
  parse(R"mlir(
    !gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
    func.func @f(%v: i64, %g: !gm, %c: !velkir.coord<(1, -2)>) {
      %coord = velkir.make_coord(%v) {test.id = "coord"} : <(4, -1, 7)>
      %s = velkir.memref_slice %g, %c {test.id = "slice"} : !gm, <(1, -2)>
      return
    }
  )mlir");
  // Holds just the latest diagnostic, so each message check has to come right after the query that
  // fails.
  std::string message;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  // The label "test" is what the messages below quote after "requested by".
  ViewLayoutResolver resolver(32, UnknownLoc::get(&ctx), "test", true);
  auto func = *module->getOps<func::FuncOp>().begin();
  Value coord = result("coord");
  // In `<(4, -1, 7)>` leaf 1 is dynamic and comes from the operand of `make_coord`, here `%v`.
  // Leaf 2 is static, so 7 is read from the type.
  ViewExprRef leaf1 = resolver.getCoordLeaf(coord, 1);
  ASSERT_TRUE(leaf1);
  EXPECT_EQ(leaf1->getValue(), func.getArgument(0));
  expectConstant(resolver.getCoordLeaf(coord, 2), 7);
  EXPECT_FALSE(resolver.getCoordLeaf(coord, 3));
  EXPECT_NE(message.find("cannot resolve requested coord leaf 3 for"),
            std::string::npos);
  EXPECT_NE(message.find("; reason: axis is out of range; requested by: test"),
            std::string::npos);
  // The value is a coord, so asking it for a tile leaf is reported and returns null instead of
  // reading the coord's leaf 0.
  EXPECT_FALSE(resolver.getTileLeaf(coord, 0));
  EXPECT_NE(message.find("cannot resolve requested tile leaf 0 for"),
            std::string::npos);
  EXPECT_NE(message.find("; reason: tile has no TileType"), std::string::npos);

  auto slice = result("slice").getDefiningOp<MemRefSliceOp>();
  // `%c` is a function argument with no `make_coord` behind it, so both leaves can come only from
  // its type. This works because neither is -1, the dynamic marker that would need an operand.
  std::optional<SmallVector<int64_t>> coords =
      resolver.getMemRefSliceCoordLeaves(slice);
  ASSERT_TRUE(coords);
  EXPECT_EQ(*coords, (SmallVector<int64_t>{1, -2}));
  // A keep marker is a static leaf of its own.
  expectConstant(resolver.getMemRefSliceCoordLeaf(slice, *coords, 1), -2);
  // A slice without sizes gives no result at all, together with a report, and not an empty list of
  // leaves.
  EXPECT_FALSE(resolver.getMemRefSliceSizeLeaves(slice));
  EXPECT_NE(message.find("cannot resolve requested size for"),
            std::string::npos);
  EXPECT_NE(message.find("; reason: legacy memref_slice has no sizes operand"),
            std::string::npos);
}

TEST_F(ViewExprTest, FailingSelectionChainsReportOncePerLevel) {
  // Forty selections between two uses of the previous one, over a reshape
  // whose axes cannot be mapped: one report for the reshape and one per
  // selection, not one per path.
  std::string text = R"mlir(
    !a = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
    !b = !velkir.tensor<<gm, f16>, <<(2, 16)>, <(16, 1)>>, <<(2, 16)>, <(16, 1)>>, identity>
    func.func @f(%g: !a, %c: i1) {
      %s0 = velkir.reshape_view %g new_shape = [2, 16] : !a
  )mlir";
  // The first round appends `%s1 = arith.select %c, %s0, %s0`. Each round doubles the number of
  // paths down to `%s0`, so there are 2^40 of them at the end.
  for (int i = 1; i <= 40; ++i)
    text += "      %s" + std::to_string(i) + " = arith.select %c, %s" +
            std::to_string(i - 1) + ", %s" + std::to_string(i - 1) + " : !b\n";
  text += "      return\n    }\n";
  parse(text);
  auto func = *module->getOps<func::FuncOp>().begin();
  // The selections carry no `test.id`; the operation before the terminator is `%s40`.
  Value last =
      func.getBody().front().getTerminator()->getPrevNode()->getResult(0);
  unsigned reports = 0;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &) {
    ++reports;
    return success();
  });
  ViewLayoutResolver resolver(16, UnknownLoc::get(&ctx), "", true);
  EXPECT_FALSE(resolver.mapRootAxisToView(last, 0));
  // One report for the reshape plus 40 for the selections. If failures were not remembered and
  // both arms were followed, the count would be 2n + 1 for a level above n reports: 3, then 7,
  // then 15.
  EXPECT_EQ(reports, 41u);
}

TEST_F(ViewExprTest, DTypeViewOfZeroWidthNeverDivides) {
  // Element types of tensors always have a width; one built without
  // verification may not. Its dynamic leaves have no source and its compact
  // leaves no boundary, instead of a division by zero.
  parse(R"mlir(
    !gm = !velkir.tensor<<gm, f32>, <<(4, -1)>, <(-1, 1)>>, <<(4, -1)>, <(-1, 1)>>, identity>
    func.func @f(%g: !gm) { return }
  )mlir");
  auto func = *module->getOps<func::FuncOp>().begin();
  Value source = func.getArgument(0);
  auto sourceType = cast<velkir::TensorType>(source.getType());
  // Keeps both layouts of the source and changes just the element type to `index`. The leaves are
  // still extents (4, -1) and strides (-1, 1), so extent 1 and stride 0 are the dynamic ones.
  auto zeroWidth = velkir::TensorType::get(
      &ctx, PointerType::get(&ctx, MemLoc::gm, IndexType::get(&ctx)),
      sourceType.getLogicalLayout(), sourceType.getPhysicalLayout(),
      sourceType.getLayoutMapKind());
  OpBuilder builder(&ctx);
  builder.setInsertionPointToStart(&func.getBody().front());
  // Building from an `OperationState` runs no verifier, whereas `parse` would verify an operation
  // written in the text.
  OperationState state(UnknownLoc::get(&ctx), "velkir.dtype_view");
  state.addOperands(source);
  state.addTypes(zeroWidth);
  state.addAttribute("dtype", TypeAttr::get(IndexType::get(&ctx)));
  Value view = builder.create(state)->getResult(0);

  std::string message;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  ViewLayoutResolver resolver(32, UnknownLoc::get(&ctx), "", true);
  EXPECT_FALSE(resolver.resolveStrideLeaf(view, 0));
  EXPECT_NE(message.find("cannot resolve requested stride leaf 0 for"),
            std::string::npos);
  EXPECT_NE(message.find("; reason: dynamic leaf has no supported source"),
            std::string::npos);
  // Both failures give the same reason, so without clearing, the second check could pass on the
  // message of the first.
  message.clear();
  EXPECT_FALSE(resolver.resolveExtentLeaf(view, 1));
  EXPECT_NE(message.find("; reason: dynamic leaf has no supported source"),
            std::string::npos);
  // Leaves that need no scaling still resolve.
  ViewExprRef inner = resolver.resolveStrideLeaf(view, 1);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->getConstant(), 1);
}

//===----------------------------------------------------------------------===//
// Symbolic bounds
//===----------------------------------------------------------------------===//

TEST_F(ViewExprTest, BoundsCombineRangesEndByEnd) {
  // The ranges that follow from this IR: `x` is 0 to 10 and `y` is 0 to 17. `neg` is 0 to 4 minus
  // 5, so -5 to -1, and `pos` is 0 to 1 plus 2, so 2 to 3.
  parse(R"mlir(
    func.func @f(%a: i64, %b: i64) {
      %c2 = arith.constant 2 : i64
      %c5 = arith.constant 5 : i64
      %c11 = arith.constant 11 : i64
      %c18 = arith.constant 18 : i64
      %x = arith.remui %a, %c11 {test.id = "x"} : i64
      %y = arith.remui %a, %c18 {test.id = "y"} : i64
      %r5 = arith.remui %b, %c5 : i64
      %n = arith.subi %r5, %c5 {test.id = "neg"} : i64
      %r2 = arith.remui %b, %c2 : i64
      %p = arith.addi %r2, %c2 {test.id = "pos"} : i64
      return
    }
  )mlir");
  IntegerEqualityEngine engine;
  ViewExprRef x = ViewExpr::fromValue(result("x"));
  ViewExprRef y = ViewExpr::fromValue(result("y"));

  // The linear parts cancel, the ranges do not.
  LinearBound diff = boundOfExpr(engine, ViewExpr::makeSub(x, x), 0);
  ASSERT_TRUE(diff.valid);
  // The ends are combined as if the operands were independent: 0 - 10 and 10 - 0. The true
  // difference is 0, so the bound is sound but wide.
  EXPECT_EQ(diff.lo, -10);
  EXPECT_EQ(diff.hi, 10);
  // A cancelled term may be dropped or kept with coefficient 0; both forms are accepted.
  EXPECT_TRUE(diff.terms.empty() ||
              llvm::all_of(diff.terms, [](auto &t) { return t.second == 0; }));

  LinearBound quotient = boundOfExpr(engine, ViewExpr::makeDivU(y, c(4)), 0);
  ASSERT_TRUE(quotient.valid);
  EXPECT_EQ(quotient.lo, 0);
  // Dividing the ends of 0 to 17 by 4 and rounding down gives 0 and 4.
  EXPECT_EQ(quotient.hi, 4);
  // The divisor `x` is not a constant and its range includes 0, so there is no bound to give.
  EXPECT_FALSE(boundOfExpr(engine, ViewExpr::makeDivU(y, x), 0).valid);

  LinearBound min =
      boundOfExpr(engine,
                  ViewExpr::makeMinU(ViewExpr::fromValue(result("neg")),
                                     ViewExpr::fromValue(result("pos"))),
                  0);
  ASSERT_TRUE(min.valid);
  // Read as unsigned, -5 to -1 are the largest 64-bit numbers, so `pos` is the smaller operand
  // throughout. A signed minimum would have given -5 to -1.
  EXPECT_EQ(min.lo, 2);
  EXPECT_EQ(min.hi, 3);

  // Constants scale the linear part; a select of a fixed condition picks.
  LinearBound scaled = boundOfExpr(
      engine, ViewExpr::makeMul(c(3), ViewExpr::makeAdd(x, c(1))), 0);
  ASSERT_TRUE(scaled.valid);
  EXPECT_EQ(scaled.constant, 3);
  ASSERT_EQ(scaled.terms.size(), 1u);
  EXPECT_EQ(scaled.terms[0].second, 3);
  // `lo` and `hi` bound the whole expression with the constant part included: 3 * (0 + 1) = 3 and
  // 3 * (10 + 1) = 33.
  EXPECT_EQ(scaled.lo, 3);
  EXPECT_EQ(scaled.hi, 33);
  LinearBound picked = boundOfExpr(
      engine, ViewExpr::makeSelect(ViewExpr::makeCmpUgt(c(0), y), x, y), 0);
  ASSERT_TRUE(picked.valid);
  // No unsigned number is below 0, so `0 > y` is false and the second arm, `y`, is taken with its
  // upper end 17; `x` would end at 10.
  EXPECT_EQ(picked.hi, 17);
  // A null expression gives an invalid bound, so callers can pass on the result of a builder that
  // returned null and test `valid` once.
  EXPECT_FALSE(boundOfExpr(engine, nullptr, 0).valid);
  // A `RemU` node gets no bound even with a constant divisor, although `x` itself, an
  // `arith.remui` in the IR, has one.
  EXPECT_FALSE(
      boundOfExpr(engine, ViewExpr::makeBinary(ViewExprKind::RemU, x, c(3)), 0)
          .valid);
}

} // namespace
