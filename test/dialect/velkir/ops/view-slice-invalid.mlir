// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The rules of the view and slice operations, one case each. Custom forms
// infer their result while parsing, so a failed inference is reported there
// (by its own rule, or as a type that cannot be inferred); generic forms with
// a declared result reach the verifiers, which run before the inferred
// result type is compared.

!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @tile_slice_fractal_step_at_parse(%g: !nz) {
  %t = velkir.make_tile() : <(16, 8)>
  %c = velkir.make_coord() : <(0, 0)>
  // expected-error @+1 {{tile_slice on nd2nz memref requires logical-axis 1 tile leaf (8) to be a multiple of fractal step 16, unless it covers that complete logical axis at coordinate zero or, on an L1 NZ parent, sits on the row axis with every trailing axis covered completely; use reinterpret(..., shape=...) for actual non-fractal-aligned sub-extents}}
  %0 = velkir.tile_slice %g, %t, %c : !nz, <(16, 8)>, <(0, 0)>
  return
}

// -----

!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @tile_slice_fractal_step_in_verifier(%g: !nz) {
  %t = velkir.make_tile() : <(16, 8)>
  %c = velkir.make_coord() : <(0, 0)>
  // expected-error @+1 {{'velkir.tile_slice' op tile_slice on nd2nz memref requires logical-axis 1 tile leaf (8) to be a multiple of fractal step 16, unless}}
  %0 = "velkir.tile_slice"(%g, %t, %c) : (!nz, !velkir.tile<(16, 8)>, !velkir.coord<(0, 0)>) -> !nz
  return
}

// -----

!l1nz = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>

