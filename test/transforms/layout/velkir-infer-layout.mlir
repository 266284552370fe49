// RUN: velkir-opt --mlir-print-local-scope %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-infer-layout))' | FileCheck %s
// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-infer-layout))' \
// RUN:   | velkir-opt --mlir-print-local-scope --split-input-file --pass-pipeline='builtin.module(func.func(velkir-infer-layout))' \
// RUN:   | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --split-input-file \
// RUN:   --pass-pipeline='builtin.module(func.func(velkir-normalize-reinterpret, velkir-infer-layout), decompose-mem-copy)' \
// RUN:   | FileCheck %s --check-prefix=PIPE

// Every access of a typed buffer or channel slot is re-pointed to a tail
// view of the shape the write reaching it produced; a second run finds
// every access already on its view and changes nothing.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// A typed buffer filled with 10 of its 16 rows is written and read back
// through (10, 16) windows that keep the buffer's row pitch.
// CHECK-LABEL: func.func @tails
// CHECK: %[[X:.*]] = velkir.make_memref
// CHECK: %[[T0:.*]] = velkir.make_tile() : <(10, 16)>
// CHECK-NEXT: %[[W:.*]] = velkir.local_slice %[[X]], %[[T0]] {user_stride = [16, 1]}
// CHECK-NEXT: velkir.mem_copy %[[W]], %arg0
// CHECK-NEXT: %[[T1:.*]] = velkir.make_tile() : <(10, 16)>
// CHECK-NEXT: %[[R:.*]] = velkir.local_slice %[[X]], %[[T1]] {user_stride = [16, 1]}
// CHECK-NEXT: velkir.mem_copy %arg1, %[[R]]
// Before copy decomposition, the direction-specific copies move the views.
// PIPE-LABEL: func.func @tails
// PIPE-NOT: velkir.mem_copy
// PIPE: %[[W:.*]] = velkir.local_slice {{.*}}, <(10, 16)>
// PIPE-NEXT: velkir.dma_gm2ub %[[W]], %arg0
// PIPE: %[[R:.*]] = velkir.local_slice {{.*}}, <(10, 16)>
// PIPE-NEXT: velkir.dma_ub2gm %arg1, %[[R]]
// PIPE-NOT: velkir.mem_copy
// PIPE-LABEL: func.func @full_write
func.func @tails(%g: !g10, %out: !g16, %l: !lay) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  velkir.mem_copy %out, %x using %e : !id l2_cache_ctl %z unit_flag %z : !g16, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// A write of the whole buffer needs no view.
// CHECK-LABEL: func.func @full_write
// CHECK-NOT: velkir.local_slice
// CHECK: velkir.mem_copy %[[X:.*]], %arg0
// CHECK-NEXT: velkir.mem_copy %arg1, %[[X]]
func.func @full_write(%g: !g16, %out: !g16, %l: !lay) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g16
  velkir.mem_copy %out, %x using %e : !id l2_cache_ctl %z unit_flag %z : !g16, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// A channel slot gets a write view and a read view inside the slot; the
