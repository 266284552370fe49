// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// The road kernel: a whole GM vector into UB and back, one flat burst each.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "road"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 256 : i32}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[X:.*]] = "memref.alloc"() <{{.*}}> {velkir.arg_index = 0 : i64} : () -> memref<64xf32>
// CHECK-DAG:   %[[Z:.*]] = "memref.alloc"() <{{.*}}> {velkir.arg_index = 1 : i64} : () -> memref<64xf32>
// CHECK-DAG:   %[[U:.*]] = "memref.alloc"() <{{.*}}> {velkir.byte_offset = 0 : i64} : () -> memref<64xf32, 1>
// CHECK-DAG:   "orvvec.set_copy_pad_val"(%[[Z32]])
// CHECK:       "orvvec.copy_gm2ub"(%[[U]], %[[C0]], %[[X]], %[[C0]], %[[Z32]], %[[ONE]], %[[LEN]], %[[Z64]], %[[LEN]], %[[Z32]], %[[Z32]])
// CHECK-NEXT:  "orvvec.copy_ub2gm"(%[[Z]], %[[C0]], %[[U]], %[[C0]], %[[Z32]], %[[ONE]], %[[LEN]], %[[Z64]], %[[LEN]]) <{atomic_add = false}>
// CHECK-NOT:   "scf.if"
// CHECK-NOT:   "velkir.
// CHECK:       "func.return"
func.func @road(%x: !gm, %z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %u l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// A GM view with dynamic leaves is dense when its row stride is the row
// extent itself: one burst of n x m x 4 bytes. With a row pitch k of its
// own, or as a kernel argument whose strides nothing ties to its extents,
// it moves by its strides: n bursts of m x 4 bytes, k x 4 (or the
// argument's own row stride x 4) bytes apart. The run-time extents are
// clipped to the 64 elements of the UB tensor: at most 256 bytes, rows of
// at most 64 elements, and no more rows than fit. Each copy runs only when
// its count and length are above 0: an extent of 0 issues nothing.

!gmd = !velkir.tensor<<gm, f32>, <<(-1, -1)>, <(-1, 1)>>, <<(-1, -1)>, <(-1, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "dynamic_strides"
// CHECK:       ^bb0(%[[A:.*]]: i64, %[[N:.*]]: i64, %[[M:.*]]: i64, %[[K:.*]]: i64, %[[X:.*]]: !gm_f32_tensor):
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[C4:.*]] = "arith.constant"() <{value = 4 : index}>
// CHECK-DAG:   %[[C64:.*]] = "arith.constant"() <{value = 64 : index}>
// CHECK-DAG:   %[[C256:.*]] = "arith.constant"() <{value = 256 : index}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[XA:.*]] = "memref.alloc"() <{{.*}}> {velkir.arg_index = 4 : i64}
// CHECK:       %[[NI:.*]] = "arith.index_cast"(%[[N]])
// CHECK-NEXT:  %[[MI:.*]] = "arith.index_cast"(%[[M]])
// CHECK-NEXT:  %[[NB:.*]] = "arith.muli"(%[[NI]], %[[C4]])
// CHECK-NEXT:  %[[BYTES:.*]] = "arith.muli"(%[[NB]], %[[MI]])
// CHECK-NEXT:  %[[CLIP:.*]] = "arith.minui"(%[[BYTES]], %[[C256]])
// CHECK-NEXT:  %[[LEN:.*]] = "arith.index_cast"(%[[CLIP]]) : (index) -> i32
// CHECK-NEXT:  %[[LENG:.*]] = "arith.cmpi"(%[[LEN]], %{{.*}}) <{predicate = 8 : i64}>
// CHECK-NEXT:  "scf.if"(%[[LENG]]) ({
// CHECK-NEXT:  "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[ONE]], %[[LEN]], %[[Z64]], %[[LEN]],
// CHECK:       %[[KI:.*]] = "arith.index_cast"(%[[K]])
// CHECK:       %[[MC:.*]] = "arith.minui"(%[[MI2:.*]], %[[C64]])
// CHECK:       %[[RC:.*]] = "arith.divui"(%[[C64]], %{{.*}})
// CHECK-NEXT:  %[[NC:.*]] = "arith.minui"(%{{.*}}, %[[RC]])
// CHECK-NEXT:  %[[CNT:.*]] = "arith.index_cast"(%[[NC]]) : (index) -> i32
// CHECK-NEXT:  %[[ROW:.*]] = "arith.muli"(%[[MC]], %[[C4]])
// CHECK-NEXT:  %[[RLEN:.*]] = "arith.index_cast"(%[[ROW]]) : (index) -> i32
// CHECK-NEXT:  %[[PITCH:.*]] = "arith.muli"(%[[KI]], %[[C4]])
// CHECK-NEXT:  %[[GS:.*]] = "arith.index_cast"(%[[PITCH]]) : (index) -> i64
// CHECK-NEXT:  %[[CNTG:.*]] = "arith.cmpi"(%[[CNT]], %{{.*}}) <{predicate = 8 : i64}>
// CHECK-NEXT:  %[[RLENG:.*]] = "arith.cmpi"(%[[RLEN]], %{{.*}}) <{predicate = 8 : i64}>
// CHECK-NEXT:  %[[KG:.*]] = "arith.andi"(%[[CNTG]], %[[RLENG]])
// CHECK-NEXT:  "scf.if"(%[[KG]]) ({
// CHECK-NEXT:  "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[CNT]], %[[RLEN]], %[[GS]], %[[RLEN]],
// CHECK:       %[[STRIDES:.*]] = "velkir.extract_stride"
// CHECK-NEXT:  %[[S0:.*]] = "velkir.extract_dim"(%[[STRIDES]]) <{index = 0 : i64}>
// CHECK-NEXT:  %[[S0I:.*]] = "arith.index_cast"(%[[S0]])
// CHECK:       %[[APITCH:.*]] = "arith.muli"(%[[S0I]], %[[C4]])
// CHECK-NEXT:  %[[AGS:.*]] = "arith.index_cast"(%[[APITCH]]) : (index) -> i64
// CHECK-NEXT:  "arith.cmpi"
// CHECK-NEXT:  "arith.cmpi"
// CHECK-NEXT:  %[[AG:.*]] = "arith.andi"
// CHECK-NEXT:  "scf.if"(%[[AG]]) ({
// CHECK-NEXT:  "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %[[XA]], %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[AGS]],
func.func @dynamic_strides(%a: i64, %n: i64, %m: i64, %k: i64, %x: !gmd) attributes {velkir.device} {
  %z = arith.constant 0 : i64
  %s0 = velkir.make_shape() : <(64)>
  %st0 = velkir.make_stride() : <(1)>
  %l0 = velkir.make_layout %s0, %st0 : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %pu = velkir.make_pointer %z : <ub, f32>
  %u = velkir.make_memref %pu, %l0 : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %s = velkir.make_shape(%n, %m) : <(-1, -1)>
  %st = velkir.make_stride(%m) : <(-1, 1)>
  %l = velkir.make_layout %s, %st : <(-1, -1)>, <(-1, 1)> -> <<(-1, -1)>, <(-1, 1)>>
  %p = velkir.make_pointer %a : <gm, f32>
  %g = velkir.make_memref %p, %l : <gm, f32>, <<(-1, -1)>, <(-1, 1)>> -> !gmd
  %stk = velkir.make_stride(%k) : <(-1, 1)>
  %lk = velkir.make_layout %s, %stk : <(-1, -1)>, <(-1, 1)> -> <<(-1, -1)>, <(-1, 1)>>
  %gk = velkir.make_memref %p, %lk : <gm, f32>, <<(-1, -1)>, <(-1, 1)>> -> !gmd
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gmd
  velkir.dma_gm2ub %u, %gk l2_cache_ctl %c : !ub, !gmd
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gmd
  return
}

// -----

// Fast path: a 4 x 10 tile of a GM matrix into compact UB rows of pitch 16
// (32 bytes): rows are padded to the 16-element aligned pitch.

!gm = !velkir.tensor<<gm, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(4, 10)>, <(64, 1)>>, <<(4, 10)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(4, 10)>, <(16, 1)>>, <<(4, 10)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "fast_pitch16"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 4 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 20 : i32}>
// CHECK-DAG:   %[[GS:.*]] = "arith.constant"() <{value = 128 : i64}>
// CHECK-DAG:   %[[US:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK-DAG:   %[[RP:.*]] = "arith.constant"() <{value = 6 : i32}>
// CHECK:       "orvvec.copy_gm2ub"(%{{.*}}, %[[C0]], %{{.*}}, %[[C0]], %[[Z32]], %[[CNT]], %[[LEN]], %[[GS]], %[[US]], %[[Z32]], %[[RP]])
func.func @fast_pitch16(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4, 10)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(4, 10)>, <(16, 1)> -> <<(4, 10)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l {velkir.buffer.carried_compact} : <ub, f16>, <<(4, 10)>, <(16, 1)>> -> !ub
  %t = velkir.make_tile() : <(4, 10)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(4, 10)>, <(0, 0)>
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmt
  return
}

