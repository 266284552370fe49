// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// The matrix multiply and the L0C copies: optional clauses, the segment
// sizes derived from them, and default elision.

// CHECK-LABEL: func.func @mmad
// GENERIC-LABEL: sym_name = "mmad"
func.func @mmad(%c: memref<16384xf32, 5>, %a: memref<16384xf16, 3>,
                %b: memref<16384xf16, 4>, %sa: memref<1024xi8, 3>,
                %sb: memref<1024xi8, 4>, %bias: memref<256xf32, 8>,
                %c0: index, %m: i32) {
  // CHECK-NEXT: orvcube.mmad %arg0[%arg6], %arg1, %arg2, %arg7, %arg7, %arg7, %arg7 {c_matrix_init_val = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1>
  orvcube.mmad %c[%c0], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>
  // CHECK-NEXT: orvcube.mmad %arg0[%arg6], %arg1, %arg2 scale(%arg3, %arg4) bias(%arg5[%arg6] : memref<256xf32, 8>), %arg7, %arg7, %arg7, %arg7 {c_matrix_init_val = false, mx_mode = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>, memref<1024xi8, 3>, memref<1024xi8, 4>
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1>
  orvcube.mmad %c[%c0], %a, %b scale(%sa, %sb) bias(%bias[%c0] : memref<256xf32, 8>), %m, %m, %m, %m {c_matrix_init_val = false, mx_mode = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>, memref<1024xi8, 3>, memref<1024xi8, 4>
  // disable_gemv true and mx_mode false are elided; false is printed.
  // CHECK-NEXT: orvcube.mmad %arg0[%arg6], %arg1, %arg2 bias(%arg5[%arg6] : memref<256xf32, 8>), %arg7, %arg7, %arg7, %arg7 {c_matrix_init_val = false, cube_8bit_mode = 1 : i32, disable_gemv = false, mmad_direction = 1 : i32, zf32_mode = 2 : i32} : memref
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1>
  orvcube.mmad %c[%c0], %a, %b bias(%bias[%c0] : memref<256xf32, 8>), %m, %m, %m, %m {c_matrix_init_val = false, disable_gemv = false, mx_mode = false, zf32_mode = 2 : i32, cube_8bit_mode = 1 : i32, mmad_direction = 1 : i32} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>
  // Empty clauses equal the text without them.
  // CHECK-NEXT: orvcube.mmad %arg0[%arg6], %arg1, %arg2, %arg7, %arg7, %arg7, %arg7 {c_matrix_init_val = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>
  orvcube.mmad %c[%c0], %a, %b scale(, ) bias([] : ), %m, %m, %m, %m {c_matrix_init_val = true} : memref<16384xf32, 5>, memref<16384xf16, 3>, memref<16384xf16, 4>, ,
  return
}

// CHECK-LABEL: func.func @l0c_copies
// GENERIC-LABEL: sym_name = "l0c_copies"
func.func @l0c_copies(%gm: memref<1048576xf16>, %l0c: memref<16384xf32, 5>,
                      %l1: memref<65536xf16, 2>, %ub: memref<16384xf16, 1>,
                      %q: memref<256xi64, 10>, %c0: index, %off: index,
                      %x: i32, %l2: i32, %s: f32, %flag: i1) {
  // CHECK-NEXT: orvcube.copy_l0c2gm %arg0[%arg6], %arg1[%arg5], %arg7, %arg7, %arg7, %arg7, %arg7 deq_scale(%arg4 : memref<256xi64, 10>) deq_scale_val(%arg9) atomic_add(%arg10) l2_cache_ctl %arg8 {nz2nd_en = true, relu_en = false} : memref<1048576xf16>, memref<16384xf32, 5>
  // GENERIC: "orvcube.copy_l0c2gm"({{.*}}) <{atomic_add = false, deq_scale = 1.000000e+00 : f32, nz2dn_en = false, nz2nd_en = true, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1>, relu_en = false}>
  orvcube.copy_l0c2gm %gm[%off], %l0c[%c0], %x, %x, %x, %x, %x deq_scale(%q : memref<256xi64, 10>) deq_scale_val(%s) atomic_add(%flag) l2_cache_ctl %l2 {nz2nd_en = true, relu_en = false} : memref<1048576xf16>, memref<16384xf32, 5>
  // Only deq_scale_val: eleven operands, the float is operand #10.
  // CHECK-NEXT: orvcube.copy_l0c2gm %arg0[%arg6], %arg1[%arg5], %arg7, %arg7, %arg7, %arg7, %arg7 deq_scale_val(%arg9) l2_cache_ctl %arg8 {deq_scale = 5.000000e-01 : f32, nz2nd_en = false, relu_en = true} : memref
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0>, relu_en = true}> : (memref<1048576xf16>, index, memref<16384xf32, 5>, index, i32, i32, i32, i32, i32, i32, f32) -> ()
  orvcube.copy_l0c2gm %gm[%off], %l0c[%c0], %x, %x, %x, %x, %x deq_scale_val(%s) l2_cache_ctl %l2 {deq_scale = 0.5 : f32, nz2nd_en = false, relu_en = true} : memref<1048576xf16>, memref<16384xf32, 5>
  // Empty clauses parse and are never printed.
  // CHECK-NEXT: orvcube.copy_l0c2gm %arg0[%arg6], %arg1[%arg5], %arg7, %arg7, %arg7, %arg7, %arg7 l2_cache_ctl %arg8 {nz2nd_en = false, relu_en = true} : memref
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0>
  orvcube.copy_l0c2gm %gm[%off], %l0c[%c0], %x, %x, %x, %x, %x deq_scale( : ) deq_scale_val() atomic_add() l2_cache_ctl %l2 {atomic_add = false, nz2nd_en = false, relu_en = true} : memref<1048576xf16>, memref<16384xf32, 5>
  // nz2nd_en defaults to false on the L1 copy.
  // CHECK-NEXT: orvcube.copy_l0c2l1 %arg2[%arg5], %arg1[%arg5], %arg7, %arg7, %arg7, %arg7, %arg7 {relu_en = false} : memref<65536xf16, 2>, memref<16384xf32, 5>
  // GENERIC: "orvcube.copy_l0c2l1"{{.*}}<{deq_scale = 1.000000e+00 : f32, nz2dn_en = false, nz2nd_en = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0>, relu_en = false}>
  orvcube.copy_l0c2l1 %l1[%c0], %l0c[%c0], %x, %x, %x, %x, %x {relu_en = false} : memref<65536xf16, 2>, memref<16384xf32, 5>
  // CHECK-NEXT: orvcube.copy_l0c2l1 %arg2[%arg5], %arg1[%arg5], %arg7, %arg7, %arg7, %arg7, %arg7 deq_scale(%arg4 : memref<256xi64, 10>) {nz2nd_en = true, relu_en = true} : memref
  orvcube.copy_l0c2l1 %l1[%c0], %l0c[%c0], %x, %x, %x, %x, %x deq_scale(%q : memref<256xi64, 10>) {relu_en = true, nz2nd_en = true} : memref<65536xf16, 2>, memref<16384xf32, 5>
  // CHECK-NEXT: orvcube.copy_l0c2ub %arg3[%arg5], %arg1[%arg5], %arg7, %arg7, %arg7, %arg7, %arg7 sub_block_id %arg8 {dual_dst_ctl = 1 : i32, nz2nd_en = false, relu_en = true} : memref<16384xf16, 1>, memref<16384xf32, 5>
  orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %x, %x, %x, %x, %x sub_block_id %l2 {dual_dst_ctl = 1 : i32, nz2nd_en = false, relu_en = true} : memref<16384xf16, 1>, memref<16384xf32, 5>
  // CHECK-NEXT: orvcube.copy_l0c2ub %arg3[%arg5], %arg1[%arg5], %arg7, %arg7, %arg7, %arg7, %arg7 sub_block_id %arg8 deq_scale(%arg4 : memref<256xi64, 10>) deq_scale_val(%arg9) {nz2nd_en = false, relu_en = true} : memref
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1>
  orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %x, %x, %x, %x, %x sub_block_id %l2 deq_scale(%q : memref<256xi64, 10>) deq_scale_val(%s) {dual_dst_ctl = 0 : i32, nz2nd_en = false, relu_en = true} : memref<16384xf16, 1>, memref<16384xf32, 5>
  return
}
