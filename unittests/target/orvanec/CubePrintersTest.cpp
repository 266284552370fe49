//===- CubePrintersTest.cpp - cube multiply, L0C, GM to L1, L1 copies -----===//

#include "PrinterFixture.h"

using namespace mlir;
using ::tolvern::test::PrinterCase;
using ::tolvern::test::PrinterTest;

namespace {

// A row given to `check` holds the function's arguments, the operations of its body, the expected
// text and, for a refusal, an empty text and the diagnostic. Arguments print as a0, a1 and so on
// in the order they are declared, so inserting one in the middle of a list renumbers everything
// after it in the expected text.
class CubePrintersTest : public PrinterTest {};

// Buffers of the cube unit by memory space.
#define GM32 "memref<256xf32>"
#define GM16 "memref<256xf16>"
// The memory space number decides the pointer qualifier in casts: 2 prints as `__cbuf__`, 5 as
// `__cc__`, and 1, written inline further down, as `__ubuf__`. A buffer without a number is GM and
// prints as `__gm__`.
#define L1_16 "memref<256xf16, 2>"
#define L1_32 "memref<256xf32, 2>"
#define L0A "memref<256xf16, 3>"
#define L0B "memref<256xf16, 4>"
#define L0C "memref<256xf32, 5>"

// These fill a0 to a7: accumulator, its offset, the two factors, then four scalars. Whatever a row
// appends starts at a8.
#define MMAD_ARGS                                                            \
  "%c: " L0C ", %o: index, %a: " L0A ", %b: " L0B                            \
  ", %m: i32, %k: i32, %n: i32, %f: i32"
#define MMAD_TYPES ": " L0C ", " L0A ", " L0B

// The flag after the scalars follows `disable_gemv` and is true when that attribute is left out,
// as the fourth row shows. The last two flags are `false, true` in the rows with an initial value
// of true and no bias, and `true, false` in the rows with a bias and an initial value of false.
TEST_F(CubePrintersTest, MatrixMultiplyAccumulate) {
  // In the bias rows the low 32 bits of `xd_bias` hold the accumulator address, masked so that it
  // cannot reach the bias half. The bias offset is scaled to bytes by its element type: with a9 =
  // 3 it adds 12 for f32 and 6 for f16. The braces keep `xd_bias` local, so two multiplies in one
  // function can each declare it.
  check({
      {MMAD_ARGS,
       "orvcube.mmad %c[%o], %a, %b, %m, %k, %n, %f {c_matrix_init_val = "
       "true, disable_gemv = true} " MMAD_TYPES,
       "orv_mmad(a0 + a1, a2, a3, a4, a5, a6, a7, true, false, true);\n"},
      // The scales reach the cube through the MX loads, not the call.
      {MMAD_ARGS ", %sa: memref<1024xi8, 3>, %sb: memref<1024xi8, 4>",
       "orvcube.mmad %c[%o], %a, %b scale(%sa, %sb), %m, %k, %n, %f "
       "{c_matrix_init_val = true, mx_mode = true} " MMAD_TYPES
       ", memref<1024xi8, 3>, memref<1024xi8, 4>",
       "orv_mmad_mx(a0 + a1, a2, a3, a4, a5, a6, a7, true, false, true);\n"},
      // The bias address rides in the high half of the first argument.
      {MMAD_ARGS ", %bias: memref<64xf32, 8>, %bo: index",
       "orvcube.mmad %c[%o], %a, %b bias(%bias[%bo] : memref<64xf32, 8>), "
       "%m, %k, %n, %f {c_matrix_init_val = false, disable_gemv = false} "
       MMAD_TYPES,
       "{\n"
       "    uint64_t xd_bias = (reinterpret_cast<uint64_t>(a0 + a1) & "
       "0xffffffffULL) | (((a8 + a9 * 4) & 0xffffffffULL) << 32);\n"
       "    orv_mmad((__cc__ float*)xd_bias, a2, a3, a4, a5, a6, a7, false, "
       "true, false);\n"
       "}\n"},
      {"%c: memref<256xi32, 5>, %o: index, %a: memref<256xi8, 3>, %b: "
       "memref<256xi8, 4>, %m: i32, %k: i32, %n: i32, %f: i32, %bias: "
       "memref<64xf16, 8>, %bo: index",
       "orvcube.mmad %c[%o], %a, %b bias(%bias[%bo] : memref<64xf16, 8>), "
       "%m, %k, %n, %f {c_matrix_init_val = false} : memref<256xi32, 5>, "
       "memref<256xi8, 3>, memref<256xi8, 4>",
       "{\n"
       "    uint64_t xd_bias = (reinterpret_cast<uint64_t>(a0 + a1) & "
       "0xffffffffULL) | (((a8 + a9 * 2) & 0xffffffffULL) << 32);\n"
       "    orv_mmad((__cc__ int32_t*)xd_bias, a2, a3, a4, a5, a6, a7, true, "
       "true, false);\n"
       "}\n"},
  });
}

// Arguments of an L0C to GM copy: a0 GM, a1, a2 L0C, a3, a4 l2_cache_ctl,
// a5 to a9 the transfer scalars, then `extra`.
#define L0C2GM_ARGS(GM, EXTRA)                                               \
  "%d: " GM ", %do: index, %s: " L0C ", %so: index, %l2: i32, %f5: i32, "    \
  "%f6: i32, %f7: i32, %f8: i32, %f9: i32" EXTRA
// ATTRS is pasted right after an existing attribute, so it must be empty or start with a comma. A
// row that sets ReLU or the layout flags cannot use this macro, because it already fixes `relu_en`
// and `nz2nd_en`.
#define L0C2GM(OPTIONS, ATTRS, GM)                                           \
  "orvcube.copy_l0c2gm %d[%do], %s[%so], %f5, %f6, %f7, %f8, %f9 " OPTIONS  \
  " l2_cache_ctl %l2 {relu_en = false, nz2nd_en = false" ATTRS "} : " GM     \
  ", " L0C
// The scalars are not printed in operand order: a4, the `l2_cache_ctl` value, comes after a8 and
// is followed by a fixed 0 and then a9.
#define GM_CALL(QUANT, TAIL)                                                 \
  "orv_copy_l0c2gm(a0 + a1, a2 + a3, a5, a6, a7, a8, a4, 0, a9, "            \
  "QuantMode_t::" QUANT ", " TAIL ");\n"
// The values after the quantization mode when no option is set. The layout row, which turns on
// ReLU and both layout flags, changes the first, the third and the last of them.
#define PLAIN_TAIL "0, false, false, 0, 0, false, 0, false, false, false, false"
// With a scalar scale this line stands between the scale setter and the copy. With a table it
// stands before the line that configures the table address.
#define FIXPIPE_BARRIER "orv_sync_pipe(PIPE_FIX);\n"

// The quantization mode follows from the element types and the scale: f32 to f32 needs none, f32
// to f16 uses `F322F16`, and a scale other than 1.0 switches to `QF322F16_PRE` with a setter in
// front. The scale is passed as the bit pattern of an f32, so 0.5, which is 0x3F000000, prints as
// 1056964608.
TEST_F(CubePrintersTest, L0cToGmCopies) {
  // In the layout row the row count is rounded up to blocks of 16: a5 = 40 gives (40 + 15) / 16 =
  // 3 blocks, times a8. In the atomic rows the mode is switched on before the copy and off right
  // after it, since it would otherwise stay in force for later copies. The refused rows expect no
  // text at all.
  check({
      {L0C2GM_ARGS(GM32, ""), L0C2GM("", "", GM32),
       GM_CALL("NoQuant", PLAIN_TAIL)},
      {L0C2GM_ARGS(GM16, ""), L0C2GM("", ", deq_scale = 5.0e-01 : f32", GM16),
       "orv_set_l0c_copy_prequant(1056964608u);  // deq scale = "
       "5.000000e-01\n" FIXPIPE_BARRIER GM_CALL("QF322F16_PRE", PLAIN_TAIL)},
      {L0C2GM_ARGS(GM16, ""), L0C2GM("", ", deq_scale = 1.0 : f32", GM16),
       GM_CALL("F322F16", PLAIN_TAIL)},
      // A scale operand that is not a constant is reinterpreted in place.
      {L0C2GM_ARGS(GM16, ", %v: f32"), L0C2GM("deq_scale_val(%v)", "", GM16),
       "orv_set_l0c_copy_prequant(static_cast<uint64_t>(*reinterpret_cast<"
       "uint32_t*>(&a10)));  // deq scale = a10\n" FIXPIPE_BARRIER
           GM_CALL("QF322F16_PRE", PLAIN_TAIL)},
      // Layout set-up: both setters, in this order; ReLU as a digit.
      {L0C2GM_ARGS(GM32, ""),
       "orvcube.copy_l0c2gm %d[%do], %s[%so], %f5, %f6, %f7, %f8, %f9 "
       "l2_cache_ctl %l2 {relu_en = true, nz2nd_en = true, nz2dn_en = true} "
       ": " GM32 ", " L0C,
       "orv_set_l0c2gm_nz2nd(1, 0, 0);\n"
       "orv_set_l0c2gm_nz2nd(1, ((a5 + 15) / 16) * a8, a7);\n"
       "orv_set_l0c2gm_channel_para(1ULL << 48);\n" GM_CALL(
           "NoQuant",
           "1, false, true, 0, 0, false, 0, false, false, false, true")},
      // A raw byte copy: the destination becomes an accumulator pointer and
      // the mode is that of f32 to f32.
      {L0C2GM_ARGS("memref<1024xi8>", ""),
       L0C2GM("", ", velkir.raw_byte_copy", "memref<1024xi8>"),
       "orv_copy_l0c2gm((__gm__ float*)(a0 + a1), a2 + a3, a5, a6, a7, a8, "
       "a4, 0, a9, QuantMode_t::NoQuant, " PLAIN_TAIL ");\n"},
      // Atomic accumulation into i32 uses the helper-library setter.
      {L0C2GM_ARGS("memref<256xi32>", ""),
       L0C2GM("", ", atomic_add = true", "memref<256xi32>"),
       "tolverndsl_92::tolverndsl_set_atomic_add_int32();\n" GM_CALL(
           "NoQuant", PLAIN_TAIL) "orv_set_atomic_none();\n"},
      // A run-time condition writes both branches, even with the property
      // false.
      {L0C2GM_ARGS(GM16, ", %cond: i1"), L0C2GM("atomic_add(%cond)", "", GM16),
       "if (a10) {\n"
       "    orv_set_atomic_add_float16();\n"
       "    " GM_CALL("F322F16", PLAIN_TAIL)
       "    orv_set_atomic_none();\n"
       "} else {\n"
       "    " GM_CALL("F322F16", PLAIN_TAIL)
       "}\n"},
      // Types the int8 setter would silently accumulate as bytes.
      {L0C2GM_ARGS("memref<256xi1>", ""),
       L0C2GM("", ", atomic_add = true", "memref<256xi1>"), "",
       "unsupported GM element type for atomic_add"},
      {L0C2GM_ARGS("memref<256xf64>", ""),
       L0C2GM("", ", atomic_add = true", "memref<256xf64>"), "",
       "unsupported GM element type for atomic_add"},
      {L0C2GM_ARGS("memref<256xindex>", ""),
       L0C2GM("", ", atomic_add = true", "memref<256xindex>"), "",
       "unsupported GM element type for atomic_add"},
      {L0C2GM_ARGS("memref<256xui32>", ""),
       L0C2GM("", ", atomic_add = true", "memref<256xui32>"), "",
       "unsupported GM element type for atomic_add"},
  });
}

// Per-channel tables: staged into fresh FBUF arrays numbered by the table
// counter, or used in place from FBUF.
TEST_F(CubePrintersTest, L0cPerChannelTables) {
  // The L1 table becomes a10 and the FBUF table a11.
  const char *args = L0C2GM_ARGS(GM16, ", %t: memref<64xui64, 2>, %u: "
                                       "memref<64xui64, 10>");
  // Three copies in one body: the first two use the same L1 table, the third the table that
  // already lies in FBUF.
  std::string body =
      std::string(L0C2GM("deq_scale(%t : memref<64xui64, 2>)", "", GM16)) +
      "\n" + L0C2GM("deq_scale(%t : memref<64xui64, 2>)", "", GM16) + "\n" +
      L0C2GM("deq_scale(%u : memref<64xui64, 10>)", "", GM16);
  // The output is read only if printing succeeded.
  ASSERT_TRUE(run(args, body));
  // The table holds 64 values of 8 bytes, 512 in all, which is 8 units of 64 bytes and explains
  // the 8 in the copy. The configuration takes the address shifted right by 7, and the alignment
  // to 128 bytes ensures that no address bits are lost by it.
  auto staged = [](const char *k) {
    return std::string("__fbuf__ uint64_t fb_deq_") + k +
           "[64] __attribute__((aligned(128)));\norv_copy_l12fb(fb_deq_" + k +
           ", a10, 1, 8, 0, 0);\n" FIXPIPE_BARRIER
           "orv_set_l0c2gm_config(0, ((uint64_t)fb_deq_" +
           k + " >> 7), false);\n" GM_CALL("VQF322F16_PRE", PLAIN_TAIL);
  };
  // The second copy stages the same table again under a new number, because staged arrays are not
  // shared between copies. The third declares no array but still expects the barrier before its
  // configuration line.
  EXPECT_EQ(out(), staged("0") + staged("1") +
                       FIXPIPE_BARRIER
                       "orv_set_l0c2gm_config(0, ((uint64_t)a11 >> 7), "
                       "false);\n" GM_CALL("VQF322F16_PRE", PLAIN_TAIL));
  // Only staged tables take a number, so three copies leave the counter at 2.
  EXPECT_EQ(emitter.fbTableCounter, 2u);

  // Tables without a byte size are refused before any set-up line, and the
  // counter stays.
  for (const char *table :
       {"memref<?xui64, 2>", "memref<64x!velkir.int4x2, 2>"}) {
    SCOPED_TRACE(table);
    // Clears the output and the errors of the previous run and takes the counter back to 0, which
    // the last check in the loop depends on.
    reset();
    std::string tableArgs =
        std::string(L0C2GM_ARGS(GM16, ", %t: ")) + table + ", %n: i1";
    // `nz2nd_en` is true here so that the copy would have layout set-up lines to print; the empty
    // output then shows that the table is checked before them.
    std::string copy =
        "orvcube.copy_l0c2gm %d[%do], %s[%so], %f5, %f6, %f7, %f8, %f9 "
        "deq_scale(%t : " +
        std::string(table) +
        ") l2_cache_ctl %l2 {relu_en = false, nz2nd_en = true} : " GM16
        ", " L0C;
    EXPECT_FALSE(run(tableArgs, copy));
    EXPECT_EQ(out(), "");
    // Ends the test unless there is exactly one error, because the next line reads the first
    // entry.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "per-channel dequantization table has no static "
                         "byte size (a memref of static shape with "
                         "byte-sized elements is required)");
    EXPECT_EQ(emitter.fbTableCounter, 0u);
  }
}

