//===- IntTupleTest.cpp - nested integer tuple types ----------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Checks how nested integer tuple types are uniqued, parsed, printed and queried. A node with
// empty or null elements is a leaf that stands for its integer, while an inner node holds its
// children as type attributes. The fixture owns the context and loads the dialect into it before a
// test builds or parses a type. Types are compared by handle, which works because equal keys in
// one context give the same type.
class IntTupleTest : public ::testing::Test {
protected:
  IntTupleTest() { ctx.loadDialect<VelkirDialect>(); }
  // Yields a null type when the text does not parse, which is why LeavesAndNesting asserts on the
  // result before casting it.
  Type parse(llvm::StringRef text) { return parseType(text, &ctx); }
  MLIRContext ctx;
};

TEST_F(IntTupleTest, DialectLoadsOnce) {
  Dialect *first = ctx.getLoadedDialect("velkir");
  EXPECT_EQ(ctx.getOrLoadDialect<VelkirDialect>(), first);
}

TEST_F(IntTupleTest, Uniquing) {
  Builder b(&ctx);
  auto leaf = [&](int64_t v) {
    return TypeAttr::get(ShapeType::get(&ctx, b.getArrayAttr({}), v));
  };
  ShapeType a = ShapeType::get(&ctx, b.getArrayAttr({leaf(4), leaf(8)}), 0);
  ShapeType same = ShapeType::get(&ctx, b.getArrayAttr({leaf(4), leaf(8)}), 0);
  ShapeType other = ShapeType::get(&ctx, b.getArrayAttr({leaf(4), leaf(9)}), 0);
  EXPECT_EQ(a, same);
  EXPECT_NE(a, other);
  // The text has no place for the interior value, so this also fixes 0 as the value the parser
  // gives a tuple node.
  EXPECT_EQ(a, parse("!velkir.shape<(4, 8)>"));
  // An interior value is part of the key although it is never printed.
  EXPECT_NE(a, ShapeType::get(&ctx, a.getElements(), 7));
  // Replacing the sub-elements with themselves gives back the same type.
  EXPECT_EQ(a.replaceImmediateSubElements({a.getElements()}, {}), Type(a));
  // The same tree in another class is another type.
  EXPECT_NE(Type(a), parse("!velkir.stride<(4, 8)>"));
}

TEST_F(IntTupleTest, LeavesAndNesting) {
  Type nested = parse("!velkir.shape<((2, 4), 8)>");
  ASSERT_TRUE(nested);
  // Leaves come out depth first, left to right, while `getElements` counts direct children: (2, 4)
  // and 8 make two.
  EXPECT_EQ(getFlattenedLeaves(nested), (SmallVector<int64_t>{2, 4, 8}));
  EXPECT_EQ(cast<ShapeType>(nested).getElements().size(), 2u);
  EXPECT_EQ(getFlattenedLeaves(parse("!velkir.coord<5>")),
            (SmallVector<int64_t>{5}));

  // Nesting is compared apart from class and leaf values. A bare leaf and a one-element tuple
  // differ, as 8 against (1) shows.
  struct Case {
    const char *lhs, *rhs;
    bool same;
  } cases[] = {
      {"!velkir.shape<((2, 4), 8)>", "!velkir.stride<((4, 1), 8)>", true},
      {"!velkir.shape<((2, 4), 8)>", "!velkir.stride<(8, 1)>", false},
      {"!velkir.shape<8>", "!velkir.stride<1>", true},
      {"!velkir.shape<8>", "!velkir.stride<(1)>", false},
      {"!velkir.shape<(2, 4, 8)>", "!velkir.stride<(4, 1)>", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(haveSameNesting(parse(c.lhs), parse(c.rhs)), c.same)
        << c.lhs << " vs " << c.rhs;

  EXPECT_TRUE(isStaticIntTuple(parse("!velkir.shape<(4, 8)>")));
  // Both -1 and the smallest int64 count as dynamic, and one such leaf is enough, whether first or
  // last.
  EXPECT_FALSE(isStaticIntTuple(parse("!velkir.shape<(-1, 8)>")));
  EXPECT_FALSE(isStaticIntTuple(parse("!velkir.shape<(4, -9223372036854775808)>")));
}

TEST_F(IntTupleTest, DynamicSentinelRoundTrips) {
  Builder b(&ctx);
  auto leaf = [&](int64_t v) {
    return TypeAttr::get(ShapeType::get(&ctx, b.getArrayAttr({}), v));
  };
  ShapeType t =
      ShapeType::get(&ctx, b.getArrayAttr({leaf(kDynamicLeaf), leaf(4)}), 0);
  std::string text;
  llvm::raw_string_ostream os(text);
  os << Type(t);
  // The sentinel is written as its plain number. Its magnitude is one more than the largest int64,
  // so reading it back works only if the parser takes the sign into account.
  EXPECT_EQ(os.str(), "!velkir.shape<(-9223372036854775808, 4)>");
  EXPECT_EQ(parse(text), Type(t));
}

// Plain `get` takes a null `elements`; such a node is a leaf everywhere.
TEST_F(IntTupleTest, NullElementsIsLeaf) {
  ShapeType shape = ShapeType::get(&ctx, ArrayAttr(), 5);
  StrideType stride = StrideType::get(&ctx, ArrayAttr(), 1);
  CoordType coord = CoordType::get(&ctx, ArrayAttr(), 0);
  TileType tile = TileType::get(&ctx, ArrayAttr(), 16, {});
  EXPECT_TRUE(shape.isLeaf());
  EXPECT_TRUE(stride.isLeaf());
  EXPECT_TRUE(coord.isLeaf());
  EXPECT_TRUE(tile.isLeaf());
  EXPECT_EQ(getFlattenedLeaves(shape), (SmallVector<int64_t>{5}));
  EXPECT_EQ(getFlattenedLeaves(tile), (SmallVector<int64_t>{16}));
  EXPECT_TRUE(haveSameNesting(shape, stride));
  std::string text;
  llvm::raw_string_ostream os(text);
  os << Type(shape) << ' ' << Type(tile);
  EXPECT_EQ(os.str(), "!velkir.shape<5> !velkir.tile<16>");
}

} // namespace
