// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// expected-error @+2 {{expected non-function type}}
// expected-error @+1 {{failed to parse VRegType parameter 'elementType' which is to be a `Type`}}
func.func private @vreg_without_element(!orvvec.vreg<>)

// -----

// expected-error @+1 {{expected '<'}}
func.func private @vreg_without_brackets(!orvvec.vreg)

// -----

// expected-error @+1 {{unbalanced '<' character in pretty dialect name}}
func.func private @vreg_unclosed(!orvvec.vreg<f32)

// -----

// expected-error @+1 {{unknown  type `Mask` in dialect `orvvec`}}
func.func private @mnemonic_is_case_sensitive(!orvvec.Mask)

// -----

// expected-error @+1 {{unknown  type `vector` in dialect `orvvec`}}
func.func private @unknown_mnemonic(!orvvec.vector)

// -----

// expected-error @+1 {{dialect 'orvvec' provides no attribute parsing hook}}
func.func private @no_attributes() attributes {a = #orvvec.foo}

// -----

func.func @unregistered_operation() {
  // expected-error @+1 {{custom op 'orvvec.foo' is unknown}}
  orvvec.foo
  return
}
