//===- SimtVectorTypeTest.cpp - the SIMT short vector and ABI widths ------===//

#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvsimt/OrvSimtTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

#include <optional>
#include <string>

using namespace mlir;
using orvsimt::SimtVectorType;

namespace {

// Tests the SIMT short vector type, which is identified by a name string, and the function that
// derives an ABI bit width from a type. Types come either from parsing their textual form or from
// SimtVectorType::get, which here accepts names that getChecked would refuse. This lets the tests
// cover both the supported names and how the width rule and the predicates treat malformed ones.
class SimtVectorTypeTest : public ::testing::Test {
protected:
  SimtVectorTypeTest() { context.loadDialect<orvsimt::OrvSimtDialect>(); }

  Type parse(StringRef text) { return parseType(text, &context); }

  MLIRContext context;
};

TEST_F(SimtVectorTypeTest, AbiBitWidths) {
  struct Case {
    const char *type;
    // Empty when the type has no ABI width, which differs from a width of zero.
    std::optional<unsigned> width;
  };
  // A vector's width is its lane count times the element width, without padding: char3 is 3 * 8 =
  // 24, not 32, and int3 is 3 * 32 = 96. Scalars give their own width, while index, i0 and the
  // builtin vector and memref types give none.
  const Case cases[] = {
      {"!orvsimt.simt_vector<\"half2\">", 32},
      {"!orvsimt.simt_vector<\"bfloat16x2_t\">", 32},
      {"!orvsimt.simt_vector<\"float8_e4m3x2_t\">", 16},
      {"!orvsimt.simt_vector<\"zufloat8x2_t\">", 16},
      {"!orvsimt.simt_vector<\"char3\">", 24},
      {"!orvsimt.simt_vector<\"ulong4\">", 256},
      {"!orvsimt.simt_vector<\"long2\">", 128},
      {"!orvsimt.simt_vector<\"int3\">", 96},
      {"!orvsimt.simt_vector<\"float4\">", 128},
      {"!orvsimt.simt_vector<\"ushort2\">", 32},
      {"i1", 1},
      {"i32", 32},
      {"f16", 16},
      {"bf16", 16},
      {"f64", 64},
      {"f80", 80},
      {"f8E4M3FN", 8},
      {"index", std::nullopt},
      {"vector<4xf32>", std::nullopt},
      {"memref<4xf32>", std::nullopt},
      {"i0", std::nullopt},
  };
  for (const Case &c : cases) {
    Type type = parse(c.type);
    ASSERT_TRUE(type) << c.type;
    EXPECT_EQ(orvsimt::getSimtAbiBitWidth(type), c.width) << c.type;
  }
}

// Unchecked names follow the same rules: a known base with a digit suffix
// has a width, anything else none.
TEST_F(SimtVectorTypeTest, AbiBitWidthsOfUncheckedNames) {
  struct Case {
    const char *name;
    std::optional<unsigned> width;
  };
  // The suffix is read as a decimal number: int5 is 5 * 32 = 160 and char007 is 7 * 8 = 56. A zero
  // count gives no width, and neither does 4294967296, which is 2^32 and one more than a 32-bit
  // unsigned can hold. Characters after the digits, as in float2x, also rule a width out.
  const Case cases[] = {
      {"int5", 160},         {"char007", 56},      {"half4", std::nullopt},
      {"int", std::nullopt}, {"42", std::nullopt}, {"int0", std::nullopt},
      {"", std::nullopt},    {"int4294967296", std::nullopt},
      {"float2x", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(orvsimt::getSimtAbiBitWidth(SimtVectorType::get(&context, c.name)),
              c.width)
        << c.name;
}

TEST_F(SimtVectorTypeTest, ElementKindPredicates) {
  auto get = [&](StringRef name) { return SimtVectorType::get(&context, name); };
  EXPECT_TRUE(get("half2").isHalfVector());
  EXPECT_TRUE(get("bfloat16x2_t").isBFloat16Vector());
  EXPECT_TRUE(get("float8_e5m2x2_t").isFloat8Vector());
  EXPECT_TRUE(get("zufloat8x2_t").isFloat8Vector());
  // Near misses: "hal" is only a prefix of half, and "float8" lacks the rest of a name such as
  // float8_e5m2x2_t, so sharing a beginning is not enough.
  for (StringRef name : {"float2", "hal", "float8"}) {
    SimtVectorType type = get(name);
    EXPECT_FALSE(type.isHalfVector()) << name.str();
    EXPECT_FALSE(type.isBFloat16Vector()) << name.str();
    EXPECT_FALSE(type.isFloat8Vector()) << name.str();
  }
}

TEST_F(SimtVectorTypeTest, UniquedAndChecked) {
  // Types are uniqued in the context, so equality means both routes reached the same storage.
  EXPECT_EQ(parse("!orvsimt.simt_vector<\"half2\">"),
            SimtVectorType::get(&context, "half2"));
  EXPECT_EQ(SimtVectorType::get(&context, "half2").getName(), "half2");
  EXPECT_EQ(SimtVectorType::getMnemonic(), "simt_vector");

  std::string message;
  context.getDiagEngine().registerHandler([&](Diagnostic &diag) {
    message = diag.str();
    return success();
  });
  auto emitError = [&] { return mlir::emitError(UnknownLoc::get(&context)); };
  // On a refused name getChecked reports through emitError and returns a null type; the handler
  // above keeps the text for the comparison.
  EXPECT_FALSE(SimtVectorType::getChecked(emitError, &context, "float5"));
  EXPECT_EQ(message, "unsupported SIMT short vector type: float5");
  EXPECT_TRUE(SimtVectorType::getChecked(emitError, &context, "uchar3"));
}

// The name is printed with the printer's string escapes.
TEST_F(SimtVectorTypeTest, PrintsEscapedName) {
  std::string text;
  llvm::raw_string_ostream os(text);
  Type(SimtVectorType::get(&context, "a\"b\\c")).print(os);
  // Unescaped, the name is a"b\c. The quote is printed as a backslash and its hex code 22, and the
  // backslash is doubled, giving a\22b\\c.
  EXPECT_EQ(os.str(), "!orvsimt.simt_vector<\"a\\22b\\\\c\">");
}

} // namespace
