// RUN: split-file %s %t
// RUN: velkir-opt --mlir-print-local-scope %t/expand.mlir --velkir-expand-buffer-accesses | FileCheck %t/expand.mlir
// RUN: velkir-opt --mlir-print-local-scope %t/expand.mlir --velkir-expand-buffer-accesses --velkir-expand-buffer-accesses | FileCheck %t/expand.mlir
// RUN: velkir-opt %t/expand.mlir --velkir-expand-buffer-accesses --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %t/expand.mlir
// RUN: velkir-opt --mlir-print-local-scope %t/expand.mlir --velkir-expand-buffer-accesses --mlir-print-op-generic | FileCheck %t/expand.mlir --check-prefix=GENERIC
// RUN: velkir-opt %t/expand.mlir --velkir-expand-buffer-accesses | velkir-opt --mlir-print-local-scope --velkir-expand-buffer-accesses | FileCheck %t/expand.mlir --check-prefix=AGAIN
// RUN: velkir-opt %t/invalid.mlir --split-input-file --verify-diagnostics --velkir-expand-buffer-accesses

//--- expand.mlir
!l0anz = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l1zn = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0sa = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0sb = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1s16 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a8 = !velkir.tensor<<l0a, f8E5M2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!b8 = !velkir.tensor<<l0b, f8E5M2>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!la8 = !velkir.tensor<<l1, f8E5M2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!lb8 = !velkir.tensor<<l1, f8E5M2>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!c32 = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gs = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// The raw load runs when operands 6, 7 and 2 are non-zero; with operand 2
// zero the staging source is zero-filled (ceil(operand 6 / 16) rows) and
// copied into L0A. Every attribute moves to the raw load.
// CHECK-LABEL: func.func @expand
// CHECK-SAME: (%[[D:[a-z0-9]+]]: {{.*}}, %[[S:[a-z0-9]+]]: {{.*}}, %[[O2:[a-z0-9]+]]: index, %[[O3:[a-z0-9]+]]: index, %[[O4:[a-z0-9]+]]: index, %[[O5:[a-z0-9]+]]: index, %[[O6:[a-z0-9]+]]: index, %[[O7:[a-z0-9]+]]: index, %[[O8:[a-z0-9]+]]: index)
// CHECK-NEXT: %[[C0:.*]] = arith.constant 0 : index
// CHECK-NEXT: %[[P6:.*]] = arith.cmpi ugt, %[[O6]], %[[C0]] : index
// CHECK-NEXT: %[[P7:.*]] = arith.cmpi ugt, %[[O7]], %[[C0]] : index
// CHECK-NEXT: %[[BOTH:.*]] = arith.andi %[[P6]], %[[P7]] : i1
// CHECK-NEXT: scf.if %[[BOTH]] {
// CHECK-NEXT: %[[P2:.*]] = arith.cmpi ugt, %[[O2]], %[[C0]] : index
// CHECK-NEXT: scf.if %[[P2]] {
// CHECK-NEXT: velkir.raw_conv_load3d %[[D]], %[[S]], %[[O2]], %[[O3]], %[[O4]], %[[O5]], %[[O6]], %[[O7]], %[[O8]] {dilation_h = 1 : i32, dilation_w = 2 : i32, filter_h = 3 : i32, filter_w = 4 : i32, input_width = 64 : i32, pad_left = 0 : i32, pad_right = 1 : i32, stride_h = 1 : i32, stride_w = 1 : i32, test.keep = 7 : i64}
// CHECK-NEXT: } else {
// CHECK-NEXT: %[[C15:.*]] = arith.constant 15 : index
// CHECK-NEXT: %[[C16:.*]] = arith.constant 16 : index
// CHECK-NEXT: %[[SUM:.*]] = arith.addi %[[O6]], %[[C15]] : index
// CHECK-NEXT: %[[N:.*]] = arith.divui %[[SUM]], %[[C16]] : index
// CHECK-NEXT: %[[N32:.*]] = arith.index_cast %[[N]] : index to i32
// CHECK-NEXT: %[[O7I:.*]] = arith.index_cast %[[O7]] : index to i32
// CHECK-NEXT: %[[Z:.*]] = arith.constant 0 : i32
// CHECK-NEXT: velkir.raw_fill_l1 %[[S]][%[[C0]]], %[[Z]], %[[N32]], %[[O7I]], %[[Z]]
// CHECK-NEXT: velkir.conv_zero_l1_to_l0a %[[D]], %[[S]], %[[O6]], %[[O7]]
// CHECK-NEXT: }
// CHECK-NEXT: }
// CHECK-NEXT: return
// The window attributes are properties of the raw load; the others stay
// discardable.
// GENERIC: "velkir.raw_conv_load3d"({{.*}}) <{dilation_h = 1 : i32, dilation_w = 2 : i32, filter_h = 3 : i32, filter_w = 4 : i32, input_width = 64 : i32, pad_left = 0 : i32, pad_right = 1 : i32, stride_h = 1 : i32, stride_w = 1 : i32}> {test.keep = 7 : i64}
// AGAIN-NOT: velkir.conv_load3d
func.func @expand(%l0a: !l0anz, %l1: !l1a, %o2: index, %o3: index, %o4: index, %o5: index, %o6: index, %o7: index, %o8: index) {
  velkir.conv_load3d %l0a, %l1, %o2, %o3, %o4, %o5, %o6, %o7, %o8 {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 1 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32, test.keep = 7} : !l0anz, !l1a
  return
}

