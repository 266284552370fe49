// RUN: velkir-opt %s --split-input-file --verify-diagnostics --convert-velkir-to-orv

// A partition without part_id is the fixpipe dual-destination mode, whatever
// the layouts; with nz_fold_n_to_m the fold names its own requirement.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>
func.func @partition_without_part_id(%m: !l1, %u: !ub) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  // expected-error @+1 {{'velkir.dma_ub2l1' op a UB->L1 partition requires part_id (a partition without part_id is the L0C->UB dual-destination fixpipe mode)}}
  velkir.dma_ub2l1 %m, %u partition(%t : !part) : !l1, !ub
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>
func.func @fold_without_part_id(%m: !l1, %u: !ub) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  // expected-error @+1 {{'velkir.dma_ub2l1' op nz_fold_n_to_m requires an axis-1 partition with part_id}}
  velkir.dma_ub2l1 %m, %u partition(%t : !part) {layout_transform = 1 : i32} : !l1, !ub
  return
}

// -----

// A partitioned copy into ND L1 has no fractal columns to place.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>
func.func @partition_into_nd(%m: !l1, %u: !ub, %i: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  // expected-error @+1 {{'velkir.dma_ub2l1' op partitioned UB->L1 currently requires an NZ/ZN destination; convert ND UB to NZ before copying to L1}}
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %i) : !l1, !ub
  return
}

// -----

// Rows of 12 f16 are 24 bytes: not whole blocks. Both copies fail, but the
// kernel shows only the error of the one lowered first (the greedy driver
// starts with the last).

!ub = !velkir.tensor<<ub, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>
!ubv = !velkir.tensor<<ub, f16>, <<(4, 12)>, <(16, 1)>>, <<(4, 12)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(4, 12)>, <(12, 1)>>, <<(4, 12)>, <(12, 1)>>, identity>
func.func @unaligned_rows(%m: !l1, %u: !ub) attributes {velkir.device} {
  %t = velkir.make_tile() : <(4, 12)>
  %k = velkir.make_coord() : <(0, 0)>
  %uv = velkir.tile_slice %u, %t, %k : !ub, <(4, 12)>, <(0, 0)>
  velkir.dma_ub2l1 %m, %uv : !l1, !ubv
  // expected-error @+1 {{'velkir.dma_ub2l1' op strided Identity UB->L1 requires 32-byte aligned row length and pitches}}
  velkir.dma_ub2l1 %m, %uv : !l1, !ubv
  return
}

// -----

// Rows wider than the source pitch would overlap.

!ub = !velkir.tensor<<ub, f16>, <<(4, 32)>, <(16, 1)>>, <<(4, 32)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(4, 32)>, <(64, 1)>>, <<(4, 32)>, <(64, 1)>>, identity>
func.func @overlapping_rows(%m: !l1, %u: !ub) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.dma_ub2l1' op strided Identity UB->L1 requires non-overlapping row pitches}}
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

// A tile of a ZN buffer.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!l1v = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
func.func @tiled_zn(%m: !l1, %u: !ub) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %k = velkir.make_coord() : <(1, 0)>
  %mv = velkir.tile_slice %m, %t, %k : !l1, <(16, 32)>, <(1, 0)>
  // expected-error @+1 {{'velkir.dma_ub2l1' op tiled M/N UB->L1 currently requires an NZ destination}}
  velkir.dma_ub2l1 %mv, %u : !l1v, !ub
  return
}

// -----

// An untiled ZN copy moves whole buffers only.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
!ubv = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
func.func @partial_zn(%m: !l1, %u: !ub) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %k = velkir.make_coord() : <(1, 0)>
  %uv = velkir.tile_slice %u, %t, %k : !ub, <(16, 16)>, <(1, 0)>
  // expected-error @+1 {{'velkir.dma_ub2l1' op untiled ZN UB->L1 currently supports only full-buffer accesses}}
  velkir.dma_ub2l1 %m, %uv : !l1, !ubv
  return
}

// -----

// Packed 4-bit elements have no whole byte: refused before any block
// arithmetic divides by their size.

!ub = !velkir.tensor<<ub, !velkir.int4x2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
func.func @packed_int4(%m: !l1, %u: !ub) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.dma_ub2l1' op requires byte-addressable elements}}
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

