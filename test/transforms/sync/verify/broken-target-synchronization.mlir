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
