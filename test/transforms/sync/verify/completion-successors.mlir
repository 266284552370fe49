// RUN: velkir-opt %s --test-velkir-coverage-prover=report=successors --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The completion successor graph (`--test-velkir-coverage-prover`, report
// `successors`): loops that never run are not entered, a single iteration
// has no back edge, other loops loop back, branches fan out.

// expected-remark @below {{straight-line true}}
func.func @loops(%n: index, %p: i1) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-remark @below {{successors 3}}
  scf.for %i = %c0 to %c0 step %c1 {
    // expected-remark @below {{unreached}}
    orvvec.sync_all {test.name = "2"}
  } {test.name = "1"}
  // expected-remark @below {{successors 4, 7}}
  scf.for %i = %c0 to %c1 step %c1 {
    // expected-remark @below {{successors scf.yield}}
    orvvec.sync_all {test.name = "4"}
  } {test.name = "3"}
  // expected-remark @below {{successors 5, 8}}
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{successors 6, y}}
    scf.if %p {
      // expected-remark @below {{successors scf.yield}}
      orvvec.sync_all {test.name = "6"}
    } {test.name = "5"}
    // expected-remark @below {{successors 7}}
    scf.yield {test.name = "y"}
  } {test.name = "7"}
  // expected-remark @below {{successors r}}
  orvvec.sync_all {test.name = "8"}
  // expected-remark @below {{successors none}}
  return {test.name = "r"}
}

// The condition of a while loop leads into the body and out of the loop;
// the body leads back to the condition's block.
// expected-remark @below {{straight-line true}}
func.func @while_loop(%p: i1) {
  // expected-remark @below {{successors c}}
  scf.while : () -> () {
    // expected-remark @below {{successors a, x}}
    scf.condition(%p) {test.name = "c"}
  } do {
    // expected-remark @below {{successors y}}
    orvvec.sync_all {test.name = "a"}
    // expected-remark @below {{successors c}}
    scf.yield {test.name = "y"}
  } attributes {test.name = "w"}
  // expected-remark @below {{successors func.return}}
  orvvec.sync_all {test.name = "x"}
  return
}

// Regions the graph does not model switch the path proof off.
// expected-remark @below {{straight-line false}}
func.func @execute_region() {
  scf.execute_region {
    scf.yield
  }
  return
}
