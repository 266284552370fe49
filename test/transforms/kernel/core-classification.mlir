// RUN: velkir-opt %s --test-velkir-core-classification --verify-diagnostics -allow-unregistered-dialect

// The core class of each operation, its side predicates and whether it is a
// vector compute operation.
func.func @classes(%gm: memref<256xf16>, %ub: memref<256xf16, 1>,
                   %l1: memref<256xf16, 2>, %i: index, %a: i64,
                   %v: f32, %buf: memref<64xf32>,
                   %p: !orvscalar.scalar_ptr<gm, f32>,
                   %pi: !orvscalar.scalar_ptr<gm, i32>, %vi: i32,
                   %flag: memref<8xi32>, %x: i32, %y: i32, %id: i64,
                   %vr: !orvvec.vreg<f32>, %m: !orvvec.mask,
                   %ubf: memref<256xf32, 1>, %gmh: memref<256xf16>,
                   %l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>,
                   %l0b: memref<256xf16, 4>) {
  // expected-remark @+1 {{class neutral; side none; compute 0}}
  orvscalar.dump_tensor %gm[%i] %a, %a {dump_dtype = f16, shape = array<i64: 16, 16>, test.classify} : memref<256xf16>
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvscalar.dump_tensor %ub[%i] %a, %a {dump_dtype = f16, shape = array<i64: 16, 16>, test.classify} : memref<256xf16, 1>
  // expected-remark @+1 {{class aic; side aic; compute 0}}
  orvscalar.dump_tensor %l1[%i] %a, %a {dump_dtype = f16, shape = array<i64: 16, 16>, test.classify} : memref<256xf16, 2>
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvscalar.memref_store %v, %buf[%i] {test.classify, velkir.core = "aiv"} : f32, memref<64xf32>
  // expected-remark @+1 {{class aic; side aic; compute 0}}
  orvscalar.memref_store %v, %buf[%i] {test.classify, velkir.core = "aic"} : f32, memref<64xf32>
  // expected-remark @+1 {{class shared; side none; compute 0}}
  orvscalar.memref_store %v, %buf[%i] {test.classify, velkir.core = "x"} : f32, memref<64xf32>
  // expected-remark @+1 {{class shared; side none; compute 0}}
  orvscalar.memref_store %v, %buf[%i] {test.classify} : f32, memref<64xf32>
  // The property wins over the attribute.
  // expected-remark @+1 {{class aic; side aic; compute 0}}
  orvscalar.memref_store %v, %buf[%i] core aic {test.classify, velkir.core = "aiv"} : f32, memref<64xf32>
  // expected-remark @+1 {{class aic; side aic; compute 0}}
  orvscalar.store_dev %p, %v core aic {test.classify} : !orvscalar.scalar_ptr<gm, f32>, f32
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvscalar.store_dev %p, %v core aiv {test.classify} : !orvscalar.scalar_ptr<gm, f32>, f32
  // expected-remark @+1 {{class aic; side aic; compute 0}}
  orvscalar.cube_busy_wait %flag[%i], %x {test.classify} : memref<8xi32>, i32
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvscalar.vec_busy_wait %flag[%i], %x {test.classify} : memref<8xi32>, i32
  // expected-remark @+1 {{class shared; side none; compute 0}}
  %ld = orvscalar.load_dev %p {test.classify} : !orvscalar.scalar_ptr<gm, f32> -> f32
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  %cas = orvscalar.atomic_cas %pi, %vi, %vi {test.classify} : <gm, i32>, i32, i32 -> i32
  // expected-remark @+1 {{class neutral; side none; compute 0}}
  %sum = arith.addi %x, %y {test.classify} : i32
  // A cross-core handshake belongs to both sides, an all-cores one to its own.
  // expected-remark @+1 {{class aiv; side both; compute 0}}
  orvvec.sync_block_arrive aic_mte1, %id {mode = 2 : i32, test.classify}
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvvec.sync_block_arrive aic_mte1, %id {mode = 0 : i32, test.classify}
  // expected-remark @+1 {{class aiv; side aiv; compute 1}}
  %add = orvvec.add %vr, %vr, %m {test.classify} : <f32>
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvvec.copy_ub2gm %gmh[%i], %ub[%i], %x, %x, %a, %x l2_cache_ctl %x {test.classify} : memref<256xf16>, memref<256xf16, 1>
  // expected-remark @+1 {{class aic; side aic; compute 0}}
  orvcube.mmad %l0c[%i], %l0a, %l0b, %x, %x, %x, %x {c_matrix_init_val = true, test.classify} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvvec.mem_bar vv_all {test.classify}
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvsimt.vf(%ubf : memref<256xf32, 1>) {
  ^bb0(%b: memref<256xf32, 1>):
    orvsimt.vf_yield
  } {test.classify, threads = 32 : i64}
  // expected-remark @+1 {{class aiv; side aiv; compute 0}}
  orvvec.vf(%ubf : memref<256xf32, 1>) {
  ^bb0(%b: memref<256xf32, 1>):
    orvvec.vf_yield
  } {test.classify}
  // An operation of an unknown dialect has no core.
  // expected-remark @+1 {{class neutral; side none; compute 0}}
  "other.op"() {test.classify} : () -> ()
  return
}
