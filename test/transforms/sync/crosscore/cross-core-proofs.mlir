// RUN: velkir-opt %s --test-velkir-cross-core-proofs --mlir-print-op-on-diagnostic=false -split-input-file -verify-diagnostics -o /dev/null

// The proofs of the cross-core planner (`--test-velkir-cross-core-proofs`):
// disjoint selections (`test.disjoint`), the lock scopes of the planner's
// proof context (`test.lock_scopes`), loop-carried Tensor identity
// (`test.identity`) and, per cross-core plan, the ownership versions with
// their consumer continuations and preceding publications.
// Slot k is `%bk`, a logical Buffer over its own `velkir.buffer_resource`;
// W is a cube write, R a vector read.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)
func.func private @pair(!ub, !ub)

// expected-remark @below {{mutex brackets valid, lock scopes 1, by release 1}}
func.func @disjoint(%t0: !ub, %t1: !ub, %c: i1) attributes {test.lock_scopes} {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  orvvec.get_buf v, %r0, 0
  orvvec.release_buf v, %r0, 0
  // expected-remark @below {{disjoint false: resource selections may overlap or their snapshot relation is unknown}}
  func.call @pair(%b0, %b0) {test.disjoint} : (!ub, !ub) -> ()
  // expected-remark @below {{disjoint true: disjoint resource expressions under control and bounded modular facts}}
  func.call @pair(%b0, %b1) {test.disjoint} : (!ub, !ub) -> ()
  %s = arith.select %c, %b0, %b1 : !ub
  scf.if %c {
    // Both selections on the path where %c holds: %s is slot 0.
    // expected-remark @below {{disjoint true: disjoint resource expressions under control and bounded modular facts}}
    func.call @pair(%s, %b1) {test.disjoint} : (!ub, !ub) -> ()
    // Only the later one on that path: %s may be slot 1.
    // expected-remark @below {{disjoint false: resource selections may overlap or their snapshot relation is unknown}}
    func.call @pair(%s, %b1) {test.disjoint = "unshared"} : (!ub, !ub) -> ()
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)
func.func private @pair(!ub, !ub)

// An acquire never released: the brackets do not verify.
// expected-remark @below {{mutex brackets invalid, lock scopes 1, by release 0}}
func.func @open_bracket(%t0: !ub) attributes {test.lock_scopes} {
  %r0 = velkir.buffer_resource %t0 : !ub
  orvvec.get_buf v, %r0, 0
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)
func.func private @pair(!ub, !ub)

func.func @identity(%t0: !ub, %t1: !ub, %c: i1, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  %l = scf.for %i = %c0 to %n step %c1 iter_args(%a = %b0) -> (!ub) {
    // expected-remark @below {{identity L#0, none}}
    func.call @pair(%a, %b0) {test.identity} : (!ub, !ub) -> ()
    %inner = scf.for %j = %c0 to %n step %c1 iter_args(%x = %a) -> (!ub) {
      // expected-remark @below {{identity L#0}}
      func.call @use(%x) {test.identity} : (!ub) -> ()
      scf.yield %x : !ub
    }
    %m = scf.for %j = %c0 to %n step %c1 iter_args(%y = %b1) -> (!ub) {
      // Two different carried Tensors merged: no identity.
      %z = scf.if %c -> (!ub) {
        scf.yield %a : !ub
      } else {
        scf.yield %y : !ub
      }
      // expected-remark @below {{identity none, N#0}}
      func.call @pair(%z, %y) {test.identity} : (!ub, !ub) -> ()
      scf.yield %y : !ub
    } {test.name = "N"}
    // The carried value merged with the value it started from keeps the
    // carried identity; merged with another Tensor it has none.
    %keep = arith.select %c, %a, %b0 : !ub
    %lost = arith.select %c, %a, %b1 : !ub
    // expected-remark @below {{identity L#0, none}}
    func.call @pair(%keep, %lost) {test.identity} : (!ub, !ub) -> ()
    scf.yield %inner : !ub
  } {test.name = "L"}
  // expected-remark @below {{identity L#0}}
  func.call @use(%l) {test.identity} : (!ub) -> ()
  return
}
