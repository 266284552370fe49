//===- ScalarPrintersTest.cpp - scalar arith printers ---------------------===//

#include "PrinterFixture.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using ::tolvern::test::PrinterCase;
using ::tolvern::test::PrinterTest;

namespace {

// Feeds short arith bodies to the scalar printers and compares the C text they write, or the error
// they report, with exact strings. A table row holds the argument declarations, the operations,
// the expected text and, where printing must fail, the expected message. Arguments appear in the
// text as a0, a1 and so on, and generated names start again from 0 in each row. Rows go through
// check; HostForms also hands it a callback, which reaches the host variants through printHost.
// The last test leaves the tables and calls the operand name printer directly.
class ScalarPrintersTest : public PrinterTest {
protected:
  /// The host dispatch of the printers whose host text differs.
  bool printHost(Operation *op) {
    // Calling the emitter directly is what allows device=false to be passed, as emitDeviceOp takes
    // the operation alone. The emitter returns a LogicalResult, which succeeded turns into the
    // bool the callback has to return.
    if (isa<arith::MinNumFOp>(op))
      return succeeded(emitter.emitMinNumFOp(op, /*device=*/false));
    // An operation whose host text differs needs its own branch in this chain. Without this one,
    // an f64 maxnumf would fall through to the device dispatcher and print the nested conditional
    // instead of __builtin_fmax.
    if (isa<arith::MaxNumFOp>(op))
      return succeeded(emitter.emitMaxNumFOp(op, /*device=*/false));
    // The host remainder is a single __builtin_fmod call in one declaration, whereas the device
    // form declares its result first and then fills it in from a block of loops.
    if (isa<arith::RemFOp>(op))
      return succeeded(emitter.emitRemFOp(op, /*device=*/false));
    // Everything else has one text for both sides, so the shift, ceiling division and select rows
    // of HostForms pass through here.
    return emitter.emitDeviceOp(op);
  }
};

// A folded operation writes no text, so its value shows only as a literal in a later user. That is
// why the folding rows end in a cmpi against an argument or in a select. Index 3 + 4 leaves just
// "7 == a0". Signed division truncates toward zero: -7 / 2 folds to -3 and -7 rem 2 to -1. In the
// i32 row, -2147483648 / -1 is 2147483648, which wraps to -2147483648 when cut to 32 bits.
TEST_F(ScalarPrintersTest, ArithmeticAndFolding) {
  // Operands narrower than 32 bits go through the unsigned type of their own width first, so an i8
  // of -1 enters the multiplication as 255 and not as 4294967295. An i1 result is masked to its
  // low bit: 0 - 1 wraps to 0xFFFFFFFF and & 1u leaves 1.
  check({
      // Integer results wrap in unsigned arithmetic and never fold.
      {"", R"(%a = arith.constant 3 : i32
              %b = arith.constant 4 : i32
              %r = arith.addi %a, %b : i32)",
       "int32_t t0 = (int32_t)((uint32_t)3 + (uint32_t)4);\n"},
      // Index results fold; the literal stands for the value.
      {"%x: index", R"(%a = arith.constant 3 : index
              %b = arith.constant 4 : index
              %r = arith.addi %a, %b : index
              %c = arith.cmpi eq, %r, %x : index)",
       "bool cmp0 = 7 == a0;\n"},
      {"%x: i32", R"(%a = arith.constant -7 : i32
              %b = arith.constant 2 : i32
              %r = arith.remsi %a, %b : i32
              %c = arith.cmpi eq, %r, %x : i32)",
       "bool cmp0 = -1 == a0;\n"},
      {"%x: i32", R"(%a = arith.constant -7 : i32
              %b = arith.constant 2 : i32
              %r = arith.divsi %a, %b : i32
              %c = arith.cmpi eq, %r, %x : i32)",
       "bool cmp0 = -3 == a0;\n"},
      // A zero divisor does not fold.
      {"", R"(%a = arith.constant 7 : i32
              %b = arith.constant 0 : i32
              %r = arith.divsi %a, %b : i32)",
       "int32_t t0 = 7 / 0;\n"},
      {"%x: i32, %y: i32", R"(%a = arith.constant true
              %b = arith.constant true
              %r = arith.xori %a, %b : i1
              %s = arith.select %r, %x, %y : i32)",
       "int32_t sel0 = 0 ? a0 : a1;\n"},
      {"%x: i32", R"(%a = arith.constant 6 : i32
              %b = arith.constant 3 : i32
              %r = arith.andi %a, %b : i32
              %c = arith.cmpi eq, %r, %x : i32)",
       "bool cmp0 = 2 == a0;\n"},
      // The fold is reduced to the result's width.
      {"%x: i32", R"(%a = arith.constant -2147483648 : i32
              %b = arith.constant -1 : i32
              %r = arith.divsi %a, %b : i32
              %c = arith.cmpi eq, %r, %x : i32)",
       "bool cmp0 = -2147483648 == a0;\n"},
      // No 64-bit quotient exists: not folded. The most negative value is
      // a signed expression (the bare literal would negate an unsigned one).
      {"", R"(%a = arith.constant -9223372036854775808 : i64
              %b = arith.constant -1 : i64
              %r = arith.divsi %a, %b : i64)",
       "int64_t t0 = (int64_t)(-9223372036854775807LL - 1) / -1;\n"},
      {"%x: i1, %y: i1", "%r = arith.subi %x, %y : i1",
       "bool t0 = (bool)(((uint32_t)(uint8_t)a0 - (uint32_t)(uint8_t)a1) & "
       "1u);\n"},
      {"%x: i8, %y: i8", "%r = arith.muli %x, %y : i8",
       "int8_t t0 = (int8_t)((uint32_t)(uint8_t)a0 * (uint32_t)(uint8_t)a1);\n"},
      {"%x: i32", R"(%a = arith.constant -1 : i32
              %r = arith.addi %a, %x : i32)",
       "int32_t t0 = (int32_t)((uint32_t)-1 + (uint32_t)a0);\n"},
      // Index arithmetic wraps through uint64_t as well.
      {"%x: index, %y: index", "%r = arith.muli %x, %y : index",
       "int64_t t0 = (int64_t)((uint64_t)a0 * (uint64_t)a1);\n"},
      {"%x: i16, %y: i16", "%r = arith.remui %x, %y : i16",
       "int16_t t0 = (int16_t)((uint32_t)(uint16_t)a0 % (uint32_t)(uint16_t)a1);\n"},
      // 64-bit and index unsigned division divides the unsigned views.
      {"%x: i64, %y: i64", "%r = arith.divui %x, %y : i64",
       "int64_t t0 = (int64_t)((uint64_t)a0 / (uint64_t)a1);\n"},
      {"%x: index, %y: index", "%r = arith.remui %x, %y : index",
       "int64_t t0 = (int64_t)((uint64_t)a0 % (uint64_t)a1);\n"},
      {"%x: f32, %y: f32", "%r = arith.divf %x, %y : f32",
       "float t0 = a0 / a1;\n"},
      {"%x: f16", "%r = arith.negf %x : f16", "half t0 = -a0;\n"},
  });
}

