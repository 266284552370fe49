// RUN: velkir-translate --mlir-to-orvanec --split-input-file %s | FileCheck %s

// VF functions stand before their kernel, numbered in walk order across
// both kinds; the kernel calls a SIMD function and launches a SIMT one.

// CHECK-LABEL: __simd_vf__ inline void k_vf0(__ubuf__ float* buf{{[0-9]+}})
// CHECK-NEXT: {
// CHECK-NEXT: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^    }}orv_mem_bar(VV_ALL);
// CHECK-NEXT: {{^}}}
// CHECK-EMPTY:
// CHECK-NEXT: __simt_vf__ __launch_bounds__(128) inline void k_vf1(__ubuf__ half* buf{{[0-9]+}}, vector_bool arg{{[0-9]+}})
// CHECK-NEXT: {
// CHECK-NEXT: {{^}}}
// CHECK-EMPTY:
// CHECK-NEXT: __simd_vf__ inline void k_vf2()
// CHECK-NEXT: {
// CHECK-NEXT: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^}}}
// CHECK-EMPTY:
// CHECK-NEXT: __vector__ __global__ __aicore__ void k()
// CHECK: {{^    }}__ubuf__ float buf[[A:[0-9]+]][64];
// CHECK-NEXT: {{^    }}__ubuf__ half buf[[B:[0-9]+]][128];
// CHECK: {{^    }}vector_bool vmask;
// CHECK-NEXT: {{^    }}k_vf0((__ubuf__ float*)buf[[A]]);
// CHECK-NEXT: {{^    }}vector_bool mask[[M:[0-9]+]] = orv_create_mask_b8(PAT_ALL);
// CHECK-NEXT: {{^    }}orv_vf_call<k_vf1>(dim3(128), (__ubuf__ half*)buf[[B]], mask[[M]]);
// CHECK-NEXT: {{^    }}k_vf2();
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    %0 = memref.alloc() : memref<64xf32, 1>
    %1 = memref.alloc() : memref<128xf16, 1>
    orvvec.vf(%0 : memref<64xf32, 1>) {
    ^bb0(%b: memref<64xf32, 1>):
      orvvec.mem_bar vv_all
      orvvec.vf_yield
    }
    %m = orvvec.create_mask elem_bits 8 : !orvvec.mask
    orvsimt.vf(%1, %m : memref<128xf16, 1>, !orvvec.mask) {
    ^bb0(%c: memref<128xf16, 1>, %n: !orvvec.mask):
      orvsimt.vf_yield
    } {threads = 128 : i64}
    orvvec.vf {
      orvvec.vf_yield
    }
    return
  }
}

// -----

// In a pure-SIMT module the SIMT region's body stands in the kernel itself,
// its arguments named like the operands; no VF function is written.

// CHECK-NOT: __simt_vf__
// CHECK-LABEL: __global__ __launch_bounds__(2048) void k()
// CHECK-NEXT: {
// CHECK-EMPTY:
// CHECK-NEXT: {{^    }}__ubuf__ half buf{{[0-9]+}}[128];
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}}
module {
  func.func @k() attributes {velkir.device, velkir.pure_simt} {
    %1 = memref.alloc() : memref<128xf16, 1>
    orvsimt.vf(%1 : memref<128xf16, 1>) {
    ^bb0(%c: memref<128xf16, 1>):
      orvsimt.vf_yield
    } {threads = 128 : i64}
    return
  }
}

