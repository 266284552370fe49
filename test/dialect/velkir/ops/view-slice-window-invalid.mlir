// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The local access window rules of velkir.local_slice and of a
// velkir.reinterpret_view that keeps its element type. The inference reports
// some rules itself while a custom form is parsed; other failures read as a
// type that cannot be inferred. Generic forms with a declared result reach
// the verifier.

!gm = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @local_slice_of_gm(%g: !gm) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{an explicit-shape access window requires an on-chip tensor; reshape a GM view with Tensor.view or interval slicing instead}}
  %0 = velkir.local_slice %g, %t : !gm, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @local_slice_offset_without_witness(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  %o = arith.constant 64 : i64
  // expected-error @+1 {{a runtime offset requires a velkir.assume_positive witness (the caller guarantees it is positive, in bounds, and aligned to the destination's byte granularity)}}
  %0 = velkir.local_slice %u, %t offset(%o) : !ub, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @local_slice_window_past_parent(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{local access window '!velkir.shape<(16, 16)>' at byte offset 1600 has physical span 512 bytes, exceeding parent extent 2048 bytes; parent logical layout: '!velkir.layout<<(32, 32)>, <(32, 1)>>'; parent physical layout: '!velkir.layout<<(32, 32)>, <(32, 1)>>'; window physical layout: '!velkir.layout<<(16, 16)>, <(16, 1)>>'}}
  %0 = velkir.local_slice %u, %t {offset_bytes = 1600} : !ub, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @local_slice_tile_longer_than_parent(%u: !ub) {
  %t = velkir.make_tile() : <(2, 16, 16)>
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
  %0 = velkir.local_slice %u, %t : !ub, <(2, 16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_zero_tile_leaf(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op tile[1] must be positive: 0}}
  %0 = "velkir.local_slice"(%u, %t0) <{offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 0)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_negative_offset(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes must be non-negative: -2}}
  %1 = "velkir.local_slice"(%u, %t) <{offset_bytes = -2 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_offset_in_element(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes (3) must be a whole number of elements (16 bits each)}}
  %2 = "velkir.local_slice"(%u, %t) <{offset_bytes = 3 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_l1_offset(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes (48) on l1 must be a multiple of 32 bytes}}
  %3 = "velkir.local_slice"(%l, %t) <{offset_bytes = 48 : i64}> : (!l1, !velkir.tile<(16, 16)>) -> !wl1
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_bias_offset(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes (64) on BIAS must be a multiple of 128 bytes}}
  %4 = "velkir.local_slice"(%b, %t1) <{offset_bytes = 64 : i64}> : (!bias, !velkir.tile<(16)>) -> !wb
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_compact_full_permutation_on_ub(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op compact full permutation requires an L0A mapped memref}}
  %5 = "velkir.local_slice"(%u, %t) <{offset_bytes = 0 : i64}> {velkir.inferred_compact_full_permutation} : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_past_parent_in_verifier(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes(1600) + physical_result_bytes(512) exceeds parent extent bytes(2048)}}
  %6 = "velkir.local_slice"(%u, %t) <{offset_bytes = 1600 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_layout_map_nz2nd(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op layout_map must be nd2nz or dn2nz}}
  %7 = "velkir.local_slice"(%u, %t) <{layout_map = 3 : i64, offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_reanchor_with_user_stride(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op layout_map re-anchoring does not accept user_stride}}
  %8 = "velkir.local_slice"(%u, %t) <{layout_map = 1 : i64, offset_bytes = 0 : i64, user_stride = [16, 1]}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_reanchor_flat_tile(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op layout_map re-anchoring requires a flat tile rank of 2 or 3, got 1}}
  %9 = "velkir.local_slice"(%u, %t1) <{layout_map = 2 : i64, offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_user_stride_rank(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op user_stride rank (1) must equal aligned flat rank (2)}}
  %10 = "velkir.local_slice"(%u, %t) <{offset_bytes = 0 : i64, user_stride = [1]}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_user_stride_below_dynamic(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op user_stride entry must be non-negative or kDynamic: -2}}
  %11 = "velkir.local_slice"(%u, %t) <{offset_bytes = 0 : i64, user_stride = [-2, 1]}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_constant_offset_in_verifier(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  %c = arith.constant 64 : i64
  // expected-error @+1 {{'velkir.local_slice' op a runtime offset requires a velkir.assume_positive witness}}
  %12 = "velkir.local_slice"(%u, %t, %c) <{offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 16)>, i64) -> !w
  return
}