// -----

// With pitch 12 the aligned pitch 16 does not fit: no padding, UB stride 24.

!gm = !velkir.tensor<<gm, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(4, 10)>, <(64, 1)>>, <<(4, 10)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(4, 10)>, <(12, 1)>>, <<(4, 10)>, <(12, 1)>>, identity>

// CHECK-LABEL: sym_name = "fast_pitch12"
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[US:.*]] = "arith.constant"() <{value = 24 : i32}>
// CHECK:       "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[US]], %[[Z32]], %[[Z32]])
func.func @fast_pitch12(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4, 10)>
  %st = velkir.make_stride() : <(12, 1)>
  %l = velkir.make_layout %s, %st : <(4, 10)>, <(12, 1)> -> <<(4, 10)>, <(12, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l {velkir.buffer.carried_compact} : <ub, f16>, <<(4, 10)>, <(12, 1)>> -> !ub
  %t = velkir.make_tile() : <(4, 10)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(4, 10)>, <(0, 0)>
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmt
  return
}

// -----

// The same rows into a UB buffer with padded rows of pitch 16 that is not
// compact: each row lands one destination row (32 bytes) further, not
// packed behind the previous one.

!gm = !velkir.tensor<<gm, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(4, 10)>, <(64, 1)>>, <<(4, 10)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(4, 10)>, <(16, 1)>>, <<(4, 10)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "fast_padded_rows"
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 4 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 20 : i32}>
// CHECK-DAG:   %[[GS:.*]] = "arith.constant"() <{value = 128 : i64}>
// CHECK-DAG:   %[[US:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK:       "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[Z32]], %[[CNT]], %[[LEN]], %[[GS]], %[[US]], %[[Z32]], %[[Z32]])
func.func @fast_padded_rows(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4, 10)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(4, 10)>, <(16, 1)> -> <<(4, 10)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(4, 10)>, <(16, 1)>> -> !ub
  %t = velkir.make_tile() : <(4, 10)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(4, 10)>, <(0, 0)>
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmt
  return
}

