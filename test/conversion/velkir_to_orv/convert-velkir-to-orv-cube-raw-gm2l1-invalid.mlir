// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv -verify-diagnostics

// GM->L1 copies without format conversion that break a rule of their burst
// copy. Each split is one kernel; only its first failure is reported.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1h = !velkir.tensor<<l1, f16>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

// The other bad copy of the kernel reports nothing.
func.func @dtypes(%d: !l1, %h: !l1h, %s: !gm, %c: i32) attributes {velkir.device} {
  velkir.dma_gm2l1 %h, %s l2_cache_ctl %c : !l1h, !gm
  // expected-error @+1 {{raw GM->L1 requires identical source/destination dtypes}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @cover(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{raw GM->L1 destination extents must cover the source}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @map_kinds(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{raw GM->L1 requires identical source/destination layout map kinds}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Alignment padding: at most one 32-byte block (16 halves) per row end,
// only on rank-2 views, and the destination row must hold it.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 33)>, <(33, 1)>>, <<(16, 33)>, <(33, 1)>>, identity>

func.func @padding_limit(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %r = arith.constant 17 : i32
  // expected-error @+1 {{GM-to-L1 alignment padding exceeds the dtype limit}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c right_padding(%r) : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>

func.func @padding_extent(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %r = arith.constant 16 : i32
  // expected-error @+1 {{raw Identity GM->L1 destination extent does not include alignment padding}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c right_padding(%r) : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 16, 16)>, <(256, 16, 1)>>, <<(2, 16, 16)>, <(256, 16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 16, 16)>, <(512, 16, 1)>>, <<(2, 16, 16)>, <(512, 16, 1)>>, identity>

func.func @unpacked_rank3(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{raw Identity GM->L1 rank-3+ views must be statically packed}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 16, 16)>, <(256, 16, 1)>>, <<(2, 16, 16)>, <(256, 16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 16, 16)>, <(256, 16, 1)>>, <<(2, 16, 16)>, <(256, 16, 1)>>, identity>

func.func @padding_rank3(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %r = arith.constant 0 : i32
  // expected-error @+1 {{GM-to-L1 alignment padding currently requires a rank-2 view}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c right_padding(%r) : !l1, !gm
  return
}

// -----

// Packed 4-bit pairs have no padding limit.

!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>

func.func @padding_sub_byte(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %r = arith.constant 0 : i32
  // expected-error @+1 {{GM-to-L1 alignment padding exceeds the dtype limit}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c right_padding(%r) : !l1, !gm
  return
}

// -----

// A destination window 8 halves (16 bytes) into its slot.

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!gmv = !velkir.tensor<<gm, f16>, <<(1, 1)>, <(32, 1)>>, <<(1, 1)>, <(32, 1)>>, identity>
!l1v = !velkir.tensor<<l1, f16>, <<(1, 1)>, <(32, 1)>>, <<(1, 1)>, <(32, 1)>>, identity>

func.func @destination_offset(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %k = velkir.make_coord() : <(0, 8)>
  %dv = velkir.memref_slice %d, %k : !l1, <(0, 8)>
  %sv = velkir.memref_slice %s, %k : !gm, <(0, 8)>
  // expected-error @+1 {{raw Identity GM->L1 destination offset must be 32-byte aligned}}
  velkir.dma_gm2l1 %dv, %sv l2_cache_ctl %c : !l1v, !gmv
  return
}

// -----

// Fractal views: the window must be whole fractals of the same extents on
// both sides, at fractal origins.

!gm = !velkir.tensor<<gm, f16>, <<(64, 128)>, <(128, 1)>>, <<(8, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gmv = !velkir.tensor<<gm, f16>, <<(32, 64)>, <(128, 1)>>, <<(4, 2, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(64, 64)>, <(64, 1)>>, <<(4, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>

func.func @fractal_extents(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(32, 64)>
  %k = velkir.make_coord() : <(0, 1)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(32, 64)>, <(0, 1)>
  // expected-error @+1 {{raw formatted GM->L1 requires equal static fractal-aligned extents}}
  velkir.dma_gm2l1 %d, %sv l2_cache_ctl %c : !l1, !gmv
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 16, 16)>, <(256, 16, 1)>>, <<(2, 1, 1, 16, 16)>, <(256, 256, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 16, 16)>, <(256, 16, 1)>>, <<(2, 1, 1, 16, 16)>, <(256, 256, 256, 16, 1)>>, nd2nz>

func.func @fractal_rank(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(2, 16, 16)>
  %k = velkir.make_coord() : <(0, 0, 0)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(2, 16, 16)>, <(0, 0, 0)>
  // expected-error @+1 {{raw formatted GM->L1 requires logical rank-2 operands}}
  velkir.dma_gm2l1 %d, %sv l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// The formatted storage of a kernel argument: the declared upper bound
// (8, 4, 16, 16) needs 8192 halves where the L1 slot's typed address holds
// its physical (8, 2, 16, 16) = 4096, although it declares 16384 bytes.

!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!layout = !velkir.layout<<(32, 128)>, <(128, 1)>>

func.func @bounded_capacity(%s: !gmnz {velkir.physical_shape_upper_bound = array<i64: 8, 4, 16, 16>}, %l: !layout) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <l1, f16>
  %d = velkir.make_memref %p, %l {storage_size_bytes = 16384 : i64} : <l1, f16>, <<(32, 128)>, <(128, 1)>> -> !l1nz
  // expected-error @+1 {{L1 destination capacity is smaller than the bounded FRACTAL_NZ physical allocation}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1nz, !gmnz
  "test.use"(%d) : (!l1nz) -> ()
  return
}

// -----

// Static bursts past the copy's 32-bit fields are refused, not cut: a
// packed window of 2^31 halves, a stripe of 2^27 x 16 halves.

!gm = !velkir.tensor<<gm, f16>, <<(65536, 32768)>, <(32768, 1)>>, <<(65536, 32768)>, <(32768, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(65536, 32768)>, <(32768, 1)>>, <<(65536, 32768)>, <(32768, 1)>>, identity>

func.func @identity_length(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{raw Identity GM->L1 burst of 2147483648 elements does not fit the copy's 32-bit length}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(134217728, 16)>, <(16, 1)>>, <<(1, 8388608, 16, 16)>, <(2147483648, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(134217728, 16)>, <(16, 1)>>, <<(1, 8388608, 16, 16)>, <(2147483648, 256, 16, 1)>>, nd2nz>

func.func @stripe_length(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(134217728, 16)>
  %k = velkir.make_coord() : <(0, 0)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(134217728, 16)>, <(0, 0)>
  // expected-error @+1 {{raw formatted GM->L1 burst geometry does not fit the copy's 32-bit fields}}
  velkir.dma_gm2l1 %d, %sv l2_cache_ctl %c : !l1, !gm
  return
}