// -----

!nz = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @local_slice_reanchor_non_identity(%u: !nz) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.local_slice' op layout_map re-anchoring requires an Identity layout map input, got nd2nz}}
  %0 = "velkir.local_slice"(%u, %t) <{layout_map = 1 : i64, offset_bytes = 0 : i64}> : (!nz, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @local_slice_offset_alignment_at_parse(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // The inference names the element size it needs.
  // expected-error @+1 {{offset_bytes (3) must be a whole number of elements (16 bits each): a multiple of 2 bytes}}
  %0 = velkir.local_slice %u, %t {offset_bytes = 3} : !ub, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @local_slice_offset_of_another_width(%u: !ub, %o: i32) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.local_slice' op operand #2 must be 64-bit signless integer, but got 'i32'}}
  %0 = "velkir.local_slice"(%u, %t, %o) <{offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 16)>, i32) -> !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wi8 = !velkir.tensor<<ub, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @reinterpret_view_dtype_differs_from_result(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.reinterpret_view' op dtype must equal result element type}}
  %0 = "velkir.reinterpret_view"(%u, %t) <{dtype = f16, offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !wi8
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wi8 = !velkir.tensor<<ub, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @reinterpret_view_preserve_with_new_shape(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.reinterpret_view' op omitted shape must preserve the input logical shape}}
  %1 = "velkir.reinterpret_view"(%u, %t) <{dtype = f16, offset_bytes = 0 : i64, preserve_layout}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wi8 = !velkir.tensor<<ub, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @reinterpret_view_offset_in_element(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // The same element type follows the window rules.
  // expected-error @+1 {{'velkir.reinterpret_view' op offset_bytes (3) must be a whole number of elements (16 bits each)}}
  %2 = "velkir.reinterpret_view"(%u, %t) <{dtype = f16, offset_bytes = 3 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wi8 = !velkir.tensor<<ub, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @reinterpret_view_preserve_layout_as_bool(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.reinterpret_view' op attribute 'preserve_layout' failed to satisfy constraint: unit attribute}}
  %3 = velkir.reinterpret_view %u, %t {dtype = f16, preserve_layout = true} : !ub, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @reinterpret_view_to_sub_byte_type(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
  %0 = velkir.reinterpret_view %u, %t {dtype = i4} : !ub, <(16, 16)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @reinterpret_view_nested_tile(%u: !ub) {
  %t = velkir.make_tile() : <((2, 2), 4)>
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
  %0 = velkir.reinterpret_view %u, %t {dtype = i8} : !ub, <((2, 2), 4)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// A preserving window spans its parent's physical layout.
func.func @local_slice_preserving_window_past_parent(%u: !ub) {
  %t = velkir.make_tile() : <(16, 32)>
  // expected-error @+1 {{local access window '!velkir.shape<(16, 32)>' at byte offset 64 has physical span 2048 bytes, exceeding parent extent 2048 bytes}}
  %0 = velkir.local_slice %u, %t {offset_bytes = 64, velkir.reinterpret.preserve_layout} : !ub, <(16, 32)>
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!w = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @local_slice_accumulator_offset(%c: !l0c) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes (512) on l0c must be a multiple of 1024 bytes}}
  %0 = "velkir.local_slice"(%c, %t) <{offset_bytes = 512 : i64}> : (!l0c, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!w = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @compact_full_permutation_without_swap(%a: !l0a) {
  %t = velkir.make_tile() : <(16, 32)>
  // expected-error @+1 {{'velkir.local_slice' op compact full permutation tile must exactly swap the parent logical axes}}
  %0 = "velkir.local_slice"(%a, %t) <{offset_bytes = 0 : i64}> {velkir.inferred_compact_full_permutation} : (!l0a, !velkir.tile<(16, 32)>) -> !w
  return
}
