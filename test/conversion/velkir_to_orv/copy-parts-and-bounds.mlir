// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv | FileCheck %s

// Copies move exactly their tensors: a part travels at the UB pitch both
// ways, run-time extents are clipped to the on-chip tensor, bursts that lie
// back to back are one burst, and an odd count of 4-bit values moves its
// last half byte.

// A two-part round trip of 16 x 70 f16 through a 16 x 48 UB tensor: part 1
// (22 columns, 44 bytes a row) is written and read back 96 bytes a row, the
// UB pitch; part 0 alike.

!gm = !velkir.tensor<<gm, f16>, <<(16, 70)>, <(70, 1)>>, <<(16, 70)>, <(70, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 96], axis = 1, parts = 2, alignment = 1>

// CHECK-LABEL: func.func @round_trip
// CHECK-DAG:   %[[CNT:.*]] = arith.constant 16 : i32
// CHECK-DAG:   %[[L44:.*]] = arith.constant 44 : i32
// CHECK-DAG:   %[[L96:.*]] = arith.constant 96 : i32
// CHECK-DAG:   %[[GS:.*]] = arith.constant 140 : i64
// CHECK:       orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %[[CNT]], %[[L44]], %[[GS]], %[[L96]]
// CHECK:       orvvec.copy_ub2gm %{{.*}}, %{{.*}}, %[[CNT]], %[[L44]], %[[GS]], %[[L96]]
// CHECK:       orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %[[CNT]], %[[L96]], %[[GS]], %[[L96]]
// CHECK:       orvvec.copy_ub2gm %{{.*}}, %{{.*}}, %[[CNT]], %[[L96]], %[[GS]], %[[L96]]
func.func @round_trip(%x: !gm, %y: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(16, 48)>
  %st = velkir.make_stride() : <(48, 1)>
  %l = velkir.make_layout %s, %st : <(16, 48)>, <(48, 1)> -> <<(16, 48)>, <(48, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(16, 48)>, <(48, 1)>> -> !ub
  %as = velkir.make_shape() : <(16, 70)>
  %t = velkir.make_partition_tiler %as : <(16, 70)> -> !part
  %c = arith.constant 0 : i32
  %one = arith.constant 1 : i64
  %zero = arith.constant 0 : i64
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %one) l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %y, %u partition(%t : !part part_id %one) l2_cache_ctl %c : !gm, !ub
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %zero) l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %y, %u partition(%t : !part part_id %zero) l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// Parts of a run-time extent are clipped to the rows the UB tensor has.

!gm = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 64], axis = 0, parts = 2, alignment = 1>

// CHECK-LABEL: func.func @runtime_part
// CHECK-DAG:   %[[C8:.*]] = arith.constant 8 : index
// CHECK:       %[[ROWS:.*]] = arith.minui %{{.*}}, %[[C8]] : index
// CHECK:       %[[CNT:.*]] = arith.index_cast %[[ROWS]] : index to i32
// CHECK:       orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %[[CNT]],
func.func @runtime_part(%x: !gm, %n: i64, %i: i64) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 64)>
  %st = velkir.make_stride() : <(64, 1)>
  %l = velkir.make_layout %s, %st : <(8, 64)>, <(64, 1)> -> <<(8, 64)>, <(64, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(8, 64)>, <(64, 1)>> -> !ub
  %as = velkir.make_shape(%n) : <(-1, 64)>
  %t = velkir.make_partition_tiler %as : <(-1, 64)> -> !part
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %i) l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// A GM tensor of run-time rows moves no more than its 8 x 64 f32 UB slot
// holds (2048 bytes), however many rows it has (9, or 2^24 + 9 whose bytes
// would wrap 32 bits), in and out; a rank-1 one alike (256 bytes). No row
// (0 rows) moves nothing: each copy runs only when its length is above 0.

