// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv | FileCheck %s

// Regular ND: packed views move as one run of eb x (product of the extents)
// bytes from their view offsets; with static extents there is no guard.

!ub = !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1v = !velkir.tensor<<l1, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @regular
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[C128:.*]] = arith.constant 128 : index
// CHECK-DAG:   %[[B:.*]] = arith.constant 256 : i32
// CHECK-DAG:   %[[U:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<128xf16, 1>
// CHECK-DAG:   %[[L:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<256xf16, 2>
// CHECK-NOT:   scf.if
// CHECK:       orvvec.copy_ub2l1 %[[L]][%[[C128]]], %[[U]][%[[C0]]], %[[B]] : memref<256xf16, 2>, memref<128xf16, 1>
// CHECK-NOT:   scf.if
// CHECK-NOT:   velkir.dma_ub2l1
// CHECK:       return
func.func @regular() attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 16)>, <(16, 1)> -> <<(8, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(8, 16)>, <(16, 1)>> -> !ub
  %s2 = velkir.make_shape() : <(16, 16)>
  %l2 = velkir.make_layout %s2, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %q = velkir.make_pointer %a : <l1, f16>
  %m = velkir.make_memref %q, %l2 : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %t = velkir.make_tile() : <(8, 16)>
  %k = velkir.make_coord() : <(1, 0)>
  %mv = velkir.tile_slice %m, %t, %k : !l1, <(8, 16)>, <(1, 0)>
  velkir.dma_ub2l1 %mv, %u : !l1v, !ub
  return
}

// -----

// A dynamic extent: the run is guarded by bytes > 0.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubv = !velkir.tensor<<ub, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>
!l1v = !velkir.tensor<<l1, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @regular_dynamic
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK:       %[[N:.*]] = arith.index_cast %arg2 : i64 to index
// CHECK:       arith.muli
// CHECK-NEXT:  %[[B:.*]] = arith.muli
// CHECK-NEXT:  %[[G:.*]] = arith.cmpi ugt, %[[B]], %[[C0]] : index
// CHECK-NEXT:  scf.if %[[G]] {
// CHECK-NEXT:    %[[B32:.*]] = arith.index_cast %[[B]] : index to i32
// CHECK-NEXT:    orvvec.copy_ub2l1 %{{.*}}[%[[C0]]], %{{.*}}[%[[C0]]], %[[B32]]
func.func @regular_dynamic(%u: !ub, %m: !l1, %n: i64) attributes {velkir.device} {
  %t = velkir.make_tile(%n) : <(-1, 16)>
  %uv = velkir.local_slice %u, %t : !ub, <(-1, 16)>
  %mv = velkir.local_slice %m, %t : !l1, <(-1, 16)>
  velkir.dma_ub2l1 %mv, %uv : !l1v, !ubv
  return
}

// -----

// Strided identity: rows of 16 f16 (one block) read at a pitch of 32
// elements (gap of one block) into packed rows. Rank 2 needs no loop; rank
// 4 loops over the two outer axes, offsets advancing by each side's strides.

!ub = !velkir.tensor<<ub, f16>, <<(4, 32)>, <(32, 1)>>, <<(4, 32)>, <(32, 1)>>, identity>
!ubv = !velkir.tensor<<ub, f16>, <<(4, 16)>, <(32, 1)>>, <<(4, 16)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>
!ub4 = !velkir.tensor<<ub, f16>, <<(2, 3, 4, 32)>, <(384, 128, 32, 1)>>, <<(2, 3, 4, 32)>, <(384, 128, 32, 1)>>, identity>
!ub4v = !velkir.tensor<<ub, f16>, <<(2, 3, 4, 16)>, <(384, 128, 32, 1)>>, <<(2, 3, 4, 16)>, <(384, 128, 32, 1)>>, identity>
!l14 = !velkir.tensor<<l1, f16>, <<(2, 3, 4, 16)>, <(192, 64, 16, 1)>>, <<(2, 3, 4, 16)>, <(192, 64, 16, 1)>>, identity>