// A scale operand produced by a float constant is folded like the
// property.
TEST_F(CubePrintersTest, L0cFoldedScaleOperand) {
  // The constant is 0.25, whose f32 bit pattern 0x3E800000 is 1048576000. If it were not folded,
  // the setter would take a reinterpreted variable as in the operand row of the GM copies.
  ASSERT_TRUE(run(L0C2GM_ARGS(GM16, ""),
                  "%v = arith.constant 2.5e-01 : f32\n" +
                      std::string(L0C2GM("deq_scale_val(%v)", "", GM16))));
  // The lines are searched for and not compared with the whole output, so it does not matter what
  // the constant itself prints.
  EXPECT_NE(out().find("orv_set_l0c_copy_prequant(1048576000u);  // deq "
                       "scale = 2.500000e-01\n" FIXPIPE_BARRIER GM_CALL(
                           "QF322F16_PRE", PLAIN_TAIL)),
            std::string::npos)
      << out();
}

// Going from f32 to f16 uses the same quantization mode for UB and L1 as for GM. The L1 form is a
// call into the helper library, whereas the UB form is a direct one.
TEST_F(CubePrintersTest, L0cToUbAndL1Copies) {
  // There is no `l2_cache_ctl` operand here, so the scalars start at a4, one earlier than in the
  // GM copies. The layout setter uses the same roles under shifted names: a4 rounded up to blocks
  // of 16, times a7, then a6. In the UB row the cast applies to a0 before a1 is added, so the
  // offset counts f16 elements.
  check({
      {"%d: memref<256xf16, 1>, %do: index, %s: " L0C
       ", %so: index, %f4: i32, %f5: i32, %f6: i32, %f7: i32, %f8: i32, %sb: "
       "i32",
       "orvcube.copy_l0c2ub %d[%do], %s[%so], %f4, %f5, %f6, %f7, %f8 "
       "sub_block_id %sb {relu_en = false, nz2nd_en = false, dual_dst_ctl = "
       "-1 : i32} : memref<256xf16, 1>, " L0C,
       "orv_copy_l0c2ub((__ubuf__ half*)a0 + a1, a2 + a3, a4, a5, a6, a7, "
       "-1, static_cast<bool>(a9), 0, a8, QuantMode_t::F322F16, " PLAIN_TAIL
       ");\n"},
      {"%d: " L1_32 ", %do: index, %s: " L0C
       ", %so: index, %f4: i32, %f5: i32, %f6: i32, %f7: i32, %f8: i32",
       "orvcube.copy_l0c2l1 %d[%do], %s[%so], %f4, %f5, %f6, %f7, %f8 "
       "{relu_en = false} : " L1_32 ", " L0C,
       "tolverndsl_92::tolverndsl_copy_l0c2l1((__cbuf__ float*)(a0 + a1), a2 "
       "+ a3, a4, a5, a6, a7, 0, a8, QuantMode_t::NoQuant, 0, true, false, "
       "0, 0, false, 0, false, false);\n"},
      // The L1 copy's layout set-up takes transfer scalars a, c and d.
      {"%d: " L1_16 ", %do: index, %s: " L0C
       ", %so: index, %f4: i32, %f5: i32, %f6: i32, %f7: i32, %f8: i32",
       "orvcube.copy_l0c2l1 %d[%do], %s[%so], %f4, %f5, %f6, %f7, %f8 "
       "{relu_en = true, nz2dn_en = true} : " L1_16 ", " L0C,
       "orv_set_l0c2gm_nz2nd(1, ((a4 + 15) / 16) * a7, a6);\n"
       "orv_set_l0c2gm_channel_para(1ULL << 48);\n"
       "tolverndsl_92::tolverndsl_copy_l0c2l1((__cbuf__ half*)(a0 + a1), a2 "
       "+ a3, a4, a5, a6, a7, 0, a8, QuantMode_t::F322F16, 1, false, false, "
       "0, 0, false, 0, false, false);\n"},
  });
}

