// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs | FileCheck %s
// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs -emit-bytecode | velkir-opt --allow-unregistered-dialect | FileCheck %s

// Activation predicates rebuilt as i1 values before a marked operation
// (`test.predicate`), reported as "test.predicate".

// Always: one true constant. In a then-branch the branch condition itself,
// nothing built; in an else-branch its negation.
// CHECK-LABEL: func.func @branches
// CHECK-SAME: (%[[C:[^:]+]]: i1)
// CHECK-NEXT: %[[TRUE:.+]] = arith.constant true
// CHECK-NEXT: "test.predicate"(%[[TRUE]]) : (i1) -> ()
// CHECK-NEXT: "test.op"
// CHECK-NEXT: scf.if %[[C]] {
// CHECK-NEXT: "test.predicate"(%[[C]]) : (i1) -> ()
// CHECK-NEXT: "test.op"
// CHECK-NEXT: } else {
// CHECK-NEXT: %[[T:.+]] = arith.constant true
// CHECK-NEXT: %[[NOT:.+]] = arith.xori %[[C]], %[[T]] : i1
// CHECK-NEXT: "test.predicate"(%[[NOT]]) : (i1) -> ()
func.func @branches(%c: i1) {
  "test.op"() {test.predicate} : () -> ()
  scf.if %c {
    "test.op"() {test.predicate} : () -> ()
  } else {
    "test.op"() {test.predicate} : () -> ()
  }
  return
}

// Nested conditions: the node's condition, then its false branch, then its
// true branch, joined by `arith.select`; a negated literal below the top
// reuses the branch condition with one `arith.xori`.
// CHECK-LABEL: func.func @nested
// CHECK-SAME: (%[[A:[^:]+]]: i1, %[[B:[^:]+]]: i1)
// CHECK: scf.if %[[B]] {
// CHECK-NEXT: scf.if %[[A]] {
// CHECK-NEXT: %[[F:.+]] = arith.constant false
// CHECK-NEXT: %[[AND:.+]] = arith.select %[[A]], %[[B]], %[[F]] : i1
// CHECK-NEXT: "test.predicate"(%[[AND]]) : (i1) -> ()
// CHECK: } else {
// CHECK-NEXT: scf.if %[[A]] {
// CHECK-NEXT: } else {
// CHECK-NEXT: %[[T:.+]] = arith.constant true
// CHECK-NEXT: %[[NB:.+]] = arith.xori %[[B]], %[[T]] : i1
// CHECK-NEXT: %[[F2:.+]] = arith.constant false
// CHECK-NEXT: %[[SEL:.+]] = arith.select %[[A]], %[[F2]], %[[NB]] : i1
// CHECK-NEXT: "test.predicate"(%[[SEL]]) : (i1) -> ()
func.func @nested(%a: i1, %b: i1) {
  scf.if %b {
    scf.if %a {
      "test.op"() {test.predicate} : () -> ()
    }
  } else {
    scf.if %a {
    } else {
      "test.op"() {test.predicate} : () -> ()
    }
  }
  return
}

// A signed less-than atom at the top of the diagram is rebuilt as
// `arith.cmpi slt` of its operands (an `sgt` condition compares them the
// other way round).
// CHECK-LABEL: func.func @less_than
// CHECK-SAME: (%[[X:[^:]+]]: i64, %[[Y:[^:]+]]: i64, %[[C:[^:]+]]: i1)
// CHECK: %[[GT:.+]] = arith.cmpi sgt, %[[X]], %[[Y]] : i64
// CHECK-NEXT: scf.if %[[C]] {
// CHECK-NEXT: scf.if %[[GT]] {
// CHECK-NEXT: %[[LT:.+]] = arith.cmpi slt, %[[Y]], %[[X]] : i64
// CHECK-NEXT: %[[F:.+]] = arith.constant false
// CHECK-NEXT: %[[AND:.+]] = arith.select %[[LT]], %[[C]], %[[F]] : i1
// CHECK-NEXT: "test.predicate"(%[[AND]]) : (i1) -> ()
func.func @less_than(%x: i64, %y: i64, %c: i1) {
  %gt = arith.cmpi sgt, %x, %y : i64
  scf.if %c {
    scf.if %gt {
      "test.op"() {test.predicate} : () -> ()
    }
  }
  return
}

// A condition the program computes is reused rather than rebuilt from its
// atoms, negated with one `arith.xori` in the else-branch.
// CHECK-LABEL: func.func @realized
// CHECK: %[[OR:.+]] = arith.ori
// CHECK-NEXT: scf.if %[[OR]] {
// CHECK-NEXT: "test.predicate"(%[[OR]]) : (i1) -> ()
// CHECK-NEXT: "test.op"
// CHECK-NEXT: } else {
// CHECK-NEXT: %[[T:.+]] = arith.constant true
// CHECK-NEXT: %[[NOT:.+]] = arith.xori %[[OR]], %[[T]] : i1
// CHECK-NEXT: "test.predicate"(%[[NOT]]) : (i1) -> ()
func.func @realized(%a: i1, %b: i1) {
  %or = arith.ori %a, %b : i1
  scf.if %or {
    "test.op"() {test.predicate} : () -> ()
  } else {
    "test.op"() {test.predicate} : () -> ()
  }
  return
}
