// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The cast rules, one case per split: bitcast needs equal ABI widths, cast
// different types; both need two scalars or two short vectors, and types
// without an ABI width pass only when neither side is a scalar or vector.

func.func @bitcast_f32_i16(%x: f32) {
  // expected-error @+1 {{'orvsimt.bitcast' op bitcast input and result must have the same ABI bit width}}
  %r = "orvsimt.bitcast"(%x) : (f32) -> i16
  return
}

// -----

func.func @bitcast_half2_i32(%x: !orvsimt.simt_vector<"half2">) {
  // expected-error @+1 {{'orvsimt.bitcast' op input and result must both be scalar or both be SIMT short-vectors}}
  %r = "orvsimt.bitcast"(%x) : (!orvsimt.simt_vector<"half2">) -> i32
  return
}

// -----

func.func @bitcast_index_i64(%x: index) {
  // expected-error @+1 {{'orvsimt.bitcast' op input and result must be scalar or SIMT short-vector types}}
  %r = "orvsimt.bitcast"(%x) : (index) -> i64
  return
}

// -----

func.func @bitcast_f32_memref(%x: f32) {
  // expected-error @+1 {{'orvsimt.bitcast' op input and result must be scalar or SIMT short-vector types}}
  %r = "orvsimt.bitcast"(%x) : (f32) -> memref<4xf32>
  return
}

// -----

func.func @bitcast_half2_float2(%x: !orvsimt.simt_vector<"half2">) {
  // expected-error @+1 {{'orvsimt.bitcast' op bitcast input and result must have the same ABI bit width}}
  %r = "orvsimt.bitcast"(%x) : (!orvsimt.simt_vector<"half2">) -> !orvsimt.simt_vector<"float2">
  return
}

// -----

func.func @bitcast_i0_i32(%x: i0) {
  // expected-error @+1 {{'orvsimt.bitcast' op input and result must be scalar or SIMT short-vector types}}
  %r = "orvsimt.bitcast"(%x) : (i0) -> i32
  return
}

// -----

func.func @cast_f32_f32(%x: f32) {
  // expected-error @+1 {{'orvsimt.cast' op input and result types must differ}}
  %r = "orvsimt.cast"(%x) : (f32) -> f32
  return
}

// -----

func.func @cast_f32_float2(%x: f32) {
  // expected-error @+1 {{'orvsimt.cast' op input and result must both be scalar or both be SIMT short-vectors}}
  %r = "orvsimt.cast"(%x) : (f32) -> !orvsimt.simt_vector<"float2">
  return
}

// -----

func.func @cast_vector_tensor(%x: vector<4xf32>) {
  // Neither type is a scalar or short vector: nothing to check.
  %r = "orvsimt.cast"(%x) : (vector<4xf32>) -> tensor<4xf32>
  return
}

// -----

func.func @cast_index_i32(%x: index) {
  // expected-error @+1 {{'orvsimt.cast' op input and result must be scalar or SIMT short-vector types}}
  %r = "orvsimt.cast"(%x) : (index) -> i32
  return
}

// -----

func.func @cast_rounding_out_of_range(%x: f32) {
  // expected-error @+1 {{'orvsimt.cast' op attribute 'rounding' failed to satisfy constraint: Orv dialect cast rounding mode}}
  %r = "orvsimt.cast"(%x) {rounding = 8 : i32} : (f32) -> i32
  return
}

// -----

func.func @cast_rounding_conversion(%x: f32) {
  // expected-error @+1 {{Invalid attribute `rounding` in property conversion: 9 : i32}}
  %r = "orvsimt.cast"(%x) <{rounding = 9 : i32}> : (f32) -> i32
  return
}

// -----

func.func @cast_saturate_i32(%x: f32) {
  // expected-error @+1 {{'orvsimt.cast' op attribute 'saturate' failed to satisfy constraint: bool attribute}}
  %r = "orvsimt.cast"(%x) {saturate = 1 : i32} : (f32) -> i32
  return
}

// -----

func.func @vector_extract_i32_lane(%h: !orvsimt.simt_vector<"half2">) {
  // expected-error @+1 {{'orvsimt.vector_extract' op attribute 'lane' failed to satisfy constraint: 64-bit signless integer attribute}}
  %r = "orvsimt.vector_extract"(%h) <{lane = 1 : i32}> : (!orvsimt.simt_vector<"half2">) -> f16
  return
}

// -----

func.func @vector_pack_no_dtype(%a: f16) {
  // expected-error @+1 {{'orvsimt.vector_pack' op requires attribute 'dtype'}}
  %r = "orvsimt.vector_pack"(%a, %a) : (f16, f16) -> !orvsimt.simt_vector<"half2">
  return
}
