// RUN: velkir-opt %s --split-input-file --test-velkir-layout-inference --mlir-print-op-on-diagnostic=false -verify-diagnostics | FileCheck %s

// Actual shapes of views: a local slice takes its tile's leaves (dynamic ones
// from the make_tile operands), a point memref slice is 1 on pointed axes and
// keeps the source's actual leaf on kept axes; a tile slice of a memref slice
// is clipped only where its coordinate is 0; a tensor without a slicing
// producer reads its dynamic leaves back with one extract_layout, one
// extract_shape and one extract_dim per dynamic leaf.

!ub = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>

// CHECK-LABEL: func.func @k
func.func @k(%u: !ub, %n: i64, %i: i64) {
  %t = velkir.make_tile(%n) : <(8, -1)>
  // A local slice of a block argument has no read shape of its own.
  // expected-remark @+1 {{actual [8, arg1]; read none}}
  %s = velkir.local_slice %u, %t {test.actual, test.read} : !ub, <(8, -1)>
  %c = velkir.make_coord(%i) : <(-1, -2)>
  // expected-remark @+1 {{actual [1, arg1]; read [1, arg1]}}
  %p = velkir.memref_slice %s, %c {test.actual, test.read} : !velkir.tensor<<ub, f16>, <<(8, -1)>, <(-1, 1)>>, <<(8, -1)>, <(-1, 1)>>, identity>, <(-1, -2)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(10, 32)>, <(32, 1)>>, <<(10, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @clip
func.func @clip(%g: !gm, %j: i64) {
  %c0 = velkir.make_coord() : <(-2, -2)>
  %all = velkir.memref_slice %g, %c0 : !gm, <(-2, -2)>
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord(%j) : <(0, -1)>
  // Only the axis at coordinate 0 is clipped to the source's 10 rows.
  // expected-remark @+1 {{actual [10, 16]; read [10, 16]}}
  %s = velkir.tile_slice %all, %t, %c {test.actual, test.read} : !gm, <(16, 16)>, <(0, -1)>
  return
}


// An interval slice takes its constant sizes; a tile of it at coordinate 0
// is clipped to that actual extent although its type leaves it dynamic.
// CHECK-LABEL: func.func @clip_sized
func.func @clip_sized(%g: !gm, %j: i64) {
  %six = arith.constant 6 : i64
  %p6 = velkir.assume_positive %six : i64
  %c0 = velkir.make_coord() : <(0, 0)>
  %sz = velkir.make_shape(%p6) : <(-1, 32)>
  // expected-remark @+1 {{actual [6, 32]}}
  %part = velkir.memref_slice %g, %c0, %sz {test.actual} : !gm, <(0, 0)>, !velkir.shape<(-1, 32)>
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord(%j) : <(0, -1)>
  // expected-remark @+1 {{actual [6, 16]}}
  %s = velkir.tile_slice %part, %t, %c {test.actual} : !velkir.tensor<<gm, f16>, <<(-1, 32)>, <(32, 1)>>, <<(-1, 32)>, <(32, 1)>>, identity>, <(16, 16)>, <(0, -1)>
  return
}

// -----

!dyn = !velkir.tensor<<gm, f16>, <<(-1, 4, -1)>, <(-1, -1, 1)>>, <<(-1, 4, -1)>, <(-1, -1, 1)>>, identity>

// CHECK-LABEL: func.func @generic
// CHECK: %[[P:.*]] = velkir.permute_view
// CHECK-NEXT: %[[L:.*]] = velkir.extract_layout %[[P]] :
// CHECK-NEXT: %[[S:.*]] = velkir.extract_shape %[[L]]
// CHECK-NEXT: velkir.extract_dim %[[S]][0]
// CHECK-NEXT: velkir.extract_dim %[[S]][2]
// CHECK-NOT: velkir.extract_layout
func.func @generic(%g: !dyn) {
  // expected-remark @+1 {{actual [velkir.extract_dim, 4, velkir.extract_dim]}}
  %0 = velkir.permute_view %g dims = [0, 1, 2] {test.actual} : !dyn
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>

// A local slice whose dynamic tile leaf has no make_tile has no actual shape.
func.func @no_shape(%u: !ub, %t: !velkir.tile<(8, -1)>) {
  // expected-remark @+1 {{actual none; read none}}
  %s = velkir.local_slice %u, %t {test.actual, test.read} : !ub, <(8, -1)>
  return
}
