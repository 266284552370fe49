// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Checked at parse time, at the attribute dictionary.
func.func @unroll_i32() {
  orvvec.vf {
  // expected-error @+1 {{'orvvec.vf' op attribute 'unroll' failed to satisfy constraint: 64-bit signless integer attribute}}
  } {unroll = 4 : i32}
  return
}

// -----

func.func @argument_count(%a: index, %b: i32) {
  // expected-error @+1 {{entry block argument count (1) must match operand count (2)}}
  orvvec.vf(%a, %b : index, i32) {
  ^bb0(%x: index):
    // Not reached: the argument count is checked before the body.
    orvvec.init
  }
  return
}

// -----

func.func @argument_type(%b: i32) {
  // expected-error @+1 {{operand #0 type 'i32' does not match block argument type 'index'}}
  orvvec.vf(%b : i32) {
  ^bb0(%x: index):
  }
  return
}

// -----

func.func @yield_outside_vf() {
  // expected-error @+1 {{expects parent op 'orvvec.vf'}}
  orvvec.vf_yield
}

// -----

func.func @two_blocks() {
  // expected-error @+1 {{expects region #0 to have 0 or 1 blocks}}
  "orvvec.vf"() ({
    "orvvec.vf_yield"() : () -> ()
  ^bb1:
    "orvvec.vf_yield"() : () -> ()
  }) : () -> ()
  return
}

// -----

func.func @empty_region() {
  // expected-error @+1 {{region #0 ('body') failed to verify constraint: region with 1 blocks}}
  "orvvec.vf"() ({
  }) : () -> ()
  return
}

// -----

func.func @not_isolated(%a: i32) {
  // expected-note @+1 {{required by region isolation constraints}}
  orvvec.vf {
    // expected-error @+1 {{using value defined outside the region}}
    %z = arith.addi %a, %a : i32
  }
  return
}