// A source offset written "0" is dropped from the GM and UB copies but kept
// in the L1 copy.
TEST_F(CubePrintersTest, L0cZeroSourceOffset) {
  // The source offset is a constant and not an argument, which moves the later names down by one:
  // a3 is `l2_cache_ctl`, a4 to a8 are the scalars and a9 is the L1 buffer. Both copies share the
  // destination offset a1.
  ASSERT_TRUE(run("%d: " GM32 ", %do: index, %s: " L0C
                  ", %l2: i32, %f5: i32, %f6: i32, %f7: i32, %f8: i32, %f9: "
                  "i32, %l: " L1_32,
                  "%z = arith.constant 0 : index\n"
                  "orvcube.copy_l0c2gm %d[%do], %s[%z], %f5, %f6, %f7, %f8, "
                  "%f9 l2_cache_ctl %l2 {relu_en = false, nz2nd_en = false} "
                  ": " GM32 ", " L0C "\n"
                  "orvcube.copy_l0c2l1 %l[%do], %s[%z], %f5, %f6, %f7, %f8, "
                  "%f9 {relu_en = false} : " L1_32 ", " L0C));
  // The comma directly after a2 is what shows that no offset was added.
  EXPECT_NE(out().find("orv_copy_l0c2gm(a0 + a1, a2, "), std::string::npos)
      << out();
  EXPECT_NE(out().find("(__cbuf__ float*)(a9 + a1), a2 + 0, "),
            std::string::npos)
      << out();
}

