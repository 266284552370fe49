//===- DmaLoweringTest.cpp - index expressions and DMA geometry -----------===//
//
// The index-expression materializer, the divisibility test on view
// expressions, the partition expressions, the aligned pitch choice and the
// positivity guard. Expressions are built directly; their operations are
// created in the body of a small parsed function and counted by name.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Checks the helpers that turn symbolic view expressions into arith and velkir operations, and
// those that work out partition, pitch and guard geometry. A test usually parses a small function,
// uses its arguments as expression leaves, calls a helper with the fixture's builder, and judges
// the result by counting operations by name or reading constants. The builder has no insertion
// point until parse has run, so parse comes before any step that creates operations. Counts cover
// the whole function and add up within a test, so a later expectation includes what earlier steps
// built.
class DmaLoweringTest : public ::testing::Test {
protected:
  DmaLoweringTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    scf::SCFDialect>();
    ctx.allowUnregisteredDialects();
  }

  /// Parses one function and puts the builder before its terminator.
  void parse(const std::string &text) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    ASSERT_TRUE(module) << text;
    // The fixtures hold one function, and type aliases are not operations, so the first function
    // found is the one under test.
    function = *module->getOps<func::FuncOp>().begin();
    // Inserting before the terminator puts new operations inside the function, where count can see
    // them and the arguments dominate them.
    builder.setInsertionPoint(function.getBody().front().getTerminator());
  }

  Value argument(unsigned i) { return function.getArgument(i); }

  /// Operations named `name` in the function.
  unsigned count(StringRef name) {
    // The walk also visits nested regions and whatever the parsed text already contained.
    unsigned n = 0;
    function.walk([&](Operation *op) {
      if (op->getName().getStringRef() == name)
        ++n;
    });
    return n;
  }

  // Returns nullopt for a null value and for one that is not an integer constant. The null test
  // has to come first because the matcher looks at the value itself. Constants of any width are
  // sign-extended, so one comparison serves i32, i64 and index.
  static std::optional<int64_t> constantOf(Value value) {
    APInt result;
    if (value && matchPattern(value, m_ConstantInt(&result)))
      return result.getSExtValue();
    return std::nullopt;
  }

  Location loc() { return builder.getUnknownLoc(); }

  // Declared before the builder and the module, which refer to it, so that it is destroyed after
  // them.
  MLIRContext ctx;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
  // A plain handle into `module`; parsing again replaces the module and leaves older handles and
  // values dangling.
  func::FuncOp function;
};

// Tests pick arguments by position: 0 and 1 are index, 2 is i32, 3 is a static 4 x 8 Tensor and 4
// is i64.
constexpr const char *kArguments = R"(
!t = !velkir.tensor<<ub, f16>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
func.func @f(%a: index, %b: index, %n: i32, %t: !t, %w: i64) {
  return
}
)";

TEST_F(DmaLoweringTest, StrideProductIsEvaluatedOnI64) {
  parse(kArguments);
  ViewExprRef product = ViewExpr::makeBinary(ViewExprKind::StrideMul,
                                             ViewExpr::fromValue(argument(0)),
                                             ViewExpr::fromValue(argument(1)));
  ASSERT_TRUE(product);
  IndexExprMaterializer materializer(loc(), builder);
  Value value = materializer.materializeIndexExpr(product);
  ASSERT_TRUE(value);
  EXPECT_TRUE(value.getType().isIndex());
  // Two casts to i64, one i64 product, one cast back.
  EXPECT_EQ(count("arith.index_cast"), 3u);
  EXPECT_EQ(count("arith.muli"), 1u);
  // The returned value is the closing cast to index, so its operand is the product itself.
  auto mul =
      value.getDefiningOp()->getOperand(0).getDefiningOp<arith::MulIOp>();
  ASSERT_TRUE(mul);
  EXPECT_TRUE(mul.getType().isInteger(64));
  // A shared node is built once per materializer.
  ViewExprRef twice = ViewExpr::makeAdd(product, product);
  materializer.materializeIndexExpr(twice);
  EXPECT_EQ(count("arith.muli"), 1u);
  // The sum is the only new arithmetic: both of its operands are the product already built, and
  // adding a node to itself stays an addition.
  EXPECT_EQ(count("arith.addi"), 1u);
}

