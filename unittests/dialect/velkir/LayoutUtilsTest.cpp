//===- LayoutUtilsTest.cpp - layout tree utilities ------------------------===//

#include "dialect/velkir/DataStructLayout.h"
#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Exercises the helpers that flatten, rebuild and compare shape, stride, coordinate and tile
// trees, and those that compute strides and spans, fold constant operands and check coordinates.
// Most tests walk a table: text is parsed into types in the fixture's context, a helper runs on
// them, and the result is compared with the row, where an empty optional or a null message often
// encodes the expected outcome. Helpers that consume a flat leaf list go through the tree depth
// first, so the order of the leaves links the flat and nested forms.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// kMax drives the overflow paths. kMin, like -1, counts as dynamic in extents and operand leaves,
// so tests use it to show that dynamic is not tied to the single value -1.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Keeps one context per test, with the arith dialect loaded for constant operations. Types live in
// that context, so they must not be used beyond the test.
class LayoutUtilsTest : public ::testing::Test {
protected:
  LayoutUtilsTest() {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect>();
    // Needed for the operations named test.opaque and test.access, which belong to no registered
    // dialect.
    ctx.allowUnregisteredDialects();
  }
  // Text that does not parse records a failure and returns null, and the test goes on. Text that
  // parses to a type other than T also returns null, but without a failure here.
  template <typename T = Type>
  T parse(llvm::StringRef text) {
    Type type = parseType(text, &ctx);
    EXPECT_TRUE(type) << text.str();
    return dyn_cast_or_null<T>(type);
  }
  std::string print(Type type) {
    std::string text;
    llvm::raw_string_ostream os(text);
    os << type;
    return text;
  }
  MLIRContext ctx;
};

TEST_F(LayoutUtilsTest, ElementTypes) {
  // A width of 0 means no fixed bit width, which does not rule out a storage scalar: index has 0
  // bits and still counts as one. Being a storage scalar is not enough to be byte sized either, as
  // i1, the 4-bit types, f80 and i128 show.
  struct Case {
    const char *type;
    unsigned bits;
    bool storageScalar, byteSized;
  } cases[] = {
      {"!velkir.int4x2", 4, true, false},
      {"!velkir.fp4x2_e2m1", 4, true, false},
      {"!velkir.fp4x2_e1m2", 4, true, false},
      {"!velkir.zufloat8", 8, true, true},
      {"!velkir.fp8_e8m0", 8, true, true},
      {"i1", 1, true, false},
      {"ui8", 8, true, true},
      {"si16", 16, true, true},
      {"bf16", 16, true, true},
      {"f8E4M3FN", 8, true, true},
      {"tf32", 32, true, true},
      {"i64", 64, true, true},
      {"f80", 80, true, false},
      {"i128", 128, true, false},
      {"index", 0, true, false},
      {"vector<4xf32>", 0, false, false},
      {"!velkir.shape<4>", 0, false, false},
  };
  for (const Case &c : cases) {
    Type type = parse(c.type);
    EXPECT_EQ(getElementBitWidth(type), c.bits) << c.type;
    EXPECT_EQ(isStorageScalarType(type), c.storageScalar) << c.type;
    EXPECT_EQ(isByteSizedElementType(type), c.byteSized) << c.type;
  }
  // A null type is answered with false by both predicates.
  EXPECT_FALSE(isStorageScalarType(Type()));
  EXPECT_FALSE(isByteSizedElementType(Type()));
}