// GM to L1: a0 L1, a1, a2 GM, a3, a4 l2_cache_ctl, a5 to a10 transfer
// scalars, operand 11 last.
#define GM2L1_ARGS(L1, GM)                                                   \
  "%d: " L1 ", %do: index, %s: " GM ", %so: index, %l2: i32, %f5: i32, "     \
  "%f6: i32, %f7: i64, %f8: i32, %f9: i64, %f10: i64"
// F11 is an SSA name and not a fixed argument, so that a row can pass either a constant zero or a
// run-time value; the printer treats the two differently.
#define GM2L1(F11, ATTRS, L1, GM)                                            \
  "orvcube.copy_gm2l1 %d[%do], %s[%so], %f5, %f6, %f7, %f8, %f9, %f10, " F11 \
  " l2_cache_ctl %l2 " ATTRS " : " L1 ", " GM

// Operand 11 sets the field at bit 32. A constant zero asks for a derived count, a5 rounded up to
// a multiple of 16, so a5 = 20 gives 32; MX scale data takes a5 unrounded. A named value, a11, is
// used directly.
TEST_F(CubePrintersTest, GmToL1Copies) {
  // The parameter word has four fields of 16 bits: a8 at bit 0, `dst_n_stride` at 16, the count at
  // 32 and a10 at 48. They are joined without masks, so each value has to stay below 65536. The
  // stride is 1 unless the attribute says otherwise, as the first row does with 0. The final flag
  // of the call follows `smallc0_en`.
  check({
      {GM2L1_ARGS(L1_16, GM16),
       "%z = arith.constant 0 : i32\n" GM2L1(
           "%z", "{nd2nz = true, dst_n_stride = 0 : i32}", L1_16, GM16),
       "set_mte2_nz_para(((uint64_t)(a10) << 48) | ((uint64_t)(((a5 + 15) / "
       "16) * 16) << 32) | ((uint64_t)(0) << 16) | (uint64_t)(a8));\n"
       "orv_copy_gm2l1_nd2nz(a0 + a1, a2 + a3, a7, a4, a5, a6, a9, false);\n"},
      // MX scale data: halfword pointers, the count field kept as it is.
      {GM2L1_ARGS(L1_16, GM16),
       "%z = arith.constant 0 : i32\n" GM2L1(
           "%z", "{dn2nz = true, mx_scale = true, smallc0_en = true}", L1_16,
           GM16),
       "set_mte2_nz_para(((uint64_t)(a10) << 48) | ((uint64_t)(a5) << 32) | "
       "((uint64_t)(1) << 16) | (uint64_t)(a8));\n"
       "orv_copy_gm2l1_dn2nz((__cbuf__ int16_t*)(a0 + a1), (__gm__ "
       "int16_t*)(a2 + a3), a7, a4, a5, a6, a9, true);\n"},
      // A named operand 11 fills the field; ND wins over DN.
      {GM2L1_ARGS(L1_16, GM16) ", %c: i32",
       GM2L1("%c", "{nd2nz = true, dn2nz = true}", L1_16, GM16),
       "set_mte2_nz_para(((uint64_t)(a10) << 48) | ((uint64_t)(a11) << 32) | "
       "((uint64_t)(1) << 16) | (uint64_t)(a8));\n"
       "orv_copy_gm2l1_nd2nz(a0 + a1, a2 + a3, a7, a4, a5, a6, a9, false);\n"},
      // Packed 4-bit elements: byte offsets, so an offset that may start
      // inside a byte is refused (the byte forms: cube-sub-byte-offsets.mlir).
      {GM2L1_ARGS("memref<256x!velkir.fp4x2_e2m1, 2>",
                  "memref<256x!velkir.fp4x2_e2m1>") ", %c: i32",
       GM2L1("%c", "{nd2nz = true}", "memref<256x!velkir.fp4x2_e2m1, 2>",
             "memref<256x!velkir.fp4x2_e2m1>"),
       "",
       "'orvcube.copy_gm2l1' op destination offset a1 of 4-bit elements is "
       "not shown to start on a byte; compute it as a multiple of 2 "
       "elements"},
      // 8-bit floats are copied as bytes with their offsets unchanged.
      {GM2L1_ARGS("memref<256xf8E4M3FN, 2>",
                  "memref<256xf8E4M3FN>") ", %c: i32",
       GM2L1("%c", "{nd2nz = true}", "memref<256xf8E4M3FN, 2>",
             "memref<256xf8E4M3FN>"),
       "set_mte2_nz_para(((uint64_t)(a10) << 48) | ((uint64_t)(a11) << 32) | "
       "((uint64_t)(1) << 16) | (uint64_t)(a8));\n"
       "orv_copy_gm2l1_nd2nz((__cbuf__ int8_t*)(a0 + a1), (__gm__ int8_t*)(a2 "
       "+ a3), a7, a4, a5, a6, a9, false);\n"},
  });
}