TEST_F(DmaLoweringTest, LayoutLeavesShareTheirExtractions) {
  parse(kArguments);
  IndexExprMaterializer materializer(loc(), builder);
  Value tensor = argument(3);
  // Three leaves of one Tensor: extents 0 and 1 can share a shape extraction, stride 0 needs a
  // stride extraction, and both come from one layout extraction.
  ViewExprRef sum =
      ViewExpr::makeAdd(ViewExpr::makeAdd(ViewExpr::rootExtent(tensor, 0),
                                          ViewExpr::rootStride(tensor, 0)),
                        ViewExpr::rootExtent(tensor, 1));
  ASSERT_TRUE(materializer.materializeIndexExpr(sum));
  EXPECT_EQ(count("velkir.extract_layout"), 1u);
  EXPECT_EQ(count("velkir.extract_shape"), 1u);
  EXPECT_EQ(count("velkir.extract_stride"), 1u);
  // Every leaf request gets its own dimension extraction.
  EXPECT_EQ(count("velkir.extract_dim"), 3u);
  // Extent 1 was already requested through the sum, yet asking again adds a fourth extract_dim;
  // only the layout and shape extractions are reused.
  materializer.extractLayoutLeaf(tensor, 1, /*stride=*/false);
  EXPECT_EQ(count("velkir.extract_dim"), 4u);
  EXPECT_EQ(count("velkir.extract_shape"), 1u);
}

TEST_F(DmaLoweringTest, ScaledElementCountOfStaticView) {
  parse(kArguments);
  std::optional<Value> bytes = materializeScaledElementCount(
      argument(3), 2, loc(), builder, "element count test");
  // Both levels are tested, since the optional may be set while the Value inside it is null.
  ASSERT_TRUE(bytes && *bytes);
  // 2 x 4 x 8 as a chain of multiplications over constants.
  EXPECT_EQ(count("arith.muli"), 2u);
  // The scale comes first and the extents follow in order, (2 x 4) x 8, so the last product has
  // the innermost extent on its right.
  auto last = bytes->getDefiningOp<arith::MulIOp>();
  ASSERT_TRUE(last);
  EXPECT_EQ(constantOf(last.getRhs()), 8);
  // A value that is no Tensor has no element count.
  EXPECT_FALSE(materializeScaledElementCount(argument(0), 2, loc(), builder,
                                             "element count test"));
}

TEST_F(DmaLoweringTest, ScaledOffsets) {
  parse(kArguments);
  // A scale of 1 needs only the conversion to i64, so no multiplication may appear.
  Value unscaled = materializeScaledOffsetI64(argument(0), 1, loc(), builder);
  ASSERT_TRUE(unscaled);
  EXPECT_TRUE(unscaled.getType().isInteger(64));
  EXPECT_EQ(count("arith.muli"), 0u);
  Value scaled = materializeScaledOffsetI64(argument(2), 4, loc(), builder);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(count("arith.muli"), 1u);
}

TEST_F(DmaLoweringTest, WideValueLeaves) {
  parse(kArguments);
  IndexExprMaterializer materializer(loc(), builder);
  // i32 widens unsigned, i64 stays, index is cast.
  Value n =
      materializer.materializeIndexExprNode(ViewExpr::fromValue(argument(2)));
  ASSERT_TRUE(n);
  EXPECT_TRUE(n.getDefiningOp<arith::ExtUIOp>());
  EXPECT_EQ(
      materializer.materializeIndexExprNode(ViewExpr::fromValue(argument(4))),
      argument(4));
  EXPECT_TRUE(
      materializer.materializeIndexExprNode(ViewExpr::fromValue(argument(0)))
          .getDefiningOp<arith::IndexCastOp>());
  // A tensor is no integer: nothing is built.
  EXPECT_FALSE(
      materializer.materializeIndexExprNode(ViewExpr::fromValue(argument(3))));
  // A null expression yields a null value, so a failed sub-expression can be passed on without a
  // check of its own.
  EXPECT_FALSE(materializer.materializeIndexExpr(ViewExprRef()));
}