// The same emitter is tried with and without a location. With one, the check's message gets a
// prefix; without one, checks must still return failure although nothing can be reported.
TEST_F(LayoutUtilsTest, LayoutInferenceEmitter) {
  auto shape = parse<ShapeType>("!velkir.shape<8>");
  auto stride = parse<StrideType>("!velkir.stride<(8, 1)>");
  std::vector<std::string> seen;
  // Stays registered for the whole test, so the final size check on seen also covers the silent
  // cases.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    seen.push_back(diag.str());
    return success();
  });
  Location loc = UnknownLoc::get(&ctx);
  EXPECT_FALSE(LayoutType::getChecked(
      [&] { return emitLayoutInferenceError(loc); }, &ctx, shape, stride));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            "Failed to infer LayoutType: shape is an integer but stride is not");
  // Without a location no diagnostic is built (streaming into one would be
  // an error of its own), nothing is reported, and every check still fails.
  auto silent = [] { return emitLayoutInferenceError(std::nullopt); };
  Builder b(&ctx);
  // A valid channel element, so that the channel depth case can fail only because of its depth of
  // 0.
  auto tensor = parse<velkir::TensorType>(
      "!velkir.tensor<!velkir.ptr<gm, f16>, !velkir.layout<<(4)>, <(1)>>, "
      "!velkir.layout<<(4)>, <(1)>>, identity>");
  // One i32 at offset 0, with size 4 and alignment 4. Nested in the next struct, it gives the
  // field path cases a field that is itself a struct.
  auto inner = DataStructType::get(&ctx, b.getStringAttr("In"),
                                   b.getStrArrayAttr({"x"}),
                                   b.getTypeArrayAttr({b.getI32Type()}),
                                   b.getDenseI64ArrayAttr({0}), 4, 4);
  // The nested struct fills bytes 0 to 3 and n starts at offset 4, which makes the size 8.
  auto outer = DataStructType::get(&ctx, b.getStringAttr("Out"),
                                   b.getStrArrayAttr({"in", "n"}),
                                   b.getTypeArrayAttr({inner, b.getI32Type()}),
                                   b.getDenseI64ArrayAttr({0, 4}), 8, 4);
  // Each callback returns true when its check failed, so the loop can treat types and field paths
  // alike. The callbacks capture locals by reference and must run inside this test.
  struct Case {
    const char *name;
    std::function<bool()> fails;
  } cases[] = {
      {"layout nesting",
       [&] { return !LayoutType::getChecked(silent, &ctx, shape, stride); }},
      {"partition tiler",
       [&] {
         return !PartitionTilerType::getChecked(silent, &ctx, {64, 64}, 2, 2,
                                                1);
       }},
      {"tile alignment",
       [&] {
         // 4 is not a multiple of 3, so the leaf tile breaks its alignment.
         return !TileType::getChecked(silent, &ctx, b.getArrayAttr({}), 4,
                                      {3});
       }},
      {"channel depth",
       [&] {
         return !ChannelType::getChecked(silent, &ctx, tensor, 0,
                                         ChannelKind::same_core);
       }},
      {"channel element",
       [&] {
         return !ChannelType::getChecked(silent, &ctx, b.getI32Type(), 2,
                                         ChannelKind::same_core);
       }},
      {"simt vector",
       [&] { return !SimtVectorType::getChecked(silent, &ctx, "nope"); }},
      {"datastruct size",
       [&] {
         // An i32 needs 4 bytes, but the declared size is 2.
         return !DataStructType::getChecked(
             silent, &ctx, b.getStringAttr("S"), b.getStrArrayAttr({"a"}),
             b.getTypeArrayAttr({b.getI32Type()}), b.getDenseI64ArrayAttr({0}),
             2, 4);
       }},
      {"field path: no schema",
       [&] {
         return !resolveDataStructFieldPath({}, b.getStrArrayAttr({"n"}),
                                            silent);
       }},
      {"field path: unknown field",
       [&] {
         // The fields of outer are in and n, so the lookup of m finds nothing.
         return !resolveDataStructFieldPath(outer, b.getStrArrayAttr({"m"}),
                                            silent);
       }},
      {"field path: whole nested datastruct",
       [&] {
         // The path ends on the nested struct instead of going on to its field x.
         return !resolveDataStructFieldPath(outer, b.getStrArrayAttr({"in"}),
                                            silent);
       }},
  };
  for (const Case &c : cases)
    EXPECT_TRUE(c.fails()) << c.name;
  // Still the one message from the located call above, so no silent check reported anything.
  EXPECT_EQ(seen.size(), 1u);
}

