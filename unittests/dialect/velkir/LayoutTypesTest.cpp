//===- LayoutTypesTest.cpp - layout, tile and partition tiler types -------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Checks how layout, tile and partition tiler types come out of their checked builders, and what
// unchecked construction lets through. The fixture's diagnostic handler turns reported errors into
// strings in one shared list, tests build types from text or from parameters, and take() hands the
// list over and empties it. A test has to drain the list right after the calls it wants to judge,
// or their messages mix with those of later calls.
class LayoutTypesTest : public ::testing::Test {
protected:
  // The callback writes to messages through this, so ctx and messages must already be constructed
  // when the handler is registered; the member order below provides that.
  LayoutTypesTest()
      : handler(&ctx, [this](Diagnostic &diag) {
          messages.push_back(diag.str());
          // Success marks the diagnostic as handled, so it is not passed on to another handler or
          // printed.
          return success();
        }) {
    ctx.loadDialect<VelkirDialect>();
  }

  template <typename T>
  T parse(llvm::StringRef text) {
    // cast asserts on null or on a different type, so the text has to parse to a T; a bad string
    // stops the test here instead of failing an expectation.
    return llvm::cast<T>(parseType(text, &ctx));
  }
  // The diagnostic is reported when the returned object goes away, after the caller has streamed
  // its text into it.
  InFlightDiagnostic emitError() {
    return mlir::emitError(UnknownLoc::get(&ctx));
  }
  /// The messages reported since the last call.
  std::vector<std::string> take() { return std::exchange(messages, {}); }

  MLIRContext ctx;
  std::vector<std::string> messages;
  // Declared last so that it is destroyed first and unregisters from a context that is still
  // alive.
  ScopedDiagnosticHandler handler;
};

TEST_F(LayoutTypesTest, CheckedLayoutNesting) {
  // A null error marks an accepted pair. Only the nesting is compared, not the numbers: ((2, 4),
  // 8) with ((-1, 1), 0) passes despite the negative and zero strides. The mismatch may sit below
  // the root, as in (2, (2, 2)) with (4, 1), where the second child is a list on one side only.
  struct Case {
    const char *shape, *stride, *error;
  } cases[] = {
      {"!velkir.shape<(2, 4)>", "!velkir.stride<(4, 1)>", nullptr},
      {"!velkir.shape<((2, 4), 8)>", "!velkir.stride<((-1, 1), 0)>", nullptr},
      {"!velkir.shape<8>", "!velkir.stride<1>", nullptr},
      {"!velkir.shape<(2, 4)>", "!velkir.stride<1>",
       "shape is a nested list but stride is not"},
      {"!velkir.shape<(2, (2, 2))>", "!velkir.stride<(4, 1)>",
       "shape is a nested list but stride is not"},
      {"!velkir.shape<8>", "!velkir.stride<(8, 1)>",
       "shape is an integer but stride is not"},
      {"!velkir.shape<(2, 4, 8)>", "!velkir.stride<(4, 1)>",
       "shape and stride have different nesting sizes"},
      {"!velkir.shape<((2, 4), 8)>", "!velkir.stride<((4, 1, 1), 8)>",
       "shape and stride have different nesting sizes"},
  };
  for (const Case &c : cases) {
    auto shape = parse<ShapeType>(c.shape);
    auto stride = parse<StrideType>(c.stride);
    LayoutType checked =
        LayoutType::getChecked([&] { return emitError(); }, &ctx, shape, stride);
    // Drained before any other call so that the list holds just what this getChecked reported.
    std::vector<std::string> errors = take();
    if (!c.error) {
      EXPECT_TRUE(checked) << c.shape << " / " << c.stride;
      EXPECT_TRUE(errors.empty());
      // Types are uniqued in the context, so equal parameters give the same type whichever builder
      // made it.
      EXPECT_EQ(checked, LayoutType::get(&ctx, shape, stride));
      continue;
    }
    EXPECT_FALSE(checked) << c.shape << " / " << c.stride;
    // An assertion rather than an expectation, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u) << c.shape << " / " << c.stride;
    EXPECT_EQ(errors[0], c.error);
    // Plain get and the text parser never check.
    EXPECT_TRUE(LayoutType::get(&ctx, shape, stride));
  }
  EXPECT_TRUE(take().empty());

  // The text form of an unchecked pair reads back, and getChecked rejects it.
  auto layout = parse<LayoutType>("!velkir.layout<<(2, 4)>, <1>>");
  EXPECT_FALSE(LayoutType::getChecked([&] { return emitError(); }, &ctx,
                                      layout.getShape(), layout.getStride()));
  EXPECT_EQ(take(), std::vector<std::string>{
                        "shape is a nested list but stride is not"});

  // A null parameter gives null without a diagnostic.
  EXPECT_FALSE(LayoutType::getChecked([&] { return emitError(); }, &ctx,
                                      ShapeType(), layout.getStride()));
  EXPECT_FALSE(LayoutType::getChecked([&] { return emitError(); }, &ctx,
                                      layout.getShape(), StrideType()));
  EXPECT_TRUE(take().empty());
}

