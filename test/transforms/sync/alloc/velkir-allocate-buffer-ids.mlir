// RUN: velkir-opt %s --split-input-file --verify-diagnostics --velkir-allocate-buffer-ids | FileCheck %s

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Without Buffer declarations a function is left as it is and needs no
// velkir.buffer.sync_analyzed.
// CHECK-LABEL: func.func @no_declaration
// CHECK-NEXT: %[[C:.*]] = arith.constant 3 : i64
// CHECK-NEXT: orvvec.get_buf v, %[[C]], 0
// CHECK-NEXT: orvvec.release_buf v, %[[C]], 0
// CHECK-NEXT: return
func.func @no_declaration(%t: !ub) {
  %c = arith.constant 3 : i64
  orvvec.get_buf v, %c, 0
  orvvec.release_buf v, %c, 0
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// expected-error @+1 {{run velkir-auto-buffer-sync before allocating Buffer IDs}}
func.func @not_analyzed(%t: !ub) {
  %r = velkir.buffer_resource %t : !ub
  return
}

// -----

// A mutex resource is a declaration as well.
// expected-error @+1 {{run velkir-auto-buffer-sync before allocating Buffer IDs}}
func.func @mutex_not_analyzed() {
  %r = velkir.sync_mutex_resource
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// An analyzed function gets its IDs: the declaration becomes the constant
// holding its ID and the locks name it.
// CHECK-LABEL: func.func @analyzed
// CHECK-NEXT: %[[ID:.*]] = arith.constant 0 : i64
// CHECK-NEXT: orvvec.get_buf v, %[[ID]], 0
// CHECK-NEXT: orvvec.release_buf v, %[[ID]], 0
// CHECK-NEXT: return
func.func @analyzed(%t: !ub) attributes {velkir.buffer.sync_analyzed} {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0
  orvvec.release_buf v, %r, 0
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Three declarations of one UB Tensor, each locked in turn and released at a
// boundary, take rotating IDs 0, 1, 2; the cube unit has its own cursor, so
// the cube declaration after them takes 0; a declaration no lock uses takes
// 0 without allocation. A `velkir.make_buf` records its declaration's index.
// CHECK-LABEL: func.func @rotation
// CHECK-NOT: velkir.buffer_resource
// CHECK: %[[R0:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[R1:.*]] = arith.constant 1 : i64
// CHECK-NEXT: %[[R2:.*]] = arith.constant 2 : i64
// CHECK-NEXT: %[[R3:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[R4:.*]] = arith.constant 0 : i64
// CHECK-NEXT: velkir.make_buf %{{.*}}, %[[R1]] {velkir.buffer.declaration = 1 : i64}
// CHECK-NEXT: orvvec.get_buf v, %[[R0]], 0
// CHECK-NEXT: orvvec.release_buf v, %[[R0]], 0
// CHECK-NEXT: velkir.resource_boundary
// CHECK-NEXT: orvvec.get_buf v, %[[R1]], 0
// CHECK-NEXT: orvvec.release_buf v, %[[R1]], 0
// CHECK-NEXT: velkir.resource_boundary
// CHECK-NEXT: orvvec.get_buf v, %[[R2]], 0
// CHECK-NEXT: orvvec.release_buf v, %[[R2]], 0
// CHECK-NEXT: orvcube.get_buf mte1, %[[R3]], 0
// CHECK-NEXT: orvcube.release_buf mte1, %[[R3]], 0
// CHECK-NEXT: velkir.extract_buf_id %{{.*}} : {{.*}}
// CHECK-NOT: velkir.buffer_resource
func.func @rotation(%t: !ub) attributes {velkir.buffer.sync_analyzed} {
  %r0 = velkir.buffer_resource %t : !ub
  %r1 = velkir.buffer_resource %t : !ub
  %r2 = velkir.buffer_resource %t : !ub
  %r3 = velkir.buffer_resource %t : !ub
  %r4 = velkir.buffer_resource %t : !ub
  %b = velkir.make_buf %t, %r1 : !ub
  orvvec.get_buf v, %r0, 0
  orvvec.release_buf v, %r0, 0
  velkir.resource_boundary
  orvvec.get_buf v, %r1, 0
  orvvec.release_buf v, %r1, 0
  velkir.resource_boundary
  orvvec.get_buf v, %r2, 0
  orvvec.release_buf v, %r2, 0
  orvcube.get_buf mte1, %r3, 0
  orvcube.release_buf mte1, %r3, 0
  %id = velkir.extract_buf_id %b : !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// `velkir.buffer.declaration` holds the index among the declarations, not
// the ID: the unlocked first declaration is index 0, the locked second one
// takes ID 0 as index 1. An identity-required declaration takes part
// without a lock and takes the next ID.
// CHECK-LABEL: func.func @declaration_index
// CHECK-NEXT: arith.constant 0 : i64
// CHECK-NEXT: %[[B:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[C:.*]] = arith.constant 1 : i64
// CHECK-NEXT: velkir.make_buf %{{.*}}, %[[B]] {velkir.buffer.declaration = 1 : i64}
// CHECK-NEXT: velkir.make_buf %{{.*}}, %[[C]] {velkir.buffer.declaration = 2 : i64}
// CHECK-NEXT: orvvec.get_buf mte2, %[[B]], 0
func.func @declaration_index(%t: !ub) attributes {velkir.buffer.sync_analyzed} {
  %a = velkir.buffer_resource %t : !ub
  %b = velkir.buffer_resource %t : !ub
  %c = velkir.buffer_resource %t {velkir.buffer.identity_required} : !ub
  %mb = velkir.make_buf %t, %b : !ub
  %mc = velkir.make_buf %t, %c : !ub
  orvvec.get_buf mte2, %b, 0
  orvvec.release_buf mte2, %b, 0
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

// Units: a cube and a vector declaration that overlap never conflict (both
// take 0).
// CHECK-LABEL: func.func @units_apart
// CHECK-NEXT: arith.constant 0 : i64
// CHECK-NEXT: arith.constant 0 : i64
func.func @units_apart(%u: !ub, %l: !l1) attributes {velkir.buffer.sync_analyzed} {
  %v = velkir.buffer_resource %u : !ub
  %c = velkir.buffer_resource %l : !l1
  orvvec.get_buf v, %v, 0
  orvcube.get_buf mte1, %c, 0
  orvcube.release_buf mte1, %c, 0
  orvvec.release_buf v, %v, 0
  return
}

// A declaration locked on both units draws from the cube cursor (still at
// 0) and conflicts with the overlapping vector declaration holding 0.
// CHECK-LABEL: func.func @both_units
// CHECK-NEXT: arith.constant 0 : i64
// CHECK-NEXT: arith.constant 1 : i64
func.func @both_units(%u: !ub) attributes {velkir.buffer.sync_analyzed} {
  %v = velkir.buffer_resource %u : !ub
  %b = velkir.buffer_resource %u : !ub
  orvvec.get_buf v, %v, 0
  orvcube.get_buf mte1, %b, 0
  orvvec.get_buf mte2, %b, 0
  orvvec.release_buf mte2, %b, 0
  orvcube.release_buf mte1, %b, 0
  orvvec.release_buf v, %v, 0
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A lock whose identity is not a declaration: reported on the lock, once
// per operand, and the function stays unchanged.
func.func @untraced_lock(%t: !ub) attributes {velkir.buffer.sync_analyzed} {
  %r = velkir.buffer_resource %t : !ub
  %c = arith.constant 3 : i64
  // expected-error @+1 {{Buffer ID allocation expects generated logical synchronization}}
  orvvec.get_buf v, %c, 0
  // expected-error @+1 {{Buffer ID allocation expects generated logical synchronization}}
  orvvec.release_buf v, %c, 0
  orvvec.get_buf v, %r, 0
  orvvec.release_buf v, %r, 0
  return
}
