// The synchronization of the example kernels after lowering, and the same
// IR broken by hand: the target synchronization verification accepts each
// kernel as the late passes leave it and rejects every break.
//
// Each case holds two modules: the first is the kernel as
// convert-velkir-to-orv lowered it (the reference the verification
// captures), the second the kernel after the late passes, with the markers
// the capture stamped, as velkir-verify-target-buffer-sync sees it.
// RUN: velkir-opt %s --split-input-file --test-velkir-verify-target-sync -verify-diagnostics
//
// The default pipeline, with both verifiers, takes the examples through
// (the cases below come from it):
// DEFINE: %{pipeline} = velkir-opt --pass-pipeline='%velkir_pipeline'
// RUN: %{pipeline} %velkir_src_root/examples/vector_kernel.mlir | FileCheck %s --check-prefix=VECTOR
// RUN: %{pipeline} %velkir_src_root/examples/cube_kernel.mlir | FileCheck %s --check-prefix=CUBE
// RUN: %{pipeline} %velkir_src_root/examples/mixed_kernel.mlir | FileCheck %s --check-prefix=MIXED
// RUN: %{pipeline} %velkir_src_root/examples/simt_kernel.mlir | FileCheck %s --check-prefix=SIMT
// VECTOR: orvvec.get_buf mte2, %[[A:.*]], 0
// VECTOR-NEXT: orvvec.copy_gm2ub
// VECTOR-NEXT: orvvec.release_buf mte2, %[[A]], 0
// VECTOR: orvvec.get_buf mte3, %[[C:.*]], 0
// VECTOR-NEXT: orvvec.copy_ub2gm
// VECTOR-NEXT: orvvec.release_buf mte3, %[[C]], 0
// CUBE: orvcube.get_buf m, %[[L0C:.*]], 0
// CUBE-NEXT: orvcube.get_buf m
// CUBE-NEXT: orvcube.get_buf m
// CUBE-NEXT: orvcube.mmad
// CUBE: orvcube.get_buf fixpipe, %[[L0C]], 0
// CUBE-NEXT: orvcube.copy_l0c2gm
// MIXED-LABEL: func.func @mmbias_aiv
// MIXED: orvvec.sync_intra_wait v, %[[N:[^ ]+]] {velkir.sync.banks = 1 : i32}
// MIXED: orvvec.sync_intra_arrive mte3, %[[N]] {velkir.sync.banks = 1 : i32}
// MIXED-LABEL: func.func @mmbias_aic
// MIXED: orvcube.sync_intra_wait fixpipe, %[[M:[^ ]+]] {velkir.sync.banks = 1 : i32}
// MIXED-NEXT: orvcube.get_buf fixpipe
// MIXED-NEXT: orvcube.copy_l0c2ub
// MIXED-NEXT: orvcube.release_buf fixpipe
// MIXED-NEXT: orvcube.sync_intra_arrive fixpipe, %[[M]] {velkir.sync.banks = 1 : i32}
// SIMT: orvvec.get_buf v, %[[U:.*]], 0
// SIMT-NEXT: orvsimt.vf
// SIMT: } {threads = 256 : i64}
// SIMT-NEXT: orvvec.release_buf v, %[[U]], 0

// The vector kernel as lowered: the late passes kept its synchronization.

module {
  module {
    func.func @vector_synchronized(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %0 = orvvec.create_mask : !orvvec.mask
        %1 = orvvec.loadalign %arg3[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %2 = orvvec.loadalign %arg4[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %3 = orvvec.add %1, %2, %0 : <f32>
        orvvec.storealign %arg5[%c0_5], %3, %0 : memref<64xf32, 1>, index, <f32>
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 : memref<64xf32>, memref<64xf32, 1>
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    func.func @vector_synchronized(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "vector_synchronized"} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 7 : i64}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 8 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 10 : i64}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 11 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 14 : i64}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %c0_6 = arith.constant 0 : index
        %c1 = arith.constant 1 : index
        scf.for %arg6 = %c0_6 to %c1 step %c1 {
          %0 = orvvec.create_mask : !orvvec.mask
          %1 = orvvec.loadalign %arg3[%c0_5] {velkir.buffer.target_event = 16 : i64} : memref<64xf32, 1>, index -> <f32>
          %2 = orvvec.loadalign %arg4[%c0_5] {velkir.buffer.target_event = 17 : i64} : memref<64xf32, 1>, index -> <f32>
          %3 = orvvec.add %1, %2, %0 : <f32>
          orvvec.storealign %arg5[%c0_5], %3, %0 {velkir.buffer.target_event = 18 : i64} : memref<64xf32, 1>, index, <f32>
        }
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 22 : i64}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 23 : i64} : memref<64xf32>, memref<64xf32, 1>
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      return
    }
  }
}

// -----

// A wait removed after lowering.

module {
  module {
    func.func @vector_wait_removed(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %0 = orvvec.create_mask : !orvvec.mask
        %1 = orvvec.loadalign %arg3[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %2 = orvvec.loadalign %arg4[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %3 = orvvec.add %1, %2, %0 : <f32>
        orvvec.storealign %arg5[%c0_5], %3, %0 : memref<64xf32, 1>, index, <f32>
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 : memref<64xf32>, memref<64xf32, 1>
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification lost an access or synchronization event}}
    func.func @vector_wait_removed(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "vector_wait_removed"} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 7 : i64}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 8 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 10 : i64}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 11 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %c0_6 = arith.constant 0 : index
        %c1 = arith.constant 1 : index
        scf.for %arg6 = %c0_6 to %c1 step %c1 {
          %0 = orvvec.create_mask : !orvvec.mask
          %1 = orvvec.loadalign %arg3[%c0_5] {velkir.buffer.target_event = 16 : i64} : memref<64xf32, 1>, index -> <f32>
          %2 = orvvec.loadalign %arg4[%c0_5] {velkir.buffer.target_event = 17 : i64} : memref<64xf32, 1>, index -> <f32>
          %3 = orvvec.add %1, %2, %0 : <f32>
          orvvec.storealign %arg5[%c0_5], %3, %0 {velkir.buffer.target_event = 18 : i64} : memref<64xf32, 1>, index, <f32>
        }
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 22 : i64}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 23 : i64} : memref<64xf32>, memref<64xf32, 1>
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      return
    }
  }
}