func.func @tile_slice_row_step_with_partial_trailing_axis(%l: !l1nz) {
  %t = velkir.make_tile() : <(8, 32)>
  %c = velkir.make_coord() : <(3, 1)>
  // expected-error @+1 {{tile_slice on nd2nz memref requires logical-axis 0 tile leaf (8) to be a multiple of fractal step 16}}
  %0 = velkir.tile_slice %l, %t, %c : !l1nz, <(8, 32)>, <(3, 1)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @tile_slice_dynamic_leaf_on_ub(%u: !ub, %n: i64) {
  %t = velkir.make_tile(%n) : <(16, -1), align = [1, 16]>
  %c = velkir.make_coord() : <(0, 0)>
  // expected-error @+1 {{'velkir.tile_slice' op dynamic tile leaves currently require an Identity/ND GM input}}
  %0 = velkir.tile_slice %u, %t, %c : !ub, <(16, -1), align = [1, 16]>, <(0, 0)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>

func.func @tile_slice_dynamic_leaf_without_alignment(%g: !gm, %n: i64) {
  %t = velkir.make_tile(%n) : <(16, -1)>
  %c = velkir.make_coord() : <(0, 0)>
  // expected-error @+1 {{'velkir.tile_slice' op tile leaf 1 must be a positive compile-time constant or carry a TileType alignment declaration}}
  %0 = velkir.tile_slice %g, %t, %c : !gm, <(16, -1)>, <(0, 0)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>

func.func @tile_slice_zero_leaf(%g: !gm) {
  %t = velkir.make_tile() : <(16, 0)>
  %c = velkir.make_coord() : <(0, 0)>
  // expected-error @+1 {{'velkir.tile_slice' op tile leaf 1 must be positive, got 0}}
  %0 = "velkir.tile_slice"(%g, %t, %c) : (!gm, !velkir.tile<(16, 0)>, !velkir.coord<(0, 0)>) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(64, 40)>, <(40, 1)>>, <<(64, 40)>, <(40, 1)>>, identity>

func.func @tile_slice_partial_tile_outside(%g: !gm) {
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(0, 3)>
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
  %0 = velkir.tile_slice %g, %t, %c : !gm, <(16, 16)>, <(0, 3)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>
!bad = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @tile_slice_declared_stride_differs(%g: !gm) {
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(1, 2)>
  // expected-error @+2 {{'velkir.tile_slice' op inferred type(s) '!velkir.tensor<<gm, f16>, <<(16, 16)>, <(48, 1)>>, <<(16, 16)>, <(48, 1)>>, identity>' are incompatible with return type(s) of operation}}
  // expected-error @+1 {{'velkir.tile_slice' op failed to infer returned types}}
  %0 = "velkir.tile_slice"(%g, %t, %c) : (!gm, !velkir.tile<(16, 16)>, !velkir.coord<(1, 2)>) -> !bad
  return
}

// -----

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

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_0(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op tile[1] must be positive: 0}}
  %0 = "velkir.local_slice"(%u, %t0) <{offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 0)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_1(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes must be non-negative: -2}}
  %1 = "velkir.local_slice"(%u, %t) <{offset_bytes = -2 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_2(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes (3) must be a whole number of elements (16 bits each)}}
  %2 = "velkir.local_slice"(%u, %t) <{offset_bytes = 3 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_3(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes (48) on l1 must be a multiple of 32 bytes}}
  %3 = "velkir.local_slice"(%l, %t) <{offset_bytes = 48 : i64}> : (!l1, !velkir.tile<(16, 16)>) -> !wl1
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_4(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes (64) on BIAS must be a multiple of 128 bytes}}
  %4 = "velkir.local_slice"(%b, %t1) <{offset_bytes = 64 : i64}> : (!bias, !velkir.tile<(16)>) -> !wb
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_5(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op compact full permutation requires an L0A mapped memref}}
  %5 = "velkir.local_slice"(%u, %t) <{offset_bytes = 0 : i64}> {velkir.inferred_compact_full_permutation} : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_6(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op offset_bytes(1600) + physical_result_bytes(512) exceeds parent extent bytes(2048)}}
  %6 = "velkir.local_slice"(%u, %t) <{offset_bytes = 1600 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_7(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op layout_map must be nd2nz or dn2nz}}
  %7 = "velkir.local_slice"(%u, %t) <{layout_map = 3 : i64, offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_8(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op layout_map re-anchoring does not accept user_stride}}
  %8 = "velkir.local_slice"(%u, %t) <{layout_map = 1 : i64, offset_bytes = 0 : i64, user_stride = [16, 1]}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_9(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op layout_map re-anchoring requires a flat tile rank of 2 or 3, got 1}}
  %9 = "velkir.local_slice"(%u, %t1) <{layout_map = 2 : i64, offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_10(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op user_stride rank (1) must equal aligned flat rank (2)}}
  %10 = "velkir.local_slice"(%u, %t) <{offset_bytes = 0 : i64, user_stride = [1]}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_11(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
  %t = velkir.make_tile() : <(16, 16)>
  %t1 = velkir.make_tile() : <(16)>
  %t0 = velkir.make_tile() : <(16, 0)>
  // expected-error @+1 {{'velkir.local_slice' op user_stride entry must be non-negative or kDynamic: -2}}
  %11 = "velkir.local_slice"(%u, %t) <{offset_bytes = 0 : i64, user_stride = [-2, 1]}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

// The window rules in the verifier, one generic operation each.
!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wl1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wb = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @local_slice_window_rules_12(%u: !ub, %l: !l1, %b: !bias, %n: i64) {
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
  // Offset alignment is a verifier rule; the inference fails without a
  // message of its own.
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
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

func.func @reinterpret_view_rules_0(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.reinterpret_view' op dtype must equal result element type}}
  %0 = "velkir.reinterpret_view"(%u, %t) <{dtype = f16, offset_bytes = 0 : i64}> : (!ub, !velkir.tile<(16, 16)>) -> !wi8
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wi8 = !velkir.tensor<<ub, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @reinterpret_view_rules_1(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  // expected-error @+1 {{'velkir.reinterpret_view' op omitted shape must preserve the input logical shape}}
  %1 = "velkir.reinterpret_view"(%u, %t) <{dtype = f16, offset_bytes = 0 : i64, preserve_layout}> : (!ub, !velkir.tile<(16, 16)>) -> !w
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!w = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!wi8 = !velkir.tensor<<ub, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @reinterpret_view_rules_2(%u: !ub) {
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

func.func @reinterpret_view_rules_3(%u: !ub) {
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

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_0(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  // expected-error @+1 {{'velkir.memref_slice' op fixed coordinate 8 at axis 1 is outside [0, 8)}}
  %0 = velkir.memref_slice %g, %c8 : !gm, <(-2, 8)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_1(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  // expected-error @+1 {{'velkir.memref_slice' op fixed coordinate at axis 1 must be non-negative, got -3}}
  %1 = velkir.memref_slice %g, %cn : !gm, <(-2, -3)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_2(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  %c6 = velkir.make_coord() : <(-2, 6)>
  %s4 = velkir.make_shape() : <(1, 4)>
  // expected-error @+1 {{'velkir.memref_slice' op interval at axis 1 with start 6 and size 4 exceeds parent extent 8}}
  %2 = velkir.memref_slice %g, %c6, %s4 : !gm, <(-2, 6)>, !velkir.shape<(1, 4)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_3(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  %c6 = velkir.make_coord() : <(-2, 6)>
  %s4 = velkir.make_shape() : <(1, 4)>
  %k = velkir.make_shape() : <(2, 4)>
  // expected-error @+1 {{'velkir.memref_slice' op keep axis 0 must use the canonical size placeholder 1}}
  %3 = velkir.memref_slice %g, %c6, %k : !gm, <(-2, 6)>, !velkir.shape<(2, 4)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_4(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  %c6 = velkir.make_coord() : <(-2, 6)>
  %s4 = velkir.make_shape() : <(1, 4)>
  %k = velkir.make_shape() : <(2, 4)>
  %c2 = velkir.make_coord() : <(-2, 2)>
  %four = arith.constant 4 : i64
  %sd = velkir.make_shape(%four) : <(1, -1)>
  // expected-error @+1 {{'velkir.memref_slice' op dynamic interval size at axis 1 requires a velkir.assume_positive witness}}
  %4 = velkir.memref_slice %g, %c2, %sd : !gm, <(-2, 2)>, !velkir.shape<(1, -1)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_5(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  %c6 = velkir.make_coord() : <(-2, 6)>
  %s4 = velkir.make_shape() : <(1, 4)>
  %k = velkir.make_shape() : <(2, 4)>
  %c2 = velkir.make_coord() : <(-2, 2)>
  %four = arith.constant 4 : i64
  %sd = velkir.make_shape(%four) : <(1, -1)>
  %cc = velkir.make_coord() : <(0, -2)>
  // expected-error @+1 {{'velkir.memref_slice' op result type '!velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>' does not match inferred slice type '!velkir.tensor<<gm, f32>, <<(1, 8)>, <(8, 1)>>, <<(1, 8)>, <(8, 1)>>, identity>'}}
  %5 = "velkir.memref_slice"(%g, %cc) : (!gm, !velkir.coord<(0, -2)>) -> !bad
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_6(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  %c6 = velkir.make_coord() : <(-2, 6)>
  %s4 = velkir.make_shape() : <(1, 4)>
  %k = velkir.make_shape() : <(2, 4)>
  %c2 = velkir.make_coord() : <(-2, 2)>
  %four = arith.constant 4 : i64
  %sd = velkir.make_shape(%four) : <(1, -1)>
  %cc = velkir.make_coord() : <(0, -2)>
  %c3 = velkir.make_coord() : <(1, 2, 3)>
  // expected-error @+1 {{'velkir.memref_slice' op coord tree must match the parent logical shape tree}}
  %6 = "velkir.memref_slice"(%g, %c3) : (!gm, !velkir.coord<(1, 2, 3)>) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_rules_7(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  %c6 = velkir.make_coord() : <(-2, 6)>
  %s4 = velkir.make_shape() : <(1, 4)>
  %k = velkir.make_shape() : <(2, 4)>
  %c2 = velkir.make_coord() : <(-2, 2)>
  %four = arith.constant 4 : i64
  %sd = velkir.make_shape(%four) : <(1, -1)>
  %cc = velkir.make_coord() : <(0, -2)>
  %c3 = velkir.make_coord() : <(1, 2, 3)>
  // expected-error @+1 {{'velkir.memref_slice' op operand group starting at #2 requires 0 or 1 element, but found 2}}
  %7 = "velkir.memref_slice"(%g, %c2, %sd, %sd) : (!gm, !velkir.coord<(-2, 2)>, !velkir.shape<(1, -1)>, !velkir.shape<(1, -1)>) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @memref_slice_witnessed_size(%g: !gm) {
  %four = arith.constant 4 : i64
  %w = velkir.assume_positive %four : i64
  %c2 = velkir.make_coord() : <(-2, 2)>
  %sd = velkir.make_shape(%w) : <(1, -1)>
  %0 = velkir.memref_slice %g, %c2, %sd : !gm, <(-2, 2)>, !velkir.shape<(1, -1)>
  %c = velkir.make_coord() : <(-2, 4)>
  %s = velkir.make_shape() : <(1, 4)>
  %1 = velkir.memref_slice %g, %c, %s : !gm, <(-2, 4)>, !velkir.shape<(1, 4)>
  return
}

// -----

!l1 = !velkir.tensor<<l1, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @memref_slice_column_interval_on_nz(%l: !l1) {
  %c = velkir.make_coord() : <(-2, 16)>
  %s = velkir.make_shape() : <(1, 16)>
  // expected-error @+1 {{'velkir.memref_slice' op interval slices support Identity/ND or L1 NZ row intervals with contiguous physical rows and other axes kept}}
  %0 = velkir.memref_slice %l, %c, %s : !l1, <(-2, 16)>, !velkir.shape<(1, 16)>
  return
}

// -----

!a = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @tensor_select_rules_0(%s: i64, %a: !a, %b: !b) {
  // expected-error @+1 {{'velkir.tensor_select' op tensor #1 type '!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>' does not match result type '!velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>'}}
  %0 = "velkir.tensor_select"(%s, %a, %b) : (i64, !a, !b) -> !a
  return
}

// -----

!a = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @tensor_select_rules_1(%s: i64, %a: !a, %b: !b) {
  // expected-error @+1 {{'velkir.tensor_select' op requires at least one tensor operand}}
  %1 = velkir.tensor_select %s, : !a
  return
}

// -----

!a = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

// expected-note @+1 {{prior use here}}
func.func @tensor_select_selector_width(%s: i32, %a: !a) {
  // expected-error @+1 {{use of value '%s' expects different type than prior uses: 'i64' vs 'i32'}}
  %0 = velkir.tensor_select %s, %a : !a
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_of_ub(%u: !ub) {
  // expected-error @+1 {{'velkir.permute_view' op currently supports only GM memrefs}}
  %0 = velkir.permute_view %u dims = [1, 0] : !ub
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_0(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op dims contains duplicate axis 1}}
  %0 = "velkir.permute_view"(%g) <{dims = array<i64: 1, 1>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_1(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op dims[1] = 2 is out of range for rank 2}}
  %1 = "velkir.permute_view"(%g) <{dims = array<i64: 0, 2>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_2(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op dims must contain exactly one entry for each of 2 axes}}
  %2 = "velkir.permute_view"(%g) <{dims = array<i64: 0>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_3(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op result type does not match the permuted input type; expected '!velkir.tensor<<gm, f32>, <<(8, 4)>, <(1, 8)>>, <<(8, 4)>, <(1, 8)>>, identity>', got '!velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>'}}
  %3 = "velkir.permute_view"(%g) <{dims = array<i64: 1, 0>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_4(%g: !gm) {
  // expected-error @+1 {{Invalid attribute `dims` in property conversion: [1, 0]}}
  %4 = "velkir.permute_view"(%g) <{dims = [1, 0]}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_of_another_kind(%g: !gm) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %0 = velkir.permute_view %g dims = "x" : !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_not_a_permutation_at_parse(%g: !gm) {
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
  %0 = velkir.permute_view %g dims = [1, 1] : !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_rules_0(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op new_shape has 1 dynamic leaves but 2 dynamic values were supplied}}
  %0 = "velkir.reshape_view"(%g, %n, %n) <{new_shape = array<i64: 4, -1, 8>}> : (!gm, i64, i64) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_rules_1(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op new_shape[1] = 0 must be positive}}
  %1 = "velkir.reshape_view"(%g) <{new_shape = array<i64: 4, 0>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_rules_2(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op new_shape must not be empty}}
  %2 = "velkir.reshape_view"(%g) <{new_shape = array<i64>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_rules_3(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op currently supports only Identity/ND layout maps, got nd2nz}}
  %3 = "velkir.reshape_view"(%nz) <{new_shape = array<i64: 1024>}> : (!nz) -> !nz
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_rules_4(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op supports only canonical 8/16/32/64-bit storage scalar types (bool and sub-byte types are unsupported)}}
  %4 = "velkir.reshape_view"(%q) <{new_shape = array<i64: 32>}> : (!i4) -> !i4
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_rules_5(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op result type does not match the reshaped input type; expected '!velkir.tensor<<gm, f32>, <<(2, 16)>, <(16, 1)>>, <<(2, 16)>, <(16, 1)>>, identity>', got}}
  %5 = "velkir.reshape_view"(%g) <{new_shape = array<i64: 2, 16>}> : (!gm) -> !gm
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_rules_0(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op dtype ratio cannot be represented by the input shape/stride without division remainder or overflow}}
  %0 = "velkir.dtype_view"(%a) <{dtype = i32}> : (!i8) -> !i32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_rules_1(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op requires innermost stride 1}}
  %1 = "velkir.dtype_view"(%b) <{dtype = f32}> : (!s2) -> !f32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_rules_2(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op source and destination dtype must be canonical 8/16/32/64-bit storage scalar types (bool and sub-byte types are unsupported)}}
  %2 = "velkir.dtype_view"(%c) <{dtype = i1}> : (!f32) -> !f32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_rules_3(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op result type does not match dtype view inference; expected '!velkir.tensor<<gm, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>', got}}
  %3 = "velkir.dtype_view"(%c) <{dtype = f16}> : (!f32) -> !f32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_rules_4(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op requires attribute 'dtype'}}
  %4 = "velkir.dtype_view"(%c) : (!f32) -> !f32
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>

func.func @storage_cast_without_dtype(%u: !ub) {
  // expected-error @+1 {{'velkir.storage_cast' op requires attribute 'dtype'}}
  %0 = "velkir.storage_cast"(%u) <{offset_bytes = 1 : i32}> : (!ub) -> !ub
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

!nest = !velkir.tensor<<gm, f16>, <<(4, (8, 16))>, <(128, (16, 1))>>, <<(4, (8, 16))>, <(128, (16, 1))>>, identity>

func.func @memref_slice_sizes_of_another_nesting(%g: !nest) {
  %c = velkir.make_coord() : <(1, (2, 3))>
  %s = velkir.make_shape() : <(1, 4, 8)>
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
  %0 = velkir.memref_slice %g, %c, %s : !nest, <(1, (2, 3))>, !velkir.shape<(1, 4, 8)>
  return
}
