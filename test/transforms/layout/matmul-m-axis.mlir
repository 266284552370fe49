// RUN: velkir-opt %s --split-input-file --test-velkir-layout-inference --mlir-print-op-on-diagnostic=false -verify-diagnostics | FileCheck %s

// The M axis of a matmul's left operand comes from the last fill before the
// matmul in its block that provably writes it, unless a later fill (also one
// nested in a region) may write it too; else from the seed recorded for the
// operand or the views it comes from. Without either the matmul keeps what
// it has.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @transposed_load
// CHECK: velkir.matmul {{.*}}lhs_m_axis = 1 : i64
func.func @transposed_load(%c: !l0c, %a: !l0a, %b: !l0b, %l1: !l1, %i: index, %x: i32) attributes {test.m_axis} {
  velkir.raw_l1_to_l0a %a, %l1[%i], %x, %x, %x, %x, %x, %x {transpose = true} : !l0a, !l1
  // expected-remark @+1 {{scan 1; views none}}
  velkir.matmul %c, %a, %b {test.m_scan} : !l0c, !l0a, !l0b
  return
}

// CHECK-LABEL: func.func @later_fill_may_alias
// CHECK: velkir.matmul {{.*}}lhs_m_axis = 1 : i64
func.func @later_fill_may_alias(%c: !l0c, %a0: !l0a, %other: !l0a, %b: !l0b, %l1: !l1, %i: index, %x: i32, %t: !velkir.tile<(16, 16)>, %s: i64) attributes {test.m_axis} {
  %a = velkir.local_slice %a0, %t {test.seed = 1 : i64} : !l0a, <(16, 16)>
  velkir.raw_l1_to_l0a %a, %l1[%i], %x, %x, %x, %x, %x, %x : !l0a, !l1
  %maybe = velkir.tensor_select %s, %a, %other : !l0a
  velkir.raw_l1_to_l0a %maybe, %l1[%i], %x, %x, %x, %x, %x, %x {transpose = true} : !l0a, !l1
  // The second fill cannot be told apart from the left operand: the seed
  // decides.
  // expected-remark @+1 {{scan none; views 1}}
  velkir.matmul %c, %a, %b {test.m_scan} : !l0c, !l0a, !l0b
  return
}

// CHECK-LABEL: func.func @distinct_later_fill
// CHECK: velkir.matmul {{.*}}lhs_m_axis = 0 : i64
func.func @distinct_later_fill(%c: !l0c, %a: !l0a, %other: !l0a, %b: !l0b, %l1: !l1, %i: index, %x: i32) attributes {test.m_axis} {
  velkir.raw_l1_to_l0a %a, %l1[%i], %x, %x, %x, %x, %x, %x {transpose = true} : !l0a, !l1
  velkir.raw_l1_to_l0a %a, %l1[%i], %x, %x, %x, %x, %x, %x : !l0a, !l1
  velkir.raw_l1_to_l0a %other, %l1[%i], %x, %x, %x, %x, %x, %x {transpose = true} : !l0a, !l1
  // expected-remark @+1 {{scan 0; views none}}
  velkir.matmul %c, %a, %b {test.m_scan} : !l0c, !l0a, !l0b
  return
}

// CHECK-LABEL: func.func @nested_fill
// CHECK: velkir.matmul {{.*}}lhs_m_axis = 0 : i64
func.func @nested_fill(%c: !l0c, %a: !l0a, %other: !l0a, %b: !l0b, %l1: !l1, %i: index, %x: i32, %n: index) attributes {test.m_axis} {
  velkir.raw_l1_to_l0a %a, %l1[%i], %x, %x, %x, %x, %x, %x {transpose = true} : !l0a, !l1
  scf.for %k = %i to %n step %i {
    velkir.raw_l1_to_l0a %a, %l1[%i], %x, %x, %x, %x, %x, %x : !l0a, !l1
  }
  // expected-remark @+1 {{scan none; views none}}
  velkir.matmul %c, %a, %b {lhs_m_axis = 0 : i64, test.m_scan} : !l0c, !l0a, !l0b
  return
}

// CHECK-LABEL: func.func @no_fill
// CHECK: velkir.matmul %arg0, %arg1, %arg2 {lhs_m_axis = 0 : i64} :
// CHECK-NEXT: velkir.matmul %arg0, %arg1, %arg2 :
func.func @no_fill(%c: !l0c, %a: !l0a, %b: !l0b) attributes {test.m_axis} {
  velkir.matmul %c, %a, %b {lhs_m_axis = 0 : i64} : !l0c, !l0a, !l0b
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  return
}
