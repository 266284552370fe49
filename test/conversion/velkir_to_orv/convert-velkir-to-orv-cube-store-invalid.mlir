// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Each store reports its own refusal, once, and the kernel fails.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!g3 = !velkir.tensor<<gm, f32>, <<(1, 16, 16)>, <(256, 16, 1)>>, <<(1, 16, 16)>, <(256, 16, 1)>>, identity>
!u3 = !velkir.tensor<<ub, f32>, <<(1, 16, 16)>, <(256, 16, 1)>>, <<(1, 16, 16)>, <(256, 16, 1)>>, identity>
!l3 = !velkir.tensor<<l1, f32>, <<(1, 16, 16)>, <(256, 16, 1)>>, <<(1, 16, 16)>, <(256, 16, 1)>>, identity>

func.func @rank(%g: !g3, %ub: !u3, %l1: !l3, %c: !c, %u: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_store_gm' op automatic L0C->GM lowering requires logical rank-2 operands}}
  velkir.cube_store_gm %g, %c l2_cache_ctl %u unit_flag %u : !g3, !c
  // expected-error @+1 {{'velkir.cube_store_ub' op automatic L0C->UB lowering requires logical rank-2 operands}}
  velkir.cube_store_ub %ub, %c unit_flag %u : !u3, !c
  // expected-error @+1 {{'velkir.cube_store_l1' op automatic L0C->L1 lowering requires logical rank-2 operands}}
  velkir.cube_store_l1 %l1, %c unit_flag %u : !l3, !c
  return
}

// -----

// The source must be canonical NZ storage: fractal columns 520 elements
// apart are not a whole number of 16-element rows; an identity accumulator
// has no fractals.