// -----

// A set moved after its wait.

module {
  module {
    func.func @vector_set_after_wait(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %0 = orvvec.create_mask : !orvvec.mask
        %1 = orvvec.loadalign %arg3[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %2 = orvvec.loadalign %arg4[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %3 = orvvec.add %1, %2, %0 : <f32>
        orvvec.storealign %arg5[%c0_5], %3, %0 : memref<64xf32, 1>, index, <f32>
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 : memref<64xf32>, memref<64xf32, 1>
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    func.func @vector_set_after_wait(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "vector_set_after_wait"} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 7 : i64}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 8 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 10 : i64}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 11 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 14 : i64}
      // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %c0_6 = arith.constant 0 : index
        %c1 = arith.constant 1 : index
        scf.for %arg6 = %c0_6 to %c1 step %c1 {
          %0 = orvvec.create_mask : !orvvec.mask
          %1 = orvvec.loadalign %arg3[%c0_5] {velkir.buffer.target_event = 16 : i64} : memref<64xf32, 1>, index -> <f32>
          %2 = orvvec.loadalign %arg4[%c0_5] {velkir.buffer.target_event = 17 : i64} : memref<64xf32, 1>, index -> <f32>
          %3 = orvvec.add %1, %2, %0 : <f32>
          orvvec.storealign %arg5[%c0_5], %3, %0 {velkir.buffer.target_event = 18 : i64} : memref<64xf32, 1>, index, <f32>
        }
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 22 : i64}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 23 : i64} : memref<64xf32>, memref<64xf32, 1>
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      return
    }
  }
}

// -----

// A buffer released before its read: the next writer may reuse it while the read is in flight.

module {
  module {
    func.func @vector_release_before_read(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %0 = orvvec.create_mask : !orvvec.mask
        %1 = orvvec.loadalign %arg3[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %2 = orvvec.loadalign %arg4[%c0_5] : memref<64xf32, 1>, index -> <f32>
        %3 = orvvec.add %1, %2, %0 : <f32>
        orvvec.storealign %arg5[%c0_5], %3, %0 : memref<64xf32, 1>, index, <f32>
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 : memref<64xf32>, memref<64xf32, 1>
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    func.func @vector_release_before_read(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "vector_release_before_read"} {
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<64xf32>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<64xf32, 1>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 256 : i64} : memref<64xf32, 1>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 512 : i64} : memref<64xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 7 : i64}
      orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 8 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 10 : i64}
      orvvec.copy_gm2ub %alloc_3[%c0], %alloc_0[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 11 : i64} : memref<64xf32, 1>, memref<64xf32>
      orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 14 : i64}
      orvvec.get_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvvec.vf(%alloc_2, %alloc_3, %alloc_4 : memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) {
      ^bb0(%arg3: memref<64xf32, 1>, %arg4: memref<64xf32, 1>, %arg5: memref<64xf32, 1>):
        %c0_5 = arith.constant 0 : index
        %c0_6 = arith.constant 0 : index
        %c1 = arith.constant 1 : index
        scf.for %arg6 = %c0_6 to %c1 step %c1 {
          %0 = orvvec.create_mask : !orvvec.mask
          %1 = orvvec.loadalign %arg3[%c0_5] {velkir.buffer.target_event = 16 : i64} : memref<64xf32, 1>, index -> <f32>
          %2 = orvvec.loadalign %arg4[%c0_5] {velkir.buffer.target_event = 17 : i64} : memref<64xf32, 1>, index -> <f32>
          %3 = orvvec.add %1, %2, %0 : <f32>
          orvvec.storealign %arg5[%c0_5], %3, %0 {velkir.buffer.target_event = 18 : i64} : memref<64xf32, 1>, index, <f32>
        }
      } {velkir.vf_mode = "simd"}
      orvvec.release_buf v, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvvec.get_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 22 : i64}
      orvvec.release_buf mte3, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
      orvvec.copy_ub2gm %alloc_1[%c0], %alloc_4[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 23 : i64} : memref<64xf32>, memref<64xf32, 1>
      return
    }
  }
}

// -----

// The cube kernel as lowered: the late passes kept its synchronization.

module {
  module {
    func.func @cube_synchronized(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    func.func @cube_synchronized(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aic", velkir.device, velkir.kernel_group = "cube_synchronized"} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.buffer.target_storage = 7 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.buffer.target_storage = 8 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 10 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 11 : i64}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 13 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 14 : i64}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 16 : i64}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 17 : i64} : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 18 : i64}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 22 : i64} : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 23 : i64}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 25 : i64}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 26 : i64}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 27 : i64}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true, velkir.buffer.target_event = 28 : i64} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 29 : i64}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 30 : i64}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 31 : i64}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 32 : i64}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 33 : i64} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 34 : i64}
      return
    }
  }
}

// -----

// A wait removed after lowering.

module {
  module {
    func.func @cube_wait_removed(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification lost an access or synchronization event}}
    func.func @cube_wait_removed(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aic", velkir.device, velkir.kernel_group = "cube_wait_removed"} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.buffer.target_storage = 7 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.buffer.target_storage = 8 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 10 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 11 : i64}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 13 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 14 : i64}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 16 : i64}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 17 : i64} : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 18 : i64}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 22 : i64} : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 23 : i64}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 25 : i64}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 26 : i64}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true, velkir.buffer.target_event = 28 : i64} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 29 : i64}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 30 : i64}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 31 : i64}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 32 : i64}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 33 : i64} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 34 : i64}
      return
    }
  }
}

