// The lowered vector kernel of an element-wise addition: two tiles copied
// from GM to UB, a SIMD VF function that loads both, adds them under a mask
// and stores the sum, and the copy of the sum back to GM.
//
// RUN: velkir-translate --mlir-to-orvanec %s | FileCheck %s
// RUN: velkir-translate --mlir-to-orvanec %s > %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// CHECK: __simd_vf__ inline void k_vf0(__ubuf__ float* buf{{[0-9]+}}, __ubuf__ float* buf{{[0-9]+}}, __ubuf__ float* buf{{[0-9]+}}, int64_t arg{{[0-9]+}})
// CHECK:      {{^    }}vector_bool [[M:mask[0-9]+]] = orv_create_mask_b32(PAT_ALL);
// CHECK-NEXT: {{^    }}vector_float [[X:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_loadalign([[X]], [[A:buf[0-9]+]] + [[O:arg[0-9]+]]);
// CHECK-NEXT: {{^    }}vector_float [[Y:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_loadalign([[Y]], [[B:buf[0-9]+]] + [[O]]);
// CHECK-NEXT: {{^    }}vector_float [[S:v[0-9]+]];
// CHECK-NEXT: {{^    }}orv_add([[S]], [[X]], [[Y]], [[M]]);
// CHECK-NEXT: {{^    }}orv_storealign([[C:buf[0-9]+]] + [[O]], [[S]], [[M]]);
// CHECK-NEXT: {{^}}}

// CHECK: __vector__ __global__ __aicore__ void k(__gm__ float* [[GX:gm[0-9]+]], __gm__ float* [[GY:gm[0-9]+]], __gm__ float* [[GZ:gm[0-9]+]])
// CHECK:      {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^    }}orv_set_gm2ub_loop_size(1, 1);
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[UX:buf[0-9]+]] + 0, (__gm__ float*)[[GX]] + 0, 1, 256, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)0, 0);
// CHECK-NEXT: {{^    }}orv_set_gm2ub_loop_size(1, 1);
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[UY:buf[0-9]+]] + 0, (__gm__ float*)[[GY]] + 0, 1, 256, 0, 0, true, static_cast<uint8_t>(0), (uint64_t)0, 0);
// CHECK-NEXT: {{^    }}orv_sync();
// CHECK-NEXT: {{^    }}k_vf0((__ubuf__ float*)[[UX]], (__ubuf__ float*)[[UY]], (__ubuf__ float*)[[UZ:buf[0-9]+]], 0);
// CHECK-NEXT: {{^    }}orv_sync();
// CHECK-NEXT: {{^    }}orv_set_ub2gm_loop_size(1, 1);
// CHECK-NEXT: {{^    }}tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ float*)[[GZ]] + 0, (__ubuf__ float*)[[UZ]] + 0, 1, 256, static_cast<uint8_t>(0), (uint64_t)0, 0);
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %gx = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
    %gy = memref.alloc() {velkir.arg_index = 1 : i64} : memref<64xf32>
    %gz = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
    %ux = memref.alloc() : memref<64xf32, 1>
    %uy = memref.alloc() : memref<64xf32, 1>
    %uz = memref.alloc() : memref<64xf32, 1>
    %c0 = arith.constant 0 : index
    %zero = arith.constant 0 : i32
    %zero64 = arith.constant 0 : i64
    %one = arith.constant 1 : i32
    %len = arith.constant 256 : i32
    orvvec.copy_gm2ub %ux[%c0], %gx[%c0], %one, %len, %zero64, %zero, %zero, %zero l2_cache_ctl %zero : memref<64xf32, 1>, memref<64xf32>
    orvvec.copy_gm2ub %uy[%c0], %gy[%c0], %one, %len, %zero64, %zero, %zero, %zero l2_cache_ctl %zero : memref<64xf32, 1>, memref<64xf32>
    orvvec.sync_all
    orvvec.vf(%ux, %uy, %uz, %c0 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>, index) {
    ^bb0(%a: memref<64xf32, 1>, %b: memref<64xf32, 1>, %c: memref<64xf32, 1>, %o: index):
      %m = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %x = orvvec.loadalign %a[%o] : memref<64xf32, 1>, index -> <f32>
      %y = orvvec.loadalign %b[%o] : memref<64xf32, 1>, index -> <f32>
      %s = orvvec.add %x, %y, %m : <f32>
      orvvec.storealign %c[%o], %s, %m : memref<64xf32, 1>, index, <f32>
      orvvec.vf_yield
    }
    orvvec.sync_all
    orvvec.copy_ub2gm %gz[%c0], %uz[%c0], %one, %len, %zero64, %zero l2_cache_ctl %zero : memref<64xf32>, memref<64xf32, 1>
    return
  }
}