TEST_F(DmaLoweringTest, ViewExprMultiples) {
  parse(kArguments);
  ViewExprRef leaf = ViewExpr::fromValue(argument(0));
  // The answer is true only when divisibility can be shown from the structure. A product needs one
  // suitable factor on either side, and a sum needs both terms: 32x + 16 is a multiple of 16, 32x
  // + 8 is not. The quotient 64x / 2 is expected to be refused. Zero is never a divisor, 1 divides
  // any leaf, and a null expression is a multiple of nothing.
  struct Case {
    ViewExprRef expr;
    int64_t k;
    bool expected;
  } cases[] = {
      {ViewExpr::constant(48), 16, true},
      {ViewExpr::constant(48), 32, false},
      {ViewExpr::makeMul(leaf, ViewExpr::constant(32)), 16, true},
      {ViewExpr::makeMul(ViewExpr::constant(32), leaf), 16, true},
      {ViewExpr::makeDivU(ViewExpr::makeMul(leaf, ViewExpr::constant(64)),
                          ViewExpr::constant(2)),
       16, false},
      {ViewExpr::makeAdd(ViewExpr::makeMul(leaf, ViewExpr::constant(32)),
                         ViewExpr::constant(8)),
       16, false},
      {ViewExpr::makeAdd(ViewExpr::makeMul(leaf, ViewExpr::constant(32)),
                         ViewExpr::constant(16)),
       16, true},
      {leaf, 16, false},
      {ViewExpr::constant(48), 0, false},
      {leaf, 1, true},
      {ViewExprRef(), 1, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isViewExprMultipleOf(c.expr, c.k), c.expected) << "k = " << c.k;
  // A deeply shared expression is answered once per node.
  ViewExprRef shared = ViewExpr::makeMul(leaf, ViewExpr::constant(32));
  // Each round doubles the number of paths to the leaf, so a walk without memoization would take
  // about 2^200 steps.
  for (int i = 0; i < 200; ++i)
    shared = ViewExpr::makeAdd(shared, shared);
  EXPECT_TRUE(isViewExprMultipleOf(shared, 16));
  // The doubled sums are arithmetically multiples of 64, but each term is only known to be a
  // multiple of 32, so the query says no.
  EXPECT_FALSE(isViewExprMultipleOf(shared, 64));
}

TEST_F(DmaLoweringTest, AlignedPitch) {
  // A pitch of 16 is a multiple of 16, so 10 rounds up to 16. A pitch of 12 is not, so the 10 is
  // kept. With quantum 8, 10 rounds up to 16 and not to the whole pitch of 32.
  struct Case {
    int64_t src, dstInner, pitch, quantum, expected;
  } cases[] = {
      {10, 10, 16, 16, 16},
      {10, 10, 12, 16, 10},
      {16, 16, 16, 16, 16},
      {10, 10, 32, 8, 16},
  };
  for (const Case &c : cases) {
    ViewExprRef pitch = selectAlignedPitch(
        ViewExpr::constant(c.src), ViewExpr::constant(c.dstInner),
        ViewExpr::constant(c.pitch), c.quantum);
    // Constant inputs must fold completely; getConstant is meaningful only on a constant node.
    ASSERT_TRUE(ViewExpr::isConstant(pitch));
    EXPECT_EQ(pitch->getConstant(), c.expected) << "pitch " << c.pitch;
  }
}

// Three tilers in order: axis 1 of a static (16, 70) shape, axis 0 of (10, 16) with alignment 4,
// and axis 1 with an extent known only at run time. The constants 0, 1 and 2 serve as partition
// numbers.
constexpr const char *kPartitions = R"(
func.func @f(%e: i64) {
  %s = velkir.make_shape() {test.id = "s"} : <(16, 70)>
  %p = velkir.make_partition_tiler %s : <(16, 70)> -> <[16, 96], axis = 1, parts = 2, alignment = 1>
  %t = velkir.make_shape() : <(10, 16)>
  %q = velkir.make_partition_tiler %t : <(10, 16)> -> <[10, 16], axis = 0, parts = 2, alignment = 4>
  %d = velkir.make_shape(%e) : <(16, -1)>
  %r = velkir.make_partition_tiler %d : <(16, -1)> -> <[16, 96], axis = 1, parts = 2, alignment = 1>
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  return
}
)";