!c520 = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(520, 256, 16, 1)>>, nd2nz>
!cid = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!g = !velkir.tensor<<gm, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 32)>, <(32, 1)>>, <<(4, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>

func.func @canonical(%g: !g, %ub: !ub, %l1: !l1, %c: !c520, %i: !cid, %u: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_store_gm' op automatic L0C->GM lowering requires canonical typed NZ source storage with a static physical M pitch}}
  velkir.cube_store_gm %g, %c l2_cache_ctl %u unit_flag %u : !g, !c520
  // expected-error @+1 {{'velkir.cube_store_ub' op automatic L0C->UB lowering requires canonical typed NZ source storage with a static physical M pitch}}
  velkir.cube_store_ub %ub, %i unit_flag %u : !ub, !cid
  // expected-error @+1 {{'velkir.cube_store_l1' op automatic L0C->L1 lowering requires canonical source NZ storage with a static physical M pitch}}
  velkir.cube_store_l1 %l1, %c unit_flag %u : !l1, !c520
  // expected-error @+1 {{'velkir.cube_store_l1' op automatic L0C->L1 lowering requires typed NZ source and destination storage}}
  velkir.cube_store_l1 %l1, %i unit_flag %u : !l1, !cid
  return
}

// -----

// Destinations: UB must be identity-mapped; L1 must be NZ with fractal
// columns a whole number of 32-byte rows apart (132 elements are not).

!c = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubnz = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(4, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l1id = !velkir.tensor<<l1, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1odd = !velkir.tensor<<l1, f32>, <<(16, 32)>, <(32, 1)>>, <<(4, 1, 16, 8)>, <(132, 128, 8, 1)>>, nd2nz>

func.func @destinations(%ub: !ubnz, %l1: !l1id, %l1odd: !l1odd, %c: !c, %u: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_store_ub' op automatic L0C->UB lowering requires an Identity UB destination}}
  velkir.cube_store_ub %ub, %c unit_flag %u : !ubnz, !c
  // expected-error @+1 {{'velkir.cube_store_l1' op automatic L0C->L1 lowering requires typed NZ source and destination storage}}
  velkir.cube_store_l1 %l1, %c unit_flag %u : !l1id, !c
  // expected-error @+1 {{'velkir.cube_store_l1' op automatic L0C->L1 lowering requires canonical destination NZ storage with a static physical M pitch}}
  velkir.cube_store_l1 %l1odd, %c unit_flag %u : !l1odd, !c
  return
}

// -----

// Packed 4-bit operands have no whole-byte element size to divide by.

!c4 = !velkir.tensor<<l0c, !velkir.int4x2>, <<(16, 64)>, <(64, 1)>>, <<(1, 1, 16, 64)>, <(1024, 1024, 64, 1)>>, nd2nz>
!g4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!u4 = !velkir.tensor<<ub, !velkir.int4x2>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @packed(%g: !g4, %c4: !c4, %ub: !u4, %c: !c, %u: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_store_gm' op automatic L0C->GM lowering requires element types of whole bytes; the source element type '!velkir.int4x2' has no whole-byte size}}
  velkir.cube_store_gm %g, %c4 l2_cache_ctl %u unit_flag %u : !g4, !c4
  // expected-error @+1 {{'velkir.cube_store_ub' op automatic L0C->UB lowering requires element types of whole bytes; the destination element type '!velkir.int4x2' has no whole-byte size}}
  velkir.cube_store_ub %ub, %c unit_flag %u : !u4, !c
  return
}

// -----

// A partition whose actual shape is not known to the kernel.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 16], axis = 0, parts = 2, alignment = 16>

func.func @partition(%ub: !ub, %c: !c, %p: !part, %u: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_store_ub' op cannot materialize PartitionTiler actual shape}}
  velkir.cube_store_ub %ub, %c partition(%p : !part) unit_flag %u : !ub, !c
  return
}

// -----

// An f32 accumulator window at N origin 8 starts inside a 16-column
// fractal.

!c = !velkir.tensor<<l0c, f32>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!v = !velkir.tensor<<l0c, f32>, <<(16, 8)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!g = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 8)>, <(8, 1)>>, <<(1, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>

func.func @source_origin(%g: !g, %ub: !ub, %l1: !l1, %c: !c, %u: i32) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 8)>
  %k = velkir.make_coord() : <(0, 1)>
  %v = velkir.tile_slice %c, %t, %k : !c, <(16, 8)>, <(0, 1)>
  // expected-error @+1 {{'velkir.cube_store_gm' op L0C->GM source N origin and residual offset must be L0C-fractal aligned}}
  velkir.cube_store_gm %g, %v l2_cache_ctl %u unit_flag %u : !g, !v
  // expected-error @+1 {{'velkir.cube_store_ub' op L0C->UB source N origin and residual offset must be L0C-fractal aligned}}
  velkir.cube_store_ub %ub, %v unit_flag %u : !ub, !v
  // expected-error @+1 {{'velkir.cube_store_l1' op L0C->L1 source N origin and residual offset must be L0C-fractal aligned}}
  velkir.cube_store_l1 %l1, %v unit_flag %u : !l1, !v
  return
}

// -----

// A scale table whose elements are not whole bytes has no typed address:
// the store is refused rather than viewed through an invalid byte cast.

!c = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!d = !velkir.tensor<<fbuf, i63>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

func.func @odd_scale_width(%l1: !l1, %c: !c, %u: i32, %s: !d) attributes {velkir.device} {
  // expected-error @+1 {{typed address element types must use whole-byte or packed sub-byte storage}}
  velkir.cube_store_l1 %l1, %c deq_scale(%s : !d) unit_flag %u : !l1, !c
  return
}

// -----

// The UB rows are as wide as the source view: a 16 x 32 result does not fit
// a UB tensor of 16 x 20 (each row would spill 12 elements into the next);
// a 16 x 20 one does.

!c32 = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!c20 = !velkir.tensor<<l0c, f32>, <<(16, 20)>, <(20, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(16, 20)>, <(20, 1)>>, <<(16, 20)>, <(20, 1)>>, identity>

func.func @ub_rows(%ub: !ub, %c32: !c32, %c20: !c20, %u: i32) attributes {velkir.device} {
  // expected-error @+1 {{'velkir.cube_store_ub' op L0C->UB moves 16 x 32 elements, more than the 16 x 20 of its UB tensor}}
  velkir.cube_store_ub %ub, %c32 unit_flag %u : !ub, !c32
  velkir.cube_store_ub %ub, %c20 unit_flag %u : !ub, !c20
  return
}
