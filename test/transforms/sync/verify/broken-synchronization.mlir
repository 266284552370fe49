// The synchronization the pipeline inserts into the example kernels, and the
// same IR broken by hand: velkir-verify-buffer-sync proves each kernel as
// synchronized and rejects every break with its diagnostic.
//
// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -verify-diagnostics
//
// The fixtures below are the kernels of examples/vector_kernel.mlir,
// examples/cube_kernel.mlir, examples/mixed_kernel.mlir and
// examples/simt_kernel.mlir as the default pipeline leaves them after its
// automatic synchronization and the proof (its fingerprint left out: the
// verifier stamps its own), with type aliases. The pipeline, which runs
// both verifiers, takes the examples through, and still gives that
// synchronization, in that order:
// DEFINE: %{synchronize} = velkir-opt --pass-pipeline='%velkir_pipeline' --mlir-disable-threading --mlir-print-ir-after=velkir-verify-buffer-sync -o /dev/null
// RUN: %{synchronize} %velkir_src_root/examples/vector_kernel.mlir 2>&1 | FileCheck %s --check-prefix=VECTOR
// RUN: %{synchronize} %velkir_src_root/examples/cube_kernel.mlir 2>&1 | FileCheck %s --check-prefix=CUBE
// RUN: %{synchronize} %velkir_src_root/examples/mixed_kernel.mlir 2>&1 | FileCheck %s --check-prefix=MIXED
// RUN: %{synchronize} %velkir_src_root/examples/simt_kernel.mlir 2>&1 | FileCheck %s --check-prefix=SIMT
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
//
// The mixed kernel (examples/mixed_kernel.mlir) hands the result from the
// cube to the first vector sub-block over one counter: the cube waits until
// the Buffer is free and signals it ready after storing, the vector core
// waits until it is ready and signals it free after its last read.
// MIXED-LABEL: func.func @mmbias
// MIXED: %[[N:.*]] = velkir.sync_resource
// MIXED: velkir.matmul
// MIXED: orvcube.sync_intra_wait fixpipe, %[[N]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_free"}
// MIXED-NEXT: orvcube.get_buf fixpipe
// MIXED-NEXT: velkir.cube_store_ub
// MIXED-NEXT: orvcube.release_buf fixpipe
// MIXED-NEXT: orvcube.sync_intra_arrive fixpipe, %[[N]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_ready"}
// MIXED: scf.if
// MIXED: orvvec.sync_intra_wait v, %[[N]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_ready"}
// MIXED-NEXT: orvvec.get_buf v
// MIXED-NEXT: orvvec.get_buf v
// MIXED-NEXT: velkir.vf
// MIXED: velkir.dma_ub2gm
// MIXED-NEXT: orvvec.release_buf mte3
// MIXED-NEXT: orvvec.sync_intra_arrive mte3, %[[N]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_free"}
//
// The SIMT kernel (examples/simt_kernel.mlir): one lock scope on the vector
// PIPE around the SIMT VF.
// SIMT-LABEL: func.func @relu
// SIMT: %[[U:.*]] = velkir.buffer_resource
// SIMT: orvvec.get_buf mte2, %[[U]], 0
// SIMT-NEXT: velkir.dma_gm2ub
// SIMT-NEXT: orvvec.release_buf mte2, %[[U]], 0
// SIMT-NEXT: orvvec.get_buf v, %[[U]], 0
// SIMT-NEXT: velkir.vf
// SIMT: } {velkir.vf_arg_effects = [3 : i8], velkir.vf_mode = "simt"
// SIMT-NEXT: orvvec.release_buf v, %[[U]], 0
// SIMT-NEXT: orvvec.get_buf mte3, %[[U]], 0
// SIMT-NEXT: velkir.dma_ub2gm
// SIMT-NEXT: orvvec.release_buf mte3, %[[U]], 0
// SIMT-NEXT: return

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

// -----

// The mixed kernel as synchronized: the counter handoff from the cube to the
// vector core, both halves on both sides.

