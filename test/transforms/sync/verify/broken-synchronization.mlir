// The synchronization the pipeline inserts into the example kernels, and the
// same IR broken by hand: velkir-verify-buffer-sync proves each kernel as
// synchronized and rejects every break with its diagnostic.
//
// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -verify-diagnostics
//
// The fixtures below are the kernels of examples/vector_kernel.mlir and
// examples/cube_kernel.mlir as the default pipeline leaves them after its
// automatic synchronization and the proof (its fingerprint left out: the
// verifier stamps its own), with type aliases. The pipeline, which runs
// both verifiers, takes the examples through, and still gives that
// synchronization, in that order:
// DEFINE: %{synchronize} = velkir-opt --pass-pipeline='%velkir_pipeline' --mlir-disable-threading --mlir-print-ir-after=velkir-verify-buffer-sync -o /dev/null
// RUN: %{synchronize} %velkir_src_root/examples/vector_kernel.mlir 2>&1 | FileCheck %s --check-prefix=VECTOR
// RUN: %{synchronize} %velkir_src_root/examples/cube_kernel.mlir 2>&1 | FileCheck %s --check-prefix=CUBE
//
// VECTOR-LABEL: func.func @vadd
// VECTOR: %[[A:.*]] = velkir.buffer_resource
// VECTOR: %[[B:.*]] = velkir.buffer_resource
// VECTOR: %[[C:.*]] = velkir.buffer_resource
// VECTOR: orvvec.get_buf mte2, %[[A]], 0
// VECTOR-NEXT: velkir.dma_gm2ub
// VECTOR-NEXT: orvvec.release_buf mte2, %[[A]], 0
// VECTOR-NEXT: orvvec.get_buf mte2, %[[B]], 0
// VECTOR-NEXT: velkir.dma_gm2ub
// VECTOR-NEXT: orvvec.release_buf mte2, %[[B]], 0
// VECTOR-NEXT: orvvec.get_buf v, %[[A]], 0
// VECTOR-NEXT: orvvec.get_buf v, %[[B]], 0
// VECTOR-NEXT: orvvec.get_buf v, %[[C]], 0
// VECTOR-NEXT: velkir.vf
// VECTOR: } {velkir.vf_arg_effects
// VECTOR-NEXT: orvvec.release_buf v, %[[C]], 0
// VECTOR-NEXT: orvvec.release_buf v, %[[B]], 0
// VECTOR-NEXT: orvvec.release_buf v, %[[A]], 0
// VECTOR-NEXT: orvvec.get_buf mte3, %[[C]], 0
// VECTOR-NEXT: velkir.dma_ub2gm
// VECTOR-NEXT: orvvec.release_buf mte3, %[[C]], 0
// VECTOR-NEXT: return
//
// CUBE-LABEL: func.func @mm
// CUBE: %[[A1:.*]] = velkir.buffer_resource
// CUBE: %[[B1:.*]] = velkir.buffer_resource
// CUBE: %[[A0:.*]] = velkir.buffer_resource
// CUBE: %[[B0:.*]] = velkir.buffer_resource
// CUBE: %[[C0:.*]] = velkir.buffer_resource
// CUBE: orvcube.get_buf mte2, %[[A1]], 0
// CUBE-NEXT: velkir.dma_gm2l1
// CUBE-NEXT: orvcube.release_buf mte2, %[[A1]], 0
// CUBE-NEXT: orvcube.get_buf mte2, %[[B1]], 0
// CUBE-NEXT: velkir.dma_gm2l1
// CUBE-NEXT: orvcube.release_buf mte2, %[[B1]], 0
// CUBE-NEXT: orvcube.get_buf mte1, %[[A0]], 0
// CUBE-NEXT: orvcube.get_buf mte1, %[[A1]], 0
// CUBE-NEXT: velkir.cube_load_a
// CUBE-NEXT: orvcube.release_buf mte1, %[[A1]], 0
// CUBE-NEXT: orvcube.release_buf mte1, %[[A0]], 0
// CUBE-NEXT: orvcube.get_buf mte1, %[[B0]], 0
// CUBE-NEXT: orvcube.get_buf mte1, %[[B1]], 0
// CUBE-NEXT: velkir.cube_load_b
// CUBE-NEXT: orvcube.release_buf mte1, %[[B1]], 0
// CUBE-NEXT: orvcube.release_buf mte1, %[[B0]], 0
// CUBE-NEXT: orvcube.get_buf m, %[[C0]], 0
// CUBE-NEXT: orvcube.get_buf m, %[[A0]], 0
// CUBE-NEXT: orvcube.get_buf m, %[[B0]], 0
// CUBE-NEXT: velkir.matmul
// CUBE-NEXT: orvcube.release_buf m, %[[B0]], 0
// CUBE-NEXT: orvcube.release_buf m, %[[A0]], 0
// CUBE-NEXT: orvcube.release_buf m, %[[C0]], 0
// CUBE-NEXT: orvcube.get_buf fixpipe, %[[C0]], 0
// CUBE-NEXT: velkir.cube_store_gm
// CUBE-NEXT: orvcube.release_buf fixpipe, %[[C0]], 0
// CUBE-NEXT: return

