// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s

// Every copy of the GM/L1 family in its custom form; the printed text is the
// text written (defaults elided, inherent attributes in the dictionary).

// CHECK-LABEL: func.func @gm_to_l1
func.func @gm_to_l1(%l1: memref<4096xf16, 2>, %gm: memref<1048576xf16>,
                    %c0: index, %off: index, %a: i32, %b: i32, %c: i64,
                    %d: i32, %e: i64, %f: i64, %g: i32, %l2: i32, %pad: f16,
                    %st: i64) {
  // CHECK-NEXT: orvcube.copy_gm2l1 %arg0[%arg2], %arg1[%arg3], %arg4, %arg5, %arg6, %arg7, %arg8, %arg9, %arg10 l2_cache_ctl %arg11 {dst_n_stride = 16 : i32, nd2nz = true} : memref<4096xf16, 2>, memref<1048576xf16>
  orvcube.copy_gm2l1 %l1[%c0], %gm[%off], %a, %b, %c, %d, %e, %f, %g l2_cache_ctl %l2 {dst_n_stride = 16 : i32, nd2nz = true} : memref<4096xf16, 2>, memref<1048576xf16>
  // Every attribute at its default: no dictionary.
  // CHECK-NEXT: orvcube.copy_gm2l1 %arg0[%arg2], %arg1[%arg3], %arg4, %arg5, %arg6, %arg7, %arg8, %arg9, %arg10 l2_cache_ctl %arg11 : memref
  orvcube.copy_gm2l1 %l1[%c0], %gm[%off], %a, %b, %c, %d, %e, %f, %g l2_cache_ctl %l2 {dst_n_stride = 1 : i32, smallc0_en = false} : memref<4096xf16, 2>, memref<1048576xf16>
  // CHECK-NEXT: orvcube.copy_gm2l1 {{.*}} l2_cache_ctl %arg11 {dst_n_stride = 0 : i32} : memref
  orvcube.copy_gm2l1 %l1[%c0], %gm[%off], %a, %b, %c, %d, %e, %f, %g l2_cache_ctl %l2 {dst_n_stride = 0 : i32} : memref<4096xf16, 2>, memref<1048576xf16>
  // CHECK-NEXT: orvcube.copy_gm2l1_burst %arg0[%arg2], %arg1[%arg3], %arg4, %arg5, %arg6, %arg7 l2_cache_ctl %arg11 pad_value %arg12 : f16 left_padding %arg4 right_padding %arg5 : memref<4096xf16, 2>, memref<1048576xf16>
  orvcube.copy_gm2l1_burst %l1[%c0], %gm[%off], %a, %b, %c, %d l2_cache_ctl %l2 pad_value %pad : f16 left_padding %a right_padding %b : memref<4096xf16, 2>, memref<1048576xf16>
  // CHECK-NEXT: orvcube.copy_gm2l1_burst_loop %arg0[%arg2], %arg1[%arg3], %arg4, %arg5, %arg6, %arg7 repeat %arg10 stride %arg13 l2_cache_ctl %arg11 pad_value %arg12 : f16 left_padding %arg4 right_padding %arg5 : memref<4096xf16, 2>, memref<1048576xf16>
  orvcube.copy_gm2l1_burst_loop %l1[%c0], %gm[%off], %a, %b, %c, %d repeat %g stride %st l2_cache_ctl %l2 pad_value %pad : f16 left_padding %a right_padding %b : memref<4096xf16, 2>, memref<1048576xf16>
  // CHECK-NEXT: orvcube.copy_gm2l1_highdim %arg0[%arg2], %arg1[%arg3], %arg4, %arg5, %arg7, %arg6, %arg10 {pad_value = 7 : i32} : memref<4096xf16, 2>, memref<1048576xf16>
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%off], %a, %b, %d, %c, %g {pad_value = 7 : i32} : memref<4096xf16, 2>, memref<1048576xf16>
  // CHECK-NEXT: orvcube.copy_gm2l1_highdim %arg0[%arg2], %arg1[%arg3], %arg4, %arg5, %arg7, %arg6, %arg10 : memref
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%off], %a, %b, %d, %c, %g {pad_value = 0 : i32} : memref<4096xf16, 2>, memref<1048576xf16>
  return
}

