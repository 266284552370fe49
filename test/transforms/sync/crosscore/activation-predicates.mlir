// RUN: velkir-opt %s --test-velkir-control-predicates --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Activation predicates (`test.activation`), the entry condition of an
// `scf.while` (`test.while_entry`), and the projection of a condition onto
// the innermost `scf.for` with the single-iteration test (`test.project`).

func.func private @sink0()
func.func private @sink1(i1)

func.func @branches(%c: i1) {
  // expected-remark @below {{activation true}}
  func.call @sink0() {test.activation} : () -> ()
  scf.if %c {
    // expected-remark @below {{activation (a0 ? true : false)}}
    func.call @sink0() {test.activation} : () -> ()
  } else {
    // expected-remark @below {{activation (a0 ? false : true)}}
    func.call @sink0() {test.activation} : () -> ()
  }
  return
}

// A loop that may not run adds lower < upper; the branch condition is
// available before the loop, so its projection is itself.
func.func @branch_in_loop(%c: i1, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    scf.if %c {
      // expected-remark @below {{activation (a0 ? (a1 ? true : false) : false)}}
      func.call @sink0() {test.activation} : () -> ()
    }
  }
  return
}

// A branch on the induction variable equal to a value defined before the
// loop projects onto lower <= k < upper: atom 0 is the equality, 1 is
// lb < ub, 2 is i < ub (tried first), 3 is k < lb and 4 is k < ub.
func.func @equality_in_loop(%lb: index, %ub: index, %k: index) {
  %c1 = arith.constant 1 : index
  scf.for %i = %lb to %ub step %c1 {
    %e = arith.cmpi eq, %i, %k : index
    scf.if %e {
      // expected-remark @below {{activation (a0 ? (a1 ? (a3 ? false : (a4 ? true : false)) : false) : false)}}
      func.call @sink0() {test.activation} : () -> ()
    }
  }
  return
}

// Constant trip counts: one iteration of 0..4 step 4, two of step 2.
func.func @single_iteration(%p: i1) {
  %c0 = arith.constant 0 : index
  %c2 = arith.constant 2 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c4 {
    // expected-remark @below {{projection true, single true}}
    func.call @sink0() {test.project} : () -> ()
  }
  scf.for %i = %c0 to %c4 step %c2 {
    // expected-remark @below {{projection true, single false}}
    func.call @sink0() {test.project} : () -> ()
    // A condition fixed outside the loop projects onto itself.
    // expected-remark @below {{projection (a0 ? true : false), single false}}
    func.call @sink1(%p) {test.project} : (i1) -> ()
    %e = arith.cmpi eq, %i, %c2 : index
    // An equality of the induction variable with a constant holds in one
    // iteration at most.
    // expected-remark @below {{projection none, single true}}
    func.call @sink1(%e) {test.project} : (i1) -> ()
  }
  return
}

// The entry condition of a while loop: its argument's initial value
// compared as the condition does; none for a value computed in the loop.
func.func @while_entry(%init: index, %n: index) {
  %c1 = arith.constant 1 : index
  // expected-remark @below {{entry (a0 ? true : false)}}
  %r = scf.while (%a = %init) : (index) -> index {
    %cond = arith.cmpi slt, %a, %n : index
    scf.condition(%cond) %a : index
  } do {
  ^bb0(%b: index):
    // expected-remark @below {{activation (a0 ? true : false)}}
    func.call @sink0() {test.activation} : () -> ()
    scf.yield %b : index
  } attributes {test.while_entry}
  // expected-remark @below {{entry none}}
  %s = scf.while (%a = %init) : (index) -> index {
    %next = arith.addi %a, %c1 : index
    %cond = arith.cmpi slt, %next, %n : index
    scf.condition(%cond) %a : index
  } do {
  ^bb0(%b: index):
    scf.yield %b : index
  } attributes {test.while_entry}
  return
}
