// Element-wise binary operations (with their 64-bit forms) and the copies
// of the vector core, translated and checked against the stand-in toolkit.
//
// RUN: split-file %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/binary.mlir > %t/binary.cpp
// RUN: FileCheck %s --check-prefix=BIN < %t/binary.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/copies.mlir > %t/copies.cpp
// RUN: FileCheck %s --check-prefix=COPY < %t/copies.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/binary.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/binary.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/copies.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/copies.cpp %}
// RUN: velkir-translate --mlir-to-orvanec %t/wide.mlir > %t/wide.cpp
// RUN: FileCheck %s --check-prefix=WIDE < %t/wide.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t/wide.cpp %}

// BIN: #include "orv_ext/b64.h"
// BIN-LABEL: __simd_vf__ inline void k_vf0(
// BIN: {{^    }}vector_bool [[M:mask[0-9]+]] = orv_create_mask_b32(PAT_ALL);
// BIN-NEXT: {{^    }}vector_float [[A:v[0-9]+]];
// BIN: {{^    }}vector_float [[S:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_add([[S]], [[A]], [[A]], [[M]]);
// BIN-NEXT: {{^    }}vector_float [[D:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_div([[D]], [[S]], [[A]], [[M]]);
// BIN-NEXT: {{^    }}vector_float [[P:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_prelu([[P]], [[D]], [[A]], [[M]]);
// BIN-NEXT: {{^    }}vector_float [[Q:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_select([[Q]], [[P]], [[A]], [[M]]);
// BIN: {{^    }}vector_int64_t [[L:v[0-9]+]];
// BIN: {{^    }}vector_int64_t [[LS:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_ext::orv_sub([[LS]], [[L]], [[L]], [[M]]);
// BIN-NEXT: {{^    }}vector_int64_t [[LX:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_ext::orv_xor([[LX]], [[LS]], [[L]], [[M]]);
// BIN-NEXT: {{^    }}vector_int64_t [[LH:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_ext::orv_shiftleft_scalar([[LH]], [[LX]], 3, [[M]]);
// BIN-NEXT: {{^    }}vector_fp8_e5m2_t [[F:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_loadalign([[F]], {{buf[0-9]+}} + {{arg[0-9]+}});
// BIN-NEXT: {{^    }}vector_fp8_e5m2_t [[FO:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_or(*(vector_uint8_t*)&[[FO]], *(vector_uint8_t*)&[[F]], *(vector_uint8_t*)&[[F]], [[M]]);
// BIN-NEXT: {{^    }}vector_bfloat16_t [[B:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_loadalign([[B]], {{buf[0-9]+}} + {{arg[0-9]+}});
// BIN-NEXT: {{^    }}vector_bfloat16_t [[BO:v[0-9]+]];
// BIN-NEXT: {{^    }}OrvaneC::Reg::Or(*(OrvaneC::Reg::RegTensor<uint16_t>*)&[[BO]], *(OrvaneC::Reg::RegTensor<uint16_t>*)&[[B]], *(OrvaneC::Reg::RegTensor<uint16_t>*)&[[B]], [[M]]);
// BIN-NEXT: {{^    }}vector_bfloat16_t [[BA:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_and([[BA]], [[B]], [[B]], [[M]]);
// BIN-NEXT: {{^    }}vector_int16_t [[W:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_loadalign([[W]], {{buf[0-9]+}} + {{arg[0-9]+}});
// BIN-NEXT: {{^    }}vector_int16_t [[IR:v[0-9]+]];
// BIN-NEXT: {{^    }}orv_shiftright_scalar([[IR]], [[W]], 2, [[M]]);

