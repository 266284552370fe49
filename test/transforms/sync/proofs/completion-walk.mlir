// RUN: velkir-opt %s --test-velkir-completion-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The completion walk from an access (`test.reuse`) to its reuse cut
// (`test.cut`): barriers on the access's core, structured control flow and
// Buffer lock handoffs. The access `velkir.dma_gm2ub` runs on the vector
// core's MTE2 pipe (0, 5).

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @barrier_on_all_pipes(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion true: all paths complete the issuing PIPE or its proven lock successor before reuse}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvvec.sync_pipe all
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  return
}

func.func @sync_all(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion true: all paths complete the issuing PIPE or its proven lock successor before reuse}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvvec.sync_all
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  return
}

// A barrier on the access's own pipe completes it; one on another pipe
// does not.
func.func @barrier_on_one_pipe(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion true: all paths}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  // expected-remark @+1 {{completion false: no unconditional completion of the access and its synchronization uses}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "1"} : !ub, !gm
  orvvec.sync_pipe mte3
  %y = arith.addi %c, %c {test.cut = "1"} : i32
  orvvec.sync_pipe mte2
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  return
}

// The cube core's barrier does not wait for the vector core.
func.func @cube_barrier(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion false: no unconditional completion of the access and its synchronization uses}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvcube.sync_all
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  return
}

// The walk stops at the cut.
func.func @barrier_after_cut(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion false: no unconditional completion of the access and its synchronization uses}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  orvvec.sync_all
  return
}

// Branches complete the access only when both do; a decided branch counts
// alone.
func.func @branches(%u: !ub, %g: !gm, %c: i32, %p: i1) {
  %true = arith.constant true
  // expected-remark @+1 {{completion false: no unconditional}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  // expected-remark @+1 {{completion true: all paths}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "1"} : !ub, !gm
  scf.if %p {
    orvvec.sync_all
  }
  %y = arith.addi %c, %c {test.cut = "0"} : i32
  scf.if %p {
    orvvec.sync_all
  } else {
    orvvec.sync_pipe all
  }
  %z = arith.addi %c, %c {test.cut = "1"} : i32
  // expected-remark @+1 {{completion true: all paths}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "2"} : !ub, !gm
  scf.if %true {
    orvvec.sync_all
  }
  %x = arith.addi %c, %c {test.cut = "2"} : i32
  return
}

// A loop's body completes the access only when the loop surely runs.
func.func @loops(%u: !ub, %g: !gm, %c: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  // expected-remark @+1 {{completion false: no unconditional}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  // expected-remark @+1 {{completion true: all paths}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "1"} : !ub, !gm
  scf.for %i = %c0 to %n step %c1 {
    orvvec.sync_all
  }
  %y = arith.addi %c, %c {test.cut = "0"} : i32
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.sync_all
  }
  %z = arith.addi %c, %c {test.cut = "1"} : i32
  return
}

// After the latest release of the access's scope, an acquire of the same
// identity on another pipe waits for the access: a barrier on that pipe
// completes it.
func.func @lock_handoff(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf mte2, %r, 0
  // expected-remark @+1 {{completion true: all paths}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvvec.release_buf mte2, %r, 0
  orvvec.get_buf mte3, %r, 0
  orvvec.release_buf mte3, %r, 0
  orvvec.sync_pipe mte3
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  return
}

// Without a lock of the access's identity the other pipe's barrier says
// nothing.
func.func @no_lock_handoff(%t: !ub, %t1: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  orvvec.get_buf mte2, %r, 0
  // expected-remark @+1 {{completion false: no unconditional}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvvec.release_buf mte2, %r, 0
  orvvec.get_buf mte3, %r1, 0
  orvvec.release_buf mte3, %r1, 0
  orvvec.sync_pipe mte3
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  return
}

// A local query on another pipe: the acquire of the released identity by
// the destination's pipe orders the access before it.
func.func @local_handoff(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf mte2, %r, 0
  // expected-remark @+1 {{completion true: all paths}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvvec.release_buf mte2, %r, 0
  orvvec.get_buf mte3, %r, 0
  %z = arith.addi %c, %c {test.cut = "0", test.local = [0, 6]} : i32
  orvvec.release_buf mte3, %r, 0
  return
}

// A local query trusts a single-pipe barrier only for its destination.
func.func @local_barrier(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion false: no unconditional}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  // expected-remark @+1 {{completion true: all paths}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "1"} : !ub, !gm
  orvvec.sync_pipe mte2
  %y = arith.addi %c, %c {test.cut = "0", test.local = [0, 6]} : i32
  %z = arith.addi %c, %c {test.cut = "1", test.local = [0, 5]} : i32
  return
}

// At a loop's re-entry only non-final iterations re-enter: a barrier under
// "another iteration follows" completes the access before every re-entry,
// though not before the end of the body in general.
func.func @reentry_guard(%u: !ub, %g: !gm, %c: i32) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    // expected-remark @+1 {{completion true: all paths}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
    // expected-remark @+1 {{completion false: no unconditional}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "1"} : !ub, !gm
    %next = arith.addi %i, %c1 : index
    %more = arith.cmpi slt, %next, %c4 : index
    scf.if %more {
      orvvec.sync_all
    }
    %x = arith.addi %c, %c {test.cut = "1"} : i32
    scf.yield {test.cut = "0", test.reentry}
  }
  return
}
