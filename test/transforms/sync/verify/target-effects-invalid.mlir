// RUN: not velkir-opt %s --test-velkir-target-events -o /dev/null 2>&1 | FileCheck %s

// An operation that touches a local memref without a model of its effects
// is refused with a plain error, each one: the collection goes on past the
// first, then fails and reports none of the function's events. Other
// functions are still reported.

// CHECK: target-effects-invalid.mlir:[[@LINE+7]]:3: error: target Buffer access has no declared instruction effects{{$}}
// CHECK: target-effects-invalid.mlir:[[@LINE+9]]:3: error: target Buffer access has no declared instruction effects{{$}}
// CHECK-NOT: core 1
// CHECK: remark: event 0: core 0, pipe 5, access 0:w, path none
func.func @two_unmodelled(%ub: memref<64xf32, 1>, %l1: memref<256xf16, 2>, %gm: memref<256xf16>, %f: f32, %n: i32, %n64: i64) {
  %c0 = arith.constant 0 : index
  orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %n, %n, %n64, %n, %n64, %n64, %n l2_cache_ctl %n : memref<256xf16, 2>, memref<256xf16>
  memref.store %f, %ub[%c0] : memref<64xf32, 1>
  %a = memref.alloc() : memref<16xf32, 1>
  memref.dealloc %a : memref<16xf32, 1>
  memref.copy %a, %a : memref<16xf32, 1> to memref<16xf32, 1>
  orvcube.sync_pipe m
  return
}

func.func @fine(%ub: memref<256xf16, 1>, %gm: memref<256xf16>, %a: i32, %l: i64) {
  %c0 = arith.constant 0 : index
  orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  return
}
