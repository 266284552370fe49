// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The rules of the memref slices, selections, permuted, reshaped and dtype
// views. Their inference reports nothing of its own: the custom form of an
// operation it cannot type fails as a type that cannot be inferred, and the
// verifier rules are reached through generic forms with a declared result.

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_fixed_coordinate_outside(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  // expected-error @+1 {{'velkir.memref_slice' op fixed coordinate 8 at axis 1 is outside [0, 8)}}
  %0 = velkir.memref_slice %g, %c8 : !gm, <(-2, 8)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_negative_fixed_coordinate(%g: !gm, %n: i64) {
  %c8 = velkir.make_coord() : <(-2, 8)>
  %cn = velkir.make_coord() : <(-2, -3)>
  // expected-error @+1 {{'velkir.memref_slice' op fixed coordinate at axis 1 must be non-negative, got -3}}
  %1 = velkir.memref_slice %g, %cn : !gm, <(-2, -3)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!bad = !velkir.tensor<<gm, f32>, <<(4, 1)>, <(8, 1)>>, <<(4, 1)>, <(8, 1)>>, identity>

func.func @memref_slice_interval_past_extent(%g: !gm, %n: i64) {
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

func.func @memref_slice_keep_axis_size(%g: !gm, %n: i64) {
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

func.func @memref_slice_constant_size_without_witness(%g: !gm, %n: i64) {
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

func.func @memref_slice_declared_type_differs(%g: !gm, %n: i64) {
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

func.func @memref_slice_coord_of_another_nesting(%g: !gm, %n: i64) {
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

func.func @memref_slice_two_sizes(%g: !gm, %n: i64) {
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

func.func @tensor_select_candidate_type_differs(%s: i64, %a: !a, %b: !b) {
  // expected-error @+1 {{'velkir.tensor_select' op tensor #1 type '!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>' does not match result type '!velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>'}}
  %0 = "velkir.tensor_select"(%s, %a, %b) : (i64, !a, !b) -> !a
  return
}

// -----

!a = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @tensor_select_without_candidates(%s: i64, %a: !a, %b: !b) {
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

func.func @permute_view_duplicate_axis(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op dims contains duplicate axis 1}}
  %0 = "velkir.permute_view"(%g) <{dims = array<i64: 1, 1>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_axis_out_of_range(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op dims[1] = 2 is out of range for rank 2}}
  %1 = "velkir.permute_view"(%g) <{dims = array<i64: 0, 2>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_too_short(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op dims must contain exactly one entry for each of 2 axes}}
  %2 = "velkir.permute_view"(%g) <{dims = array<i64: 0>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_declared_type_differs(%g: !gm) {
  // expected-error @+1 {{'velkir.permute_view' op result type does not match the permuted input type; expected '!velkir.tensor<<gm, f32>, <<(8, 4)>, <(1, 8)>>, <<(8, 4)>, <(1, 8)>>, identity>', got '!velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>'}}
  %3 = "velkir.permute_view"(%g) <{dims = array<i64: 1, 0>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @permute_view_dims_as_array(%g: !gm) {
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

func.func @reshape_view_dynamic_count(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op new_shape has 1 dynamic leaves but 2 dynamic values were supplied}}
  %0 = "velkir.reshape_view"(%g, %n, %n) <{new_shape = array<i64: 4, -1, 8>}> : (!gm, i64, i64) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_zero_extent(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op new_shape[1] = 0 must be positive}}
  %1 = "velkir.reshape_view"(%g) <{new_shape = array<i64: 4, 0>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_empty_shape(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op new_shape must not be empty}}
  %2 = "velkir.reshape_view"(%g) <{new_shape = array<i64>}> : (!gm) -> !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_of_nz(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op currently supports only Identity/ND layout maps, got nd2nz}}
  %3 = "velkir.reshape_view"(%nz) <{new_shape = array<i64: 1024>}> : (!nz) -> !nz
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_of_int4x2(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op supports only canonical 8/16/32/64-bit storage scalar types (bool and sub-byte types are unsupported)}}
  %4 = "velkir.reshape_view"(%q) <{new_shape = array<i64: 32>}> : (!i4) -> !i4
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!nz = !velkir.tensor<<gm, f16>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!i4 = !velkir.tensor<<gm, !velkir.int4x2>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_declared_type_differs(%g: !gm, %nz: !nz, %q: !i4, %n: i64) {
  // expected-error @+1 {{'velkir.reshape_view' op result type does not match the reshaped input type; expected '!velkir.tensor<<gm, f32>, <<(2, 16)>, <(16, 1)>>, <<(2, 16)>, <(16, 1)>>, identity>', got}}
  %5 = "velkir.reshape_view"(%g) <{new_shape = array<i64: 2, 16>}> : (!gm) -> !gm
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_ratio_with_remainder(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op dtype ratio cannot be represented by the input shape/stride without division remainder or overflow}}
  %0 = "velkir.dtype_view"(%a) <{dtype = i32}> : (!i8) -> !i32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_innermost_stride_2(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op requires innermost stride 1}}
  %1 = "velkir.dtype_view"(%b) <{dtype = f32}> : (!s2) -> !f32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_to_i1(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op source and destination dtype must be canonical 8/16/32/64-bit storage scalar types (bool and sub-byte types are unsupported)}}
  %2 = "velkir.dtype_view"(%c) <{dtype = i1}> : (!f32) -> !f32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_declared_type_differs(%a: !i8, %b: !s2, %c: !f32) {
  // expected-error @+1 {{'velkir.dtype_view' op result type does not match dtype view inference; expected '!velkir.tensor<<gm, f16>, <<(4, 16)>, <(16, 1)>>, <<(4, 16)>, <(16, 1)>>, identity>', got}}
  %3 = "velkir.dtype_view"(%c) <{dtype = f16}> : (!f32) -> !f32
  return
}

// -----

!i8 = !velkir.tensor<<gm, i8>, <<(4, 6)>, <(6, 1)>>, <<(4, 6)>, <(6, 1)>>, identity>
!i32 = !velkir.tensor<<gm, i32>, <<(4, 2)>, <(2, 1)>>, <<(4, 2)>, <(2, 1)>>, identity>
!s2 = !velkir.tensor<<gm, f16>, <<(4, 8)>, <(16, 2)>>, <<(4, 8)>, <(16, 2)>>, identity>
!f32 = !velkir.tensor<<gm, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @dtype_view_without_dtype(%a: !i8, %b: !s2, %c: !f32) {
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

!nest = !velkir.tensor<<gm, f16>, <<(4, (8, 16))>, <(128, (16, 1))>>, <<(4, (8, 16))>, <(128, (16, 1))>>, identity>

func.func @memref_slice_sizes_of_another_nesting(%g: !nest) {
  %c = velkir.make_coord() : <(1, (2, 3))>
  %s = velkir.make_shape() : <(1, 4, 8)>
  // expected-error @+1 {{cannot infer the result type from operand type(s)}}
  %0 = velkir.memref_slice %g, %c, %s : !nest, <(1, (2, 3))>, !velkir.shape<(1, 4, 8)>
  return
}

// -----

!reg = !velkir.tensor<<reg, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

func.func @reshape_view_of_reg(%r: !reg) {
  // expected-error @+1 {{'velkir.reshape_view' op does not support memory location reg}}
  %0 = "velkir.reshape_view"(%r) <{new_shape = array<i64: 32>}> : (!reg) -> !reg
  return
}