// CHECK-LABEL: func.func @strided
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[C1:.*]] = arith.constant 1 : index
// CHECK-DAG:   %[[C2:.*]] = arith.constant 2 : index
// CHECK-DAG:   %[[C3:.*]] = arith.constant 3 : index
// CHECK-DAG:   %[[C16:.*]] = arith.constant 16 : index
// CHECK-DAG:   %[[C64:.*]] = arith.constant 64 : index
// CHECK-DAG:   %[[C128:.*]] = arith.constant 128 : index
// CHECK-DAG:   %[[C192:.*]] = arith.constant 192 : index
// CHECK-DAG:   %[[C384:.*]] = arith.constant 384 : index
// CHECK-DAG:   %[[N4:.*]] = arith.constant 4 : i32
// CHECK-DAG:   %[[N1:.*]] = arith.constant 1 : i32
// CHECK-DAG:   %[[N0:.*]] = arith.constant 0 : i32
// CHECK:       "test.rank2"
// CHECK-NEXT:  orvvec.copy_ub2l1_strided %{{.*}}[%[[C0]]], %{{.*}}[%[[C16]]], %[[N4]], %[[N1]], %[[N1]], %[[N0]]
// CHECK-NEXT:  "test.rank4"
// CHECK-NEXT:  scf.for %[[I:.*]] = %[[C0]] to %[[C2]] step %[[C1]] {
// CHECK-NEXT:    %[[S0:.*]] = arith.muli %[[I]], %[[C384]]
// CHECK-NEXT:    %[[S1:.*]] = arith.addi %[[S0]], %[[C16]]
// CHECK-NEXT:    %[[D0:.*]] = arith.muli %[[I]], %[[C192]]
// CHECK-NEXT:    scf.for %[[J:.*]] = %[[C0]] to %[[C3]] step %[[C1]] {
// CHECK-NEXT:      %[[S2:.*]] = arith.muli %[[J]], %[[C128]]
// CHECK-NEXT:      %[[S3:.*]] = arith.addi %[[S1]], %[[S2]]
// CHECK-NEXT:      %[[D1:.*]] = arith.muli %[[J]], %[[C64]]
// CHECK-NEXT:      %[[D2:.*]] = arith.addi %[[D0]], %[[D1]]
// CHECK-NEXT:      orvvec.copy_ub2l1_strided %{{.*}}[%[[D2]]], %{{.*}}[%[[S3]]], %[[N4]], %[[N1]], %[[N1]], %[[N0]]
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// CHECK-NOT:   scf.if
func.func @strided(%m: !l1, %u: !ub, %m4: !l14, %u4: !ub4) attributes {velkir.device} {
  %t = velkir.make_tile() : <(4, 16)>
  %k = velkir.make_coord() : <(0, 1)>
  %uv = velkir.tile_slice %u, %t, %k : !ub, <(4, 16)>, <(0, 1)>
  "test.rank2"() : () -> ()
  velkir.dma_ub2l1 %m, %uv : !l1, !ubv
  %t4 = velkir.make_tile() : <(2, 3, 4, 16)>
  %k4 = velkir.make_coord() : <(0, 0, 0, 1)>
  %uv4 = velkir.tile_slice %u4, %t4, %k4 : !ub4, <(2, 3, 4, 16)>, <(0, 0, 0, 1)>
  "test.rank4"() : () -> ()
  velkir.dma_ub2l1 %m4, %uv4 : !l14, !ub4v
  return
}

// -----

// Untiled NZ: M = 20 rows pad to 32, so every fractal column moves 32
// blocks; the gaps are what is left of each side's column stride (512 and
// 1024 elements: 32 and 64 blocks).

!l1 = !velkir.tensor<<l1, f16>, <<(20, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(20, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @untiled_nz
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[N2:.*]] = arith.constant 2 : i32
// CHECK-DAG:   %[[N32:.*]] = arith.constant 32 : i32
// CHECK-DAG:   %[[N0:.*]] = arith.constant 0 : i32
// CHECK-NOT:   scf.if
// CHECK:       orvvec.copy_ub2l1_strided %{{.*}}[%[[C0]]], %{{.*}}[%[[C0]]], %[[N2]], %[[N32]], %[[N0]], %[[N32]] : memref<2048xf16, 2>, memref<1024xf16, 1>
func.func @untiled_nz(%m: !l1, %u: !ub) attributes {velkir.device} {
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

// Untiled ZN: the whole buffer byte for byte.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>

// CHECK-LABEL: func.func @untiled_zn
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[B:.*]] = arith.constant 1024 : i32
// CHECK:       orvvec.copy_ub2l1 %{{.*}}[%[[C0]]], %{{.*}}[%[[C0]]], %[[B]] : memref<512xf16, 2>, memref<512xf16, 1>
func.func @untiled_zn(%m: !l1, %u: !ub) attributes {velkir.device} {
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

// Tiled NZ: a 16 x 32 tile at rows 16 and columns 32 of a 32 x 64 NZ
// buffer starts at 16 x 16 + (32 / 16) x 512 = 1280 elements.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1v = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(64, 1)>>, <<(2, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @tiled_nz
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[C1280:.*]] = arith.constant 1280 : index
// CHECK-DAG:   %[[N2:.*]] = arith.constant 2 : i32
// CHECK-DAG:   %[[N16:.*]] = arith.constant 16 : i32
// CHECK-DAG:   %[[N0:.*]] = arith.constant 0 : i32
// CHECK:       orvvec.copy_ub2l1_strided %{{.*}}[%[[C1280]]], %{{.*}}[%[[C0]]], %[[N2]], %[[N16]], %[[N0]], %[[N16]]
func.func @tiled_nz(%m: !l1, %u: !ub) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %k = velkir.make_coord() : <(1, 1)>
  %mv = velkir.tile_slice %m, %t, %k : !l1, <(16, 32)>, <(1, 1)>
  velkir.dma_ub2l1 %mv, %u : !l1v, !ub
  return
}