// Strides are built from the innermost extent outwards: for {4, 8, 16} they are 1, then 16, then
// 16 * 8 = 128. A dynamic extent keeps its own stride but turns those outside it into -1, so {2,
// -1, 3} gives {-1, 3, 1}. In the overflow rows the strides themselves would fit; it is the full
// product that does not, as with 2^32 * 2^31 = 2^63.
TEST_F(LayoutUtilsTest, RowMajorStrides) {
  struct Case {
    SmallVector<int64_t> extents;
    std::optional<SmallVector<int64_t>> strides;
  } cases[] = {
      {{4, 8, 16}, SmallVector<int64_t>{128, 16, 1}},
      {{4, -1, 16}, SmallVector<int64_t>{-1, 16, 1}},
      {{2, -1, 3}, SmallVector<int64_t>{-1, 3, 1}},
      {{2, kMin, 3}, SmallVector<int64_t>{-1, 3, 1}},
      {{7}, SmallVector<int64_t>{1}},
      {{-1}, SmallVector<int64_t>{1}},
      {{}, std::nullopt},
      {{4, 0, 2}, std::nullopt},
      {{-1, 0}, std::nullopt},
      // A non-positive static extent fails even outside a dynamic one.
      {{0, -1, 4}, std::nullopt},
      {{-3, 4}, std::nullopt},
      // The outermost extent takes part in the overflow check.
      {{kMax, 2}, std::nullopt},
      {{int64_t(1) << 32, int64_t(1) << 31}, std::nullopt},
      // Past a dynamic extent nothing is multiplied any more.
      {{kMax, -1, 2}, SmallVector<int64_t>{-1, 2, 1}},
  };
  for (const Case &c : cases) {
    std::optional<LeafVector> got = computeRowMajorStrides(c.extents);
    // Stops the test on a mismatch, since the row's strides are dereferenced below whenever got
    // has a value.
    ASSERT_EQ(got.has_value(), c.strides.has_value())
        << "extents size " << c.extents.size();
    if (got) {
      EXPECT_EQ(SmallVector<int64_t>(got->begin(), got->end()), *c.strides);
    }
  }
}

// The span is one plus the sum of (extent - 1) * stride. For {4, 8} with {8, 1} that is 3 * 8 + 7
// * 1 + 1 = 32, and for {16, 16} with {1, 32} it is 15 + 480 + 1 = 496. A stride of 0 adds
// nothing, which leaves 8 in the second row. Dynamic values, a zero extent, unequal sizes and
// empty lists give none, which is kept apart from overflow.
TEST_F(LayoutUtilsTest, LayoutSpan) {
  struct Case {
    SmallVector<int64_t> extents, strides;
    SpanResult expected;
  } cases[] = {
      {{4, 8}, {8, 1}, SpanResult::of(32)},
      {{4, 8}, {0, 1}, SpanResult::of(8)},
      {{16, 16}, {1, 32}, SpanResult::of(496)},
      {{1}, {5}, SpanResult::of(1)},
      {{4, -1}, {8, 1}, SpanResult::none()},
      {{4, 8}, {-1, 1}, SpanResult::none()},
      {{4, 0}, {8, 1}, SpanResult::none()},
      {{4, 8}, {8}, SpanResult::none()},
      {{}, {}, SpanResult::none()},
      {{kMax, 2}, {kMax, 1}, SpanResult::overflow()},
      // The product fits but the sum does not.
      {{2, 2}, {kMax, kMax}, SpanResult::overflow()},
  };
  for (const Case &c : cases) {
    SpanResult got = getLayoutSpan(c.extents, c.strides);
    EXPECT_EQ(got.hasValue, c.expected.hasValue);
    EXPECT_EQ(got.overflowed, c.expected.overflowed);
    // The value is compared only when there is one; for none and overflow the two flags are the
    // whole result.
    if (got.hasValue) {
      EXPECT_EQ(got.value, c.expected.value);
    }
  }
}

TEST_F(LayoutUtilsTest, FlatBuilding) {
  // An empty list becomes the leaf 0, not an empty tuple, whereas a single extent becomes the
  // one-element tuple (8) and not the leaf 8.
  EXPECT_EQ(print(buildFlatShape(&ctx, {})), "!velkir.shape<0>");
  EXPECT_TRUE(buildFlatShape(&ctx, {}).isLeaf());
  EXPECT_EQ(print(buildFlatShape(&ctx, {8})), "!velkir.shape<(8)>");
  EXPECT_EQ(Type(buildFlatShape(&ctx, {4, -1, 16})),
            parse("!velkir.shape<(4, -1, 16)>"));
  EXPECT_EQ(Type(buildFlatStride(&ctx, {128, 16, 1})),
            parse("!velkir.stride<(128, 16, 1)>"));
}

