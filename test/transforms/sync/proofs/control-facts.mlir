// RUN: velkir-opt %s --test-velkir-integer-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Values under iteration facts (`test.iterations`, innermost loop first) and
// i1 conditions under the facts of the enclosing `scf.if` branches.

// Connectives decide with three-valued logic.
func.func @connectives(%c: i1, %d: i1) {
  scf.if %c {
    // expected-remark @+1 {{value none, condition true}}
    %or = arith.ori %c, %d {test.facts} : i1
    // expected-remark @+1 {{value none, condition unknown}}
    %xor = arith.xori %c, %d {test.facts} : i1
    // expected-remark @+1 {{value none, condition unknown}}
    %and = arith.andi %c, %d {test.facts} : i1
    scf.if %d {
      // expected-remark @+1 {{value none, condition false}}
      %xor2 = arith.xori %c, %d {test.facts} : i1
      // expected-remark @+1 {{value none, condition true}}
      %and2 = arith.andi %c, %d {test.facts} : i1
    }
  } else {
    // expected-remark @+1 {{value none, condition false}}
    %and = arith.andi %c, %d {test.facts} : i1
    // expected-remark @+1 {{value none, condition unknown}}
    %or = arith.ori %c, %d {test.facts} : i1
  }
  return
}

// Comparisons decide by ranges; equality also by identity once the ranges
// overlap; unsigned predicates need non-negative ranges.
func.func @comparisons(%p: i64, %q: i64) {
  %c1 = arith.constant 1 : i64
  %c11 = arith.constant 11 : i64
  %c100 = arith.constant 100 : i64
  %x = arith.remui %p, %c11 : i64
  %r = arith.remui %q, %c11 : i64
  %y = arith.addi %r, %c100 : i64
  // expected-remark @+1 {{value none, condition true}}
  %lt = arith.cmpi slt, %x, %y {test.facts} : i64
  // expected-remark @+1 {{value none, condition false}}
  %ge = arith.cmpi uge, %x, %y {test.facts} : i64
  // expected-remark @+1 {{value none, condition true}}
  %ne = arith.cmpi ne, %x, %y {test.facts} : i64
  %x2 = arith.remui %p, %c11 : i64
  // expected-remark @+1 {{value none, condition true}}
  %eq = arith.cmpi eq, %x, %x2 {test.facts} : i64
  // expected-remark @+1 {{value none, condition unknown}}
  %eq2 = arith.cmpi eq, %x, %r {test.facts} : i64
  %m = arith.subi %x, %c1 : i64
  // expected-remark @+1 {{value none, condition unknown}}
  %ult = arith.cmpi ult, %m, %y {test.facts} : i64
  // Without ranges the identity is not consulted.
  // expected-remark @+1 {{value none, condition unknown}}
  %eq3 = arith.cmpi eq, %p, %p {test.facts} : i64
  return
}

// Iteration facts fix induction variables and, in iteration 0, iteration
// arguments; arithmetic wraps in the operands' width.
func.func @iterations(%s: index) {
  %c0 = arith.constant 0 : index
  %c4 = arith.constant 4 : index
  %c8 = arith.constant 8 : index
  %c100 = arith.constant 100 : index
  %c7 = arith.constant 7 : index
  scf.for %i = %c4 to %c100 step %c8 iter_args(%acc = %c7) -> (index) {
    // expected-remark @+1 {{value 28}}
    %v = arith.addi %i, %c0 {test.facts, test.iterations = [3]} : index
    // expected-remark @+1 {{value none}}
    %w = arith.addi %i, %c0 {test.facts} : index
    // expected-remark @+1 {{value 7}}
    %a0 = arith.addi %acc, %c0 {test.facts, test.iterations = [0]} : index
    // expected-remark @+1 {{value none}}
    %a1 = arith.addi %acc, %c0 {test.facts, test.iterations = [1]} : index
    scf.for %j = %c0 to %c100 step %c4 {
      // The outer loop is the second entry; a negative entry states nothing.
      // expected-remark @+1 {{value 32}}
      %sum = arith.addi %i, %j {test.facts, test.iterations = [5, 1]} : index
      // expected-remark @+1 {{value none}}
      %none = arith.addi %i, %j {test.facts, test.iterations = [-1, 2]} : index
      // Iteration facts do not decide conditions.
      // expected-remark @+1 {{value 1, condition unknown}}
      %lt = arith.cmpi slt, %i, %j {test.facts, test.iterations = [5, 1]} : index
    }
    %next = arith.addi %acc, %s : index
    scf.yield %next : index
  }
  %b100 = arith.constant 100 : i8
  // expected-remark @+1 {{value -56}}
  %wrap = arith.addi %b100, %b100 {test.facts} : i8
  %c = arith.constant false
  // expected-remark @+1 {{value 100}}
  %sel = arith.select %c, %c0, %c100 {test.facts} : index
  %twice = arith.addi %sel, %sel : index
  // expected-remark @+1 {{value 400}}
  %quad = arith.addi %twice, %twice {test.facts} : index
  return
}

// A chain in which every value adds the previous one to itself resolves in
// linear time: each value is resolved once per depth.
func.func @shared_operand_chain() {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c100 = arith.constant 100 : index
  scf.for %i = %c0 to %c100 step %c1 {
    %a0 = arith.addi %i, %i : index
    %a1 = arith.addi %a0, %a0 : index
    %a2 = arith.addi %a1, %a1 : index
    %a3 = arith.addi %a2, %a2 : index
    %a4 = arith.addi %a3, %a3 : index
    %a5 = arith.addi %a4, %a4 : index
    %a6 = arith.addi %a5, %a5 : index
    %a7 = arith.addi %a6, %a6 : index
    %a8 = arith.addi %a7, %a7 : index
    %a9 = arith.addi %a8, %a8 : index
    %a10 = arith.addi %a9, %a9 : index
    %a11 = arith.addi %a10, %a10 : index
    %a12 = arith.addi %a11, %a11 : index
    %a13 = arith.addi %a12, %a12 : index
    %a14 = arith.addi %a13, %a13 : index
    %a15 = arith.addi %a14, %a14 : index
    %a16 = arith.addi %a15, %a15 : index
    %a17 = arith.addi %a16, %a16 : index
    %a18 = arith.addi %a17, %a17 : index
    %a19 = arith.addi %a18, %a18 : index
    %a20 = arith.addi %a19, %a19 : index
    %a21 = arith.addi %a20, %a20 : index
    %a22 = arith.addi %a21, %a21 : index
    %a23 = arith.addi %a22, %a22 : index
    %a24 = arith.addi %a23, %a23 : index
    %a25 = arith.addi %a24, %a24 : index
    %a26 = arith.addi %a25, %a25 : index
    %a27 = arith.addi %a26, %a26 : index
    %a28 = arith.addi %a27, %a27 : index
    %a29 = arith.addi %a28, %a28 : index
    // expected-remark @+1 {{value 2147483648}}
    %a30 = arith.addi %a29, %a29 {test.facts, test.iterations = [1]} : index
  }
  return
}
