// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Conversions and short-vector packing (generic form only), and the pairs of
// types the cast rules accept.

// CHECK-LABEL: func.func @casts
func.func @casts(%f: f32, %i: i32, %h: !orvsimt.simt_vector<"half2">, %m: memref<4xf32>, %n: memref<2xf64>) {
  // The defaults of `cast` are set when the operation is created.
  // CHECK-NEXT: "orvsimt.cast"(%{{.*}}) <{rounding = 0 : i32, saturate = false}> : (f32) -> i32
  // CHECK-NEXT: "orvsimt.cast"(%{{.*}}) <{rounding = 4 : i32, saturate = true}> : (f32) -> i16
  // CHECK-NEXT: "orvsimt.cast"(%{{.*}}) <{rounding = 0 : i32, saturate = false}> : (!orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"float2">
  %0 = "orvsimt.cast"(%f) : (f32) -> i32
  %1 = "orvsimt.cast"(%f) <{rounding = 4 : i32, saturate = true}> : (f32) -> i16
  %2 = "orvsimt.cast"(%h) : (!orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"float2">
  // CHECK-NEXT: "orvsimt.bitcast"(%{{.*}}) : (f32) -> i32
  // CHECK-NEXT: "orvsimt.bitcast"(%{{.*}}) : (!orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"short2">
  // CHECK-NEXT: "orvsimt.bitcast"(%{{.*}}) : (memref<4xf32>) -> memref<2xf64>
  // CHECK-NEXT: "orvsimt.bitcast"(%{{.*}}) : (f32) -> f32
  %3 = "orvsimt.bitcast"(%f) : (f32) -> i32
  %4 = "orvsimt.bitcast"(%h) : (!orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"short2">
  %5 = "orvsimt.bitcast"(%m) : (memref<4xf32>) -> memref<2xf64>
  %6 = "orvsimt.bitcast"(%f) : (f32) -> f32
  return
}

// CHECK-LABEL: func.func @packing
func.func @packing(%a: f16, %b: f16, %h: !orvsimt.simt_vector<"half2">) {
  // CHECK-NEXT: "orvsimt.vector_pack"(%{{.*}}, %{{.*}}) <{dtype = "half2"}> : (f16, f16) -> !orvsimt.simt_vector<"half2">
  // CHECK-NEXT: "orvsimt.vector_extract"(%{{.*}}) <{lane = 1 : i64}> : (!orvsimt.simt_vector<"half2">) -> f16
  %0 = "orvsimt.vector_pack"(%a, %b) <{dtype = "half2"}> : (f16, f16) -> !orvsimt.simt_vector<"half2">
  %1 = "orvsimt.vector_extract"(%h) <{lane = 1 : i64}> : (!orvsimt.simt_vector<"half2">) -> f16
  return
}