// A load inside a loop is expanded in place; the loop stays.
// CHECK-LABEL: func.func @in_loop
// CHECK: scf.for
// CHECK: scf.if
// CHECK: scf.if
// CHECK: velkir.raw_conv_load3d
// CHECK: } else {
// CHECK: velkir.conv_zero_l1_to_l0a
// CHECK-NOT: velkir.conv_load3d
func.func @in_loop(%l0a: !l0anz, %l1: !l1a, %n: index, %i: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %k = %c0 to %n step %c1 {
    velkir.conv_load3d %l0a, %l1, %k, %i, %i, %i, %i, %i, %i {input_width = 64 : i32, pad_left = 0 : i32, pad_right = 1 : i32, stride_h = 1 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 3 : i32, dilation_h = 1 : i32, dilation_w = 1 : i32} : !l0anz, !l1a
  }
  return
}

// A transposed left load gives lhs_m_axis 1, a plain right load 0.
// CHECK-LABEL: func.func @orientation
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 1 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared}
func.func @orientation(%c: !l0c, %a: !l0a, %b: !l0b, %la: !l1a, %lb: !l1b) {
  velkir.cube_load_a %a, %la {transpose = true} : !l0a, !l1a
  velkir.cube_load_b %b, %lb : !l0b, !l1b
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// A dn2nz source counts as transposed; a later load into the same slot in
// the same block wins over an earlier one.
// CHECK-LABEL: func.func @latest_load
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 1 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared}
func.func @latest_load(%c: !l0c, %a: !l0a, %b: !l0b, %la: !l1a, %lz: !l1zn, %lb: !l1b) {
  velkir.cube_load_b %b, %lb {transpose = true} : !l0b, !l1b
  velkir.cube_load_a %a, %la : !l0a, !l1a
  velkir.cube_load_a %a, %lz : !l0a, !l1zn
  velkir.cube_load_b %b, %lb : !l0b, !l1b
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// A static square shape reports axis 0 whatever the load.
// CHECK-LABEL: func.func @square
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared}
func.func @square(%c: !l0c, %a: !l0sa, %b: !l0sb, %l: !l1s16) {
  velkir.cube_load_a %a, %l {transpose = true} : !l0sa, !l1s16
  velkir.cube_load_b %b, %l {transpose = true} : !l0sb, !l1s16
  velkir.matmul %c, %a, %b : !l0c, !l0sa, !l0sb
  return
}