// The vector kernel as synchronized: both halves of every lock scope, in order.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @vector_synchronized(%arg0: !gm, %arg1: !gm, %arg2: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c256_i64 = arith.constant 256 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  %7 = velkir.make_pointer %c256_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  %11 = velkir.make_pointer %c512_i64 : <ub, f32>
  %12 = velkir.make_memref %11, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %13 = velkir.buffer_resource %12 : !ub
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %10, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %13, 0 {velkir.buffer.generated_sync}
  velkir.vf(%6, %10, %14 : !ub, !ub, !ub) {
  ^bb0(%arg3: !ub, %arg4: !ub, %arg5: !ub):
    %c0 = arith.constant 0 : index
    %15 = orvvec.create_mask : !orvvec.mask
    %16 = velkir.raw_reg.load %arg3[%c0] : !ub, index -> <f32>
    %17 = velkir.raw_reg.load %arg4[%c0] : !ub, index -> <f32>
    %18 = orvvec.add %16, %17, %15 : <f32>
    velkir.raw_reg.store %arg5[%c0], %18, %15 : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  orvvec.release_buf v, %13, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg2, %14 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A wait removed: the vector PIPE no longer acquires the first input before
// the VF reads it.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @vector_wait_removed(%arg0: !gm, %arg1: !gm, %arg2: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c256_i64 = arith.constant 256 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  %7 = velkir.make_pointer %c256_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  %11 = velkir.make_pointer %c512_i64 : <ub, f32>
  %12 = velkir.make_memref %11, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %13 = velkir.buffer_resource %12 : !ub
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %10, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %13, 0 {velkir.buffer.generated_sync}
  velkir.vf(%6, %10, %14 : !ub, !ub, !ub) {
  ^bb0(%arg3: !ub, %arg4: !ub, %arg5: !ub):
    %c0 = arith.constant 0 : index
    %15 = orvvec.create_mask : !orvvec.mask
    %16 = velkir.raw_reg.load %arg3[%c0] : !ub, index -> <f32>
    %17 = velkir.raw_reg.load %arg4[%c0] : !ub, index -> <f32>
    %18 = orvvec.add %16, %17, %15 : <f32>
    velkir.raw_reg.store %arg5[%c0], %18, %15 : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  orvvec.release_buf v, %13, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %9, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{'orvvec.release_buf' op Buffer release has no matching acquire}}
  orvvec.release_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg2, %14 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A whole lock scope removed: the VF reads the second input with nothing
// ordering it after the copy that writes it.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @vector_scope_removed(%arg0: !gm, %arg1: !gm, %arg2: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c256_i64 = arith.constant 256 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  %7 = velkir.make_pointer %c256_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  %11 = velkir.make_pointer %c512_i64 : <ub, f32>
  %12 = velkir.make_memref %11, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %13 = velkir.buffer_resource %12 : !ub
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  // expected-note @+1 {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %10, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %13, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%6, %10, %14 : !ub, !ub, !ub) {
  ^bb0(%arg3: !ub, %arg4: !ub, %arg5: !ub):
    %c0 = arith.constant 0 : index
    %15 = orvvec.create_mask : !orvvec.mask
    %16 = velkir.raw_reg.load %arg3[%c0] : !ub, index -> <f32>
    %17 = velkir.raw_reg.load %arg4[%c0] : !ub, index -> <f32>
    %18 = orvvec.add %16, %17, %15 : <f32>
    velkir.raw_reg.store %arg5[%c0], %18, %15 : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  orvvec.release_buf v, %13, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg2, %14 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A set moved after its wait: MTE2 releases the first input only after the
// vector PIPE acquired it.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @vector_set_after_wait(%arg0: !gm, %arg1: !gm, %arg2: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c256_i64 = arith.constant 256 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  %7 = velkir.make_pointer %c256_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  %11 = velkir.make_pointer %c512_i64 : <ub, f32>
  %12 = velkir.make_memref %11, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %13 = velkir.buffer_resource %12 : !ub
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %10, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{'orvvec.get_buf' op Buffer acquire may duplicate a held identity without a deduplication guard}}
  orvvec.get_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %13, 0 {velkir.buffer.generated_sync}
  velkir.vf(%6, %10, %14 : !ub, !ub, !ub) {
  ^bb0(%arg3: !ub, %arg4: !ub, %arg5: !ub):
    %c0 = arith.constant 0 : index
    %15 = orvvec.create_mask : !orvvec.mask
    %16 = velkir.raw_reg.load %arg3[%c0] : !ub, index -> <f32>
    %17 = velkir.raw_reg.load %arg4[%c0] : !ub, index -> <f32>
    %18 = orvvec.add %16, %17, %15 : <f32>
    velkir.raw_reg.store %arg5[%c0], %18, %15 : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  orvvec.release_buf v, %13, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %9, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{'orvvec.release_buf' op Buffer release has no matching acquire}}
  orvvec.release_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg2, %14 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A buffer reused before its read completes: the result buffer is written
