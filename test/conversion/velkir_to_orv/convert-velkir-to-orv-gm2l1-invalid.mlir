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
  // expected-error @+1 {{formatted GM->L1 cannot size the source element: its width of 0 bits is not 4, 8, 16, 32 or 64}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(64, 48)>, <(48, 1)>>, <<(3, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(1, 64)>>, <<(64, 48)>, <(1, 64)>>, identity>

func.func @column_major_source(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{ND2NZ/DN2NZ GM->L1 requires a rank-2 or rank-3 source with unit innermost stride}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(64, 48)>, <(48, 1)>>, <<(3, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>
!st = !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m>

func.func @stack_m_rank(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !st
  // expected-error @+1 {{dst_nd_arrangement='stack_m' requires a rank-3 (B, M, K) source}}
  velkir.dma_gm2l1 %d, %s using %e : !st l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!g3 = !velkir.tensor<<gm, f16>, <<(2, 16, 32)>, <(512, 32, 1)>>, <<(2, 16, 32)>, <(512, 32, 1)>>, identity>
!st = !velkir.copy_engine<dn2nz, dst_nd_arrangement = stack_m>

// An engine the engine builder would refuse, passed in.
func.func @stack_m_dn2nz(%d: !l1, %s: !g3, %c: i32, %e: !st) attributes {velkir.device} {
  // expected-error @+1 {{dst_nd_arrangement='stack_m' requires an nd2nz destination}}
  velkir.dma_gm2l1 %d, %s using %e : !st l2_cache_ctl %c : !l1, !g3
  return
}

// -----

!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(32, 64)>, <(64, 1)>>, <<(1, 2, 16, 64)>, <(2048, 1024, 64, 1)>>, nd2nz>
!g3 = !velkir.tensor<<gm, !velkir.int4x2>, <<(2, 16, 64)>, <(1024, 64, 1)>>, <<(2, 16, 64)>, <(1024, 64, 1)>>, identity>
!st = !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m>

func.func @stack_m_sub_byte(%d: !l1, %s: !g3, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !st
  // expected-error @+1 {{dst_nd_arrangement='stack_m' does not support packed sub-byte dtypes}}
  velkir.dma_gm2l1 %d, %s using %e : !st l2_cache_ctl %c : !l1, !g3
  return
}

// -----

!l3 = !velkir.tensor<<l1, f16>, <<(2, 16, 32)>, <(512, 32, 1)>>, <<(2, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>
!g3 = !velkir.tensor<<gm, f16>, <<(2, 16, 32)>, <(512, 32, 1)>>, <<(2, 16, 32)>, <(512, 32, 1)>>, identity>
!st = !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m>

func.func @stack_m_destination_rank(%d: !l3, %s: !g3, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !st
  // expected-error @+1 {{dst_nd_arrangement='stack_m' requires a rank-2 destination access covering the assembled (b*m, k) NZ matrix}}
  velkir.dma_gm2l1 %d, %s using %e : !st l2_cache_ctl %c : !l3, !g3
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!g3 = !velkir.tensor<<gm, f16>, <<(2, 16, 32)>, <(512, 32, 1)>>, <<(2, 16, 32)>, <(512, 32, 1)>>, identity>

func.func @batched_ranks(%d: !l1, %s: !g3, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{ND2NZ/DN2NZ GM->L1 requires equal source/destination logical ranks}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !g3
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @nd2nz_into_dn2nz(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{ND2NZ GM->L1 destination root has incompatible layout map kind}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @dn2nz_into_nd2nz(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<dn2nz>
  // expected-error @+1 {{DN2NZ GM->L1 destination root has incompatible layout map kind}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<dn2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Fractal rows 32 elements apart instead of 16.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(1024, 512, 32, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @fractal_strides(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{ND2NZ/DN2NZ GM->L1 requires a canonical typed destination physical layout}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Column stripes 520 elements apart: not a whole number of 16-element rows.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(520, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @stripe_pitch(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{ND2NZ/DN2NZ GM->L1 destination outer physical stride must be an integral C0 stride}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(-1, 1)>>, <<(16, 32)>, <(-1, 1)>>, identity>
!map = !velkir.copy_engine<nd2nz, block_mapping = [16, 16, 2, 1, 0, 0, 16]>

func.func @block_mapping_dynamic(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !map
  // expected-error @+1 {{block_mapping requires static matrix offsets}}
  velkir.dma_gm2l1 %d, %s using %e : !map l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Repeats 8 columns (16 bytes) apart in L1.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!map = !velkir.copy_engine<nd2nz, block_mapping = [16, 8, 2, 0, 8, 0, 8]>

func.func @block_mapping_step(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !map
  // expected-error @+1 {{dst_nd_stride for GM->L1 NZ copy must be 32-byte aligned; got 8 elements of 2 bytes}}
  velkir.dma_gm2l1 %d, %s using %e : !map l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Blocks of 63 packed 4-bit columns.

!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(16, 128)>, <(128, 1)>>, <<(2, 1, 16, 64)>, <(1024, 1024, 64, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(16, 128)>, <(128, 1)>>, <<(16, 128)>, <(128, 1)>>, identity>
!map = !velkir.copy_engine<nd2nz, block_mapping = [16, 63, 1, 0, 0, 0, 0]>

func.func @block_mapping_sub_byte(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !map
  // expected-error @+1 {{packed sub-byte GM->L1 cannot express 63 elements: a byte carries 2 of them, so this extent or stride has no whole-carrier form and the conversion would silently truncate it}}
  velkir.dma_gm2l1 %d, %s using %e : !map l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// A formatted UB source: only identity sources are reformatted.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @formatted_source(%d: !l1, %s: !ub, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{ND2NZ/DN2NZ GM->L1 requires an Identity source layout}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !ub
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>

func.func @mx_element(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx scale GM->L1 expects 1-byte e8m0 source and destination storage}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!s1 = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!g1 = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

func.func @mx_rank(%d: !s1, %s: !g1, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx scale GM->L1 requires a logical rank-2 or rank-3 destination and a complete source stride}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !s1, !g1
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(1, 16)>>, <<(16, 2)>, <(1, 16)>>, identity>

func.func @mx_a_inner_stride(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx_scale_a requires an Identity (M, Ks) or (B, M, Ks) source with unit inner stride}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 3)>, <(3, 1)>>, <<(16, 3)>, <(3, 1)>>, identity>

func.func @mx_a_odd(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx_scale_a requires an even Ks extent}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16, 2)>, <(32, 2, 1)>>, <<(2, 1, 1, 16, 2)>, <(32, 32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(3, 16, 2)>, <(32, 2, 1)>>, <<(3, 16, 2)>, <(32, 2, 1)>>, identity>

func.func @mx_batches(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx scale GM->L1 source and destination batch extents must match}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(32, 2)>, <(2, 1)>>, <<(32, 2)>, <(2, 1)>>, identity>

func.func @mx_a_shape(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx_scale_a source shape does not match destination logical (M, Ks) shape}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 2, 16)>, <(32, 16, 1)>>, <<(2, 1, 1, 16, 2)>, <(32, 32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(2, 2, 16)>, <(32, 16, 1)>>, <<(2, 2, 16)>, <(32, 16, 1)>>, identity>

func.func @mx_b_rank3(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_b>
  // expected-error @+1 {{rank-3 mx_scale_b requires a packed (B, Ks/2, N, 2) source}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(2, 16)>, <(1, 2)>>, <<(2, 16)>, <(1, 2)>>, identity>

func.func @mx_b_inner_stride(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_b>
  // expected-error @+1 {{legacy mx_scale_b requires an Identity rank-2 (Ks, N) source with unit inner stride}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(3, 16)>, <(16, 1)>>, <<(3, 16)>, <(16, 1)>>, identity>

func.func @mx_b_odd(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_b>
  // expected-error @+1 {{mx_scale_b requires an even Ks extent}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>

func.func @mx_b_shape(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_b>
  // expected-error @+1 {{mx_scale_b source shape does not match destination logical (Ks, N) shape}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>

func.func @mx_and_unpacked(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_and>
  // expected-error @+1 {{mx_scale_and requires a packed (M, Ks/2, 2) or (B, M, Ks/2, 2) source}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_and> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>

func.func @mx_adn_unpacked(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_adn>
  // expected-error @+1 {{mx_scale_adn requires a packed (Ks/2, M, 2) or (B, Ks/2, M, 2) source}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_adn> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>

func.func @mx_bnd_unpacked(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_bnd>
  // expected-error @+1 {{mx_scale_bnd requires a packed (Ks/2, N, 2) or (B, Ks/2, N, 2) source}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_bnd> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>

func.func @mx_bdn_unpacked(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_bdn>
  // expected-error @+1 {{mx_scale_bdn requires a packed (N, Ks/2, 2) or (B, N, Ks/2, 2) source}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_bdn> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 1, 2)>, <(4, 4, 2)>>, <<(16, 1, 2)>, <(4, 4, 2)>>, identity>

func.func @mx_pair_axis(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_and>
  // expected-error @+1 {{mx_scale_and packed source must end in shape 2 with trailing stride (2, 1)}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_and> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2, 2)>, <(4, 2, 1)>>, <<(16, 2, 2)>, <(4, 2, 1)>>, identity>

func.func @mx_and_shape(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_and>
  // expected-error @+1 {{mx_scale_and packed source shape does not match the destination logical (M, Ks) shape}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_and> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 1, 2)>, <(2, 2, 1)>>, <<(16, 1, 2)>, <(2, 2, 1)>>, identity>

func.func @mx_bnd_shape(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_bnd>
  // expected-error @+1 {{mx_scale_bnd packed source shape does not match the destination logical (Ks, N) shape}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_bnd> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!ub = !velkir.tensor<<ub, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>

func.func @mx_formatted_source(%d: !sa, %s: !ub, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx scale GM->L1 requires an Identity source layout}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !ub
  return
}

// -----

// A source window starting at byte 3 splits a 16-bit carrier.

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(1, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(4, 2)>, <(3, 1)>>, <<(4, 2)>, <(3, 1)>>, identity>
!gmv = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(1, 2)>, <(3, 1)>>, <<(1, 2)>, <(3, 1)>>, identity>

func.func @mx_odd_offset(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  %t = velkir.make_tile() : <(1, 2)>
  %k = velkir.make_coord() : <(1, 0)>
  %sv = velkir.tile_slice %s, %t, %k : !gm, <(1, 2)>, <(1, 0)>
  // expected-error @+1 {{mx scale GM->L1 source byte offset must be b16 aligned}}
  velkir.dma_gm2l1 %d, %sv using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !gmv
  return
}

// -----

!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(2, 16)>, <(16, 1)>>, identity>

func.func @mx_a_into_nd2nz(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx scale GM->L1 destination has incompatible layout map kind}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sb, !gm
  return
}

// -----

// Scale pairs 4 bytes apart inside the fractal.

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(64, 64, 4, 1)>>, dn2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>

func.func @mx_canonical(%d: !sa, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-error @+1 {{mx scale GM->L1 requires a canonical scale-only typed destination physical layout}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %c : !sa, !gm
  return
}

// -----

// A B-side destination window at column 8 of a 16-wide scale fractal (a
// point; the source's run-time Ks skips the shape comparison).

!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 32)>, <(32, 1)>>, <<(2, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!sbv = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(1, 1)>, <(32, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(-1, 1)>, <(1, 1)>>, <<(-1, 1)>, <(1, 1)>>, identity>

func.func @mx_origin(%d: !sb, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_b>
  %k = velkir.make_coord() : <(0, 8)>
  %dv = velkir.memref_slice %d, %k : !sb, <(0, 8)>
  // expected-error @+1 {{mx scale GM->L1 destination origin must be scale-fractal and 32-byte aligned}}
  velkir.dma_gm2l1 %dv, %s using %e : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %c : !sbv, !gm
  return
}

// -----

// 2^32 repeats: the copy's matrix count is a 32-bit field.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!map = !velkir.copy_engine<nd2nz, block_mapping = [16, 16, 4294967296, 0, 16, 0, 16]>

func.func @block_mapping_repeats(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !map
  // expected-error @+1 {{formatted GM->L1 repeats of 4294967296 does not fit the copy's 32-bit field}}
  velkir.dma_gm2l1 %d, %s using %e : !map l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// The source matrix lands at the destination view's origin axis by axis:
// 8 x 32 halves are as many as the 16 x 16 of the L1 tensor, but its 32
// columns would fill a second fractal column the tensor does not have.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gm = !velkir.tensor<<gm, f16>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>

func.func @wider_than_l1(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  %e = velkir.make_copy_engine : !velkir.copy_engine<nd2nz>
  // expected-error @+1 {{ND2NZ/DN2NZ GM->L1 moves 8 x 32 elements, more than the 16 x 16 of its L1 tensor}}
  velkir.dma_gm2l1 %d, %s using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// Rows of 2^31 halves are 2^32 bytes each: the row bursts of an unformatted
// copy would carry a length (and a destination stride) cut to 0 by their
// 32-bit fields.

!l1 = !velkir.tensor<<l1, f16>, <<(2, 2147483648)>, <(2147483648, 1)>>, <<(2, 2147483648)>, <(2147483648, 1)>>, identity>
!gm = !velkir.tensor<<gm, f16>, <<(2, 2147483648)>, <(4294967296, 1)>>, <<(2, 2147483648)>, <(4294967296, 1)>>, identity>

func.func @raw_rows_past_32_bits(%d: !l1, %s: !gm, %c: i32) attributes {velkir.device} {
  // expected-error @+1 {{raw Identity GM->L1 burst length of 4294967296 does not fit the copy's 32-bit field}}
  velkir.dma_gm2l1 %d, %s l2_cache_ctl %c : !l1, !gm
  return
}
