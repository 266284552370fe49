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