// Floating-point constants get a declaration of their own, while integer constants write nothing
// and surface as literals in their users, so the integer rows need a following operation. Casts of
// a literal are folded too: 300 is 256 + 44 and becomes 44 as i8, 2 has a clear low bit and
// becomes 0 as i1, and index 4294967295 becomes -1 as i32. A folded cast can feed another fold, as
// in 7 + 5 giving 12.
TEST_F(ScalarPrintersTest, ConstantsAndCasts) {
  // 0x3F800001 is the next f32 after 1.0 and needs nine significant digits; with fewer it could
  // read back as 1.0. Zero extension depends on the inner unsigned cast: an i8 of -1 becomes 255
  // through uint8_t, but would stay -1 if cast straight to int32_t. In the last two rows the third
  // string is empty because the refused constant must leave no text behind.
  check({
      {"", "%c = arith.constant 0.5 : f16", "half c0 = (half)0.5f;\n"},
      {"", "%c = arith.constant 100.0 : f32", "float c0 = 100.0f;\n"},
      {"", "%c = arith.constant 0x7F800000 : f32",
       "float c0 = __builtin_inff();\n"},
      {"", "%c = arith.constant 0xFF800000 : f32",
       "float c0 = -__builtin_inff();\n"},
      // A NaN is made from its bits: sign and payload stay.
      {"", "%c = arith.constant 0x7FC00000 : f32",
       "float c0 = __builtin_bit_cast(float, (uint32_t)0x7FC00000u);\n"},
      {"", "%c = arith.constant 0xFFC00001 : f32",
       "float c0 = __builtin_bit_cast(float, (uint32_t)0xFFC00001u);\n"},
      {"", "%c = arith.constant 0x7E01 : f16",
       "half c0 = __builtin_bit_cast(half, (uint16_t)0x7E01u);\n"},
      {"", "%c = arith.constant 0x7FF0000000000001 : f64",
       "double c0 = __builtin_bit_cast(double, "
       "(uint64_t)0x7FF0000000000001ull);\n"},
      // Every digit f32 needs to read back the same number.
      {"", "%c = arith.constant 0x3F800001 : f32",
       "float c0 = 1.00000012f;\n"},
      // A double keeps its precision and range: no float suffix.
      {"", "%c = arith.constant 1.0 : f64", "double c0 = 1.0;\n"},
      {"", "%c = arith.constant 1.0e300 : f64",
       "double c0 = 1.0000000000000001E+300;\n"},
      {"", "%c = arith.constant 0x7FF0000000000000 : f64",
       "double c0 = __builtin_inf();\n"},
      // Integer constants are literals; an i8 of all ones is -1.
      {"%x: i8", R"(%c = arith.constant -1 : i8
              %r = arith.cmpi eq, %c, %x : i8)",
       "bool cmp0 = -1 == a0;\n"},
      // Literal copies are reduced to the result's width.
      {"%x: i8", R"(%c = arith.constant 300 : i32
              %t = arith.trunci %c : i32 to i8
              %r = arith.addi %t, %x : i8)",
       "int8_t t0 = (int8_t)((uint32_t)(uint8_t)44 + (uint32_t)(uint8_t)a0);\n"},
      {"%x: i1", R"(%c = arith.constant 2 : i32
              %t = arith.trunci %c : i32 to i1
              %r = arith.cmpi eq, %t, %x : i1)",
       "bool cmp0 = 0 == a0;\n"},
      {"%x: i32", R"(%c = arith.constant 4294967295 : index
              %t = arith.index_cast %c : index to i32
              %r = arith.cmpi eq, %t, %x : i32)",
       "bool cmp0 = -1 == a0;\n"},
      {"%x: index", R"(%c = arith.constant 7 : i32
              %i = arith.index_cast %c : i32 to index
              %f = arith.constant 5 : index
              %r = arith.addi %i, %f : index
              %e = arith.cmpi eq, %r, %x : index)",
       "bool cmp0 = 12 == a0;\n"},
      {"%x: i32", R"(%c = arith.constant -1 : i8
              %t = arith.extsi %c : i8 to i32
              %r = arith.cmpi eq, %t, %x : i32)",
       "bool cmp0 = -1 == a0;\n"},
      {"%x: i32", "%r = arith.index_cast %x : i32 to index",
       "int64_t t0 = a0;\n"},
      {"%x: i32", "%r = arith.trunci %x : i32 to i16",
       "int16_t t0 = (int16_t)a0;\n"},
      {"%x: i8", "%r = arith.extui %x : i8 to i32",
       "int32_t t0 = (int32_t)(uint8_t)a0;\n"},
      {"%x: i1", "%r = arith.extui %x : i1 to i32",
       "int32_t t0 = (int32_t)(uint8_t)a0;\n"},
      {"%x: i32", "%r = arith.index_castui %x : i32 to index",
       "int64_t t0 = (int64_t)(uint32_t)a0;\n"},
      {"%x: i16", "%r = arith.uitofp %x : i16 to f32",
       "float t0 = (float)(uint16_t)a0;\n"},
      {"%x: f32", "%r = arith.fptoui %x : f32 to i8",
       "int8_t t0 = (int8_t)(uint8_t)a0;\n"},
      {"%x: f16", "%r = arith.extf %x : f16 to f32",
       "float t0 = (float)a0;\n"},
      {"%x: i32", "%r = arith.bitcast %x : i32 to i32",
       "int32_t t0 = (int32_t)a0;\n"},
      // A float and an integer of its width exchange their bits.
      {"%x: f32", "%r = arith.bitcast %x : f32 to i32",
       "int32_t t0 = __builtin_bit_cast(int32_t, (float)a0);\n"},
      {"", "%c = arith.constant 1 : i128", "",
       "OrvaneC scalar constant wider than 64 bits is not supported"},
      // A constant that is no scalar fails instead of naming nothing.
      {"", "%c = arith.constant dense<1> : vector<4xi32>", "",
       "OrvaneC scalar constant requires an integer or floating-point value"},
  });
}

