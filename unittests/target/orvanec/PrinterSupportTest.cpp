//===- PrinterSupportTest.cpp - texts shared by the operation printers ----===//

#include "EmitterTestSupport.h"

#include "target/orvanec/PrinterSupport.h"

#include "mlir/IR/Builders.h"

using namespace mlir;
using namespace mlir::orvanec;
using ::tolvern::test::EmitterTest;

namespace {

// Checks the helpers that build pieces of C text for the operation printers: mode and intrinsic
// names, size and address expressions, and the L0C copy calls. Most are called directly with a
// table of inputs and return a string, with an empty one where no name exists. The copy calls
// write through the fixture's emitter and depend on its indentation level, and the field path
// helper reports through the fixture's error list.
class PrinterSupportTest : public EmitterTest {
protected:
  Builder b{&ctx};
  Type f32() { return b.getF32Type(); }
  Type f16() { return b.getF16Type(); }
  Type bf16() { return b.getBF16Type(); }
  // Without a signedness argument the builder makes a signless integer, which MLIR treats as a
  // different type from the signed one of the same width.
  Type si(unsigned width) { return b.getIntegerType(width); }
  Type ui(unsigned width) { return b.getIntegerType(width, false); }
};

// The choice goes by the C type names of both sides, then by the two flags. The vector flag wins
// when both are set: float to float gives VQF322F32_PRE. Some pairs need no flag, as float to half
// gives F322F16, while float to float with neither flag is NoQuant.
TEST_F(PrinterSupportTest, QuantModeNames) {
  struct Case {
    const char *accumulator, *destination;
    bool vector, scalar;
    const char *mode;
  } cases[] = {
      {"float", "float", false, false, "NoQuant"},
      {"float", "float", false, true, "QF322F32_PRE"},
      {"float", "float", true, true, "VQF322F32_PRE"},
      {"float", "half", false, false, "F322F16"},
      {"float", "bfloat16_t", false, false, "F322BF16"},
      {"float", "bfloat16_t", true, false, "VQF322BF16_PRE"},
      {"float", "zufloat8_t", false, false, "QF322ZUF8_PRE"},
      {"float", "fp8_e4m3fn_t", true, false, "VQF322FP8_PRE"},
      {"float", "uint8_t", false, true, "QF322B8_PRE"},
      {"half", "int8_t", true, false, "VQF322B8_PRE"},
      // A text that differs in any character has no mode.
      {"float", "int8", false, true, "NoQuant"},
      // Four-bit destinations have no C type name that selects a mode.
      {"float", "int4x2_t", true, false, "NoQuant"},
      {"int32_t", "half", false, false, "DEQF16"},
      {"int32_t", "half", true, false, "VDEQF16"},
      {"int32_t", "bfloat16_t", false, true, "QS322BF16_PRE"},
      {"int32_t", "int8_t", true, true, "VREQ8"},
      {"int32_t", "uint8_t", false, false, "REQ8"},
      {"int32_t", "zufloat8_t", true, false, "NoQuant"},
      {"int32_t", "float", false, true, "NoQuant"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(getQuantModeName(c.accumulator, c.destination, c.vector,
                               c.scalar),
              std::string("QuantMode_t::") + c.mode)
        << c.accumulator << " -> " << c.destination << " v" << c.vector
        << " s" << c.scalar;
}

TEST_F(PrinterSupportTest, PrequantSetupAndCopyCall) {
  // The scale is passed as the bits of a 32-bit float, written in decimal. For 0.5 the biased
  // exponent is 126 and the fraction is zero, so the value is 126 * 2^23 = 1056964608; for 1.0 it
  // is 127 * 2^23 = 1065353216.
  emitter.emitL0cCopyPrequant(0.5);
  emitter.indentLevel = 1;
  emitter.emitL0cCopyPrequant(1.0);
  // The first seven texts are printed in order, then a literal 0 comes before the eighth, so the
  // list doesn't map one to one onto the call's arguments.
  emitter.emitL0cCopyCall({"d", "s", "b", "c", "e", "f", "g", "h"},
                          "QuantMode_t::REQ8", true, false, true);
  EXPECT_EQ(out(), "orv_set_l0c_copy_prequant(1056964608u);  // deq scale = "
                   "5.000000e-01\n"
                   "orv_sync_pipe(PIPE_FIX);\n"
                   "    orv_set_l0c_copy_prequant(1065353216u);  // deq scale "
                   "= 1.000000e+00\n"
                   "    orv_sync_pipe(PIPE_FIX);\n"
                   "    orv_copy_l0c2gm(d, s, b, c, e, f, g, 0, h, "
                   "QuantMode_t::REQ8, 1, false, false, 0, 0, false, 0, "
                   "false, false, false, true);\n");
}

// The position is the mode number. Modes 6 and 8 and anything beyond the table have an empty
// suffix.
TEST_F(PrinterSupportTest, RoundingSuffixes) {
  const char *expected[] = {"rn", "rna", "rd", "ru", "rz", "ro", "", "rh",
                            ""};
  for (uint32_t mode = 0; mode < std::size(expected); ++mode)
    EXPECT_EQ(getRoundingSuffix(mode), expected[mode]) << mode;
  EXPECT_EQ(getRoundingSuffix(1000), "");
}

TEST_F(PrinterSupportTest, ConversionIntrinsicNames) {
  enum : uint32_t { rn = 0, rna = 1, rd = 2, rz = 4, ro = 5, na = 6, rh = 7 };
  Type e2m1 = velkir::Fp4x2E2M1Type::get(&ctx);
  Type zuf8 = velkir::ZuFloat8Type::get(&ctx);
  Type e8m0 = velkir::FP8E8M0Type::get(&ctx);
  Type int4 = velkir::Int4x2Type::get(&ctx);
  // Where a name is composed, it is the type pair, the rounding suffix, "_sat" and "_v" with the
  // part, and part 0 adds nothing. The part is ignored unless `hasPart` is set: part 3 without it
  // gives p0. An empty name means the combination has no intrinsic, as for part 4 or -1 from e2m1.
  // Some pairs override the request: f16 to zuf8 with rn yields rh, and f32 to i64 has one fixed
  // name whatever the part.
  struct Case {
    Type source, destination;
    uint32_t rounding;
    int64_t part;
    bool hasPart, saturate;
    const char *name;
  } cases[] = {
      {f32(), f16(), rz, 1, true, true, "orv_float2half_rz_sat_v1"},
      {f32(), f16(), rz, 0, true, true, "orv_float2half_rz_sat"},
      {f32(), f16(), na, 2, true, false, "orv_float2half__v2"},
      {f32(), f16(), 9, 0, false, false, ""},
      {f32(), bf16(), ro, 0, false, false, ""},
      {f16(), f32(), rz, 0, false, false, ""},
      {f16(), f32(), rn, 0, false, false, "orv_half2float"},
      {f32(), si(64), rz, 3, true, true, "TOLVERNDSL_F32_I64"},
      {f32(), si(64), na, 0, false, false, ""},
      {f16(), bf16(), rn, 0, false, true, ""},
      {bf16(), f16(), rd, 1, true, true, "orv_bfloat162half_rd_sat"},
      {si(16), ui(8), ro, 1, true, true, "orv_int162uint8_sat_v1"},
      // Signed and signless integers are different types.
      {b.getIntegerType(16, true), ui(8), rn, 0, false, false, ""},
      {f32(), b.getFloat8E4M3FNType(), rna, 0, false, false, ""},
      {f32(), b.getFloat8E5M2Type(), rn, 0, false, true,
       "orv_float2e5m2_rn_sat"},
      {e2m1, bf16(), rn, 3, true, false,
       "tolverndsl_92::tolverndsl_e2m1x22bfloat16_p3"},
      {e2m1, bf16(), rn, 4, true, false, ""},
      {e2m1, bf16(), na, -1, true, false, ""},
      {e2m1, bf16(), rn, 3, false, false,
       "tolverndsl_92::tolverndsl_e2m1x22bfloat16_p0"},
      {f16(), zuf8, rn, 0, false, true, "orv_half2zuf8_rh_sat"},
      {f32(), zuf8, rna, 1, true, false, "orv_float2zuf8_rna_v1"},
      {f32(), zuf8, rh, 0, false, false, ""},
      {int4, f16(), rz, 0, false, false, "orv_int4x22half"},
      {bf16(), e8m0, na, 0, false, false, "BF16E8M0"},
      {si(64), f32(), rd, 0, false, false, "orv_int642float_rd"},
      {ui(16), ui(8), rn, 0, false, true, "orv_uint162uint8_sat"},
      // No intrinsic converts these pairs.
      {si(8), f32(), rn, 0, false, false, ""},
      {f32(), f32(), rn, 0, false, false, ""},
  };
  for (const Case &c : cases) {
    // The types are printed only to identify a failing row; each temporary stream ends with its
    // statement, so the string is complete when it is read.
    std::string source, destination;
    llvm::raw_string_ostream(source) << c.source;
    llvm::raw_string_ostream(destination) << c.destination;
    EXPECT_EQ(getConversionIntrinsicName(c.source, c.destination, c.rounding,
                                         c.part, c.hasPart, c.saturate),
              c.name)
        << source << " -> " << destination << " r" << c.rounding << " p"
        << c.part << " hasPart " << c.hasPart << " sat " << c.saturate;
  }
}

TEST_F(PrinterSupportTest, ByteAndAddressExpressions) {
  // Elements of 3 or 4 bits are packed two to a byte and rounded up: 5 of them give (5 + 1) / 2 =
  // 3. At 7 bits just one fits, hence the divisor 1. The count of 1-bit and 16-bit elements is
  // left unchanged.
  struct Case {
    Type type;
    const char *text;
  } cases[] = {
      {si(1), "n"},
      {si(3), "((n) + 1) / 2"},
      {si(4), "((n) + 1) / 2"},
      {si(7), "(n) / 1"},
      {si(8), "n"},
      {f16(), "n"},
      {b.getIndexType(), "n"},
      {velkir::Int4x2Type::get(&ctx), "((n) + 1) / 2"},
      {velkir::Fp4x2E1M2Type::get(&ctx), "((n) + 1) / 2"},
      {velkir::ZuFloat8Type::get(&ctx), "n"},
      {velkir::FP8E8M0Type::get(&ctx), "n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(elementCountToByteExpr("n", c.type), c.text);
  // The offset is added before the cast, so it counts in units of what `g` points to, not in
  // int16_t elements.
  EXPECT_EQ(castAddressExpr("__gm__", "int16_t", "g", "o"),
            "(__gm__ int16_t*)(g + o)");
  // Only the exact text "0" selects the third argument, rounded up unless the flag is set: k = 20
  // gives (35 / 16) * 16 = 32. The comparison is on text, so "00" is returned as it is.
  EXPECT_EQ(roundUpTo16Expr("0", false, "k"), "((k + 15) / 16) * 16");
  EXPECT_EQ(roundUpTo16Expr("0", true, "k"), "k");
  EXPECT_EQ(roundUpTo16Expr("00", false, "k"), "00");
  EXPECT_EQ(roundUpTo16Expr("c", true, "k"), "c");
}

TEST_F(PrinterSupportTest, FieldPathErrorsAreOnTheOperation) {
  parse("func.func @t() {\n  return\n}\n");
  Operation *op = &func("t").getBody().front().front();
  // The message is streamed into the returned object and reported by the end of this statement, so
  // the list can be read right after it.
  emitFieldPathError(op) << "no field 'x'";
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "no field 'x'");
}

} // namespace
