// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @abs_i32(%x: i32) {
  // expected-error @+1 {{invalid kind of type specified}}
  %r = orvsimt.abs %x : i32
  return
}

// -----

func.func @abs_i32_generic(%x: i32) {
  // expected-error @+1 {{'orvsimt.abs' op operand #0 must be floating-point, but got 'i32'}}
  %r = "orvsimt.abs"(%x) : (i32) -> i32
  return
}

// -----

func.func @abs_result_type(%x: f16) {
  // expected-error @+1 {{'orvsimt.abs' op failed to verify that all of {input, result} have same type}}
  %r = "orvsimt.abs"(%x) : (f16) -> f32
  return
}

// -----

func.func @pow_rhs_type(%x: f32, %y: f16) {
  // expected-error @+1 {{'orvsimt.pow' op failed to verify that all of {lhs, rhs, result} have same type}}
  %r = "orvsimt.pow"(%x, %y) : (f32, f16) -> f32
  return
}

// -----

func.func @atan2_one_operand(%x: f32) {
  // expected-error @+1 {{'orvsimt.atan2' op expected 2 operands, but found 1}}
  %r = "orvsimt.atan2"(%x) : (f32) -> f32
  return
}

// -----

func.func @math_unary_int_function(%x: f32) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %r = orvsimt.math_unary %x, 3 : f32 -> f32
  return
}

// -----

func.func @math_binary_function_in_dict(%x: f32) {
  // expected-error @+1 {{'orvsimt.math_binary' op attribute 'function' failed to satisfy constraint: string attribute}}
  %r = orvsimt.math_binary %x, %x, "f" {function = 1 : i32} : f32, f32 -> f32
  return
}

// -----

func.func @math_ternary_no_function(%x: f32) {
  // expected-error @+1 {{'orvsimt.math_ternary' op requires attribute 'function'}}
  %r = "orvsimt.math_ternary"(%x, %x, %x) : (f32, f32, f32) -> f32
  return
}

// -----

func.func @math_quaternary_custom(%x: f32) {
  // expected-error @+1 {{has no custom assembly form}}
  %r = orvsimt.math_quaternary %x, %x, %x, %x, "f" : f32, f32, f32, f32 -> f32
  return
}

// -----

func.func @nan_no_tag() {
  // expected-error @+1 {{'orvsimt.nan' op requires attribute 'tag'}}
  %r = "orvsimt.nan"() : () -> f32
  return
}

// -----

func.func @nan_f16() {
  // expected-error @+1 {{'orvsimt.nan' op result #0 must be 32-bit float, but got 'f16'}}
  %r = "orvsimt.nan"() <{tag = "x"}> : () -> f16
  return
}
