// Aligned loads and stores of SIMD VF functions: the post-update pointers
// declared at the top of the function, address registers, and the casting
// load and store forms. Each translated text parses against the stand-in
// toolkit.
//
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/post-update.mlir > %t/post-update.cpp
// RUN: FileCheck %s --check-prefix=PU < %t/post-update.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/forms.mlir > %t/forms.cpp
// RUN: FileCheck %s --check-prefix=FORMS < %t/forms.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/more-forms.mlir > %t/more-forms.cpp
// RUN: FileCheck %s --check-prefix=MORE < %t/more-forms.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/more-forms.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/more-forms.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/post-update.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/post-update.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/forms.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/forms.cpp %}

// One pointer per base, declared with the type of the first access met;
// later accesses of another type pass it reinterpreted.
// PU-LABEL: __simd_vf__ inline void k_vf0(__ubuf__ float* buf0, int64_t arg1)
// PU-NEXT: {
// PU-NEXT: {{^    }}vector_bool vmask;
// PU-NEXT: {{^    }}__ubuf__ float* _pu_buf0 = (__ubuf__ float*)(buf0);
// PU-NOT: _pu_buf0 =
// PU: orv_loadalign_postupdate([[V:v[0-9]+]], _pu_buf0, (int32_t)(arg1));
// PU: orv_loadalign_postupdate([[W:v[0-9]+]], *(__ubuf__ uint32_t**)&_pu_buf0, (int32_t)(arg1));
// PU: orv_storealign_postupdate(_pu_buf0, [[V]], (int32_t)(arg1), mask{{[0-9]+}});
// PU-NEXT: {{^}}}

// FORMS-LABEL: __simd_vf__ inline void k_vf0(
// FORMS: {{^    }}auto [[AR:ar[0-9]+]] = tolverndsl_92::tolverndsl_update_addr_reg_b32((uint32_t)[[O:arg[0-9]+]], (uint32_t)[[O]]);
// FORMS-NEXT: {{^    }}vector_float [[V:v[0-9]+]];
// FORMS-NEXT: {{^    }}orv_loadalign([[V]], [[F:buf[0-9]+]], [[AR]]);
// FORMS-NEXT: {{^    }}vector_uint32_t [[B:v[0-9]+]];
// FORMS-NEXT: {{^    }}orv_loadalign_brc(*(vector_uint16_t*)&[[B]], (__ubuf__ uint16_t*)([[U:buf[0-9]+]] + [[O]]));
// FORMS-NEXT: {{^    }}vector_float [[E:v[0-9]+]];
// FORMS-NEXT: {{^    }}vlds([[E]], (__ubuf__ uint32_t*)([[F]] + [[O]]), 0, E2B_B32);
// FORMS-NEXT: {{^    }}vector_float [[H:v[0-9]+]];
// FORMS-NEXT: {{^    }}orv_loadalign_unpack(*(vector_half*)&[[H]], (__ubuf__ half*)([[G:buf[0-9]+]] + [[O]]));
// FORMS-NEXT: {{^    }}vector_float [[D0:v[0-9]+]];
// FORMS-NEXT: {{^    }}vector_float [[D1:v[0-9]+]];
// FORMS-NEXT: {{^    }}orv_loadalign_deintlv([[D0]], [[D1]], (__ubuf__ float*)([[F]] + [[O]]));
// FORMS-NEXT: {{^    }}vector_bool [[VM:vm[0-9]+]];
// FORMS-NEXT: {{^    }}orv_loadalign_downsample([[VM]], (__ubuf__ uint32_t*)([[U]] + [[O]]));
// FORMS-NEXT: {{^    }}vector_bool [[M:mask[0-9]+]] = orv_create_mask_b32(PAT_ALL);
// FORMS-NEXT: {{^    }}orv_storealign((__ubuf__ uint8_t*)([[F]]), [[V]], [[AR]], [[M]]);
// FORMS-NEXT: {{^    }}vector_half [[HV:v[0-9]+]];
// FORMS-NEXT: {{^    }}orv_loadalign([[HV]], [[G]] + [[O]]);
// FORMS-NEXT: {{^    }}orv_storealign((__ubuf__ half*)([[F]] + [[O]]), [[HV]], [[M]]);
// FORMS-NEXT: {{^    }}orv_storealign_1st(((__ubuf__ float*)[[F]]), [[AR]], [[V]]);
// FORMS-NEXT: {{^    }}tolverndsl_92::tolverndsl_storealign_pack_quarter((__ubuf__ float*)([[U8:buf[0-9]+]] + [[O]]), *(vector_float*)&[[V]], [[M]]);
// FORMS-NEXT: {{^    }}orv_storealign_pack((__ubuf__ float*)([[G]] + [[O]]), *(vector_float*)&[[V]], [[M]]);
// FORMS-NEXT: {{^    }}orv_storealign_pack((__ubuf__ uint32_t*)([[U]] + [[O]]), [[VM]]);
// FORMS-NEXT: {{^    }}orv_storealign_intlv([[F]] + [[O]], [[D0]], [[D1]]);
// FORMS-NEXT: {{^    }}orv_storealign([[F]] + [[O]], [[V]], (uint16_t)[[O]], (uint16_t)[[O]], [[M]]);
// FORMS-NEXT: {{^}}}

