// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The rules of velkir.tile_slice. The custom form infers its result while
// parsing, so the fractal-step rule is reported there; generic forms with a
// declared result reach the verifier, which runs before the inferred result
// type is compared.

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

// On chip, a tile outside the tensor would address the bytes of whatever
// lies beyond it: tile 1 of 64 elements tiled by 64.
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @tile_slice_on_chip_past_the_end(%u: !ub) {
  %t = velkir.make_tile() : <(64)>
  %c = velkir.make_coord() : <(1)>
  // expected-error @+1 {{tile_slice coordinate 1 at logical-axis 0 selects a tile outside the on-chip extent 64 (tile leaf 64)}}
  %0 = velkir.tile_slice %u, %t, %c : !ub, <(64)>, <(1)>
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!tile = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(32, 1)>>, <<(16, 16)>, <(32, 1)>>, identity>

func.func @tile_slice_on_chip_outside_axis0(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(2, 1)>
  // expected-error @+1 {{'velkir.tile_slice' op tile_slice coordinate 2 at logical-axis 0 selects a tile outside the on-chip extent 32 (tile leaf 16)}}
  %0 = "velkir.tile_slice"(%u, %t, %c) : (!ub, !velkir.tile<(16, 16)>, !velkir.coord<(2, 1)>) -> !tile
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!tile = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(32, 1)>>, <<(16, 16)>, <(32, 1)>>, identity>

func.func @tile_slice_on_chip_outside_axis1(%u: !ub) {
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(1, 2)>
  // expected-error @+1 {{'velkir.tile_slice' op tile_slice coordinate 2 at logical-axis 1 selects a tile outside the on-chip extent 32 (tile leaf 16)}}
  %0 = "velkir.tile_slice"(%u, %t, %c) : (!ub, !velkir.tile<(16, 16)>, !velkir.coord<(1, 2)>) -> !tile
  return
}

// -----

// A tile wider than its axis covers it at coordinate zero only; a tile of
// lower rank bounds the trailing axes.
!l1 = !velkir.tensor<<l1, f16>, <<(4, 16, 8)>, <(128, 8, 1)>>, <<(4, 16, 8)>, <(128, 8, 1)>>, identity>
!tile = !velkir.tensor<<l1, f16>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>

func.func @tile_slice_on_chip_wide_tile(%l: !l1) {
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(0, 1)>
  // expected-error @+1 {{'velkir.tile_slice' op tile_slice coordinate 1 at logical-axis 2 selects a tile outside the on-chip extent 8 (tile leaf 16)}}
  %0 = "velkir.tile_slice"(%l, %t, %c) : (!l1, !velkir.tile<(16, 16)>, !velkir.coord<(0, 1)>) -> !tile
  return
}