// -----

// Partitioned NZ along N: part 1 of 64 columns in parts of 32 lands at
// column 32 (two fractal columns of 512 elements); each column moves the
// exact 32 rows. A run-time part id is guarded on its actual span.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(768, 256, 16, 1)>>, nd2nz>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>

// CHECK-LABEL: func.func @partitioned_nz
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[C1024:.*]] = arith.constant 1024 : index
// CHECK-DAG:   %[[N2:.*]] = arith.constant 2 : i32
// CHECK-DAG:   %[[N32:.*]] = arith.constant 32 : i32
// CHECK-DAG:   %[[N16:.*]] = arith.constant 16 : i32
// CHECK-DAG:   %[[N0:.*]] = arith.constant 0 : i32
// CHECK:       orvvec.copy_ub2l1_strided %{{.*}}[%[[C1024]]], %{{.*}}[%[[C0]]], %[[N2]], %[[N32]], %[[N16]], %[[N0]]
// CHECK:       %[[SPAN:.*]] = arith.select
// CHECK:       %[[GUARD:.*]] = arith.cmpi ugt, %[[SPAN]], %[[C0]] : index
// CHECK-NEXT:  scf.if %[[GUARD]] {
// CHECK:         orvvec.copy_ub2l1_strided {{.*}}, %[[N32]], %[[N16]], %[[N0]]
func.func @partitioned_nz(%m: !l1, %u: !ub, %i: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  %one = arith.constant 1 : i64
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %one) : !l1, !ub
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %i) : !l1, !ub
  return
}

// -----

// Partitioned ZN (MX scales): part 1 of 64 rows in parts of 32 starts at row
// group 2 (2 x 32 elements); each of its two row groups is one block long.

!l1 = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64, 2)>, <(2, 1)>>, <<(4, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!ub = !velkir.tensor<<ub, !velkir.fp8_e8m0>, <<(32, 2)>, <(2, 1)>>, <<(2, 1, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>
!part = !velkir.partition_tiler<[64, 2], axis = 0, parts = 2, alignment = 16>

// CHECK-LABEL: func.func @partitioned_zn
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[C64:.*]] = arith.constant 64 : index
// CHECK-DAG:   %[[N2:.*]] = arith.constant 2 : i32
// CHECK-DAG:   %[[N1:.*]] = arith.constant 1 : i32
// CHECK-DAG:   %[[N0:.*]] = arith.constant 0 : i32
// CHECK:       orvvec.copy_ub2l1_strided %{{.*}}[%[[C64]]], %{{.*}}[%[[C0]]], %[[N2]], %[[N1]], %[[N1]], %[[N0]]
func.func @partitioned_zn(%m: !l1, %u: !ub) attributes {velkir.device} {
  %as = velkir.make_shape() : <(64, 2)>
  %t = velkir.make_partition_tiler %as : <(64, 2)> -> !part
  %one = arith.constant 1 : i64
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %one) : !l1, !ub
  return
}

// -----

// nz_fold_n_to_m: the 16-row source holds part 1 (32 columns) as two
// column halves; they land at columns 32..63 of rows 0..15 (offset
// (32 / 16) x 512) and rows 16..31 (16 rows x 16 further).

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>

// CHECK-LABEL: func.func @nz_fold
// CHECK-DAG:   %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG:   %[[C512:.*]] = arith.constant 512 : index
// CHECK-DAG:   %[[C1024:.*]] = arith.constant 1024 : index
// CHECK-DAG:   %[[C1280:.*]] = arith.constant 1280 : index
// CHECK-DAG:   %[[N2:.*]] = arith.constant 2 : i32
// CHECK-DAG:   %[[N16:.*]] = arith.constant 16 : i32
// CHECK-DAG:   %[[N0:.*]] = arith.constant 0 : i32
// CHECK:       orvvec.copy_ub2l1_strided %{{.*}}[%[[C1024]]], %{{.*}}[%[[C0]]], %[[N2]], %[[N16]], %[[N0]], %[[N16]]
// CHECK:       orvvec.copy_ub2l1_strided %{{.*}}[%[[C1280]]], %{{.*}}[%[[C512]]], %[[N2]], %[[N16]], %[[N0]], %[[N16]]
// CHECK-NOT:   orvvec.copy_ub2l1
func.func @nz_fold(%m: !l1, %u: !ub) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  %one = arith.constant 1 : i64
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %one) {layout_transform = 1 : i32} : !l1, !ub
  return
}
