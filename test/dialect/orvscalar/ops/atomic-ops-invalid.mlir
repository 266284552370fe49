// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @atomic_add_three_operands(%p: !orvscalar.scalar_ptr<gm, i32>, %v: i32, %w: i32) {
  // expected-error @+1 {{'orvscalar.atomic_add' op expected 2 operands, but found 3}}
  %0 = "orvscalar.atomic_add"(%p, %v, %w) : (!orvscalar.scalar_ptr<gm, i32>, i32, i32) -> i32
  return
}

// -----

func.func @atomic_add_integer_pointer(%p: i64, %v: i32) {
  // expected-error @+1 {{'orvscalar.atomic_add' op operand #0 must be OrvScalar typed scalar pointer to one buffer element, but got 'i64'}}
  %0 = "orvscalar.atomic_add"(%p, %v) : (i64, i32) -> i32
  return
}

// -----

func.func @atomic_cas_no_result(%p: !orvscalar.scalar_ptr<gm, i32>, %v: i32) {
  // expected-error @+1 {{'orvscalar.atomic_cas' op requires one result}}
  "orvscalar.atomic_cas"(%p, %v, %v) : (!orvscalar.scalar_ptr<gm, i32>, i32, i32) -> ()
  return
}

// -----

// A dialect type of another kind, written in full, in a pointer position.
func.func @atomic_add_foreign_pointer(%p: !velkir.shape<(4)>, %v: i32) {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = orvscalar.atomic_add %p, %v : !velkir.shape<(4)>, i32 -> i32
  return
}

// -----

// A builtin type in a pointer position is read as the pointer's body.
func.func @atomic_add_builtin_pointer(%p: i32, %v: i32) {
  // expected-error @+1 {{expected '<'}}
  %0 = orvscalar.atomic_add %p, %v : i32, i32 -> i32
  return
}