// again while MTE3 may still read it.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @vector_reuse_before_read(%arg0: !gm, %arg1: !gm, %arg2: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c256_i64 = arith.constant 256 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  %7 = velkir.make_pointer %c256_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  %11 = velkir.make_pointer %c512_i64 : <ub, f32>
  %12 = velkir.make_memref %11, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %13 = velkir.buffer_resource %12 : !ub
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %10, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %13, 0 {velkir.buffer.generated_sync}
  velkir.vf(%6, %10, %14 : !ub, !ub, !ub) {
  ^bb0(%arg3: !ub, %arg4: !ub, %arg5: !ub):
    %c0 = arith.constant 0 : index
    %15 = orvvec.create_mask : !orvvec.mask
    %16 = velkir.raw_reg.load %arg3[%c0] : !ub, index -> <f32>
    %17 = velkir.raw_reg.load %arg4[%c0] : !ub, index -> <f32>
    %18 = orvvec.add %16, %17, %15 : <f32>
    velkir.raw_reg.store %arg5[%c0], %18, %15 : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  orvvec.release_buf v, %13, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  // expected-note @+1 {{possibly conflicting predecessor}}
  velkir.dma_ub2gm %arg2, %14 l2_cache_ctl %c0_i32 : !gm, !ub
  // expected-error @+1 {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.dma_gm2ub %14, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// The cube kernel as synchronized.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmf = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @cube_synchronized(%arg0: !gmh, %arg1: !gmh, %arg2: !gmf) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(16, 16)>
  %1 = velkir.make_stride() : <(16, 1)>
  %2 = velkir.make_layout %0, %1 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %3 = velkir.make_pointer %c0_i64 : <l1, f16>
  %4 = velkir.make_memref %3, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %5 = velkir.buffer_resource %4 : !l1
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !l1
  %7 = velkir.make_pointer %c512_i64 : <l1, f16>
  %8 = velkir.make_memref %7, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %9 = velkir.buffer_resource %8 : !l1
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !l1
  %11 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %12 = velkir.make_memref %11, %2 : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a
  %13 = velkir.buffer_resource %12 : !l0a
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !l0a
  %15 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %16 = velkir.make_memref %15, %2 : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b
  %17 = velkir.buffer_resource %16 : !l0b
  %18 = velkir.make_buf %16, %17 {velkir.buffer.logical} : !l0b
  %19 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %20 = velkir.make_memref %19, %2 : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  %21 = velkir.buffer_resource %20 : !l0c
  %22 = velkir.make_buf %20, %21 {velkir.buffer.logical} : !l0c
  %23 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %6, %arg0 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %10, %arg1 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %14, %6 : !l0a, !l1
  orvcube.release_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_b %18, %10 : !l0b, !l1
  orvcube.release_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %17, 0 {velkir.buffer.generated_sync}
  velkir.matmul %22, %14, %18 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c, !l0a, !l0b
  orvcube.release_buf m, %17, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  velkir.cube_store_gm %arg2, %22 l2_cache_ctl %c0_i32 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !gmf, !l0c
  orvcube.release_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A wait removed: the matmul no longer acquires L0A on the cube PIPE.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmf = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @cube_wait_removed(%arg0: !gmh, %arg1: !gmh, %arg2: !gmf) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(16, 16)>
  %1 = velkir.make_stride() : <(16, 1)>
  %2 = velkir.make_layout %0, %1 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %3 = velkir.make_pointer %c0_i64 : <l1, f16>
  %4 = velkir.make_memref %3, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %5 = velkir.buffer_resource %4 : !l1
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !l1
  %7 = velkir.make_pointer %c512_i64 : <l1, f16>
  %8 = velkir.make_memref %7, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %9 = velkir.buffer_resource %8 : !l1
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !l1
  %11 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %12 = velkir.make_memref %11, %2 : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a
  %13 = velkir.buffer_resource %12 : !l0a
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !l0a
  %15 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %16 = velkir.make_memref %15, %2 : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b
  %17 = velkir.buffer_resource %16 : !l0b
  %18 = velkir.make_buf %16, %17 {velkir.buffer.logical} : !l0b
  %19 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %20 = velkir.make_memref %19, %2 : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  %21 = velkir.buffer_resource %20 : !l0c
  %22 = velkir.make_buf %20, %21 {velkir.buffer.logical} : !l0c
  %23 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %6, %arg0 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %10, %arg1 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %14, %6 : !l0a, !l1
  orvcube.release_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_b %18, %10 : !l0b, !l1
  orvcube.release_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %17, 0 {velkir.buffer.generated_sync}
  velkir.matmul %22, %14, %18 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c, !l0a, !l0b
  orvcube.release_buf m, %17, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{'orvcube.release_buf' op Buffer release identity, PIPE, mode or guard differs from its acquire}}
  orvcube.release_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  velkir.cube_store_gm %arg2, %22 l2_cache_ctl %c0_i32 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !gmf, !l0c
  orvcube.release_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A whole lock scope removed: the matmul reads L0B with nothing ordering it
