// RUN: velkir-opt %s --test-velkir-cross-core-plan --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The peer lists the ownership analysis builds (`test.inert_peers` on the
// function): an access is left out of every list (`inert`) when it is no
// loop, every loop of both cores around it repeats and every repeating loop
// holds every access, so that no reader of the lists can tell it is gone.
// Each function has one group, and `peers` shows the lists without the
// inert accesses (`none`: nothing left).

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func private @use(!ub)

// Tiles guarded by the induction variable of one repeating loop: without
// the earlier tiles, each list keeps the entry and the loop's previous
// iteration instead of growing with every tile before it.
// expected-remark @below {{groups [R]}}
func.func @guarded_tiles(%u: !ub, %n: index) attributes {test.inert_peers} {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  scf.for %i = %c0 to %n step %c1 {
    %q0 = arith.cmpi eq, %i, %c0 : index
    scf.if %q0 {
      // expected-remark @below {{peers entry, loop L}}
      // expected-remark @below {{inert}}
      func.call @use(%b) {test.name = "w0", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
      // expected-remark @below {{peers none}}
      // expected-remark @below {{inert}}
      func.call @use(%b) {test.name = "r0", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    }
    %q1 = arith.cmpi eq, %i, %c1 : index
    scf.if %q1 {
      // expected-remark @below {{peers entry, loop L}}
      // expected-remark @below {{inert}}
      func.call @use(%b) {test.name = "w1", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
      // expected-remark @below {{peers none}}
      // expected-remark @below {{inert}}
      func.call @use(%b) {test.name = "r1", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    }
    %q2 = arith.cmpi eq, %i, %c2 : index
    scf.if %q2 {
      // expected-remark @below {{peers entry, loop L}}
      // expected-remark @below {{inert}}
      func.call @use(%b) {test.name = "w2", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
      // expected-remark @below {{peers none}}
      // expected-remark @below {{inert}}
      func.call @use(%b) {test.name = "r2", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    }
  } {test.name = "L"}
  return
}

// A loop of both cores that runs once lets its accesses out, so those
// inside it stay; the accesses outside it are still left out.
// expected-remark @below {{groups [R]}}
func.func @loop_running_once(%u: !ub, %n: index) attributes {test.inert_peers} {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    scf.for %j = %c0 to %c1 step %c1 {
      // expected-remark @below {{peers entry, rd, loop L}}
      func.call @use(%b) {test.name = "w", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
      // expected-remark @below {{peers w}}
      func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    }
    // expected-remark @below {{peers rd}}
    // expected-remark @below {{inert}}
    func.call @use(%b) {test.name = "w2", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
    // expected-remark @below {{peers none}}
    // expected-remark @below {{inert}}
    func.call @use(%b) {test.name = "r2", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  } {test.name = "L"}
  return
}

// An access outside the repeating loop: the loop's marker may reach an
// access it does not hold, so every access stays.
// expected-remark @below {{groups [R]}}
func.func @access_before_loop(%u: !ub, %n: index) attributes {test.inert_peers} {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.name = "w0", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{peers w0, loop L}}
    func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    // expected-remark @below {{peers rd}}
    func.call @use(%b) {test.name = "w", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  } {test.name = "L"}
  return
}

// A loop that is itself an access (it carries the Tensor) stays: it may be
// one of the loops a later write follows.
// expected-remark @below {{groups [R]}}
func.func @loop_access(%u: !ub, %n: index) attributes {test.inert_peers} {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{peers entry, loop L}}
    %t = scf.for %j = %c0 to %n step %c1 iter_args(%a = %b) -> (!ub) {
      scf.yield %a : !ub
    } {test.name = "carrier", test.access = "w", test.endpoint = [1, 5]}
    // expected-remark @below {{peers carrier}}
    // expected-remark @below {{inert}}
    func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  } {test.name = "L"}
  return
}
