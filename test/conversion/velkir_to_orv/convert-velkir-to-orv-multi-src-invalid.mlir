// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Sources of one GM vector at element offsets 0, 64 and 100: the intervals
// 64 and 36 differ.

!gm = !velkir.tensor<<gm, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm4 = !velkir.tensor<<gm, f16>, <<(4)>, <(1)>>, <<(4)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>

func.func @unequal_intervals(%u: !ub, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(64)>
  %t4 = velkir.make_tile() : <(4)>
  %o0 = velkir.make_coord() : <(0)>
  %o1 = velkir.make_coord() : <(1)>
  %o25 = velkir.make_coord() : <(25)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(64)>, <(0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(64)>, <(1)>
  %v2 = velkir.tile_slice %x, %t4, %o25 : !gm, <(4)>, <(25)>
  // expected-error @+1 {{'velkir.multi_src_copy' op one-DMA multi-source copy requires equal source address intervals; intervals differ or cannot be proven equal}}
  velkir.multi_src_copy %u, [%v0, %v1, %v2] l2_cache_ctl %c : !ub, !gmt, !gmt, !gm4
  return
}

// -----

// Sources are not reordered: the second lies before the first.

!gm = !velkir.tensor<<gm, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @reversed(%u: !ub, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(64)>
  %o0 = velkir.make_coord() : <(0)>
  %o1 = velkir.make_coord() : <(1)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(64)>, <(0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(64)>, <(1)>
  // expected-error @+1 {{'velkir.multi_src_copy' op one-DMA multi-source copy requires non-negative source address intervals; sources are not reordered}}
  velkir.multi_src_copy %u, [%v1, %v0] l2_cache_ctl %c : !ub, !gmt, !gmt
  return
}

// -----

// Two GM arguments have no provable common base; two UB tensors neither.

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @two_gm_bases(%u: !ub, %x: !gm, %y: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_src_copy' op one-DMA multi-source copy requires sources with a provable common GM base}}
  velkir.multi_src_copy %u, [%x, %y] l2_cache_ctl %c : !ub, !gm, !gm
  return
}

// -----

!ubs = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @two_ub_bases(%d: !l1, %x: !ubs, %y: !ubs) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.multi_src_copy' op one-DMA multi-source copy requires sources with a provable common UB base}}
  velkir.multi_src_copy %d, [%x, %y] l2_cache_ctl %c : !l1, !ubs, !ubs
  return
}

// -----

// 128 source elements do not fit a destination of 64.

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @capacity(%u: !ub, %x: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_src_copy' op destination logical capacity is smaller than the source payload}}
  velkir.multi_src_copy %u, [%x, %x] l2_cache_ctl %c : !ub, !gm, !gm
  return
}

// -----

// Rows of 3 f32 (12 bytes) into rows of 8: the burst would have to leave the
// rest of each destination row untouched, which needs 32-byte bursts.

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(2, 3)>, <(8, 1)>>, <<(2, 3)>, <(8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @partial_rows(%u: !ub, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(2, 3)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o1 = velkir.make_coord() : <(1, 0)>
  %v0 = velkir.tile_slice %x, %t, %o0 : !gm, <(2, 3)>, <(0, 0)>
  %v1 = velkir.tile_slice %x, %t, %o1 : !gm, <(2, 3)>, <(1, 0)>
  // expected-error @+1 {{'velkir.multi_src_copy' op preserving untouched destination values requires 32-byte aligned DMA bursts}}
  velkir.multi_src_copy %u, [%v0, %v1] l2_cache_ctl %c : !ub, !gmt, !gmt
  return
}

// -----

// UB to L1: 4096 bursts exceed the instruction's count; 4095 pass.

!ubs = !velkir.tensor<<ub, f16>, <<(4096, 16)>, <(32, 1)>>, <<(4096, 16)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(4096, 16)>, <(16, 1)>>, <<(4096, 16)>, <(16, 1)>>, identity>
!ubs5 = !velkir.tensor<<ub, f16>, <<(4095, 16)>, <(32, 1)>>, <<(4095, 16)>, <(32, 1)>>, identity>
!l15 = !velkir.tensor<<l1, f16>, <<(4095, 16)>, <(16, 1)>>, <<(4095, 16)>, <(16, 1)>>, identity>

func.func @ub_to_l1_count(%d: !l1, %u: !ubs) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.multi_src_copy' op UB-to-L1 burst count must be in [1, 4095]}}
  velkir.multi_src_copy %d, [%u] l2_cache_ctl %c : !l1, !ubs
  return
}

func.func @ub_to_l1_count_max(%d: !l15, %u: !ubs5) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  velkir.multi_src_copy %d, [%u] l2_cache_ctl %c : !l15, !ubs5
  return
}