!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f16_tensor1 = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm_f32_tensor1 = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l0a_f16_tensor = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b_f16_tensor = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0c_f32_tensor = !velkir.tensor<<l0c, f32>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor1 = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ub_f32_tensor1 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @mixed_synchronized(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %0 = velkir.sync_resource
  %c4096_i64 = arith.constant 4096 : i64
  %c512_i64 = arith.constant 512 : i64
  %c0_i32 = arith.constant 0 : i32
  %c0_i64 = arith.constant 0 : i64
  %1 = velkir.make_shape() : <(16, 16)>
  %2 = velkir.make_stride() : <(16, 1)>
  %3 = velkir.make_layout %1, %2 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %4 = velkir.make_shape() : <(16, 64)>
  %5 = velkir.make_stride() : <(64, 1)>
  %6 = velkir.make_layout %4, %5 : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %7 = velkir.make_shape() : <(64, 16)>
  %8 = velkir.make_layout %7, %2 : <(64, 16)>, <(16, 1)> -> <<(64, 16)>, <(16, 1)>>
  %9 = velkir.make_shape() : <(64)>
  %10 = velkir.make_stride() : <(1)>
  %11 = velkir.make_layout %9, %10 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %12 = velkir.make_pointer %c0_i64 : <l1, f16>
  %13 = velkir.make_memref %12, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>} : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1_f16_tensor
  %14 = velkir.buffer_resource %13 : !l1_f16_tensor
  %15 = velkir.make_buf %13, %14 {velkir.buffer.logical} : !l1_f16_tensor
  %16 = velkir.make_pointer %c512_i64 : <l1, f16>
  %17 = velkir.make_memref %16, %8 {storage_size_bytes = 2048 : i64, velkir.buffer.allocation = distinct[1]<>} : <l1, f16>, <<(64, 16)>, <(16, 1)>> -> !l1_f16_tensor1
  %18 = velkir.buffer_resource %17 : !l1_f16_tensor1
  %19 = velkir.make_buf %17, %18 {velkir.buffer.logical} : !l1_f16_tensor1
  %20 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %21 = velkir.make_memref %20, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[2]<>} : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a_f16_tensor
  %22 = velkir.buffer_resource %21 : !l0a_f16_tensor
  %23 = velkir.make_buf %21, %22 {velkir.buffer.logical} : !l0a_f16_tensor
  %24 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %25 = velkir.make_memref %24, %8 {storage_size_bytes = 2048 : i64, velkir.buffer.allocation = distinct[3]<>} : <l0b, f16>, <<(64, 16)>, <(16, 1)>> -> !l0b_f16_tensor
  %26 = velkir.buffer_resource %25 : !l0b_f16_tensor
  %27 = velkir.make_buf %25, %26 {velkir.buffer.logical} : !l0b_f16_tensor
  %28 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %29 = velkir.make_memref %28, %6 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[4]<>} : <l0c, f32>, <<(16, 64)>, <(64, 1)>> -> !l0c_f32_tensor
  %30 = velkir.buffer_resource %29 : !l0c_f32_tensor
  %31 = velkir.make_buf %29, %30 {velkir.buffer.logical} : !l0c_f32_tensor
  %32 = velkir.make_pointer %c0_i64 : <ub, f32>
  %33 = velkir.make_memref %32, %6 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[5]<>} : <ub, f32>, <<(16, 64)>, <(64, 1)>> -> !ub_f32_tensor
  %34 = velkir.buffer_resource %33 {velkir.buffer.identity_required} : !ub_f32_tensor
  %35 = velkir.make_buf %33, %34 {velkir.buffer.logical} : !ub_f32_tensor
  %36 = velkir.make_pointer %c4096_i64 : <ub, f32>
  %37 = velkir.make_memref %36, %11 {storage_size_bytes = 256 : i64, velkir.buffer.allocation = distinct[6]<>} : <ub, f32>, <<(64)>, <(1)>> -> !ub_f32_tensor1
  %38 = velkir.buffer_resource %37 : !ub_f32_tensor1
  %39 = velkir.make_buf %37, %38 {velkir.buffer.logical} : !ub_f32_tensor1
  %40 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %14, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %15, %arg0 using %40 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor, !gm_f16_tensor
  orvcube.release_buf mte2, %14, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %18, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %19, %arg1 using %40 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor1, !gm_f16_tensor1
  orvcube.release_buf mte2, %18, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %14, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %23, %15 : !l0a_f16_tensor, !l1_f16_tensor
  orvcube.release_buf mte1, %14, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %26, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %18, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_b %27, %19 : !l0b_f16_tensor, !l1_f16_tensor1
  orvcube.release_buf mte1, %18, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %26, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %30, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %26, 0 {velkir.buffer.generated_sync}
  velkir.matmul %31, %23, %27 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
  orvcube.release_buf m, %26, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %22, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %30, 0 {velkir.buffer.generated_sync}
  orvcube.sync_intra_wait fixpipe, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_free"}
  orvcube.get_buf fixpipe, %30, 0 {velkir.buffer.generated_sync}
  velkir.cube_store_ub %35, %31 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !ub_f32_tensor, !l0c_f32_tensor
  orvcube.release_buf fixpipe, %30, 0 {velkir.buffer.generated_sync}
  orvcube.sync_intra_arrive fixpipe, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_ready"}
  %41 = velkir.get_subblock_id
  %42 = arith.cmpi eq, %41, %c0_i64 : i64
  scf.if %42 {
    orvvec.get_buf mte2, %38, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2ub %39, %arg2 l2_cache_ctl %c0_i32 : !ub_f32_tensor1, !gm_f32_tensor
    orvvec.release_buf mte2, %38, 0 {velkir.buffer.generated_sync}
    orvvec.sync_intra_wait v, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_ready"}
    orvvec.get_buf v, %34, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf v, %38, 0 {velkir.buffer.generated_sync}
    velkir.vf(%35, %39 : !ub_f32_tensor, !ub_f32_tensor1) {
    ^bb0(%arg4: !ub_f32_tensor, %arg5: !ub_f32_tensor1):
      %c0 = arith.constant 0 : index
      %c64 = arith.constant 64 : index
      %c1024 = arith.constant 1024 : index
      %43 = orvvec.create_mask : !orvvec.mask
      %44 = velkir.raw_reg.load %arg5[%c0] : !ub_f32_tensor1, index -> <f32>
      scf.for %arg6 = %c0 to %c1024 step %c64 {
        %45 = velkir.raw_reg.load %arg4[%arg6] : !ub_f32_tensor, index -> <f32>
        %46 = orvvec.add %45, %44, %43 : <f32>
        velkir.raw_reg.store %arg4[%arg6], %46, %43 : !ub_f32_tensor, index, <f32>, !orvvec.mask
      }
    } {velkir.vf_arg_effects = [3 : i8, 1 : i8], velkir.vf_mode = "simd"}
    orvvec.release_buf v, %38, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf v, %34, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf mte3, %34, 0 {velkir.buffer.generated_sync}
    velkir.dma_ub2gm %arg3, %35 l2_cache_ctl %c0_i32 : !gm_f32_tensor1, !ub_f32_tensor
    orvvec.release_buf mte3, %34, 0 {velkir.buffer.generated_sync}
    orvvec.sync_intra_arrive mte3, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_free"}
  }
  return
}

