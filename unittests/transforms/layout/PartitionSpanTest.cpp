//===- PartitionSpanTest.cpp - run-time extents of a partition tiler ------===//
//
// The span, offset and valid extent `buildPartitionSpan` computes, checked
// by folding its arithmetic on constant shapes, and the operations it and
// `materializeTilerExtents` build (or do not build) for the inputs they
// convert or refuse.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/PartitionSpan.h"

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class PartitionSpanTest : public ::testing::Test {
protected:
  PartitionSpanTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect>();
    ctx.allowUnregisteredDialects();
  }

  /// Parses `body` as the body of `func.func @f(%i: index, %j: i32,
  /// %n: index, %t: <tiler>)` without verifying it, and puts the builder
  /// before its return.
  void parse(const std::string &body) {
    std::string text =
        "func.func @f(%i: index, %j: i32, %n: index, %t: "
        "!velkir.partition_tiler<[16, 16], axis = 0, parts = 2, alignment = "
        "16>) {\n" +
        body + "\n  return\n}\n";
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    ASSERT_TRUE(module);
    func = cast<func::FuncOp>(module->getBody()->front());
    builder.setInsertionPoint(func.getBody().front().getTerminator());
  }

  /// The result of the operation whose `test.id` is `id`.
  Value result(StringRef id) {
    Value found;
    func.walk([&](Operation *op) {
      if (auto attr = op->getAttrOfType<StringAttr>("test.id"))
        if (attr.getValue() == id)
          found = op->getResult(0);
    });
    return found;
  }

  /// The names of the operations built after `marker` (exclusive).
  std::vector<std::string> builtAfter(Operation *marker) {
    std::vector<std::string> names;
    for (Operation *op = marker->getNextNode(); op && !isa<func::ReturnOp>(op);
         op = op->getNextNode())
      names.push_back(op->getName().getStringRef().str());
    return names;
  }

  /// Folds the function and gives the constant values of `values`, in
  /// order; -1 for a value that did not fold to a constant.
  std::vector<int64_t> foldToConstants(ArrayRef<Value> values) {
    OperationState state(builder.getUnknownLoc(), "test.use");
    state.addOperands(values);
    Operation *use = builder.create(state);
    (void)applyPatternsAndFoldGreedily(func, FrozenRewritePatternSet());
    std::vector<int64_t> constants;
    for (Value operand : use->getOperands()) {
      APInt value;
      constants.push_back(matchPattern(operand, m_ConstantInt(&value))
                              ? value.getSExtValue()
                              : -1);
    }
    return constants;
  }

  MLIRContext ctx;
  OpBuilder builder{&ctx};
  OwningOpRef<ModuleOp> module;
  func::FuncOp func;
};

struct SpanCase {
  int64_t extent, axis, alignment, part;
  int64_t span, offset, validExtent, maxSpan;
};

TEST_F(PartitionSpanTest, SpanOffsetAndValidExtent) {
  const SpanCase cases[] = {
      // Along axis 1 the extent is rounded up to 32 and shared: 64 / 2.
      {40, 1, 1, 0, 32, 0, 32, 32},
      {40, 1, 1, 1, 32, 32, 8, 32},
      // Along axis 0: ceil(10 / 2) = 5, aligned to 4 is 8.
      {10, 0, 4, 1, 8, 8, 2, 8},
      // A part past the end is empty although the unsigned rest wraps.
      {3, 0, 4, 1, 4, 4, 0, 4},
      {100, 0, 16, 0, 64, 0, 64, 64},
  };
  for (const SpanCase &c : cases) {
    std::string shape = c.axis == 0 ? "(" + std::to_string(c.extent) + ", 16)"
                                    : "(16, " + std::to_string(c.extent) + ")";
    std::string full = c.axis == 0 ? "[" + std::to_string(c.extent) + ", 16]"
                                   : "[16, " + std::to_string(c.extent) + "]";
    parse("  %s = velkir.make_shape() : <" + shape +
          ">\n  %p = velkir.make_partition_tiler %s {test.id = \"tiler\"} : <" +
          shape + "> -> !velkir.partition_tiler<" + full +
          ", axis = " + std::to_string(c.axis) +
          ", parts = 2, alignment = " + std::to_string(c.alignment) + ">");
    Location loc = builder.getUnknownLoc();
    Value part = i64Constant(builder, loc, c.part);
    PartitionSpanInfo info =
        buildPartitionSpan(builder, loc, result("tiler"), part);
    ASSERT_TRUE(info.valid) << c.extent;
    EXPECT_EQ(info.maxSpan, c.maxSpan) << c.extent;
    std::vector<int64_t> expected{c.span, c.offset, c.validExtent};
    EXPECT_EQ(foldToConstants({info.span, info.offset, info.validExtent}),
              expected)
        << "extent " << c.extent << " axis " << c.axis << " part " << c.part;
  }
}

