// RUN: velkir-opt %s --test-velkir-completion-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Whether two Buffer accesses use one resource (`test.access_equal`: the
// earlier access's resource first), under the facts of the later access's
// branches, optionally on one path (`test.shared`) or seen through the
// selection snapshot of enclosing loops (`test.snapshots`); and the search
// of an equal resource in a list (`test.find_equal`).

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func private @use1(!ub)
func.func private @use2(!ub, !ub)
func.func private @use3(!ub, !ub, !ub)

func.func @same_make_buf(%t: !ub, %id: i64) {
  %b = velkir.make_buf %t, %id : !ub
  // expected-remark @+1 {{equal true: same resource expression under control and induction facts}}
  func.call @use2(%b, %b) {test.access_equal} : (!ub, !ub) -> ()
  return
}

// Under the branch fact the selection is %b0 on the later access's path;
// only a shared path lets the earlier access use the fact too.
func.func @selection_under_branch(%t0: !ub, %t1: !ub, %p: i1) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 : !ub
  %b1 = velkir.make_buf %t1, %r1 : !ub
  %s = arith.select %p, %b0, %b1 : !ub
  scf.if %p {
    // expected-remark @+1 {{equal true: same resource expression under control and induction facts}}
    func.call @use2(%s, %b0) {test.access_equal, test.shared} : (!ub, !ub) -> ()
    // expected-remark @+1 {{equal false: resource identity equality is not proven for these selection snapshots}}
    func.call @use2(%s, %b0) {test.access_equal} : (!ub, !ub) -> ()
  }
  // expected-remark @+1 {{found none}}
  func.call @use1(%b0) {test.find_equal} : (!ub) -> ()
  // expected-remark @+1 {{found 1}}
  func.call @use3(%b0, %b1, %b0) {test.find_equal} : (!ub, !ub, !ub) -> ()
  // expected-remark @+1 {{found none}}
  func.call @use2(%b0, %b1) {test.find_equal} : (!ub, !ub) -> ()
  return
}

// Seen one iteration back, a fact on a condition fixed outside the loop
// still holds for the earlier access; a fact on the induction variable
// does not.
func.func @selection_snapshots(%t0: !ub, %t1: !ub, %p: i1, %k: index, %n: index) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 : !ub
  %b1 = velkir.make_buf %t1, %r1 : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    %s = arith.select %p, %b0, %b1 : !ub
    scf.if %p {
      // expected-remark @+1 {{equal true: same resource expression under control and induction facts}}
      func.call @use2(%s, %b0) {test.access_equal, test.snapshots = 1} : (!ub, !ub) -> ()
    }
    %e = arith.cmpi eq, %i, %k : index
    %v = arith.select %e, %b0, %b1 : !ub
    scf.if %e {
      // expected-remark @+1 {{equal false: resource identity equality is not proven for these selection snapshots}}
      func.call @use2(%v, %b0) {test.access_equal, test.snapshots = 1} : (!ub, !ub) -> ()
    }
  }
  return
}
