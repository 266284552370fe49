// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -verify-diagnostics
// RUN: not velkir-opt %s --split-input-file --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true}, func.func(velkir-verify-buffer-sync))' --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s --check-prefix=STAMPED

// Roots that share on-chip bytes synchronized as automatic synchronization
// did before it grouped them: one identity each, or none where each root
// alone is touched by one PIPE. Nothing orders an access of one root
// against an access of the other on another PIPE, and the verifier
// compares them as accesses of one resource. (The fingerprint is left out:
// the verifier stamps its own. The second run stamps a fresh one first: the
// verifier proves a stamped kernel all the same.)
//
// STAMPED:     remark: snapshot
// STAMPED-NOT: error
// STAMPED:     error: uncovered Buffer access
// STAMPED-COUNT-6: error: uncovered Buffer access
// STAMPED-NOT: error

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// After a rewind both roots sit at UB byte 0, locked under two identities:
// the copy into the second may overwrite what the copy-out of the first
// still reads.
func.func @rewind_two_identities(%arg0: !gm, %arg1: !gm, %arg2: !gm, %arg3: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c0_i32 = arith.constant 0 : i32
  %c0_i64 = arith.constant 0 : i64
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_ub2gm %arg2, %6 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  velkir.resource_boundary
  %7 = velkir.make_pointer %c0_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.dma_gm2ub %10, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg3, %10 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %9, 0 {velkir.buffer.generated_sync}
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The same with the rewind inside a loop.
func.func @rewind_in_loop_two_identities(%arg0: !gm, %arg1: !gm, %arg2: !gm, %arg3: !gm, %n: index) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c0_i32 = arith.constant 0 : i32
  %c0_i64 = arith.constant 0 : i64
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    velkir.resource_boundary
    %3 = velkir.make_pointer %c0_i64 : <ub, f32>
    %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
    %5 = velkir.buffer_resource %4 : !ub
    %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
    orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
    // expected-error @below {{uncovered Buffer access: no actual completion path through structured control flow}}
    velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
    orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf mte3, %5, 0 {velkir.buffer.generated_sync}
    velkir.dma_ub2gm %arg2, %6 l2_cache_ctl %c0_i32 : !gm, !ub
    orvvec.release_buf mte3, %5, 0 {velkir.buffer.generated_sync}
    velkir.resource_boundary
    %7 = velkir.make_pointer %c0_i64 : <ub, f32>
    %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
    %9 = velkir.buffer_resource %8 : !ub
    %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
    orvvec.get_buf mte2, %9, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2ub %10, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
    orvvec.release_buf mte2, %9, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf mte3, %9, 0 {velkir.buffer.generated_sync}
    velkir.dma_ub2gm %arg3, %10 l2_cache_ctl %c0_i32 : !gm, !ub
    orvvec.release_buf mte3, %9, 0 {velkir.buffer.generated_sync}
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Hand-placed roots at UB 0 and 128 under two identities: the VF reading
// the second is not ordered after the copy into the first.
func.func @overlap_two_identities(%arg0: !gm, %arg1: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c0_i32 = arith.constant 0 : i32
  %c0_i64 = arith.constant 0 : i64
  %c128_i64 = arith.constant 128 : i64
  %c512_i64 = arith.constant 512 : i64
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  %7 = velkir.make_pointer %c128_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  %11 = velkir.make_pointer %c512_i64 : <ub, f32>
  %12 = velkir.make_memref %11, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %13 = velkir.buffer_resource %12 : !ub
  %14 = velkir.make_buf %12, %13 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %6, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %13, 0 {velkir.buffer.generated_sync}
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%10, %14 : !ub, !ub) {
  ^bb0(%arg2: !ub, %arg3: !ub):
    %c0 = arith.constant 0 : index
    %15 = orvvec.create_mask : !orvvec.mask
    %16 = velkir.raw_reg.load %arg2[%c0] : !ub, index -> <f32>
    velkir.raw_reg.store %arg3[%c0], %16, %15 : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  orvvec.release_buf v, %13, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg1, %14 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %13, 0 {velkir.buffer.generated_sync}
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The same roots with no lock at all, as each alone is touched by one PIPE.
func.func @overlap_unlocked(%arg0: !gm, %arg1: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c0_i32 = arith.constant 0 : i32
  %c0_i64 = arith.constant 0 : i64
  %c128_i64 = arith.constant 128 : i64
  %c512_i64 = arith.constant 512 : i64
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.make_pointer %c128_i64 : <ub, f32>
  %6 = velkir.make_memref %5, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %7 = velkir.make_pointer %c512_i64 : <ub, f32>
  %8 = velkir.make_memref %7, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %9 = velkir.buffer_resource %8 : !ub
  %10 = velkir.make_buf %8, %9 {velkir.buffer.logical} : !ub
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %4, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.get_buf v, %9, 0 {velkir.buffer.generated_sync}
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%6, %10 : !ub, !ub) {
  ^bb0(%arg2: !ub, %arg3: !ub):
    %c0 = arith.constant 0 : index
    %11 = orvvec.create_mask : !orvvec.mask
    %12 = velkir.raw_reg.load %arg2[%c0] : !ub, index -> <f32>
    velkir.raw_reg.store %arg3[%c0], %12, %11 : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  orvvec.release_buf v, %9, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %9, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg1, %10 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %9, 0 {velkir.buffer.generated_sync}
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A root of 256 bytes over 512 bytes of storage, copied through a window
// into its upper half (UB 256..511), and a root placed at UB 256, under two
// identities: measured by its type the first would end where the second
// begins; its storage overlaps it.
func.func @storage_two_identities(%arg0: !gm, %arg1: !gm, %arg2: !gm, %arg3: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c256_i64 = arith.constant 256 : i64
  %c0_i64 = arith.constant 0 : i64
  %c0_i32 = arith.constant 0 : i32
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 {storage_size_bytes = 512 : i64} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.buffer_resource %4 : !ub
  %6 = velkir.make_buf %4, %5 {velkir.buffer.logical} : !ub
  %7 = velkir.storage_cast %6 {dtype = f32, offset_bytes = 256 : i64} : !ub -> !ub
  orvvec.get_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %7, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %5, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_ub2gm %arg2, %7 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %5, 0 {velkir.buffer.generated_sync}
  velkir.resource_boundary
  %8 = velkir.make_pointer %c256_i64 : <ub, f32>
  %9 = velkir.make_memref %8, %2 {storage_size_bytes = 256 : i64} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %10 = velkir.buffer_resource %9 : !ub
  %11 = velkir.make_buf %9, %10 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %10, 0 {velkir.buffer.generated_sync}
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.dma_gm2ub %11, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %10, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %10, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg3, %11 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %10, 0 {velkir.buffer.generated_sync}
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The same with the first identity made for the window itself, as channel
// normalization makes one for each slot view: it stands for the bytes the
// window names, UB 256..511.
func.func @window_identity(%arg0: !gm, %arg1: !gm, %arg2: !gm, %arg3: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c256_i64 = arith.constant 256 : i64
  %c0_i64 = arith.constant 0 : i64
  %c0_i32 = arith.constant 0 : i32
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 {storage_size_bytes = 512 : i64} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.storage_cast %4 {dtype = f32, offset_bytes = 256 : i64} : !ub -> !ub
  %6 = velkir.buffer_resource %5 : !ub
  %7 = velkir.make_buf %5, %6 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %6, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %7, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %6, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %6, 0 {velkir.buffer.generated_sync}
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_ub2gm %arg2, %7 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %6, 0 {velkir.buffer.generated_sync}
  velkir.resource_boundary
  %8 = velkir.make_pointer %c256_i64 : <ub, f32>
  %9 = velkir.make_memref %8, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %10 = velkir.buffer_resource %9 : !ub
  %11 = velkir.make_buf %9, %10 {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %10, 0 {velkir.buffer.generated_sync}
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.dma_gm2ub %11, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %10, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %10, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg3, %11 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %10, 0 {velkir.buffer.generated_sync}
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// After Buffer IDs are allocated the resources are Buffer declarations:
// two of them over UB byte 0 after a rewind, under two Buffer IDs.
func.func @rewind_two_declarations(%arg0: !gm, %arg1: !gm, %arg2: !gm, %arg3: !gm) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed, velkir.buffer.tensor_state, velkir.device} {
  %c0_i64 = arith.constant 0 : i64
  %c1_i64 = arith.constant 1 : i64
  %c0_i32 = arith.constant 0 : i32
  %0 = velkir.make_shape() : <(64)>
  %1 = velkir.make_stride() : <(1)>
  %2 = velkir.make_layout %0, %1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %3 = velkir.make_pointer %c0_i64 : <ub, f32>
  %4 = velkir.make_memref %3, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %5 = velkir.make_buf %4, %c0_i64 {velkir.buffer.declaration = 0 : i64, velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %5, %arg0 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %c0_i64, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_ub2gm %arg2, %5 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %c0_i64, 0 {velkir.buffer.generated_sync}
  %6 = velkir.make_pointer %c0_i64 : <ub, f32>
  %7 = velkir.make_memref %6, %2 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %8 = velkir.make_buf %7, %c1_i64 {velkir.buffer.declaration = 1 : i64, velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.dma_gm2ub %8, %arg1 l2_cache_ctl %c0_i32 : !ub, !gm
  orvvec.release_buf mte2, %c1_i64, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %c1_i64, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %arg3, %8 l2_cache_ctl %c0_i32 : !gm, !ub
  orvvec.release_buf mte3, %c1_i64, 0 {velkir.buffer.generated_sync}
  return
}
