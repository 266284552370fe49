// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs --mlir-print-op-on-diagnostic=false -split-input-file -verify-diagnostics -o /dev/null
// RUN: not velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs -split-input-file --mlir-print-ir-after-failure -o /dev/null 2>&1 | FileCheck %s --check-prefix=UNCHANGED

// Cross-core handoffs that cannot be planned or built: each failure is one
// error (with its notes), and the pass fails. Planning failures change no
// IR. Core 0 is the vector core, core 1 the cube core.

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// The vector write runs on sub-block 0 only, the later vector read on both,
// and the cube read between them under a test of the sub-block id: the
// cube reads one sub-block id, so its read is not planned per sub-block.
// (Without that test it is: counter-model-subblocks.mlir.)
// UNCHANGED-LABEL: func.func @aiv_disagree
// UNCHANGED-NOT: sync_
// UNCHANGED: return
func.func @aiv_disagree(%t0: !ub) {
  %c0 = arith.constant 0 : i64
  %id = velkir.get_subblock_id
  %is0 = arith.cmpi eq, %id, %c0 : i64
  // expected-note @below {{not planned per vector sub-block: a cube access under this test of the sub-block id}}
  %is1 = arith.cmpi ne, %id, %c0 : i64
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-note @below {{peer phase participates on AIV mask 1, this phase on mask 3}}
  scf.if %is0 {
    func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
  }
  // expected-error @below {{cross-core handoff sides disagree on AIV participation}}
  scf.if %is1 {
    func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  }
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 5]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// The read runs in the iterations after %k: that condition is not
// available at the loop, so ownership cannot be handed over there.
// UNCHANGED-LABEL: func.func @loop_entry
// UNCHANGED-NOT: sync_
// UNCHANGED: return
func.func @loop_entry(%t0: !ub, %k: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-error @below {{cross-core access has no provable ownership boundary for its selected version and loop entry}}
  // expected-note @below {{acquire for 1 access sites}}
  // expected-note @below {{selected tensor: %1 = velkir.make_buf}}
  // expected-note @below {{no preceding publication of this selected resource}}
  // expected-note @below {{access boundary: scf.for %arg2 = %c0 to %c4 step %c1 {...}}}
  scf.for %i = %c0 to %c4 step %c1 {
    %lt = arith.cmpi slt, %k, %i : index
    scf.if %lt {
      func.call @use(%b0) {test.access = "r", test.endpoint = [0, 5]} : (!ub) -> ()
    }
  }
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 4]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// The same loop as a later version, after a cube read that publishes
// nothing; the loop sits in a branch, which is where the version's
// boundary would go.
func.func @branch_anchor(%t0: !ub, %k: index, %c: i1) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  // expected-error @below {{cross-core ownership boundary requires an unavailable predicate or slot snapshot}}
  // expected-note @below {{acquire for 1 access sites}}
  // expected-note @below {{selected tensor: }}
  // expected-note @below {{preceding access does not establish a local publication for this reader}}
  // expected-note @below {{access boundary: scf.for}}
  // expected-note @below {{preceding owner ends at: func.call @use(%1) {test.access = "r", test.endpoint = [1, 4]}}}
  scf.if %c {
    scf.for %i = %c0 to %c4 step %c1 {
      %lt = arith.cmpi slt, %k, %i : index
      scf.if %lt {
        func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
      }
    }
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// The loop's result may be a slot declared inside the loop, which does not
// reach the read after it.
// UNCHANGED-LABEL: func.func @declared_in_loop
// UNCHANGED-NOT: sync_
// UNCHANGED: return
func.func @declared_in_loop(%t0: !ub, %t1: !ub) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %res = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %b0) -> (!ub) {
    %r1 = velkir.buffer_resource %t1 : !ub
    %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
    func.call @use(%b1) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
    scf.yield %b1 : !ub
  }
  // expected-error @below {{cross-core slot declarations must dominate their synchronization scope}}
  func.call @use(%res) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// A resource without a slot declaration is reported at the first boundary.
// UNCHANGED-LABEL: func.func @undeclared
// UNCHANGED-NOT: sync_
// UNCHANGED: return
func.func @undeclared(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 {test.undeclared} : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  // expected-error @below {{cross-core slot declarations must dominate their synchronization scope}}
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 5]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// The accesses never run (%c and not %c), so no version has a boundary;
// the missing declaration is still reported, at the function, before
// anything is built.
// UNCHANGED-LABEL: func.func @undeclared_without_boundaries
// UNCHANGED-NOT: sync_
// UNCHANGED: return
// expected-error @below {{cross-core slot declarations must dominate their synchronization scope}}
func.func @undeclared_without_boundaries(%t0: !ub, %c: i1) {
  %true = arith.constant true
  %nc = arith.xori %c, %true : i1
  %r0 = velkir.buffer_resource %t0 {test.undeclared} : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  scf.if %c {
    scf.if %nc {
      func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
      func.call @use(%b0) {test.access = "r", test.endpoint = [0, 5]} : (!ub) -> ()
    }
  }
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)

// A Tensor carried by a loop without a declared slot selects no slot at
// its boundary.
func.func @unselectable(%t0: !ub, %t1: !ub) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  func.call @use(%b1) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %b0, %y = %b1) -> (!ub, !ub) {
    // expected-error @below {{cross-core slot selection is unavailable at its synchronization scope}}
    func.call @use(%x) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    scf.yield %y, %x : !ub, !ub
  }
  func.call @use(%l#0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)
func.func private @cond() -> i1

// The vector write, and so its ready arrival, runs only under %c, which is
// computed inside the branch on %a. The cube read after the branch waits
// whether or not the write ran; on the paths without it the vector core
// would have to hand the Buffer over without writing, under a condition
// that cannot be rebuilt before the read: the plan is refused there.
// UNCHANGED-LABEL: func.func @unguardable_wait
// UNCHANGED-NOT: sync_
// UNCHANGED: return
func.func @unguardable_wait(%t0: !ub, %a: i1) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  scf.if %a {
    %c = func.call @cond() : () -> i1
    scf.if %c {
      func.call @use(%b0) {test.access = "w", test.endpoint = [0, 6]} : (!ub) -> ()
    }
  }
  // expected-error @below {{cross-core wait may block forever: the condition of its arrival is unavailable at the wait}}
  // expected-note @below {{a drain by the other core is needed here under a condition unavailable at this point}}
  func.call @use(%b0) {test.access = "r", test.endpoint = [1, 4]} : (!ub) -> ()
  return
}