// -----

// A cross-core wait removed: the vector core reads the result with nothing
// making it wait for the cube's ready signal.

!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f16_tensor1 = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm_f32_tensor1 = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l0a_f16_tensor = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b_f16_tensor = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0c_f32_tensor = !velkir.tensor<<l0c, f32>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor1 = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ub_f32_tensor1 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @mixed_wait_removed(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %0 = velkir.sync_resource
  %c4096_i64 = arith.constant 4096 : i64
  %c512_i64 = arith.constant 512 : i64
  %c0_i32 = arith.constant 0 : i32
  %c0_i64 = arith.constant 0 : i64
  %1 = velkir.make_shape() : <(16, 16)>
  %2 = velkir.make_stride() : <(16, 1)>
  %3 = velkir.make_layout %1, %2 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %4 = velkir.make_shape() : <(16, 64)>
  %5 = velkir.make_stride() : <(64, 1)>
  %6 = velkir.make_layout %4, %5 : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %7 = velkir.make_shape() : <(64, 16)>
  %8 = velkir.make_layout %7, %2 : <(64, 16)>, <(16, 1)> -> <<(64, 16)>, <(16, 1)>>
  %9 = velkir.make_shape() : <(64)>
  %10 = velkir.make_stride() : <(1)>
  %11 = velkir.make_layout %9, %10 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %12 = velkir.make_pointer %c0_i64 : <l1, f16>
  %13 = velkir.make_memref %12, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>} : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1_f16_tensor
  %14 = velkir.buffer_resource %13 : !l1_f16_tensor
  %15 = velkir.make_buf %13, %14 {velkir.buffer.logical} : !l1_f16_tensor
  %16 = velkir.make_pointer %c512_i64 : <l1, f16>
  %17 = velkir.make_memref %16, %8 {storage_size_bytes = 2048 : i64, velkir.buffer.allocation = distinct[1]<>} : <l1, f16>, <<(64, 16)>, <(16, 1)>> -> !l1_f16_tensor1
  %18 = velkir.buffer_resource %17 : !l1_f16_tensor1
  %19 = velkir.make_buf %17, %18 {velkir.buffer.logical} : !l1_f16_tensor1
  %20 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %21 = velkir.make_memref %20, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[2]<>} : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a_f16_tensor
  %22 = velkir.buffer_resource %21 : !l0a_f16_tensor
  %23 = velkir.make_buf %21, %22 {velkir.buffer.logical} : !l0a_f16_tensor
  %24 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %25 = velkir.make_memref %24, %8 {storage_size_bytes = 2048 : i64, velkir.buffer.allocation = distinct[3]<>} : <l0b, f16>, <<(64, 16)>, <(16, 1)>> -> !l0b_f16_tensor
  %26 = velkir.buffer_resource %25 : !l0b_f16_tensor
  %27 = velkir.make_buf %25, %26 {velkir.buffer.logical} : !l0b_f16_tensor
  %28 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %29 = velkir.make_memref %28, %6 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[4]<>} : <l0c, f32>, <<(16, 64)>, <(64, 1)>> -> !l0c_f32_tensor
  %30 = velkir.buffer_resource %29 : !l0c_f32_tensor
  %31 = velkir.make_buf %29, %30 {velkir.buffer.logical} : !l0c_f32_tensor
  %32 = velkir.make_pointer %c0_i64 : <ub, f32>
  %33 = velkir.make_memref %32, %6 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[5]<>} : <ub, f32>, <<(16, 64)>, <(64, 1)>> -> !ub_f32_tensor
  %34 = velkir.buffer_resource %33 {velkir.buffer.identity_required} : !ub_f32_tensor
  %35 = velkir.make_buf %33, %34 {velkir.buffer.logical} : !ub_f32_tensor
  %36 = velkir.make_pointer %c4096_i64 : <ub, f32>
  %37 = velkir.make_memref %36, %11 {storage_size_bytes = 256 : i64, velkir.buffer.allocation = distinct[6]<>} : <ub, f32>, <<(64)>, <(1)>> -> !ub_f32_tensor1
  %38 = velkir.buffer_resource %37 : !ub_f32_tensor1
  %39 = velkir.make_buf %37, %38 {velkir.buffer.logical} : !ub_f32_tensor1
  %40 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %14, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %15, %arg0 using %40 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor, !gm_f16_tensor
  orvcube.release_buf mte2, %14, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %18, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %19, %arg1 using %40 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor1, !gm_f16_tensor1
  orvcube.release_buf mte2, %18, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %14, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %23, %15 : !l0a_f16_tensor, !l1_f16_tensor
  orvcube.release_buf mte1, %14, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %26, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %18, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_b %27, %19 : !l0b_f16_tensor, !l1_f16_tensor1
  orvcube.release_buf mte1, %18, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %26, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %30, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %26, 0 {velkir.buffer.generated_sync}
  velkir.matmul %31, %23, %27 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
  orvcube.release_buf m, %26, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %22, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %30, 0 {velkir.buffer.generated_sync}
  orvcube.sync_intra_wait fixpipe, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_free"}
  orvcube.get_buf fixpipe, %30, 0 {velkir.buffer.generated_sync}
  velkir.cube_store_ub %35, %31 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !ub_f32_tensor, !l0c_f32_tensor
  orvcube.release_buf fixpipe, %30, 0 {velkir.buffer.generated_sync}
  orvcube.sync_intra_arrive fixpipe, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_ready"}
  %41 = velkir.get_subblock_id
  %42 = arith.cmpi eq, %41, %c0_i64 : i64
  scf.if %42 {
    orvvec.get_buf mte2, %38, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2ub %39, %arg2 l2_cache_ctl %c0_i32 : !ub_f32_tensor1, !gm_f32_tensor
    orvvec.release_buf mte2, %38, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf v, %34, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf v, %38, 0 {velkir.buffer.generated_sync}
    // expected-error @+1 {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
    velkir.vf(%35, %39 : !ub_f32_tensor, !ub_f32_tensor1) {
    ^bb0(%arg4: !ub_f32_tensor, %arg5: !ub_f32_tensor1):
      %c0 = arith.constant 0 : index
      %c64 = arith.constant 64 : index
      %c1024 = arith.constant 1024 : index
      %43 = orvvec.create_mask : !orvvec.mask
      %44 = velkir.raw_reg.load %arg5[%c0] : !ub_f32_tensor1, index -> <f32>
      scf.for %arg6 = %c0 to %c1024 step %c64 {
        %45 = velkir.raw_reg.load %arg4[%arg6] : !ub_f32_tensor, index -> <f32>
        %46 = orvvec.add %45, %44, %43 : <f32>
        velkir.raw_reg.store %arg4[%arg6], %46, %43 : !ub_f32_tensor, index, <f32>, !orvvec.mask
      }
    } {velkir.vf_arg_effects = [3 : i8, 1 : i8], velkir.vf_mode = "simd"}
    orvvec.release_buf v, %38, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf v, %34, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf mte3, %34, 0 {velkir.buffer.generated_sync}
    // expected-error @+1 {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
    velkir.dma_ub2gm %arg3, %35 l2_cache_ctl %c0_i32 : !gm_f32_tensor1, !ub_f32_tensor
    orvvec.release_buf mte3, %34, 0 {velkir.buffer.generated_sync}
    orvvec.sync_intra_arrive mte3, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_free"}
  }
  return
}

