// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv | FileCheck %s

// GM->L1 copies without format conversion become one burst copy: count,
// length (bytes), source stride (bytes, i64), destination stride (bytes),
// then the pad value and the left and right padding (i32 0 when absent).

// Fractal views, copied stripe by stripe. A 64 x 64 f16 window at column 64
// of an nd2nz (64, 128) GM tensor into an nd2nz (64, 64) L1 slot: four
// column stripes of 64 x 16 halves (2048 bytes), 2048 bytes apart on both
// sides; the window starts four stripes (4096 elements) in. No engine and
// the nz2nd, transpose and auto engines all take this path.

!gm = !velkir.tensor<<gm, f16>, <<(64, 128)>, <(128, 1)>>, <<(8, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gmv = !velkir.tensor<<gm, f16>, <<(64, 64)>, <(128, 1)>>, <<(4, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(64, 64)>, <(64, 1)>>, <<(4, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @nd2nz_stripes
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[OFF:.*]] = arith.constant 4096 : index
// CHECK-DAG: %[[N:.*]] = arith.constant 4 : i32
// CHECK-DAG: %[[LEN:.*]] = arith.constant 2048 : i32
// CHECK-DAG: %[[SS:.*]] = arith.constant 2048 : i64
// CHECK-DAG: %[[Z32:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[L1:.*]] = memref.alloc() : memref<4096xf16, 2>
// CHECK-DAG: %[[GM:.*]] = memref.alloc() {velkir.arg_index = 1 : i64} : memref<8192xf16>
// CHECK-COUNT-4: orvcube.copy_gm2l1_burst %[[L1]][%[[Z]]], %[[GM]][%[[OFF]]], %[[N]], %[[LEN]], %[[SS]], %[[LEN]] l2_cache_ctl %arg2 pad_value %[[Z32]] : i32 left_padding %[[Z32]] right_padding %[[Z32]]
// CHECK-NOT: scf.if
// CHECK-NOT: velkir.dma_gm2l1
// CHECK: return
func.func @nd2nz_stripes(%d: !l1, %s: !gm, %c: i32, %n: !velkir.copy_engine<nz2nd>, %t: !velkir.copy_engine<transpose>, %a: !velkir.copy_engine<auto>) attributes {velkir.device} {
  %tile = velkir.make_tile() : <(64, 64)>
  %k = velkir.make_coord() : <(0, 1)>
  %sv = velkir.tile_slice %s, %tile, %k : !gm, <(64, 64)>, <(0, 1)>
  velkir.dma_gm2l1 %d, %sv l2_cache_ctl %c : !l1, !gmv
  velkir.dma_gm2l1 %d, %sv using %n : !velkir.copy_engine<nz2nd> l2_cache_ctl %c : !l1, !gmv
  velkir.dma_gm2l1 %d, %sv using %t : !velkir.copy_engine<transpose> l2_cache_ctl %c : !l1, !gmv
  velkir.dma_gm2l1 %d, %sv using %a : !velkir.copy_engine<auto> l2_cache_ctl %c : !l1, !gmv
  return
}

// -----

// dn2nz views stripe along the rows: a 32 x 64 window at (32, 64) of a
// dn2nz (64, 128) tensor is two row stripes of 64 x 16 halves; it starts
// two stripes (2 x 2048) and four fractals (4 x 256) in.

!gm = !velkir.tensor<<gm, f16>, <<(64, 128)>, <(128, 1)>>, <<(4, 8, 16, 16)>, <(2048, 256, 16, 1)>>, dn2nz>
!gmv = !velkir.tensor<<gm, f16>, <<(32, 64)>, <(128, 1)>>, <<(2, 4, 16, 16)>, <(2048, 256, 16, 1)>>, dn2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, dn2nz>

// CHECK-LABEL: func.func @dn2nz_stripes
// CHECK-DAG: %[[OFF:.*]] = arith.constant 5120 : index
// CHECK-DAG: %[[N:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[LEN:.*]] = arith.constant 2048 : i32
// CHECK-DAG: %[[SS:.*]] = arith.constant 4096 : i64
// CHECK: orvcube.copy_gm2l1_burst %{{.*}}[%{{.*}}], %{{.*}}[%[[OFF]]], %[[N]], %[[LEN]], %[[SS]], %[[LEN]] l2_cache_ctl
func.func @dn2nz_stripes(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(32, 64)>
  %k = velkir.make_coord() : <(1, 1)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(32, 64)>, <(1, 1)>
  velkir.dma_gm2l1 %d, %sv l2_cache_ctl %c : !l1, !gmv
  return
}

// -----

// Row-major views. With padding every row is its own burst: 16 rows of 16
// halves (32 bytes) land 64 bytes apart, 16 halves of right padding each;
// a padding count that is not a constant is passed on unchecked. A single
// padded row has strides 0.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!row = !velkir.tensor<<gm, f16>, <<(1, 48)>, <(48, 1)>>, <<(1, 48)>, <(48, 1)>>, identity>
!l1row = !velkir.tensor<<l1, f16>, <<(1, 64)>, <(64, 1)>>, <<(1, 64)>, <(64, 1)>>, identity>

// CHECK-LABEL: func.func @padded_rows
// CHECK-DAG: %[[N16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[L32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[S32:.*]] = arith.constant 32 : i64
// CHECK-DAG: %[[D64:.*]] = arith.constant 64 : i32
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[L96:.*]] = arith.constant 96 : i32
// CHECK-DAG: %[[Z64:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[Z32:.*]] = arith.constant 0 : i32
// CHECK: orvcube.copy_gm2l1_burst {{.*}}, %[[N16]], %[[L32]], %[[S32]], %[[D64]] l2_cache_ctl %arg4 pad_value %[[Z32]] : i32 left_padding %[[Z32]] right_padding %[[N16]]
// CHECK: orvcube.copy_gm2l1_burst {{.*}}, %[[N16]], %[[L32]], %[[S32]], %[[D64]] l2_cache_ctl %arg4 pad_value %arg6 : f16 left_padding %arg5 right_padding %[[N16]]
// CHECK: orvcube.copy_gm2l1_burst {{.*}}, %[[ONE]], %[[L96]], %[[Z64]], %[[Z32]] l2_cache_ctl %arg4 pad_value %[[Z32]] : i32 left_padding %[[Z32]] right_padding %[[N16]]
// CHECK-NOT: scf.if
func.func @padded_rows(%d: !l1, %s: !gm, %dr: !l1row, %sr: !row, %c: i32, %p: i32, %v: f16) attributes {velkir.device} {
  %r = arith.constant 16 : i32
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c right_padding(%r) : !l1, !gm
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c pad_value(%v : f16) left_padding(%p) right_padding(%r) : !l1, !gm
  velkir.dma_gm2l1 %dr, %sr l2_cache_ctl %c right_padding(%r) : !l1row, !row
  return
}

// -----

// Unpadded row-major views: a strided GM window moves row by row (32 bytes
// every 128 into a packed slot), packed views of any rank as one burst (a
// rank-3 window of packed 4-bit pairs: 512 elements, 256 bytes).

!gm = !velkir.tensor<<gm, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!gmv = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(64, 1)>>, <<(16, 16)>, <(64, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!g3 = !velkir.tensor<<gm, !velkir.int4x2>, <<(2, 4, 64)>, <(256, 64, 1)>>, <<(2, 4, 64)>, <(256, 64, 1)>>, identity>
!l3 = !velkir.tensor<<l1, !velkir.int4x2>, <<(2, 4, 64)>, <(256, 64, 1)>>, <<(2, 4, 64)>, <(256, 64, 1)>>, identity>

// CHECK-LABEL: func.func @unpadded
// CHECK-DAG: %[[OFF:.*]] = arith.constant 32 : index
// CHECK-DAG: %[[N16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[L32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[S128:.*]] = arith.constant 128 : i64
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[L256:.*]] = arith.constant 256 : i32
// CHECK-DAG: %[[Z64:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[Z32:.*]] = arith.constant 0 : i32
// CHECK: orvcube.copy_gm2l1_burst %{{.*}}[%{{.*}}], %{{.*}}[%[[OFF]]], %[[N16]], %[[L32]], %[[S128]], %[[L32]] l2_cache_ctl
// CHECK: orvcube.copy_gm2l1_burst {{.*}}, %[[ONE]], %[[L256]], %[[Z64]], %[[Z32]] l2_cache_ctl {{.*}} : memref<512x!velkir.int4x2, 2>, memref<512x!velkir.int4x2>
// CHECK-NOT: scf.if
func.func @unpadded(%d: !l1, %s: !gm, %d3: !l3, %s3: !g3, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %k = velkir.make_coord() : <(0, 2)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(16, 16)>, <(0, 2)>
  velkir.dma_gm2l1 %d, %sv l2_cache_ctl %c : !l1, !gmv
  velkir.dma_gm2l1 %d3, %s3 l2_cache_ctl %c : !l3, !g3
  return
}

// -----

// A packed window with the identity engine or none: one burst of all
// 16 x 16 halves.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @whole_window
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[L512:.*]] = arith.constant 512 : i32
// CHECK-COUNT-2: orvcube.copy_gm2l1_burst {{.*}}, %[[ONE]], %[[L512]], %c0_i64, %c0_i32 l2_cache_ctl
// CHECK-NOT: velkir.dma_gm2l1
// CHECK: return
func.func @whole_window(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<identity>
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<identity> l2_cache_ctl %c : !l1, !gm
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// A run-time row count: the one burst's length is not known to be positive,
// so the copy is guarded.

!gm = !velkir.tensor<<gm, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @dynamic_rows
// CHECK: %[[LEN:.*]] = arith.muli %{{.*}}, %c2 : index
// CHECK: %[[POS:.*]] = arith.cmpi ugt, %[[LEN]], %c0 : index
// CHECK: scf.if %[[POS]] {
// CHECK: %[[L32:.*]] = arith.index_cast %[[LEN]] : index to i32
// CHECK: orvcube.copy_gm2l1_burst {{.*}}, %c1_i32, %[[L32]], %c0_i64, %c0_i32 l2_cache_ctl
func.func @dynamic_rows(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// The formatted storage of a kernel argument, bounded by its declared
// physical upper bound (8, 2, 16, 16): 8 stripes of 2 x 16 x 16 halves
// (1024 bytes) from offset 0, read from its run-time physical layout.

!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 128)>, <(128, 1)>>

// CHECK-LABEL: func.func @bounded
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[N:.*]] = arith.constant 8 : i32
// CHECK-DAG: %[[LEN:.*]] = arith.constant 1024 : i32
// CHECK-DAG: %[[SS:.*]] = arith.constant 1024 : i64
// CHECK-DAG: %[[GM:.*]] = memref.alloc() {velkir.arg_index = 0 : i64} : memref<4096xf16>
// CHECK-DAG: %[[L1:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<4096xf16, 2>
// CHECK: orvcube.copy_gm2l1_burst %[[L1]][%[[Z]]], %[[GM]][%[[Z]]], %[[N]], %[[LEN]], %[[SS]], %[[LEN]] l2_cache_ctl
// CHECK-NOT: velkir.dma_gm2l1
// CHECK: return
func.func @bounded(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 2, 16, 16>}, %l: !layout) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 8192 : i64} : <l1, f16>, <<(32, 128)>, <(128, 1)>> -> !l1nz
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  "test.use"(%d) : (!l1nz) -> ()
  return
}

