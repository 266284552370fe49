// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Rules every orvvec operation shares: properties conversion and the 64-bit
// element rule.

func.func @properties_on_operation_without_any() {
  // expected-error @+1 {{this operation does not support properties}}
  "orvvec.sync_all"() <{}> : () -> ()
  return
}

// -----

func.func @property_of_wrong_class() {
  // expected-error @+1 {{Invalid attribute `unroll` in property conversion: "4"}}
  "orvvec.vf"() <{unroll = "4"}> ({
    "orvvec.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

// Conversion checks the class only; the width is left to verification.
func.func @property_width_checked_by_verification() {
  // expected-error @+1 {{'orvvec.vf' op attribute 'unroll' failed to satisfy constraint: 64-bit signless integer attribute}}
  "orvvec.vf"() <{unroll = 4 : i8}> ({
    "orvvec.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @b64_register_on_unsupported_operation(%b: memref<8xi64>, %o: index) {
  // expected-error @+1 {{'orvvec.ssbuf_load' op int64/uint64 is not supported by this operation on arch3510}}
  %v = orvvec.ssbuf_load %b[%o] : memref<8xi64> -> !orvvec.vreg<ui64>
  return
}

// -----

// A 64-bit float, or a 64-bit integer that is not in a register, does not
// trigger the rule.
func.func @b64_rule_ignores_other_kinds(%b: memref<8xi64>, %o: index) {
  %f = orvvec.ssbuf_load %b[%o] : memref<8xi64> -> !orvvec.vreg<f64>
  %i = orvvec.ssbuf_load %b[%o] : memref<8xi64> -> i64
  return
}

// -----

// orvvec.vf forwards registers of any element type.
func.func @b64_register_through_vf(%r: !orvvec.vreg<si64>) {
  orvvec.vf(%r : !orvvec.vreg<si64>) {
  ^bb0(%x: !orvvec.vreg<si64>):
  }
  return
}