!gmr = !velkir.tensor<<gm, f32>, <<(-1, 64)>, <(64, 1)>>, <<(-1, 64)>, <(64, 1)>>, identity>
!gmv = !velkir.tensor<<gm, f32>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!ub1 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: func.func @runtime_extent
// CHECK-DAG:   %[[B2048:.*]] = arith.constant 2048 : index
// CHECK-DAG:   %[[B256:.*]] = arith.constant 256 : index
// CHECK:       %[[IN:.*]] = arith.minui %{{.*}}, %[[B2048]] : index
// CHECK-NEXT:  %[[INL:.*]] = arith.index_cast %[[IN]] : index to i32
// CHECK-NEXT:  %[[INLG:.*]] = arith.cmpi ugt, %[[INL]], %{{.*}} : i32
// CHECK-NEXT:  scf.if %[[INLG]] {
// CHECK-NEXT:  orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %{{.*}}, %[[INL]],
// CHECK:       %[[OUT:.*]] = arith.minui %{{.*}}, %[[B2048]] : index
// CHECK-NEXT:  %[[OUTL:.*]] = arith.index_cast %[[OUT]] : index to i32
// CHECK-NEXT:  %[[OUTLG:.*]] = arith.cmpi ugt, %[[OUTL]], %{{.*}} : i32
// CHECK-NEXT:  scf.if %[[OUTLG]] {
// CHECK-NEXT:  orvvec.copy_ub2gm %{{.*}}, %{{.*}}, %{{.*}}, %[[OUTL]],
// CHECK:       %[[V:.*]] = arith.minui %{{.*}}, %[[B256]] : index
// CHECK-NEXT:  %[[VL:.*]] = arith.index_cast %[[V]] : index to i32
// CHECK-NEXT:  %[[VLG:.*]] = arith.cmpi ugt, %[[VL]], %{{.*}} : i32
// CHECK-NEXT:  scf.if %[[VLG]] {
// CHECK-NEXT:  orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %{{.*}}, %[[VL]],
func.func @runtime_extent(%x: !gmr, %v: !gmv) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 64)>
  %st = velkir.make_stride() : <(64, 1)>
  %l = velkir.make_layout %s, %st : <(8, 64)>, <(64, 1)> -> <<(8, 64)>, <(64, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(8, 64)>, <(64, 1)>> -> !ub
  %s1 = velkir.make_shape() : <(64)>
  %st1 = velkir.make_stride() : <(1)>
  %l1 = velkir.make_layout %s1, %st1 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p1 = velkir.make_pointer %a : <ub, f32>
  %u1 = velkir.make_memref %p1, %l1 : <ub, f32>, <<(64)>, <(1)>> -> !ub1
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gmr
  velkir.dma_ub2gm %x, %u l2_cache_ctl %c : !gmr, !ub
  velkir.dma_gm2ub %u1, %v l2_cache_ctl %c : !ub1, !gmv
  return
}

// -----

// A 1-D unit-stride tile of 256 f32 lies back to back on both sides: one
// burst of 1024 bytes each way, not 256 bursts of 4.

!gm = !velkir.tensor<<gm, f32>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>

// CHECK-LABEL: func.func @contiguous_tile
// CHECK-DAG:   %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG:   %[[LEN:.*]] = arith.constant 1024 : i32
// CHECK-DAG:   %[[Z64:.*]] = arith.constant 0 : i64
// CHECK:       orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %[[ONE]], %[[LEN]], %[[Z64]], %[[LEN]]
// CHECK:       orvvec.copy_ub2gm %{{.*}}, %{{.*}}, %[[ONE]], %[[LEN]], %[[Z64]], %[[LEN]]
func.func @contiguous_tile(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(256)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(256)>, <(1)> -> <<(256)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(256)>, <(1)>> -> !ub
  %t = velkir.make_tile() : <(256)>
  %o = velkir.make_coord() : <(2)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(256)>, <(2)>
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmt
  velkir.dma_ub2gm %v, %u l2_cache_ctl %c : !gmt, !ub
  return
}

// -----

// One packed fractal column of full rows holds the same bytes in NZ as in
// ND: a GM->UB copy into it is one flat burst, as before.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @single_fractal
// CHECK-DAG:   %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG:   %[[LEN:.*]] = arith.constant 512 : i32
// CHECK:       orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %[[ONE]], %[[LEN]]
func.func @single_fractal(%x: !gm, %u: !ubnz) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ubnz, !gm
  return
}

// -----

// 33 packed 4-bit values are 17 bytes: the last half byte moves too.

!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(33)>, <(1)>>, <<(33)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(33)>, <(1)>>, <<(33)>, <(1)>>, identity>

// CHECK-LABEL: func.func @odd_int4
// CHECK-DAG:   %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG:   %[[LEN:.*]] = arith.constant 17 : i32
// CHECK:       orvcube.copy_gm2l1_burst %{{.*}}, %{{.*}}, %[[ONE]], %[[LEN]],
func.func @odd_int4(%d: !l1, %x: !gm) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  velkir.dma_gm2l1 %d, %x l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// A run-time offset of 32 packed 4-bit values per tile is a whole number of
// bytes: the copy is built.