// -----

// A set moved after its wait.

module {
  module {
    func.func @cube_set_after_wait(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    func.func @cube_set_after_wait(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aic", velkir.device, velkir.kernel_group = "cube_set_after_wait"} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.buffer.target_storage = 7 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.buffer.target_storage = 8 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 10 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 11 : i64}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 13 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 14 : i64}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 16 : i64}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 17 : i64} : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 18 : i64}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 22 : i64} : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 23 : i64}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 25 : i64}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 26 : i64}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 27 : i64}
      // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true, velkir.buffer.target_event = 28 : i64} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 29 : i64}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 30 : i64}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 31 : i64}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 32 : i64}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 33 : i64} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 34 : i64}
      return
    }
  }
}

// -----

// A buffer released before its read: the next writer may reuse it while the read is in flight.

module {
  module {
    func.func @cube_release_before_read(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    func.func @cube_release_before_read(%arg0: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg1: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %arg2: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aic", velkir.device, velkir.kernel_group = "cube_release_before_read"} {
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<256xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<256xf32>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 4 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 512 : i64} : memref<256xf16, 2>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.buffer.target_storage = 7 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 4>
      %alloc_6 = memref.alloc() {velkir.buffer.target_storage = 8 : i64, velkir.byte_offset = 0 : i64} : memref<256xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 9 : i64}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 10 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 11 : i64}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 12 : i64}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 13 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 14 : i64}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 16 : i64}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 17 : i64} : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 18 : i64}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 21 : i64}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 22 : i64} : memref<256xf16, 4>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 23 : i64}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 25 : i64}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 26 : i64}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 27 : i64}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 30 : i64}
      // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c16_i32, %c0_i32 {c_matrix_init_val = true, velkir.buffer.target_event = 28 : i64} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 29 : i64}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 31 : i64}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 32 : i64}
      orvcube.copy_l0c2gm %alloc_1[%c0], %alloc_6[%c0], %c16_i32, %c16_i32, %c16_i32, %c16_i32, %c0_i32 l2_cache_ctl %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 33 : i64} : memref<256xf32>, memref<256xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 34 : i64}
      return
    }
  }
}

// -----

// The mixed kernel as lowered and split: the late passes kept its counter
// handoff.

!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f16_tensor1 = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm_f32_tensor1 = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>