TEST_F(LayoutUtilsTest, TreeBuilding) {
  auto shape = parse<ShapeType>("!velkir.shape<(2, (3, 4))>");
  LeafVector leaves;
  collectShapeLeaves(shape, leaves);
  EXPECT_EQ(SmallVector<int64_t>(leaves.begin(), leaves.end()),
            (SmallVector<int64_t>{2, 3, 4}));

  // The index is a cursor that the builders advance by one per leaf. Three leaves take 5, 6 and 7,
  // so it ends at 3 and the 8 stays unused.
  size_t index = 0;
  SmallVector<int64_t> list = {5, 6, 7, 8};
  EXPECT_EQ(Type(rebuildShapeTree(&ctx, shape, list, index)),
            parse("!velkir.shape<(5, (6, 7))>"));
  EXPECT_EQ(index, 3u);

  // Starting at 1 skips the 5, which lets several trees be cut from one list. The result takes its
  // nesting from the shape although it is a stride.
  index = 1;
  EXPECT_EQ(Type(buildStrideLikeShape(&ctx, shape, list, index)),
            parse("!velkir.stride<(6, (7, 8))>"));
  EXPECT_EQ(index, 4u);

  // An exhausted list gives no tree at all.
  index = 2;
  // Only 7 and 8 are left from index 2, but the tree needs three values.
  EXPECT_FALSE(buildStrideLikeShape(&ctx, shape, list, index));
  index = 0;
  EXPECT_FALSE(rebuildStrideTree(
      &ctx, parse<StrideType>("!velkir.stride<(1, 2)>"), {9}, index));

  EXPECT_EQ(Type(buildDynamicCoordLikeShape(
                &ctx, parse<ShapeType>("!velkir.shape<((2, 3), 4)>"))),
            parse("!velkir.coord<((-1, -1), -1)>"));
  // A bare leaf stays a leaf and is not wrapped in a tuple.
  EXPECT_EQ(Type(buildDynamicCoordLikeShape(
                &ctx, parse<ShapeType>("!velkir.shape<8>"))),
            parse("!velkir.coord<-1>"));
}

