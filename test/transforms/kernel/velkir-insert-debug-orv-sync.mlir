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
