// RUN: velkir-opt %s --test-velkir-cross-core-plan --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null
// RUN: not velkir-opt %s --test-velkir-cross-core-plan -o /dev/null 2>/dev/null

// Cross-core resource groups (`groups` on the function) and the context
// queries of the ownership analyses: enclosing branch facts
// (`test.enclosing`), region execution (`test.regions`), values at loop
// entry (`test.entry_value`), lock-scope widening (`test.widen`) and the
// walk-order numbering of Buffer resources (`test.number`). The second run
// checks that an unresolvable access fails the pass.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func private @use(!ub)
func.func private @make() -> !ub
func.func private @sink0()
func.func private @sink1(index)

// Two accesses of one Buffer: one group with one member.
// expected-remark @below {{groups [R]}}
func.func @one_buffer(%u: !ub) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers func.call}}
  func.call @use(%b) {test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  return
}

// A {X, Y}, B {Z}, then C {Y, Z} (met as Z, Y): C takes over the members
// of A's group, then B's group, whose only member it already holds.
// expected-remark @below {{groups [Z, Y, X]}}
func.func @merged_groups(%u0: !ub, %u1: !ub, %u2: !ub, %s: i64) {
  %x = velkir.buffer_resource %u0 {test.name = "X"} : !ub
  %y = velkir.buffer_resource %u1 {test.name = "Y"} : !ub
  %z = velkir.buffer_resource %u2 {test.name = "Z"} : !ub
  %bx = velkir.make_buf %u0, %x : !ub
  %by = velkir.make_buf %u1, %y : !ub
  %bz = velkir.make_buf %u2, %z : !ub
  %a = velkir.tensor_select %s, %bx, %by : !ub
  %c = velkir.tensor_select %s, %by, %bz : !ub
  // expected-remark @below {{peers entry}}
  func.call @use(%a) {test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers entry}}
  func.call @use(%bz) {test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers func.call}}
  func.call @use(%c) {test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  return
}

// Separate Buffers form separate groups, in order; no access: no group.
// expected-remark @below {{groups [P]; [Q]}}
func.func @two_groups(%u0: !ub, %u1: !ub) {
  %p = velkir.buffer_resource %u0 {test.name = "P"} : !ub
  %q = velkir.buffer_resource %u1 {test.name = "Q"} : !ub
  %bp = velkir.make_buf %u0, %p : !ub
  %bq = velkir.make_buf %u1, %q : !ub
  // expected-remark @below {{peers entry}}
  func.call @use(%bp) {test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers entry}}
  func.call @use(%bq) {test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  return
}

// expected-remark @below {{groups empty}}
func.func @no_access() {
  return
}

// The first unresolvable access is reported; nothing is grouped.
// expected-remark @below {{groups none}}
func.func @unresolved(%u: !ub) {
  %r = velkir.buffer_resource %u : !ub
  %b = velkir.make_buf %u, %r : !ub
  func.call @use(%b) {test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  %t = func.call @make() : () -> !ub
  // expected-error @below {{cross-core ownership cannot resolve the accessed resource}}
  func.call @use(%t) {test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  func.call @use(%t) {test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  return
}

// expected-remark @below {{groups empty}}
func.func @context(%c: i1, %d: i1, %u: !ub, %init: index) {
  scf.if %d {
    scf.if %c {
    } else {
      // expected-remark @below {{facts [arg0 false, arg1 true]}}
      func.call @sink0() {test.enclosing} : () -> ()
    }
  }
  // expected-remark @below {{facts []}}
  func.call @sink0() {test.enclosing} : () -> ()
  %true = arith.constant true
  %false = arith.constant false
  // expected-remark @below {{executed true, false}}
  scf.if %true {
  } else {
  } {test.regions}
  // expected-remark @below {{executed false, true}}
  scf.if %false {
  } else {
  } {test.regions}
  // expected-remark @below {{executed true, true}}
  scf.if %c {
  } else {
  } {test.regions}
  // expected-remark @below {{executed true, false}}
  scf.while : () -> () {
    scf.condition(%false)
  } do {
    scf.yield
  } attributes {test.regions}
  %n = arith.constant {test.name = "n"} 8 : index
  %w = scf.while (%a = %init) : (index) -> index {
    %one = arith.constant {test.name = "one"} 1 : index
    %next = arith.addi %a, %one : index
    // expected-remark @below {{entry value arg3}}
    func.call @sink1(%a) {test.entry_value} : (index) -> ()
    // expected-remark @below {{entry value none}}
    func.call @sink1(%next) {test.entry_value} : (index) -> ()
    // expected-remark @below {{entry value one}}
    func.call @sink1(%one) {test.entry_value} : (index) -> ()
    // expected-remark @below {{entry value n}}
    func.call @sink1(%n) {test.entry_value} : (index) -> ()
    %cond = arith.cmpi slt, %next, %n : index
    scf.condition(%cond) %next : index
  } do {
  ^bb0(%b: index):
    scf.yield %b : index
  }
  return
}

// Widening to the lock scopes around an operation: the scope's acquire
// and release in the operation's block; unchanged outside every scope and
// when the scope's operations lie outside the operation's block.
// expected-remark @below {{groups empty}}
func.func @widen(%u: !ub, %c: i1) {
  %r = velkir.buffer_resource %u : !ub
  // expected-remark @below {{widen x, x}}
  func.call @sink0() {test.name = "x", test.widen} : () -> ()
  orvvec.get_buf mte2, %r, 0 {test.name = "acq"}
  // expected-remark @below {{widen acq, rel}}
  func.call @sink0() {test.name = "y", test.widen} : () -> ()
  scf.if %c {
    // expected-remark @below {{widen z, z}}
    func.call @sink0() {test.name = "z", test.widen} : () -> ()
  }
  orvvec.release_buf mte2, %r, 0 {test.name = "rel"}
  return
}

// Buffer resources are numbered in walk order, nested ones first.
// expected-remark @below {{groups empty}}
func.func @numbering(%u: !ub, %c: i1) {
  // expected-remark @below {{resource number 0}}
  %r0 = velkir.buffer_resource %u {test.number} : !ub
  scf.if %c {
    // expected-remark @below {{resource number 1}}
    %r1 = velkir.buffer_resource %u {test.number} : !ub
  }
  // expected-remark @below {{resource number 2}}
  %r2 = velkir.buffer_resource %u {test.number} : !ub
  return
}
