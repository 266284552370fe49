// RUN: velkir-opt %s --test-velkir-capture-target-sync | FileCheck %s
// RUN: velkir-opt %s --pass-pipeline='builtin.module(test-velkir-capture-target-sync,test-velkir-capture-target-sync)' | FileCheck %s

// One counter numbers the whole module: within a kernel, storage and
// observation operations (post-order) before the events (in event order),
// and the second kernel after the first. Only the presence of the
// automatic-synchronization attribute counts. A second capture restamps
// from 1, so both runs print the same IDs.
// CHECK-LABEL: func.func @first
// CHECK: memref.alloc() {velkir.buffer.target_storage = 1 : i64}
// CHECK: memref.load {{.*}} {velkir.buffer.target_observation = 2 : i64}
// CHECK: orvvec.copy_gm2ub {{.*}} {velkir.buffer.target_event = 4 : i64}
// CHECK: scf.for
// CHECK: memref.load {{.*}} {velkir.buffer.target_observation = 3 : i64}
// CHECK: orvvec.sync_pipe v {velkir.buffer.target_event = 5 : i64}
// CHECK-LABEL: func.func @second
// CHECK: memref.alloc() {velkir.buffer.target_storage = 6 : i64}
// CHECK: orvvec.sync_pipe mte2 {velkir.buffer.target_event = 7 : i64}
// CHECK: orvvec.copy_gm2ub {{.*}} {velkir.buffer.target_event = 8 : i64}
// Declarations and unmarked functions are not captured; their markers are
// left as they are. A pure operation gets no marker.
// CHECK-LABEL: func.func private @declared
// CHECK-LABEL: func.func @unmarked
// CHECK: orvvec.sync_pipe v {velkir.buffer.target_event = 40 : i64}
// CHECK-NOT: velkir.buffer.target
// CHECK: return
func.func @first(%gm: memref<256xf16>, %a: i32, %l: i64, %n: index)
    attributes {velkir.buffer.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %ub = memref.alloc() : memref<256xf16, 1>
  %x = memref.load %gm[%c0] : memref<256xf16>
  orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  scf.for %i = %c0 to %n step %c1 {
    %y = memref.load %gm[%i] : memref<256xf16>
    orvvec.sync_pipe v {velkir.buffer.target_storage = 99 : i64}
  }
  return
}
func.func @second(%gm: memref<256xf16>, %a: i32, %l: i64)
    attributes {velkir.buffer.auto_sync = false} {
  %c0 = arith.constant 0 : index
  %ub = memref.alloc() : memref<256xf16, 1>
  orvvec.sync_pipe mte2
  orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  return
}
func.func private @declared() attributes {velkir.buffer.auto_sync}
func.func @unmarked(%a: index) {
  orvvec.sync_pipe v {velkir.buffer.target_event = 40 : i64}
  %b = arith.addi %a, %a : index
  return
}
