// RUN: velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state,velkir-expand-buffer-accesses,velkir-refresh-vf-effects,velkir-auto-buffer-sync))' -o %t.mlir
// RUN: FileCheck %s --input-file=%t.mlir
// RUN: velkir-opt %t.mlir --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state,velkir-expand-buffer-accesses,velkir-refresh-vf-effects,velkir-auto-buffer-sync{optimize-read-sharing=false}))' | FileCheck %s --check-prefix=PLAIN

// Automatic Buffer synchronization of small kernels: selected identities
// with guarded locks, pending reads after a UB-to-GM copy, the functions
// the pass leaves alone, and a same-PIPE barrier on the cube core.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

// A VF reads a selection of two buffers and one of them directly: the
// selected identity is acquired first, the direct one only when it differs.
// CHECK-LABEL: func.func @selection(
// CHECK:         %[[RA:.*]] = velkir.buffer_resource
// CHECK:         %[[RB:.*]] = velkir.buffer_resource
// CHECK:         %[[SEL:.*]] = velkir.int_select %{{.*}}, %[[RA]], %[[RB]]
// CHECK-NEXT:    %[[NE:.*]] = arith.cmpi ne, %[[RA]], %[[SEL]]
// CHECK-NEXT:    orvvec.get_buf v, %[[SEL]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    scf.if %[[NE]] {
// CHECK-NEXT:      orvvec.get_buf v, %[[RA]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    }
// CHECK-NEXT:    velkir.vf
// CHECK:         } {velkir.vf_arg_effects
// CHECK-NEXT:    scf.if %[[NE]] {
// CHECK-NEXT:      orvvec.release_buf v, %[[RA]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    }
// CHECK-NEXT:    orvvec.release_buf v, %[[SEL]], 0 {velkir.buffer.generated_sync}
func.func @selection(%l: !lay, %x: !gm, %sel: i64) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  %ua = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  %ub = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  velkir.dma_gm2ub %ua, %x l2_cache_ctl %z : !ub, !gm
  velkir.dma_gm2ub %ub, %x l2_cache_ctl %z : !ub, !gm
  %t = velkir.tensor_select %sel, %ua, %ub : !ub
  velkir.vf(%t, %ua : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    %i = arith.constant 0 : index
    %ra = velkir.raw_reg.load %a[%i] : !ub, index -> <f32>
    %rb = velkir.raw_reg.load %b[%i] : !ub, index -> <f32>
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  return
}

// The road kernel with a VF that only reads the sum after it is copied
// out: the reader's V locks become pending reads, guarded by the copy's
// release, and a read completion of the sum follows them. Without read
// sharing, or when the sum overlaps another placed UB buffer, the locks
// stay plain.
// CHECK-LABEL: func.func @pending_read(
// CHECK:         velkir.buffer_resource
// CHECK:         velkir.buffer_resource
// CHECK:         %[[R2:.*]] = velkir.buffer_resource
// CHECK:         velkir.dma_ub2gm
// CHECK-NEXT:    orvvec.release_buf mte3, %[[R2]], 0 {velkir.buffer.generated_sync, velkir.buffer.pending_read_guard}
// CHECK-NEXT:    orvvec.get_buf v, %[[R2]], 0 {velkir.buffer.generated_sync, velkir.buffer.pending_read}
// CHECK-NEXT:    velkir.vf
// CHECK:         } {velkir.vf_arg_effects
// CHECK-NEXT:    orvvec.release_buf v, %[[R2]], 0 {velkir.buffer.generated_sync, velkir.buffer.pending_read}
// CHECK-NEXT:    velkir.buffer_read_completion %[[R2]]
// CHECK-NEXT:    return
// PLAIN-LABEL: func.func @pending_read(
// PLAIN-NOT:     pending_read
// PLAIN-NOT:     buffer_read_completion
// PLAIN:         return
func.func @pending_read(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %u0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %a1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %a1 : <ub, f32>
  %u1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %a2 = arith.constant 512 : i64
  %p2 = velkir.make_pointer %a2 : <ub, f32>
  %u2 = velkir.make_memref %p2, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
  ^bb0(%va: !ub, %vb: !ub, %vc: !ub):
    %i = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
    %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
    %sum = orvvec.add %ra, %rb, %all : <f32>
    velkir.raw_reg.store %vc[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  velkir.vf(%u2 : !ub) {
  ^bb0(%vc: !ub):
    %i = arith.constant 0 : index
    %rc = velkir.raw_reg.load %vc[%i] : !ub, index -> <f32>
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  return
}

// The sum placed at byte 384 overlaps the second input (256..512): both
// keep plain locks.
// CHECK-LABEL: func.func @overlapping_sum(
// CHECK-NOT:     pending_read
// CHECK-NOT:     buffer_read_completion
// CHECK:         return
func.func @overlapping_sum(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %u0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %a1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %a1 : <ub, f32>
  %u1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %a2 = arith.constant 384 : i64
  %p2 = velkir.make_pointer %a2 : <ub, f32>
  %u2 = velkir.make_memref %p2, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
  ^bb0(%va: !ub, %vb: !ub, %vc: !ub):
    %i = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
    %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
    %sum = orvvec.add %ra, %rb, %all : <f32>
    velkir.raw_reg.store %vc[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  velkir.vf(%u2 : !ub) {
  ^bb0(%vc: !ub):
    %i = arith.constant 0 : index
    %rc = velkir.raw_reg.load %vc[%i] : !ub, index -> <f32>
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  return
}