// -----

// A run-time physical shape: the burst count and length come from the
// argument's physical layout, and the copy is guarded.

!gmnz = !velkir.tensor<<gm, f16>, <<(-1, 128)>, <(128, 1)>>, <<(8, -1, 16, 16)>, <(-1, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(-1, 128)>, <(128, 1)>>, <<(8, -1, 16, 16)>, <(-1, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(-1, 128)>, <(128, 1)>>

// CHECK-LABEL: func.func @bounded_dynamic
// CHECK: scf.if
// CHECK: orvcube.copy_gm2l1_burst {{.*}}, %c8_i32, %{{.*}}, %{{.*}}, %{{.*}} l2_cache_ctl
// CHECK-NOT: velkir.dma_gm2l1
// CHECK: return
func.func @bounded_dynamic(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 2, 16, 16>}, %l: !layout) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 8192 : i64} : <l1, f16>, <<(-1, 128)>, <(128, 1)>> -> !l1nz
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  "test.use"(%d) : (!l1nz) -> ()
  return
}

// -----

// MX data widened to whole 64-element groups. K-outer: the destination's
// 32 rows widen to 64, so each of the 4 stripes is written 2048 bytes apart
// and rows 32..63 of every stripe (2 fractal rows, 32 blocks from element
// 1024, 32 blocks apart) are zero-filled; 4 stripes are whole groups of 2.

