// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-infer-layout))' -verify-diagnostics
// RUN: not velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-infer-layout))' \
// RUN:   --mlir-print-ir-after-failure 2>&1 | FileCheck %s

// Each kernel stops the pass with the error of the first step that cannot
// give an access its shape.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// A writer kind without a rule fails the pass, and a kernel with explicit
// cursors is not marked resolved.
// CHECK-LABEL: func.func @no_rule
// CHECK-NOT: velkir.explicit_layout_resolved
// CHECK: return
func.func @no_rule(%g: !g10, %y: !ub, %l: !lay) attributes {velkir.explicit_channel_cursors} {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  // expected-error @+1 {{'velkir.multi_dst_copy' has no access-shape rule for a write into this typed buffer; write the copy as 'velkir.mem_copy', or write through a 'velkir.local_slice' or 'velkir.tile_slice' view of the buffer}}
  velkir.multi_dst_copy[%x], %g l2_cache_ctl %z : !ub, !g10
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>

// The same writer into a tile chosen at run time names the choice, where a
// note points.
func.func @no_rule_through_choice(%g: !g10, %a: !ub, %b: !ub, %s: i64) {
  %z = arith.constant 0 : i32
  // expected-note @+1 {{the tile is chosen here}}
  %t = velkir.tensor_select %s, %a, %b : !ub
  // expected-error @+1 {{'velkir.multi_dst_copy' has no access-shape rule for a write into a tile chosen at run time by 'velkir.tensor_select'; write the copy as 'velkir.mem_copy', or write through a 'velkir.local_slice' or 'velkir.tile_slice' view of the choice}}
  velkir.multi_dst_copy[%t], %g l2_cache_ctl %z : !ub, !g10
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>

!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// A tile carried around a loop is chosen by the loop, also where it is
// written before it.
func.func @no_rule_into_carried(%g: !g10, %b: !ub, %l: !lay, %n: index) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %o = arith.constant 0 : i64
  %p = velkir.make_pointer %o : <ub, f16>
  %e = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %id = velkir.make_copy_engine : !id
  velkir.mem_copy %e, %g using %id : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  // expected-error @+1 {{'velkir.multi_dst_copy' has no access-shape rule for a write into a tile that 'scf.for' also chooses at run time}}
  velkir.multi_dst_copy[%e], %g l2_cache_ctl %z : !ub, !g10
  // expected-note @+1 {{the tile is chosen here}}
  %r:2 = scf.for %i = %c0 to %n step %c1 iter_args(%u = %e, %w = %b) -> (!ub, !ub) {
    scf.yield %w, %u : !ub, !ub
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

func.func @channel_in_place_first(%g: !g10, %out: !g16, %l: !lay) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  %t = velkir.make_tile() : <(16, 16)>
  %slot = velkir.local_slice %x, %t {velkir.declared_slot_layout} : !ub, <(16, 16)>
  // expected-error @+1 {{typed channel in-place access before any write (use-before-def)}}
  velkir.ub_copy %slot, %slot {velkir.vf_mode = "simd"} : !ub, !ub
  velkir.mem_copy %slot, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  velkir.mem_copy %out, %slot using %e : !id l2_cache_ctl %z unit_flag %z : !g16, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

func.func @buffer_in_place_first(%g: !g10, %l: !lay) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  // expected-error @+1 {{typed buffer in-place access before any write (use-before-def)}}
  velkir.ub_copy %x, %x {velkir.vf_mode = "simd"} : !ub, !ub
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

func.func @buffer_read_first(%g: !g10, %out: !g16, %l: !lay) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  // expected-error @+1 {{typed buffer read before any local reaching write, and its access shape cannot be inferred from the other operands; use an explicit typed view}}
  velkir.dma_ub2gm %out, %x l2_cache_ctl %z : !g16, !ub
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!pt = !velkir.partition_tiler<[16, 16], axis = 0, parts = 2, alignment = 16>
!sp = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

// A partitioned copy whose partition is not built in the kernel is
// reported, never skipped.
func.func @partition_argument(%g: !g16, %l: !lay, %part: !pt, %pid: i64) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !sp
  // expected-error @+1 {{cannot materialize PartitionTiler actual shape}}
  velkir.mem_copy %x, %g using %e : !sp partition(%part : !pt part_id %pid) l2_cache_ctl %z unit_flag %z : !ub, !g16
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// A layout read whose type reaches a return cannot move to the tail view.
func.func @layout_read_returned(%g: !g10, %l: !lay) -> !lay {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  // expected-error @+1 {{cannot retarget raw VF metadata read to its access view: 'func.return' depends on its result type; use an explicit access view}}
  %la = velkir.extract_layout %x {velkir.vf_mode = "simd"} : !ub
  return %la : !lay
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g32 = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!pt = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>
!sp = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

// The parts of a cross-core slot are assembled into the whole slot, which
// must hold the partition's full shape.
func.func @assembled_too_big(%a: !ub, %g: !g32, %pid: i64) {
  %z = arith.constant 0 : i32
  %r = velkir.buffer_resource %a {cross_core} : !ub
  %t = velkir.make_tile() : <(16, 16)>
  %slot = velkir.local_slice %a, %t {velkir.declared_slot_layout} : !ub, <(16, 16)>
  %s = velkir.make_shape() : <(32, 16)>
  %part = velkir.make_partition_tiler %s : !velkir.shape<(32, 16)> -> !pt
  %e = velkir.make_copy_engine : !sp
  // expected-error @+2 {{'velkir.mem_copy' op assembled partition full_shape must fit the root Channel slot shape}}
  // expected-error @+1 {{'velkir.mem_copy' has no access-shape rule for a write into this typed buffer}}
  velkir.mem_copy %slot, %g using %e : !sp partition(%part : !pt part_id %pid) l2_cache_ctl %z unit_flag %z : !ub, !g32
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g32 = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!pt = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>
!sp = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

// A DMA gets the rules of its mem_copy, and their errors name the DMA.
func.func @assembled_too_big_by_dma(%a: !ub, %g: !g32, %pid: i64) {
  %z = arith.constant 0 : i32
  %r = velkir.buffer_resource %a {cross_core} : !ub
  %t = velkir.make_tile() : <(16, 16)>
  %slot = velkir.local_slice %a, %t {velkir.declared_slot_layout} : !ub, <(16, 16)>
  %s = velkir.make_shape() : <(32, 16)>
  %part = velkir.make_partition_tiler %s : !velkir.shape<(32, 16)> -> !pt
  %e = velkir.make_copy_engine : !sp
  // expected-error @+2 {{'velkir.dma_gm2ub' op assembled partition full_shape must fit the root Channel slot shape}}
  // expected-error @+1 {{'velkir.dma_gm2ub' has no access-shape rule for a write into this typed buffer}}
  velkir.dma_gm2ub %slot, %g using %e : !sp partition(%part : !pt part_id %pid) l2_cache_ctl %z : !ub, !g32
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!id = !velkir.copy_engine<identity>

// A slot of run-time size read before any write has no shape to read.
func.func @channel_read_first(%a: !ub, %g: !g10, %out: !g16, %n: i64) {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile(%n) : <(-1, 16)>
  %slot = velkir.local_slice %a, %t {velkir.declared_slot_layout} : !ub, <(-1, 16)>
  %e = velkir.make_copy_engine : !id
  // expected-error @+1 {{channel read before any write (use-before-def); its access view is inferred from the reaching write}}
  velkir.mem_copy %out, %slot using %e : !id l2_cache_ctl %z unit_flag %z : !g16, !ub
  velkir.mem_copy %slot, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a3264 = !velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>

// A left operand larger than the multiply is allowed only while the
// inference may still narrow it; with no write to narrow it from, marking
// the kernel resolved would leave a matmul that fails the verifier, so the
// pass fails instead, and the kernel is not marked.
// CHECK-LABEL: func.func @matmul_never_narrowed
// CHECK-NOT: velkir.explicit_layout_resolved
// CHECK: return
func.func @matmul_never_narrowed(%c: !c16, %a: !a3264, %b: !b, %i: i64) attributes {velkir.explicit_channel_cursors} {
  %p = velkir.buffer_resource %a : !a3264
  %s0 = velkir.make_buf %a, %p {velkir.buffer.logical} : !a3264
  %s1 = velkir.make_buf %a, %p {velkir.buffer.logical} : !a3264
  %q = velkir.tensor_select %i, %s0, %s1 : !a3264
  // expected-error @+1 {{'velkir.matmul' op M dimension mismatch: dst[0]=16 vs lhs[0]=32 / lhs[1]=64}}
  velkir.matmul %c, %q, %b : !c16, !a3264, !b
  return
}