// The post-update forms of the other loads and stores, the 64-bit store,
// the four-way unpack and the packing stores of the register-compute
// interface.
// MORE-LABEL: __simd_vf__ inline void k_vf0(
// MORE: orv_loadalign_upsample_postupdate({{v[0-9]+}}, _pu_[[F:buf[0-9]+]], (int32_t)([[O:arg[0-9]+]]));
// MORE: orv_loadalign_downsample_postupdate({{v[0-9]+}}, _pu_[[F]], (int32_t)([[O]]));
// MORE: orv_loadalign_brc_postupdate(*(vector_uint8_t*)&{{v[0-9]+}}, *(__ubuf__ uint8_t**)&_pu_[[F]], (int32_t)([[O]]));
// MORE: orv_loadalign_deintlv_postupdate({{v[0-9]+}}, {{v[0-9]+}}, _pu_[[F]], (int32_t)([[O]]));
// MORE: orv_storealign_1st_postupdate(_pu_[[F]], {{v[0-9]+}}, (int32_t)([[O]]));
// MORE: orv_ext::orv_storealign_postupdate(_pu_[[L:buf[0-9]+]], {{v[0-9]+}}, (int32_t)([[O]]), {{mask[0-9]+}});
// MORE: tolverndsl_92::tolverndsl_loadalign_unpack4(
// MORE: orv_storealign_pack((__ubuf__ uint16_t*)(
// MORE: OrvaneC::Reg::StoreAlign<fp8_e8m0_t, OrvaneC::Reg::StoreDist::DIST_PACK_B16>((__ubuf__ fp8_e8m0_t*)(

//--- more-forms.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %f = memref.alloc() : memref<256xf32, 1>
    %l = memref.alloc() : memref<256xi64, 1>
    %q = memref.alloc() : memref<256xui8, 1>
    %e = memref.alloc() : memref<256x!velkir.fp8_e8m0, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%f, %l, %q, %e, %c0 : memref<256xf32, 1>, memref<256xi64, 1>, memref<256xui8, 1>, memref<256x!velkir.fp8_e8m0, 1>, index) {
    ^bb0(%bf: memref<256xf32, 1>, %bl: memref<256xi64, 1>, %bq: memref<256xui8, 1>, %be: memref<256x!velkir.fp8_e8m0, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %a = orvvec.loadalign_upsample %bf[%o] {post_update = true} : memref<256xf32, 1>, index -> <f32>
      %b = orvvec.loadalign_downsample %bf[%o] {post_update = true} : memref<256xf32, 1>, index -> <f32>
      %c = orvvec.loadalign_brc %bf[%o] {brc_width = "b8", post_update = true} : memref<256xf32, 1>, index -> <f32>
      %d0, %d1 = orvvec.loadalign_deintlv %bf[%o] {post_update = true} : memref<256xf32, 1>, index -> <f32>, <f32>
      orvvec.storealign_1st %bf[%o], %a {post_update = true} : memref<256xf32, 1>, index, <f32>
      %m64 = orvvec.create_mask elem_bits 64 : !orvvec.mask
      %x = orvvec.loadalign %bl[%o] : memref<256xi64, 1>, index -> <i64>
      orvvec.storealign %bl[%o], %x, %m64 {post_update = true} : memref<256xi64, 1>, index, <i64>
      %u = orvvec.loadalign_unpack %bq[%o] {mode = "b8_to_b32"} : memref<256xui8, 1>, index -> <ui32>
      %h = orvvec.loadalign_unpack %bq[%o] {mode = "b8_to_b16"} : memref<256xui8, 1>, index -> <ui16>
      orvvec.storealign_pack %bq[%o], %h, %m {mode = "b16_to_b8"} : memref<256xui8, 1>, index, <ui16>
      %s = orvvec.loadalign %be[%o] : memref<256x!velkir.fp8_e8m0, 1>, index -> <!velkir.fp8_e8m0>
      orvvec.storealign_pack %be[%o], %s, %m {mode = "b16_to_b8"} : memref<256x!velkir.fp8_e8m0, 1>, index, <!velkir.fp8_e8m0>
      orvvec.vf_yield
    }
    return
  }
}