// CHECK-LABEL: func.func @from_l1
func.func @from_l1(%bias: memref<64xf32, 8>, %l1f: memref<64xf32, 2>,
                   %l1b: memref<128xf32, 2>, %fb: memref<512xi8, 10>,
                   %l1i8: memref<512xi8, 2>, %ub: memref<64xf32, 1>,
                   %l0b: memref<16384xf16, 4>, %l1h: memref<65536xf16, 2>,
                   %l0a: memref<16384xf16, 3>, %gm: memref<512xi8>,
                   %c0: index, %x: i32, %v: f16) {
  // CHECK: %[[K0:.*]] = arith.constant 0 : i32
  // CHECK: %[[K1:.*]] = arith.constant 1 : i32
  %k0 = arith.constant 0 : i32
  %k1 = arith.constant 1 : i32
  // CHECK-NEXT: orvcube.copy_l12bt %arg0[%arg10], %arg1[%arg10], %[[K0]], %[[K1]], %arg11, %[[K0]], %[[K0]] : memref<64xf32, 8>, memref<64xf32, 2>
  orvcube.copy_l12bt %bias[%c0], %l1f[%c0], %k0, %k1, %x, %k0, %k0 : memref<64xf32, 8>, memref<64xf32, 2>
  // CHECK-NEXT: orvcube.copy_l12ub %arg5[%arg10], %arg1[%arg10], %arg11, %arg11, %arg11, %arg11, %arg11 : memref<64xf32, 1>, memref<64xf32, 2>
  orvcube.copy_l12ub %ub[%c0], %l1f[%c0], %x, %x, %x, %x, %x : memref<64xf32, 1>, memref<64xf32, 2>
  // CHECK-NEXT: orvcube.copy_l12bt_size %arg0[%arg10], %arg2[%arg10], %arg11 : memref<64xf32, 8>, memref<128xf32, 2>
  orvcube.copy_l12bt_size %bias[%c0], %l1b[%c0], %x : memref<64xf32, 8>, memref<128xf32, 2>
  // CHECK-NEXT: orvcube.copy_l12fb %arg3[%arg10], %arg4[%arg10], %arg11, %arg11, %arg11, %arg11 : memref<512xi8, 10>, memref<512xi8, 2>
  orvcube.copy_l12fb %fb[%c0], %l1i8[%c0], %x, %x, %x, %x : memref<512xi8, 10>, memref<512xi8, 2>
  // CHECK-NEXT: orvcube.copy_l12gm %arg9[%arg10], %arg4[%arg10], %arg11, %arg11, %arg11, %arg11 : memref<512xi8>, memref<512xi8, 2>
  orvcube.copy_l12gm %gm[%c0], %l1i8[%c0], %x, %x, %x, %x : memref<512xi8>, memref<512xi8, 2>
  // CHECK-NEXT: orvcube.copy_l12fb_size %arg3[%arg10], %arg4[%arg10], %arg11 {sync = true} : memref<512xi8, 10>, memref<512xi8, 2>
  orvcube.copy_l12fb_size %fb[%c0], %l1i8[%c0], %x {sync = true} : memref<512xi8, 10>, memref<512xi8, 2>
  // CHECK-NEXT: orvcube.copy_l12fb_size %arg3[%arg10], %arg4[%arg10], %arg11 : memref
  orvcube.copy_l12fb_size %fb[%c0], %l1i8[%c0], %x {sync = false} : memref<512xi8, 10>, memref<512xi8, 2>
  // CHECK-NEXT: orvcube.copy_l12l0b %arg6[%arg10], %arg7[%arg10], %arg11, %arg11, %arg11, %arg11, %arg11, %arg11 {transpose = true} : memref<16384xf16, 4>, memref<65536xf16, 2>
  orvcube.copy_l12l0b %l0b[%c0], %l1h[%c0], %x, %x, %x, %x, %x, %x {transpose = true} : memref<16384xf16, 4>, memref<65536xf16, 2>
  // CHECK-NEXT: orvcube.copy_l12l0a %arg8[%arg10], %arg7[%arg10], %arg11, %arg11, %arg11, %arg11, %arg11, %arg11 : memref<16384xf16, 3>, memref<65536xf16, 2>
  orvcube.copy_l12l0a %l0a[%c0], %l1h[%c0], %x, %x, %x, %x, %x, %x {transpose = false} : memref<16384xf16, 3>, memref<65536xf16, 2>
  // CHECK-NEXT: orvcube.copy_l12l0b_trans %arg6[%arg10], %arg7[%arg10], %arg11, %arg11, %arg11, %arg11, %arg11, %arg11 : memref<16384xf16, 4>, memref<65536xf16, 2>
  orvcube.copy_l12l0b_trans %l0b[%c0], %l1h[%c0], %x, %x, %x, %x, %x, %x : memref<16384xf16, 4>, memref<65536xf16, 2>
  // CHECK-NEXT: orvcube.copy_l13d_l0a %arg8[%arg10], %arg7[%arg10], %arg11, %arg11, %arg11, %arg11, %arg11, %arg11, %arg11, %arg11, %arg11, %arg11 {dilation_h = 1 : i32, dilation_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, stride_h = 1 : i32, stride_w = 1 : i32} : memref<16384xf16, 3>, memref<65536xf16, 2>
  orvcube.copy_l13d_l0a %l0a[%c0], %l1h[%c0], %x, %x, %x, %x, %x, %x, %x, %x, %x, %x {dilation_h = 1 : i32, dilation_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, stride_h = 1 : i32, stride_w = 1 : i32} : memref<16384xf16, 3>, memref<65536xf16, 2>
  // CHECK-NEXT: orvcube.fill_l1 %arg7[%arg10], %arg12, %arg11, %arg11, %arg11 : memref<65536xf16, 2>, f16
  orvcube.fill_l1 %l1h[%c0], %v, %x, %x, %x : memref<65536xf16, 2>, f16
  // Discardable attributes travel through the dictionary untested.
  // CHECK-NEXT: orvcube.copy_l12l0b_trans {{.*}} {transpose = true} : memref
  orvcube.copy_l12l0b_trans %l0b[%c0], %l1h[%c0], %x, %x, %x, %x, %x, %x {transpose = true} : memref<16384xf16, 4>, memref<65536xf16, 2>
  return
}