// -----

// A ready arrival moved after the peer's wait: the cube signals the result
// ready only after the vector core has waited for it.

!gm_f16_tensor = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm_f16_tensor1 = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm_f32_tensor1 = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l0a_f16_tensor = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b_f16_tensor = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0c_f32_tensor = !velkir.tensor<<l0c, f32>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1_f16_tensor1 = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ub_f32_tensor1 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @mixed_ready_after_wait(%arg0: !gm_f16_tensor, %arg1: !gm_f16_tensor1, %arg2: !gm_f32_tensor, %arg3: !gm_f32_tensor1) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %0 = velkir.sync_resource
  %c4096_i64 = arith.constant 4096 : i64
  %c512_i64 = arith.constant 512 : i64
  %c0_i32 = arith.constant 0 : i32
  %c0_i64 = arith.constant 0 : i64
  %1 = velkir.make_shape() : <(16, 16)>
  %2 = velkir.make_stride() : <(16, 1)>
  %3 = velkir.make_layout %1, %2 : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %4 = velkir.make_shape() : <(16, 64)>
  %5 = velkir.make_stride() : <(64, 1)>
  %6 = velkir.make_layout %4, %5 : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %7 = velkir.make_shape() : <(64, 16)>
  %8 = velkir.make_layout %7, %2 : <(64, 16)>, <(16, 1)> -> <<(64, 16)>, <(16, 1)>>
  %9 = velkir.make_shape() : <(64)>
  %10 = velkir.make_stride() : <(1)>
  %11 = velkir.make_layout %9, %10 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %12 = velkir.make_pointer %c0_i64 : <l1, f16>
  %13 = velkir.make_memref %12, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[0]<>} : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1_f16_tensor
  %14 = velkir.buffer_resource %13 : !l1_f16_tensor
  %15 = velkir.make_buf %13, %14 {velkir.buffer.logical} : !l1_f16_tensor
  %16 = velkir.make_pointer %c512_i64 : <l1, f16>
  %17 = velkir.make_memref %16, %8 {storage_size_bytes = 2048 : i64, velkir.buffer.allocation = distinct[1]<>} : <l1, f16>, <<(64, 16)>, <(16, 1)>> -> !l1_f16_tensor1
  %18 = velkir.buffer_resource %17 : !l1_f16_tensor1
  %19 = velkir.make_buf %17, %18 {velkir.buffer.logical} : !l1_f16_tensor1
  %20 = velkir.make_pointer %c0_i64 : <l0a, f16>
  %21 = velkir.make_memref %20, %3 {storage_size_bytes = 512 : i64, velkir.buffer.allocation = distinct[2]<>} : <l0a, f16>, <<(16, 16)>, <(16, 1)>> -> !l0a_f16_tensor
  %22 = velkir.buffer_resource %21 : !l0a_f16_tensor
  %23 = velkir.make_buf %21, %22 {velkir.buffer.logical} : !l0a_f16_tensor
  %24 = velkir.make_pointer %c0_i64 : <l0b, f16>
  %25 = velkir.make_memref %24, %8 {storage_size_bytes = 2048 : i64, velkir.buffer.allocation = distinct[3]<>} : <l0b, f16>, <<(64, 16)>, <(16, 1)>> -> !l0b_f16_tensor
  %26 = velkir.buffer_resource %25 : !l0b_f16_tensor
  %27 = velkir.make_buf %25, %26 {velkir.buffer.logical} : !l0b_f16_tensor
  %28 = velkir.make_pointer %c0_i64 : <l0c, f32>
  %29 = velkir.make_memref %28, %6 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[4]<>} : <l0c, f32>, <<(16, 64)>, <(64, 1)>> -> !l0c_f32_tensor
  %30 = velkir.buffer_resource %29 : !l0c_f32_tensor
  %31 = velkir.make_buf %29, %30 {velkir.buffer.logical} : !l0c_f32_tensor
  %32 = velkir.make_pointer %c0_i64 : <ub, f32>
  %33 = velkir.make_memref %32, %6 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[5]<>} : <ub, f32>, <<(16, 64)>, <(64, 1)>> -> !ub_f32_tensor
  %34 = velkir.buffer_resource %33 {velkir.buffer.identity_required} : !ub_f32_tensor
  %35 = velkir.make_buf %33, %34 {velkir.buffer.logical} : !ub_f32_tensor
  %36 = velkir.make_pointer %c4096_i64 : <ub, f32>
  %37 = velkir.make_memref %36, %11 {storage_size_bytes = 256 : i64, velkir.buffer.allocation = distinct[6]<>} : <ub, f32>, <<(64)>, <(1)>> -> !ub_f32_tensor1
  %38 = velkir.buffer_resource %37 : !ub_f32_tensor1
  %39 = velkir.make_buf %37, %38 {velkir.buffer.logical} : !ub_f32_tensor1
  %40 = velkir.make_copy_engine : <nd2nz>
  orvcube.get_buf mte2, %14, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %15, %arg0 using %40 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor, !gm_f16_tensor
  orvcube.release_buf mte2, %14, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte2, %18, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2l1 %19, %arg1 using %40 : !velkir.copy_engine<nd2nz> l2_cache_ctl %c0_i32 : !l1_f16_tensor1, !gm_f16_tensor1
  orvcube.release_buf mte2, %18, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %14, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_a %23, %15 : !l0a_f16_tensor, !l1_f16_tensor
  orvcube.release_buf mte1, %14, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %26, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf mte1, %18, 0 {velkir.buffer.generated_sync}
  velkir.cube_load_b %27, %19 : !l0b_f16_tensor, !l1_f16_tensor1
  orvcube.release_buf mte1, %18, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf mte1, %26, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %30, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %22, 0 {velkir.buffer.generated_sync}
  orvcube.get_buf m, %26, 0 {velkir.buffer.generated_sync}
  velkir.matmul %31, %23, %27 {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"], velkir.mx_metadata_prepared} : !l0c_f32_tensor, !l0a_f16_tensor, !l0b_f16_tensor
  orvcube.release_buf m, %26, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %22, 0 {velkir.buffer.generated_sync}
  orvcube.release_buf m, %30, 0 {velkir.buffer.generated_sync}
  orvcube.sync_intra_wait fixpipe, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_free"}
  orvcube.get_buf fixpipe, %30, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.cube_store_ub %35, %31 unit_flag %c0_i32 {velkir.buffer.sync_reasons = ["exact resource lock handoff across PIPEs"]} : !ub_f32_tensor, !l0c_f32_tensor
  orvcube.release_buf fixpipe, %30, 0 {velkir.buffer.generated_sync}
  %41 = velkir.get_subblock_id
  %42 = arith.cmpi eq, %41, %c0_i64 : i64
  scf.if %42 {
    orvvec.get_buf mte2, %38, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2ub %39, %arg2 l2_cache_ctl %c0_i32 : !ub_f32_tensor1, !gm_f32_tensor
    orvvec.release_buf mte2, %38, 0 {velkir.buffer.generated_sync}
    orvvec.sync_intra_wait v, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_ready"}
    orvcube.sync_intra_arrive fixpipe, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_ready"}
    orvvec.get_buf v, %34, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf v, %38, 0 {velkir.buffer.generated_sync}
    velkir.vf(%35, %39 : !ub_f32_tensor, !ub_f32_tensor1) {
    ^bb0(%arg4: !ub_f32_tensor, %arg5: !ub_f32_tensor1):
      %c0 = arith.constant 0 : index
      %c64 = arith.constant 64 : index
      %c1024 = arith.constant 1024 : index
      %43 = orvvec.create_mask : !orvvec.mask
      %44 = velkir.raw_reg.load %arg5[%c0] : !ub_f32_tensor1, index -> <f32>
      scf.for %arg6 = %c0 to %c1024 step %c64 {
        %45 = velkir.raw_reg.load %arg4[%arg6] : !ub_f32_tensor, index -> <f32>
        %46 = orvvec.add %45, %44, %43 : <f32>
        velkir.raw_reg.store %arg4[%arg6], %46, %43 : !ub_f32_tensor, index, <f32>, !orvvec.mask
      }
    } {velkir.vf_arg_effects = [3 : i8, 1 : i8], velkir.vf_mode = "simd"}
    orvvec.release_buf v, %38, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf v, %34, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf mte3, %34, 0 {velkir.buffer.generated_sync}
    velkir.dma_ub2gm %arg3, %35 l2_cache_ctl %c0_i32 : !gm_f32_tensor1, !ub_f32_tensor
    orvvec.release_buf mte3, %34, 0 {velkir.buffer.generated_sync}
    orvvec.sync_intra_arrive mte3, %0 {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_free"}
  }
  return
}

// -----

// The SIMT kernel as synchronized.

!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

func.func @simt_synchronized(%arg0: !gm_f32_tensor, %arg1: !gm_f32_tensor) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i64 = arith.constant 0 : i64
  %c0_i32 = arith.constant 0 : i32
  %0 = velkir.make_shape() : <(1024)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(1024)>, <(1)> -> <<(1024)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[0]<>} : <ub, f32>, <<(1024)>, <(1)>> -> !ub_f32_tensor
  %5 = velkir.buffer_resource %4 : !ub_f32_tensor
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub_f32_tensor
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub_f32_tensor, !gm_f32_tensor
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %5, 0 {velkir.buffer.generated_sync}
  velkir.vf(%6 : !ub_f32_tensor) {
  ^bb0(%arg2: !ub_f32_tensor):
    %cst = arith.constant 0.000000e+00 : f32
    %c1024_i32 = arith.constant 1024 : i32
    %7 = orvsimt.thread_idx {axis = "x"} : i32
    %8 = orvsimt.thread_dim {axis = "x"} : i32
    scf.for %arg3 = %7 to %c1024_i32 step %8  : i32 {
      %9 = arith.extui %arg3 : i32 to i64
      %10 = velkir.make_coord(%9) : <(-1)>
      %11 = velkir.memref_load %arg2, %10 : !ub_f32_tensor, <(-1)>
      %12 = arith.maxnumf %11, %cst : f32
      velkir.memref_store %12, %arg2, %10 : f32, !ub_f32_tensor, <(-1)>
    }
  } {velkir.vf_arg_effects = [3 : i8], velkir.vf_mode = "simt", velkir.vf_threads = 256 : i64}
  orvvec.release_buf v, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg1, %6 l2_cache_ctl %c0_i32 : !gm_f32_tensor, !ub_f32_tensor
  orvvec.release_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  return
}

