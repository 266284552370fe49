// RUN: velkir-opt %s --split-input-file --verify-diagnostics --test-velkir-target-events -o /dev/null

// The on-chip effects of lowered instructions: core (1 cube, 0 vector), PIPE
// (s 1, v 2, m 3, mte1 4, mte2 5, mte3 6, fixpipe 11) and the local memrefs
// each reads and writes, listed by operand position. GM (space 0) and SSBUF
// (space 9) are never listed.

func.func @cube_copies(%gm: memref<256xf16>, %l1: memref<256xf16, 2>,
                       %l0a: memref<256xf16, 3>, %fb: memref<64xui64, 10>,
                       %l1fb: memref<64xui64, 2>, %n: i32, %n64: i64,
                       %z: i32, %h: f16) {
  %c0 = arith.constant 0 : index
  // expected-remark @+1 {{event 0: core 1, pipe 5, access 0:w, path none}}
  orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %n, %n, %n64, %n, %n64, %n64, %z l2_cache_ctl %z : memref<256xf16, 2>, memref<256xf16>
  // expected-remark @+1 {{event 1: core 1, pipe 5, access 0:w, path none}}
  orvcube.fill_l1 %l1[%c0], %h, %n, %n, %n : memref<256xf16, 2>, f16
  // expected-remark @+1 {{event 2: core 1, pipe 4, access 0:w 2:r, path none}}
  orvcube.copy_l12l0a %l0a[%c0], %l1[%c0], %z, %n, %z, %z, %z, %z : memref<256xf16, 3>, memref<256xf16, 2>
  // expected-remark @+1 {{event 3: core 1, pipe 11, access 0:w 2:r, path none}}
  orvcube.copy_l12fb %fb[%c0], %l1fb[%c0], %n, %n, %z, %z : memref<64xui64, 10>, memref<64xui64, 2>
  // expected-remark @+1 {{event 4: core 1, pipe 6, access 2:r, path none}}
  orvcube.copy_l12gm %gm[%c0], %l1[%c0], %n, %n, %z, %z : memref<256xf16>, memref<256xf16, 2>
  return
}

// -----