//--- post-update.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<256xf32, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%0, %c0 : memref<256xf32, 1>, index) {
    ^bb0(%b: memref<256xf32, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = orvvec.loadalign %b[%o] {post_update = true} : memref<256xf32, 1>, index -> <f32>
      %w = orvvec.loadalign %b[%o] {post_update = true} : memref<256xf32, 1>, index -> <ui32>
      orvvec.storealign %b[%o], %v, %m {post_update = true} : memref<256xf32, 1>, index, <f32>
      orvvec.vf_yield
    }
    return
  }
}

//--- forms.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %f = memref.alloc() : memref<256xf32, 1>
    %u = memref.alloc() : memref<256xui32, 1>
    %g = memref.alloc() : memref<256xf16, 1>
    %q = memref.alloc() : memref<256xui8, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%f, %u, %g, %q, %c0 : memref<256xf32, 1>, memref<256xui32, 1>, memref<256xf16, 1>, memref<256xui8, 1>, index) {
    ^bb0(%bf: memref<256xf32, 1>, %bu: memref<256xui32, 1>, %bg: memref<256xf16, 1>, %bq: memref<256xui8, 1>, %o: index):
      %ar = orvvec.addr_gen %o, %o : !orvvec.addr_reg
      %v = orvvec.loadalign %bf[%ar] : memref<256xf32, 1>, !orvvec.addr_reg -> <f32>
      %b = orvvec.loadalign_brc %bu[%o] {brc_width = "b16"} : memref<256xui32, 1>, index -> <ui32>
      %e = orvvec.loadalign_brc %bf[%o] {brc_width = "e2b_b32"} : memref<256xf32, 1>, index -> <f32>
      %h = orvvec.loadalign_unpack %bg[%o] : memref<256xf16, 1>, index -> <f32>
      %d0, %d1 = orvvec.loadalign_deintlv %bf[%o] {dintlv_width = "b32"} : memref<256xf32, 1>, index -> <f32>, <f32>
      %vm = orvvec.loadalign_mask %bu[%o] : memref<256xui32, 1> -> !orvvec.mask
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      orvvec.storealign %bf[%ar], %v, %m : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
      %hv = orvvec.loadalign %bg[%o] : memref<256xf16, 1>, index -> <f16>
      orvvec.storealign %bf[%o], %hv, %m : memref<256xf32, 1>, index, <f16>
      orvvec.storealign_1st %bf[%ar], %v : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
      orvvec.storealign_pack %bq[%o], %v, %m : memref<256xui8, 1>, index, <f32>
      orvvec.storealign_pack %bg[%o], %v, %m : memref<256xf16, 1>, index, <f32>
      orvvec.storealign_mask %bu[%o], %vm "pack" : memref<256xui32, 1>, !orvvec.mask
      orvvec.storealign_intlv %bf[%o], %d0, %d1 : memref<256xf32, 1>, <f32>, <f32>
      orvvec.storealign_strided %bf[%o], %v, %m, %o, %o : memref<256xf32, 1>, <f32>
      orvvec.vf_yield
    }
    return
  }
}