// -----

// The lock scope around the SIMT VF removed: the VF reads the buffer with
// nothing ordering it after the copy that writes it.

!gm_f32_tensor = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
!ub_f32_tensor = !velkir.tensor<<ub, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

func.func @simt_scope_removed(%arg0: !gm_f32_tensor, %arg1: !gm_f32_tensor) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i64 = arith.constant 0 : i64
  %c0_i32 = arith.constant 0 : i32
  %0 = velkir.make_shape() : <(1024)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(1024)>, <(1)> -> <<(1024)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 {storage_size_bytes = 4096 : i64, velkir.buffer.allocation = distinct[0]<>} : <ub, f32>, <<(1024)>, <(1)>> -> !ub_f32_tensor
  %5 = velkir.buffer_resource %4 : !ub_f32_tensor
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub_f32_tensor
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  // expected-note @+1 {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub_f32_tensor, !gm_f32_tensor
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  // expected-error @+1 {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%6 : !ub_f32_tensor) {
  ^bb0(%arg2: !ub_f32_tensor):
    %cst = arith.constant 0.000000e+00 : f32
    %c1024_i32 = arith.constant 1024 : i32
    %7 = orvsimt.thread_idx {axis = "x"} : i32
    %8 = orvsimt.thread_dim {axis = "x"} : i32
    scf.for %arg3 = %7 to %c1024_i32 step %8  : i32 {
      %9 = arith.extui %arg3 : i32 to i64
      %10 = velkir.make_coord(%9) : <(-1)>
      %11 = velkir.memref_load %arg2, %10 : !ub_f32_tensor, <(-1)>
      %12 = arith.maxnumf %11, %cst : f32
      velkir.memref_store %12, %arg2, %10 : f32, !ub_f32_tensor, <(-1)>
    }
  } {velkir.vf_arg_effects = [3 : i8], velkir.vf_mode = "simt", velkir.vf_threads = 256 : i64}
  orvvec.get_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg1, %6 l2_cache_ctl %c0_i32 : !gm_f32_tensor, !ub_f32_tensor
  orvvec.release_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  return
}
