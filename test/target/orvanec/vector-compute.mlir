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
    return
  }
}