// The accumulator is read as well unless it is initialized or a bias seeds
// it; scales and bias are read after the two inputs.
func.func @mmad(%l0c: memref<256xf32, 5>, %l0a: memref<256xf16, 3>,
                %l0b: memref<256xf16, 4>, %bias: memref<64xf32, 8>,
                %sa: memref<1024xi8, 3>, %sb: memref<1024xi8, 4>, %n: i32) {
  %c0 = arith.constant 0 : index
  // expected-remark @+1 {{event 0: core 1, pipe 3, access 0:rw 2:r 3:r, path none}}
  orvcube.mmad %l0c[%c0], %l0a, %l0b, %n, %n, %n, %n {c_matrix_init_val = false} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  // expected-remark @+1 {{event 1: core 1, pipe 3, access 0:w 2:r 3:r, path none}}
  orvcube.mmad %l0c[%c0], %l0a, %l0b, %n, %n, %n, %n {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  // expected-remark @+1 {{event 2: core 1, pipe 3, access 0:w 2:r 3:r 4:r, path none}}
  orvcube.mmad %l0c[%c0], %l0a, %l0b bias(%bias[%c0] : memref<64xf32, 8>), %n, %n, %n, %n {c_matrix_init_val = false} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  // expected-remark @+1 {{event 3: core 1, pipe 3, access 0:rw 2:r 3:r 4:r 5:r, path none}}
  orvcube.mmad %l0c[%c0], %l0a, %l0b scale(%sa, %sb), %n, %n, %n, %n {c_matrix_init_val = false, mx_mode = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>, memref<1024xi8, 3>, memref<1024xi8, 4>
  return
}

// -----

// The L0C copies read their dequantization table after the source (operand
// group 10, 9 for the copy into L1).
func.func @l0c_copies(%gm: memref<256xf32>, %ub: memref<256xf16, 1>,
                      %l1: memref<256xf16, 2>, %l0c: memref<256xf32, 5>,
                      %tab: memref<8xui64, 2>, %n: i32, %z: i32) {
  %c0 = arith.constant 0 : index
  // expected-remark @+1 {{event 0: core 1, pipe 11, access 2:r, path none}}
  orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %n, %n, %n, %n, %n l2_cache_ctl %z {relu_en = false, nz2nd_en = true} : memref<256xf32>, memref<256xf32, 5>
  // expected-remark @+1 {{event 1: core 1, pipe 11, access 0:w 2:r 10:r, path none}}
  orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %n, %n, %n, %n, %n sub_block_id %z deq_scale(%tab : memref<8xui64, 2>) {relu_en = false, nz2nd_en = false} : memref<256xf16, 1>, memref<256xf32, 5>
  // expected-remark @+1 {{event 2: core 1, pipe 11, access 0:w 2:r 9:r, path none}}
  orvcube.copy_l0c2l1 %l1[%c0], %l0c[%c0], %n, %n, %n, %n, %n deq_scale(%tab : memref<8xui64, 2>) {relu_en = false} : memref<256xf16, 2>, memref<256xf32, 5>
  return
}

// -----

// Vector-unit DMA and register accesses; a copy between two GM memrefs and
// an SSBUF load touch no local memory.
func.func @vector(%gm: memref<256xf16>, %gm2: memref<256xf16>,
                  %ub: memref<256xf16, 1>, %ubf: memref<256xf32, 1>,
                  %ss: memref<16xi32, 9>, %a: i32, %l: i64, %m: !orvvec.mask) {
  %c0 = arith.constant 0 : index
  // expected-remark @+1 {{event 0: core 0, pipe 5, access 0:w, path none}}
  orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  // expected-remark @+1 {{event 1: core 0, pipe 6, access 2:r, path none}}
  orvvec.copy_ub2gm %gm[%c0], %ub[%c0], %a, %a, %l, %a l2_cache_ctl %a : memref<256xf16>, memref<256xf16, 1>
  orvvec.copy_gm2ub %gm2[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16>, memref<256xf16>
  %s = memref.load %ss[%c0] : memref<16xi32, 9>
  orvvec.vf(%ubf, %c0, %m : memref<256xf32, 1>, index, !orvvec.mask) {
  ^bb0(%b: memref<256xf32, 1>, %o: index, %mk: !orvvec.mask):
    // expected-remark @+1 {{event 2: core 0, pipe 2, access 0:r, path none}}
    %v = orvvec.loadalign %b[%o] : memref<256xf32, 1>, index -> <f32>
    // expected-remark @+1 {{event 3: core 0, pipe 2, access 0:w, path none}}
    orvvec.storealign %b[%o], %v, %mk : memref<256xf32, 1>, index, <f32>
  }
  return
}

// -----

// Scalar-unit accesses run on PIPE s, and on PIPE v inside a SIMT vector
// function at any depth; a store without a core runs on the vector core.
func.func @scalar(%ub: memref<64xf32, 1>, %l1: memref<64xf32, 2>,
                  %buf: memref<256xi8, 1>, %f: f32, %v32: i32, %n: i64) {
  %c0 = arith.constant 0 : index
  // expected-remark @+1 {{event 0: core 0, pipe 1, access 0:r, path none}}
  %x = memref.load %ub[%c0] : memref<64xf32, 1>
  // expected-remark @+1 {{event 1: core 0, pipe 1, access 0:w, path none}}
  orvscalar.memref_store %f, %ub[%c0] : f32, memref<64xf32, 1>
  // expected-remark @+1 {{event 2: core 1, pipe 1, access 0:w, path none}}
  orvscalar.memref_store %f, %ub[%c0] core aic : f32, memref<64xf32, 1>
  // expected-remark @+1 {{event 3: core 0, pipe 6, access 0:r, path none}}
  orvscalar.dump_tensor %ub[%c0] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 1>
  // expected-remark @+1 {{event 4: core 1, pipe 11, access 0:r, path none}}
  orvscalar.dump_tensor %l1[%c0] %n, %n {dump_dtype = f32, shape = array<i64>} : memref<64xf32, 2>
  // expected-remark @+1 {{event 5: core 0, pipe 1, access 0:w, path none}}
  %xc = orvscalar.xcomm_init %buf, %v32 core aiv : memref<256xi8, 1>
  // expected-remark @+1 {{event 6: core 1, pipe 1, access 0:w, path none}}
  %xd = orvscalar.xcomm_init %buf, %v32 core aic : memref<256xi8, 1>
  orvsimt.vf(%ub, %c0, %f : memref<64xf32, 1>, index, f32) {
  ^bb0(%b: memref<64xf32, 1>, %i: index, %g: f32):
    // expected-remark @+1 {{event 7: core 0, pipe 2, access 0:r, path none}}
    %y = orvsimt.load %b[%i] : memref<64xf32, 1> -> f32
    %true = arith.constant true
    scf.if %true {
      // expected-remark @+1 {{event 8: core 1, pipe 2, access 0:w, path none}}
      orvscalar.memref_store %g, %b[%i] core aic : f32, memref<64xf32, 1>
    }
    // expected-remark @+1 {{event 9: core 0, pipe 2, access 0:w, path none}}
    orvsimt.store %b[%i], %y : memref<64xf32, 1>, f32
    orvsimt.vf_yield
  } {threads = 64 : i64}
  return
}

// -----

// Views and allocations touch nothing (refusals: target-effects-invalid.mlir).
func.func @views(%ub: memref<64xf32, 1>) {
  %sub = memref.subview %ub[0] [8] [1] : memref<64xf32, 1> to memref<8xf32, strided<[1]>, 1>
  %a = memref.alloc() : memref<16xf32, 1>
  memref.dealloc %a : memref<16xf32, 1>
  return
}
