// The vector compute printers in one VF function: division and
// multiply-accumulate, compares and mask logic, pack and carry, unary
// operations, duplicates, scalar operands, casts, interleaves, arange and
// histograms, translated and checked against the stand-in toolkit at both
// check levels.
//
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// CHECK-NOT: unsupported device op
// CHECK: #include "basic_api/reg_compute/kernel_reg_compute_vec_binary_intf.h"
// CHECK-LABEL: __simd_vf__ inline void k_vf0(
// CHECK: {{^    }}vector_bool [[M:mask[0-9]+]] = orv_create_mask_b32(PAT_ALL);
// CHECK-NEXT: {{^    }}vector_float [[A:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_loadalign([[A]], {{.*}});
// CHECK-NEXT: {{^    }}vector_float [[D:v[0-9]+]];
// CHECK-NEXT: {{^    }}{
// CHECK-NEXT: {{^        }}static constexpr OrvaneC::Reg::DivSpecificMode [[MODE:div_mode_[0-9]+]] = {
// CHECK-NEXT: {{^            }}OrvaneC::Reg::MaskMergeMode::ZEROING, true, OrvaneC::DivAlgo::PRECISION_0ULP_FTZ_TRUE};
// CHECK-NEXT: {{^        }}OrvaneC::Reg::Div<float, &[[MODE]], OrvaneC::Reg::RegTensor<float>>(*(OrvaneC::Reg::RegTensor<float>*)&[[D]], *(OrvaneC::Reg::RegTensor<float>*)&[[A]], *(OrvaneC::Reg::RegTensor<float>*)&[[A]], [[M]]);
// CHECK-NEXT: {{^    }}}
// CHECK-NEXT: {{^    }}orv_madd([[D]], [[A]], [[A]], [[M]]);
// CHECK-NEXT: {{^    }}vector_bool [[C:m[0-9]+]];
// CHECK-NEXT: {{^    }}orv_lt([[C]], [[D]], [[A]], [[M]]);
// CHECK-NEXT: {{^    }}vector_bool [[N:m[0-9]+]];
// CHECK-NEXT: {{^    }}orv_not([[N]], [[C]], [[M]]);
// CHECK-NEXT: {{^    }}vector_uint16_t [[U:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_loadalign([[U]], {{.*}});
// CHECK-NEXT: {{^    }}vector_uint8_t [[P:v[0-9]+]];
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_pack_to_high(*(vector_uint8_t*)&[[P]], *(vector_uint16_t*)&[[U]]);
// CHECK-NEXT: {{^    }}vector_bool [[CO:c[0-9]+]];
// CHECK-NEXT: {{^    }}vector_uint16_t [[S:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_addc([[CO]], [[S]], [[U]], [[U]], [[N]], [[M]]);
// CHECK-NEXT: {{^    }}vector_float [[E:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_exp([[E]], [[D]], [[M]]);
// CHECK-NEXT: {{^    }}vector_float [[B:v[0-9]+]];
// CHECK-NEXT: {{^    }}[[B]] = [[E]];
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_duplicate_highest_merge([[B]], [[A]], [[M]]);
// CHECK-NEXT: {{^    }}vector_float [[AS:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_add_scalar([[AS]], [[B]], [[F:arg[0-9]+]], [[M]]);
// CHECK-NEXT: {{^    }}orv_axpy([[AS]], [[B]], [[F]], [[M]]);
// CHECK-NEXT: {{^    }}vector_bool [[G:m[0-9]+]];
// CHECK-NEXT: {{^    }}orv_ge_scalar([[G]], [[AS]], [[F]], [[M]]);
// CHECK-NEXT: {{^    }}vector_half [[H:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_float2half_rz_sat_v2([[H]], [[AS]], [[M]]);
// CHECK-NEXT: {{^    }}vector_int64_t [[L:v[0-9]+]];
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_float2int64_rn_nosat_odd([[L]], [[AS]], [[M]]);
// CHECK-NEXT: {{^    }}orv_float2half_rn([[H]], [[A]], [[M]]);
// CHECK-NEXT: {{^    }}vector_float &[[R:r[0-9]+]] = (vector_float &)[[S]];
// CHECK-NEXT: {{^    }}vector_bool [[I0:m[0-9]+]];
// CHECK-NEXT: {{^    }}vector_bool [[I1:m[0-9]+]];
// CHECK-NEXT: {{^    }}orv_intlv_b16([[I0]], [[I1]], [[C]], [[N]]);
// CHECK-NEXT: {{^    }}vector_uint16_t [[AR:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_arange(*(vector_int16_t*)&[[AR]], static_cast<int16_t>([[X:arg[0-9]+]]));
// CHECK-NEXT: {{^    }}vector_int16_t [[W:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_loadalign([[W]], {{.*}});
// CHECK-NEXT: {{^    }}vector_uint16_t [[FH:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_duplicate_scalar([[FH]], static_cast<uint16_t>(0));
// CHECK-NEXT: {{^    }}orv_frequency_histogram_bin0([[FH]], *(vector_uint8_t*)&[[W]], *(vector_bool*)&[[M]]);
// CHECK-NEXT: {{^    }}vector_int64_t [[LS:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_ext::orv_abs([[LS]], [[L]], [[M]]);
// CHECK-NEXT: {{^}}}
// CHECK-LABEL: __simd_vf__ inline void k_vf1(
// CHECK: {{^    }}orv_ext::orv_eq(
// CHECK: {{^    }}OrvaneC::Reg::Cast<bfloat16_t, float, castTraitBf16Rint{{[0-9]+}}>(
// CHECK: {{^    }}OrvaneC::Reg::Cast<fp8_e8m0_t, bfloat16_t, castTraitE8m0{{[0-9]+}}>(
// CHECK: {{^    }}vector_uint16_t [[CH:v[0-9]+]] = [[FH:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_cumulative_histogram_bin0([[CH]], *(vector_uint8_t*)&{{v[0-9]+}}, *(vector_bool*)&{{mask[0-9]+}});
// CHECK-NEXT: {{^}}}