// The test a0 != a0 is true just for NaN, and the ordered and unordered predicates are built from
// it. The predicate ult adds "either is NaN" with an or, while one needs "neither is NaN" because
// != is true on NaN. The predicate oge needs no such test, since >= is already false when an
// operand is NaN.
TEST_F(ScalarPrintersTest, ComparisonsSelectionAndMath) {
  // Tracing the remainder for 7 and 2: the multiple doubles from 2 to 4 and stops, as 8 exceeds 7.
  // Then 7 - 4 leaves 3, the multiple halves to 2, 3 - 2 leaves 1, and the next multiple, 1, is
  // below the divisor and ends the loop. The sign comes from a0, so -7 gives -1. The first branch
  // takes NaN, an infinite dividend and a zero divisor, for which the doubling loop might not end.
  // A dividend smaller than the divisor keeps the initial t0 = a0.
  check({
      {"%x: f32, %y: f32", "%r = arith.cmpf ult, %x, %y : f32",
       "bool cmp0 = (((a0 != a0) || (a1 != a1)) || a0 < a1);\n"},
      {"%x: f32, %y: f32", "%r = arith.cmpf one, %x, %y : f32",
       "bool cmp0 = (!((a0 != a0) || (a1 != a1)) && a0 != a1);\n"},
      {"%x: f32, %y: f32", "%r = arith.cmpf ord, %x, %y : f32",
       "bool cmp0 = !((a0 != a0) || (a1 != a1));\n"},
      {"%x: f32, %y: f32", "%r = arith.cmpf uno, %x, %y : f32",
       "bool cmp0 = ((a0 != a0) || (a1 != a1));\n"},
      {"%x: f32, %y: f32", "%r = arith.cmpf false, %x, %y : f32",
       "bool cmp0 = false;\n"},
      {"%x: f32, %y: f32", "%r = arith.cmpf oge, %x, %y : f32",
       "bool cmp0 = a0 >= a1;\n"},
      {"%x: i8, %y: i8", "%r = arith.cmpi uge, %x, %y : i8",
       "bool cmp0 = (uint32_t)(uint8_t)a0 >= (uint32_t)(uint8_t)a1;\n"},
      {"%x: i64, %y: i64", "%r = arith.cmpi ule, %x, %y : i64",
       "bool cmp0 = (uint64_t)a0 <= (uint64_t)a1;\n"},
      {"%x: i32, %y: i32", "%r = arith.cmpi slt, %x, %y : i32",
       "bool cmp0 = a0 < a1;\n"},
      {"%x: i16, %y: i16", "%r = arith.maxui %x, %y : i16",
       "int16_t t0 = ((uint32_t)(uint16_t)a0 > (uint32_t)(uint16_t)a1 ? a0 : "
       "a1);\n"},
      {"%x: index, %y: index", "%r = arith.minsi %x, %y : index",
       "int64_t t0 = (a0 < a1 ? a0 : a1);\n"},
      {"%x: f16, %y: f16", "%r = arith.minnumf %x, %y : f16",
       "half t0 = (half)__builtin_qzt_fminf16(a0, a1);\n"},
      // No device builtin for f64: the number that is not NaN, -0 below
      // +0.
      {"%x: f64, %y: f64", "%r = arith.maxnumf %x, %y : f64",
       "double t0 = ((a0 != a0) ? a1 : (a1 != a1) ? a0 : (a0 == a1 ? "
       "(__builtin_signbit(a0) ? a1 : a0) : (a0 < a1 ? a1 : a0)));\n"},
      // The device remainder: exact binary long division.
      {"%x: f32, %y: f32", "%r = arith.remf %x, %y : f32",
       "float t0 = a0;\n"
       "{\n"
       "    float fmod_rest1 = a0 < 0.0f ? -a0 : a0;\n"
       "    float fmod_div2 = a1 < 0.0f ? -a1 : a1;\n"
       "    if (!(fmod_rest1 < __builtin_inff()) || !(fmod_div2 > 0.0f)) {\n"
       "        t0 = a0 != a0 ? a0 : (a1 != a1 ? a1 : __builtin_nanf(\"\"));\n"
       "    } else if (fmod_rest1 >= fmod_div2) {\n"
       "        float fmod_mul3 = fmod_div2;\n"
       "        while (fmod_mul3 + fmod_mul3 <= fmod_rest1)\n"
       "            fmod_mul3 = fmod_mul3 + fmod_mul3;\n"
       "        while (fmod_mul3 >= fmod_div2) {\n"
       "            if (fmod_rest1 >= fmod_mul3)\n"
       "                fmod_rest1 = fmod_rest1 - fmod_mul3;\n"
       "            fmod_mul3 = fmod_mul3 * 0.5f;\n"
       "        }\n"
       "        t0 = a0 < 0.0f ? -fmod_rest1 : fmod_rest1;\n"
       "    }\n"
       "}\n"},
  });
}