// kernel with explicit cursors is marked resolved.
// CHECK-LABEL: func.func @channel
// CHECK-SAME: velkir.explicit_layout_resolved
// CHECK: %[[S:.*]] = velkir.local_slice %{{.*}} {velkir.declared_slot_layout}
// CHECK-NEXT: %[[T0:.*]] = velkir.make_tile() : <(10, 16)>
// CHECK-NEXT: %[[W:.*]] = velkir.local_slice %[[S]], %[[T0]] {user_stride = [16, 1]}
// CHECK-NEXT: velkir.mem_copy %[[W]], %arg0
// CHECK-NEXT: %[[T1:.*]] = velkir.make_tile() : <(10, 16)>
// CHECK-NEXT: %[[R:.*]] = velkir.local_slice %[[S]], %[[T1]] {user_stride = [16, 1]}
// CHECK-NEXT: velkir.mem_copy %arg1, %[[R]]
func.func @channel(%g: !g10, %out: !g16, %l: !lay) attributes {velkir.explicit_channel_cursors} {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  %t = velkir.make_tile() : <(16, 16)>
  %slot = velkir.local_slice %x, %t {velkir.declared_slot_layout} : !ub, <(16, 16)>
  velkir.mem_copy %slot, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  velkir.mem_copy %out, %slot using %e : !id l2_cache_ctl %z unit_flag %z : !g16, !ub
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// The left operand loaded transposed makes axis 1 the M axis.
// CHECK-LABEL: func.func @matmul_axis
// CHECK: velkir.matmul {{.*}}lhs_m_axis = 1 : i64
func.func @matmul_axis(%c: !l0c, %a: !l0a, %b: !l0b, %l1: !l1, %i: index, %x: i32) {
  velkir.raw_l1_to_l0a %a, %l1[%i], %x, %x, %x, %x, %x, %x {transpose = true} : !l0a, !l1
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// -----

!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// The VF markers leave the metadata reads; a copy split marker without a
// partition leaves its copy, which is otherwise unchanged. Nothing else
// changes.
// CHECK-LABEL: func.func @clean_up
// CHECK: velkir.extract_dim %{{.*}}[0] : !velkir.shape<(16, 16)>{{$}}
// CHECK: velkir.mem_copy %arg1, %arg0 l2_cache_ctl %{{.*}} unit_flag %{{.*}} : <<ub
// CHECK-NOT: velkir.copy_split_infer_actual
// CHECK-NOT: velkir.explicit_layout_resolved
func.func @clean_up(%g: !g16, %h: !ub) {
  %z = arith.constant 0 : i32
  %l = velkir.extract_layout %g : !g16
  %s = velkir.extract_shape %l : <<(16, 16)>, <(16, 1)>> -> <(16, 16)>
  %d = velkir.extract_dim %s[0] {velkir.vf_group = 1 : i64, velkir.vf_mode = "simt", velkir.vf_unroll = 2 : i64} : !velkir.shape<(16, 16)>
  velkir.mem_copy %h, %g l2_cache_ctl %z unit_flag %z {velkir.copy_split_infer_actual} : !ub, !g16
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gd = !velkir.tensor<<gm, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// A write of run-time rows inside a loop gets a view of those rows; the read
// after the loop cannot use the loop's values and takes the shape of its
// own destination, the whole buffer.
// CHECK-LABEL: func.func @dynamic_rows_in_loop
// CHECK: %[[X:.*]] = velkir.make_memref
// CHECK: scf.for
// CHECK: %[[D:.*]] = velkir.extract_dim %{{.*}}[0] : !velkir.shape<(-1, 16)>
// CHECK: %[[T:.*]] = velkir.make_tile(%[[D]]) : <(-1, 16)>
// CHECK-NEXT: %[[W:.*]] = velkir.local_slice %[[X]], %[[T]] {user_stride = [16, 1]}
// CHECK-NEXT: velkir.mem_copy %[[W]], %arg0
// CHECK: }
// CHECK-NEXT: velkir.mem_copy %arg1, %[[X]]
func.func @dynamic_rows_in_loop(%g: !gd, %out: !g16, %l: !lay, %n: index) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %c0i = arith.constant 0 : index
  %c1i = arith.constant 1 : index
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  scf.for %i = %c0i to %n step %c1i {
    velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !gd
  }
  velkir.mem_copy %out, %x using %e : !id l2_cache_ctl %z unit_flag %z : !g16, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>

// Layout reads inside one VF group share one view made before the group,
// their shape reads follow the new type, and all lose their VF markers.
// CHECK-LABEL: func.func @vf_layout_reads
// CHECK: velkir.mem_copy
// CHECK-NEXT: %[[T:.*]] = velkir.make_tile() : <(10, 16)>
// CHECK-NEXT: %[[V:.*]] = velkir.local_slice %{{.*}}, %[[T]] {user_stride = [16, 1]}
// CHECK-NEXT: %[[L:.*]] = velkir.extract_layout %[[V]] : !velkir.tensor<<ub, f16>, <<(10, 16)>
// CHECK-NEXT: %[[S:.*]] = velkir.extract_shape %[[L]] : <<(10, 16)>, <(16, 1)>> -> <(10, 16)>{{$}}
// CHECK-NEXT: velkir.extract_dim %[[S]][0] : !velkir.shape<(10, 16)>{{$}}
// CHECK-NEXT: velkir.extract_layout %[[V]] : {{.*}}>{{$}}
func.func @vf_layout_reads(%g: !g10, %l: !lay) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  velkir.mem_copy %x, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  %la = velkir.extract_layout %x {velkir.vf_mode = "simd", velkir.vf_group = 1 : i64} : !ub
  %s = velkir.extract_shape %la {velkir.vf_mode = "simd", velkir.vf_group = 1 : i64} : <<(16, 16)>, <(16, 1)>> -> <(16, 16)>
  %d = velkir.extract_dim %s[0] {velkir.vf_mode = "simd", velkir.vf_group = 1 : i64} : !velkir.shape<(16, 16)>
  %lb = velkir.extract_layout %x {velkir.vf_mode = "simd", velkir.vf_group = 1 : i64} : !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!pt = !velkir.partition_tiler<[16, 16], axis = 0, parts = 2, alignment = 16>
!sp = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

// A partitioned copy fills one part of the buffer: the read after it sees
// the part's span (rows) by the partition's actual columns.
// CHECK-LABEL: func.func @partitioned_part
// CHECK: %[[X:.*]] = velkir.make_memref
// CHECK: velkir.mem_copy %[[X]], %arg0
// CHECK-SAME: partition(
// CHECK: %[[T:.*]] = velkir.make_tile(%[[SPAN:.*]]) : <(-1, 16)>
// CHECK-NEXT: %[[R:.*]] = velkir.local_slice %[[X]], %[[T]] {user_stride = [16, 1]}
// CHECK-NEXT: velkir.mem_copy %arg1, %[[R]]
func.func @partitioned_part(%g: !g16, %out: !g16, %l: !lay, %pid: i64, %n: i64) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %p = velkir.make_pointer %c0 : <ub, f16>
  %x = velkir.make_memref %p, %l : <ub, f16>, !lay -> !ub
  %sh = velkir.make_shape(%n) : <(-1, 16)>
  %part = velkir.make_partition_tiler %sh : !velkir.shape<(-1, 16)> -> !pt
  %e = velkir.make_copy_engine : !sp
  velkir.mem_copy %x, %g using %e : !sp partition(%part : !pt part_id %pid) l2_cache_ctl %z unit_flag %z : !ub, !g16
  velkir.mem_copy %out, %x l2_cache_ctl %z unit_flag %z : !g16, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!g32 = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!pt = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>
!sp = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

// The parts of a cross-core slot (its buffer declared by a cross-core
// resource) assemble the partition's whole actual shape: the partitioned
// copy keeps writing the slot, and the read after it sees the run-time
// rows of the partition.
// CHECK-LABEL: func.func @assembled_cross_core_slot
// CHECK: %[[S:.*]] = velkir.local_slice %arg0, %{{.*}} {velkir.declared_slot_layout}
// CHECK: velkir.mem_copy %[[S]], %arg1
// CHECK-NEXT: %[[T:.*]] = velkir.make_tile(%arg4) : <(-1, 16)>
// CHECK-NEXT: %[[R:.*]] = velkir.local_slice %[[S]], %[[T]] {user_stride = [16, 1]}
// CHECK-NEXT: velkir.mem_copy %arg2, %[[R]]
func.func @assembled_cross_core_slot(%a: !ub, %g: !g32, %out: !g32, %pid: i64, %n: i64) {
  %z = arith.constant 0 : i32
  %r = velkir.buffer_resource %a {cross_core} : !ub
  %t = velkir.make_tile() : <(32, 16)>
  %slot = velkir.local_slice %a, %t {velkir.declared_slot_layout} : !ub, <(32, 16)>
  %s = velkir.make_shape(%n) : <(-1, 16)>
  %part = velkir.make_partition_tiler %s : !velkir.shape<(-1, 16)> -> !pt
  %e = velkir.make_copy_engine : !sp
  velkir.mem_copy %slot, %g using %e : !sp partition(%part : !pt part_id %pid) l2_cache_ctl %z unit_flag %z : !ub, !g32
  velkir.mem_copy %out, %slot l2_cache_ctl %z unit_flag %z : !g32, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g10 = !velkir.tensor<<gm, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!g8 = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!id = !velkir.copy_engine<identity>

// An explicit tile read of a channel slot is rebuilt over the written part
// of the slot, and reads the part of its tile that lies inside: rows 8 to
// 10 of a slot filled with 10 rows.
// CHECK-LABEL: func.func @channel_tile_read
// CHECK: %[[S:.*]] = velkir.local_slice %arg0, %{{.*}} {velkir.declared_slot_layout}
// CHECK: %[[T8:.*]] = velkir.make_tile() : <(8, 16)>
// CHECK-NEXT: %[[C:.*]] = velkir.make_coord() : <(1, 0)>
// CHECK-NEXT: velkir.tile_slice %[[S]], %[[T8]], %[[C]]
// CHECK-NEXT: %[[T10:.*]] = velkir.make_tile() : <(10, 16)>
// CHECK-NEXT: %[[B:.*]] = velkir.local_slice %[[S]], %[[T10]] {user_stride = [16, 1]}
// CHECK-NEXT: %[[V:.*]] = velkir.tile_slice %[[B]], %[[T8]], %[[C]] : <<ub, f16>, <<(10, 16)>
// CHECK-NEXT: %[[T2:.*]] = velkir.make_tile() : <(2, 16)>
// CHECK-NEXT: %[[R:.*]] = velkir.local_slice %[[V]], %[[T2]]
// CHECK-NEXT: velkir.mem_copy %arg2, %[[R]]
func.func @channel_tile_read(%a: !ub, %g: !g10, %out: !g8) attributes {velkir.explicit_channel_cursors} {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(16, 16)>
  %slot = velkir.local_slice %a, %t {velkir.declared_slot_layout} : !ub, <(16, 16)>
  %e = velkir.make_copy_engine : !id
  velkir.mem_copy %slot, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !g10
  %t8 = velkir.make_tile() : <(8, 16)>
  %c = velkir.make_coord() : <(1, 0)>
  %v = velkir.tile_slice %slot, %t8, %c : !ub, <(8, 16)>, <(1, 0)>
  velkir.mem_copy %out, %v l2_cache_ctl %z unit_flag %z : !g8, !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(10, 16)>, <(16, 1)>>, <<(10, 16)>, <(16, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A matmul writes (M of its left operand, N of its right one): 10 rows of
// A loaded from L1 make a (10, 16) accumulator, and the left operand is read
// through the rows its load wrote. The load's M axis (0) reaches the matmul.
// CHECK-LABEL: func.func @matmul_shape
// CHECK: %[[A:.*]] = velkir.make_buf %arg1
// CHECK: %[[B:.*]] = velkir.make_buf %arg2
// CHECK: %[[C:.*]] = velkir.make_buf %arg0
// CHECK: %[[WA:.*]] = velkir.local_slice %[[A]], %{{.*}} : {{.*}}, <(10, 16)>
// CHECK-NEXT: velkir.mem_copy %[[WA]], %arg3
// CHECK-NEXT: velkir.mem_copy %[[B]], %arg4
// CHECK: %[[RA:.*]] = velkir.local_slice %[[A]], %{{.*}} : {{.*}}, <(10, 16)>
// CHECK: %[[WC:.*]] = velkir.local_slice %[[C]], %{{.*}} : {{.*}}, <(10, 16)>
// CHECK-NEXT: velkir.matmul %[[WC]], %[[RA]], %[[B]] {lhs_m_axis = 0 : i64}
func.func @matmul_shape(%c0: !l0c, %a0: !l0a, %b0: !l0b, %src: !l1, %srcb: !l1b, %id: i64) {
  %z = arith.constant 0 : i32
  %a = velkir.make_buf %a0, %id : !l0a
  %b = velkir.make_buf %b0, %id : !l0b
  %c = velkir.make_buf %c0, %id : !l0c
  velkir.mem_copy %a, %src l2_cache_ctl %z unit_flag %z : !l0a, !l1
  velkir.mem_copy %b, %srcb l2_cache_ctl %z unit_flag %z : !l0b, !l1b
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// -----

// The input the placeholder once refused runs through unchanged.
// CHECK-LABEL: func.func @kernel()
// CHECK-NEXT: return
func.func @kernel() {
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f32>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(32, 16)>, <(16, 1)>>

// An L0C store through a selection of two UB tiles (a double buffer
// written without a view) writes the 16 x 16 accumulator it stores; the
// copy-out of the selection reads those rows.
// CHECK-LABEL: func.func @cube_store_through_selection
// CHECK: %[[T:.*]] = velkir.tensor_select
// CHECK: %[[W:.*]] = velkir.local_slice %[[T]], %{{.*}} : {{.*}}, <(16, 16)>
// CHECK-NEXT: velkir.cube_store_ub %[[W]], %arg0
// CHECK: %[[R:.*]] = velkir.local_slice %[[T]], %{{.*}} : {{.*}}, <(16, 16)>
// CHECK-NEXT: velkir.dma_ub2gm %arg1, %[[R]]
func.func @cube_store_through_selection(%acc: !l0c, %g: !gm, %l: !lay, %s: i64) {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %c2048 = arith.constant 2048 : i64
  %p0 = velkir.make_pointer %c0 : <ub, f32>
  %p1 = velkir.make_pointer %c2048 : <ub, f32>
  %x = velkir.make_memref %p0, %l : <ub, f32>, !lay -> !ub
  %y = velkir.make_memref %p1, %l : <ub, f32>, !lay -> !ub
  %t = velkir.tensor_select %s, %x, %y : !ub
  velkir.cube_store_ub %t, %acc unit_flag %z : !ub, !l0c
  velkir.dma_ub2gm %g, %t l2_cache_ctl %z : !gm, !ub
  return
}