// -----

// NDDMA of rank 3: slot 0 is the innermost axis, each padding value stays
// with its axis, unused slots loop once with stride 0. An axis holds its
// left padding, its extent and its right padding, so each static extent is
// held to what the run-time padding leaves of the destination's axis (0
// when the padding takes it all), and the copy runs only when every held
// extent is positive.

!gm = !velkir.tensor<<gm, f16>, <<(2, 3, 4)>, <(12, 4, 1)>>, <<(2, 3, 4)>, <(12, 4, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 3, 4)>, <(12, 4, 1)>>, <<(2, 3, 4)>, <(12, 4, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>

// CHECK-LABEL: sym_name = "nddma"
// CHECK:       ^bb0(%{{.*}}, %{{.*}}, %[[PA:.*]]: i32, %[[PB:.*]]: i32, %[[PC:.*]]: i32):
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[N1:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[S1:.*]] = "arith.constant"() <{value = 1 : i64}>
// CHECK-DAG:   %[[S4:.*]] = "arith.constant"() <{value = 4 : i64}>
// CHECK-DAG:   %[[S12:.*]] = "arith.constant"() <{value = 12 : i64}>
// CHECK-DAG:   %[[S0:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK-DAG:   %[[X0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[X2:.*]] = "arith.constant"() <{value = 2 : index}>
// CHECK:       %[[A:.*]] = "arith.index_castui"(%[[PA]])
// CHECK:       %[[OVER:.*]] = "arith.cmpi"(%[[A]], %[[X2]]) <{predicate = 8 : i64}>
// CHECK:       %[[REST:.*]] = "arith.subi"(%[[X2]], %[[A]])
// CHECK:       %[[ROOM:.*]] = "arith.select"(%[[OVER]], %[[X0]], %[[REST]])
// CHECK:       "arith.minui"(%[[ROOM]], %[[X2]])
// CHECK:       "arith.index_castui"(%[[PB]])
// CHECK:       "arith.index_castui"(%[[PC]])
// CHECK:       "scf.if"
// CHECK:       "orvvec.copy_gm2ub_nddma"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[Z32]], %{{.*}}, %{{.*}}, %{{.*}}, %[[N1]], %[[N1]], %[[S1]], %[[S4]], %[[S12]], %[[S0]], %[[S0]], %[[S1]], %[[S4]], %[[S12]], %[[S0]], %[[S0]], %[[PC]], %[[PB]], %[[PA]], %[[Z32]], %[[Z32]], %[[Z32]], %[[Z32]], %[[Z32]], %[[Z32]], %[[Z32]], %[[Z32]])
// CHECK-SAME:    <{nearest = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 1>}>
func.func @nddma(%x: !gm, %e: !nd, %pa: i32, %pb: i32, %pc: i32) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 3, 4)>
  %st = velkir.make_stride() : <(12, 4, 1)>
  %l = velkir.make_layout %s, %st : <(2, 3, 4)>, <(12, 4, 1)> -> <<(2, 3, 4)>, <(12, 4, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 3, 4)>, <(12, 4, 1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c left_padding(%pa, %pb, %pc) : !ub, !gm
  return
}

