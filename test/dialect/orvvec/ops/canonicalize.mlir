// RUN: velkir-opt %s -canonicalize | FileCheck %s

// Only an operation that declares no effect but a read may be erased when
// unused; the others declare writes or nothing (unknown effects). Nothing
// folds.

// CHECK-LABEL: func.func @unused_results
// CHECK-NOT: orvvec.ssbuf_load
// CHECK: orvvec.ssbuf_store
// CHECK-NEXT: orvvec.copy_gm2ub
// CHECK-NEXT: orvvec.dump_reg
// CHECK-NEXT: orvvec.dump_tensor
// CHECK-NEXT: orvvec.sync_all
// CHECK-NEXT: orvvec.init
// CHECK-NEXT: orvvec.vf {
// CHECK-NEXT: orvvec.mem_bar
// CHECK-NEXT: }
// CHECK-NEXT: return
func.func @unused_results(%b: memref<8xi32>, %o: index, %a: i32, %l: i64,
                          %r: !orvvec.vreg<f32>) {
  %v = orvvec.ssbuf_load %b[%o] : memref<8xi32> -> i32
  orvvec.ssbuf_store %a, %b[%o] : i32, memref<8xi32>
  orvvec.copy_gm2ub %b[%o], %b[%o], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<8xi32>, memref<8xi32>
  orvvec.dump_reg %r %l, %l {dump_dtype = f32} : <f32>
  orvvec.dump_tensor %b[%o] %l, %l {dump_dtype = i32} : memref<8xi32>
  orvvec.sync_all
  orvvec.init
  orvvec.vf {
    orvvec.mem_bar vv_all
  }
  return
}