TEST_F(LayoutUtilsTest, TilesAndFlatLayouts) {
  // A leaf tile rebuilt as a shape gains one level of nesting.
  auto leafTile = parse<TileType>("!velkir.tile<8>");
  EXPECT_TRUE(isLeafTile(leafTile));
  EXPECT_EQ(Type(buildShapeLikeTile(&ctx, leafTile, {8})),
            parse("!velkir.shape<(8)>"));
  auto tile = parse<TileType>("!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>");
  EXPECT_FALSE(isLeafTile(tile));
  LeafVector leaves;
  collectTileLeaves(tile, leaves);
  EXPECT_EQ(SmallVector<int64_t>(leaves.begin(), leaves.end()),
            (SmallVector<int64_t>{64, 16, 2}));
  // Only the nesting of the tile is carried over; its leaf values and its alignment do not reach
  // the shape.
  EXPECT_EQ(Type(buildShapeLikeTile(&ctx, tile, {1, 2, 3})),
            parse("!velkir.shape<(1, (2, 3))>"));
  // Two values for three leaves give null, not a partly filled tree.
  EXPECT_FALSE(buildShapeLikeTile(&ctx, tile, {1, 2}));

  // An empty optional marks a layout that is not flat: a bare leaf, a nested tuple, or shape and
  // stride of different form. The pair <0> and <0> is the exception among leaves and yields two
  // empty lists, matching the leaf 0 that buildFlatShape makes from an empty list.
  struct Case {
    const char *layout;
    std::optional<std::pair<SmallVector<int64_t>, SmallVector<int64_t>>> flat;
  } cases[] = {
      {"!velkir.layout<<(4, 8)>, <(8, 1)>>",
       std::make_pair(SmallVector<int64_t>{4, 8}, SmallVector<int64_t>{8, 1})},
      {"!velkir.layout<<0>, <0>>",
       std::make_pair(SmallVector<int64_t>{}, SmallVector<int64_t>{})},
      {"!velkir.layout<<8>, <1>>", std::nullopt},
      {"!velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>", std::nullopt},
      {"!velkir.layout<<(4, 8)>, <(8, 1, 1)>>", std::nullopt},
      {"!velkir.layout<<(4, 8)>, <1>>", std::nullopt},
  };
  for (const Case &c : cases) {
    SmallVector<int64_t> extents, strides;
    bool ok = collectFlatLayoutLeaves(parse<LayoutType>(c.layout), extents,
                                      strides);
    ASSERT_EQ(ok, c.flat.has_value()) << c.layout;
    if (ok) {
      EXPECT_EQ(extents, c.flat->first) << c.layout;
      EXPECT_EQ(strides, c.flat->second) << c.layout;
    } else {
      // A failed call must leave both output lists empty, with no leaves from a partial walk.
      EXPECT_TRUE(extents.empty() && strides.empty()) << c.layout;
    }
  }

  auto layout = [&](const char *t) { return parse<LayoutType>(t); };
  // Nested leaves count as if flattened to {4, 2, 4} with {8, 4, 1}: 24 + 4 + 3 + 1 = 32.
  SpanResult span = getLayoutSpan(layout("!velkir.layout<<(4, (2, 4))>, <(8, (4, 1))>>"));
  EXPECT_TRUE(span.hasValue);
  EXPECT_EQ(span.value, 32);
  EXPECT_TRUE(isStaticPositiveLayout(layout("!velkir.layout<<(4, 8)>, <(8, 1)>>")));
  // A stride of 0 is rejected here, although getLayoutSpan accepts one.
  EXPECT_FALSE(isStaticPositiveLayout(layout("!velkir.layout<<(4, 8)>, <(0, 1)>>")));
  EXPECT_FALSE(isStaticPositiveLayout(layout("!velkir.layout<<(4, -1)>, <(8, 1)>>")));
  EXPECT_FALSE(isStaticPositiveLayout(layout("!velkir.layout<<(4, 8)>, <(8)>>")));

  // Views may leave strides dynamic; tile slices must reproduce them.
  LayoutType inferred = layout("!velkir.layout<<(16, 32)>, <(32, 1)>>");
  // The first argument is the actual layout and the second the expected one, and only the expected
  // side may use -1 to accept a static value. That is why the swapped call at the end fails.
  LayoutType loose = layout("!velkir.layout<<(16, -1)>, <(-1, 1)>>");
  LayoutType looseShape = layout("!velkir.layout<<(-1, 32)>, <(32, 1)>>");
  EXPECT_TRUE(layoutMatchesExpected(inferred, loose));
  EXPECT_FALSE(layoutMatchesWithExactStride(inferred, loose));
  // Exactness concerns the strides alone, so a dynamic extent still matches 16.
  EXPECT_TRUE(layoutMatchesWithExactStride(inferred, looseShape));
  EXPECT_FALSE(layoutMatchesExpected(loose, inferred));
}