!gmnz = !velkir.tensor<<gm, f8E4M3FN>, <<(32, 128)>, <(128, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f8E4M3FN>, <<(64, 128)>, <(128, 1)>>, <<(4, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!layout = !velkir.layout<<(64, 128)>, <(128, 1)>>

// CHECK-LABEL: func.func @mx_k_outer
// CHECK-DAG: %[[START:.*]] = arith.constant 1024 : index
// CHECK-DAG: %[[N4:.*]] = arith.constant 4 : i32
// CHECK-DAG: %[[B32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[L1024:.*]] = arith.constant 1024 : i32
// CHECK-DAG: %[[S1024:.*]] = arith.constant 1024 : i64
// CHECK-DAG: %[[D2048:.*]] = arith.constant 2048 : i32
// CHECK-DAG: %[[L1:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<8192xf8E4M3FN, 2>
// CHECK: scf.if %true {
// CHECK-NEXT: orvcube.fill_l1 %[[L1]][%[[START]]], %c0_i32, %[[N4]], %[[B32]], %[[B32]]
// CHECK-NOT: orvcube.fill_l1
// CHECK: orvcube.copy_gm2l1_burst %[[L1]][%{{.*}}], %{{.*}}, %[[N4]], %[[L1024]], %[[S1024]], %[[D2048]] l2_cache_ctl
func.func @mx_k_outer(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 4, 2, 16, 32>}, %l: !layout) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f8E4M3FN>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 8192 : i64} : <l1, f8E4M3FN>, <<(64, 128)>, <(128, 1)>> -> !l1nz
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  "test.use"(%d) : (!l1nz) -> ()
  return
}