module {
  module {
    func.func @mixed_synchronized(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c4096_i32 = arith.constant 4096 : i32
      %c256_i32 = arith.constant 256 : i32
      %c4_i32 = arith.constant 4 : i32
      %c64_i32 = arith.constant 64 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<1024xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.arg_index = 3 : i64} : memref<1024xf32>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 4096 : i64} : memref<64xf32, 1>
      %alloc_5 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_6 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<1024xf16, 2>
      %alloc_7 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_8 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf16, 4>
      %alloc_9 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 5>
      orvvec.sync_intra_arrive v, %c0_i64
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_5[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_6[%c0], %alloc_0[%c0], %c64_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c64_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<1024xf16, 2>, memref<1024xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0a %alloc_7[%c0], %alloc_5[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0b %alloc_8[%c0], %alloc_6[%c0], %c0_i32, %c0_i32, %c4_i32, %c1_i32, %c4_i32, %c4_i32 : memref<1024xf16, 4>, memref<1024xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.mmad %alloc_9[%c0], %alloc_7, %alloc_8, %c16_i32, %c16_i32, %c64_i32, %c0_i32 {c_matrix_init_val = true} : memref<1024xf32, 5>, memref<256xf16, 3>, memref<1024xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l0c2ub %alloc_3[%c0], %alloc_9[%c0], %c64_i32, %c16_i32, %c64_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<1024xf32, 1>, memref<1024xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
      %0 = orvscalar.get_subblock_id
      %1 = arith.cmpi eq, %0, %c0_i64 : i64
      scf.if %1 {
        orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.copy_gm2ub %alloc_4[%c0], %alloc_1[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
        orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.sync_intra_wait v, %c0_i64 {velkir.sync.banks = 1 : i32}
        orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.vf(%alloc_3, %alloc_4 : memref<1024xf32, 1>, memref<64xf32, 1>) {
        ^bb0(%arg4: memref<1024xf32, 1>, %arg5: memref<64xf32, 1>):
          %c0_10 = arith.constant 0 : index
          %c0_11 = arith.constant 0 : index
          %c64 = arith.constant 64 : index
          %c1024 = arith.constant 1024 : index
          %2 = orvvec.create_mask : !orvvec.mask
          %3 = orvvec.loadalign %arg5[%c0_10] : memref<64xf32, 1>, index -> <f32>
          scf.for %arg6 = %c0_11 to %c1024 step %c64 {
            %4 = arith.addi %c0_10, %arg6 : index
            %5 = orvvec.loadalign %arg4[%4] : memref<1024xf32, 1>, index -> <f32>
            %6 = orvvec.add %5, %3, %2 : <f32>
            %7 = arith.addi %c0_10, %arg6 : index
            orvvec.storealign %arg4[%7], %6, %2 : memref<1024xf32, 1>, index, <f32>
          }
        } {velkir.vf_mode = "simd"}
        orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.copy_ub2gm %alloc_2[%c0], %alloc_3[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 : memref<1024xf32>, memref<1024xf32, 1>
        orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 1 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @mixed_synchronized_aiv(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "mixed_synchronized"} {
      %c4096_i32 = arith.constant 4096 : i32
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 3 : i64, velkir.buffer.target_storage = 4 : i64} : memref<1024xf32>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 4096 : i64} : memref<64xf32, 1>
      orvvec.sync_intra_arrive v, %c0_i64 {velkir.buffer.target_event = 12 : i64}
      %0 = orvscalar.get_subblock_id
      %1 = arith.cmpi eq, %0, %c0_i64 : i64
      scf.if %1 {
        orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 41 : i64}
        orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 42 : i64} : memref<64xf32, 1>, memref<64xf32>
        orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 43 : i64}
        orvvec.sync_intra_wait v, %c0_i64 {velkir.buffer.target_event = 44 : i64, velkir.sync.banks = 1 : i32}
        orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 45 : i64}
        orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 46 : i64}
        orvvec.vf(%alloc_1, %alloc_2 : memref<1024xf32, 1>, memref<64xf32, 1>) {
        ^bb0(%arg4: memref<1024xf32, 1>, %arg5: memref<64xf32, 1>):
          %c0_3 = arith.constant 0 : index
          %c64 = arith.constant 64 : index
          %c1024 = arith.constant 1024 : index
          %2 = orvvec.create_mask : !orvvec.mask
          %3 = orvvec.loadalign %arg5[%c0_3] {velkir.buffer.target_event = 47 : i64} : memref<64xf32, 1>, index -> <f32>
          scf.for %arg6 = %c0_3 to %c1024 step %c64 {
            %4 = orvvec.loadalign %arg4[%arg6] {velkir.buffer.target_event = 48 : i64} : memref<1024xf32, 1>, index -> <f32>
            %5 = orvvec.add %4, %3, %2 : <f32>
            orvvec.storealign %arg4[%arg6], %5, %2 {velkir.buffer.target_event = 49 : i64} : memref<1024xf32, 1>, index, <f32>
          }
        } {velkir.vf_mode = "simd"}
        orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 50 : i64}
        orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 51 : i64}
        orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 52 : i64}
        orvvec.copy_ub2gm %alloc_0[%c0], %alloc_1[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 53 : i64} : memref<1024xf32>, memref<1024xf32, 1>
        orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 54 : i64}
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 55 : i64, velkir.sync.banks = 1 : i32}
      }
      return
    }
    func.func @mixed_synchronized_aic(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aic", velkir.device, velkir.kernel_group = "mixed_synchronized"} {
      %c4_i32 = arith.constant 4 : i32
      %c64_i32 = arith.constant 64 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<1024xf16>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 7 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 8 : i64, velkir.byte_offset = 512 : i64} : memref<1024xf16, 2>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 9 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.buffer.target_storage = 10 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf16, 4>
      %alloc_6 = memref.alloc() {velkir.buffer.target_storage = 11 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 14 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 16 : i64}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c64_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c64_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 17 : i64} : memref<1024xf16, 2>, memref<1024xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 18 : i64}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 21 : i64} : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 22 : i64}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 23 : i64}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 25 : i64}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c4_i32, %c1_i32, %c4_i32, %c4_i32 {velkir.buffer.target_event = 26 : i64} : memref<1024xf16, 4>, memref<1024xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 27 : i64}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 28 : i64}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 29 : i64}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 30 : i64}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 31 : i64}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c64_i32, %c0_i32 {c_matrix_init_val = true, velkir.buffer.target_event = 32 : i64} : memref<1024xf32, 5>, memref<256xf16, 3>, memref<1024xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 33 : i64}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 34 : i64}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 35 : i64}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 36 : i64, velkir.sync.banks = 1 : i32}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 37 : i64}
      orvcube.copy_l0c2ub %alloc_1[%c0], %alloc_6[%c0], %c64_i32, %c16_i32, %c64_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 38 : i64} : memref<1024xf32, 1>, memref<1024xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 39 : i64}
      orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 40 : i64, velkir.sync.banks = 1 : i32}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 56 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 57 : i64}
      return
    }
  }
}

// -----

// A cross-core wait removed after the split: the vector kernel no longer
// waits for the cube's ready signal.

!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f16_tensor1 = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm_f32_tensor1 = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>