// Slots selected by one selector agree when every candidate was loaded
// alike.
// CHECK-LABEL: func.func @selected_alike
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 1 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared}
func.func @selected_alike(%c: !l0c, %a0: !l0a, %a1: !l0a, %b: !l0b, %la: !l1a, %lb: !l1b, %s: i64) {
  velkir.cube_load_a %a0, %la {transpose = true} : !l0a, !l1a
  velkir.cube_load_a %a1, %la {transpose = true} : !l0a, !l1a
  velkir.cube_load_b %b, %lb : !l0b, !l1b
  %a = velkir.tensor_select %s, %a0, %a1 : !l0a
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// No load fills the inputs: the matmul is left alone.
// CHECK-LABEL: func.func @unfilled
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} : <<l0c
func.func @unfilled(%c: !l0c, %a: !l0a, %b: !l0b) {
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// Already prepared: nothing is re-derived, even against the loads.
// CHECK-LABEL: func.func @prepared
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared}
func.func @prepared(%c: !l0c, %a: !l0a, %b: !l0b, %la: !l1a, %lb: !l1b) {
  velkir.cube_load_a %a, %la {transpose = true} : !l0a, !l1a
  velkir.matmul %c, %a, %b {lhs_m_axis = 0 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared} : !l0c, !l0a, !l0b
  return
}

// Both FP8 inputs carry MX scales. The scale copy for the transposed right
// matrix (mx_scale_b) is paired; the one for the left matrix is not.
// CHECK-LABEL: func.func @mx
// CHECK: velkir.dma_gm2l1 {{.*}} : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %{{.*}} {velkir.mx_transpose_pair}
// CHECK: velkir.dma_gm2l1 {{.*}} : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %{{[a-z0-9]+}} :
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 0 : i64, mx_mode = true, rhs_n_axis = 1 : i64, velkir.mx_metadata_prepared}
func.func @mx(%c: !c32, %a: !a8, %b: !b8, %la: !la8, %lb: !lb8, %sa: !s, %sb: !s, %g: !gs, %i: i32) {
  %e = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_b>
  velkir.dma_gm2l1 %sb, %g using %e : !velkir.copy_engine<mx_scale_b> l2_cache_ctl %i : !s, !gs
  %f = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  velkir.dma_gm2l1 %sa, %g using %f : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %i : !s, !gs
  velkir.cube_load_a %a, %la mx_scale(%sa : !s) : !a8, !la8
  velkir.cube_load_b %b, %lb mx_scale(%sb : !s) {transpose = true} : !b8, !lb8
  velkir.matmul %c, %a, %b : !c32, !a8, !b8
  return
}

// Independent MX scale loads take the orientation of the matrix load that
// reaches them, and the matmul sees them as the latest loads of its slots.
// CHECK-LABEL: func.func @scale_loads
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 1 : i64, mx_mode = true, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared}
func.func @scale_loads(%c: !c32, %a: !a8, %b: !b8, %la: !la8, %lb: !lb8, %s: !s, %i: index, %k: i32) {
  velkir.cube_load_a %a, %la {transpose = true} : !a8, !la8
  velkir.cube_load_b %b, %lb : !b8, !lb8
  velkir.raw_l1_to_l0a_mx %a, %s[%i], %k, %k, %k, %k, %k, %k : !a8, !s
  velkir.raw_l1_to_l0b_mx %b, %s[%i], %k, %k, %k, %k, %k, %k : !b8, !s
  velkir.matmul %c, %a, %b : !c32, !a8, !b8
  return
}

// Two views of different L0A buffers bound to one identifier share a
// declaration; the disjointness proof of the two views clears the plain
// load in the branch.
// CHECK-LABEL: func.func @shared_identifier
// CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {lhs_m_axis = 1 : i64, mx_mode = false, rhs_n_axis = 0 : i64, velkir.mx_metadata_prepared}
func.func @shared_identifier(%c: !l0c, %x: !l0a, %y: !l0a, %b: !l0b, %la: !l1a, %lb: !l1b, %id: i64, %p: i1) {
  %bx = velkir.make_buf %x, %id : !l0a
  %by = velkir.make_buf %y, %id : !l0a
  velkir.cube_load_a %bx, %la {transpose = true} : !l0a, !l1a
  velkir.cube_load_b %b, %lb : !l0b, !l1b
  scf.if %p {
    velkir.cube_load_a %by, %la : !l0a, !l1a
  }
  velkir.matmul %c, %bx, %b : !l0c, !l0a, !l0b
  return
}

//--- invalid.mlir
!l0anz = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// expected-error @+1 {{resource accesses must be expanded before Buffer synchronization}}
func.func @analyzed(%l0a: !l0anz, %l1: !l1a, %i: index) attributes {velkir.buffer.sync_analyzed} {
  return
}

// -----