// An NZ destination needs an NZ source, ZN or row-major alike: the
// verifier refuses it before any lowering, with the advice of mem_copy.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>
func.func @nz_from_zn(%m: !l1, %u: !ub) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.dma_ub2l1' op UB -> L1 into an NZ destination requires an ND2NZ source layout: the copy moves fractals unchanged and converts no ND layout (give the UB tensor the nd2nz layout map, or copy the ND data from GM, where nd2nz converts it)}}
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
func.func @nz_from_nd(%m: !l1, %u: !ub) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.dma_ub2l1' op UB -> L1 into an NZ destination requires an ND2NZ source layout}}
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

// ZN parts are row groups of MX scales: only M partitions of fp8_e8m0.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!part = !velkir.partition_tiler<[32, 32], axis = 0, parts = 2, alignment = 16>
func.func @zn_part_f16(%m: !l1, %u: !ub, %i: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 32)>
  %t = velkir.make_partition_tiler %as : <(32, 32)> -> !part
  // expected-error @+1 {{'velkir.dma_ub2l1' op partitioned ZN UB->L1 currently supports only fp8_e8m0 scale operands (source and destination must share the dtype)}}
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %i) : !l1, !ub
  return
}

// -----

!l1 = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64, 2)>, <(2, 1)>>, <<(4, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!ub = !velkir.tensor<<ub, !velkir.fp8_e8m0>, <<(32, 2)>, <(2, 1)>>, <<(2, 1, 16, 2)>, <(64, 32, 2, 1)>>, dn2nz>
!part = !velkir.partition_tiler<[64, 2], axis = 0, parts = 2, alignment = 8>
func.func @zn_part_alignment(%m: !l1, %u: !ub, %i: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(64, 2)>
  %t = velkir.make_partition_tiler %as : <(64, 2)> -> !part
  // expected-error @+1 {{'velkir.dma_ub2l1' op partitioned ZN UB->L1 requires an M0-multiple (16-row) partition alignment}}
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %i) : !l1, !ub
  return
}

// -----

// The fold unfolds a full NZ slot of the part's rows: a 32-row source is
// not half of a 32-row destination.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>
func.func @fold_capacity(%m: !l1, %u: !ub, %i: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  // expected-error @+1 {{'velkir.dma_ub2l1' op nz_fold_n_to_m requires destination M capacity to be twice the source M capacity}}
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %i) {layout_transform = 1 : i32} : !l1, !ub
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubv = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(64, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>
func.func @fold_tile_source(%m: !l1, %u: !ub, %i: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  %tt = velkir.make_tile() : <(16, 32)>
  %k = velkir.make_coord() : <(0, 1)>
  %uv = velkir.tile_slice %u, %tt, %k : !ub, <(16, 32)>, <(0, 1)>
  // expected-error @+1 {{'velkir.dma_ub2l1' op nz_fold_n_to_m source must be a full NZ slot or one zero-origin local_slice}}
  velkir.dma_ub2l1 %m, %uv partition(%t : !part part_id %i) {layout_transform = 1 : i32} : !l1, !ubv
  return
}

// -----

// A copy that moves more than its on-chip tensors hold is refused naming
// both sizes: 32 x 16 packed halves into an L1 tensor of 16 x 16, and the
// 32 x 32 fractal columns of an NZ destination read from a UB tensor of
// 16 x 32.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
func.func @regular_past_l1(%m: !l1, %u: !ub) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.dma_ub2l1' op regular ND UB->L1 moves 512 elements, more than the 256 of its L1 tensor}}
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
func.func @nz_past_ub(%m: !l1, %u: !ub) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.dma_ub2l1' op untiled NZ UB->L1 moves 32 x 32 elements, more than the 16 x 32 of its UB tensor}}
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}

// -----

// A byte count past the copy's 32-bit field is refused, not cut: 2^30
// halves are 2^31 bytes.

!l1 = !velkir.tensor<<l1, f16>, <<(1073741824)>, <(1)>>, <<(1073741824)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(1073741824)>, <(1)>>, <<(1073741824)>, <(1)>>, identity>
func.func @regular_bytes_past_32_bits(%m: !l1, %u: !ub) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.dma_ub2l1' op regular ND UB->L1 byte count of 2147483648 does not fit the copy's 32-bit field}}
  velkir.dma_ub2l1 %m, %u : !l1, !ub
  return
}
