//===- VectorComputePrintersTest.cpp - vector compute printers ------------===//
//
// Division and multiply-accumulate, compares and mask logic, pack and carry
// forms, unary operations, duplicates, scalar operands, casts, interleaves,
// arange and histograms: one table per family, printed through the device
// dispatcher.
//
//===----------------------------------------------------------------------===//

#include "PrinterFixture.h"

#include <string>
#include <vector>

using namespace mlir;
using ::tolvern::test::PrinterCase;
using ::tolvern::test::PrinterTest;

namespace {

// Feeds small orvvec IR snippets through the device printer and compares the generated device code
// with the expected text. Each table row gives an argument list, an IR body, the wanted text and,
// where printing must fail, the wanted diagnostic; check runs the rows, while tests needing a
// custom printer, an indent level or a look at the error list call run and read out() and errors.
// In the expected text arguments are a0, a1 and so on in order, and results take a letter plus a
// number drawn from one shared counter. Adding or reordering a result therefore shifts the later
// names in its row.
class VectorComputePrintersTest : public PrinterTest {};

// Macros rather than constants, because the rows build their IR by joining adjacent string
// literals at compile time. They spell the full type, which the argument lists and merge operands
// need; the type after an operation's colon uses the short form, such as <f32>.
#define VF32 "!orvvec.vreg<f32>"
#define VF16 "!orvvec.vreg<f16>"
#define MASK "!orvvec.mask"

// Precision division has no plain intrinsic call: it prints a mode constant and a templated Div
// call inside a block, with the result register declared before the block so that later operations
// can still name it.
TEST_F(VectorComputePrintersTest, PrecisionDivisionAtLevelOne) {
  // The second division takes the first result as its dividend, so the output also shows that v0
  // is visible after its block closes. Indent level 1 puts four spaces before the outer lines and
  // eight before those inside the braces.
  ASSERT_TRUE(run("%a: " VF32 ", %b: " VF32 ", %m: " MASK,
                  "%r = orvvec.div %a, %b, %m {precision_mode = true} : <f32>\n"
                  "%s = orvvec.div %r, %b, %m {precision_mode = true} : <f32>",
                  nullptr, /*indentLevel=*/1));
  // The counter is traced across both operations: the first register draws 0 and its mode constant
  // 1, then the second register draws 2 and its constant 3. That is why the registers are v0 and
  // v2 and never v1.
  EXPECT_EQ(out(),
            "    vector_float v0;\n"
            "    {\n"
            "        static constexpr OrvaneC::Reg::DivSpecificMode div_mode_1 "
            "= {\n"
            "            OrvaneC::Reg::MaskMergeMode::ZEROING, true, "
            "OrvaneC::DivAlgo::PRECISION_0ULP_FTZ_TRUE};\n"
            "        OrvaneC::Reg::Div<float, &div_mode_1, "
            "OrvaneC::Reg::RegTensor<float>>(*(OrvaneC::Reg::RegTensor<float>*)"
            "&v0, *(OrvaneC::Reg::RegTensor<float>*)&a0, "
            "*(OrvaneC::Reg::RegTensor<float>*)&a1, a2);\n"
            "    }\n"
            // The second division has a mode constant of its own.
            "    vector_float v2;\n"
            "    {\n"
            "        static constexpr OrvaneC::Reg::DivSpecificMode div_mode_3 "
            "= {\n"
            "            OrvaneC::Reg::MaskMergeMode::ZEROING, true, "
            "OrvaneC::DivAlgo::PRECISION_0ULP_FTZ_TRUE};\n"
            "        OrvaneC::Reg::Div<float, &div_mode_3, "
            "OrvaneC::Reg::RegTensor<float>>(*(OrvaneC::Reg::RegTensor<float>*)"
            "&v2, *(OrvaneC::Reg::RegTensor<float>*)&v0, "
            "*(OrvaneC::Reg::RegTensor<float>*)&a1, a2);\n"
            "    }\n");
  // The text comparison alone would not notice a diagnostic raised next to correct output, so the
  // error list is checked separately.
  EXPECT_TRUE(errors.empty());
}

// Precision mode is accepted for f32 only: the f16 row that asks for it yields a diagnostic and no
// text, while the same f16 division without the attribute prints the ordinary orv_div call.
TEST_F(VectorComputePrintersTest, DivisionAndMultiplyAccumulate) {
  // In the two-address rows the result takes over the accumulator's name. With %c as a0, the first
  // mula prints orv_mula(a0, ...) and the second, which accumulates into %r, prints a0 again. In
  // the madd row, abs therefore gets v0, the first number drawn.
  check({
      {"%a: " VF16 ", %b: " VF16 ", %m: " MASK,
       "%r = orvvec.div %a, %b, %m {precision_mode = true} : <f16>", "",
       "vdiv precision_mode only supports f32 operands"},
      {"%a: " VF16 ", %b: " VF16 ", %m: " MASK,
       "%r = orvvec.div %a, %b, %m : <f16>",
       "vector_half v0;\norv_div(v0, a0, a1, a2);\n"},
      // The result names the accumulator: no declaration, no number drawn.
      {"%c: " VF32 ", %a: " VF32 ", %b: " VF32 ", %m: " MASK,
       "%r = orvvec.madd_two_address %c, %a, %b, %m : <f32>\n"
       "%s = orvvec.abs %r, %m : <f32>",
       "orv_madd(a0, a1, a2, a3);\nvector_float v0;\norv_abs(v0, a0, a3);\n"},
      {"%c: " VF32 ", %a: " VF32 ", %b: " VF32 ", %m: " MASK,
       "%r = orvvec.mula_two_address %c, %a, %b, %m : <f32>\n"
       "%s = orvvec.mula_two_address %r, %a, %b, %m : <f32>",
       "orv_mula(a0, a1, a2, a3);\norv_mula(a0, a1, a2, a3);\n"},
  });
}

// An accumulator without a name leaves its result without one as well.
TEST_F(VectorComputePrintersTest, UnnamedAccumulatorPropagates) {
  // Stands in for the default dispatch so that the unregistered test.make operation is accepted
  // without being printed. The short circuit keeps it away from emitDeviceOp, so its result never
  // receives a name; registered operations still go through the emitter.
  auto printer = [&](Operation *op) {
    return !op->isRegistered() || emitter.emitDeviceOp(op);
  };
  // The run itself is expected to succeed even though a name is missing. The failure is recorded
  // in the emitter's flag and the error list, so a caller that looks only at this return value
  // would miss it.
  ASSERT_TRUE(run("%a: " VF32 ", %s: f32, %m: " MASK,
                  "%c = \"test.make\"() : () -> " VF32 "\n"
                  "%r = orvvec.axpy_two_address %c, %a, %s, %m : <f32>, f32\n"
                  "%t = orvvec.abs %r, %m : <f32>",
                  printer));
  // The accumulator prints as the placeholder <?>, and since the axpy result adopts that missing
  // name, abs shows the placeholder again as its source. The arguments keep their usual order: %a
  // is a0, %s is a1 and %m is a2. axpy draws no number, so abs still starts at v0.
  EXPECT_EQ(out(), "orv_axpy(<?>, a0, a1, a2);\nvector_float v0;\n"
                   "orv_abs(v0, <?>, a2);\n");
  // This flag is what marks the text as unusable, since the output still contains complete-looking
  // calls around the placeholder.
  EXPECT_TRUE(emitter.failed);
  // Exactly one diagnostic is expected although the placeholder appears twice: using the unnamed
  // result again must not report the same problem a second time.
  ASSERT_EQ(errors.size(), 1u);
}

// A compare declares a vector_bool and passes it as the first argument, with the governing mask
// last. The element type picks the namespace: the i64 and ui64 rows go through orv_ext, while the
// f32 rows call the orv_ functions directly.
TEST_F(VectorComputePrintersTest, ComparesAndMaskLogic) {
  // The mask chain checks that each operation reads the previous result by its generated name.
  // With %m as a1 and %n as a2, the or reads m0 and writes m1, the xor reads m1 and writes m2, and
  // the not reads m2 and writes m3; abs then draws the next number, 4, under the letter v.
  check({
      {"%a: !orvvec.vreg<ui64>, %b: !orvvec.vreg<ui64>, %m: " MASK,
       "%r = orvvec.cmp_lt %a, %b, %m : <ui64>, <ui64> -> " MASK,
       "vector_bool m0;\norv_ext::orv_lt(m0, a0, a1, a2);\n"},
      {"%a: !orvvec.vreg<i64>, %b: !orvvec.vreg<i64>, %m: " MASK,
       "%r = orvvec.cmp_ne %a, %b, %m : <i64>, <i64> -> " MASK,
       "vector_bool m0;\norv_ext::orv_ne(m0, a0, a1, a2);\n"},
      {"%a: " VF32 ", %b: " VF32 ", %m: " MASK,
       "%r = orvvec.cmp_lt %a, %b, %m : <f32>, <f32> -> " MASK "\n"
       "%s = orvvec.cmp_gt %a, %b, %m : <f32>, <f32> -> " MASK "\n"
       "%t = orvvec.cmp_ge %a, %b, %m : <f32>, <f32> -> " MASK "\n"
       "%u = orvvec.cmp_le %a, %b, %m : <f32>, <f32> -> " MASK "\n"
       "%v = orvvec.cmp_eq %a, %b, %m : <f32>, <f32> -> " MASK,
       "vector_bool m0;\norv_lt(m0, a0, a1, a2);\n"
       "vector_bool m1;\norv_gt(m1, a0, a1, a2);\n"
       "vector_bool m2;\norv_ge(m2, a0, a1, a2);\n"
       "vector_bool m3;\norv_le(m3, a0, a1, a2);\n"
       "vector_bool m4;\norv_eq(m4, a0, a1, a2);\n"},
      // One counter behind the mask and register names.
      {"%a: !orvvec.vreg<i32>, %m: " MASK ", %n: " MASK,
       "%r = orvvec.mask_and %m, %n, %m\n"
       "%s = orvvec.mask_or %r, %n, %m\n"
       "%t = orvvec.mask_xor %s, %n, %m\n"
       "%u = orvvec.mask_not %t, %m\n"
       "%v = orvvec.abs %a, %u : <i32>",
       "vector_bool m0;\norv_and(m0, a1, a2, a1);\n"
       "vector_bool m1;\norv_or(m1, m0, a2, a1);\n"
       "vector_bool m2;\norv_xor(m2, m1, a2, a1);\n"
       "vector_bool m3;\norv_not(m3, m2, a1);\n"
       "vector_int32_t v4;\norv_abs(v4, a0, m3);\n"},
  });
}

// Covers operations whose printed views, argument order or function name do not follow directly
// from the result types, including those that return a mask together with a vector.
TEST_F(VectorComputePrintersTest, PackUnpackCarryAndTwoResultMultiply) {
  // For pack, the bit-width attributes choose the pointer views, not the register types: 32 to 16
  // on i32 and i16 registers prints unsigned views over a v0 declared vector_int16_t, and width 1
  // prints vector_bool views. The part match is case sensitive, so "HIGH" takes the low helper.
  // For carries, the vector draws its number before the mask, giving v0 with c1 and then v2 with
  // c3, and a carry-in operand switches orv_add to orv_addc and orv_sub to orv_subc.
  check({
      {"%a: !orvvec.vreg<ui16>",
       "%r = orvvec.pack %a src_elem_bits 16 dst_elem_bits 8 {part = \"high\"}"
       " : <ui16> -> <ui8>",
       "vector_uint8_t v0;\ntolverndsl_92::tolverndsl_pack_to_high(*(vector_"
       "uint8_t*)&v0, *(vector_uint16_t*)&a0);\n"},
      {"%a: !orvvec.vreg<ui16>",
       "%r = orvvec.pack %a src_elem_bits 16 dst_elem_bits 8 {part = \"HIGH\"}"
       " : <ui16> -> <ui8>",
       "vector_uint8_t v0;\ntolverndsl_92::tolverndsl_pack_to_low(*(vector_"
       "uint8_t*)&v0, *(vector_uint16_t*)&a0);\n"},
      {"%a: !orvvec.vreg<i32>",
       "%r = orvvec.pack %a src_elem_bits 32 dst_elem_bits 16 {part = \"low\"}"
       " : <i32> -> <i16>",
       "vector_int16_t v0;\ntolverndsl_92::tolverndsl_pack_to_low(*(vector_"
       "uint16_t*)&v0, *(vector_uint32_t*)&a0);\n"},
      {"%a: !orvvec.vreg<ui8>",
       "%r = orvvec.pack %a src_elem_bits 1 dst_elem_bits 1 {part = \"high\"}"
       " : <ui8> -> <ui8>",
       "vector_uint8_t v0;\ntolverndsl_92::tolverndsl_pack_to_high(*(vector_"
       "bool*)&v0, *(vector_bool*)&a0);\n"},
      // View pairs the helper library has no function for.
      {"%a: !orvvec.vreg<ui16>",
       "%r = orvvec.pack %a src_elem_bits 16 dst_elem_bits 32 {part = \"low\"}"
       " : <ui16> -> <ui32>",
       "", "'orvvec.pack' op unsupported pack element widths"},
      {"%a: !orvvec.vreg<ui16>",
       "%r = orvvec.pack %a src_elem_bits 1 dst_elem_bits 8 {part = \"low\"}"
       " : <ui16> -> <ui8>",
       "", "'orvvec.pack' op unsupported pack element widths"},
      {"%a: !orvvec.vreg<ui16>",
       "%r = orvvec.pack %a src_elem_bits 8 dst_elem_bits 4 {part = \"low\"}"
       " : <ui16> -> <ui8>",
       "", "'orvvec.pack' op unsupported pack element widths"},
      {"%a: !orvvec.vreg<i16>",
       "%r = orvvec.unpack %a {part = \"upper\"} : <i16> -> <i32>\n"
       "%s = orvvec.unpack %a {part = \"low\"} : <i16> -> <i32>",
       "vector_int32_t v0;\norv_unpack_upper(v0, a0);\n"
       "vector_int32_t v1;\norv_unpack_lower(v1, a0);\n"},
      {"%m: " MASK, "%r = orvvec.unsqueeze %m : " MASK " -> <ui16>",
       "vector_uint16_t v0;\norv_unsqueeze(v0, a0);\n"},
      // The carry-out is declared first although its name was drawn last.
      {"%a: !orvvec.vreg<i32>, %b: !orvvec.vreg<i32>, %m: " MASK,
       "%c, %d = orvvec.addc %a, %b, %m : <i32>, <i32> -> " MASK ", <i32>",
       "vector_bool c1;\nvector_int32_t v0;\norv_add(c1, v0, a0, a1, a2);\n"},
      {"%a: !orvvec.vreg<i32>, %b: !orvvec.vreg<i32>, %i: " MASK ", %m: " MASK,
       "%c, %d = orvvec.addc %a, %b, %i, %m : <i32>, <i32> -> " MASK ", <i32>",
       "vector_bool c1;\nvector_int32_t v0;\norv_addc(c1, v0, a0, a1, a2, "
       "a3);\n"},
      {"%a: !orvvec.vreg<i16>, %b: !orvvec.vreg<i16>, %i: " MASK ", %m: " MASK,
       "%c, %d = orvvec.subc %a, %b, %m : <i16>, <i16> -> " MASK ", <i16>\n"
       "%e, %f = orvvec.subc %a, %b, %i, %m : <i16>, <i16> -> " MASK ", <i16>",
       "vector_bool c1;\nvector_int16_t v0;\norv_sub(c1, v0, a0, a1, a3);\n"
       "vector_bool c3;\nvector_int16_t v2;\norv_subc(c3, v2, a0, a1, a2, "
       "a3);\n"},
      // Both results take the first result's type.
      {"%a: !orvvec.vreg<i16>, %b: !orvvec.vreg<i16>, %m: " MASK,
       "%r:2 = orvvec.mull %a, %b, %m : <i16>, <i16> -> <i16>, <i32>",
       "vector_int16_t v0;\nvector_int16_t v1;\norv_mull(v0, v1, a0, a1, "
       "a2);\n"},
  });
}

// The table handles the rows where the element type matters, such as 64-bit integers going through
// orv_ext. The loop after it handles the f32 operations, whose intrinsic is simply orv_ plus the
// operation name.
TEST_F(VectorComputePrintersTest, UnaryOperationsAndReductions) {
  check({
      {"%a: !orvvec.vreg<f16>, %m: " MASK,
       "%r = orvvec.reduce_sum_datablock %a, %m : <f16> -> <i32>",
       "vector_int32_t v0;\norv_reduce_sum_datablock(v0, a0, a1);\n"},
      {"%a: !orvvec.vreg<i64>, %m: " MASK, "%r = orvvec.not %a, %m : <i64>",
       "vector_int64_t v0;\norv_ext::orv_not(v0, a0, a1);\n"},
      {"%a: !orvvec.vreg<ui64>, %m: " MASK, "%r = orvvec.copy %a, %m : <ui64>",
       "vector_uint64_t v0;\norv_ext::orv_copy(v0, a0, a1);\n"},
      {"%a: !orvvec.vreg<i32>, %m: " MASK, "%r = orvvec.neg %a, %m : <i32>",
       "vector_int32_t v0;\norv_neg(v0, a0, a1);\n"},
  });
  // Every float operation through its intrinsic name.
  const char *names[] = {"exp",
                         "ln",
                         "sqrt",
                         "relu",
                         "abs",
                         "neg",
                         "copy",
                         "ceil",
                         "floor",
                         "trunc",
                         "round",
                         "rint",
                         "reduce_max",
                         "reduce_sum",
                         "reduce_min",
                         "reduce_max_datablock",
                         "reduce_min_datablock",
                         "pair_reduce_sum"};
  // These vectors own the generated strings. They have to outlive the call to check, because the
  // cases are built from raw character pointers into them.
  std::vector<std::string> bodies, texts;
  for (const char *name : names) {
    // For "exp" this gives the body "%r = orvvec.exp %a, %m : <f32>" and the text "vector_float
    // v0;" followed by "orv_exp(v0, a0, a1);". An operation whose intrinsic has a different name
    // does not fit this list and needs a table row of its own.
    bodies.push_back(std::string("%r = orvvec.") + name + " %a, %m : <f32>");
    texts.push_back(std::string("vector_float v0;\norv_") + name +
                    "(v0, a0, a1);\n");
  }
  std::vector<PrinterCase> cases;
  // Runs only after both string vectors are complete. A push_back on bodies or texts may
  // reallocate and move the strings, which would invalidate pointers taken earlier with c_str(),
  // so do not merge this loop with the one above.
  for (size_t i = 0; i < bodies.size(); ++i)
    cases.push_back(
        {"%a: " VF32 ", %m: " MASK, bodies[i].c_str(), texts[i].c_str()});
  check(cases);
}

// Position and mode together select the helper: highest adds "_highest", merging adds "_merge",
// and both together give tolverndsl_duplicate_highest_merge. Spelling must match exactly, so
// "Highest" and the mode "merge" are refused, and an omitted mode is reported as zeroing.
TEST_F(VectorComputePrintersTest, Duplicates) {
  // The helper calls have no operand for the merge source, so its value is first copied into the
  // new register with v0 = a2, and the copy must come before the call. Merging without a merge
  // source is an error in both the vector and the scalar form, and failing rows expect no text,
  // not even the declaration. The form without a mask shares orv_duplicate_scalar and just leaves
  // out the last argument.
  check({
      {"%a: " VF32 ", %m: " MASK,
       "%r = orvvec.duplicate %a, %m : <f32> -> <f32>",
       "vector_float v0;\norv_duplicate(v0, a0, a1);\n"},
      {"%a: " VF32 ", %m: " MASK ", %o: " VF32,
       "%r = orvvec.duplicate %a, %m merge %o : " VF32
       " {pos = \"highest\", mode = \"merging\"} : <f32> -> <f32>",
       "vector_float v0;\nv0 = a2;\ntolverndsl_92::tolverndsl_duplicate_"
       "highest_merge(v0, a0, a1);\n"},
      {"%a: " VF32 ", %m: " MASK ", %o: " VF32,
       "%r = orvvec.duplicate %a, %m merge %o : " VF32
       " {mode = \"merging\"} : <f32> -> <f32>",
       "vector_float v0;\nv0 = a2;\ntolverndsl_92::tolverndsl_duplicate_"
       "merge(v0, a0, a1);\n"},
      {"%a: " VF32 ", %m: " MASK,
       "%r = orvvec.duplicate %a, %m {pos = \"highest\"} : <f32> -> <f32>",
       "vector_float v0;\ntolverndsl_92::tolverndsl_duplicate_highest(v0, a0, "
       "a1);\n"},
      // A zeroing broadcast still copies its merge source first.
      {"%a: " VF32 ", %m: " MASK ", %o: " VF32,
       "%r = orvvec.duplicate %a, %m merge %o : " VF32 " : <f32> -> <f32>",
       "vector_float v0;\nv0 = a2;\norv_duplicate(v0, a0, a1);\n"},
      {"%a: " VF32 ", %m: " MASK,
       "%r = orvvec.duplicate %a, %m {pos = \"\", mode = \"merge\"} : <f32> -> "
       "<f32>",
       "",
       "'orvvec.duplicate' op unsupported duplicate pos/mode: lowest/merge"},
      {"%a: " VF32 ", %m: " MASK,
       "%r = orvvec.duplicate %a, %m {pos = \"Highest\"} : <f32> -> <f32>", "",
       "'orvvec.duplicate' op unsupported duplicate pos/mode: Highest/zeroing"},
      {"%a: " VF32 ", %m: " MASK,
       "%r = orvvec.duplicate %a, %m {pos = \"highest\", mode = \"merging\"} : "
       "<f32> -> <f32>",
       "", "'orvvec.duplicate' op duplicate merging requires merge_src"},
      {"%s: f32, %m: " MASK,
       "%r = orvvec.duplicate_scalar %s, %m {mode = \"merging\"} : f32 -> "
       "<f32>",
       "",
       "'orvvec.duplicate_scalar' op duplicate_scalar merging requires "
       "merge_src"},
      {"%s: f32, %m: " MASK ", %o: " VF32,
       "%r = orvvec.duplicate_scalar %s, %m merge %o : " VF32
       " {mode = \"merging\"} : f32 -> <f32>",
       "vector_float v0;\nv0 = a2;\ntolverndsl_92::tolverndsl_duplicate_"
       "scalar_merge(v0, a0, a1);\n"},
      // A zeroing scalar broadcast does not read its merge source.
      {"%s: f32, %m: " MASK ", %o: " VF32,
       "%r = orvvec.duplicate_scalar %s, %m merge %o : " VF32
       " {mode = \"\"} : f32 -> <f32>",
       "vector_float v0;\norv_duplicate_scalar(v0, a0, a1);\n"},
      {"%s: i16", "%r = orvvec.duplicate_scalar_nomask %s : i16 -> <i16>",
       "vector_int16_t v0;\norv_duplicate_scalar(v0, a0);\n"},
  });
}

// Scalar forms keep the vector layout of arguments: destination, source, scalar, mask. The scalar
// is passed by name without a conversion, even when an f32 scalar meets an f16 vector.
TEST_F(VectorComputePrintersTest, ScalarOperands) {
  // The integer row chains its operations, so each call must read the register written just before
  // it: v0 feeds max, v1 feeds min and v2 feeds leakyrelu. The compare row instead reads a0
  // throughout and only the result masks advance, m0 to m5. In the axpy row the result is a0
  // itself, so abs reads a0 and takes v0.
  check({
      {"%a: " VF16 ", %s: f32, %m: " MASK,
       "%r = orvvec.add_scalar %a, %s, %m : <f16>, f32",
       "vector_half v0;\norv_add_scalar(v0, a0, a1, a2);\n"},
      // No 64-bit form.
      {"%a: !orvvec.vreg<i32>, %s: i32, %m: " MASK,
       "%r = orvvec.mul_scalar %a, %s, %m : <i32>, i32\n"
       "%t = orvvec.max_scalar %r, %s, %m : <i32>, i32\n"
       "%u = orvvec.min_scalar %t, %s, %m : <i32>, i32\n"
       "%v = orvvec.leakyrelu %u, %s, %m : <i32>, i32",
       "vector_int32_t v0;\norv_mul_scalar(v0, a0, a1, a2);\n"
       "vector_int32_t v1;\norv_max_scalar(v1, v0, a1, a2);\n"
       "vector_int32_t v2;\norv_min_scalar(v2, v1, a1, a2);\n"
       "vector_int32_t v3;\norv_leakyrelu(v3, v2, a1, a2);\n"},
      {"%a: " VF32 ", %s: f32, %m: " MASK,
       "%r = orvvec.cmp_ge_scalar %a, %s, %m : <f32>, f32 -> " MASK "\n"
       "%t = orvvec.cmp_eq_scalar %a, %s, %m : <f32>, f32 -> " MASK "\n"
       "%u = orvvec.cmp_gt_scalar %a, %s, %m : <f32>, f32 -> " MASK "\n"
       "%v = orvvec.cmp_lt_scalar %a, %s, %m : <f32>, f32 -> " MASK "\n"
       "%w = orvvec.cmp_le_scalar %a, %s, %m : <f32>, f32 -> " MASK "\n"
       "%x = orvvec.cmp_ne_scalar %a, %s, %m : <f32>, f32 -> " MASK,
       "vector_bool m0;\norv_ge_scalar(m0, a0, a1, a2);\n"
       "vector_bool m1;\norv_eq_scalar(m1, a0, a1, a2);\n"
       "vector_bool m2;\norv_gt_scalar(m2, a0, a1, a2);\n"
       "vector_bool m3;\norv_lt_scalar(m3, a0, a1, a2);\n"
       "vector_bool m4;\norv_le_scalar(m4, a0, a1, a2);\n"
       "vector_bool m5;\norv_ne_scalar(m5, a0, a1, a2);\n"},
      {"%c: " VF32 ", %a: " VF32 ", %s: f32, %m: " MASK,
       "%r = orvvec.axpy_two_address %c, %a, %s, %m : <f32>, f32\n"
       "%t = orvvec.abs %r, %m : <f32>",
       "orv_axpy(a0, a1, a2, a3);\nvector_float v0;\norv_abs(v0, a0, a3);\n"},
  });
}

// Assembles a cast from adjacent literals, so each argument must be a string literal; pass "" for
// no attributes. For example, "f16", "f32" and "{reg_layout = 2 : i32}" give a cast of %a under %m
// from <f16> to <f32> with that attribute.
#define CAST(FROM, TO, ATTRS)                                                  \
  "%r = orvvec.cast %a, %m " ATTRS " : <" FROM "> -> <" TO ">"
// Declares the %a and %m that CAST refers to, in that order, so they print as a0 and a1. A row may
// append a further argument literal, which then becomes a2, as the partial casts do.
#define CAST_ARGS(FROM) "%a: !orvvec.vreg<" FROM ">, %m: " MASK

// The intrinsic name is put together from the type pair, the rounding suffix, an optional "_sat"
// and the layout suffix. For f32 to f16 with rounding 4, saturation and layout 1, that is
// float2half, _rz, _sat and _v2.
TEST_F(VectorComputePrintersTest, CastNames) {
  const char *unsupported =
      "'orvvec.cast' op unsupported cast configuration for source/destination "
      "type";
  // Layout n above zero becomes "_v" plus n + 1, so layout 2 prints _v3, though bf16 to f16 prints
  // no layout suffix even with layout 3. Widening casts from f16 and i8 re-view the source when
  // the layout is absent or, for i8, 0, and pass it plainly once a nonzero layout is given. f16 to
  // f32 refuses a rounding attribute, and f16 to zufloat8 prints _rh by default but refuses
  // rounding 2. Reinterpret declares a reference to the source instead of a new register.
  check({
      // Layout 1 is the suffix "_v2".
      {CAST_ARGS("f32"),
       CAST("f32", "f16",
            "{rounding = 4 : i32, saturate = true, reg_layout = 1 : i32}"),
       "vector_half v0;\norv_float2half_rz_sat_v2(v0, a0, a1);\n"},
      {CAST_ARGS("f32"), CAST("f32", "f16", "{rounding = 6 : i32}"),
       "vector_half v0;\norv_float2half_(v0, a0, a1);\n"},
      {CAST_ARGS("f16"), CAST("f16", "f32", "{rounding = 3 : i32}"), "",
       unsupported},
      {CAST_ARGS("f16"), CAST("f16", "f32", "{reg_layout = 2 : i32}"),
       "vector_float v0;\norv_half2float_v3(v0, a0, a1);\n"},
      // A widening cast without layout re-views the source.
      {CAST_ARGS("f16"), CAST("f16", "f32", ""),
       "vector_float v0;\norv_half2float(v0, *(vector_half*)&a0, a1);\n"},
      {CAST_ARGS("i8"), CAST("i8", "i32", "{reg_layout = 0 : i32}"),
       "vector_int32_t v0;\norv_int82int32(v0, *(vector_int8_t*)&a0, a1);\n"},
      {CAST_ARGS("i8"), CAST("i8", "i32", "{reg_layout = 1 : i32}"),
       "vector_int32_t v0;\norv_int82int32_v2(v0, a0, a1);\n"},
      {CAST_ARGS("bf16"), CAST("bf16", "f16", "{reg_layout = 3 : i32}"),
       "vector_half v0;\norv_bfloat162half_rn(v0, a0, a1);\n"},
      {CAST_ARGS("!velkir.fp4x2_e2m1"),
       CAST("!velkir.fp4x2_e2m1", "bf16", "{reg_layout = 2 : i32}"),
       "vector_bfloat16_t v0;\ntolverndsl_92::tolverndsl_e2m1x22bfloat16_p2(v0,"
       " a0, a1);\n"},
      {CAST_ARGS("!velkir.fp4x2_e2m1"), CAST("!velkir.fp4x2_e2m1", "bf16", ""),
       "vector_bfloat16_t v0;\ntolverndsl_92::tolverndsl_e2m1x22bfloat16_p0(v0,"
       " *(vector_fp4x2_e2m1_t*)&a0, a1);\n"},
      {CAST_ARGS("f16"), CAST("f16", "!velkir.zufloat8", ""),
       "vector_zufloat8_t v0;\norv_half2zuf8_rh(v0, a0, a1);\n"},
      {CAST_ARGS("f16"),
       CAST("f16", "!velkir.zufloat8", "{rounding = 2 : i32}"), "",
       unsupported},
      {CAST_ARGS("f32"), CAST("f32", "bf16", "{reg_layout = 2 : i32}"),
       "vector_bfloat16_t v0;\norv_float2bfloat16_rn_v3(v0, a0, a1);\n"},
      // No conversion exists (signed integers match no row).
      {CAST_ARGS("ui16"), CAST("ui16", "f16", ""), "", unsupported},
      {CAST_ARGS("si16"), CAST("si16", "f32", ""), "", unsupported},
      {"%a: !orvvec.vreg<i32>", "%r = orvvec.reinterpret %a : <i32> -> <f32>",
       "vector_float &r0 = (vector_float &)a0;\n"},
  });
}

// Covers the type pairs that bypass the ordinary intrinsic names, and casts that write into an
// existing partial register.
TEST_F(VectorComputePrintersTest, CastSpecialAndPartialForms) {
  // The special forms combined with a partial register end in this general message, whereas a bad
  // rounding mode for f32 to i64 has a message of its own.
  const char *unsupported =
      "'orvvec.cast' op unsupported cast configuration for source/destination "
      "type";
  // The trait constant is printed first because the Cast call names it as a template argument, yet
  // its number is drawn after the register's, hence v0 with a trait name ending in 1. For f32 to
  // i64 the helper name spells out rounding, saturation and half: the defaults give rn and nosat,
  // rounding 4 gives rz, layout 1 gives odd and no layout gives even. A partial cast declares
  // nothing; its result is a2, so the following abs reads a2 and draws v0.
  check({
      {CAST_ARGS("bf16"), CAST("bf16", "!velkir.fp8_e8m0", ""),
       "static constexpr OrvaneC::Reg::CastTrait castTraitE8m01 = "
       "{OrvaneC::Reg::RegLayout::ZERO, OrvaneC::Reg::SatMode::UNKNOWN, "
       "OrvaneC::Reg::MaskMergeMode::ZEROING, OrvaneC::RoundMode::CAST_NONE};\n"
       "vector_fp8_e8m0_t v0;\n"
       "OrvaneC::Reg::Cast<fp8_e8m0_t, bfloat16_t, castTraitE8m01>(*("
       "OrvaneC::Reg::RegTensor<fp8_e8m0_t>*)&v0, *(OrvaneC::Reg::RegTensor<"
       "bfloat16_t>*)&a0, a1);\n"},
      {CAST_ARGS("f32"), CAST("f32", "bf16", "{reg_layout = 1 : i32}"),
       "static constexpr OrvaneC::Reg::CastTrait castTraitBf16Rint1 = "
       "{OrvaneC::Reg::RegLayout::ONE, OrvaneC::Reg::SatMode::NO_SAT, "
       "OrvaneC::Reg::MaskMergeMode::ZEROING, OrvaneC::RoundMode::CAST_RINT};\n"
       "vector_bfloat16_t v0;\n"
       "OrvaneC::Reg::Cast<bfloat16_t, float, castTraitBf16Rint1>(*(OrvaneC::"
       "Reg::RegTensor<bfloat16_t>*)&v0, *(OrvaneC::Reg::RegTensor<float>*)&a0"
       ", a1);\n"},
      {CAST_ARGS("f32"), CAST("f32", "i64", "{reg_layout = 1 : i32}"),
       "vector_int64_t v0;\ntolverndsl_92::tolverndsl_float2int64_rn_nosat_odd("
       "v0, a0, a1);\n"},
      {CAST_ARGS("f32"),
       CAST("f32", "i64",
            "{rounding = 4 : i32, saturate = "
            "true}"),
       "vector_int64_t v0;\ntolverndsl_92::tolverndsl_float2int64_rz_sat_even("
       "v0, a0, a1);\n"},
      {CAST_ARGS("f32"), CAST("f32", "i64", "{rounding = 7 : i32}"), "",
       "'orvvec.cast' op unsupported f32 to i64 rounding mode"},
      // Converted in place into the partial register, which the result names.
      {CAST_ARGS("f32") ", %p: " VF16,
       "%r = orvvec.cast %a, %m partial %p : " VF16 " : <f32> -> <f16>\n"
       "%s = orvvec.abs %r, %m : <f16>",
       "orv_float2half_rn(a2, a0, a1);\nvector_half v0;\norv_abs(v0, a2, a1);"
       "\n"},
      // The special forms cannot convert into a partial register.
      {CAST_ARGS("bf16") ", %p: !orvvec.vreg<!velkir.fp8_e8m0>",
       "%r = orvvec.cast %a, %m partial %p : !orvvec.vreg<!velkir.fp8_e8m0> : "
       "<bf16> -> <!velkir.fp8_e8m0>",
       "", unsupported},
      {CAST_ARGS("f32") ", %p: !orvvec.vreg<i64>",
       "%r = orvvec.cast %a, %m partial %p : !orvvec.vreg<i64> : <f32> -> "
       "<i64>",
       "", unsupported},
      {CAST_ARGS("f32") ", %p: !orvvec.vreg<bf16>",
       "%r = orvvec.cast %a, %m partial %p : !orvvec.vreg<bf16> {reg_layout = "
       "0 : i32} : <f32> -> <bf16>",
       "", unsupported},
  });
}

// Gathers operations with two results, or whose call depends on an attribute or needs views and
// set-up statements around it.
TEST_F(VectorComputePrintersTest, InterleavesSqueezeArangeAndHistograms) {
  // Mask interleaves carry the element width in the name, _b32 when none is given, while register
  // interleaves have no suffix. For arange only the exact order "dec" descends, and an unsigned
  // result is viewed as signed with the scalar cast to match. Frequency histograms fill the result
  // with zero before the call; cumulative ones start from a copy of %c, leaving a0 unwritten. Bins
  // 1 and 5 both print bin1 and no bin prints bin0, and only a source that is not already ui8 gets
  // the byte and mask views.
  check({
      {"%a: " MASK ", %b: " MASK,
       "%r:2 = orvvec.mask_intlv %a, %b elem_bits 16 : " MASK ", " MASK
       " -> " MASK ", " MASK,
       "vector_bool m0;\nvector_bool m1;\norv_intlv_b16(m0, m1, a0, a1);\n"},
      {"%a: " MASK ", %b: " MASK,
       "%r:2 = orvvec.mask_deintlv %a, %b : " MASK ", " MASK " -> " MASK
       ", " MASK,
       "vector_bool m0;\nvector_bool m1;\norv_deintlv_b32(m0, m1, a0, a1);\n"},
      {"%a: " VF16 ", %b: " VF16,
       "%r:2 = orvvec.deintlv %a, %b : <f16>, <f16> -> <f16>, <f16>\n"
       "%s:2 = orvvec.intlv %a, %b : <f16>, <f16> -> <f16>, <f16>",
       "vector_half v0;\nvector_half v1;\norv_deintlv(v0, v1, a0, a1);\n"
       "vector_half v2;\nvector_half v3;\norv_intlv(v2, v3, a0, a1);\n"},
      {"%a: !orvvec.vreg<i32>, %m: " MASK, "%r = orvvec.squeeze %a, %m : <i32>",
       "vector_int32_t v0;\norv_squeeze(v0, a0, a1);\n"},
      {"%s: f32", "%r = orvvec.arange %s {order = \"dec\"} : f32 -> <f32>",
       "vector_float v0;\norv_arange_descend(v0, a0);\n"},
      {"%s: i16", "%r = orvvec.arange %s : i16 -> <ui16>",
       "vector_uint16_t v0;\norv_arange(*(vector_int16_t*)&v0, "
       "static_cast<int16_t>(a0));\n"},
      {"%s: i32", "%r = orvvec.arange %s {order = \"Dec\"} : i32 -> <ui32>",
       "vector_uint32_t v0;\norv_arange(*(vector_int32_t*)&v0, "
       "static_cast<int32_t>(a0));\n"},
      {"%s: i8", "%r = orvvec.arange %s : i8 -> <i8>",
       "vector_int8_t v0;\norv_arange(v0, a0);\n"},
      {"%a: !orvvec.vreg<i16>, %m: " MASK,
       "%r = orvvec.frequency_histogram %a, %m : <i16>, " MASK " -> <ui16>",
       "vector_uint16_t v0;\norv_duplicate_scalar(v0, static_cast<uint16_t>(0))"
       ";\norv_frequency_histogram_bin0(v0, *(vector_uint8_t*)&a0, "
       "*(vector_bool*)&a1);\n"},
      {"%a: !orvvec.vreg<ui8>, %m: " MASK,
       "%r = orvvec.frequency_histogram %a, %m {bin = 5 : i32} : <ui8>, " MASK
       " -> <ui16>",
       "vector_uint16_t v0;\norv_duplicate_scalar(v0, static_cast<uint16_t>(0))"
       ";\norv_frequency_histogram_bin1(v0, a0, a1);\n"},
      {"%c: !orvvec.vreg<ui16>, %a: !orvvec.vreg<ui16>, %m: " MASK,
       "%r = orvvec.cumulative_histogram %c, %a, %m {bin = 1 : i32} : <ui16>, "
       "<ui16>, " MASK " -> <ui16>",
       "vector_uint16_t v0 = a0;\norv_cumulative_histogram_bin1(v0, "
       "*(vector_uint8_t*)&a1, *(vector_bool*)&a2);\n"},
  });
}

// Forms the verifiers refuse, printed from hand-built IR.
TEST_F(VectorComputePrintersTest, UnverifiedForms) {
  // Must be set before check parses any row, since the verifier would otherwise reject this IR
  // before the printer sees it.
  verifyAfterParse = false;
  // With verification off, the printer's own width check has to catch 64 and -8 and print nothing.
  // The 64-bit squeeze has no such check: it prints normally, through orv_ext like the other
  // 64-bit forms.
  check({
      {"%a: " MASK ", %b: " MASK,
       "%r:2 = orvvec.mask_intlv %a, %b elem_bits 64 : " MASK ", " MASK
       " -> " MASK ", " MASK,
       "", "'orvvec.mask_intlv' op elem_bits must be 8, 16, or 32"},
      {"%a: " MASK ", %b: " MASK,
       "%r:2 = orvvec.mask_deintlv %a, %b elem_bits -8 : " MASK ", " MASK
       " -> " MASK ", " MASK,
       "", "'orvvec.mask_deintlv' op elem_bits must be 8, 16, or 32"},
      {"%a: !orvvec.vreg<ui64>, %m: " MASK,
       "%r = orvvec.squeeze %a, %m : <ui64>",
       "vector_uint64_t v0;\norv_ext::orv_squeeze(v0, a0, a1);\n"},
  });
}

} // namespace
