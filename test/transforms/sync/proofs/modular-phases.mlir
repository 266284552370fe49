// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-integer-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Selections among N resources by selectors modulo N. `test.phases = N`
// compares operands 0 and 1: as selection phases, then as recurrences that
// always differ and that are always equal, under the iteration facts of
// `test.iterations`.

func.func @selection_phases(%n: index, %x: index, %y: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c3 = arith.constant 3 : index
  %c4 = arith.constant 4 : index
  %c10 = arith.constant 10 : index
  // expected-remark @+1 {{selection false: selection domain has at most one element; distinct false: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal true}}
  "test.pair"(%c0, %c0) {test.phases = 1} : (index, index) -> ()
  // expected-remark @+1 {{selection false: selection bounds or arithmetic overflow not proven; distinct false: unproven recurrence domain}}
  "test.pair"(%x, %y) {test.phases = 4} : (index, index) -> ()
  // expected-remark @+1 {{selection true: distinct phases of a bounded constant-modulus expression; distinct true: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal false: closed-form induction over constant-modulus recurrences and bounded conditional advances}}
  "test.pair"(%c1, %c3) {test.phases = 4} : (index, index) -> ()
  // expected-remark @+1 {{selection false: modular phases are equal or their bases are unrelated; distinct false: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal true: closed-form}}
  "test.pair"(%c3, %c3) {test.phases = 4} : (index, index) -> ()
  scf.for %i = %c0 to %c10 step %c1 {
    %i3 = arith.addi %i, %c3 : index
    %a = arith.remui %i3, %c4 : index
    %i1 = arith.addi %i, %c1 : index
    %b = arith.remui %i1, %c4 : index
    // expected-remark @+1 {{selection true: distinct phases of a bounded constant-modulus expression; distinct false: unrelated recurrence phases}}
    "test.pair"(%a, %b) {test.phases = 4} : (index, index) -> ()
    // expected-remark @+1 {{selection false: modular phases are equal or their bases are unrelated}}
    "test.pair"(%a, %a) {test.phases = 4} : (index, index) -> ()
    scf.for %j = %c0 to %c10 step %c1 {
      %ai = arith.remui %i, %c4 : index
      %aj = arith.remui %j, %c4 : index
      // expected-remark @+1 {{selection false: modular phases are equal or their bases are unrelated}}
      "test.pair"(%ai, %aj) {test.phases = 4} : (index, index) -> ()
    }
  }
  return
}

// Two selectors started at 0 and 2 and advanced alike differ in every
// iteration and after the loop; the symbolic iteration counts cancel.
func.func @recurrence_phases(%n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %c4 = arith.constant 4 : index
  %r:2 = scf.for %i = %c0 to %n step %c1 iter_args(%s = %c0, %t = %c2) -> (index, index) {
    // expected-remark @+1 {{selection false: modular phases are equal or their bases are unrelated; distinct true: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal false}}
    "test.pair"(%s, %t) {test.phases = 4} : (index, index) -> ()
    // expected-remark @+1 {{distinct false: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal true}}
    "test.pair"(%s, %s) {test.phases = 4} : (index, index) -> ()
    // The selector against a constant needs the iteration: 5 mod 4.
    // expected-remark @+1 {{distinct false: unrelated recurrence phases; equal false: unrelated recurrence phases}}
    "test.pair"(%s, %c1) {test.phases = 4} : (index, index) -> ()
    // expected-remark @+1 {{distinct false: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal true}}
    "test.pair"(%s, %c1) {test.phases = 4, test.iterations = [5]} : (index, index) -> ()
    %s1 = arith.addi %s, %c1 : index
    %s2 = arith.remui %s1, %c4 : index
    %t1 = arith.addi %t, %c1 : index
    %t2 = arith.remui %t1, %c4 : index
    scf.yield %s2, %t2 : index, index
  }
  // expected-remark @+1 {{distinct true: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal false}}
  "test.pair"(%r#0, %r#1) {test.phases = 4} : (index, index) -> ()
  // A modulus other than the recurrence's: no domain.
  // expected-remark @+1 {{distinct false: unproven recurrence domain}}
  "test.pair"(%r#0, %r#1) {test.phases = 8} : (index, index) -> ()
  return
}

// An advance guarded by iv < 3 in a loop from 0 to 10 happens three times.
func.func @conditional_advance() {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c3 = arith.constant 3 : index
  %c4 = arith.constant 4 : index
  %c10 = arith.constant 10 : index
  %r = scf.for %i = %c0 to %c10 step %c1 iter_args(%s = %c0) -> (index) {
    %lt = arith.cmpi slt, %i, %c3 : index
    %next = scf.if %lt -> (index) {
      %s1 = arith.addi %s, %c1 : index
      %s2 = arith.remui %s1, %c4 : index
      scf.yield %s2 : index
    } else {
      scf.yield %s : index
    }
    scf.yield %next : index
  }
  // expected-remark @+1 {{distinct false: closed-form induction over constant-modulus recurrences and bounded conditional advances; equal true}}
  "test.pair"(%r, %c3) {test.phases = 4} : (index, index) -> ()
  return
}