// COPY-LABEL: __vector__ __global__ __aicore__ void k(
// COPY: {{^    }}vector_bool vmask;
// COPY-NEXT: {{^    }}half [[PAD:c[0-9]+]] = (half)1.0f;
// COPY-NEXT: {{^    }}bool [[C:cmp[0-9]+]] = 0 == 1;
// COPY-NEXT: {{^    }}orv_set_copy_pad_val(7);
// COPY-NEXT: {{^    }}orv_set_gm2ub_loop_size(4, 1);
// COPY-NEXT: {{^    }}orv_set_gm2ub_loop1_stride(0, 64);
// COPY-NEXT: {{^    }}orv_set_gm2ub_loop2_stride(0, 0);
// COPY-NEXT: {{^    }}tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ half*)[[UB:buf[0-9]+]] + 0, (__gm__ half*)[[GM:gm[0-9]+]] + 0, 1, 32, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)64, 0);
// COPY-NEXT: {{^    }}orv_set_gm2ub_loop_size(1, 1);
// COPY-NEXT: {{^    }}orv_set_gm2ub_loop1_stride(0, 0);
// COPY-NEXT: {{^    }}orv_set_gm2ub_loop2_stride(0, 0);
// COPY-NEXT: {{^    }}{
// COPY-NEXT: {{^        }}orv_ndim_copy_dci();
// COPY-COUNT-5: {{^        }}orv_set_ndim_loop{{[0-4]}}_stride((uint64_t)64, (uint64_t)64);
// COPY-NEXT: {{^        }}orv_ndim_pad_count_config tolverndsl_nddma_pad_count{};
// COPY-COUNT-8: {{^        }}tolverndsl_nddma_pad_count.loop{{[1-4]}}_{{[lr]}}p_count = static_cast<uint8_t>(0);
// COPY-NEXT: {{^        }}orv_set_ndim_pad_count(tolverndsl_nddma_pad_count);
// COPY-NEXT: {{^        }}orv_set_ndim_pad_value(static_cast<half>([[PAD]]));
// COPY-NEXT: {{^        }}tolverndsl_92::tolverndsl_ndim_copy_gm2ub((__ubuf__ half*)[[UB]] + 0, (__gm__ half*)[[GM]] + 0, 1, 1, 1, 1, 32, static_cast<uint8_t>(0), static_cast<uint8_t>(0), true, static_cast<uint8_t>(0));
// COPY-NEXT: {{^    }}}
// COPY-NEXT: {{^    }}orv_set_ub2gm_loop_size(1, 1);
// COPY-NEXT: {{^    }}if ([[C]]) {
// COPY-NEXT: {{^        }}orv_set_atomic_add_float16();
// COPY-NEXT: {{^        }}tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ half*)[[GM]] + 0, (__ubuf__ half*)[[UB]] + 0, 1, 32, static_cast<uint8_t>(0), (uint64_t)64, 0);
// COPY-NEXT: {{^        }}orv_set_atomic_none();
// COPY-NEXT: {{^    }}} else {
// COPY-NEXT: {{^        }}tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ half*)[[GM]] + 0, (__ubuf__ half*)[[UB]] + 0, 1, 32, static_cast<uint8_t>(0), (uint64_t)64, 0);
// COPY-NEXT: {{^    }}}
// COPY-NEXT: {{^    }}orv_copy_ub2l1([[L1:buf[0-9]+]] + 0, (__ubuf__ half*)[[UB]] + 0, 32);
// COPY-NEXT: {{^    }}orv_copy_ub2l1([[L1]] + 0, (__ubuf__ half*)[[UB]] + 0, 1, 2, 3, 4);
// COPY-NEXT: {{^}}}

//--- binary.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %f = memref.alloc() : memref<256xf32, 1>
    %l = memref.alloc() : memref<256xi64, 1>
    %e = memref.alloc() : memref<256xf8E5M2, 1>
    %b = memref.alloc() : memref<256xbf16, 1>
    %s = memref.alloc() : memref<256xi16, 1>
    %c0 = arith.constant 0 : index
    orvvec.vf(%f, %l, %e, %b, %s, %c0 : memref<256xf32, 1>, memref<256xi64, 1>, memref<256xf8E5M2, 1>, memref<256xbf16, 1>, memref<256xi16, 1>, index) {
    ^bb0(%bf: memref<256xf32, 1>, %bl: memref<256xi64, 1>, %be: memref<256xf8E5M2, 1>, %bb: memref<256xbf16, 1>, %bs: memref<256xi16, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %a = orvvec.loadalign %bf[%o] : memref<256xf32, 1>, index -> <f32>
      %sum = orvvec.add %a, %a, %m : <f32>
      %quo = orvvec.div %sum, %a, %m : <f32>
      %pr = orvvec.prelu %quo, %a, %m : <f32>
      %sel = orvvec.select %pr, %a, %m : <f32>
      %x = orvvec.loadalign %bl[%o] : memref<256xi64, 1>, index -> <i64>
      %xs = orvvec.sub %x, %x, %m : <i64>
      %xx = orvvec.xor %xs, %x, %m : <i64>, <i64> -> <i64>
      %xh = orvvec.shl %xx, 3, %m : <i64> -> <i64>
      %y = orvvec.loadalign %be[%o] : memref<256xf8E5M2, 1>, index -> <f8E5M2>
      %yo = orvvec.or %y, %y, %m : <f8E5M2>, <f8E5M2> -> <f8E5M2>
      %z = orvvec.loadalign %bb[%o] : memref<256xbf16, 1>, index -> <bf16>
      %zo = orvvec.or %z, %z, %m : <bf16>, <bf16> -> <bf16>
      %za = orvvec.and %z, %z, %m : <bf16>, <bf16> -> <bf16>
      %w = orvvec.loadalign %bs[%o] : memref<256xi16, 1>, index -> <i16>
      %wr = orvvec.shr %w, 2, %m : <i16> -> <i16>
      orvvec.vf_yield
    }
    return
  }
}

