// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// A 16 x 16 f16 GM tile into two UB tiles 512 elements apart: one burst of
// 512 bytes, repeated twice, 1024 bytes apart.

!ub = !velkir.tensor<<ub, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!ubt = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "ub_two"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 512 : i32}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[REP:.*]] = "arith.constant"() <{value = 2 : i32}>
// CHECK-DAG:   %[[STR:.*]] = "arith.constant"() <{value = 1024 : i64}>
// CHECK-DAG:   %[[X:.*]] = "memref.alloc"() <{{.*}}> {velkir.arg_index = 0 : i64} : () -> memref<256xf16>
// CHECK-DAG:   %[[U:.*]] = "memref.alloc"() <{{.*}}> : () -> memref<1024xf16, 1>
// CHECK:       "orvvec.copy_gm2ub_loop"(%[[U]], %[[C0]], %[[X]], %[[C0]], %arg2, %[[ONE]], %[[LEN]], %[[Z64]], %[[Z32]], %[[Z32]], %[[Z32]], %[[REP]], %[[STR]])
// CHECK-NOT:   "velkir.
// CHECK:       "func.return"
func.func @ub_two(%x: !gm, %u: !ub, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %v0 = velkir.local_slice %u, %t : !ub, <(16, 16)>
  %v1 = velkir.local_slice %u, %t {offset_bytes = 1024 : i64} : !ub, <(16, 16)>
  velkir.multi_dst_copy[%v0, %v1], %x l2_cache_ctl %c : !ubt, !ubt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// Three equally spaced destinations, the first at 256 elements from the
// root: repeat 3, stride 512 bytes. One destination: repeat 1, stride 0.

!ub = !velkir.tensor<<ub, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!ubt = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "ub_three_and_one"
// CHECK-DAG:   %[[C256:.*]] = "arith.constant"() <{value = 256 : index}>
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[REP3:.*]] = "arith.constant"() <{value = 3 : i32}>
// CHECK-DAG:   %[[STR:.*]] = "arith.constant"() <{value = 512 : i64}>
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK:       "orvvec.copy_gm2ub_loop"(%{{.*}}, %[[C256]], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[REP3]], %[[STR]])
// CHECK:       "orvvec.copy_gm2ub_loop"(%{{.*}}, %[[C0]], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[ONE]], %[[Z64]])
func.func @ub_three_and_one(%x: !gm, %u: !ub, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %v0 = velkir.local_slice %u, %t {offset_bytes = 512 : i64} : !ub, <(16, 16)>
  %v1 = velkir.local_slice %u, %t {offset_bytes = 1024 : i64} : !ub, <(16, 16)>
  %v2 = velkir.local_slice %u, %t {offset_bytes = 1536 : i64} : !ub, <(16, 16)>
  velkir.multi_dst_copy[%v0, %v1, %v2], %x l2_cache_ctl %c : !ubt, !ubt, !ubt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  %w = velkir.local_slice %u, %t : !ub, <(16, 16)>
  velkir.multi_dst_copy[%w], %x l2_cache_ctl %c : !ubt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// ND tiles in L1: the cube unit's burst loop, destination pitch and paddings
// zero.

!l1 = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!l1t = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "l1_nd"
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 512 : i32}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[REP:.*]] = "arith.constant"() <{value = 2 : i32}>
// CHECK-DAG:   %[[STR:.*]] = "arith.constant"() <{value = 1024 : i64}>
// CHECK:       "orvcube.copy_gm2l1_burst_loop"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %arg2, %[[ONE]], %[[LEN]], %[[Z64]], %[[Z32]], %[[Z32]], %[[Z32]], %[[Z32]], %[[REP]], %[[STR]])
func.func @l1_nd(%x: !gm, %d: !l1, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o2 = velkir.make_coord() : <(2, 0)>
  %v0 = velkir.tile_slice %d, %t, %o0 : !l1, <(16, 16)>, <(0, 0)>
  %v1 = velkir.tile_slice %d, %t, %o2 : !l1, <(16, 16)>, <(2, 0)>
  velkir.multi_dst_copy[%v0, %v1], %x l2_cache_ctl %c : !l1t, !l1t, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// NZ tiles: the two 16 x 16 row groups of a 32 x 16 NZ tile, one matrix
// each, every matrix read from the same GM tile; matrices 16 blocks apart,
// column stripes 32 blocks apart.

!nz = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!nzt = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "l1_nz"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[E16:.*]] = "arith.constant"() <{value = 16 : i32}>
// CHECK-DAG:   %[[RP:.*]] = "arith.constant"() <{value = 32 : i64}>
// CHECK-DAG:   %[[REP:.*]] = "arith.constant"() <{value = 2 : i32}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[MS:.*]] = "arith.constant"() <{value = 16 : i64}>
// CHECK-DAG:   %[[CS:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK:       "orvcube.copy_gm2l1"(%{{.*}}, %[[C0]], %{{.*}}, %[[C0]], %arg2, %[[E16]], %[[E16]], %[[RP]], %[[REP]], %[[Z64]], %[[MS]], %[[CS]])
// CHECK-SAME:    nd2nz = true
func.func @l1_nz(%x: !gm, %d: !nz, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o1 = velkir.make_coord() : <(1, 0)>
  %v0 = velkir.tile_slice %d, %t, %o0 : !nz, <(16, 16)>, <(0, 0)>
  %v1 = velkir.tile_slice %d, %t, %o1 : !nz, <(16, 16)>, <(1, 0)>
  velkir.multi_dst_copy[%v0, %v1], %x l2_cache_ctl %c : !nzt, !nzt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}