// -----

// UB to L1 moves whole blocks: rows of 8 f16 are half a block.

!ub = !velkir.tensor<<ub, f16>, <<(4, 8)>, <(16, 1)>>, <<(4, 8)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @ub_to_l1_half_block(%d: !l1, %u: !ub) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.multi_src_copy' op UB-to-L1 burst length must be 32-byte aligned}}
  velkir.multi_src_copy %d, [%u] l2_cache_ctl %c : !l1, !ub
  return
}

// -----

// ND2NZ: an NZ window at row origin 8 does not start a fractal row group.

!gm = !velkir.tensor<<gm, f16>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!nzw = !velkir.tensor<<l1, f16>, <<(8, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @nd2nz_origin(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(8, 32)>
  %o = velkir.make_coord() : <(1, 0)>
  %w = velkir.tile_slice %d, %t, %o : !nz, <(8, 32)>, <(1, 0)>
  // expected-error @+1 {{'velkir.multi_src_copy' op ND2NZ destination origin must be fractal and 32-byte aligned}}
  velkir.multi_src_copy %w, [%x] l2_cache_ctl %c : !nzw, !gm
  return
}

// -----

// ND2NZ: sources 16 columns wide do not fit a destination of 8 columns.

!gm = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(16, 8)>, <(8, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @nd2nz_columns(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_src_copy' op ND2NZ destination column extent is smaller than the sources}}
  velkir.multi_src_copy %d, [%x] l2_cache_ctl %c : !nz, !gm
  return
}

// -----

// A kernel reports its first lowering error only (the driver meets the
// later copy first).

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>

func.func @first_error_only(%u: !ub, %x: !gm, %y: !gm, %c: i32) attributes {velkir.device} {
  velkir.multi_src_copy %u, [%x, %y] l2_cache_ctl %c : !ub, !gm, !gm
  // expected-error @+1 {{'velkir.multi_src_copy' op one-DMA multi-source copy requires sources with a provable common GM base}}
  velkir.multi_src_copy %u, [%y, %x] l2_cache_ctl %c : !ub, !gm, !gm
  return
}

// -----

// ND2NZ: rows 8 columns wide would leave the rest of each 16-column block
// untouched.

!gm = !velkir.tensor<<gm, f16>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @nd2nz_narrow(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_src_copy' op preserving untouched NZ columns requires C0-aligned source widths}}
  velkir.multi_src_copy %d, [%x] l2_cache_ctl %c : !nz, !gm
  return
}

// -----

// ND2NZ: 16 rows and 8 rows 32 rows apart are neither one row stream nor
// matrices of one size.

!gm = !velkir.tensor<<gm, f16>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!gm16 = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gm8 = !velkir.tensor<<gm, f16>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @nd2nz_uneven(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  %t16 = velkir.make_tile() : <(16, 32)>
  %t8 = velkir.make_tile() : <(8, 32)>
  %o0 = velkir.make_coord() : <(0, 0)>
  %o4 = velkir.make_coord() : <(4, 0)>
  %v0 = velkir.tile_slice %x, %t16, %o0 : !gm, <(16, 32)>, <(0, 0)>
  %v1 = velkir.tile_slice %x, %t8, %o4 : !gm, <(8, 32)>, <(4, 0)>
  // expected-error @+1 {{'velkir.multi_src_copy' op one-DMA ND2NZ source blocks require equal row counts or a regular concatenated row stream}}
  velkir.multi_src_copy %d, [%v0, %v1] l2_cache_ctl %c : !nz, !gm16, !gm8
  return
}

// -----

// ND2NZ: a rank-3 source folds into rows only when its outer stride is the
// row pitch times the rows inside it (32 x 8 = 256, not 512).

!gm = !velkir.tensor<<gm, f16>, <<(2, 8, 32)>, <(512, 32, 1)>>, <<(2, 8, 32)>, <(512, 32, 1)>>, identity>
!nz = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @nd2nz_gapped_rows(%d: !nz, %x: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.multi_src_copy' op ND2NZ source leading axes do not form regular rows}}
  velkir.multi_src_copy %d, [%x] l2_cache_ctl %c : !nz, !gm
  return
}
