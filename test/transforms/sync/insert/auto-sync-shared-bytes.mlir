// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory,velkir-normalize-channel-state,velkir-expand-buffer-accesses,velkir-refresh-vf-effects,velkir-auto-buffer-sync,velkir-verify-buffer-sync))' | FileCheck %s
// RUN: velkir-opt %s --split-input-file --pass-pipeline='%velkir_pipeline' | FileCheck %s --check-prefix=LOWERED

// Roots that share on-chip bytes are one resource to automatic
// synchronization: they get one identity, so their accesses take one
// Buffer lock and one Buffer ID, and the proof and both verifiers accept
// the result. Roots whose bytes are disjoint keep an identity each.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// After the rewind the second allocation is placed over the bytes of the
// first: the copy into %b waits for the copy-out of %a on one lock.
// CHECK-LABEL: func.func @rewind(
// CHECK:         %[[A:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[A]]
// CHECK-NEXT:    %[[BA:.*]] = velkir.make_buf %[[A]], %[[ID]] {velkir.buffer.logical}
// CHECK:         orvvec.get_buf mte3, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_ub2gm %{{.*}}, %[[BA]]
// CHECK-NEXT:    orvvec.release_buf mte3, %[[ID]], 0
// CHECK-NEXT:    velkir.resource_boundary
// CHECK:         %[[B:.*]] = velkir.make_memref
// CHECK-NOT:     velkir.buffer_resource
// CHECK:         %[[BB:.*]] = velkir.make_buf %[[B]], %[[ID]] {velkir.buffer.logical}
// CHECK-NEXT:    orvvec.get_buf mte2, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_gm2ub %[[BB]]
// CHECK-NEXT:    orvvec.release_buf mte2, %[[ID]], 0
// CHECK-NEXT:    orvvec.get_buf mte3, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_ub2gm %{{.*}}, %[[BB]]
// CHECK-NEXT:    orvvec.release_buf mte3, %[[ID]], 0
// CHECK-NEXT:    return
// LOWERED-LABEL: func.func @rewind(
// LOWERED-COUNT-4: orvvec.get_buf {{mte[23]}}, %c0_i64, 0
// LOWERED-NOT:   orvvec.get_buf
// LOWERED:       return
func.func @rewind(%x: !gm, %y: !gm, %z: !gm, %w: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  velkir.dma_gm2ub %a, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %a l2_cache_ctl %c : !gm, !ub
  velkir.onchip_rewind
  %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  velkir.dma_gm2ub %b, %y l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %w, %b l2_cache_ctl %c : !gm, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Each iteration rewinds and reuses the bytes: one lock across the loop.
// CHECK-LABEL: func.func @rewind_in_loop(
// CHECK:         scf.for
// CHECK:           %[[A:.*]] = velkir.make_memref
// CHECK-NEXT:      %[[ID:.*]] = velkir.buffer_resource %[[A]]
// CHECK-NOT:       velkir.buffer_resource
// CHECK:           orvvec.get_buf mte3, %[[ID]], 0
// CHECK-NEXT:      velkir.dma_ub2gm
// CHECK-NEXT:      orvvec.release_buf mte3, %[[ID]], 0
// CHECK-NEXT:      velkir.resource_boundary
// CHECK:           %[[BB:.*]] = velkir.make_buf %{{.*}}, %[[ID]] {velkir.buffer.logical}
// CHECK-NEXT:      orvvec.get_buf mte2, %[[ID]], 0
// CHECK-NEXT:      velkir.dma_gm2ub %[[BB]]
// LOWERED-LABEL: func.func @rewind_in_loop(
// LOWERED:         scf.for
// LOWERED-COUNT-4: orvvec.get_buf {{mte[23]}}, %c0_i64, 0
// LOWERED-NOT:     orvvec.get_buf
// LOWERED:         return
func.func @rewind_in_loop(%x: !gm, %y: !gm, %z: !gm, %w: !gm, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    velkir.onchip_rewind
    %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
    velkir.dma_gm2ub %a, %x l2_cache_ctl %c : !ub, !gm
    velkir.dma_ub2gm %z, %a l2_cache_ctl %c : !gm, !ub
    velkir.onchip_rewind
    %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
    velkir.dma_gm2ub %b, %y l2_cache_ctl %c : !ub, !gm
    velkir.dma_ub2gm %w, %b l2_cache_ctl %c : !gm, !ub
  }
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Hand-placed roots at UB 0 and 128 (256 bytes each) overlap: the VF that
// reads the second waits for the copy into the first on one lock, and the
// read counts as initialized by that copy. The output at 512 is separate.
// CHECK-LABEL: func.func @overlapping_memrefs(
// CHECK:         %[[M0:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[M0]]
// CHECK-NEXT:    %[[B0:.*]] = velkir.make_buf %[[M0]], %[[ID]] {velkir.buffer.logical}
// CHECK:         %[[M128:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[B128:.*]] = velkir.make_buf %[[M128]], %[[ID]] {velkir.buffer.logical}
// CHECK:         %[[OUT:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[OID:.*]] = velkir.buffer_resource %[[OUT]]
// CHECK:         orvvec.get_buf mte2, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_gm2ub %[[B0]]
// CHECK-NEXT:    orvvec.release_buf mte2, %[[ID]], 0
// CHECK-NEXT:    orvvec.get_buf v, %[[ID]], 0
// CHECK-NEXT:    orvvec.get_buf v, %[[OID]], 0
// CHECK-NEXT:    velkir.vf(%[[B128]],
// LOWERED-LABEL: func.func @overlapping_memrefs(
// LOWERED:         orvvec.get_buf mte2, %[[L0:c[0-9]_i64]], 0
// LOWERED:         orvvec.get_buf v, %[[L0]], 0
// LOWERED:         orvvec.vf
func.func @overlapping_memrefs(%x: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %a0 = arith.constant 0 : i64
  %a128 = arith.constant 128 : i64
  %a512 = arith.constant 512 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %m0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %p128 = velkir.make_pointer %a128 : <ub, f32>
  %m128 = velkir.make_memref %p128, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %p512 = velkir.make_pointer %a512 : <ub, f32>
  %out = velkir.make_memref %p512, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.dma_gm2ub %m0, %x l2_cache_ctl %c : !ub, !gm
  velkir.vf(%m128, %out : !ub, !ub) {
  ^bb0(%in: !ub, %o: !ub):
    %c0 = arith.constant 0 : index
    %mask = orvvec.create_mask : !orvvec.mask
    %v = velkir.raw_reg.load %in[%c0] : !ub, index -> <f32>
    velkir.raw_reg.store %o[%c0], %v, %mask : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_arg_effects = [1 : i8, 2 : i8], velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %out l2_cache_ctl %c : !gm, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Touching roots (the first ends where the second begins) share no byte:
// an identity and a lock each.
// CHECK-LABEL: func.func @touching_memrefs(
// CHECK:         %[[M0:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[ID0:.*]] = velkir.buffer_resource %[[M0]]
// CHECK:         %[[M256:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[ID1:.*]] = velkir.buffer_resource %[[M256]]
// CHECK:         orvvec.get_buf mte2, %[[ID0]], 0
// CHECK:         orvvec.get_buf mte2, %[[ID1]], 0
// LOWERED-LABEL: func.func @touching_memrefs(
// LOWERED:         orvvec.get_buf mte2, %c0_i64, 0
// LOWERED:         orvvec.get_buf mte2, %c1_i64, 0
func.func @touching_memrefs(%x: !gm, %y: !gm, %z: !gm, %w: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %a0 = arith.constant 0 : i64
  %a256 = arith.constant 256 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %m0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %p256 = velkir.make_pointer %a256 : <ub, f32>
  %m256 = velkir.make_memref %p256, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.dma_gm2ub %m0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %m256, %y l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %m0 l2_cache_ctl %c : !gm, !ub
  velkir.dma_ub2gm %w, %m256 l2_cache_ctl %c : !gm, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The two branches of an `scf.if` get the same bytes; in a loop, one
// iteration's branch may reuse what the other branch of the previous one
// still copies out. Neither root dominates the other, so the identity is
// made for a copy of the first root placed above the `scf.if`.
// CHECK-LABEL: func.func @shared_bytes_in_branches(
// CHECK:         scf.for
// CHECK:           %[[COPY:.*]] = velkir.make_memref
// CHECK-NOT:         velkir.buffer.allocation
// CHECK-NEXT:      %[[ID:.*]] = velkir.buffer_resource %[[COPY]]
// CHECK-NEXT:      scf.if
// CHECK:             velkir.make_buf %{{.*}}, %[[ID]] {velkir.buffer.logical}
// CHECK:             orvvec.get_buf mte2, %[[ID]], 0
// CHECK:           } else {
// CHECK:             velkir.make_buf %{{.*}}, %[[ID]] {velkir.buffer.logical}
// CHECK:             orvvec.get_buf mte2, %[[ID]], 0
// LOWERED-LABEL: func.func @shared_bytes_in_branches(
// LOWERED-COUNT-4: orvvec.get_buf {{mte[23]}}, %c0_i64, 0
// LOWERED-NOT:     orvvec.get_buf
// LOWERED:         return
func.func @shared_bytes_in_branches(%x: !gm, %y: !gm, %z: !gm, %w: !gm, %n: index, %cond: i1) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    scf.if %cond {
      %a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
      velkir.dma_gm2ub %a, %x l2_cache_ctl %c : !ub, !gm
      velkir.dma_ub2gm %z, %a l2_cache_ctl %c : !gm, !ub
    } else {
      %b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
      velkir.dma_gm2ub %b, %y l2_cache_ctl %c : !ub, !gm
      velkir.dma_ub2gm %w, %b l2_cache_ctl %c : !gm, !ub
    }
  }
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A root is measured by its storage, not by its type: the first allocation
// holds 512 bytes of storage for a type of 256 and is copied through a
// window into its upper half (UB 256..511); after the rewind the second is
// placed over that half. One lock orders the copy into %b after the
// copy-out of the window.
// CHECK-LABEL: func.func @window(
// CHECK:         %[[A:.*]] = velkir.make_memref {{.*}}storage_size_bytes = 512
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[A]]
// CHECK:         orvvec.get_buf mte3, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_ub2gm
// CHECK-NEXT:    orvvec.release_buf mte3, %[[ID]], 0
// CHECK:         %[[B:.*]] = velkir.make_memref {{.*}}fixed_addr = 256
// CHECK-NOT:     velkir.buffer_resource
// CHECK:         %[[BB:.*]] = velkir.make_buf %[[B]], %[[ID]] {velkir.buffer.logical}
// CHECK-NEXT:    orvvec.get_buf mte2, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_gm2ub %[[BB]]
// LOWERED-LABEL: func.func @window(
// LOWERED-COUNT-4: orvvec.get_buf {{mte[23]}}, %c0_i64, 0
// LOWERED-NOT:   orvvec.get_buf
// LOWERED:       return
func.func @window(%x: !gm, %y: !gm, %z: !gm, %w: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %a = "velkir.onchip_alloc"(%l) <{storage_type = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>}> : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %hi = velkir.storage_cast %a {dtype = f32, offset_bytes = 256} : !ub -> !ub
  velkir.dma_gm2ub %hi, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %hi l2_cache_ctl %c : !gm, !ub
  velkir.onchip_rewind
  %b = "velkir.onchip_alloc"(%l) <{fixed_addr = 256 : i64}> : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  velkir.dma_gm2ub %b, %y l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %w, %b l2_cache_ctl %c : !gm, !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// The same with hand-placed roots, the storage given by `storage_size_bytes`:
// the root at UB 256 shares the window's bytes, the one at UB 512 begins
// where the storage ends and keeps its own identity.
// CHECK-LABEL: func.func @window_memref(
// CHECK:         %[[A:.*]] = velkir.make_memref {{.*}}storage_size_bytes = 512
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[A]]
// CHECK:         %[[B:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[BB:.*]] = velkir.make_buf %[[B]], %[[ID]] {velkir.buffer.logical}
// CHECK:         %[[C:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[CID:.*]] = velkir.buffer_resource %[[C]]
// CHECK:         orvvec.get_buf mte3, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_ub2gm
// CHECK-NEXT:    orvvec.release_buf mte3, %[[ID]], 0
// CHECK-NEXT:    orvvec.get_buf mte2, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_gm2ub %[[BB]]
// CHECK:         orvvec.get_buf mte2, %[[CID]], 0
// LOWERED-LABEL: func.func @window_memref(
// LOWERED-COUNT-4: orvvec.get_buf {{mte[23]}}, %c0_i64, 0
// LOWERED-NEXT:  orvvec.copy_ub2gm
// LOWERED-NEXT:  orvvec.release_buf mte3, %c0_i64, 0
// LOWERED-NEXT:  orvvec.get_buf mte2, %c1_i64, 0
func.func @window_memref(%x: !gm, %y: !gm, %z: !gm, %w: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c = arith.constant 0 : i32
  %a0 = arith.constant 0 : i64
  %a256 = arith.constant 256 : i64
  %a512 = arith.constant 512 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %a = velkir.make_memref %p0, %l {storage_size_bytes = 512 : i64} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %hi = velkir.storage_cast %a {dtype = f32, offset_bytes = 256} : !ub -> !ub
  %p256 = velkir.make_pointer %a256 : <ub, f32>
  %b = velkir.make_memref %p256, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %p512 = velkir.make_pointer %a512 : <ub, f32>
  %d = velkir.make_memref %p512, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  velkir.dma_gm2ub %hi, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %hi l2_cache_ctl %c : !gm, !ub
  velkir.dma_gm2ub %b, %y l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %w, %b l2_cache_ctl %c : !gm, !ub
  velkir.dma_gm2ub %d, %y l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %w, %d l2_cache_ctl %c : !gm, !ub
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1w = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>

// On L1 between two cube stages: the first stage loads A from the upper
// half of a 1024-byte storage (L1 512..1023); after the rewind the second
// stage copies into L1 512. The copy (MTE2) waits for the first stage's
// load (MTE1) on one lock; B's L1 buffer (at 1024) keeps its own.
// CHECK-LABEL: func.func @l1_stages(
// CHECK:         %[[A:.*]] = velkir.make_memref {{.*}}storage_size_bytes = 1024
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[A]]
// CHECK:         %[[B:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[BID:.*]] = velkir.buffer_resource %[[B]]
// CHECK:         orvcube.get_buf mte1, %[[ID]], 0
// CHECK-NEXT:    velkir.cube_load_a
// CHECK:         %[[M:.*]] = velkir.make_memref {{.*}}fixed_addr = 512
// CHECK-NEXT:    %[[MB:.*]] = velkir.make_buf %[[M]], %[[ID]] {velkir.buffer.logical}
// CHECK:         orvcube.get_buf mte2, %[[ID]], 0
// CHECK-NEXT:    velkir.dma_gm2l1 %[[MB]]
// LOWERED-LABEL: func.func @l1_stages(
// LOWERED:       orvcube.get_buf mte2, %c0_i64, 0
// LOWERED-NEXT:  orvcube.copy_gm2l1
// LOWERED:       orvcube.get_buf mte2, %c1_i64, 0
// LOWERED:       orvcube.get_buf mte1, %c0_i64, 0
// LOWERED:       orvcube.get_buf mte2, %c0_i64, 0
// LOWERED-NEXT:  orvcube.copy_gm2l1
func.func @l1_stages(%a: !gm16, %b: !gm16, %c: !gm32, %d: !gm32) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %l1a = "velkir.onchip_alloc"(%l) <{storage_type = !l1w}> : (!lay) -> !l1
  %hi = velkir.storage_cast %l1a {dtype = f16, offset_bytes = 512} : !l1 -> !l1
  %l1b = "velkir.onchip_alloc"(%l) : (!lay) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!lay) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!lay) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!lay) -> !l0c
  velkir.dma_gm2l1 %hi, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.cube_load_a %l0a, %hi : !l0a, !l1
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  velkir.onchip_rewind
  %m1a = "velkir.onchip_alloc"(%l) <{fixed_addr = 512 : i64}> : (!lay) -> !l1
  %m0a = "velkir.onchip_alloc"(%l) : (!lay) -> !l0a
  %m0b = "velkir.onchip_alloc"(%l) : (!lay) -> !l0b
  %m0c = "velkir.onchip_alloc"(%l) : (!lay) -> !l0c
  velkir.dma_gm2l1 %m1a, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.cube_load_a %m0a, %m1a : !l0a, !l1
  velkir.cube_load_b %m0b, %m1a : !l0b, !l1
  velkir.matmul %m0c, %m0a, %m0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %d, %m0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  return
}
