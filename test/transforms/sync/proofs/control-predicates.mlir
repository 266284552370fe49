// RUN: velkir-opt %s --test-velkir-control-predicates --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The control predicate algebra (`--test-velkir-control-predicates`): i1
// conditions become reduced ordered decision diagrams over atoms numbered
// in the order they are met, one algebra per function.

func.func private @sink1(i1)
func.func private @sink2(i1, i1)

// A condition and its negation: disjoint, jointly exhaustive; restricting
// a condition to where its negation holds leaves false.
func.func @negation(%c: i1) {
  %true = arith.constant true
  %nc = arith.xori %c, %true : i1
  // expected-remark @below {{and false; or true; implies false; restrict false}}
  func.call @sink2(%c, %nc) {test.algebra} : (i1, i1) -> ()
  // expected-remark @below {{and (a0 ? true : false); or true; implies true; restrict (a0 ? true : false)}}
  func.call @sink2(%c, %true) {test.algebra} : (i1, i1) -> ()
  // expected-remark @below {{and (a0 ? true : false); or (a0 ? true : false); implies true; restrict true}}
  func.call @sink2(%c, %c) {test.algebra} : (i1, i1) -> ()
  return
}

// Comparisons of constants and of provably equal values decide without an
// atom; sle and the negated swapped slt share one node.
func.func @comparisons(%x: index, %y: index) {
  %c3 = arith.constant 3 : index
  %c5 = arith.constant 5 : index
  %lt = arith.cmpi slt, %c3, %c5 : index
  // expected-remark @below {{predicate true, atoms 0}}
  func.call @sink1(%lt) {test.condition} : (i1) -> ()
  %self = arith.cmpi slt, %x, %x : index
  // expected-remark @below {{predicate false, atoms 0}}
  func.call @sink1(%self) {test.condition} : (i1) -> ()
  %le = arith.cmpi sle, %x, %y : index
  // expected-remark @below {{predicate (a0 ? false : true), atoms 1}}
  func.call @sink1(%le) {test.condition} : (i1) -> ()
  %gt = arith.cmpi slt, %y, %x : index
  %true = arith.constant true
  %ngt = arith.xori %gt, %true : i1
  // expected-remark @below {{predicate (a0 ? false : true), atoms 1}}
  func.call @sink1(%ngt) {test.condition} : (i1) -> ()
  // sgt and sge read as the swapped and the negated slt.
  %sgt = arith.cmpi sgt, %x, %y : index
  // expected-remark @below {{predicate (a0 ? true : false), atoms 1}}
  func.call @sink1(%sgt) {test.condition} : (i1) -> ()
  %sge = arith.cmpi sge, %y, %x : index
  // expected-remark @below {{predicate (a0 ? false : true), atoms 1}}
  func.call @sink1(%sge) {test.condition} : (i1) -> ()
  return
}

// An equality and the inequality of the same operands, in either order,
// are one atom and its negation (the arith canonicalization turns the xori
// of an eq into an ne); an ne of other operands is an atom of its own.
func.func @equality_and_inequality(%x: index, %y: index, %z: index) {
  %eq = arith.cmpi eq, %x, %y : index
  %ne = arith.cmpi ne, %x, %y : index
  // expected-remark @below {{and false; or true; implies false; restrict false}}
  func.call @sink2(%eq, %ne) {test.algebra} : (i1, i1) -> ()
  %swapped = arith.cmpi ne, %y, %x : index
  // expected-remark @below {{and false; or true; implies false; restrict false}}
  func.call @sink2(%eq, %swapped) {test.algebra} : (i1, i1) -> ()
  %other = arith.cmpi ne, %x, %z : index
  // expected-remark @below {{predicate (a1 ? true : false), atoms 2}}
  func.call @sink1(%other) {test.condition} : (i1) -> ()
  return
}

// Opaque conditions: two structurally equal equality comparisons share one
// atom; the order of atoms is the order of translation (the select's
// condition, its false value, then its true value).
func.func @opaque_atoms(%x: index, %y: index, %c: i1, %d: i1, %e: i1) {
  %a = arith.cmpi eq, %x, %y : index
  %b = arith.cmpi eq, %x, %y : index
  // expected-remark @below {{and (a0 ? true : false); or (a0 ? true : false); implies true; restrict true}}
  func.call @sink2(%a, %b) {test.algebra} : (i1, i1) -> ()
  %s = arith.select %c, %d, %e : i1
  // expected-remark @below {{predicate (a1 ? (a3 ? true : false) : (a2 ? true : false)), atoms 4}}
  func.call @sink1(%s) {test.condition} : (i1) -> ()
  return
}

// Conjunction, disjunction and i1 equality (the second operand of a
// connective is translated first, so %d is atom 0).
func.func @connectives(%c: i1, %d: i1) {
  %and = arith.andi %c, %d : i1
  // expected-remark @below {{predicate (a0 ? (a1 ? true : false) : false), atoms 2}}
  func.call @sink1(%and) {test.condition} : (i1) -> ()
  %or = arith.ori %c, %d : i1
  // expected-remark @below {{predicate (a0 ? true : (a1 ? true : false)), atoms 2}}
  func.call @sink1(%or) {test.condition} : (i1) -> ()
  %eq = arith.cmpi eq, %c, %d : i1
  // expected-remark @below {{predicate (a0 ? (a1 ? true : false) : (a1 ? false : true)), atoms 2}}
  func.call @sink1(%eq) {test.condition} : (i1) -> ()
  // expected-remark @below {{and (a0 ? (a1 ? true : false) : false); or (a0 ? true : (a1 ? true : false)); implies true; restrict (a0 ? (a1 ? true : false) : false)}}
  func.call @sink2(%and, %or) {test.algebra} : (i1, i1) -> ()
  %r = scf.if %c -> i1 {
    scf.yield %d : i1
  } else {
    %false = arith.constant false
    scf.yield %false : i1
  }
  // expected-remark @below {{predicate (a0 ? (a1 ? true : false) : false), atoms 2}}
  func.call @sink1(%r) {test.condition} : (i1) -> ()
  return
}