TEST_F(LayoutUtilsTest, NestingAndWildcards) {
  auto s = [&](const char *t) { return parse<ShapeType>(t); };
  // Congruence looks at the nesting and ignores the numbers, so a leaf and a one-element tuple
  // differ, and a null shape matches nothing here.
  EXPECT_TRUE(isCoordCongruentToShape(parse<CoordType>("!velkir.coord<(1, (2, 3))>"),
                                      s("!velkir.shape<(4, (5, 6))>")));
  EXPECT_FALSE(isShapeCongruentToCoord(s("!velkir.shape<(4, 5)>"),
                                       parse<CoordType>("!velkir.coord<(1, (2, 3))>")));
  EXPECT_FALSE(areShapesCongruent(s("!velkir.shape<8>"), s("!velkir.shape<(8)>")));
  EXPECT_FALSE(areShapesCongruent(s("!velkir.shape<8>"), ShapeType()));

  // A dynamic expected leaf accepts a static one but not the reverse. Two dynamic leaves match
  // even when one is -1 and the other kMin. Nesting must agree before leaves are compared, so 16
  // and (16) fail in both directions.
  struct Case {
    const char *actual, *expected;
    bool matches;
  } cases[] = {
      {"!velkir.shape<(16, 32)>", "!velkir.shape<(16, -1)>", true},
      {"!velkir.shape<(16, -1)>", "!velkir.shape<(16, 32)>", false},
      {"!velkir.shape<(16, -1)>", "!velkir.shape<(16, -9223372036854775808)>", true},
      {"!velkir.shape<(16, -9223372036854775808)>", "!velkir.shape<(16, -1)>", true},
      {"!velkir.shape<(16, 32)>", "!velkir.shape<(16, 32)>", true},
      {"!velkir.shape<(16, 32)>", "!velkir.shape<(16, 33)>", false},
      {"!velkir.shape<16>", "!velkir.shape<(16)>", false},
      {"!velkir.shape<(16)>", "!velkir.shape<16>", false},
      {"!velkir.shape<(16, 32)>", "!velkir.shape<(16, 32, 1)>", false},
      {"!velkir.shape<((4, 4), 32)>", "!velkir.shape<((4, -1), 32)>", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(shapeMatchesExpected(s(c.actual), s(c.expected)), c.matches)
        << c.actual << " against " << c.expected;
  EXPECT_TRUE(strideMatchesExpected(parse<StrideType>("!velkir.stride<(32, 1)>"),
                                    parse<StrideType>("!velkir.stride<(-1, 1)>")));
}

// A coordinate of -2 keeps what it faces, and on a subtree it is repeated for every leaf below:
// (1, -2) against (4, (8, 16)) gives 1, -2, -2. An ordinary coordinate has to face a leaf, so (1,
// 2) fails on the same shape, as do a wrong number of children and a tuple facing a leaf.
TEST_F(LayoutUtilsTest, SliceMarkers) {
  struct Case {
    const char *shape, *coord;
    std::optional<SmallVector<int64_t>> markers;
  } cases[] = {
      {"!velkir.shape<(4, (8, 16))>", "!velkir.coord<(1, -2)>",
       SmallVector<int64_t>{1, -2, -2}},
      {"!velkir.shape<(4, (8, 16))>", "!velkir.coord<(1, (2, 3))>",
       SmallVector<int64_t>{1, 2, 3}},
      {"!velkir.shape<(4, (8, 16))>", "!velkir.coord<-2>",
       SmallVector<int64_t>{-2, -2, -2}},
      {"!velkir.shape<(4, (8, 16))>", "!velkir.coord<(1, 2)>", std::nullopt},
      {"!velkir.shape<(4, 8)>", "!velkir.coord<(1)>", std::nullopt},
      {"!velkir.shape<4>", "!velkir.coord<(1)>", std::nullopt},
  };
  for (const Case &c : cases) {
    SmallVector<int64_t> markers;
    bool ok = collectSliceCoordMarkers(parse(c.shape), parse(c.coord), markers);
    // Stops on a mismatch, because the row's markers are dereferenced when the call succeeded.
    ASSERT_EQ(ok, c.markers.has_value()) << c.shape << " / " << c.coord;
    if (ok) {
      EXPECT_EQ(markers, *c.markers);
    }
  }
}

TEST_F(LayoutUtilsTest, FoldConstantLeafOperands) {
  OpBuilder builder(&ctx);
  Location loc = builder.getUnknownLoc();
  // The builder has no insertion point, so the operations made here belong to no block and the
  // test has to destroy them itself.
  auto c8 = builder.create<arith::ConstantOp>(loc, builder.getI64IntegerAttr(8));
  OperationState opaqueState(loc, "test.opaque");
  opaqueState.addTypes(builder.getI64Type());
  // Its result is not a constant, which gives the fold an operand it cannot resolve.
  Operation *opaque = Operation::create(opaqueState);
  auto c32 = builder.create<arith::ConstantOp>(loc, builder.getIndexAttr(32));
  SmallVector<Value> operands = {c8, opaque->getResult(0), c32};

  // Each dynamic leaf takes the next operand and static leaves take none. In the first row -1
  // becomes 8, 4 is skipped, the next -1 uses up the opaque operand and stays -1, and kMin becomes
  // 32. An operand that is no constant is therefore still consumed, or later leaves would get the
  // wrong value.
  struct Case {
    SmallVector<int64_t> leaves;
    unsigned operandCount;
    SmallVector<int64_t> folded;
  } cases[] = {
      {{-1, 4, -1, kMin}, 3, {8, 4, -1, 32}},
      {{2, 3}, 3, {2, 3}},
      // The walk stops at the first dynamic leaf without an operand.
      {{-1, -1, -1}, 1, {8, -1, -1}},
      {{-1}, 0, {-1}},
  };
  for (const Case &c : cases) {
    // The fold writes in place and the table row is const, so it works on a copy.
    SmallVector<int64_t> leaves = c.leaves;
    foldConstantLeafOperands(leaves,
                             ValueRange(operands).take_front(c.operandCount));
    EXPECT_EQ(leaves, c.folded);
  }
  EXPECT_EQ(getArithConstantInt(operands[0]), std::optional<int64_t>(8));
  EXPECT_EQ(getArithConstantInt(operands[1]), std::nullopt);
  // Done after the last use of operands, whose values belong to these operations, and while the
  // context is still alive.
  c8->destroy();
  c32->destroy();
  opaque->destroy();
}

TEST_F(LayoutUtilsTest, CoordAgainstShape) {
  OpBuilder builder(&ctx);
  // Serves only as the place where errors are reported; its name shows up as the prefix of each
  // message.
  OperationState state(builder.getUnknownLoc(), "test.access");
  Operation *op = Operation::create(state);

  // Static coordinates must lie in [0, extent), and a dynamic extent sets no upper bound, so 100
  // passes against -1. A dynamic coordinate passes unless the extent is 0, where no index is
  // valid. Here -2 is refused as a keep marker, while -3 and the int64 minimum count as negative
  // static values. Messages name the failing node by its path, such as coord[1][1].
  struct Case {
    const char *shape, *coord;
    const char *message; // null when the check succeeds
  } cases[] = {
      {"!velkir.shape<(8)>", "!velkir.coord<3>", nullptr},
      {"!velkir.shape<(8)>", "!velkir.coord<8>",
       "coord has static coordinate 8 outside [0, 8)"},
      {"!velkir.shape<(4, 8)>", "!velkir.coord<(3, 7)>", nullptr},
      {"!velkir.shape<(4, 8)>", "!velkir.coord<(1, 8)>",
       "coord[1] has static coordinate 8 outside [0, 8)"},
      {"!velkir.shape<(4, -1)>", "!velkir.coord<(1, 100)>", nullptr},
      {"!velkir.shape<(4, 0)>", "!velkir.coord<(1, -1)>",
       "coord[1] has a dynamic coordinate outside [0, 0)"},
      {"!velkir.shape<(4, 2)>", "!velkir.coord<(-1, -1)>", nullptr},
      {"!velkir.shape<0>", "!velkir.coord<-1>",
       "coord has a dynamic coordinate outside [0, 0)"},
      {"!velkir.shape<(4, 5)>", "!velkir.coord<(1, (2, 3))>",
       "coord[1] does not match the Tensor logical shape tree"},
      {"!velkir.shape<(4, 5)>", "!velkir.coord<(1)>",
       "coord has 1 children but the logical shape subtree has 2"},
      {"!velkir.shape<(4, (5, 6))>", "!velkir.coord<(1, (2, -2))>",
       "coord[1][1] is a keep marker; a point coordinate cannot keep a shape "
       "leaf"},
      {"!velkir.shape<(4, (5, 6))>", "!velkir.coord<(-3, (2, 1))>",
       "coord[0] has negative static coordinate -3"},
      {"!velkir.shape<(4)>", "!velkir.coord<-9223372036854775808>",
       "coord has negative static coordinate -9223372036854775808"},
      // A one-leaf tuple shape faces a leaf coordinate only at the root.
      {"!velkir.shape<((4))>", "!velkir.coord<3>",
       "coord does not match the Tensor logical shape tree"},
  };
  for (const Case &c : cases) {
    std::string seen;
    // Registered anew for each row and declared after seen, so it is gone before the string it
    // writes to.
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
      seen = diag.str();
      return success();
    });
    LogicalResult result = verifyCoordAgainstLogicalShape(
        op, parse<ShapeType>(c.shape), parse<CoordType>(c.coord));
    // Success and message are checked separately, so a failure without a diagnostic, or a
    // diagnostic on success, is caught as well.
    EXPECT_EQ(succeeded(result), c.message == nullptr)
        << c.shape << " / " << c.coord;
    if (c.message) {
      EXPECT_EQ(seen, std::string("'test.access' op ") + c.message);
    } else {
      EXPECT_TRUE(seen.empty()) << seen;
    }
  }
  // The operation was never put in a block, so nothing else would free it.
  op->destroy();
}

} // namespace
