//===- LayoutAlgebraSemanticsTest.cpp - layout-algebra inference ----------===//
//
// Inference paths the verifier hides from textual IR (a verifier rule fails
// first) and the operand lookups behind the tiler checks.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <memory>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class LayoutAlgebraSemanticsTest : public ::testing::Test {
protected:
  LayoutAlgebraSemanticsTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect>();
    block = std::make_unique<Block>();
    builder.setInsertionPointToEnd(block.get());
  }
  Type parse(llvm::StringRef text) {
    Type type = parseType(text, &ctx);
    EXPECT_TRUE(type) << text.str();
    return type;
  }
  /// Block arguments of the given types, standing for operands.
  ValueRange values(ArrayRef<Type> types) {
    Block *args = new Block();
    argBlocks.emplace_back(args);
    for (Type type : types)
      args->addArgument(type, builder.getUnknownLoc());
    return args->getArguments();
  }
  template <typename OpT>
  std::optional<Type> infer(ArrayRef<Type> operandTypes) {
    SmallVector<Type> inferred;
    if (failed(OpT::inferReturnTypes(&ctx, std::nullopt, values(operandTypes),
                                     DictionaryAttr(), OpaqueProperties(nullptr), RegionRange(), inferred)))
      return std::nullopt;
    EXPECT_EQ(inferred.size(), 1u);
    return inferred.front();
  }

  MLIRContext ctx;
  OpBuilder builder;
  std::unique_ptr<Block> block;
  SmallVector<std::unique_ptr<Block>> argBlocks;
};

TEST_F(LayoutAlgebraSemanticsTest, CeilDivInference) {
  struct Case {
    const char *shape, *tile;
    const char *result; // null when inference fails
  } cases[] = {
      {"!velkir.shape<(10, 7)>", "!velkir.tile<4>", "!velkir.shape<(10, 2)>"},
      {"!velkir.shape<(10, 7)>", "!velkir.tile<(3, 4)>", "!velkir.shape<(4, 2)>"},
      {"!velkir.shape<(5, -1)>", "!velkir.tile<4>", "!velkir.shape<(5, -1)>"},
      {"!velkir.shape<8>", "!velkir.tile<-1>", "!velkir.shape<-1>"},
      {"!velkir.shape<((4, 9), 7)>", "!velkir.tile<(2, 2)>",
       "!velkir.shape<((4, 5), 4)>"},
      // A dynamic extent over a zero tile leaf stays dynamic.
      {"!velkir.shape<(-1, 8)>", "!velkir.tile<(0, 4)>", "!velkir.shape<(-1, 2)>"},
      {"!velkir.shape<(-9223372036854775808, 8)>", "!velkir.tile<(0, 4)>",
       "!velkir.shape<(-1, 2)>"},
      {"!velkir.shape<(16, 8)>", "!velkir.tile<(0, 4)>", nullptr},
      {"!velkir.shape<(16, 8)>", "!velkir.tile<(1, 2, 4)>", nullptr},
      // Near INT64_MAX the quotient is exact instead of wrapping.
      {"!velkir.shape<9223372036854775807>", "!velkir.tile<2>",
       "!velkir.shape<4611686018427387904>"},
      // A negative static extent follows the truncating formula ...
      {"!velkir.shape<-7>", "!velkir.tile<2>", "!velkir.shape<-3>"},
      // ... and an intermediate sum that leaves int64 fails the inference.
      {"!velkir.shape<-9223372036854775807>", "!velkir.tile<-2>", nullptr},
      {"!velkir.shape<(16, 8)>", "!velkir.shape<4>", nullptr},
  };
  for (const Case &c : cases) {
    std::optional<Type> got =
        infer<CeilDivOp>({parse(c.shape), parse(c.tile)});
    if (!c.result) {
      EXPECT_FALSE(got.has_value()) << c.shape << " / " << c.tile;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.shape << " / " << c.tile;
    EXPECT_EQ(*got, parse(c.result)) << c.shape << " / " << c.tile;
  }
  EXPECT_EQ(infer<CeilDivOp>({parse("!velkir.shape<8>")}), std::nullopt);
}

TEST_F(LayoutAlgebraSemanticsTest, ExtractAndIdx2CrdInference) {
  Type layout = parse("!velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>");
  EXPECT_EQ(infer<ExtractShapeOp>({layout}),
            std::optional<Type>(parse("!velkir.shape<(4, (2, 4))>")));
  EXPECT_EQ(infer<ExtractPhysicalStrideOp>({layout}),
            std::optional<Type>(parse("!velkir.stride<(8, (4, 1))>")));
  EXPECT_EQ(infer<ExtractStrideOp>({parse("!velkir.shape<4>")}), std::nullopt);
  EXPECT_EQ(infer<ExtractShapeOp>({}), std::nullopt);

  Type i64 = builder.getI64Type();
  EXPECT_EQ(infer<Idx2CrdOp>({i64, parse("!velkir.shape<((2, 3), 4)>")}),
            std::optional<Type>(parse("!velkir.coord<((-1, -1), -1)>")));
  EXPECT_EQ(infer<Idx2CrdOp>({i64, parse("!velkir.coord<(2, 3)>")}),
            std::nullopt);
  EXPECT_EQ(infer<Idx2CrdOp>({i64}), std::nullopt);
}

TEST_F(LayoutAlgebraSemanticsTest, StaticOrConstantEntry) {
  Location loc = builder.getUnknownLoc();
  Value c64 = builder.create<arith::ConstantOp>(loc, builder.getI64IntegerAttr(64));
  Value once = builder.create<AssumePositiveOp>(loc, c64);
  Value twice = builder.create<AssumePositiveOp>(loc, once);
  Value opaque = values({builder.getI64Type()})[0];

  SmallVector<int64_t> entries = {8, -1, 16, kDynamicLeaf, -1};
  SmallVector<Value> operands = {once, opaque, twice};
  struct Case {
    size_t index;
    std::optional<int64_t> value;
  } cases[] = {
      {0, 8},
      {1, 64},           // assume_positive of a constant
      {2, 16},
      {3, std::nullopt}, // the operand is not a constant
      {4, std::nullopt}, // two assume_positive steps are not looked through
      {5, std::nullopt}, // past the end
  };
  for (const Case &c : cases)
    EXPECT_EQ(getStaticOrConstantEntry(entries, operands, c.index), c.value)
        << "entry " << c.index;
  // A dynamic entry without an operand has no value.
  EXPECT_EQ(getStaticOrConstantEntry(entries, ValueRange(operands).take_front(1), 3),
            std::nullopt);
}

} // namespace
