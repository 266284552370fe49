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