!a8 = !velkir.tensor<<l0a, f8E5M2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!b8 = !velkir.tensor<<l0b, f8E5M2>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!la8 = !velkir.tensor<<l1, f8E5M2>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!lb8 = !velkir.tensor<<l1, f8E5M2>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!c32 = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @one_scale(%c: !c32, %a: !a8, %b: !b8, %la: !la8, %lb: !lb8, %sa: !s) {
  velkir.cube_load_a %a, %la mx_scale(%sa : !s) : !a8, !la8
  velkir.cube_load_b %b, %lb : !b8, !lb8
  // expected-error @+1 {{automatic FP8 matmul requires mx_scale bindings on both inputs}}
  velkir.matmul %c, %a, %b : !c32, !a8, !b8
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A differently oriented load into the slot may run in between. Every
// offending matmul is reported, not only the first.
func.func @maybe_reloaded(%c: !l0c, %a: !l0a, %b: !l0b, %la: !l1a, %lb: !l1b, %p: i1) {
  velkir.cube_load_a %a, %la {transpose = true} : !l0a, !l1a
  velkir.cube_load_b %b, %lb : !l0b, !l1b
  scf.if %p {
    velkir.cube_load_a %a, %la : !l0a, !l1a
  }
  // expected-error @+1 {{matmul requires consistent transpose/MX metadata for every possible input slot}}
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  // expected-error @+1 {{matmul requires consistent transpose/MX metadata for every possible input slot}}
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// Slots selected among differently loaded candidates disagree.
func.func @selected_unlike(%c: !l0c, %a0: !l0a, %a1: !l0a, %b: !l0b, %la: !l1a, %lb: !l1b, %s: i64) {
  velkir.cube_load_a %a0, %la {transpose = true} : !l0a, !l1a
  velkir.cube_load_a %a1, %la : !l0a, !l1a
  velkir.cube_load_b %b, %lb : !l0b, !l1b
  %a = velkir.tensor_select %s, %a0, %a1 : !l0a
  // expected-error @+1 {{matmul requires consistent transpose/MX metadata for every possible input slot}}
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @slot() -> !l0a

// The destination's Buffer cannot be traced.
func.func @untraceable(%c: !l0c, %a: !l0a, %b: !l0b, %la: !l1a) {
  %d = func.call @slot() : () -> !l0a
  // expected-error @+1 {{cannot trace selected-slot load metadata}}
  velkir.cube_load_a %d, %la : !l0a, !l1a
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// Two views of one L0A buffer bound to one identifier: the plain load in
// the branch may fill the matmul's slot, so the matmul is refused.
func.func @shared_identifier_one_root(%c: !l0c, %x: !l0a, %b: !l0b, %la: !l1a, %lb: !l1b, %id: i64, %p: i1) {
  %bx = velkir.make_buf %x, %id : !l0a
  %by = velkir.make_buf %x, %id : !l0a
  velkir.cube_load_a %bx, %la {transpose = true} : !l0a, !l1a
  velkir.cube_load_b %b, %lb : !l0b, !l1b
  scf.if %p {
    velkir.cube_load_a %by, %la : !l0a, !l1a
  }
  // expected-error @+1 {{matmul requires consistent transpose/MX metadata for every possible input slot}}
  velkir.matmul %c, %bx, %b : !l0c, !l0a, !l0b
  return
}

// -----

!a8 = !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!la8 = !velkir.tensor<<l1, f8E4M3FN>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b8 = !velkir.tensor<<l0b, f8E4M3FN>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// An MX scale load into a slot whose matrix loads disagree.
func.func @scale_after_unlike(%c: !l0c, %a: !a8, %b: !b8, %la: !la8, %s: !s, %p: i1, %i: index, %k: i32) {
  velkir.cube_load_a %a, %la {transpose = true} : !a8, !la8
  scf.if %p {
    velkir.cube_load_a %a, %la : !a8, !la8
  }
  // expected-error @+1 {{independent MX scale load requires consistent reaching matrix metadata}}
  velkir.raw_l1_to_l0a_mx %a, %s[%i], %k, %k, %k, %k, %k, %k : !a8, !s
  // expected-error @+1 {{matmul requires consistent transpose/MX metadata for every possible input slot}}
  velkir.matmul %c, %a, %b : !l0c, !a8, !b8
  return
}
