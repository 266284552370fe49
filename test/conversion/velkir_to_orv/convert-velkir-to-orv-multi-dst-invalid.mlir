// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Destinations 255 elements apart overlap (256 apart would not).

!ub = !velkir.tensor<<ub, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!ubt = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @overlap(%x: !gm, %u: !ub, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %v0 = velkir.local_slice %u, %t : !ub, <(16, 16)>
  %v1 = velkir.local_slice %u, %t {offset_bytes = 510 : i64} : !ub, <(16, 16)>
  // expected-error @+1 {{'velkir.multi_dst_copy' op broadcast destination stride must be non-overlapping, 32-byte aligned, and representable}}
  velkir.multi_dst_copy[%v0, %v1], %x l2_cache_ctl %c : !ubt, !ubt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// A 3 x 5 f32 tile is 60 bytes.

!ub = !velkir.tensor<<ub, f32>, <<(3, 5)>, <(5, 1)>>, <<(3, 5)>, <(5, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(3, 5)>, <(5, 1)>>, <<(3, 5)>, <(5, 1)>>, identity>

func.func @payload(%x: !gm, %u: !ub, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_dst_copy' op broadcast copy currently requires a 32-byte-aligned tile payload}}
  velkir.multi_dst_copy[%u], %x l2_cache_ctl %c : !ub, <<gm, f32>, <<(3, 5)>, <(5, 1)>>, <<(3, 5)>, <(5, 1)>>, identity>
  return
}

// -----

// Rows of pitch 32 are not a packed tile.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(32, 1)>>, <<(16, 16)>, <(32, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @padded(%x: !gm, %u: !ub, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_dst_copy' op broadcast copy currently requires matching packed static rank-2 source and destination tiles}}
  velkir.multi_dst_copy[%u], %x l2_cache_ctl %c : !ub, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// Destinations at 0, 512 and 1280 elements of one root: the instruction
// would write the third at 1024.

!ub = !velkir.tensor<<ub, f16>, <<(128, 16)>, <(16, 1)>>, <<(128, 16)>, <(16, 1)>>, identity>
!ubt = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @third_off_stride(%x: !gm, %u: !ub, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %v0 = velkir.local_slice %u, %t : !ub, <(16, 16)>
  %v1 = velkir.local_slice %u, %t {offset_bytes = 1024 : i64} : !ub, <(16, 16)>
  %v2 = velkir.local_slice %u, %t {offset_bytes = 2560 : i64} : !ub, <(16, 16)>
  // expected-error @+1 {{'velkir.multi_dst_copy' op broadcast destination 2 does not lie at 2 destination strides from the first}}
  velkir.multi_dst_copy[%v0, %v1, %v2], %x l2_cache_ctl %c : !ubt, !ubt, !ubt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// A third destination in another allocation is refused the same way.

!ub = !velkir.tensor<<ub, f16>, <<(128, 16)>, <(16, 1)>>, <<(128, 16)>, <(16, 1)>>, identity>
!ubt = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @third_other_root(%x: !gm, %u: !ub, %w: !ub, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %v0 = velkir.local_slice %u, %t : !ub, <(16, 16)>
  %v1 = velkir.local_slice %u, %t {offset_bytes = 1024 : i64} : !ub, <(16, 16)>
  %v2 = velkir.local_slice %w, %t {offset_bytes = 2048 : i64} : !ub, <(16, 16)>
  // expected-error @+1 {{'velkir.multi_dst_copy' op broadcast destination 2 does not lie at 2 destination strides from the first}}
  velkir.multi_dst_copy[%v0, %v1, %v2], %x l2_cache_ctl %c : !ubt, !ubt, !ubt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// The first two destinations in two allocations.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @two_roots(%x: !gm, %u: !ub, %w: !ub, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_dst_copy' op the first two broadcast destinations must have one common root}}
  velkir.multi_dst_copy[%u, %w], %x l2_cache_ctl %c : !ub, !ub, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// NZ: two NZ tiles of two allocations.

!nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @nz_two_roots(%x: !gm, %a: !nz, %b: !nz, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_dst_copy' op the first two ND2NZ broadcast destinations must have one common root}}
  velkir.multi_dst_copy[%a, %b], %x l2_cache_ctl %c : !nz, !nz, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// NZ: a third row group of a 48-row NZ tile is 32 rows from the first, but
// the second is 32 rows away too.

!nz = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!nzt = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @nz_third_off_stride(%x: !gm, %d: !nz, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o2 = velkir.make_coord() : <(2, 0)>
  %o3 = velkir.make_coord() : <(3, 0)>
  %v0 = velkir.tile_slice %d, %t, %o0 : !nz, <(16, 16)>, <(0, 0)>
  %v2 = velkir.tile_slice %d, %t, %o2 : !nz, <(16, 16)>, <(2, 0)>
  %v3 = velkir.tile_slice %d, %t, %o3 : !nz, <(16, 16)>, <(3, 0)>
  // expected-error @+1 {{'velkir.multi_dst_copy' op ND2NZ broadcast destination 2 does not lie at 2 destination strides from the first}}
  velkir.multi_dst_copy[%v0, %v2, %v3], %x l2_cache_ctl %c : !nzt, !nzt, !nzt, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// NZ: a tile at row origin 8 does not start a fractal row group.

!nz = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!nzt = !velkir.tensor<<l1, f16>, <<(8, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>

func.func @nz_row_origin(%x: !gm, %d: !nz, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(8, 16)>
  %o = velkir.make_coord() : <(1, 0)>
  %v = velkir.tile_slice %d, %t, %o : !nz, <(8, 16)>, <(1, 0)>
  // expected-error @+1 {{'velkir.multi_dst_copy' op ND2NZ broadcast destination must be a canonical, fractal-aligned NZ tile}}
  velkir.multi_dst_copy[%v], %x l2_cache_ctl %c : !nzt, <<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
  return
}