// after the load that writes it.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmf = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @cube_scope_removed(%arg0: !gmh, %arg1: !gmh, %arg2: !gmf) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(16, 16)>
  %1 = velkir.make_stride() : <(16, 1)>
  %2 = velkir.make_layout %0, %1 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %3 = velkir.make_pointer %c0_i64 : <l1, f16>
  %4 = velkir.make_memref %3, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %5 = velkir.buffer_resource %4 : !l1
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !l1
  %7 = velkir.make_pointer %c512_i64 : <l1, f16>
  %8 = velkir.make_memref %7, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %9 = velkir.buffer_resource %8 : !l1
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !l1
  %11 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %12 = velkir.make_memref %11, %2 : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a
  %13 = velkir.buffer_resource %12 : !l0a
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !l0a
  %15 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %16 = velkir.make_memref %15, %2 : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b
  %17 = velkir.buffer_resource %16 : !l0b
  %18 = velkir.make_buf %16, %17 {velkir.buffer.logical} : !l0b
  %19 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %20 = velkir.make_memref %19, %2 : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  %21 = velkir.buffer_resource %20 : !l0c
  %22 = velkir.make_buf %20, %21 {velkir.buffer.logical} : !l0c
  %23 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %6, %arg0 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %10, %arg1 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %14, %6 : !l0a, !l1
  orvcube.release_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  // expected-note @+1 {{possibly conflicting predecessor}}
  velkir.cube_load_b %18, %10 : !l0b, !l1
  orvcube.release_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %13, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.matmul %22, %14, %18 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c, !l0a, !l0b
  orvcube.release_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  velkir.cube_store_gm %arg2, %22 l2_cache_ctl %c0_i32 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !gmf, !l0c
  orvcube.release_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A set moved after its wait: MTE1 releases L0A only after the cube PIPE