// -----

// C0-axis widening: 3 stripes of 32 columns widen to the group of 4; the
// fourth stripe (32 blocks from element 3 x 1024) is zero-filled and the
// pitch stays that of the source.

!gmnz = !velkir.tensor<<gm, f8E4M3FN>, <<(32, 96)>, <(96, 1)>>, <<(3, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f8E4M3FN>, <<(32, 96)>, <(96, 1)>>, <<(4, 2, 16, 32)>, <(1024, 512, 32, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 96)>, <(96, 1)>>

// CHECK-LABEL: func.func @mx_c0
// CHECK-DAG: %[[START:.*]] = arith.constant 3072 : index
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[B32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[N3:.*]] = arith.constant 3 : i32
// CHECK-DAG: %[[L1024:.*]] = arith.constant 1024 : i32
// CHECK: scf.if %true {
// CHECK-NEXT: orvcube.fill_l1 %{{.*}}[%[[START]]], %c0_i32, %[[ONE]], %[[B32]], %c0_i32
// CHECK-NOT: orvcube.fill_l1
// CHECK: orvcube.copy_gm2l1_burst {{.*}}, %[[N3]], %[[L1024]], %{{.*}}, %[[L1024]] l2_cache_ctl
func.func @mx_c0(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 3, 2, 16, 32>}, %l: !layout) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f8E4M3FN>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 4096 : i64} : <l1, f8E4M3FN>, <<(32, 96)>, <(96, 1)>> -> !l1nz
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  "test.use"(%d) : (!l1nz) -> ()
  return
}