// Bursts: a0 L1, a1, a2 GM, a3, a4 l2_cache_ctl, a5 to a8 burst scalars,
// a9 the pad, a10 and a11 the paddings (a12, a13 repeat and stride).
#define BURST_ARGS(L1, GM, PAD)                                              \
  "%d: " L1 ", %do: index, %s: " GM ", %so: index, %l2: i32, %f5: i32, "     \
  "%f6: i32, %f7: i64, %f8: i32, %p: " PAD ", %lp: i32, %rp: i32"
// The pad and its type are parameters because the printed pad line depends on whether the pad is a
// constant and on its width.
#define BURST(PAD, PADTYPE, L1, GM)                                          \
  "orvcube.copy_gm2l1_burst %d[%do], %s[%so], %f5, %f6, %f7, %f8 "           \
  "l2_cache_ctl %l2 pad_value " PAD " : " PADTYPE                            \
  " left_padding %lp right_padding %rp : " L1 ", " GM
// Same operands as the single burst plus a repeat count and a stride, which need the two arguments
// that `LOOP_ARGS` adds.
#define BURST_LOOP(PAD, PADTYPE, L1, GM)                                     \
  "orvcube.copy_gm2l1_burst_loop %d[%do], %s[%so], %f5, %f6, %f7, %f8 "      \
  "repeat %r stride %st l2_cache_ctl %l2 pad_value " PAD " : " PADTYPE       \
  " left_padding %lp right_padding %rp : " L1 ", " GM
// The rest of the call after the two pointers. The paddings a10 and a11 come before a4, the cache
// control, and the burst scalars a7 and a8 come last. It opens with a comma, so a row pastes it
// straight after the source pointer.
#define ALIGN_TAIL ", a5, a6, a10, a11, false, a4, a7, a8);\n"
#define PAD_ERROR "unsupported GM->L1 pad-value element type"

// A run-time pad is first stored in a variable and then read back through an unsigned type of the
// same width. An f16 pad of 1.0 is therefore passed as its bits, 0x3C00 or 15360, and not as the
// number 1.
TEST_F(CubePrintersTest, GmToL1Bursts) {
  // In the accepted 4-bit row the element offsets are halved with rounding up: 8 becomes (8 + 1) /
  // 2 = 4 bytes and 32 becomes 16. Both are constant and even, which shows that they start on a
  // byte; the next row uses the unknown a1 and is refused. The i64 rows add the offset before the
  // cast to `uint32_t`, so it still counts 64-bit elements.
  check({
      // A pad that is not a constant passes its bit pattern.
      {BURST_ARGS(L1_16, GM16, "f16"), BURST("%p", "f16", L1_16, GM16),
       "half gm2l1_pad0 = static_cast<half>(a9);\n"
       "orv_set_gm2l1_pad(static_cast<uint32_t>(*reinterpret_cast<uint16_t*>"
       "(&gm2l1_pad0)));\n"
       "orv_copy_gm2l1_align(a0 + a1, a2 + a3" ALIGN_TAIL},
      {BURST_ARGS("memref<256xi16, 2>", "memref<256xi16>", "i16"),
       "%z = arith.constant 0 : i16\n" BURST("%z", "i16", "memref<256xi16, 2>",
                                             "memref<256xi16>"),
       "orv_set_gm2l1_pad(static_cast<uint32_t>(0u));\n"
       "orv_copy_gm2l1_align(a0 + a1, a2 + a3" ALIGN_TAIL},
      {BURST_ARGS("memref<256xi8, 2>", "memref<256xi8>", "i8"),
       "%z = arith.constant -1 : i8\n" BURST("%z", "i8", "memref<256xi8, 2>",
                                             "memref<256xi8>"),
       "orv_set_gm2l1_pad(static_cast<uint32_t>(-1u));\n"
       "orv_copy_gm2l1_align((__cbuf__ uint8_t*)(a0 + a1), (__gm__ "
       "uint8_t*)(a2 + a3)" ALIGN_TAIL},
      // 4-bit elements: byte pointers at byte offsets, which must start on
      // a byte.
      {BURST_ARGS("memref<256x!velkir.int4x2, 2>",
                  "memref<256x!velkir.int4x2>", "i8"),
       "%c8 = arith.constant 8 : index\n"
       "%c32 = arith.constant 32 : index\n"
       "orvcube.copy_gm2l1_burst %d[%c8], %s[%c32], %f5, %f6, %f7, %f8 "
       "l2_cache_ctl %l2 pad_value %p : i8 left_padding %lp right_padding %rp "
       ": memref<256x!velkir.int4x2, 2>, memref<256x!velkir.int4x2>",
       "uint8_t gm2l1_pad0 = static_cast<uint8_t>(a9);\n"
       "orv_set_gm2l1_pad(static_cast<uint32_t>(gm2l1_pad0));\n"
       "orv_copy_gm2l1_align((__cbuf__ uint8_t*)(a0 + ((8) + 1) / 2), (__gm__ "
       "uint8_t*)(a2 + ((32) + 1) / 2)" ALIGN_TAIL},
      {BURST_ARGS("memref<256x!velkir.int4x2, 2>",
                  "memref<256x!velkir.int4x2>", "i8"),
       BURST("%p", "i8", "memref<256x!velkir.int4x2, 2>",
             "memref<256x!velkir.int4x2>"),
       "",
       "'orvcube.copy_gm2l1_burst' op destination offset a1 of 4-bit "
       "elements is not shown to start on a byte; compute it as a multiple "
       "of 2 elements"},
      {BURST_ARGS("memref<256xi64, 2>", "memref<256xi64>", "i64"),
       "%z = arith.constant 0 : i64\n" BURST("%z", "i64", "memref<256xi64, 2>",
                                             "memref<256xi64>"),
       "orv_set_gm2l1_pad(static_cast<uint32_t>(0));\n"
       "orv_copy_gm2l1_align((__cbuf__ uint32_t*)(a0 + a1), (__gm__ "
       "uint32_t*)(a2 + a3)" ALIGN_TAIL},
      // 64-bit elements pad with zeros only.
      {BURST_ARGS("memref<256xi64, 2>", "memref<256xi64>", "i64"),
       "%z = arith.constant 7 : i64\n" BURST("%z", "i64", "memref<256xi64, 2>",
                                             "memref<256xi64>"),
       "", PAD_ERROR},
      {BURST_ARGS("memref<256xi64, 2>", "memref<256xi64>", "i64"),
       BURST("%p", "i64", "memref<256xi64, 2>", "memref<256xi64>"), "",
       PAD_ERROR},
      {BURST_ARGS("memref<256xi1, 2>", "memref<256xi1>", "i8"),
       BURST("%p", "i8", "memref<256xi1, 2>", "memref<256xi1>"), "",
       PAD_ERROR},
  });
}