module {
  module {
    func.func @mixed_wait_removed(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c4096_i32 = arith.constant 4096 : i32
      %c256_i32 = arith.constant 256 : i32
      %c4_i32 = arith.constant 4 : i32
      %c64_i32 = arith.constant 64 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<1024xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.arg_index = 3 : i64} : memref<1024xf32>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 4096 : i64} : memref<64xf32, 1>
      %alloc_5 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_6 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<1024xf16, 2>
      %alloc_7 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_8 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf16, 4>
      %alloc_9 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 5>
      orvvec.sync_intra_arrive v, %c0_i64
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_5[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_6[%c0], %alloc_0[%c0], %c64_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c64_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<1024xf16, 2>, memref<1024xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0a %alloc_7[%c0], %alloc_5[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0b %alloc_8[%c0], %alloc_6[%c0], %c0_i32, %c0_i32, %c4_i32, %c1_i32, %c4_i32, %c4_i32 : memref<1024xf16, 4>, memref<1024xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.mmad %alloc_9[%c0], %alloc_7, %alloc_8, %c16_i32, %c16_i32, %c64_i32, %c0_i32 {c_matrix_init_val = true} : memref<1024xf32, 5>, memref<256xf16, 3>, memref<1024xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l0c2ub %alloc_3[%c0], %alloc_9[%c0], %c64_i32, %c16_i32, %c64_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<1024xf32, 1>, memref<1024xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
      %0 = orvscalar.get_subblock_id
      %1 = arith.cmpi eq, %0, %c0_i64 : i64
      scf.if %1 {
        orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.copy_gm2ub %alloc_4[%c0], %alloc_1[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
        orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.sync_intra_wait v, %c0_i64 {velkir.sync.banks = 1 : i32}
        orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.vf(%alloc_3, %alloc_4 : memref<1024xf32, 1>, memref<64xf32, 1>) {
        ^bb0(%arg4: memref<1024xf32, 1>, %arg5: memref<64xf32, 1>):
          %c0_10 = arith.constant 0 : index
          %c0_11 = arith.constant 0 : index
          %c64 = arith.constant 64 : index
          %c1024 = arith.constant 1024 : index
          %2 = orvvec.create_mask : !orvvec.mask
          %3 = orvvec.loadalign %arg5[%c0_10] : memref<64xf32, 1>, index -> <f32>
          scf.for %arg6 = %c0_11 to %c1024 step %c64 {
            %4 = arith.addi %c0_10, %arg6 : index
            %5 = orvvec.loadalign %arg4[%4] : memref<1024xf32, 1>, index -> <f32>
            %6 = orvvec.add %5, %3, %2 : <f32>
            %7 = arith.addi %c0_10, %arg6 : index
            orvvec.storealign %arg4[%7], %6, %2 : memref<1024xf32, 1>, index, <f32>
          }
        } {velkir.vf_mode = "simd"}
        orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.copy_ub2gm %alloc_2[%c0], %alloc_3[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 : memref<1024xf32>, memref<1024xf32, 1>
        orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 1 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification lost an access or synchronization event}}
    func.func @mixed_wait_removed_aiv(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "mixed_wait_removed"} {
      %c4096_i32 = arith.constant 4096 : i32
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 3 : i64, velkir.buffer.target_storage = 4 : i64} : memref<1024xf32>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 4096 : i64} : memref<64xf32, 1>
      orvvec.sync_intra_arrive v, %c0_i64 {velkir.buffer.target_event = 12 : i64}
      %0 = orvscalar.get_subblock_id
      %1 = arith.cmpi eq, %0, %c0_i64 : i64
      scf.if %1 {
        orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 41 : i64}
        orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 42 : i64} : memref<64xf32, 1>, memref<64xf32>
        orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 43 : i64}
        orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 45 : i64}
        orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 46 : i64}
        orvvec.vf(%alloc_1, %alloc_2 : memref<1024xf32, 1>, memref<64xf32, 1>) {
        ^bb0(%arg4: memref<1024xf32, 1>, %arg5: memref<64xf32, 1>):
          %c0_3 = arith.constant 0 : index
          %c64 = arith.constant 64 : index
          %c1024 = arith.constant 1024 : index
          %2 = orvvec.create_mask : !orvvec.mask
          %3 = orvvec.loadalign %arg5[%c0_3] {velkir.buffer.target_event = 47 : i64} : memref<64xf32, 1>, index -> <f32>
          scf.for %arg6 = %c0_3 to %c1024 step %c64 {
            %4 = orvvec.loadalign %arg4[%arg6] {velkir.buffer.target_event = 48 : i64} : memref<1024xf32, 1>, index -> <f32>
            %5 = orvvec.add %4, %3, %2 : <f32>
            orvvec.storealign %arg4[%arg6], %5, %2 {velkir.buffer.target_event = 49 : i64} : memref<1024xf32, 1>, index, <f32>
          }
        } {velkir.vf_mode = "simd"}
        orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 50 : i64}
        orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 51 : i64}
        orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 52 : i64}
        orvvec.copy_ub2gm %alloc_0[%c0], %alloc_1[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 53 : i64} : memref<1024xf32>, memref<1024xf32, 1>
        orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 54 : i64}
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 55 : i64, velkir.sync.banks = 1 : i32}
      }
      return
    }
    func.func @mixed_wait_removed_aic(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aic", velkir.device, velkir.kernel_group = "mixed_wait_removed"} {
      %c4_i32 = arith.constant 4 : i32
      %c64_i32 = arith.constant 64 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<1024xf16>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 7 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 8 : i64, velkir.byte_offset = 512 : i64} : memref<1024xf16, 2>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 9 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.buffer.target_storage = 10 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf16, 4>
      %alloc_6 = memref.alloc() {velkir.buffer.target_storage = 11 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 14 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 16 : i64}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c64_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c64_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 17 : i64} : memref<1024xf16, 2>, memref<1024xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 18 : i64}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 21 : i64} : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 22 : i64}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 23 : i64}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 25 : i64}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c4_i32, %c1_i32, %c4_i32, %c4_i32 {velkir.buffer.target_event = 26 : i64} : memref<1024xf16, 4>, memref<1024xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 27 : i64}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 28 : i64}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 29 : i64}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 30 : i64}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 31 : i64}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c64_i32, %c0_i32 {c_matrix_init_val = true, velkir.buffer.target_event = 32 : i64} : memref<1024xf32, 5>, memref<256xf16, 3>, memref<1024xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 33 : i64}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 34 : i64}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 35 : i64}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 36 : i64, velkir.sync.banks = 1 : i32}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 37 : i64}
      orvcube.copy_l0c2ub %alloc_1[%c0], %alloc_6[%c0], %c64_i32, %c16_i32, %c64_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 38 : i64} : memref<1024xf32, 1>, memref<1024xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 39 : i64}
      orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 40 : i64, velkir.sync.banks = 1 : i32}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 56 : i64}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 57 : i64}
      return
    }
  }
}

// -----

// The cube's ready arrival moved after its wait for the vector core's free
// signal, which comes only after the vector core has waited for that
// arrival.

!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f16_tensor1 = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm_f32_tensor1 = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>