// -----

// UB->GM packed reshape: 128 packed f32 into a packed 4 x 32 tile fit one
// burst of 512 bytes.

!gm = !velkir.tensor<<gm, f32>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(4, 32)>, <(32, 1)>>, <<(4, 32)>, <(32, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "packed_reshape"
// CHECK-DAG:   %[[ONE:.*]] = "arith.constant"() <{value = 1 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 512 : i32}>
// CHECK-DAG:   %[[Z64:.*]] = "arith.constant"() <{value = 0 : i64}>
// CHECK:       "orvvec.copy_ub2gm"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[ONE]], %[[LEN]], %[[Z64]], %[[LEN]]) <{atomic_add = false}>
func.func @packed_reshape(%z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(128)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(128)>, <(1)> -> <<(128)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(128)>, <(1)>> -> !ub
  %t = velkir.make_tile() : <(4, 32)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %z, %t, %o : !gm, <(4, 32)>, <(0, 0)>
  %c = arith.constant 0 : i32
  velkir.dma_ub2gm %v, %u l2_cache_ctl %c : !gmt, !ub
  return
}

// -----

// The same tile of a wider GM matrix is not packed in GM: one burst per
// row, the packed source read at the burst length.

!gm = !velkir.tensor<<gm, f32>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(4, 32)>, <(64, 1)>>, <<(4, 32)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "strided_tile"
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 4 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 128 : i32}>
// CHECK-DAG:   %[[GS:.*]] = "arith.constant"() <{value = 256 : i64}>
// CHECK-DAG:   %[[AT:.*]] = "arith.constant"() <{value = true}>
// CHECK:       "orvvec.copy_ub2gm"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[CNT]], %[[LEN]], %[[GS]], %[[LEN]], %[[AT]]) <{atomic_add = true}>
func.func @strided_tile(%z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(128)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(128)>, <(1)> -> <<(128)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(128)>, <(1)>> -> !ub
  %t = velkir.make_tile() : <(4, 32)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %z, %t, %o : !gm, <(4, 32)>, <(0, 0)>
  %c = arith.constant 0 : i32
  %f = arith.constant true
  velkir.dma_ub2gm %v, %u atomic_add(%f) l2_cache_ctl %c {atomic_add = true} : !gmt, !ub
  return
}

// -----

// Padded UB rows are moved one burst per row, never as one burst that
// would carry the padding into GM.