!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(96)>, <(1)>>, <<(96)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, !velkir.int4x2>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

// CHECK-LABEL: func.func @runtime_whole_byte_offset
// CHECK:       orvcube.copy_gm2l1_burst
func.func @runtime_whole_byte_offset(%d: !l1, %x: !gm, %i: i64) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %t = velkir.make_tile() : <(32)>
  %at = velkir.make_coord(%i) : <(-1)>
  %v = velkir.tile_slice %x, %t, %at : !gm, <(32)>, <(-1)>
  velkir.dma_gm2l1 %d, %v l2_cache_ctl %c : !l1, !gmt
  return
}

// -----

// A K tail, as the refusal of a tail load into a whole L0 slot advises: the
// 16-column tails of A (16 x 48) and B (48 x 16) load into 16 x 16 views of
// the L0 slots, one fractal each, and the matmul runs at K = 16.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(3, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(48, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1b = !velkir.tensor<<l1, f16>, <<(48, 16)>, <(16, 1)>>, <<(1, 3, 16, 16)>, <(768, 256, 16, 1)>>, nd2nz>
!l1bt = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(768, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0av = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0bv = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @k_tail
// CHECK-DAG:   %[[I0:.*]] = arith.constant 0 : i32
// CHECK-DAG:   %[[I1:.*]] = arith.constant 1 : i32
// CHECK-DAG:   %[[I2:.*]] = arith.constant 2 : i32
// CHECK-DAG:   %[[I3:.*]] = arith.constant 3 : i32
// CHECK-DAG:   %[[K16:.*]] = arith.constant 16 : i32
// CHECK:       orvcube.copy_l12l0a %{{.*}}, %{{.*}}, %[[I0]], %[[I2]], %[[I1]], %[[I1]], %[[I1]], %[[I1]] :
// CHECK:       orvcube.copy_l12l0b %{{.*}}, %{{.*}}, %[[I2]], %[[I0]], %[[I1]], %[[I1]], %[[I3]], %[[I1]] :
// CHECK:       orvcube.mmad %{{.*}}, %{{.*}}, %{{.*}}, %[[K16]], %[[K16]], %[[K16]],
func.func @k_tail(%l0a: !l0a, %l0b: !l0b, %l0c: !l0c, %l1a: !l1, %l1b: !l1b) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %co = velkir.make_coord() : <(0, 1)>
  %v = velkir.tile_slice %l1a, %t, %co : !l1, <(16, 32)>, <(0, 1)>
  %t16 = velkir.make_tile() : <(16, 16)>
  %z = velkir.make_coord() : <(0, 0)>
  %av = velkir.tile_slice %l0a, %t16, %z : !l0a, <(16, 16)>, <(0, 0)>
  velkir.cube_load_a %av, %v : !l0av, !l1t
  %tb = velkir.make_tile() : <(32, 16)>
  %cb = velkir.make_coord() : <(1, 0)>
  %vb = velkir.tile_slice %l1b, %tb, %cb : !l1b, <(32, 16)>, <(1, 0)>
  %bv = velkir.tile_slice %l0b, %t16, %z : !l0b, <(16, 16)>, <(0, 0)>
  velkir.cube_load_b %bv, %vb : !l0bv, !l1bt
  velkir.matmul %l0c, %av, %bv : !l0c, !l0av, !l0bv
  return
}

// -----

// A strided vector of run-time length into an 8 x 8 UB tensor: no more
// than its 64 elements, one burst each.

!gm = !velkir.tensor<<gm, f32>, <<(-1)>, <(2)>>, <<(-1)>, <(2)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>

// CHECK-LABEL: func.func @runtime_vector_into_matrix
// CHECK-DAG:   %[[C64:.*]] = arith.constant 64 : index
// CHECK:       %[[N:.*]] = arith.minui %{{.*}}, %[[C64]] : index
// CHECK-NEXT:  %[[CNT:.*]] = arith.index_cast %[[N]] : index to i32
// CHECK:       orvvec.copy_gm2ub %{{.*}}, %{{.*}}, %[[CNT]],
func.func @runtime_vector_into_matrix(%x: !gm, %u: !ub) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  return
}
