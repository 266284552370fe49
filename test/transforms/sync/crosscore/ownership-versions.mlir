// RUN: velkir-opt %s --test-velkir-cross-core-proofs --mlir-print-op-on-diagnostic=false -split-input-file -verify-diagnostics -o /dev/null
// RUN: not velkir-opt %s --test-velkir-cross-core-proofs -split-input-file -o /dev/null 2>/dev/null

// Ownership versions of cross-core plans (`--test-velkir-cross-core-proofs`):
// per version its core, sites, whether it covers every execution of its
// operations, the versions it continues and that continue it, and the
// publication a reader consumes. W is a cube write, R a vector read.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)

// Two reads after the write merge into one version.
func.func @straight(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{plan 0 version 0: core aic, sites 1, mergeable true, continues [], continued by [], publication none: no preceding publication of this selected resource}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-remark @below {{plan 0 version 1: core aiv, sites 2, mergeable true, continues [], continued by [], publication always}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// A read in a loop that never runs makes no version; reads in both
// branches of an `scf.if` become one version at the `scf.if`.
func.func @folded(%t0: !ub, %c: i1) {
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{plan 0 version 0: core aic}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  scf.for %i = %c4 to %c4 step %c1 {
    func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  }
  // expected-remark @below {{plan 0 version 1: core aiv, sites 2, mergeable true, continues [], continued by [], publication always}}
  scf.if %c {
    func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  } else {
    func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)

// A conditional write (folded into its `scf.if`, which does not cover every
// run) does not publish to an unconditional reader.
func.func @conditional_publication(%t0: !ub, %c: i1) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{plan 0 version 0: core aic, sites 1, mergeable false}}
  scf.if %c {
    func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  }
  // expected-remark @below {{plan 0 version 1: core aiv, sites 1, mergeable true, continues [], continued by [], publication none: publication predicate is unavailable or does not cover the reader}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)

// Two slots rotated by a loop: the read in the loop is continued by the
// read of the loop's first result.
func.func @rotation(%t0: !ub, %t1: !ub) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  // expected-remark @below {{plan 0 version 0: core aic}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-remark @below {{plan 0 version 1: core aic}}
  func.call @use(%b1) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %b0, %y = %b1) -> (!ub, !ub) {
    // expected-remark @below {{plan 0 version 2: core aiv, sites 1, mergeable true, continues [], continued by [3]}}
    func.call @use(%x) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    scf.yield %y, %x : !ub, !ub
  }
  // expected-remark @below {{plan 0 version 3: core aiv, sites 1, mergeable true, continues [2], continued by []}}
  func.call @use(%l#0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)

// The producer writes the slot between the read of %x and the yield that
// rotates it: that read is not continued (it must release the slot), while
// the read of %y is still continued by the read of %x.
func.func @republished(%t0: !ub, %t1: !ub) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %b0, %y = %b1) -> (!ub, !ub) {
    // expected-remark @below {{plan 0 version 0: core aiv, sites 1, mergeable true, continues [2], continued by []}}
    func.call @use(%x) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    // expected-remark @below {{plan 0 version 1: core aic}}
    func.call @use(%x) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
    // expected-remark @below {{plan 0 version 2: core aiv, sites 1, mergeable true, continues [], continued by [0]}}
    func.call @use(%y) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    scf.yield %y, %x : !ub, !ub
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @pair(!ub, !ub)
func.func private @use(!ub)

// One operation reaching the two-slot group through two selections that
// cannot be proved to be the same slot.
func.func @two_selections(%t0: !ub, %t1: !ub, %p: i64, %q: i64) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  %s0 = velkir.tensor_select %p, %b0, %b1 : !ub
  %s1 = velkir.tensor_select %q, %b0, %b1 : !ub
  func.call @use(%s0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-error @below {{cross-core access has no provable ownership boundary for its selected version and loop entry}}
  // expected-note @below {{selected resource: }}
  func.call @pair(%s0, %s1) {test.access = "r", test.endpoint = [0, 2], test.operand = [0, 1]} : (!ub, !ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)

// The first two versions read slots that swap every iteration: each
// continues the other, so the first version continues itself around the
// loop and has no boundary.
func.func @self_continuation(%t0: !ub, %t1: !ub) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %b0, %y = %b1) -> (!ub, !ub) {
    // expected-error @below {{cross-core access has no provable ownership boundary for its selected version and loop entry}}
    // expected-note @below {{selected resource: }}
    func.call @use(%x) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    func.call @use(%y) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    scf.yield %y, %x : !ub, !ub
  }
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  func.call @use(%b1) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func private @use(!ub)

// Reads after loops that may run no iteration (their bounds are their own):
// the publication a read consumes may come from any earlier loop's last
// iteration. Two reads right after such loops continue differently and
// stay apart; a write after the loops shadows them, and the reads after it
// merge.
func.func @loops_with_own_bounds(%t0: !ub, %n: index, %m: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-remark @below {{plan 0 loop entered before owner}}
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{plan 0 version 0: core aic, sites 1,}}
    func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
    // expected-remark @below {{plan 0 version 1: core aiv, sites 1,}}
    func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  }
  // expected-remark @below {{plan 0 loop entered before owner}}
  scf.for %j = %c0 to %m step %c1 {
    // expected-remark @below {{plan 0 version 2: core aic, sites 1,}}
    func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
    // expected-remark @below {{plan 0 version 3: core aiv, sites 1,}}
    func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  }
  // expected-remark @below {{plan 0 version 4: core aiv, sites 1,}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  // expected-remark @below {{plan 0 version 5: core aiv, sites 1,}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  // expected-remark @below {{plan 0 version 6: core aic, sites 1,}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  // expected-remark @below {{plan 0 version 7: core aiv, sites 2,}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}