module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %s = arith.constant 2.0 : f32
    %x = arith.constant 3 : i16
    %f = memref.alloc() : memref<256xf32, 1>
    %u = memref.alloc() : memref<256xui16, 1>
    %w = memref.alloc() : memref<256xi16, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%f, %u, %w, %c0, %s, %x : memref<256xf32, 1>, memref<256xui16, 1>, memref<256xi16, 1>, index, f32, i16) {
    ^bb0(%bf: memref<256xf32, 1>, %bu: memref<256xui16, 1>, %bw: memref<256xi16, 1>, %o: index, %sc: f32, %st: i16):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %a = orvvec.loadalign %bf[%o] : memref<256xf32, 1>, index -> <f32>
      %d = orvvec.div %a, %a, %m {precision_mode = true} : <f32>
      %acc = orvvec.madd_two_address %d, %a, %a, %m : <f32>
      %c = orvvec.cmp_lt %acc, %a, %m : <f32>, <f32> -> !orvvec.mask
      %n = orvvec.mask_not %c, %m
      %v = orvvec.loadalign %bu[%o] : memref<256xui16, 1>, index -> <ui16>
      %p = orvvec.pack %v src_elem_bits 16 dst_elem_bits 8 {part = "high"} : <ui16> -> <ui8>
      %co, %sum = orvvec.addc %v, %v, %n, %m : <ui16>, <ui16> -> !orvvec.mask, <ui16>
      %e = orvvec.exp %acc, %m : <f32>
      %b = orvvec.duplicate %a, %m merge %e : !orvvec.vreg<f32> {pos = "highest", mode = "merging"} : <f32> -> <f32>
      %as = orvvec.add_scalar %b, %sc, %m : <f32>, f32
      %ax = orvvec.axpy_two_address %as, %b, %sc, %m : <f32>, f32
      %g = orvvec.cmp_ge_scalar %ax, %sc, %m : <f32>, f32 -> !orvvec.mask
      %h = orvvec.cast %ax, %m {rounding = 4 : i32, saturate = true, reg_layout = 1 : i32} : <f32> -> <f16>
      %l = orvvec.cast %ax, %m {reg_layout = 1 : i32} : <f32> -> <i64>
      %hp = orvvec.cast %a, %m partial %h : !orvvec.vreg<f16> : <f32> -> <f16>
      %r = orvvec.reinterpret %sum : <ui16> -> <f32>
      %i:2 = orvvec.mask_intlv %c, %n elem_bits 16 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
      %ar = orvvec.arange %st : i16 -> <ui16>
      %wv = orvvec.loadalign %bw[%o] : memref<256xi16, 1>, index -> <i16>
      %fh = orvvec.frequency_histogram %wv, %m : <i16>, !orvvec.mask -> <ui16>
      %ls = orvvec.abs %l, %m : <i64>
      orvvec.vf_yield
    }
    // The remaining forms, for the syntax check: their exact texts are
    // unit-tested.
    orvvec.vf(%f, %u, %w, %c0, %s, %x : memref<256xf32, 1>, memref<256xui16, 1>, memref<256xi16, 1>, index, f32, i16) {
    ^bb0(%bf: memref<256xf32, 1>, %bu: memref<256xui16, 1>, %bw: memref<256xi16, 1>, %o: index, %sc: f32, %st: i16):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %a = orvvec.loadalign %bf[%o] : memref<256xf32, 1>, index -> <f32>
      %v = orvvec.loadalign %bu[%o] : memref<256xui16, 1>, index -> <ui16>
      %wv = orvvec.loadalign %bw[%o] : memref<256xi16, 1>, index -> <i16>
      %q = orvvec.mula_two_address %a, %a, %a, %m : <f32>
      %l = orvvec.cast %a, %m : <f32> -> <i64>
      %le = orvvec.cmp_eq %l, %l, %m : <i64>, <i64> -> !orvvec.mask
      %ma = orvvec.mask_and %le, %m, %m
      %mo = orvvec.mask_or %ma, %m, %m
      %mx = orvvec.mask_xor %mo, %m, %m
      %pk = orvvec.pack %a src_elem_bits 32 dst_elem_bits 16 {part = "low"} : <f32> -> <ui16>
      %pm = orvvec.pack %a src_elem_bits 1 dst_elem_bits 1 {part = "high"} : <f32> -> <f32>
      %up = orvvec.unpack %v {part = "upper"} : <ui16> -> <ui32>
      %us = orvvec.unsqueeze %mx : !orvvec.mask -> <ui16>
      %bo, %df = orvvec.subc %wv, %wv, %m : <i16>, <i16> -> !orvvec.mask, <i16>
      %ml:2 = orvvec.mull %wv, %wv, %m : <i16>, <i16> -> <i16>, <i16>
      %rs = orvvec.reduce_sum_datablock %a, %m : <f32> -> <f32>
      %rn = orvvec.rint %a, %m : <f32>
      %nt = orvvec.not %l, %m : <i64>
      %sq = orvvec.squeeze %a, %m : <f32>
      %d0 = orvvec.duplicate %a, %m : <f32> -> <f32>
      %d1 = orvvec.duplicate %a, %m merge %d0 : !orvvec.vreg<f32> {mode = "merging"} : <f32> -> <f32>
      %d2 = orvvec.duplicate %a, %m {pos = "highest"} : <f32> -> <f32>
      %d3 = orvvec.duplicate_scalar %sc, %m : f32 -> <f32>
      %d4 = orvvec.duplicate_scalar %sc, %m merge %d3 : !orvvec.vreg<f32> {mode = "merging"} : f32 -> <f32>
      %d5 = orvvec.duplicate_scalar_nomask %sc : f32 -> <f32>
      %s0 = orvvec.mul_scalar %a, %sc, %m : <f32>, f32
      %s1 = orvvec.max_scalar %a, %sc, %m : <f32>, f32
      %s2 = orvvec.min_scalar %a, %sc, %m : <f32>, f32
      %s3 = orvvec.leakyrelu %a, %sc, %m : <f32>, f32
      %s4 = orvvec.cmp_ne_scalar %a, %sc, %m : <f32>, f32 -> !orvvec.mask
      %h = orvvec.cast %a, %m {rounding = 6 : i32} : <f32> -> <f16>
      %hf = orvvec.cast %h, %m : <f16> -> <f32>
      %b = orvvec.cast %a, %m {reg_layout = 1 : i32} : <f32> -> <bf16>
      %e = orvvec.cast %b, %m : <bf16> -> <!velkir.fp8_e8m0>
      %b2 = orvvec.cast %a, %m {reg_layout = 2 : i32} : <f32> -> <bf16>
      %fp4 = orvvec.reinterpret %v : <ui16> -> <!velkir.fp4x2_e2m1>
      %b3 = orvvec.cast %fp4, %m : <!velkir.fp4x2_e2m1> -> <bf16>
      %i8 = orvvec.reinterpret %v : <ui16> -> <i8>
      %i32 = orvvec.cast %i8, %m : <i8> -> <i32>
      %z = orvvec.cast %h, %m {rounding = 1 : i32, saturate = true} : <f16> -> <!velkir.zufloat8>
      %il:2 = orvvec.intlv %a, %a : <f32>, <f32> -> <f32>, <f32>
      %dl:2 = orvvec.deintlv %wv, %wv : <i16>, <i16> -> <i16>, <i16>
      %md:2 = orvvec.mask_deintlv %m, %mx elem_bits 8 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
      %ad = orvvec.arange %sc {order = "dec"} : f32 -> <f32>
      %fh = orvvec.frequency_histogram %us, %m {bin = 1 : i32} : <ui16>, !orvvec.mask -> <ui16>
      %ch = orvvec.cumulative_histogram %fh, %wv, %m : <ui16>, <i16>, !orvvec.mask -> <ui16>
      orvvec.vf_yield
    }
    return
  }
}
