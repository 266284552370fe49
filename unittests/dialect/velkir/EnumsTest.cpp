//===- EnumsTest.cpp - velkir and orvenum enumerations --------------------===//

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/VelkirEnums.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;

namespace {

// Pins the keywords, numeric values and attribute classes of the velkir and orvenum enumerations.
// Text or an integer is turned into an optional case that is empty when nothing matches, and a
// case is turned back into its keyword, with an empty string for a value that has none. The
// numbers matter because the attribute classes store a case as a plain i32 integer, so renumbering
// a case changes what an existing attribute means. The tests are independent and share no state.
TEST(Enums, KeywordToValue) {
  struct Case {
    const char *keyword;
    // The expected number, or nullopt if the keyword must be refused. Matching is exact: "GM"
    // fails on case, and "l0a_m" fails although it is a prefix of "l0a_mx".
    std::optional<uint32_t> memLoc;
  } cases[] = {
      {"gm", 0}, {"l0a_mx", 7}, {"fbuf", 11}, {"GM", std::nullopt},
      {"l0a_m", std::nullopt}, {"", std::nullopt}, {"hbm", std::nullopt},
  };
  for (const Case &c : cases) {
    std::optional<velkir::MemLoc> v = velkir::symbolizeMemLoc(c.keyword);
    // Presence is compared first and stops the test on a mismatch, so the expected optional is
    // dereferenced below only when it holds a value.
    ASSERT_EQ(v.has_value(), c.memLoc.has_value()) << c.keyword;
    if (v) {
      EXPECT_EQ(static_cast<uint32_t>(*v), *c.memLoc) << c.keyword;
    }
  }
  // "na" and "rna" are separate modes, 6 and 1, so a lookup must not confuse a keyword with the
  // tail of another.
  EXPECT_EQ(velkir::symbolizeRoundingMode("na"), velkir::RoundingMode::na);
  EXPECT_EQ(static_cast<uint32_t>(*velkir::symbolizeRoundingMode("na")), 6u);
  EXPECT_EQ(static_cast<uint32_t>(*velkir::symbolizeRoundingMode("rna")), 1u);
  EXPECT_EQ(static_cast<uint32_t>(*orvenum::symbolizeRoundingMode("rh")), 7u);
  // The enumerator is spelled Auto because auto is reserved in C++; the keyword stays lower case
  // in both directions.
  EXPECT_EQ(velkir::symbolizeCopyFormatTransform("auto"),
            velkir::CopyFormatTransform::Auto);
  EXPECT_EQ(velkir::symbolizeCopyEngineKind("auto"),
            velkir::CopyEngineKind::Auto);
  EXPECT_FALSE(velkir::symbolizeChannelKind("Same_Core").has_value());
  EXPECT_EQ(static_cast<uint32_t>(*orvenum::symbolizePipe("aic_mte1")), 20u);
  // The two MemLoc enumerations share only gm and ub.
  EXPECT_FALSE(orvenum::symbolizeMemLoc("l1").has_value());
}

TEST(Enums, ValueToKeyword) {
  struct Case {
    // The values 12 and 21 come right after fbuf (11) and aic_mte1 (20), so they have no case and
    // print as an empty string.
    llvm::StringRef actual, expected;
  } cases[] = {
      {velkir::stringifyMemLoc(velkir::MemLoc::l0b_mx), "l0b_mx"},
      {velkir::stringifyMemLoc(static_cast<velkir::MemLoc>(12)), ""},
      {orvenum::stringifyPipe(static_cast<orvenum::Pipe>(21)), ""},
      {orvenum::stringifyPipe(orvenum::Pipe::fixpipe), "fixpipe"},
      {velkir::stringifyPhysicalFormat(velkir::PhysicalFormat::zz), "zz"},
      {velkir::stringifyCopyFormatTransform(velkir::CopyFormatTransform::Auto),
       "auto"},
      {orvenum::stringifyZF32RoundMode(orvenum::ZF32RoundMode::nearest_even),
       "nearest_even"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.actual, c.expected);
}

TEST(Enums, LayoutMapKindFromInteger) {
  // The integer overload checks its argument against the known cases, unlike a static_cast: 4 is
  // accepted and 5 gives an empty optional.
  EXPECT_EQ(velkir::symbolizeLayoutMapKind(4u), velkir::LayoutMapKind::zn2nd);
  EXPECT_EQ(velkir::symbolizeLayoutMapKind(0u), velkir::LayoutMapKind::identity);
  EXPECT_FALSE(velkir::symbolizeLayoutMapKind(5u).has_value());
}

/// Which integer attributes each attribute class accepts: i32 signless with
/// a case value, nothing else.
TEST(Enums, AttributeClasses) {
  MLIRContext ctx;
  Builder b(&ctx);
  auto i32 = [&](int64_t v) -> Attribute { return b.getI32IntegerAttr(v); };
  auto ofType = [&](Type t, int64_t v) -> Attribute {
    return IntegerAttr::get(t, v);
  };
  // MLIR keeps i32, ui32 and si32 as three distinct types of the same width, so an attribute of
  // one is not an attribute of another.
  Type ui32 = IntegerType::get(&ctx, 32, IntegerType::Unsigned);
  Type si32 = IntegerType::get(&ctx, 32, IntegerType::Signed);

  struct Case {
    const char *what;
    // The result of the isa test is computed while the table is built. The CoreRole rows with 0
    // use a valid case number, so only their type can cause the refusal. The i32 rows test the
    // number instead, often as a pair around the upper end: Pipe takes 20 but not 21, and CmpOp
    // takes 5 but not 6. Pipe -1 covers the lower end.
    bool actual, expected;
  } cases[] = {
      {"CoreRole 1:i32", isa<velkir::CoreRoleAttr>(i32(1)), true},
      {"CoreRole 2:i32", isa<velkir::CoreRoleAttr>(i32(2)), false},
      {"CoreRole 0:i64", isa<velkir::CoreRoleAttr>(b.getI64IntegerAttr(0)), false},
      {"CoreRole 0:ui32", isa<velkir::CoreRoleAttr>(ofType(ui32, 0)), false},
      {"CoreRole 0:si32", isa<velkir::CoreRoleAttr>(ofType(si32, 0)), false},
      {"CoreRole 0:index", isa<velkir::CoreRoleAttr>(b.getIndexAttr(0)), false},
      {"CoreRole string", isa<velkir::CoreRoleAttr>(b.getStringAttr("aic")), false},
      {"Pipe 0", isa<orvenum::PipeAttr>(i32(0)), true},
      {"Pipe 20", isa<orvenum::PipeAttr>(i32(20)), true},
      {"Pipe 21", isa<orvenum::PipeAttr>(i32(21)), false},
      {"Pipe -1", isa<orvenum::PipeAttr>(i32(-1)), false},
      {"CmpOp 5", isa<orvenum::CmpOpAttr>(i32(5)), true},
      {"CmpOp 6", isa<orvenum::CmpOpAttr>(i32(6)), false},
      {"RoundingMode 7", isa<velkir::RoundingModeAttr>(i32(7)), true},
      {"RoundingMode 8", isa<orvenum::RoundingModeAttr>(i32(8)), false},
      {"RegLayout 3", isa<velkir::RegLayoutAttr>(i32(3)), true},
      {"RegLayout 4", isa<velkir::RegLayoutAttr>(i32(4)), false},
      {"ZF32ComputeMode 2", isa<orvenum::ZF32ComputeModeAttr>(i32(2)), true},
      {"ZF32ComputeMode 3", isa<orvenum::ZF32ComputeModeAttr>(i32(3)), false},
      {"Cube8BitMode 2", isa<orvenum::Cube8BitModeAttr>(i32(2)), false},
      {"MmadDirection 2", isa<orvenum::MmadDirectionAttr>(i32(2)), false},
      {"BarMode 2", isa<orvenum::BarModeAttr>(i32(2)), true},
      {"ChannelKind 1", isa<velkir::ChannelKindAttr>(i32(1)), true},
      {"CopyLayoutTransform 2",
       isa<velkir::CopyLayoutTransformAttr>(i32(2)), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.actual, c.expected) << c.what;

  auto role = velkir::CoreRoleAttr::get(&ctx, velkir::CoreRole::aiv);
  EXPECT_EQ(role.getValue(), velkir::CoreRole::aiv);
  EXPECT_EQ(role.getType(), b.getI32Type());
  // Attributes are uniqued in their context, so this equality shows that the typed getter yields
  // the very same attribute as a plain 1 : i32, not a separate kind that happens to hold 1.
  EXPECT_EQ(Attribute(role), i32(1));
  EXPECT_EQ(orvenum::PipeAttr::get(&ctx, orvenum::Pipe::mte2).getInt(), 5);
}

} // namespace
