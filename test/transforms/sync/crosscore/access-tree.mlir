// RUN: velkir-opt %s --test-velkir-cross-core-plan --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The access tree of a plan and the peer predecessors of every access
// (`peers`: the latest accesses of the other core that can precede it;
// `entry` the function entry, `loop <L>` the accesses of a repeating loop's
// previous iteration or of the whole loop), and the tree's nodes
// (`test.node`: the core mask, 1 cube and 2 vector, and whether the node
// is a repeating loop).

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func private @use(!ub)

// expected-remark @below {{groups [R]}}
func.func @straight_line(%u: !ub) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.name = "w", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers w}}
  func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  return
}

// Only the latest write of the other core precedes the read.
// expected-remark @below {{groups [R]}}
func.func @latest_write(%u: !ub) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.name = "w1", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.name = "w2", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers w2}}
  func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  // expected-remark @below {{peers rd}}
  func.call @use(%b) {test.name = "w3", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  return
}

// A loop that never runs is not in the tree; one that runs once does not
// repeat; one with an unknown trip count repeats, so its write follows the
// previous iteration's read.
// expected-remark @below {{groups [R]}}
func.func @loops(%u: !ub, %n: index) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-remark @below {{node absent}}
  scf.for %i = %c0 to %c0 step %c1 {
    // expected-remark @below {{peers none}}
    func.call @use(%b) {test.name = "dead", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  } {test.node}
  // The loop's back edge is still followed by the data flow (peers only
  // accumulate), so the write also sees the read after it.
  // expected-remark @below {{node 3, repeats false}}
  scf.for %i = %c0 to %c1 step %c1 {
    // expected-remark @below {{peers entry, r0}}
    func.call @use(%b) {test.name = "w0", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
    // expected-remark @below {{peers w0}}
    func.call @use(%b) {test.name = "r0", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  } {test.node}
  // expected-remark @below {{node 3, repeats true}}
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{peers r0, entry, loop L}}
    func.call @use(%b) {test.name = "w", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
    // expected-remark @below {{peers w}}
    func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  } {test.name = "L", test.node}
  // After the loop: its accesses, or those before it when it does not run.
  // expected-remark @below {{peers loop L, w0, entry}}
  func.call @use(%b) {test.name = "after", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  return
}

// A write before a loop that only reads: the loop does not repeat (one
// core only), and the read sees the write.
// expected-remark @below {{groups [R]}}
func.func @write_then_loop(%u: !ub, %n: index) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.name = "w", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{node 2, repeats false}}
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{peers w}}
    func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  } {test.node}
  return
}

// A write and a read inside a loop with an unknown trip count: the write's
// peers are the entry and the loop's previous iteration.
// expected-remark @below {{groups [R]}}
func.func @write_read_in_loop(%u: !ub, %n: index) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{peers entry, loop L}}
    func.call @use(%b) {test.name = "w", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
    // expected-remark @below {{peers w}}
    func.call @use(%b) {test.name = "rd", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  } {test.name = "L"}
  return
}

// Writes and reads guarded by the induction variable, one pair per branch:
// each write follows the reads of the earlier branches, the entry and the
// previous iteration; the write after the loop follows the loop and the
// entry (the loop may not run).
// expected-remark @below {{groups [R]}}
func.func @guarded_pairs_in_loop(%u: !ub, %n: index) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  scf.for %i = %c0 to %n step %c1 {
    %q0 = arith.cmpi eq, %i, %c0 : index
    scf.if %q0 {
      // expected-remark @below {{peers entry, loop L}}
      func.call @use(%b) {test.name = "w0", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
      // expected-remark @below {{peers w0}}
      func.call @use(%b) {test.name = "r0", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    }
    %q1 = arith.cmpi eq, %i, %c1 : index
    scf.if %q1 {
      // expected-remark @below {{peers r0, entry, loop L}}
      func.call @use(%b) {test.name = "w1", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
      // expected-remark @below {{peers w1}}
      func.call @use(%b) {test.name = "r1", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    }
    %q2 = arith.cmpi eq, %i, %c2 : index
    scf.if %q2 {
      // expected-remark @below {{peers r1, r0, entry, loop L}}
      func.call @use(%b) {test.name = "w2", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
      // expected-remark @below {{peers w2}}
      func.call @use(%b) {test.name = "r2", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
    }
  } {test.name = "L"}
  // expected-remark @below {{peers loop L, entry}}
  func.call @use(%b) {test.name = "w3", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  return
}

// Branches: both branches' writes precede the read after them; a lone
// branch also lets the state before it through; a constant condition walks
// only the branch it selects.
// expected-remark @below {{groups [R]}}
func.func @branches(%u: !ub, %c: i1) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  %true = arith.constant true
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.name = "w0", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  scf.if %c {
    // expected-remark @below {{peers entry}}
    func.call @use(%b) {test.name = "wt", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  } else {
    // expected-remark @below {{peers entry}}
    func.call @use(%b) {test.name = "we", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  }
  // expected-remark @below {{peers wt, we}}
  func.call @use(%b) {test.name = "r1", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  scf.if %c {
    // expected-remark @below {{peers r1}}
    func.call @use(%b) {test.name = "w2", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  }
  // expected-remark @below {{peers w2, wt, we}}
  func.call @use(%b) {test.name = "r2", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  scf.if %true {
    // expected-remark @below {{peers r2}}
    func.call @use(%b) {test.name = "w3", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  } else {
    // expected-remark @below {{peers none}}
    func.call @use(%b) {test.name = "w4", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  }
  // expected-remark @below {{peers w3}}
  func.call @use(%b) {test.name = "r3", test.access = "r", test.endpoint = [0, 6]} : (!ub) -> ()
  return
}

// The body of a VF is not walked: only accesses recorded on the VF itself
// take part.
// expected-remark @below {{groups [R]}}
func.func @vf_body(%u: !ub, %i: index) {
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %b = velkir.make_buf %u, %r : !ub
  // expected-remark @below {{peers entry}}
  func.call @use(%b) {test.name = "w", test.access = "w", test.endpoint = [1, 5]} : (!ub) -> ()
  // expected-remark @below {{peers w}}
  velkir.vf(%b, %i : !ub, index) {
  ^bb0(%a: !ub, %j: index):
    // expected-remark @below {{peers none}}
    %v = velkir.raw_reg.load %a[%j] {test.access = "r", test.endpoint = [0, 2]} : !ub, index -> <f32>
    velkir.vf_yield
  } {test.name = "vf", test.access = "r", test.endpoint = [0, 2], test.operand = [0], velkir.vf_arg_effects = [1 : i8, 0 : i8], velkir.vf_mode = "simd"}
  return
}