module {
  module {
    func.func @mixed_ready_after_wait(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c4096_i32 = arith.constant 4096 : i32
      %c256_i32 = arith.constant 256 : i32
      %c4_i32 = arith.constant 4 : i32
      %c64_i32 = arith.constant 64 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<1024xf16>
      %alloc_1 = memref.alloc() {velkir.arg_index = 2 : i64} : memref<64xf32>
      %alloc_2 = memref.alloc() {velkir.arg_index = 3 : i64} : memref<1024xf32>
      %alloc_3 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_4 = memref.alloc() {velkir.byte_offset = 4096 : i64} : memref<64xf32, 1>
      %alloc_5 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_6 = memref.alloc() {velkir.byte_offset = 512 : i64} : memref<1024xf16, 2>
      %alloc_7 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_8 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf16, 4>
      %alloc_9 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 5>
      orvvec.sync_intra_arrive v, %c0_i64
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_5[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_gm2l1 %alloc_6[%c0], %alloc_0[%c0], %c64_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c64_i32 l2_cache_ctl %c0_i32 {nd2nz = true} : memref<1024xf16, 2>, memref<1024xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0a %alloc_7[%c0], %alloc_5[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l12l0b %alloc_8[%c0], %alloc_6[%c0], %c0_i32, %c0_i32, %c4_i32, %c1_i32, %c4_i32, %c4_i32 : memref<1024xf16, 4>, memref<1024xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.mmad %alloc_9[%c0], %alloc_7, %alloc_8, %c16_i32, %c16_i32, %c64_i32, %c0_i32 {c_matrix_init_val = true} : memref<1024xf32, 5>, memref<256xf16, 3>, memref<1024xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.copy_l0c2ub %alloc_3[%c0], %alloc_9[%c0], %c64_i32, %c16_i32, %c64_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false} : memref<1024xf32, 1>, memref<1024xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync}
      orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}
      %0 = orvscalar.get_subblock_id
      %1 = arith.cmpi eq, %0, %c0_i64 : i64
      scf.if %1 {
        orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.copy_gm2ub %alloc_4[%c0], %alloc_1[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<64xf32, 1>, memref<64xf32>
        orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.sync_intra_wait v, %c0_i64 {velkir.sync.banks = 1 : i32}
        orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.vf(%alloc_3, %alloc_4 : memref<1024xf32, 1>, memref<64xf32, 1>) {
        ^bb0(%arg4: memref<1024xf32, 1>, %arg5: memref<64xf32, 1>):
          %c0_10 = arith.constant 0 : index
          %c0_11 = arith.constant 0 : index
          %c64 = arith.constant 64 : index
          %c1024 = arith.constant 1024 : index
          %2 = orvvec.create_mask : !orvvec.mask
          %3 = orvvec.loadalign %arg5[%c0_10] : memref<64xf32, 1>, index -> <f32>
          scf.for %arg6 = %c0_11 to %c1024 step %c64 {
            %4 = arith.addi %c0_10, %arg6 : index
            %5 = orvvec.loadalign %arg4[%4] : memref<1024xf32, 1>, index -> <f32>
            %6 = orvvec.add %5, %3, %2 : <f32>
            %7 = arith.addi %c0_10, %arg6 : index
            orvvec.storealign %arg4[%7], %6, %2 : memref<1024xf32, 1>, index, <f32>
          }
        } {velkir.vf_mode = "simd"}
        orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync}
        orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.copy_ub2gm %alloc_2[%c0], %alloc_3[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 : memref<1024xf32>, memref<1024xf32, 1>
        orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 1 : i32}
      }
      orvcube.sync_intra_wait fixpipe, %c0_i64
      orvcube.sync_intra_wait fixpipe, %c16_i64
      return
    }
  }
  module {
    func.func @mixed_ready_after_wait_aiv(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "mixed_ready_after_wait"} {
      %c4096_i32 = arith.constant 4096 : i32
      %c256_i32 = arith.constant 256 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 2 : i64, velkir.buffer.target_storage = 3 : i64} : memref<64xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 3 : i64, velkir.buffer.target_storage = 4 : i64} : memref<1024xf32>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 6 : i64, velkir.byte_offset = 4096 : i64} : memref<64xf32, 1>
      orvvec.sync_intra_arrive v, %c0_i64 {velkir.buffer.target_event = 12 : i64}
      %0 = orvscalar.get_subblock_id
      %1 = arith.cmpi eq, %0, %c0_i64 : i64
      scf.if %1 {
        orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 41 : i64}
        orvvec.copy_gm2ub %alloc_2[%c0], %alloc[%c0], %c1_i32, %c256_i32, %c0_i64, %c256_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 42 : i64} : memref<64xf32, 1>, memref<64xf32>
        orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 43 : i64}
        orvvec.sync_intra_wait v, %c0_i64 {velkir.buffer.target_event = 44 : i64, velkir.sync.banks = 1 : i32}
        orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 45 : i64}
        orvvec.get_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 46 : i64}
        orvvec.vf(%alloc_1, %alloc_2 : memref<1024xf32, 1>, memref<64xf32, 1>) {
        ^bb0(%arg4: memref<1024xf32, 1>, %arg5: memref<64xf32, 1>):
          %c0_3 = arith.constant 0 : index
          %c64 = arith.constant 64 : index
          %c1024 = arith.constant 1024 : index
          %2 = orvvec.create_mask : !orvvec.mask
          %3 = orvvec.loadalign %arg5[%c0_3] {velkir.buffer.target_event = 47 : i64} : memref<64xf32, 1>, index -> <f32>
          scf.for %arg6 = %c0_3 to %c1024 step %c64 {
            %4 = orvvec.loadalign %arg4[%arg6] {velkir.buffer.target_event = 48 : i64} : memref<1024xf32, 1>, index -> <f32>
            %5 = orvvec.add %4, %3, %2 : <f32>
            orvvec.storealign %arg4[%arg6], %5, %2 {velkir.buffer.target_event = 49 : i64} : memref<1024xf32, 1>, index, <f32>
          }
        } {velkir.vf_mode = "simd"}
        orvvec.release_buf v, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 50 : i64}
        orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 51 : i64}
        orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 52 : i64}
        orvvec.copy_ub2gm %alloc_0[%c0], %alloc_1[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 53 : i64} : memref<1024xf32>, memref<1024xf32, 1>
        orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 54 : i64}
        orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.buffer.target_event = 55 : i64, velkir.sync.banks = 1 : i32}
      }
      return
    }
    func.func @mixed_ready_after_wait_aic(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aic", velkir.device, velkir.kernel_group = "mixed_ready_after_wait"} {
      %c4_i32 = arith.constant 4 : i32
      %c64_i32 = arith.constant 64 : i32
      %c1_i32 = arith.constant 1 : i32
      %c16_i32 = arith.constant 16 : i32
      %c32_i64 = arith.constant 32 : i64
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c1_i64 = arith.constant 1 : i64
      %c2_i64 = arith.constant 2 : i64
      %c3_i64 = arith.constant 3 : i64
      %c4_i64 = arith.constant 4 : i64
      %c16_i64 = arith.constant 16 : i64
      %c0_i32 = arith.constant 0 : i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<256xf16>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<1024xf16>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 5 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      %alloc_2 = memref.alloc() {velkir.buffer.target_storage = 7 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
      %alloc_3 = memref.alloc() {velkir.buffer.target_storage = 8 : i64, velkir.byte_offset = 512 : i64} : memref<1024xf16, 2>
      %alloc_4 = memref.alloc() {velkir.buffer.target_storage = 9 : i64, velkir.byte_offset = 0 : i64} : memref<256xf16, 3>
      %alloc_5 = memref.alloc() {velkir.buffer.target_storage = 10 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf16, 4>
      %alloc_6 = memref.alloc() {velkir.buffer.target_storage = 11 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 5>
      orvcube.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      orvcube.copy_gm2l1 %alloc_2[%c0], %alloc[%c0], %c16_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c16_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 14 : i64} : memref<256xf16, 2>, memref<256xf16>
      orvcube.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 15 : i64}
      orvcube.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 16 : i64}
      orvcube.copy_gm2l1 %alloc_3[%c0], %alloc_0[%c0], %c64_i32, %c16_i32, %c32_i64, %c1_i32, %c0_i64, %c0_i64, %c64_i32 l2_cache_ctl %c0_i32 {nd2nz = true, velkir.buffer.target_event = 17 : i64} : memref<1024xf16, 2>, memref<1024xf16>
      orvcube.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 18 : i64}
      orvcube.get_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 19 : i64}
      orvcube.get_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 20 : i64}
      orvcube.copy_l12l0a %alloc_4[%c0], %alloc_2[%c0], %c0_i32, %c0_i32, %c1_i32, %c1_i32, %c1_i32, %c1_i32 {velkir.buffer.target_event = 21 : i64} : memref<256xf16, 3>, memref<256xf16, 2>
      orvcube.release_buf mte1, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 22 : i64}
      orvcube.release_buf mte1, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 23 : i64}
      orvcube.get_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 24 : i64}
      orvcube.get_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 25 : i64}
      orvcube.copy_l12l0b %alloc_5[%c0], %alloc_3[%c0], %c0_i32, %c0_i32, %c4_i32, %c1_i32, %c4_i32, %c4_i32 {velkir.buffer.target_event = 26 : i64} : memref<1024xf16, 4>, memref<1024xf16, 2>
      orvcube.release_buf mte1, %c1_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 27 : i64}
      orvcube.release_buf mte1, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 28 : i64}
      orvcube.get_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 29 : i64}
      orvcube.get_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 30 : i64}
      orvcube.get_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 31 : i64}
      orvcube.mmad %alloc_6[%c0], %alloc_4, %alloc_5, %c16_i32, %c16_i32, %c64_i32, %c0_i32 {c_matrix_init_val = true, velkir.buffer.target_event = 32 : i64} : memref<1024xf32, 5>, memref<256xf16, 3>, memref<1024xf16, 4>
      orvcube.release_buf m, %c3_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 33 : i64}
      orvcube.release_buf m, %c2_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 34 : i64}
      orvcube.release_buf m, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 35 : i64}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 36 : i64, velkir.sync.banks = 1 : i32}
      orvcube.get_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 37 : i64}
      orvcube.copy_l0c2ub %alloc_1[%c0], %alloc_6[%c0], %c64_i32, %c16_i32, %c64_i32, %c16_i32, %c0_i32 sub_block_id %c0_i32 {nz2nd_en = true, relu_en = false, velkir.buffer.target_event = 38 : i64} : memref<1024xf32, 1>, memref<1024xf32, 5>
      orvcube.release_buf fixpipe, %c4_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 39 : i64}
      orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.buffer.target_event = 56 : i64}
      // expected-error @+1 {{target Buffer verification reordered co-executing access/synchronization events}}
      orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.buffer.target_event = 40 : i64, velkir.sync.banks = 1 : i32}
      orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.buffer.target_event = 57 : i64}
      return
    }
  }
}