TEST_F(DmaLoweringTest, PartitionGeometry) {
  parse(kPartitions);
  SmallVector<Value> tilers, ids;
  // The walk follows program order, so tilers[0] is %p, and ids[i] is the constant i.
  function.walk([&](MakePartitionTilerOp op) { tilers.push_back(op); });
  function.walk([&](arith::ConstantOp op) { ids.push_back(op); });
  ASSERT_EQ(tilers.size(), 3u);
  ASSERT_EQ(ids.size(), 3u);
  ViewLayoutResolver resolver(16, loc(), "partition test", true);
  // A symbolic result gives nullopt, so the comparison fails instead of reading a constant that is
  // not there.
  auto constant = [](const ViewExprRef &expr) -> std::optional<int64_t> {
    if (ViewExpr::isConstant(expr))
      return expr->getConstant();
    return std::nullopt;
  };
  // Axis 1: the extent 70 rounds up to 96, each of 2 parts spans 48.
  EXPECT_EQ(constant(resolvePartitionSpan(resolver, tilers[0])), 48);
  // The offset is the part number times the full span, 1 x 48, even when the part itself is
  // shorter.
  EXPECT_EQ(constant(resolvePartitionOffset(resolver, tilers[0], ids[1])), 48);
  EXPECT_EQ(constant(resolvePartitionActualSpan(resolver, tilers[0], ids[0])),
            48);
  // Part 1 starts at 48 and the real extent is 70, which leaves 70 - 48 = 22.
  EXPECT_EQ(constant(resolvePartitionActualSpan(resolver, tilers[0], ids[1])),
            22);
  // Part 2 would start at 96, past the extent of 70, so its span is clamped to 0 and does not go
  // negative.
  EXPECT_EQ(constant(resolvePartitionActualSpan(resolver, tilers[0], ids[2])),
            0);
  // Axis 0 is not the partitioned axis, so it keeps its whole extent.
  EXPECT_EQ(constant(resolvePartitionActualExtent(resolver, tilers[0], 0)), 16);
  // Axis 0: 10 over 2 parts is 5, aligned to 4 gives 8; part 1 has 2 rows.
  EXPECT_EQ(constant(resolvePartitionSpan(resolver, tilers[1])), 8);
  EXPECT_EQ(constant(resolvePartitionActualSpan(resolver, tilers[1], ids[1])),
            2);
  // A dynamic extent is the operand of its shape: the span stays symbolic.
  ViewExprRef dynamic = resolvePartitionActualSpan(resolver, tilers[2], ids[1]);
  ASSERT_TRUE(dynamic);
  // The clamp cannot be decided without the extent, so it survives as a selection.
  EXPECT_EQ(dynamic->getKind(), ViewExprKind::Select);
}

TEST_F(DmaLoweringTest, PartitionWithoutTilerReports) {
  parse(kArguments);
  std::string message;
  // Returning success marks the diagnostic as handled, which keeps it off the error stream.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  ViewLayoutResolver resolver(16, loc(), "partitioned GM->UB geometry", true);
  // Argument 4 is a plain i64 with no defining tiler. The report must also carry the label given
  // to the resolver, which tells the reader which lowering asked.
  EXPECT_FALSE(resolvePartitionActualExtent(resolver, argument(4), 0));
  EXPECT_NE(message.find("partition has no make_partition_tiler source"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("requested by: partitioned GM->UB geometry"),
            std::string::npos)
      << message;
}

TEST_F(DmaLoweringTest, PositivityGuard) {
  parse(kArguments);
  KernelLoweringState state;
  Value c4 = builder.create<arith::ConstantIntOp>(loc(), 4, 32);
  // Constants above zero need no guard.
  EXPECT_FALSE(buildTransferPositivityGuard({c4}, loc(), builder, state));
  EXPECT_EQ(count("arith.cmpi"), 0u);
  // An i32 value is compared with an i32 zero, unsigned.
  Value guard = buildTransferPositivityGuard({c4, argument(2), argument(0)},
                                             loc(), builder, state);
  ASSERT_TRUE(guard);
  // The constant 4 is skipped, leaving two comparisons joined by a single andi.
  EXPECT_EQ(count("arith.cmpi"), 2u);
  EXPECT_EQ(count("arith.andi"), 1u);
  function.walk([&](arith::CmpIOp cmp) {
    EXPECT_EQ(cmp.getPredicate(), arith::CmpIPredicate::ugt);
    // The zero must have the type of the value it is compared with, here i32 or index, because
    // cmpi takes operands of one type.
    EXPECT_EQ(cmp.getRhs().getType(), cmp.getLhs().getType());
    EXPECT_EQ(constantOf(cmp.getRhs()), 0);
  });
  // An asserted value is positive.
  state.assumedPositive.insert(argument(2));
  unsigned before = count("arith.cmpi");
  EXPECT_FALSE(
      buildTransferPositivityGuard({argument(2)}, loc(), builder, state));
  // The count is compared with the earlier one because the comparisons of the previous guard are
  // still in the function.
  EXPECT_EQ(count("arith.cmpi"), before);
}

TEST_F(DmaLoweringTest, PackedInnerStrides) {
  parse(kArguments);
  auto tensor = cast<velkir::TensorType>(argument(3).getType());
  // The strides are (8, 1): the inner extents {4, 8} and {8} match them, while {2, 16} would need
  // a stride of 16. An empty list and one longer than the rank are refused.
  EXPECT_TRUE(hasPackedInnerStrides(tensor, {4, 8}));
  EXPECT_TRUE(hasPackedInnerStrides(tensor, {8}));
  EXPECT_FALSE(hasPackedInnerStrides(tensor, {2, 16}));
  EXPECT_FALSE(hasPackedInnerStrides(tensor, {}));
  EXPECT_FALSE(hasPackedInnerStrides(tensor, {1, 4, 8}));
}

} // namespace