// acquired it.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmf = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @cube_set_after_wait(%arg0: !gmh, %arg1: !gmh, %arg2: !gmf) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(16, 16)>
  %1 = velkir.make_stride() : <(16, 1)>
  %2 = velkir.make_layout %0, %1 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %3 = velkir.make_pointer %c0_i64 : <l1, f16>
  %4 = velkir.make_memref %3, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %5 = velkir.buffer_resource %4 : !l1
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !l1
  %7 = velkir.make_pointer %c512_i64 : <l1, f16>
  %8 = velkir.make_memref %7, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %9 = velkir.buffer_resource %8 : !l1
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !l1
  %11 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %12 = velkir.make_memref %11, %2 : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a
  %13 = velkir.buffer_resource %12 : !l0a
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !l0a
  %15 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %16 = velkir.make_memref %15, %2 : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b
  %17 = velkir.buffer_resource %16 : !l0b
  %18 = velkir.make_buf %16, %17 {velkir.buffer.logical} : !l0b
  %19 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %20 = velkir.make_memref %19, %2 : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  %21 = velkir.buffer_resource %20 : !l0c
  %22 = velkir.make_buf %20, %21 {velkir.buffer.logical} : !l0c
  %23 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %6, %arg0 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %10, %arg1 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %14, %6 : !l0a, !l1
  orvcube.release_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_b %18, %10 : !l0b, !l1
  orvcube.release_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %21, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{'orvcube.get_buf' op Buffer acquire may duplicate a held identity without a deduplication guard}}
  orvcube.get_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %17, 0 {velkir.buffer.generated_sync}
  velkir.matmul %22, %14, %18 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c, !l0a, !l0b
  orvcube.release_buf m, %17, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{'orvcube.release_buf' op Buffer release identity, PIPE, mode or guard differs from its acquire}}
  orvcube.release_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  velkir.cube_store_gm %arg2, %22 l2_cache_ctl %c0_i32 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !gmf, !l0c
  orvcube.release_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// A buffer reused before its read completes: L0A is loaded again while the
// matmul may still read it.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmf = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @cube_reuse_before_read(%arg0: !gmh, %arg1: !gmh, %arg2: !gmf) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i32 = arith.constant 0 : i32
  %c512_i64 = arith.constant 512 : i64
  %c0_i64 = arith.constant 0 : i64
  %0 = velkir.make_shape() : <(16, 16)>
  %1 = velkir.make_stride() : <(16, 1)>
  %2 = velkir.make_layout %0, %1 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %3 = velkir.make_pointer %c0_i64 : <l1, f16>
  %4 = velkir.make_memref %3, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %5 = velkir.buffer_resource %4 : !l1
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !l1
  %7 = velkir.make_pointer %c512_i64 : <l1, f16>
  %8 = velkir.make_memref %7, %2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %9 = velkir.buffer_resource %8 : !l1
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !l1
  %11 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %12 = velkir.make_memref %11, %2 : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a
  %13 = velkir.buffer_resource %12 : !l0a
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !l0a
  %15 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %16 = velkir.make_memref %15, %2 : <l0b, f16>, <<(16, 16)>, <(16, 1)>> -> !l0b
  %17 = velkir.buffer_resource %16 : !l0b
  %18 = velkir.make_buf %16, %17 {velkir.buffer.logical} : !l0b
  %19 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %20 = velkir.make_memref %19, %2 : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  %21 = velkir.buffer_resource %20 : !l0c
  %22 = velkir.make_buf %20, %21 {velkir.buffer.logical} : !l0c
  %23 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %6, %arg0 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %10, %arg1 using %23 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1, !gmh
  orvcube.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %14, %6 : !l0a, !l1
  orvcube.release_buf mte1, %5, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_b %18, %10 : !l0b, !l1
  orvcube.release_buf mte1, %9, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %17, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %17, 0 {velkir.buffer.generated_sync}
  // expected-note @+1 {{possibly conflicting predecessor}}
  velkir.matmul %22, %14, %18 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c, !l0a, !l0b
  // expected-error @+1 {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.cube_load_a %14, %6 : !l0a, !l1
  orvcube.release_buf m, %17, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %13, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %21, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  velkir.cube_store_gm %arg2, %22 l2_cache_ctl %c0_i32 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !gmf, !l0c
  orvcube.release_buf fixpipe, %21, 0 {velkir.buffer.generated_sync}
  return
}