// -----

// The SIMT kernel as lowered: the late passes kept its synchronization.

!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

module {
  module {
    func.func @simt_synchronized(%arg0: !gm_f32_tensor, %arg1: !gm_f32_tensor) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c4096_i32 = arith.constant 4096 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<1024xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<1024xf32>
      %alloc_1 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_1[%c0], %alloc[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<1024xf32, 1>, memref<1024xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvsimt.vf(%alloc_1 : memref<1024xf32, 1>) {
      ^bb0(%arg2: memref<1024xf32, 1>):
        %cst = arith.constant 0.000000e+00 : f32
        %c1024_i32 = arith.constant 1024 : i32
        %0 = orvsimt.thread_idx {axis = "x"} : i32
        %1 = orvsimt.thread_dim {axis = "x"} : i32
        scf.for %arg3 = %0 to %c1024_i32 step %1  : i32 {
          %2 = arith.extui %arg3 : i32 to i64
          %3 = arith.index_cast %2 : i64 to index
          %4 = orvsimt.load %arg2[%3] : memref<1024xf32, 1> -> f32
          %5 = arith.maxnumf %4, %cst : f32
          %6 = arith.index_cast %2 : i64 to index
          orvsimt.store %arg2[%6], %5 : memref<1024xf32, 1>, f32
        }
      } {threads = 256 : i64}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_ub2gm %alloc_0[%c0], %alloc_1[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 : memref<1024xf32>, memref<1024xf32, 1>
      orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    func.func @simt_synchronized(%arg0: !gm_f32_tensor, %arg1: !gm_f32_tensor) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "simt_synchronized"} {
      %c4096_i32 = arith.constant 4096 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<1024xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<1024xf32>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 4 : i64}
      orvvec.copy_gm2ub %alloc_1[%c0], %alloc[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 5 : i64} : memref<1024xf32, 1>, memref<1024xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 6 : i64}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 7 : i64}
      orvsimt.vf(%alloc_1 : memref<1024xf32, 1>) {
      ^bb0(%arg2: memref<1024xf32, 1>):
        %cst = arith.constant 0.000000e+00 : f32
        %c1024_i32 = arith.constant 1024 : i32
        %0 = orvsimt.thread_idx {axis = "x"} : i32
        %1 = orvsimt.thread_dim {axis = "x"} : i32
        scf.for %arg3 = %0 to %c1024_i32 step %1  : i32 {
          %2 = arith.extui %arg3 : i32 to i64
          %3 = arith.index_cast %2 : i64 to index
          %4 = orvsimt.load %arg2[%3] {velkir.buffer.target_event = 8 : i64} : memref<1024xf32, 1> -> f32
          %5 = arith.maxnumf %4, %cst : f32
          orvsimt.store %arg2[%3], %5 {velkir.buffer.target_event = 9 : i64} : memref<1024xf32, 1>, f32
        }
      } {threads = 256 : i64}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 10 : i64}
      orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 11 : i64}
      orvvec.copy_ub2gm %alloc_0[%c0], %alloc_1[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 12 : i64} : memref<1024xf32>, memref<1024xf32, 1>
      orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      return
    }
  }
}