// The repeat count becomes a12 and the stride a13.
#define LOOP_ARGS(L1, GM, PAD) BURST_ARGS(L1, GM, PAD) ", %r: i32, %st: i64"

// The int4x2 type is refused here although the single burst accepts it, so the two printers do not
// share one list of pad types.
TEST_F(CubePrintersTest, GmToL1BurstLoops) {
  // The loop settings are written before the copy and put back to sizes of 1 and strides of 0
  // after it. Without that last part a following aligned copy would inherit the repeat a12 and the
  // stride a13.
  check({
      {LOOP_ARGS("memref<256xi8, 2>", "memref<256xi8>", "i8"),
       BURST_LOOP("%p", "i8", "memref<256xi8, 2>", "memref<256xi8>"),
       "int8_t gm2l1_pad0 = static_cast<int8_t>(a9);\n"
       "orv_set_gm2l1_pad(static_cast<uint32_t>(*reinterpret_cast<uint8_t*>"
       "(&gm2l1_pad0)));\n"
       "orv_set_gm2l1_loop_size(a12, 1);\n"
       "orv_set_gm2l1_loop1_stride(0, a13);\n"
       "orv_set_gm2l1_loop2_stride(0, 0);\n"
       "orv_copy_gm2l1_align((__cbuf__ uint8_t*)(a0 + a1), (__gm__ "
       "uint8_t*)(a2 + a3)" ALIGN_TAIL
       "orv_set_gm2l1_loop_size(1, 1);\n"
       "orv_set_gm2l1_loop1_stride(0, 0);\n"
       "orv_set_gm2l1_loop2_stride(0, 0);\n"},
      // Storage element types have no pad form here.
      {LOOP_ARGS("memref<256x!velkir.fp8_e8m0, 2>",
                 "memref<256x!velkir.fp8_e8m0>", "i8"),
       BURST_LOOP("%p", "i8", "memref<256x!velkir.fp8_e8m0, 2>",
                  "memref<256x!velkir.fp8_e8m0>"),
       "", PAD_ERROR},
      {LOOP_ARGS("memref<256x!velkir.int4x2, 2>",
                 "memref<256x!velkir.int4x2>", "i8"),
       BURST_LOOP("%p", "i8", "memref<256x!velkir.int4x2, 2>",
                  "memref<256x!velkir.int4x2>"),
       "", PAD_ERROR},
  });
}

// The high-dimension copy takes constant operands as literals, so 1, 2 and 0 appear in the call
// and the run-time scalars are a4 and a5. Its pad of -1 is printed as the unsigned 32-bit value
// 4294967295.
TEST_F(CubePrintersTest, HighDimCopyAndFill) {
  // The fill configuration packs three scalars: a3 at bit 0, a4 at bit 16 and a5 at bit 32. With
  // 1, 2 and 3 the word is 3 * 2^32 + 2 * 2^16 + 1 = 12885032961. The cast on the fill value
  // follows the type of the value, the cast on the pointer that of the buffer, so an i1 buffer is
  // filled through `int16_t` pointers with a bf16 value.
  check({
      {"%d: " L1_16 ", %do: index, %s: " GM16 ", %so: index, %f7: i64, %f8: "
       "i32",
       "%nb = arith.constant 1 : i32\n%lb = arith.constant 2 : i32\n"
       "%pm = arith.constant 0 : i32\n"
       "orvcube.copy_gm2l1_highdim %d[%do], %s[%so], %nb, %lb, %pm, %f7, %f8 "
       "{pad_value = -1 : i32} : " L1_16 ", " GM16,
       "orv_set_gm2l1_pad(static_cast<uint32_t>(4294967295u));\n"
       "orv_copy_gm2l1((__cbuf__ void*)(a0 + a1), (__gm__ void*)(a2 + a3), "
       "1, 2, 0, a4, a5);\n"},
      {"%d: " L1_32 ", %o: index, %v: i32, %x: i32, %y: i32, %z: i32",
       "orvcube.fill_l1 %d[%o], %v, %x, %y, %z {sync = true} : " L1_32
       ", i32",
       "orv_fill_l1_sync((__cbuf__ float*)(a0 + a1), (uint32_t)a2, "
       "orv_fill_value_config{.config = ((uint64_t)(a5) << 32) | "
       "((uint64_t)(a4) << 16) | (uint64_t)(a3)});\n"},
      {"%d: memref<256xi1, 2>, %o: index, %v: bf16, %x: i32, %y: i32, %z: "
       "i32",
       "orvcube.fill_l1 %d[%o], %v, %x, %y, %z : memref<256xi1, 2>, bf16",
       "orv_fill_l1((__cbuf__ int16_t*)(a0 + a1), (bfloat16_t)a2, "
       "orv_fill_value_config{.config = ((uint64_t)(a5) << 32) | "
       "((uint64_t)(a4) << 16) | (uint64_t)(a3)});\n"},
  });
}

// L1 outbound: a0 destination, a1, a2 L1 source, a3, then scalars.
#define L1_ARGS(DST, SRC, N)                                                 \
  "%d: " DST ", %do: index, %s: " SRC ", %so: index" N
// Six scalars for the loads into L0A and L0B, which become a4 to a9. The leading comma joins them
// to the buffer arguments.
#define SIX ", %f4: i32, %f5: i32, %f6: i32, %f7: i32, %f8: i32, %f9: i32"
// Starts and ends with a space, so it can follow the operation name directly.
#define SIX_OPS " %d[%do], %s[%so], %f4, %f5, %f6, %f7, %f8, %f9 "

