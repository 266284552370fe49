// RUN: velkir-opt %s --canonicalize | FileCheck %s

// No orvcube operation folds or has patterns. Only an unused scalar-buffer
// load (a pure read) is erased; copies (unknown effects), setters and stores
// stay.

// CHECK-LABEL: func.func @kept
func.func @kept(%gm: memref<64xf16>, %l1: memref<64xf16, 2>, %ss: memref<16xi32, 9>, %i: index, %x: i32, %w: i64) {
  // CHECK-NOT: orvcube.ssbuf_load
  %unused = orvcube.ssbuf_load %ss[%i] : memref<16xi32, 9> -> i32
  // CHECK: orvcube.copy_l12gm
  orvcube.copy_l12gm %gm[%i], %l1[%i], %x, %x, %x, %x : memref<64xf16>, memref<64xf16, 2>
  // CHECK-NEXT: orvcube.set_l13d_size
  orvcube.set_l13d_size %w
  // CHECK-NEXT: orvcube.ssbuf_store
  orvcube.ssbuf_store %x, %ss[%i] : i32, memref<16xi32, 9>
  // CHECK-NEXT: orvcube.sync_all
  orvcube.sync_all
  return
}
