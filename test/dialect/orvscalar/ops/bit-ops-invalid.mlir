// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @popc_with_properties(%x: i32) {
  // expected-error @+1 {{this operation does not support properties}}
  %0 = "orvscalar.popc"(%x) <{a = 1 : i32}> : (i32) -> i32
  return
}

// -----

func.func @rounding_upper_case(%f: f32) {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'rounding' [na, rn, rna, rd, ru, rz, ro, rh]}}
  %0 = orvscalar.float2int32 %f, RN : f32 -> i32
  return
}

// -----

func.func @rounding_unknown_string(%f: f32) {
  // expected-error @+1 {{invalid rounding attribute specification: "rx"}}
  %0 = orvscalar.float2int32 %f, "rx" : f32 -> i32
  return
}

// -----

// The empty string leaves the rounding unset; verification reports it.
func.func @rounding_empty_string(%f: f32) {
  // expected-error @+1 {{'orvscalar.float2int32' op requires attribute 'rounding'}}
  %0 = orvscalar.float2int32 %f, "" : f32 -> i32
  return
}

// -----

// A property dictionary holding a value outside the enumeration fails to
// convert.
func.func @rounding_out_of_range(%f: f32) {
  // expected-error @+1 {{Invalid attribute `rounding` in property conversion: 8 : i32}}
  %0 = "orvscalar.float2int32"(%f) <{rounding = 8 : i32}> : (f32) -> i32
  return
}

// -----

func.func @rounding_in_dictionary(%f: f32) {
  // expected-error @+1 {{'orvscalar.float2int32' op attribute 'rounding' failed to satisfy constraint: Orv dialect cast rounding mode}}
  %0 = orvscalar.float2int32 %f, rn {rounding = 9 : i32} : f32 -> i32
  return
}

// -----

func.func @set_nthbit_one_operand(%x: i32) {
  // expected-error @+1 {{'orvscalar.set_nthbit' op expected 2 operands, but found 1}}
  %0 = "orvscalar.set_nthbit"(%x) : (i32) -> i32
  return
}
