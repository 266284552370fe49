// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// Two 64-element tiles at offsets 0 and 64 of one GM vector fill a UB vector
// of 128: both sides are contiguous, so the copy is one burst of 256 bytes.

!gm = !velkir.tensor<<gm, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "gm_to_ub_one_burst"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 256 : i32}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[X:.*]] = "memref.alloc"() <{{.*}}> {velkir.arg_index = 1 : i64} : () -> memref<128xf16>
// CHECK-DAG:   %[[U:.*]] = "memref.alloc"() <{{.*}}> : () -> memref<128xf16, 1>
// CHECK-NOT:   "scf.if"
// CHECK:       "orvvec.copy_gm2ub"(%[[U]], %[[C0]], %[[X]], %[[C0]], %arg2, %[[ONE]], %[[LEN]], %[[Z64]], %[[LEN]], %[[Z32]], %[[Z32]])
// CHECK-NOT:   "velkir.
// CHECK:       "func.return"
func.func @gm_to_ub_one_burst(%u: !ub, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(64)>
  %o0 = velkir.make_coord() : <(0)>
  %o1 = velkir.make_coord() : <(1)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(64)>, <(0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(64)>, <(1)>
  velkir.multi_src_copy %u, [%v0, %v1] l2_cache_ctl %c : !ub, !gmt, !gmt
  return
}

// -----

// Rows of 3 f32 (12 bytes) from GM rows of pitch 8 into UB rows of pitch 8:
// four bursts, each padded by 5 elements up to the next 32-byte block.

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(2, 3)>, <(8, 1)>>, <<(2, 3)>, <(8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(4, 3)>, <(8, 1)>>, <<(4, 3)>, <(8, 1)>>, identity>

// CHECK-LABEL: sym_name = "gm_to_ub_padded_rows"
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 4 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 12 : i32}>
// CHECK-DAG:   %[[SP:.*]] = "arith.constant"() <{value = 32 : i64}>
// CHECK-DAG:   %[[DP:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK-DAG:   %[[PAD:.*]] = "arith.constant"() <{value = 5 : i32}>
// CHECK:       "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %arg2, %[[CNT]], %[[LEN]], %[[SP]], %[[DP]], %[[Z32]], %[[PAD]])
func.func @gm_to_ub_padded_rows(%u: !ub, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(2, 3)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o1 = velkir.make_coord() : <(1, 0)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(2, 3)>, <(0, 0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(2, 3)>, <(1, 0)>
  velkir.multi_src_copy %u, [%v0, %v1] l2_cache_ctl %c : !ub, !gmt, !gmt
  return
}

// -----

// Two 4 x 16 f16 windows of a GM matrix of pitch 32 into a packed ND L1
// tile: eight bursts of 32 bytes, source pitch 64 bytes, destination pitch
// 32 bytes.

!gm = !velkir.tensor<<gm, f16>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(4, 16)>, <(32, 1)>>, <<(4, 16)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "gm_to_l1_bursts"
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 8 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK-DAG:   %[[SP:.*]] = "arith.constant"() <{value = 64 : i64}>
// CHECK:       "orvcube.copy_gm2l1_burst"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %arg2, %[[CNT]], %[[LEN]], %[[SP]], %[[LEN]], %[[Z32]], %[[Z32]], %[[Z32]])
// CHECK-NOT:   "velkir.multi_src_copy"
func.func @gm_to_l1_bursts(%d: !l1, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(4, 16)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o1 = velkir.make_coord() : <(1, 0)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(4, 16)>, <(0, 0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(4, 16)>, <(1, 0)>
  velkir.multi_src_copy %d, [%v0, %v1] l2_cache_ctl %c : !l1, !gmt, !gmt
  return
}

// -----

// ND2NZ: two 16 x 32 f16 GM matrices 512 elements apart form one stream of
// 32 rows of pitch 32 (64 bytes); the NZ root's column stripes are 512
// elements (32 blocks) apart.

!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: sym_name = "nd2nz_row_stream"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[E32:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[RP:.*]] = "arith.constant"() <{value = 64 : i64}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[L1:.*]] = "memref.alloc"() <{{.*}}> : () -> memref<1024xf16, 2>
// CHECK-DAG:   %[[GM:.*]] = "memref.alloc"() <{{.*}}> {velkir.arg_index = 1 : i64} : () -> memref<1024xf16>
// CHECK-NOT:   "scf.if"
// CHECK:       "orvcube.copy_gm2l1"(%[[L1]], %[[C0]], %[[GM]], %[[C0]], %arg2, %[[E32]], %[[E32]], %[[RP]], %[[ONE]], %[[Z64]], %[[Z64]], %[[E32]])
// CHECK-SAME:    <{dn2nz = false, dst_n_stride = 1 : i32, dst_stride = 0 : i32, k_start = 0 : i32, m_start = 0 : i32, mx_scale = false, nd2nz = true, smallc0_en = false}>
func.func @nd2nz_row_stream(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o1 = velkir.make_coord() : <(1, 0)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(16, 32)>, <(0, 0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(16, 32)>, <(1, 0)>
  velkir.multi_src_copy %d, [%v0, %v1] l2_cache_ctl %c : !nz, !gmt, !gmt
  return
}

// -----

// ND2NZ: two 16 x 32 matrices 1024 elements apart are not one row stream:
// each becomes one matrix of 16 rows, 2048 bytes apart in GM and 16 rows
// apart in the NZ tile.

!gm = !velkir.tensor<<gm, f16>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: sym_name = "nd2nz_matrix_per_source"
// CHECK-DAG:   %[[E16:.*]] = "arith.constant"() <{value = 16 : i32}>
// CHECK-DAG:   %[[E32:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK-DAG:   %[[RP:.*]] = "arith.constant"() <{value = 64 : i64}>
// CHECK-DAG:   %[[TWO:.*]] = "arith.constant"() <{value = 2 : i32}>
// CHECK-DAG:   %[[SMS:.*]] = "arith.constant"() <{value = 2048 : i64}>
// CHECK-DAG:   %[[DMS:.*]] = "arith.constant"() <{value = 16 : i64}>
// CHECK:       "orvcube.copy_gm2l1"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %arg2, %[[E16]], %[[E32]], %[[RP]], %[[TWO]], %[[SMS]], %[[DMS]], %[[E32]])
func.func @nd2nz_matrix_per_source(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o2 = velkir.make_coord() : <(2, 0)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(16, 32)>, <(0, 0)>
  %v1 = velkir.tile_slice %x, %t, %o2 : !gm, <(16, 32)>, <(2, 0)>
  velkir.multi_src_copy %d, [%v0, %v1] l2_cache_ctl %c : !nz, !gmt, !gmt
  return
}

// -----

// Batched ND2NZ: two 16 x 32 matrices fill the two batches of a
// (2, 16, 32) NZ tile; the batches are 512 elements (32 blocks) apart and
// the column stripes 256 elements (16 blocks).

!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(2, 16, 32)>, <(512, 32, 1)>>, <<(2, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: sym_name = "nd2nz_batched"
// CHECK-DAG:   %[[E16:.*]] = "arith.constant"() <{value = 16 : i32}>
// CHECK-DAG:   %[[E32:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK-DAG:   %[[RP:.*]] = "arith.constant"() <{value = 64 : i64}>
// CHECK-DAG:   %[[TWO:.*]] = "arith.constant"() <{value = 2 : i32}>
// CHECK-DAG:   %[[SMS:.*]] = "arith.constant"() <{value = 1024 : i64}>
// CHECK-DAG:   %[[DMS:.*]] = "arith.constant"() <{value = 32 : i64}>
// CHECK:       "orvcube.copy_gm2l1"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %arg2, %[[E16]], %[[E32]], %[[RP]], %[[TWO]], %[[SMS]], %[[DMS]], %[[E16]])
func.func @nd2nz_batched(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o1 = velkir.make_coord() : <(1, 0)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(16, 32)>, <(0, 0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(16, 32)>, <(1, 0)>
  velkir.multi_src_copy %d, [%v0, %v1] l2_cache_ctl %c : !nz, !gmt, !gmt
  return
}

// -----

// UB to L1: four rows of 16 f16 (one block) from UB rows of pitch 32 into
// packed L1 rows: source gap one block, destination gap none.

!ub = !velkir.tensor<<ub, f16>, <<(4, 16)>, <(32, 1)>>, <<(4, 16)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "ub_to_l1_strided"
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 4 : i32}>
// CHECK:       "orvvec.copy_ub2l1_strided"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[CNT]], %[[ONE]], %[[ONE]], %[[Z32]])
func.func @ub_to_l1_strided(%d: !l1, %u: !ub) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  velkir.multi_src_copy %d, [%u] l2_cache_ctl %c : !l1, !ub
  return
}

// -----

// A source size that is not provably positive puts the copy under a guard.

!gm = !velkir.tensor<<gm, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "guarded"
// CHECK:       %[[N:.*]] = "arith.muli"
// CHECK:       %[[NZ:.*]] = "arith.cmpi"(%[[N]], %{{.*}}) <{predicate = 8 : i64}>
// CHECK-NEXT:  "scf.if"(%[[NZ]]) ({
// CHECK-NEXT:    "orvvec.copy_gm2ub"
func.func @guarded(%u: !ub, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(64, 16)>
  %o = velkir.make_coord() : <(1, 0)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(64, 16)>, <(1, 0)>
  velkir.multi_src_copy %u, [%v] l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// A combined source size of constant 0: the copy is erased and nothing is
// built for it.

!ub = !velkir.tensor<<ub, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!gmd = !velkir.tensor<<gm, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "empty"
// CHECK-NOT:   "memref.alloc"
// CHECK-NOT:   "orvvec.copy
// CHECK-NOT:   "orvcube.copy
// CHECK-NOT:   "velkir.
// CHECK:       "func.return"
func.func @empty(%d: !ub, %a: i64) attributes {velkir.device} {
  %z = arith.constant 0 : i64
  %s = velkir.make_shape(%z) : <(-1)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(-1)>, <(1)> -> <<(-1)>, <(1)>>
  %p = velkir.make_pointer %a : <gm, f16>
  %g = velkir.make_memref %p, %l : <gm, f16>, <<(-1)>, <(1)>> -> !gmd
  %c = arith.constant 0 : i32
  velkir.multi_src_copy %d, [%g, %g] l2_cache_ctl %c : !ub, !gmd, !gmd
  return
}
