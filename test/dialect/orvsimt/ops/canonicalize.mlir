// RUN: velkir-opt %s -canonicalize | FileCheck %s

// The one canonicalization pattern (a same-type bitcast goes), no folding,
// and dead-code removal following the declared effects: pure operations go,
// operations without a memory-effect interface stay.

// CHECK-LABEL: func.func @same_type_bitcast
// CHECK-SAME: (%[[X:.*]]: f32)
func.func @same_type_bitcast(%x: f32) -> (f32, i32, i32) {
  // CHECK-NOT: orvsimt.bitcast"(%[[X]]) : (f32) -> f32
  // CHECK: %[[B:.*]] = "orvsimt.bitcast"(%[[X]]) : (f32) -> i32
  // CHECK: %[[C:.*]] = "orvsimt.cast"(%[[X]]) <{rounding = 0 : i32, saturate = false}> : (f32) -> i32
  // CHECK: return %[[X]], %[[B]], %[[C]]
  %0 = "orvsimt.bitcast"(%x) : (f32) -> f32
  %1 = "orvsimt.bitcast"(%0) : (f32) -> i32
  %2 = "orvsimt.cast"(%x) : (f32) -> i32
  return %0, %1, %2 : f32, i32, i32
}

// CHECK-LABEL: func.func @cast_chain_kept
func.func @cast_chain_kept(%x: f32) -> f32 {
  // CHECK: "orvsimt.bitcast"(%{{.*}}) : (f32) -> i32
  // CHECK: "orvsimt.bitcast"(%{{.*}}) : (i32) -> f32
  %0 = "orvsimt.bitcast"(%x) : (f32) -> i32
  %1 = "orvsimt.bitcast"(%0) : (i32) -> f32
  return %1 : f32
}

// CHECK-LABEL: func.func @dead_code
func.func @dead_code(%v: f32, %m: i32, %buf: memref<4xf32>, %i: index) {
  // CHECK-NOT: orvsimt.lane_id
  // CHECK-NOT: orvsimt.abs
  // CHECK-NOT: orvsimt.load
  // CHECK: "orvsimt.syncthreads"
  // CHECK: orvsimt.shfl %
  // CHECK: orvsimt.reduce_add
  // CHECK: "orvsimt.threadfence"
  // CHECK: "orvsimt.nop"
  // CHECK: "orvsimt.atomic"
  // CHECK: orvsimt.vf {
  %0 = orvsimt.lane_id : i32
  %1 = orvsimt.abs %v : f32
  %2 = orvsimt.load %buf[%i] : memref<4xf32> -> f32
  "orvsimt.syncthreads"() : () -> ()
  %3 = orvsimt.shfl %v, %m, %m : f32
  %4 = orvsimt.reduce_add %m : i32
  "orvsimt.threadfence"() : () -> ()
  "orvsimt.nop"() : () -> ()
  %5 = "orvsimt.atomic"(%buf) <{function = "atomicAdd"}> : (memref<4xf32>) -> f32
  orvsimt.vf {
  } {threads = 32 : i64}
  return
}

// Constant operands fold nothing.
// CHECK-LABEL: func.func @no_folding
func.func @no_folding() -> (f32, i32) {
  // CHECK: orvsimt.sqrt
  // CHECK: "orvsimt.cast"
  %c = arith.constant 4.0 : f32
  %0 = orvsimt.sqrt %c : f32
  %1 = "orvsimt.cast"(%c) : (f32) -> i32
  return %0, %1 : f32, i32
}
