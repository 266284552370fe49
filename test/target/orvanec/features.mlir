// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s
// RUN: not velkir-translate --mlir-to-orvanec --orvanec-print-partial-output --split-input-file %s 2>/dev/null | FileCheck %s

// The feature scan chooses the header comments, include lines and fixed
// texts. Each case stops at a kernel declaration without a body, before any
// kernel text, and its partial text is checked; the cases' texts follow
// each other.

// A dump operation makes the native-dump marker the very first line.
// CHECK-NOT: {{.}}
// CHECK: {{^}}// TOLVERNDSL_NATIVE_DUMP_REQUIRES_BARALL=1
// CHECK-NEXT: {{^}}#include "c_api/orv_simd.h"
// CHECK-NEXT: {{^}}#include "utils/debug/orv_dump.h"
// CHECK-NEXT: {{^}}#include "basic_api/kernel_common.h"
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK: {{^}}#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// The debug-bus text, then the shaped dump text, then the VF debug text.
// CHECK-NEXT: {{^}}#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK-NEXT: {{^}}// Copies from the on-chip memories to GM for the shaped native dumps.
// CHECK: {{^}}namespace tolverndsl_debug92 {
// CHECK: {{^}}#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK-NEXT: {{^}}#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK-NEXT: {{^}}// Native dumps of the scalar unit, with an optional display shape: one
// CHECK: {{^}}TOLVERNDSL_DEFINE_SHAPED_DUMP(tolverndsl_dump_gm, __gm__, GM)
// CHECK: {{^}}#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK-NEXT: {{^}}// Velk 9.2 kev-3510 debug implementation, with project-owned entry points.
// CHECK-NEXT: {{^}}#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK: {{^}}__aicore__ inline void tolverndsl_vf_call(Args&&... args)
// CHECK: {{^}}#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK-NOT: {{^}}#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
module {
  // expected-error @+1 {{device kernel 'stop' has no body to translate}}
  func.func private @stop()
  func.func @k(%r: !orvvec.vreg<f32>, %l: i64) {
    orvvec.dump_reg %r %l, %l {dump_dtype = f32} : <f32>
    return
  }
}

// -----

// The high-precision division of the second function still adds the
// register-compute header after the first function needed the kernel
// operator header.
// CHECK-NOT: TOLVERNDSL_NATIVE_DUMP
// CHECK: {{^}}#include "c_api/orv_simd.h"
// CHECK-NEXT: {{^}}#include "kernel_operator.h"
// CHECK-NEXT: {{^}}#include "basic_api/reg_compute/kernel_reg_compute_vec_binary_intf.h"
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}#if defined(__NPU_ARCH__)
// CHECK: {{^}}#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
module {
  // expected-error @+1 {{device kernel 'stop' has no body to translate}}
  func.func private @stop()
  func.func @first(%a: !orvvec.vreg<bf16>, %m: !orvvec.mask) {
    %0 = orvvec.or %a, %a, %m : !orvvec.vreg<bf16>, !orvvec.vreg<bf16> -> !orvvec.vreg<bf16>
    return
  }
  func.func @second(%a: !orvvec.vreg<f32>, %m: !orvvec.mask) {
    %0 = orvvec.div %a, %a, %m {precision_mode = true} : <f32>
    return
  }
}

// -----

// f16 outside SIMT code needs no SIMT fp16 header; SIMT code needs the SIMT
// header and the kernel operator one. 64-bit masks put the b64 header right
// after the helper library.
// CHECK: {{^}}#include "c_api/orv_simd.h"
// CHECK-NEXT: {{^}}#include "simt_api/orv_simt.h"
// CHECK-NEXT: {{^}}#include "kernel_operator.h"
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}#if defined(__NPU_ARCH__)
// CHECK: {{^}}#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
// CHECK-NEXT: {{^}}#include "orv_ext/b64.h"
module {
  // expected-error @+1 {{device kernel 'stop' has no body to translate}}
  func.func private @stop()
  func.func @k(%h: f16, %buf: memref<256xf32, 1>) {
    %m = orvvec.create_mask elem_bits 64 : !orvvec.mask
    orvsimt.vf(%buf : memref<256xf32, 1>) {
    ^bb0(%b: memref<256xf32, 1>):
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// The half, bfloat16 and 8-bit float types of SIMT code, found through
// memrefs and short vectors; scalar-unit bit operations.
// CHECK: {{^}}#include "c_api/orv_simd.h"
// CHECK-NEXT: {{^}}#include "simt_api/orv_simt.h"
// CHECK-NEXT: {{^}}#include "simt_api/orv_fp16.h"
// CHECK-NEXT: {{^}}#include "simt_api/orv_bf16.h"
// CHECK-NEXT: {{^}}#include "simt_api/orv_fp8.h"
// CHECK-NEXT: {{^}}#include "c_api/scalar_compute/scalar_compute.h"
// CHECK-NEXT: {{^}}#include "kernel_operator.h"
// CHECK-EMPTY:
module {
  // expected-error @+1 {{device kernel 'stop' has no body to translate}}
  func.func private @stop()
  func.func @k(%x: i32, %buf: memref<256xbf16, 1>, %v: !orvsimt.simt_vector<"half2">,
               %f: memref<4xf8E5M2, 1>) {
    %n = orvscalar.popc %x : i32 -> i32
    orvsimt.vf(%buf, %v, %f : memref<256xbf16, 1>, !orvsimt.simt_vector<"half2">, memref<4xf8E5M2, 1>) {
    ^bb0(%b: memref<256xbf16, 1>, %h: !orvsimt.simt_vector<"half2">, %e: memref<4xf8E5M2, 1>):
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

// -----

// A pure SIMT module: no SIMD include, no kernel operator header, no helper
// library, and an empty global-memory qualifier.
// CHECK: {{^}}#include "simt_api/orv_simt.h"
// CHECK-NEXT: {{^}}#include "simt_api/orv_fp16.h"
// CHECK-EMPTY:
// CHECK-NEXT: {{^}}// TOLVERNDSL_PURE_SIMT=1
// CHECK-NEXT: {{^}}#undef __gm__
// CHECK-NEXT: {{^}}#define __gm__
// CHECK-NOT: tolverndsl_92
// CHECK-NOT: {{.}}
module {
  // expected-error @+1 {{device kernel 'stop' has no body to translate}}
  func.func private @stop() attributes {velkir.pure_simt}
  func.func @k(%buf: memref<256xf16>) attributes {velkir.pure_simt} {
    orvsimt.vf(%buf : memref<256xf16>) {
    ^bb0(%b: memref<256xf16>):
      orvsimt.vf_yield
    } {threads = 32 : i64}
    return
  }
}