!gm = !velkir.tensor<<gm, f16>, <<(8, 10)>, <(10, 1)>>, <<(8, 10)>, <(10, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(8, 10)>, <(16, 1)>>, <<(8, 10)>, <(16, 1)>>, identity>

// CHECK-LABEL: sym_name = "padded_rows"
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 8 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 20 : i32}>
// CHECK-DAG:   %[[GS:.*]] = "arith.constant"() <{value = 20 : i64}>
// CHECK-DAG:   %[[US:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK:       "orvvec.copy_ub2gm"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[CNT]], %[[LEN]], %[[GS]], %[[US]])
// CHECK:       "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[CNT]], %[[LEN]], %[[GS]], %[[US]],
func.func @padded_rows(%z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 10)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 10)>, <(16, 1)> -> <<(8, 10)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(8, 10)>, <(16, 1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_ub2gm %z, %u l2_cache_ctl %c : !gm, !ub
  velkir.dma_gm2ub %u, %z l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// Multidimensional path: a permuted GM view into a UB tile at row 1 of its
// allocation; the UB offset starts at the tile (48 elements), one loop over
// the outer axis.

!gm = !velkir.tensor<<gm, f16>, <<(3, 2, 8)>, <(16, 8, 1)>>, <<(3, 2, 8)>, <(16, 8, 1)>>, identity>
!gmp = !velkir.tensor<<gm, f16>, <<(2, 3, 8)>, <(8, 16, 1)>>, <<(2, 3, 8)>, <(8, 16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(4, 3, 8)>, <(24, 8, 1)>>, <<(4, 3, 8)>, <(24, 8, 1)>>, identity>
!ubt = !velkir.tensor<<ub, f16>, <<(2, 3, 8)>, <(24, 8, 1)>>, <<(2, 3, 8)>, <(24, 8, 1)>>, identity>

// CHECK-LABEL: sym_name = "multidim"
// CHECK-DAG:   %[[C0:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-DAG:   %[[C1:.*]] = "arith.constant"() <{value = 1 : index}>
// CHECK-DAG:   %[[C2:.*]] = "arith.constant"() <{value = 2 : index}>
// CHECK-DAG:   %[[C8:.*]] = "arith.constant"() <{value = 8 : index}>
// CHECK-DAG:   %[[C24:.*]] = "arith.constant"() <{value = 24 : index}>
// CHECK-DAG:   %[[C48:.*]] = "arith.constant"() <{value = 48 : index}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 3 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 16 : i32}>
// CHECK-DAG:   %[[GS:.*]] = "arith.constant"() <{value = 32 : i64}>
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK:       "scf.for"(%[[C0]], %[[C2]], %[[C1]]) ({
// CHECK-NEXT:  ^bb0(%[[I:.*]]: index):
// CHECK-NEXT:    %[[GO:.*]] = "arith.muli"(%[[I]], %[[C8]])
// CHECK-NEXT:    %[[R:.*]] = "arith.muli"(%[[I]], %[[C24]])
// CHECK-NEXT:    %[[UO:.*]] = "arith.addi"(%[[R]], %[[C48]])
// CHECK-NEXT:    "orvvec.copy_gm2ub"(%{{.*}}, %[[UO]], %{{.*}}, %[[GO]], %[[Z32]], %[[CNT]], %[[LEN]], %[[GS]], %[[LEN]], %[[Z32]], %[[Z32]])
// CHECK-NOT:   "scf.for"
func.func @multidim(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4, 3, 8)>
  %st = velkir.make_stride() : <(24, 8, 1)>
  %l = velkir.make_layout %s, %st : <(4, 3, 8)>, <(24, 8, 1)> -> <<(4, 3, 8)>, <(24, 8, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(4, 3, 8)>, <(24, 8, 1)>> -> !ub
  %t = velkir.make_tile() : <(2, 3, 8)>
  %o = velkir.make_coord() : <(1, 0, 0)>
  %w = velkir.tile_slice %u, %t, %o : !ub, <(2, 3, 8)>, <(1, 0, 0)>
  %v = velkir.permute_view %x dims = [1, 0, 2] : !gm
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %w, %v l2_cache_ctl %c : !ubt, !gmp
  return
}

// -----

// A partitioned copy moves one part along axis 1: part 1 of an extent of 70
// starts at 48 and spans 22 columns; a run-time part id guards the copy on
// its possibly empty length (an i32 compared with an i32 zero). Part row r
// lands in UB row r, 96 bytes apart whatever the part's length: the pitch
// the partitioned UB->GM copy reads it back at.

!gm = !velkir.tensor<<gm, f16>, <<(16, 70)>, <(70, 1)>>, <<(16, 70)>, <(70, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 96], axis = 1, parts = 2, alignment = 1>

// CHECK-LABEL: sym_name = "partitioned"
// CHECK-DAG:   %[[C48:.*]] = "arith.constant"() <{value = 48 : index}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 16 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 44 : i32}>
// CHECK-DAG:   %[[GS:.*]] = "arith.constant"() <{value = 140 : i64}>
// CHECK-DAG:   %[[Z32:.*]] = "arith.constant"() <{value = 0 : i32}>
// CHECK-DAG:   %[[US:.*]] = "arith.constant"() <{value = 96 : i32}>
// CHECK:       "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %[[C48]], %{{.*}}, %[[CNT]], %[[LEN]], %[[GS]], %[[US]],
// CHECK:       %[[DLEN:.*]] = "arith.index_cast"(%{{.*}}) : (index) -> i32
// CHECK:       %[[G:.*]] = "arith.cmpi"(%[[DLEN]], %[[Z32]]) <{predicate = 8 : i64}> : (i32, i32) -> i1
// CHECK:       "scf.if"(%[[G]]) ({
// CHECK-NEXT:    "orvvec.copy_gm2ub"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %[[CNT]], %[[DLEN]], %[[GS]], %[[US]],
func.func @partitioned(%x: !gm, %i: i64) attributes {velkir.device} {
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
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %one) l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %i) l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// UB->GM multidimensional path from a UB source with padded rows: the
// source is read at its own strides (64 elements per outer step, rows 32
// bytes apart).

!gm = !velkir.tensor<<gm, f16>, <<(3, 2, 8)>, <(16, 8, 1)>>, <<(3, 2, 8)>, <(16, 8, 1)>>, identity>
!gmp = !velkir.tensor<<gm, f16>, <<(2, 3, 8)>, <(8, 16, 1)>>, <<(2, 3, 8)>, <(8, 16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 3, 8)>, <(64, 16, 1)>>, <<(2, 3, 8)>, <(64, 16, 1)>>, identity>

// CHECK-LABEL: sym_name = "multidim_own_strides"
// CHECK-DAG:   %[[C8:.*]] = "arith.constant"() <{value = 8 : index}>
// CHECK-DAG:   %[[C64:.*]] = "arith.constant"() <{value = 64 : index}>
// CHECK-DAG:   %[[CNT:.*]] = "arith.constant"() <{value = 3 : i32}>
// CHECK-DAG:   %[[LEN:.*]] = "arith.constant"() <{value = 16 : i32}>
// CHECK-DAG:   %[[GS:.*]] = "arith.constant"() <{value = 32 : i64}>
// CHECK-DAG:   %[[US:.*]] = "arith.constant"() <{value = 32 : i32}>
// CHECK:       "scf.for"
// CHECK-NEXT:  ^bb0(%[[I:.*]]: index):
// CHECK-NEXT:    %[[GO:.*]] = "arith.muli"(%[[I]], %[[C8]])
// CHECK-NEXT:    %[[UO:.*]] = "arith.muli"(%[[I]], %[[C64]])
// CHECK-NEXT:    "orvvec.copy_ub2gm"(%{{.*}}, %[[GO]], %{{.*}}, %[[UO]], %{{.*}}, %[[CNT]], %[[LEN]], %[[GS]], %[[US]])
func.func @multidim_own_strides(%z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 3, 8)>
  %st = velkir.make_stride() : <(64, 16, 1)>
  %l = velkir.make_layout %s, %st : <(2, 3, 8)>, <(64, 16, 1)> -> <<(2, 3, 8)>, <(64, 16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 3, 8)>, <(64, 16, 1)>> -> !ub
  %v = velkir.permute_view %z dims = [1, 0, 2] : !gm
  %c = arith.constant 0 : i32
  velkir.dma_ub2gm %v, %u l2_cache_ctl %c : !gmp, !ub
  return
}

// -----

// The nearest padding mode and an explicit pad value reach the NDDMA copy.

!gm = !velkir.tensor<<gm, f16>, <<(2, 3, 4)>, <(12, 4, 1)>>, <<(2, 3, 4)>, <(12, 4, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 3, 4)>, <(12, 4, 1)>>, <<(2, 3, 4)>, <(12, 4, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma, padding_mode = nearest>

// CHECK-LABEL: sym_name = "nddma_nearest"
// CHECK-DAG:   %[[H:.*]] = "arith.constant"() <{value = 1.000000e+00 : f16}>
// CHECK:       "orvvec.copy_gm2ub_nddma"({{.*}}, %[[H]]) <{nearest = true,
func.func @nddma_nearest(%x: !gm, %e: !nd) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 3, 4)>
  %st = velkir.make_stride() : <(12, 4, 1)>
  %l = velkir.make_layout %s, %st : <(2, 3, 4)>, <(12, 4, 1)> -> <<(2, 3, 4)>, <(12, 4, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 3, 4)>, <(12, 4, 1)>> -> !ub
  %c = arith.constant 0 : i32
  %h = arith.constant 1.0 : f16
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c pad_value(%h : f16) : !ub, !gm
  return
}
