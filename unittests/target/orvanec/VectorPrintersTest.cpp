//===- VectorPrintersTest.cpp - vector memory, binary and copy printers ---===//

#include "PrinterFixture.h"

using namespace mlir;
using ::tolvern::test::PrinterCase;
using ::tolvern::test::PrinterTest;

namespace {

// Feeds small pieces of orvvec IR to the C++ printer and compares the emitted text, character for
// character in most places, or the error it reports. Table tests hand rows to check(), where a row
// holds the function arguments, the body, the expected text and, for rejected input, the expected
// message. Tests that need more than one comparison call run() first and then read out() and
// errors. Arguments print as a0, a1 and so on by their position in the argument list, while
// results take fresh names such as v0, vm0 or ar0. Reordering or inserting an argument in a row
// therefore changes the numbers its expected text must contain.
class VectorPrintersTest : public PrinterTest {};

// These are string literals, so they splice into the neighbouring literals of a row by
// concatenation. The trailing 1 is the memory space that prints as __ubuf__; the copy tests below
// use no space for __gm__ buffers and 2 for the L1 side.
#define UB32 "memref<64xf32, 1>"
// Argument lists need this full type, while the custom syntax of the ops accepts the short form
// <f32>. That is why both spellings appear within one row.
#define VF32 "!orvvec.vreg<f32>"
#define MASK "!orvvec.mask"
#define AR "!orvvec.addr_reg"

// The offset type selects the call shape. An index is added to the base and gives one argument, a0
// + a1; an address register stays separate, a0, a1, which is why forms that must cast the whole
// address, such as brc_width, reject it. With post_update the offset operand is the stride, so it
// has to be an index there as well.
TEST_F(VectorPrintersTest, AlignedLoads) {
  // The result is declared with its own element type and reinterpreted when the load works on
  // another one. For brc_width b16 on ui32, v0 is a vector_uint32_t but is passed as
  // *(vector_uint16_t*)&v0, with the pointer cast to uint16_t to match. An unpack without a mode
  // behaves as b16_to_b32, so f16 to f32 prints and an f32 source is refused. For addr_gen, a
  // missing elem_bits and 64 both print the b32 helper, while 8 prints b8.
  check({
      {"%b: " UB32 ", %o: index",
       "%v = orvvec.loadalign %b[%o] : " UB32 ", index -> <f32>",
       "vector_float v0;\norv_loadalign(v0, a0 + a1);\n"},
      // Base and address register are two arguments.
      {"%b: " UB32 ", %o: " AR,
       "%v = orvvec.loadalign %b[%o] : " UB32 ", " AR " -> <f32>",
       "vector_float v0;\norv_loadalign(v0, a0, a1);\n"},
      {"%b: " UB32 ", %o: " AR,
       "%v = orvvec.loadalign_upsample %b[%o] {post_update = true} : " UB32
       ", " AR " -> <f32>",
       "",
       "'orvvec.loadalign_upsample' op post_update stride must be an index "
       "scalar (the offset operand is the stride), not addr_reg"},
      {"%b: " UB32 ", %o: index",
       "%v = orvvec.loadalign_brc %b[%o] {brc_width = \"e2b_b32\"} : " UB32
       ", index -> <f32>",
       "vector_float v0;\nvlds(v0, (__ubuf__ uint32_t*)(a0 + a1), 0, "
       "E2B_B32);\n"},
      {"%b: " UB32 ", %o: index",
       "%v = orvvec.loadalign_brc %b[%o] {brc_width = \"e2b_b16\", "
       "post_update = true} : " UB32 ", index -> <f32>",
       "",
       "'orvvec.loadalign_brc' op post_update is not supported with e2b brc "
       "mode (vlds has no post-update form)"},
      {"%b: memref<64xui32, 1>, %o: index",
       "%v = orvvec.loadalign_brc %b[%o] {brc_width = \"b16\"} : "
       "memref<64xui32, 1>, index -> <ui32>",
       "vector_uint32_t v0;\norv_loadalign_brc(*(vector_uint16_t*)&v0, "
       "(__ubuf__ uint16_t*)(a0 + a1));\n"},
      // A casting form has no place for an address register.
      {"%b: " UB32 ", %o: " AR,
       "%v = orvvec.loadalign_brc %b[%o] {brc_width = \"b8\"} : " UB32
       ", " AR " -> <f32>",
       "", "'orvvec.loadalign_brc' op brc_width load requires an index "
           "offset, not addr_reg"},
      {"%b: memref<64xui8, 1>, %o: index",
       "%v, %w = orvvec.loadalign_deintlv %b[%o] : memref<64xui8, 1>, index "
       "-> <ui8>, <ui8>",
       "vector_uint8_t v0;\nvector_uint8_t v1;\norv_loadalign_deintlv(v0, v1, "
       "a0 + a1);\n"},
      {"%b: memref<64xf16, 1>, %o: index",
       "%v = orvvec.loadalign_unpack %b[%o] : memref<64xf16, 1>, index -> "
       "<f32>",
       "vector_float v0;\norv_loadalign_unpack(*(vector_half*)&v0, (__ubuf__ "
       "half*)(a0 + a1));\n"},
      {"%b: " UB32 ", %o: index",
       "%v = orvvec.loadalign_unpack %b[%o] : " UB32 ", index -> <f32>", "",
       "'orvvec.loadalign_unpack' op unsupported b16_to_b32 unpack element "
       "type"},
      {"%b: memref<64xui8, 1>, %o: index",
       "%v = orvvec.loadalign_unpack %b[%o] {mode = \"b8_to_b32\"} : "
       "memref<64xui8, 1>, index -> <ui32>",
       "vector_uint32_t v0;\ntolverndsl_92::tolverndsl_loadalign_unpack4(*("
       "vector_uint8_t*)&v0, (__ubuf__ uint8_t*)(a0 + a1));\n"},
      {"%b: memref<64xf16, 1>, %o: index",
       "%v = orvvec.loadalign_unpack %b[%o] {mode = \"b8_to_b16\"} : "
       "memref<64xf16, 1>, index -> <ui16>",
       "", "'orvvec.loadalign_unpack' op unsupported b8 unpack element type"},
      {"%b: memref<64xi16, 1>, %o: index",
       "%v = orvvec.loadalign_unpack %b[%o] {mode = \"b4_to_b8\"} : "
       "memref<64xi16, 1>, index -> <i32>",
       "", "'orvvec.loadalign_unpack' op unsupported unpack mode"},
      {"%b: memref<64xi8, 1>, %o: index",
       "%m = orvvec.loadalign_mask %b[%o] : memref<64xi8, 1> -> " MASK,
       "vector_bool vm0;\norv_loadalign_downsample(vm0, (__ubuf__ "
       "uint32_t*)(a0 + a1));\n"},
      {"%b: memref<64xi8, 1>, %o: index",
       "%m = orvvec.loadalign_mask %b[%o] {dist = \"wide\"} : "
       "memref<64xi8, 1> -> " MASK,
       "", "'orvvec.loadalign_mask' op unsupported mask load dist"},
      {"%b: " UB32 ", %o: index, %m: " MASK ", %x: index, %y: index",
       "%v = orvvec.loadalign_strided %b[%o], %m, %x, %y : " UB32
       " -> <f32>",
       "vector_float v0;\norv_loadalign(v0, a0 + a1, (uint16_t)a3, "
       "(uint16_t)a4, a2);\n"},
      {"%x: index, %y: index, %z: index",
       "%r = orvvec.addr_gen %x, %y, %z : " AR,
       "auto ar0 = tolverndsl_92::tolverndsl_update_addr_reg_b32((uint32_t)a0, "
       "(uint32_t)a1, (uint32_t)a2);\n"},
      {"%x: index",
       "%r = orvvec.addr_gen %x {elem_bits = 64 : i32} : " AR,
       "auto ar0 = tolverndsl_92::tolverndsl_update_addr_reg_b32((uint32_t)a0)"
       ";\n"},
      {"%x: index",
       "%r = orvvec.addr_gen %x {elem_bits = 8 : i32} : " AR,
       "auto ar0 = tolverndsl_92::tolverndsl_update_addr_reg_b8((uint32_t)a0)"
       ";\n"},
  });
}

// With an index offset the order is address, vector, mask. With an address register it becomes
// base, vector, register, mask, so a1 moves behind a2. The pointer is cast when the vector and
// memref element types differ: an f16 vector stored into an f32 memref prints half*. 64-bit
// elements go through orv_ext, which is used here with an index offset only.
TEST_F(VectorPrintersTest, AlignedStores) {
  // Without a mode, storealign_pack derives the pack from the two element widths. An f32 vector
  // into ui8 is 32 to 8 bits, a factor of four, and prints the quarter helper; into f16 it is 32
  // to 16 bits and prints the plain pack. Both cast the pointer to the vector's element type, not
  // the memref's. In the strided row the mask is a3 but prints last, after the strides a4 and a5,
  // which are narrowed to uint16_t.
  check({
      {"%b: memref<64xi64, 1>, %o: index, %v: !orvvec.vreg<i64>, %m: " MASK,
       "orvvec.storealign %b[%o], %v, %m : memref<64xi64, 1>, index, <i64>",
       "orv_ext::orv_storealign(a0 + a1, a2, a3);\n"},
      {"%b: memref<64xi64, 1>, %o: " AR ", %v: !orvvec.vreg<i64>, %m: " MASK,
       "orvvec.storealign %b[%o], %v, %m : memref<64xi64, 1>, " AR ", <i64>",
       "", "'orvvec.storealign' op b64 store with addr_reg is not supported"},
      {"%b: " UB32 ", %o: index, %v: !orvvec.vreg<f16>, %m: " MASK,
       "orvvec.storealign %b[%o], %v, %m : " UB32 ", index, <f16>",
       "orv_storealign((__ubuf__ half*)(a0 + a1), a2, a3);\n"},
      {"%b: " UB32 ", %o: " AR ", %v: " VF32 ", %m: " MASK,
       "orvvec.storealign %b[%o], %v, %m : " UB32 ", " AR ", <f32>",
       "orv_storealign((__ubuf__ uint8_t*)(a0), a2, a1, a3);\n"},
      {"%b: " UB32 ", %o: " AR ", %v: " VF32 ", %m: " MASK,
       "orvvec.storealign %b[%o], %v, %m {post_update = true} : " UB32 ", " AR
       ", <f32>",
       "", "'orvvec.storealign' op post_update stride must be an index "
           "scalar (the offset operand is the stride), not addr_reg"},
      // The cast stays for an address register even on a matching memref.
      {"%b: memref<64xf16, 1>, %o: " AR ", %v: !orvvec.vreg<f16>",
       "orvvec.storealign_1st %b[%o], %v : memref<64xf16, 1>, " AR ", <f16>",
       "orv_storealign_1st(((__ubuf__ half*)a0), a1, a2);\n"},
      {"%b: memref<64xui8, 1>, %o: index, %v: " VF32 ", %m: " MASK,
       "orvvec.storealign_pack %b[%o], %v, %m : memref<64xui8, 1>, index, "
       "<f32>",
       "tolverndsl_92::tolverndsl_storealign_pack_quarter((__ubuf__ "
       "float*)(a0 + a1), *(vector_float*)&a2, a3);\n"},
      {"%b: memref<64xf16, 1>, %o: index, %v: " VF32 ", %m: " MASK,
       "orvvec.storealign_pack %b[%o], %v, %m : memref<64xf16, 1>, index, "
       "<f32>",
       "orv_storealign_pack((__ubuf__ float*)(a0 + a1), *(vector_float*)&a2, "
       "a3);\n"},
      {"%b: memref<64xf16, 1>, %o: " AR ", %v: " VF32 ", %m: " MASK,
       "orvvec.storealign_pack %b[%o], %v, %m {mode = \"b32_to_b16\"} : "
       "memref<64xf16, 1>, " AR ", <f32>",
       "orv_storealign_pack((__ubuf__ float*)(a0), a2, a1, a3);\n"},
      {"%b: memref<64x!velkir.fp8_e8m0, 1>, %o: index, "
       "%v: !orvvec.vreg<!velkir.fp8_e8m0>, %m: " MASK,
       "orvvec.storealign_pack %b[%o], %v, %m {mode = \"b16_to_b8\"} : "
       "memref<64x!velkir.fp8_e8m0, 1>, index, <!velkir.fp8_e8m0>",
       "OrvaneC::Reg::StoreAlign<fp8_e8m0_t, "
       "OrvaneC::Reg::StoreDist::DIST_PACK_B16>((__ubuf__ fp8_e8m0_t*)(a0 + "
       "a1), *(OrvaneC::Reg::RegTensor<fp8_e8m0_t>*)&a2, a3);\n"},
      {"%b: memref<64xf16, 1>, %o: index, %v: " VF32 ", %m: " MASK,
       "orvvec.storealign_pack %b[%o], %v, %m {mode = \"b64_to_b8\"} : "
       "memref<64xf16, 1>, index, <f32>",
       "", "'orvvec.storealign_pack' op unsupported storealign_pack mode"},
      {"%b: memref<64xui16, 1>, %o: index, %m: " MASK,
       "orvvec.storealign_mask %b[%o], %m \"pack\" : memref<64xui16, 1>, " MASK,
       "orv_storealign_pack((__ubuf__ uint16_t*)(a0 + a1), a2);\n"},
      {"%b: " UB32 ", %o: index, %m: " MASK,
       "orvvec.storealign_mask %b[%o], %m \"norm\" : " UB32 ", " MASK, "",
       "'orvvec.storealign_mask' op mask store requires 8/16/32-bit integer "
       "storage"},
      {"%b: " UB32 ", %o: index, %v: " VF32 ", %w: " VF32,
       "orvvec.storealign_intlv %b[%o], %v, %w : " UB32 ", <f32>, <f32>",
       "orv_storealign_intlv(a0 + a1, a2, a3);\n"},
      {"%b: " UB32 ", %o: index, %v: " VF32 ", %m: " MASK
       ", %x: index, %y: index",
       "orvvec.storealign_strided %b[%o], %v, %m, %x, %y : " UB32 ", <f32>",
       "orv_storealign(a0 + a1, a2, (uint16_t)a4, (uint16_t)a5, a3);\n"},
  });
}

// Outside a VF function the first post-update access declares the pointer
// in line; every later access of the base shares it, through another type
// as a reinterpreted pointer.
TEST_F(VectorPrintersTest, InLinePostUpdatePointerIsShared) {
  // All three accesses use %b, so they map to one pointer named after the printed base, _pu_a0.
  // The middle load asks for ui32 from the f32 memref to force the reinterpreted path, and the
  // final store returns to f32 to show that the original pointer is still usable without a cast.
  ASSERT_TRUE(run("%b: " UB32 ", %o: index, %m: " MASK,
                  "%v = orvvec.loadalign %b[%o] {post_update = true} : " UB32
                  ", index -> <f32>\n"
                  "%w = orvvec.loadalign %b[%o] {post_update = true} : " UB32
                  ", index -> <ui32>\n"
                  "orvvec.storealign %b[%o], %v, %m {post_update = true} : " UB32
                  ", index, <f32>"));
  // The ui32 access casts the address of _pu_a0 and dereferences it, so the call still receives
  // the same pointer variable. A plain cast of its value would give a temporary, and an advance
  // made through that temporary would be lost to the store that follows. The offset a1 is never
  // added to the base here; it is passed as the int32_t stride.
  EXPECT_EQ(out(), "vector_float v0;\n"
                   "__ubuf__ float* _pu_a0 = (__ubuf__ float*)(a0);\n"
                   "orv_loadalign_postupdate(v0, _pu_a0, (int32_t)(a1));\n"
                   "vector_uint32_t v1;\n"
                   "orv_loadalign_postupdate(v1, *(__ubuf__ uint32_t**)&_pu_a0, "
                   "(int32_t)(a1));\n"
                   "orv_storealign_postupdate(_pu_a0, v0, (int32_t)(a1), a2);\n");
}

// A pointer declared in line inside a loop body dies with its braces: an
// access after the loop declares it again.
TEST_F(VectorPrintersTest, InLinePostUpdatePointerEndsWithItsScope) {
  // %o serves as lower bound, step and stride only to keep the argument list short. What matters
  // is that the same base is accessed once inside the loop body and once after it.
  ASSERT_TRUE(run("%b: " UB32 ", %o: index, %n: index",
                  "scf.for %i = %o to %n step %o {\n"
                  "  %v = orvvec.loadalign %b[%o] {post_update = true} : " UB32
                  ", index -> <f32>\n"
                  "}\n"
                  "%w = orvvec.loadalign %b[%o] {post_update = true} : " UB32
                  ", index -> <f32>"));
  // The test searches for the declaration instead of comparing the whole text, so it does not
  // depend on how the loop header is printed.
  std::string text = out();
  size_t first = text.find("__ubuf__ float* _pu_a0 = (__ubuf__ float*)(a0);");
  // This has to stop the test on failure: first + 1 would wrap from npos to 0, and the second
  // search would start again at the beginning.
  ASSERT_NE(first, std::string::npos) << text;
  // Starting one character past the first hit keeps the search from finding the same declaration
  // again. If the access after the loop reused the inner pointer, there would be a single
  // declaration and this would return npos.
  EXPECT_NE(text.find("__ubuf__ float* _pu_a0 = (__ubuf__ float*)(a0);",
                      first + 1),
            std::string::npos)
      << text;
  EXPECT_TRUE(errors.empty());
}

// The element type decides which API is printed, and the choice can differ between ops on the same
// type. 64-bit integers use orv_ext, i32 and f32 the unqualified calls. For bf16, or goes through
// OrvaneC::Reg::Or on uint16_t views, while xor passes the registers unchanged. For f8E5M2, or
// needs uint8_t views of the result and both inputs, yet zufloat8 needs none.
TEST_F(VectorPrintersTest, ElementWiseBinaries) {
  // In the precision_mode row, v0 is declared before the opening brace because later code must
  // still see it, while the mode constant stays local to the block. That constant is div_mode_1
  // since v0 already took number 0 from the shared counter. Shift counts are attributes, so they
  // print as literals and the mask becomes a1; the count -2 in the shr row reaches the call
  // unchanged.
  check({
      {"%a: !orvvec.vreg<i64>, %b: !orvvec.vreg<i64>, %m: " MASK,
       "%r = orvvec.add %a, %b, %m : <i64>",
       "vector_int64_t v0;\norv_ext::orv_add(v0, a0, a1, a2);\n"},
      {"%a: !orvvec.vreg<ui64>, %b: !orvvec.vreg<ui64>, %m: " MASK,
       "%r = orvvec.max %a, %b, %m : <ui64>",
       "vector_uint64_t v0;\norv_ext::orv_max(v0, a0, a1, a2);\n"},
      {"%a: !orvvec.vreg<i32>, %b: !orvvec.vreg<i32>, %m: " MASK,
       "%r = orvvec.sub %a, %b, %m : <i32>",
       "vector_int32_t v0;\norv_sub(v0, a0, a1, a2);\n"},
      {"%a: " VF32 ", %b: " VF32 ", %m: " MASK,
       "%r = orvvec.div %a, %b, %m : <f32>",
       "vector_float v0;\norv_div(v0, a0, a1, a2);\n"},
      {"%a: " VF32 ", %b: " VF32 ", %m: " MASK,
       "%r = orvvec.div %a, %b, %m {precision_mode = true} : <f32>",
       "vector_float v0;\n{\n    static constexpr "
       "OrvaneC::Reg::DivSpecificMode div_mode_1 = {\n        "
       "OrvaneC::Reg::MaskMergeMode::ZEROING, true, "
       "OrvaneC::DivAlgo::PRECISION_0ULP_FTZ_TRUE};\n    "
       "OrvaneC::Reg::Div<float, &div_mode_1, OrvaneC::Reg::RegTensor<float>>"
       "(*(OrvaneC::Reg::RegTensor<float>*)&v0, "
       "*(OrvaneC::Reg::RegTensor<float>*)&a0, "
       "*(OrvaneC::Reg::RegTensor<float>*)&a1, a2);\n}\n"},
      {"%a: !orvvec.vreg<f8E5M2>, %b: !orvvec.vreg<f8E5M2>, %m: " MASK,
       "%r = orvvec.or %a, %b, %m : <f8E5M2>, <f8E5M2> -> <f8E5M2>",
       "vector_fp8_e5m2_t v0;\norv_or(*(vector_uint8_t*)&v0, "
       "*(vector_uint8_t*)&a0, *(vector_uint8_t*)&a1, a2);\n"},
      {"%a: !orvvec.vreg<bf16>, %b: !orvvec.vreg<bf16>, %m: " MASK,
       "%r = orvvec.or %a, %b, %m : <bf16>, <bf16> -> <bf16>",
       "vector_bfloat16_t v0;\n"
       "OrvaneC::Reg::Or(*(OrvaneC::Reg::RegTensor<uint16_t>*)&v0, "
       "*(OrvaneC::Reg::RegTensor<uint16_t>*)&a0, "
       "*(OrvaneC::Reg::RegTensor<uint16_t>*)&a1, a2);\n"},
      {"%a: !orvvec.vreg<bf16>, %b: !orvvec.vreg<bf16>, %m: " MASK,
       "%r = orvvec.xor %a, %b, %m : <bf16>, <bf16> -> <bf16>",
       "vector_bfloat16_t v0;\norv_xor(v0, a0, a1, a2);\n"},
      {"%a: !orvvec.vreg<!velkir.zufloat8>, %b: !orvvec.vreg<!velkir.zufloat8>"
       ", %m: " MASK,
       "%r = orvvec.or %a, %b, %m : <!velkir.zufloat8>, <!velkir.zufloat8> -> "
       "<!velkir.zufloat8>",
       "vector_zufloat8_t v0;\norv_or(v0, a0, a1, a2);\n"},
      {"%a: !orvvec.vreg<i64>, %m: " MASK, "%r = orvvec.shl %a, 3, %m : <i64> -> <i64>",
       "vector_int64_t v0;\norv_ext::orv_shiftleft_scalar(v0, a0, 3, a1);\n"},
      {"%a: !orvvec.vreg<i16>, %m: " MASK,
       "%r = \"orvvec.shr\"(%a, %m) <{shift_bits = -2 : i32}> : "
       "(!orvvec.vreg<i16>, !orvvec.mask) -> !orvvec.vreg<i16>",
       "vector_int16_t v0;\norv_shiftright_scalar(v0, a0, -2, a1);\n"},
      {"%a: " VF32 ", %b: " VF32 ", %m: " MASK,
       "%r = orvvec.select %a, %b, %m : <f32>",
       "vector_float v0;\norv_select(v0, a0, a1, a2);\n"},
  });
}

TEST_F(VectorPrintersTest, BinaryAtNestedLevel) {
  // Level 2 must give eight spaces on each printed line, four per level, for the declaration as
  // well as the call.
  ASSERT_TRUE(run("%a: " VF32 ", %b: " VF32 ", %m: " MASK,
                  "%r = orvvec.add %a, %b, %m : <f32>", nullptr,
                  /*indentLevel=*/2));
  EXPECT_EQ(out(), "        vector_float v0;\n"
                   "        orv_add(v0, a0, a1, a2);\n");
  // The next name of any prefix takes the next number.
  EXPECT_EQ(emitter.freshName("t"), "t1");
}

// Operands of the copies, in order: destination, its offset, source, its
// offset, the cache control, then the counts and strides.
#define GM2UB_ARGS(UB, GM)                                                     \
  "%ub: " UB ", %i: index, %gm: " GM ", %j: index, %l2: i32, %p5: i32, "      \
  "%p6: i32, %p7: i64, %p8: i32, %p9: i32, %p10: i32"
// %l2 is declared fifth, so it prints as a4 even though the op syntax names it last. The names %p5
// to %p10 match their printed numbers a5 to a10, which makes the expected calls easier to check;
// keep this when adding operands.
#define GM2UB(UB, GM)                                                          \
  "orvvec.copy_gm2ub %ub[%i], %gm[%j], %p5, %p6, %p7, %p8, %p9, %p10 "       \
  "l2_cache_ctl %l2 : " UB ", " GM
// The destination comes first here too, so a0 is now the GM buffer and a2 the UB buffer. %c is
// declared in each row built from this macro and would print as a9, but only the conditional
// atomic row uses it.
#define UB2GM_ARGS(GM, UB)                                                     \
  "%gm: " GM ", %i: index, %ub: " UB ", %j: index, %l2: i32, %p5: i32, "      \
  "%p6: i32, %p7: i64, %p8: i32, %c: i1"
// EXTRA sits between the counts and the cache control, where the optional atomic_add(%c) clause
// belongs. Pass an empty literal for a plain copy.
#define UB2GM(GM, UB, EXTRA)                                                   \
  "orvvec.copy_ub2gm %gm[%i], %ub[%j], %p5, %p6, %p7, %p8 " EXTRA             \
  " l2_cache_ctl %l2 : " GM ", " UB

// Copies depend on loop registers that keep their value between calls, so a plain copy first sets
// the loop size to (1, 1). The loop form sets its repeat count a11 and stride a12, copies, and
// then puts size and strides back to 1 and 0; without that, the settings would still be in force
// for whatever copy comes next.
TEST_F(VectorPrintersTest, DataMovement) {
  // This call text appears once in the plain row and twice in the conditional one, so it is
  // shared. The cache control a4 prints after the counts a5 and a6 and is narrowed to uint8_t.
  const char *ub2gmCopy =
      "tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ int32_t*)a0 + a1, "
      "(__ubuf__ int32_t*)a2 + a3, a5, a6, static_cast<uint8_t>(a4), "
      "(uint64_t)a7, a8);\n";
  // The atomic_add flag is an i1 known only at run time, so the printer emits the copy in both
  // branches. Atomic mode is switched on just before the first copy and off right after it, inside
  // the same branch, so the else path never touches it. The four spaces in front of each copy are
  // the indentation of the branch body.
  std::string conditional =
      std::string("orv_set_ub2gm_loop_size(1, 1);\nif (a9) {\n"
                  "    tolverndsl_92::tolverndsl_set_atomic_add_int32();\n"
                  "    ") +
      ub2gmCopy + "    orv_set_atomic_none();\n} else {\n    " + ub2gmCopy +
      "}\n";
  std::string plain = std::string("orv_set_ub2gm_loop_size(1, 1);\n") + ub2gmCopy;
  // The c_str() rows point into plain and conditional, so both strings must outlive this call. In
  // the raw_byte_copy row the pointers become int8_t, but the setter is still the float one,
  // because it follows the memref's element type and not the type used for the copy. fp4x2_e2m1
  // also moves as int8_t, without any attribute.
  check({
      {GM2UB_ARGS("memref<64xf16, 1>", "memref<64xf16>"),
       GM2UB("memref<64xf16, 1>", "memref<64xf16>"),
       "orv_set_gm2ub_loop_size(1, 1);\n"
       "tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ half*)a0 + a1, "
       "(__gm__ half*)a2 + a3, a5, a6, a9, a10, true, "
       "static_cast<uint8_t>(a4), (uint64_t)a7, a8);\n"},
      {GM2UB_ARGS("memref<64x!velkir.fp4x2_e2m1, 1>",
                  "memref<64x!velkir.fp4x2_e2m1>"),
       GM2UB("memref<64x!velkir.fp4x2_e2m1, 1>",
             "memref<64x!velkir.fp4x2_e2m1>"),
       "orv_set_gm2ub_loop_size(1, 1);\n"
       "tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ int8_t*)a0 + a1, "
       "(__gm__ int8_t*)a2 + a3, a5, a6, a9, a10, true, "
       "static_cast<uint8_t>(a4), (uint64_t)a7, a8);\n"},
      {GM2UB_ARGS("memref<64xf32, 1>", "memref<64xf32>") ", %n: i32, %s: i64",
       "orvvec.copy_gm2ub_loop %ub[%i], %gm[%j], %p5, %p6, %p7, %p8, %p9, "
       "%p10 repeat %n stride %s l2_cache_ctl %l2 : memref<64xf32, 1>, "
       "memref<64xf32>",
       "orv_set_gm2ub_loop_size(a11, 1);\n"
       "orv_set_gm2ub_loop1_stride(0, a12);\n"
       "orv_set_gm2ub_loop2_stride(0, 0);\n"
       "tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ float*)a0 + a1, "
       "(__gm__ float*)a2 + a3, a5, a6, a9, a10, true, "
       "static_cast<uint8_t>(a4), (uint64_t)a7, a8);\n"
       "orv_set_gm2ub_loop_size(1, 1);\n"
       "orv_set_gm2ub_loop1_stride(0, 0);\n"
       "orv_set_gm2ub_loop2_stride(0, 0);\n"},
      {"%p: i32", "orvvec.set_copy_pad_val %p", "orv_set_copy_pad_val(a0);\n"},
      {UB2GM_ARGS("memref<64xi32>", "memref<64xi32, 1>"),
       UB2GM("memref<64xi32>", "memref<64xi32, 1>", ""),
       plain.c_str()},
      {UB2GM_ARGS("memref<64xi32>", "memref<64xi32, 1>"),
       UB2GM("memref<64xi32>", "memref<64xi32, 1>", "atomic_add(%c)"),
       conditional.c_str()},
      {UB2GM_ARGS("memref<64xf32>", "memref<64xf32, 1>"),
       "orvvec.copy_ub2gm %gm[%i], %ub[%j], %p5, %p6, %p7, %p8 l2_cache_ctl "
       "%l2 {atomic_add = true, velkir.raw_byte_copy} : memref<64xf32>, "
       "memref<64xf32, 1>",
       "orv_set_ub2gm_loop_size(1, 1);\n"
       "orv_set_atomic_add_float();\n"
       "tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ int8_t*)a0 + a1, "
       "(__ubuf__ int8_t*)a2 + a3, a5, a6, static_cast<uint8_t>(a4), "
       "(uint64_t)a7, a8);\n"
       "orv_set_atomic_none();\n"},
      {"%l1: memref<64xf8E4M3FN, 2>, %i: index, %ub: memref<64xf8E4M3FN, 1>, "
       "%j: index, %n: i32",
       "orvvec.copy_ub2l1 %l1[%i], %ub[%j], %n : memref<64xf8E4M3FN, 2>, "
       "memref<64xf8E4M3FN, 1>",
       "orv_copy_ub2l1(a0 + a1, (__ubuf__ int8_t*)a2 + a3, a4);\n"},
  });
}

// The atomic setter follows the GM element type; types without an atomic
// accumulation mode fail after the loop-size reset.
TEST_F(VectorPrintersTest, AtomicSetterByGmElementType) {
  struct Row {
    const char *type;
    // Null marks an element type that must be rejected.
    const char *setter;
  };
  // Signedness matters as well as width: i32 has a setter, but ui32 and si32 do not.
  const Row rows[] = {
      {"f32", "orv_set_atomic_add_float"},
      {"f16", "orv_set_atomic_add_float16"},
      {"bf16", "orv_set_atomic_add_bfloat"},
      {"i8", "orv_set_atomic_add_int8"},
      {"i16", "orv_set_atomic_add_int16"},
      {"i32", "tolverndsl_92::tolverndsl_set_atomic_add_int32"},
      {"ui32", nullptr},
      {"i1", nullptr},
      {"f64", nullptr},
      {"si32", nullptr},
      {"index", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.type);
    // Text and errors are checked per row, so nothing may carry over from the previous type. If
    // the error from ui32 were still held, the i1 row would count two instead of one.
    reset();
    std::string gm = std::string("memref<64x") + row.type + ">";
    std::string ub = std::string("memref<64x") + row.type + ", 1>";
    std::string arguments = "%gm: " + gm + ", %i: index, %ub: " + ub +
                            ", %j: index, %l2: i32, %p5: i32, %p6: i32, "
                            "%p7: i64, %p8: i32";
    std::string body =
        "orvvec.copy_ub2gm %gm[%i], %ub[%j], %p5, %p6, %p7, %p8 l2_cache_ctl "
        "%l2 {atomic_add = true} : " +
        gm + ", " + ub;
    bool ok = run(arguments, body);
    std::string text = out();
    if (row.setter) {
      EXPECT_TRUE(ok);
      // The surrounding newline and "();" anchor the match to a whole line. Otherwise
      // orv_set_atomic_add_float would also match inside orv_set_atomic_add_float16, and a row
      // with the wrong setter could pass.
      EXPECT_NE(text.find(std::string("\n") + row.setter + "();\n"),
                std::string::npos)
          << text;
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_FALSE(ok);
      // Output written before the failure is kept, so the loop-size line is still there, but
      // neither a setter nor a copy may follow it.
      EXPECT_EQ(text, "orv_set_ub2gm_loop_size(1, 1);\n");
      // The assertion guards the errors[0] access below, which would be out of bounds if nothing
      // had been reported.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], "unsupported GM element type for atomic_add");
    }
  }
}

// Numbering for the expected text: %l2 is a4, %s0 to %s4 are a5 to a9, %g0 to %g4 are a10 to a14,
// %u0 to %u4 are a15 to a19, the padding values a20 to a24 and %pad a25. The third padding value
// is called %l2p because %l2 already names the cache control.
#define NDDMA_ARGS(UB, GM)                                                     \
  "%ub: " UB ", %i: index, %gm: " GM ", %j: index, %l2: i32, %s0: i32, "      \
  "%s1: i32, %s2: i32, %s3: i32, %s4: i32, %g0: i64, %g1: i64, %g2: i64, "    \
  "%g3: i64, %g4: i64, %u0: i64, %u1: i64, %u2: i64, %u3: i64, %u4: i64, "    \
  "%l0: i32, %l1: i32, %l2p: i32, %l3: i32, %l4: i32, %pad: f16"
// Right padding is passed in reverse order, so a mix-up of left and right shows in the output:
// loop 1 gets a21 on the left and a23 on the right. Only the middle slot, a22, is the same on both
// sides. EXTRA needs its own trailing space when it is not empty.
#define NDDMA(UB, GM, LEFT, EXTRA)                                             \
  "orvvec.copy_gm2ub_nddma %ub[%i], %gm[%j], %s0, %s1, %s2, %s3, %s4, %g0, "  \
  "%g1, %g2, %g3, %g4, %u0, %u1, %u2, %u3, %u4 l2_cache_ctl %l2 "             \
  "left_padding(" LEFT ") right_padding(%l4, %l3, %l2p, %l1, %l0) "           \
  "pad_value %pad : f16 " EXTRA ": " UB ", " GM

// The stride setters take the %u value first and the %g value second, so loop 0 prints a15, a10.
// Only loops 1 to 4 go through the pad count struct; the padding of loop 0, a20 and a24, is passed
// straight to the copy call. Strides, pad counts and pad value are all set before the copy that
// relies on them.
TEST_F(VectorPrintersTest, MultiDimensionalCopy) {
  // The two failing rows change one thing each. Four left padding values against five right ones
  // are refused, so missing slots are not filled in. An f16 UB buffer with an i16 GM buffer is
  // refused although both elements are 16 bits wide, since the types themselves have to match.
  check({
      {NDDMA_ARGS("memref<64xf16, 1>", "memref<64xf16>"),
       NDDMA("memref<64xf16, 1>", "memref<64xf16>",
             "%l0, %l1, %l2p, %l3, %l4", "{nearest = true} "),
       "{\n"
       "    orv_ndim_copy_dci();\n"
       "    orv_set_ndim_loop0_stride((uint64_t)a15, (uint64_t)a10);\n"
       "    orv_set_ndim_loop1_stride((uint64_t)a16, (uint64_t)a11);\n"
       "    orv_set_ndim_loop2_stride((uint64_t)a17, (uint64_t)a12);\n"
       "    orv_set_ndim_loop3_stride((uint64_t)a18, (uint64_t)a13);\n"
       "    orv_set_ndim_loop4_stride((uint64_t)a19, (uint64_t)a14);\n"
       "    orv_ndim_pad_count_config tolverndsl_nddma_pad_count{};\n"
       "    tolverndsl_nddma_pad_count.loop1_lp_count = "
       "static_cast<uint8_t>(a21);\n"
       "    tolverndsl_nddma_pad_count.loop1_rp_count = "
       "static_cast<uint8_t>(a23);\n"
       "    tolverndsl_nddma_pad_count.loop2_lp_count = "
       "static_cast<uint8_t>(a22);\n"
       "    tolverndsl_nddma_pad_count.loop2_rp_count = "
       "static_cast<uint8_t>(a22);\n"
       "    tolverndsl_nddma_pad_count.loop3_lp_count = "
       "static_cast<uint8_t>(a23);\n"
       "    tolverndsl_nddma_pad_count.loop3_rp_count = "
       "static_cast<uint8_t>(a21);\n"
       "    tolverndsl_nddma_pad_count.loop4_lp_count = "
       "static_cast<uint8_t>(a24);\n"
       "    tolverndsl_nddma_pad_count.loop4_rp_count = "
       "static_cast<uint8_t>(a20);\n"
       "    orv_set_ndim_pad_count(tolverndsl_nddma_pad_count);\n"
       "    orv_set_ndim_pad_value(static_cast<half>(a25));\n"
       "    tolverndsl_92::tolverndsl_ndim_copy_gm2ub((__ubuf__ half*)a0 + a1, "
       "(__gm__ half*)a2 + a3, a5, a6, a7, a8, a9, static_cast<uint8_t>(a20), "
       "static_cast<uint8_t>(a24), false, static_cast<uint8_t>(a4));\n"
       "}\n"},
      {NDDMA_ARGS("memref<64xf16, 1>", "memref<64xf16>"),
       NDDMA("memref<64xf16, 1>", "memref<64xf16>", "%l0, %l1, %l2p, %l3",
             ""),
       "", "NDDMA lowering requires five hardware padding slots"},
      {NDDMA_ARGS("memref<64xf16, 1>", "memref<64xi16>"),
       NDDMA("memref<64xf16, 1>", "memref<64xi16>",
             "%l0, %l1, %l2p, %l3, %l4", ""),
       "", "NDDMA requires matching typed GM and UB buffers"},
  });
}

} // namespace