// The function name is chosen from the memory spaces, the element type and the attributes. An MX
// area wins over `transpose`, and so does the repeat attribute, which leaves a5, a7, a8 and a9 of
// the six scalars in the call.
TEST_F(CubePrintersTest, L1OutboundCopies) {
  // In the raw byte row the casts apply before the offsets are added, so a1 = 4 moves four bytes
  // and not four f16 elements. The bias rows scale only the destination offset: a1 = 3 becomes 12
  // bytes for f32, while the source keeps counting elements. `copy_l12fb_size` turns a byte count
  // into units of 64, so 512 gives 8, and with `sync` adds a barrier after the copy.
  check({
      {L1_ARGS(GM16, L1_16, ", %f4: i32, %f5: i32, %f6: i32, %f7: i32"),
       "orvcube.copy_l12gm %d[%do], %s[%so], %f4, %f5, %f6, %f7 : " GM16
       ", " L1_16,
       "orv_copy_l12gm(a0 + a1, a2 + a3, a4, a5, a6, a7);\n"},
      {L1_ARGS(GM16, L1_16, ", %f4: i32, %f5: i32, %f6: i32, %f7: i32"),
       "orvcube.copy_l12gm %d[%do], %s[%so], %f4, %f5, %f6, %f7 "
       "{velkir.raw_byte_copy} : " GM16 ", " L1_16,
       "orv_copy_l12gm((__gm__ int8_t*)a0 + a1, (__cbuf__ int8_t*)a2 + a3, "
       "a4, a5, a6, a7);\n"},
      {L1_ARGS(L0A, L1_16, SIX),
       "orvcube.copy_l12l0a" SIX_OPS "{transpose = true} : " L0A ", " L1_16,
       "orv_copy_l12l0a_transpose(a0 + a1, a2 + a3, a4, a5, a6, a7, a8, "
       "a9);\n"},
      // Packed source elements: byte offsets, so an offset that may start
      // inside a byte is refused (the byte forms: cube-sub-byte-offsets.mlir).
      {L1_ARGS("memref<256x!velkir.fp4x2_e2m1, 3>",
               "memref<256x!velkir.fp4x2_e2m1, 2>", SIX),
       "orvcube.copy_l12l0a" SIX_OPS
       ": memref<256x!velkir.fp4x2_e2m1, 3>, memref<256x!velkir.fp4x2_e2m1, "
       "2>",
       "",
       "'orvcube.copy_l12l0a' op destination offset a1 of 4-bit elements "
       "is not shown to start on a byte; compute it as a multiple of 2 "
       "elements"},
      // MX scale areas: no destination offset, whatever `transpose` says.
      {L1_ARGS("memref<64x!velkir.fp8_e8m0, 6>",
               "memref<64x!velkir.fp8_e8m0, 2>", SIX),
       "orvcube.copy_l12l0a" SIX_OPS
       "{transpose = true} : memref<64x!velkir.fp8_e8m0, 6>, "
       "memref<64x!velkir.fp8_e8m0, 2>",
       "orv_copy_l12l0a_mx(a0, (__cbuf__ fp8_e8m0_t*)(a2 + a3), a4, a5, a6, "
       "a7, a8, a9);\n"},
      {L1_ARGS("memref<64x!velkir.fp8_e8m0, 7>",
               "memref<64x!velkir.fp8_e8m0, 2>", SIX),
       "orvcube.copy_l12l0b" SIX_OPS
       "{velkir.l1_l0b_transpose_repeat} : memref<64x!velkir.fp8_e8m0, 7>, "
       "memref<64x!velkir.fp8_e8m0, 2>",
       "orv_copy_l12l0b_mx(a0, (__cbuf__ fp8_e8m0_t*)(a2 + a3), a4, a5, a6, "
       "a7, a8, a9);\n"},
      // The repeat form wins over `transpose` and drops operands 4 and 6.
      {L1_ARGS(L0B, L1_16, SIX),
       "orvcube.copy_l12l0b" SIX_OPS
       "{transpose = true, velkir.l1_l0b_transpose_repeat} : " L0B ", " L1_16,
       "orv_copy_l12l0b_trans(a0 + a1, a2 + a3, a5, a7, a8, a9, "
       "static_cast<uint16_t>(0), 0);\n"},
      {L1_ARGS(L0B, L1_16, SIX),
       "orvcube.copy_l12l0b" SIX_OPS ": " L0B ", " L1_16,
       "orv_copy_l12l0b(a0 + a1, a2 + a3, a4, a5, a6, a7, a8, a9);\n"},
      {L1_ARGS(L0B, L1_16, SIX),
       "orvcube.copy_l12l0b_trans" SIX_OPS ": " L0B ", " L1_16,
       "orv_copy_l12l0b_trans(a0 + a1, a2 + a3, a4, a5, a6, a7, "
       "static_cast<uint16_t>(a8), static_cast<uint16_t>(a9));\n"},
      {L1_ARGS("memref<256x!velkir.fp4x2_e2m1, 4>",
               "memref<256x!velkir.fp4x2_e2m1, 2>", SIX),
       "orvcube.copy_l12l0b_trans" SIX_OPS
       ": memref<256x!velkir.fp4x2_e2m1, 4>, memref<256x!velkir.fp4x2_e2m1, "
       "2>",
       "",
       "'orvcube.copy_l12l0b_trans' op destination offset a1 of 4-bit "
       "elements is not shown to start on a byte; compute it as a multiple "
       "of 2 elements"},
      // The destination offset counts bias elements: scaled to bytes.
      {L1_ARGS("memref<64xf32, 8>", L1_16, ""),
       "%z = arith.constant 0 : i32\n%one = arith.constant 1 : i32\n"
       "%two = arith.constant 2 : i32\n"
       "orvcube.copy_l12bt %d[%do], %s[%so], %one, %one, %two, %z, %z : "
       "memref<64xf32, 8>, " L1_16,
       "orv_copy_l12bt(a0 + a1 * 4, a2 + a3, 1, 1, 2, 0, 0);\n"},
      {L1_ARGS("memref<64xf32, 8>", L1_32, ", %n: i32"),
       "orvcube.copy_l12bt_size %d[%do], %s[%so], %n : memref<64xf32, 8>, "
       L1_32,
       "orv_copy_l12bt(a0 + a1 * 4, a2 + a3, a4);\n"},
      {L1_ARGS("memref<64xui64, 10>", "memref<64xui64, 2>",
               ", %f4: i32, %f5: i32, %f6: i32, %f7: i32"),
       "orvcube.copy_l12fb %d[%do], %s[%so], %f4, %f5, %f6, %f7 : "
       "memref<64xui64, 10>, memref<64xui64, 2>",
       "orv_copy_l12fb(a0 + a1, a2 + a3, a4, a5, a6, a7);\n"},
      {L1_ARGS("memref<64xui64, 10>", "memref<64xui64, 2>", ", %n: i32"),
       "orvcube.copy_l12fb_size %d[%do], %s[%so], %n : memref<64xui64, 10>, "
       "memref<64xui64, 2>\n"
       "orvcube.copy_l12fb_size %d[%do], %s[%so], %n {sync = true} : "
       "memref<64xui64, 10>, memref<64xui64, 2>",
       "orv_copy_l12fb(a0 + a1, a2 + a3, 1, (a4 / 64), 0, 0);\n"
       "orv_copy_l12fb(a0 + a1, a2 + a3, 1, (a4 / 64), 0, 0);\n"
       "orv_sync_pipe(PIPE_FIX);\n"},
      {L1_ARGS("memref<256xf16, 1>", L1_16,
               ", %f4: i32, %f5: i32, %f6: i32, %f7: i32, %f8: i32"),
       "orvcube.copy_l12ub %d[%do], %s[%so], %f4, %f5, %f6, %f7, %f8 : "
       "memref<256xf16, 1>, " L1_16,
       "orv_copy_l12ub(a0 + a1, a2 + a3, static_cast<bool>(a4), a5, a6, a7, "
       "a8);\n"},
  });
}

