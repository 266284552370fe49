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

// -----

// Verification follows block order, so a producer used before its definition
// has not been verified yet when a verifier reads it: here an
// `arith.constant` without its value, read as a part id and as a folded
// shape leaf. It is not a constant; its own verifier reports it.

func.func @f(%p: !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>) {
  %v = velkir.partition_valid %p, %c : !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // expected-error @+1 {{'arith.constant' op requires attribute 'value'}}
  %c = "arith.constant"() : () -> i64
  return
}

// -----

func.func @f(%n: i64) {
  %a = velkir.make_shape(%c, %n) : <(-1, -1)>
  %p = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // expected-error @+1 {{'arith.constant' op requires attribute 'value'}}
  %c = "arith.constant"() : () -> i64
  return
}

// -----

// An extract_dim without its index, read by the tiler's bound walk.
!big = !velkir.tensor<<gm, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
func.func @f(%t: !big, %n: i64) {
  %a = velkir.make_shape(%n, %d) : <(-1, -1)>
  %p = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  %l = velkir.extract_layout %t : !big
  %s = velkir.extract_shape %l : !velkir.layout<<(64, 256)>, <(256, 1)>> -> <(64, 256)>
  // expected-error @+1 {{'velkir.extract_dim' op requires attribute 'index'}}
  %d = "velkir.extract_dim"(%s) : (!velkir.shape<(64, 256)>) -> i64
  return
}

// -----

// assume_positive matches its operand with the constant folder, which must
// not fold a constant that lacks its value.
func.func @f() {
  %v = velkir.assume_positive %c : i64
  // expected-error @+1 {{'arith.constant' op requires attribute 'value'}}
  %c = "arith.constant"() : () -> i64
  return
}

// -----

func.func @f() {
  %v = velkir.assume_positive %c : index
  // expected-error @+1 {{'index.constant' op requires attribute 'value'}}
  %c = "index.constant"() : () -> index
  return
}

// -----

// The tiler's bound walk checks the operand count of every producer on the
// extract_dim(extract_shape(extract_layout(t))) chain before reading it.
func.func @f(%n: i64) {
  %a = velkir.make_shape(%n, %d) : <(-1, -1)>
  %p = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // expected-error @+1 {{'velkir.extract_dim' op requires a single operand}}
  %d = "velkir.extract_dim"() <{index = 1 : i64}> : () -> i64
  return
}

// -----

func.func @f(%n: i64) {
  %a = velkir.make_shape(%n, %d) : <(-1, -1)>
  %p = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // expected-error @+1 {{'velkir.extract_shape' op requires a single operand}}
  %s = "velkir.extract_shape"() : () -> !velkir.shape<(64, 256)>
  %d = velkir.extract_dim %s[1] : !velkir.shape<(64, 256)>
  return
}

// -----

func.func @f(%n: i64) {
  %a = velkir.make_shape(%n, %d) : <(-1, -1)>
  %p = velkir.make_partition_tiler %a : <(-1, -1)> -> !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>
  // expected-error @+1 {{'velkir.extract_layout' op requires a single operand}}
  %t = "velkir.extract_layout"() : () -> !velkir.layout<<(64, 256)>, <(256, 1)>>
  %s = velkir.extract_shape %t : <<(64, 256)>, <(256, 1)>> -> <(64, 256)>
  %d = velkir.extract_dim %s[1] : !velkir.shape<(64, 256)>
  return
}
