// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Each split is one kernel. Only the first failure of a kernel is reported;
// a failed kernel stops the pass.

// A destination view at column origin 8, inside a fractal row (the view
// verifiers admit such a window only as a point).

!l1 = !velkir.tensor<<l1, f16>, <<(64, 48)>, <(48, 1)>>, <<(3, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>
!l1v = !velkir.tensor<<l1, f16>, <<(1, 1)>, <(48, 1)>>, <<(1, 1, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gmv = !velkir.tensor<<gm, f16>, <<(1, 1)>, <(48, 1)>>, <<(1, 1)>, <(48, 1)>>, identity>

func.func @column_origin(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  %k = velkir.make_coord() : <(0, 8)>
  %dv = velkir.memref_slice %d, %k : !l1, <(0, 8)>
  %sv = velkir.memref_slice %s, %k : !gm, <(0, 8)>
  // expected-error @+1 {{ND2NZ/DN2NZ GM->L1 destination view origin must be fractal and 32-byte aligned}}
  velkir.dma_gm2l1 %dv, %sv using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1v, !gmv
  return
}

// -----

// Packed 4-bit rows of odd length: a byte would straddle two rows. The
// other bad copy of the kernel (misplaced in a dn2nz slot) reports nothing.

!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(16, 63)>, <(63, 1)>>, <<(1, 1, 16, 64)>, <(1024, 1024, 64, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(16, 63)>, <(63, 1)>>, <<(16, 63)>, <(63, 1)>>, identity>

func.func @sub_byte_rows(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  %f = velkir.make_copy_engine : !velkir.copy_engine<dn2nz>
  velkir.dma_gm2l1 %d, %s using %f : !velkir.copy_engine<dn2nz> l2_cache_ctl %c : !l1, !gm
  // expected-error @+1 {{packed sub-byte GM->L1 requires the contiguous axis to carry whole bytes: its extent, row stride and start offset must each be a multiple of 2 elements, because a window that starts or ends mid-byte has no address and would silently drop an element}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// stack_m assembling more rows than the L1 slot declares.

!g3 = !velkir.tensor<<gm, f16>, <<(4, 20, 32)>, <(640, 32, 1)>>, <<(4, 20, 32)>, <(640, 32, 1)>>, identity>
!l64 = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!st = !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m>

func.func @stack_m_capacity(%d: !l64, %s: !g3, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !st
  // expected-error @+1 {{dst_nd_arrangement='stack_m' assembles 4 x 20 = 80 rows, past the destination slot's declared extent of 64; declare the L1 slot at its main-block capacity}}
  velkir.dma_gm2l1 %d, %s using %e : !st l2_cache_ctl %c : !l64, !g3
  return
}

// -----

// A GM source of index elements has no byte size: refused before any
// geometry divides by it.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, index>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @index_source(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{formatted GM->L1 cannot size the source element: its width of 0 bits is neither whole bytes nor an even share of one}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Copies that move data unchanged are not lowered here: they survive.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @raw(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<identity>
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<identity> l2_cache_ctl %c : !l1, !gm
  // expected-error @+1 {{VELKIR data op survived convert-velkir-to-orv; it must be lowered before OrvaneC translation}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}
