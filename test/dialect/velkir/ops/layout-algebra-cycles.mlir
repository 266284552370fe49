// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Operation verifiers run before dominance is checked, so they can meet
// use-def cycles; verification must end with the dominance error.

func.func @f() {
  // expected-error @+1 {{operand #0 does not dominate this use}}
  %s = velkir.make_shape(%d) : <-1>
  // expected-note @+1 {{operand defined here}}
  %d = velkir.extract_dim %s[0] : !velkir.shape<-1>
  return
}

// -----

func.func @f() {
  // expected-error @+1 {{operand #0 does not dominate this use}}
  %a = velkir.int_select %b, %b : i64
  // expected-note @+1 {{operand defined here}}
  %b = velkir.assume_positive %a : i64
  return
}