// -----

// The lock scope around the SIMT VF removed after lowering.

!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

module {
  module {
    func.func @simt_scope_removed(%arg0: !gm_f32_tensor, %arg1: !gm_f32_tensor) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.device} {
      %c4096_i32 = arith.constant 4096 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64} : memref<1024xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64} : memref<1024xf32>
      %alloc_1 = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_gm2ub %alloc_1[%c0], %alloc[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 : memref<1024xf32, 1>, memref<1024xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvsimt.vf(%alloc_1 : memref<1024xf32, 1>) {
      ^bb0(%arg2: memref<1024xf32, 1>):
        %cst = arith.constant 0.000000e+00 : f32
        %c1024_i32 = arith.constant 1024 : i32
        %0 = orvsimt.thread_idx {axis = "x"} : i32
        %1 = orvsimt.thread_dim {axis = "x"} : i32
        scf.for %arg3 = %0 to %c1024_i32 step %1  : i32 {
          %2 = arith.extui %arg3 : i32 to i64
          %3 = arith.index_cast %2 : i64 to index
          %4 = orvsimt.load %arg2[%3] : memref<1024xf32, 1> -> f32
          %5 = arith.maxnumf %4, %cst : f32
          %6 = arith.index_cast %2 : i64 to index
          orvsimt.store %arg2[%6], %5 : memref<1024xf32, 1>, f32
        }
      } {threads = 256 : i64}
      orvvec.release_buf v, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
      orvvec.copy_ub2gm %alloc_0[%c0], %alloc_1[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 : memref<1024xf32>, memref<1024xf32, 1>
      orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
      return
    }
  }
  module {
    // expected-error @+1 {{target Buffer verification lost an access or synchronization event}}
    func.func @simt_scope_removed(%arg0: !gm_f32_tensor, %arg1: !gm_f32_tensor) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.sync_verified, velkir.buffer.tensor_state, velkir.core = "aiv", velkir.device, velkir.kernel_group = "simt_scope_removed"} {
      %c4096_i32 = arith.constant 4096 : i32
      %c1_i32 = arith.constant 1 : i32
      %c0 = arith.constant 0 : index
      %c0_i64 = arith.constant 0 : i64
      %c0_i32 = arith.constant 0 : i32
      orvvec.set_copy_pad_val %c0_i32
      %alloc = memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<1024xf32>
      %alloc_0 = memref.alloc() {velkir.arg_index = 1 : i64, velkir.buffer.target_storage = 2 : i64} : memref<1024xf32>
      %alloc_1 = memref.alloc() {velkir.buffer.target_storage = 3 : i64, velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
      orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 4 : i64}
      orvvec.copy_gm2ub %alloc_1[%c0], %alloc[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32, %c0_i32, %c0_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 5 : i64} : memref<1024xf32, 1>, memref<1024xf32>
      orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 6 : i64}
      orvsimt.vf(%alloc_1 : memref<1024xf32, 1>) {
      ^bb0(%arg2: memref<1024xf32, 1>):
        %cst = arith.constant 0.000000e+00 : f32
        %c1024_i32 = arith.constant 1024 : i32
        %0 = orvsimt.thread_idx {axis = "x"} : i32
        %1 = orvsimt.thread_dim {axis = "x"} : i32
        scf.for %arg3 = %0 to %c1024_i32 step %1  : i32 {
          %2 = arith.extui %arg3 : i32 to i64
          %3 = arith.index_cast %2 : i64 to index
          %4 = orvsimt.load %arg2[%3] {velkir.buffer.target_event = 8 : i64} : memref<1024xf32, 1> -> f32
          %5 = arith.maxnumf %4, %cst : f32
          orvsimt.store %arg2[%3], %5 {velkir.buffer.target_event = 9 : i64} : memref<1024xf32, 1>, f32
        }
      } {threads = 256 : i64}
      orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 11 : i64}
      orvvec.copy_ub2gm %alloc_0[%c0], %alloc_1[%c0], %c1_i32, %c4096_i32, %c0_i64, %c4096_i32 l2_cache_ctl %c0_i32 {velkir.buffer.target_event = 12 : i64} : memref<1024xf32>, memref<1024xf32, 1>
      orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync, velkir.buffer.target_event = 13 : i64}
      return
    }
  }
}