TEST_F(PartitionSpanTest, PartIndexTypes) {
  parse("  %s = velkir.make_shape() : <(10, 16)>\n"
        "  %p = velkir.make_partition_tiler %s {test.id = \"tiler\"} : "
        "<(10, 16)> -> !velkir.partition_tiler<[10, 16], axis = 0, parts = "
        "2, alignment = 4>\n"
        "  \"test.marker\"() : () -> ()");
  Location loc = builder.getUnknownLoc();
  Operation *marker = builder.getInsertionPoint()->getPrevNode();
  // An i32 index is refused once the extents exist, before any span
  // arithmetic.
  PartitionSpanInfo refused =
      buildPartitionSpan(builder, loc, result("tiler"), func.getArgument(1));
  EXPECT_FALSE(refused.valid);
  EXPECT_EQ(builtAfter(marker),
            (std::vector<std::string>{"arith.constant", "arith.constant"}));
  // An index is cast once to i64 and used as the part.
  PartitionSpanInfo info =
      buildPartitionSpan(builder, loc, result("tiler"), func.getArgument(0));
  ASSERT_TRUE(info.valid);
  auto offset = info.offset.getDefiningOp<arith::MulIOp>();
  ASSERT_TRUE(offset);
  auto cast = offset.getLhs().getDefiningOp<arith::IndexCastOp>();
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast.getIn(), func.getArgument(0));
  size_t casts = 0;
  func.walk([&](arith::IndexCastOp) { ++casts; });
  EXPECT_EQ(casts, 1u);
}

TEST_F(PartitionSpanTest, TilerWithoutProducerFails) {
  parse("  \"test.marker\"() : () -> ()");
  Operation *marker = builder.getInsertionPoint()->getPrevNode();
  Location loc = builder.getUnknownLoc();
  EXPECT_FALSE(materializeTilerExtents(builder, loc, func.getArgument(3)));
  EXPECT_FALSE(buildPartitionSpan(builder, loc, func.getArgument(3),
                                  i64Constant(builder, loc, 0))
                   .valid);
  // Only the part index constant of the call above was built.
  EXPECT_EQ(builtAfter(marker), (std::vector<std::string>{"arith.constant"}));
}

TEST_F(PartitionSpanTest, DynamicExtentsInLeafOrder) {
  struct Case {
    const char *operandType;
    const char *expectedOp; // null: the operand itself
  };
  const Case cases[] = {{"index", "arith.index_cast"},
                        {"i32", "arith.extsi"},
                        {"i64", nullptr},
                        {"i128", "arith.trunci"},
                        {"f32", ""}};
  for (const Case &c : cases) {
    std::string type = c.operandType;
    parse("  %v = \"test.value\"() {test.id = \"value\"} : () -> " + type +
          "\n  %s = \"velkir.make_shape\"(%v) : (" + type +
          ") -> !velkir.shape<(16, -1)>\n"
          "  %p = \"velkir.make_partition_tiler\"(%s) {test.id = \"tiler\"} : "
          "(!velkir.shape<(16, -1)>) -> !velkir.partition_tiler<[16, 64], "
          "axis = 1, parts = 2, alignment = 1>");
    std::optional<SmallVector<Value, 2>> extents = materializeTilerExtents(
        builder, builder.getUnknownLoc(), result("tiler"));
    if (c.expectedOp && !*c.expectedOp) {
      EXPECT_FALSE(extents) << type;
      continue;
    }
    ASSERT_TRUE(extents) << type;
    ASSERT_EQ(extents->size(), 2u);
    APInt first;
    ASSERT_TRUE(matchPattern((*extents)[0], m_ConstantInt(&first)));
    EXPECT_EQ(first.getSExtValue(), 16);
    Value second = (*extents)[1];
    EXPECT_TRUE(second.getType().isInteger(64));
    if (!c.expectedOp) {
      EXPECT_EQ(second, result("value"));
      continue;
    }
    Operation *def = second.getDefiningOp();
    ASSERT_TRUE(def) << type;
    EXPECT_EQ(def->getName().getStringRef(), c.expectedOp);
    EXPECT_EQ(def->getOperand(0), result("value"));
  }
}

TEST_F(PartitionSpanTest, LeafToI64) {
  parse("  %v = \"test.value\"() {test.id = \"value\"} : () -> i16");
  Location loc = builder.getUnknownLoc();
  APInt value;
  Value fixed = leafToI64(builder, loc, ShapeLeaf{48, Value()});
  ASSERT_TRUE(fixed && matchPattern(fixed, m_ConstantInt(&value)));
  EXPECT_EQ(value.getSExtValue(), 48);
  EXPECT_FALSE(leafToI64(builder, loc, ShapeLeaf{-1, Value()}));
  Value widened =
      leafToI64(builder, loc, ShapeLeaf{INT64_MIN, result("value")});
  ASSERT_TRUE(widened);
  EXPECT_TRUE(isa_and_nonnull<arith::ExtSIOp>(widened.getDefiningOp()));
}

} // namespace
