// RUN: velkir-opt %s --velkir-insert-debug-orv-sync | FileCheck %s --check-prefix=PIPE
// RUN: velkir-opt %s --velkir-insert-debug-orv-sync --velkir-insert-debug-orv-sync | FileCheck %s --check-prefix=PIPE
// RUN: velkir-opt %s --pass-pipeline='builtin.module(velkir-insert-debug-orv-sync{pipe-sync=false vf-sync=true})' | FileCheck %s --check-prefix=VF
// RUN: velkir-opt %s --pass-pipeline='builtin.module(velkir-insert-debug-orv-sync{pipe-sync=false vf-sync=true},velkir-insert-debug-orv-sync{pipe-sync=false vf-sync=true})' | FileCheck %s --check-prefix=VF
// RUN: velkir-opt %s --pass-pipeline='builtin.module(velkir-insert-debug-orv-sync{pipe-sync=false})' | FileCheck %s --check-prefix=NONE

// PIPE-LABEL: func.func @cube
// PIPE-NEXT: orvcube.mmad
// PIPE-NEXT: orvcube.sync_all
// PIPE-NEXT: orvcube.copy_l0c2gm
// PIPE-NEXT: orvcube.sync_all
// PIPE-NEXT: arith.addi
// PIPE-NEXT: scf.for
// PIPE-NEXT: orvvec.storealign
// PIPE-NEXT: orvvec.sync_all
// PIPE-NEXT: }
// PIPE-NEXT: orvvec.storealign
// PIPE-NEXT: orvvec.sync_pipe
// PIPE-NEXT: orvvec.vf
// PIPE-NEXT: ^bb0
// PIPE-NEXT: orvvec.create_mask
// PIPE-NEXT: orvvec.loadalign
// PIPE-NEXT: orvvec.storealign
// PIPE-NEXT: orvvec.mem_bar vst_vld
// PIPE-NEXT: orvvec.loadalign
// PIPE-NEXT: orvvec.mem_bar vv_all
// PIPE-NEXT: }
// PIPE-NEXT: orvvec.sync_all
// PIPE-NEXT: return

// VF-LABEL: func.func @cube
// VF-NEXT: orvcube.mmad
// VF-NEXT: orvcube.copy_l0c2gm
// VF-NEXT: arith.addi
// VF-NEXT: scf.for
// VF-NEXT: orvvec.storealign
// VF-NEXT: }
// VF-NEXT: orvvec.storealign
// VF-NEXT: orvvec.sync_pipe
// VF-NEXT: orvvec.vf
// VF-NEXT: ^bb0
// VF-NEXT: orvvec.create_mask
// VF-NEXT: orvvec.loadalign
// VF-NEXT: orvvec.mem_bar vv_all
// VF-NEXT: orvvec.storealign
// VF-NEXT: orvvec.mem_bar vv_all
// VF-NEXT: orvvec.mem_bar vst_vld
// VF-NEXT: orvvec.loadalign
// VF-NEXT: orvvec.mem_bar vv_all
// VF-NEXT: }
// VF-NEXT: return

// NONE-NOT: orvvec.sync_all
// NONE-NOT: orvcube.sync_all
// NONE: orvvec.loadalign
// NONE-NEXT: orvvec.storealign
// NONE-NEXT: orvvec.mem_bar vst_vld
func.func @cube(%gmc: memref<256xf32>, %l0c: memref<256xf32, 5>,
                %l0a: memref<256xf16, 3>, %l0b: memref<256xf16, 4>,
                %o: index, %n: i32, %z: i32, %ubf: memref<256xf32, 1>,
                %v: !orvvec.vreg<f32>, %m: !orvvec.mask, %hi: index)
    attributes {velkir.device} {
  orvcube.mmad %l0c[%o], %l0a, %l0b, %n, %n, %n, %z {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  orvcube.copy_l0c2gm %gmc[%o], %l0c[%o], %n, %n, %n, %n, %n l2_cache_ctl %z {relu_en = false, nz2nd_en = true} : memref<256xf32>, memref<256xf32, 5>
  %s = arith.addi %n, %n : i32
  scf.for %i = %o to %hi step %hi {
    orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  }
  orvvec.storealign %ubf[%o], %v, %m : memref<256xf32, 1>, index, <f32>
  orvvec.sync_pipe v
  orvvec.vf(%ubf, %o : memref<256xf32, 1>, index) {
  ^bb0(%b: memref<256xf32, 1>, %i: index):
    %mm = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %x = orvvec.loadalign %b[%i] : memref<256xf32, 1>, index -> <f32>
    orvvec.storealign %b[%i], %x, %mm : memref<256xf32, 1>, index, <f32>
    orvvec.mem_bar vst_vld
    %y = orvvec.loadalign %b[%i] : memref<256xf32, 1>, index -> <f32>
    orvvec.mem_bar vv_all
    orvvec.vf_yield
  }
  return
}

// A SIMT VF called from a kernel runs on the vector unit like a SIMD one:
// the vector unit's synchronization follows it, and nothing inside it gets
// one. A pure-SIMT kernel's VF is its whole body: nothing is added there.
// PIPE-LABEL: func.func @simt
// PIPE-NEXT: orvsimt.vf
// PIPE-NEXT: ^bb0
// PIPE-NEXT: orvsimt.thread_idx
// PIPE-NEXT: orvsimt.store
// PIPE-NEXT: }
// PIPE-NEXT: orvvec.sync_all
// PIPE-NEXT: orvvec.copy_ub2gm
// PIPE-NEXT: orvvec.sync_all
// PIPE-NEXT: return
// PIPE-LABEL: func.func @pure_simt
// PIPE-NEXT: orvsimt.vf
// PIPE-NEXT: ^bb0
// PIPE-NEXT: orvsimt.thread_idx
// PIPE-NEXT: orvsimt.store
// PIPE-NEXT: }
// PIPE-NEXT: return

// NONE-LABEL: func.func @simt
// NONE-NOT: sync_all
// NONE: return
func.func @simt(%ub: memref<256xf32, 1>, %gm: memref<256xf32>, %x: f32, %c: i32, %c64: i64, %i: index)
    attributes {velkir.device} {
  orvsimt.vf(%ub, %x, %i : memref<256xf32, 1>, f32, index) {
  ^bb0(%b: memref<256xf32, 1>, %y: f32, %j: index):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    orvsimt.store %b[%j], %y : memref<256xf32, 1>, f32
    orvsimt.vf_yield
  } {threads = 64 : i64}
  orvvec.copy_ub2gm %gm[%i], %ub[%i], %c, %c, %c64, %c l2_cache_ctl %c : memref<256xf32>, memref<256xf32, 1>
  return
}

func.func @pure_simt(%gm: memref<256xf32>, %x: f32, %i: index)
    attributes {velkir.device, velkir.pure_simt} {
  orvsimt.vf(%gm, %x, %i : memref<256xf32>, f32, index) {
  ^bb0(%b: memref<256xf32>, %y: f32, %j: index):
    %t = orvsimt.thread_idx {axis = "x"} : i32
    orvsimt.store %b[%j], %y : memref<256xf32>, f32
    orvsimt.vf_yield
  } {threads = 64 : i64}
  return
}