// The element size of the bias buffer scales its offset whatever the
// source; an f16 bias table (which the verifier does not admit as a copy
// destination today) counts two bytes.
TEST_F(CubePrintersTest, HalfBiasTableOffset) {
  // Parsed here and not through `run`, because verification has to be switched off for this
  // destination type.
  owned = parseSourceString<ModuleOp>(
      "func.func @t(%d: memref<64xf16, 8>, %do: index, %s: " L1_16
      ", %so: index, %f4: i32, %f5: i32, %f6: i32, %f7: i32, %f8: i32) {\n"
      "  orvcube.copy_l12bt %d[%do], %s[%so], %f4, %f5, %f6, %f7, %f8 : "
      "memref<64xf16, 8>, " L1_16 "\n  return\n}\n",
      ParserConfig(&ctx, /*verifyAfterParse=*/false));
  // A parse failure leaves no module, and the function lookup below needs one.
  ASSERT_TRUE(owned);
  // The operation is printed without its function, so the nine arguments must be given their names
  // by hand, in order.
  bindArguments("t", {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"});
  // Emits just the first operation of the first block, the copy itself; the `return` after it is
  // not printed.
  ASSERT_TRUE(emitter.emitDeviceOp(&func("t").getBody().front().front()));
  // With a1 = 3 the offset is 6 bytes, against 12 for the f32 tables in the test above.
  EXPECT_EQ(out(), "orv_copy_l12bt(a0 + a1 * 2, a2 + a3, a4, a5, a6, a7, "
                   "a8);\n");
}

// A filter dimension is printed in two parts, the low 8 bits as a number and a flag for the value
// 256. A width of 300 gives 44 and true, since 300 - 256 = 44; a height of 3 gives 3 and false.
TEST_F(CubePrintersTest, ImageToColumnLoad) {
  // The ten scalars are a4 to a13: the six of the shared macro, then four more.
  const char *args = L1_ARGS(L0A, L1_16, SIX ", %f10: i32, %f11: i32, %f12: "
                                             "i32, %f13: i32");
  // The strides and dilations all have different values, so that a swap of height and width would
  // show in the output.
  auto body = [](const char *filters) {
    return std::string("orvcube.copy_l13d_l0a %d[%do], %s[%so], %f4, %f5, "
                       "%f6, %f7, %f8, %f9, %f10, %f11, %f12, %f13 {stride_h "
                       "= 1 : i32, stride_w = 2 : i32, dilation_h = 4 : i32, "
                       "dilation_w = 5 : i32, ") +
           filters + "} : " L0A ", " L1_16;
  };
  // Width comes before height throughout: stride 2 then 1, dilation 5 then 4. The repeat stride is
  // a11 rounded up to blocks of 16, so a11 = 20 gives 2. The braces keep `pad_list` local to this
  // load.
  auto block = [](const char *filterArgs) {
    return std::string(
               "{\n"
               "    uint8_t pad_list[4] = {static_cast<uint8_t>(a6), "
               "static_cast<uint8_t>(a7), static_cast<uint8_t>(a8), "
               "static_cast<uint8_t>(a9)};\n"
               "    OrvaneC::Load3DSetFMatrixCal(static_cast<uint16_t>(a4), "
               "static_cast<uint16_t>(a5), pad_list);\n"
               "    OrvaneC::SetLoadDataRepeatWithStride(OrvaneC::"
               "LoadDataRepeatParamWithStride(0, 1, 0, "
               "static_cast<uint16_t>((a11 + 15) / 16)));\n"
               "    orv_copy_l12l0a(a0 + a1, a2 + a3, a10, a11, 0, a12, 2, "
               "1, ") +
           filterArgs + ", false, false, a13);\n}\n";
  };
  ASSERT_TRUE(run(args, body("filter_h = 3 : i32, filter_w = 300 : i32")));
  EXPECT_EQ(out(), block("44, 3, 5, 4, true, false"));
  // Clears the text of the first run, which would otherwise still stand in front of the second
  // block.
  reset();
  // These are the two values around the limit: 256 gives 0 with its flag set, 255 still fits into
  // 8 bits and leaves the flag clear.
  ASSERT_TRUE(run(args, body("filter_h = 256 : i32, filter_w = 255 : i32")));
  EXPECT_EQ(out(), block("255, 0, 5, 4, false, true"));
}

} // namespace