//--- copies.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
    %ub = memref.alloc() : memref<256xf16, 1>
    %l1 = memref.alloc() : memref<256xf16, 2>
    %c0 = arith.constant 0 : index
    %zero = arith.constant 0 : i32
    %one = arith.constant 1 : i32
    %four = arith.constant 4 : i32
    %len = arith.constant 32 : i32
    %stride = arith.constant 64 : i64
    %pad = arith.constant 7 : i32
    %padh = arith.constant 1.0 : f16
    %cond = arith.cmpi eq, %zero, %one : i32
    orvvec.set_copy_pad_val %pad
    orvvec.copy_gm2ub_loop %ub[%c0], %gm[%c0], %one, %len, %stride, %zero, %zero, %zero repeat %four stride %stride l2_cache_ctl %zero : memref<256xf16, 1>, memref<256xf16>
    orvvec.copy_gm2ub_nddma %ub[%c0], %gm[%c0], %one, %one, %one, %one, %len, %stride, %stride, %stride, %stride, %stride, %stride, %stride, %stride, %stride, %stride l2_cache_ctl %zero left_padding(%zero, %zero, %zero, %zero, %zero) right_padding(%zero, %zero, %zero, %zero, %zero) pad_value %padh : f16 : memref<256xf16, 1>, memref<256xf16>
    orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %one, %len, %stride, %zero atomic_add(%cond) l2_cache_ctl %zero : memref<256xf16>, memref<256xf16, 1>
    orvvec.copy_ub2l1 %l1[%c0], %ub[%c0], %len : memref<256xf16, 2>, memref<256xf16, 1>
    %p2 = arith.constant 2 : i32
    %p3 = arith.constant 3 : i32
    orvvec.copy_ub2l1_strided %l1[%c0], %ub[%c0], %one, %p2, %p3, %four : memref<256xf16, 2>, memref<256xf16, 1>
    return
  }
}

// Copies of f64 and i1 buffers cast to pointers of their own element type,
// so that offsets, which count elements, address the right bytes.
// WIDE: __vector__ __global__ __aicore__ void k(__gm__ double* [[GM:gm[0-9]+]], __gm__ int8_t* [[GMB:gm[0-9]+]])
// WIDE: tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ double*)[[UB:buf[0-9]+]] + 5, (__gm__ double*)[[GM]] + 5,
// WIDE: tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ double*)[[GM]] + 5, (__ubuf__ double*)[[UB]] + 5,
// WIDE: tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ bool*)[[UBB:buf[0-9]+]] + 5, (__gm__ bool*)[[GMB]] + 5,
//--- wide.mlir
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %gm = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf64>
    %gmb = memref.alloc() {velkir.arg_index = 1 : i64} : memref<256xi1>
    %ub = memref.alloc() : memref<256xf64, 1>
    %ubb = memref.alloc() : memref<256xi1, 1>
    %c5 = arith.constant 5 : index
    %zero = arith.constant 0 : i32
    %one = arith.constant 1 : i32
    %four = arith.constant 4 : i32
    %len = arith.constant 32 : i32
    %stride = arith.constant 64 : i64
    orvvec.copy_gm2ub_loop %ub[%c5], %gm[%c5], %one, %len, %stride, %zero, %zero, %zero repeat %four stride %stride l2_cache_ctl %zero : memref<256xf64, 1>, memref<256xf64>
    orvvec.copy_ub2gm %gm[%c5], %ub[%c5], %one, %len, %stride, %zero l2_cache_ctl %zero : memref<256xf64>, memref<256xf64, 1>
    orvvec.copy_gm2ub_loop %ubb[%c5], %gmb[%c5], %one, %len, %stride, %zero, %zero, %zero repeat %four stride %stride l2_cache_ctl %zero : memref<256xi1, 1>, memref<256xi1>
    return
  }
}