// The builtins available differ by side: f16 minnumf is one builtin call in device code but a
// conditional here, and f64 maxnumf is the other way round. In the conditional, equal operands are
// settled by the sign bit, so the minimum of +0 and -0 is -0 in either order, and a NaN operand
// yields the other one.
TEST_F(ScalarPrintersTest, HostForms) {
  // Captures the fixture because printHost is a member and writes through the fixture's emitter.
  auto host = [this](Operation *op) { return printHost(op); };
  // The ceiling division adds one when there is a remainder: 7 by 2 gives 3 + 1 = 4. The shift
  // compares its amount as unsigned, so 64 or more, and also a negative amount, gives 0 instead of
  // an undefined C shift.
  check({
           {"%x: f16, %y: f16", "%r = arith.minnumf %x, %y : f16",
            "half t0 = ((a0 != a0) ? a1 : (a1 != a1) ? a0 : (a0 == a1 ? "
            "(__builtin_signbit((float)a0) ? a0 : a1) : (a1 < a0 ? a1 : "
            "a0)));\n"},
           {"%x: f64, %y: f64", "%r = arith.maxnumf %x, %y : f64",
            "double t0 = (double)__builtin_fmax(a0, a1);\n"},
           {"%x: f32, %y: f32", "%r = arith.minnumf %x, %y : f32",
            "float t0 = (float)__builtin_fminf(a0, a1);\n"},
           {"%x: f64, %y: f64", "%r = arith.remf %x, %y : f64",
            "double t0 = (double)__builtin_fmod(a0, a1);\n"},
           // Host code shifts and divides as device code does.
           {"%x: i32, %y: i32", "%r = arith.ceildivui %x, %y : i32",
            "int32_t t0 = (int32_t)((uint32_t)a0 / (uint32_t)a1 + "
            "((uint32_t)a0 % (uint32_t)a1 != 0u));\n"},
           {"%x: i64, %y: i64", "%r = arith.shli %x, %y : i64",
            "int64_t t0 = (int64_t)((uint64_t)a1 < 64 ? ((uint64_t)a0 << "
            "(uint64_t)a1) : 0);\n"},
           // Selection is the same in host and device code.
           {"%c: i1, %x: f32, %y: f32", "%r = arith.select %c, %x, %y : f32",
            "float sel0 = a0 ? a1 : a2;\n"},
       },
       host);
}

// Separators belong between names, so one name or an empty range must not produce a comma.
TEST_F(ScalarPrintersTest, OperandNamesAreCommaSeparated) {
  // The module has to be parsed before names are bound, because bindArguments looks the function
  // up by its symbol.
  parse("func.func @t(%a: i32, %b: i32, %c: i32) { return }");
  bindArguments("t", {"a", "b", "c"});
  std::string names;
  // The stream writes into names, which therefore has to be declared first and outlive it.
  llvm::raw_string_ostream stream(names);
  emitter.printOperandNames(func("t").getArguments(), stream);
  // The empty range goes to the same stream on purpose: a stray separator would show up after "a,
  // b, c".
  emitter.printOperandNames(ValueRange(), stream);
  EXPECT_EQ(stream.str(), "a, b, c");
}

} // namespace