// Alignments pair up with the leaves in depth-first order, here 64 with 16, 16 with 8 and 2 with
// 1. The last check shows that a dynamic leaf is exempt: -1 passes with alignment 32.
TEST_F(LayoutTypesTest, TileAlignment) {
  auto tree = parse<TileType>("!velkir.tile<(64, (16, 2))>");
  EXPECT_EQ(getFlattenedLeaves(tree), (SmallVector<int64_t>{64, 16, 2}));

  TileType aligned = TileType::getWithAlignment(
      [&] { return emitError(); }, &ctx, tree.getElements(), tree.getValue(),
      {16, 8, 1});
  ASSERT_TRUE(aligned);
  // The alignment list is part of the type's identity, so the same tree with and without it gives
  // two types.
  EXPECT_NE(aligned, tree);
  EXPECT_EQ(aligned, parseType("!velkir.tile<(64, (16, 2)), align = [16, 8, 1]>",
                               &ctx));
  EXPECT_EQ(aligned.getAlignment(), (ArrayRef<int64_t>{16, 8, 1}));

  // A single leaf checks against its own value.
  Builder b(&ctx);
  // Empty elements make the tile a leaf that holds the value itself: 6 leaves a remainder of 2
  // with alignment 4 and fails, while 8 below passes.
  EXPECT_FALSE(TileType::getWithAlignment([&] { return emitError(); }, &ctx,
                                          b.getArrayAttr({}), 6, {4}));
  EXPECT_TRUE(TileType::getWithAlignment([&] { return emitError(); }, &ctx,
                                         b.getArrayAttr({}), 8, {4}));
  EXPECT_EQ(take(), std::vector<std::string>{
                        "static tile leaf 0 (6) must be a multiple of its "
                        "alignment (4)"});
  // A null elements attribute is a leaf too.
  EXPECT_TRUE(succeeded(TileType::verifyTileAlignment(
      [&] { return emitError(); }, ArrayAttr(), -1, {32})));
}

TEST_F(LayoutTypesTest, PartitionTilerChecked) {
  auto check = [&](ArrayRef<int64_t> shape, int64_t axis, int64_t parts,
                   int64_t alignment) {
    return PartitionTilerType::getChecked([&] { return emitError(); }, &ctx,
                                          shape, axis, parts, alignment);
  };
  PartitionTilerType tiler = check({128, 256}, 0, 2, 16);
  ASSERT_TRUE(tiler);
  EXPECT_EQ(tiler.getFullShape(), (ArrayRef<int64_t>{128, 256}));
  EXPECT_EQ(tiler.getAxis(), 0);
  EXPECT_EQ(tiler.getParts(), 2);
  EXPECT_EQ(tiler.getAlignment(), 16);
  EXPECT_EQ(tiler, check({128, 256}, 0, 2, 16));
  EXPECT_TRUE(take().empty());

  // Two rejected calls share one take(), so the expected list also fixes the order: rank first,
  // then axis.
  EXPECT_FALSE(check({128, 256, 2}, 0, 2, 16));
  EXPECT_FALSE(check({128, 256}, 2, 2, 16));
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "partition_tiler currently requires rank-2 full_shape",
                        "partition_tiler currently supports axis=0 or axis=1"}));
}

TEST_F(LayoutTypesTest, PartitionTilerMaxSpan) {
  // An odd value, so rounding it up to a multiple of 2 needs 2^63, one more than int64 can hold.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // On axis 0 the extent is divided by parts, rounded up, then raised to the alignment: 100 over 2
  // is 50, which becomes 64 with alignment 16 and stays 50 with alignment 1. In the first large
  // row the part is 2^62, one above the alignment 2^62 - 1, so it goes up to twice that, 2^63 - 2.
  struct Case {
    const char *tiler;
    int64_t span;
  } cases[] = {
      {"!velkir.partition_tiler<[64, 100], axis = 1, parts = 2, alignment = 1>", 64},
      {"!velkir.partition_tiler<[100, 64], axis = 0, parts = 2, alignment = 16>", 64},
      {"!velkir.partition_tiler<[100, 64], axis = 0, parts = 2, alignment = 1>", 50},
      {"!velkir.partition_tiler<[64, 100], axis = 0, parts = 2, alignment = 16>", 32},
      {"!velkir.partition_tiler<[1, 1], axis = 1, parts = 2, alignment = 1>", 16},
      // Rounding up near INT64_MAX neither wraps nor traps.
      {"!velkir.partition_tiler<[9223372036854775807, 1], axis = 0, parts = 2, "
       "alignment = 4611686018427387903>",
       9223372036854775806},
      {"!velkir.partition_tiler<[1, 9223372036854775807], axis = 1, parts = 2, "
       "alignment = 1>",
       4611686018427387904},
  };
  for (const Case &c : cases)
    EXPECT_EQ(parse<PartitionTilerType>(c.tiler).getMaxSpan(), c.span)
        << c.tiler;
  // An unchecked single-part tiler whose rounded span leaves int64 saturates.
  EXPECT_EQ(PartitionTilerType::get(&ctx, {kMax, 1}, 0, 1, 2).getMaxSpan(),
            kMax);
  // Parameters only an unchecked builder can produce give 0.
  EXPECT_EQ(PartitionTilerType::get(&ctx, {64, 64}, 0, 0, 1).getMaxSpan(), 0);
  // The rank-1 shape has no extent at axis 1, so the result must be 0 and not a read past its end.
  EXPECT_EQ(PartitionTilerType::get(&ctx, {64}, 1, 2, 1).getMaxSpan(), 0);
}

} // namespace
