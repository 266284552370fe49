// RUN: velkir-opt %s --test-velkir-coverage-prover=report=ordered --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The completion-path ordering proof (`--test-velkir-coverage-prover`,
// report `ordered`): per resource, whether every conflicting later access
// is issued only after a barrier, a lock handoff or an event has ordered it
// after the earlier one, on every path.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// An event from mte2 to v, notified after the write and waited for before
// the read, orders the read.
// expected-remark @below {{ordered 0: true}}
func.func @event_orders(%u0: !ub, %x: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// expected-remark @below {{ordered 0: false}}
func.func @notify_without_wait(%u0: !ub, %x: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A wait whose key differs from the notify's (here the destination) orders
// nothing; nor does a notify from a pipe the write is not ordered on.
// expected-remark @below {{ordered 0: false}}
func.func @event_mismatch(%u0: !ub, %x: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 3 : i32, event_id = 0 : i32}
  orvvec.sync_notify {src_pipe = 6 : i32, dst_pipe = 2 : i32, event_id = 1 : i32}
  orvvec.sync_wait {src_pipe = 6 : i32, dst_pipe = 2 : i32, event_id = 1 : i32}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A destination pipe outside 0..31 has no pipe bit: waiting for it orders
// no pipe (66 would alias the bit of v under a plain shift).
// expected-remark @below {{ordered 0: false}}
func.func @event_pipe_out_of_range(%u0: !ub, %x: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 66 : i32, event_id = 0 : i32}
  orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 66 : i32, event_id = 0 : i32}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A full barrier of the core ends every path; a barrier on the write's own
// pipe orders only later work of that pipe.
// expected-remark @below {{ordered 0: true}}
// expected-remark @below {{ordered 1: false}}
func.func @barriers(%u0: !ub, %u1: !ub, %x: !gm, %z: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_pipe all
  velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c : !gm, !ub
  velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_pipe mte2
  velkir.dma_ub2gm %z, %u1 l2_cache_ctl %c : !gm, !ub
  return
}

// A barrier on the read's own pipe orders only later work of that pipe;
// `sync_all` of the vector core orders every pipe of it, the cube core's
// does not.
// expected-remark @below {{ordered 0: false}}
// expected-remark @below {{ordered 1: true}}
// expected-remark @below {{ordered 2: false}}
func.func @barrier_kinds(%u0: !ub, %u1: !ub, %u2: !ub, %x: !gm, %z: !gm, %c: i32) {
  velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c : !gm, !ub
  orvvec.sync_pipe mte3
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %u1 l2_cache_ctl %c : !gm, !ub
  orvvec.sync_all
  velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  orvcube.sync_all
  velkir.dma_gm2ub %u2, %x l2_cache_ctl %c : !ub, !gm
  return
}

// Two pure writes on one pipe do not conflict; the s and v pipes are
// ordered from the start.
// expected-remark @below {{ordered 0: true}}
func.func @write_after_write(%u0: !ub, %x: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  return
}

// A release on the writing pipe and an acquire of the same lock on the
// reading pipe hand the Buffer over; an acquire of another lock does not.
// expected-remark @below {{ordered 0: true}}
// expected-remark @below {{ordered 1: false}}
func.func @lock_handoff(%u0: !ub, %u1: !ub, %x: !gm, %z: !gm, %c: i32) {
  %id = velkir.buffer_resource %u0 : !ub
  %b = velkir.make_buf %u0, %id : !ub
  orvvec.get_buf mte2, %id, 0
  velkir.dma_gm2ub %b, %x l2_cache_ctl %c : !ub, !gm
  orvvec.release_buf mte2, %id, 0
  orvvec.get_buf mte3, %id, 0
  velkir.dma_ub2gm %z, %b l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %id, 0
  %id1 = velkir.buffer_resource %u1 : !ub
  %b1 = velkir.make_buf %u1, %id1 : !ub
  orvvec.get_buf mte2, %id1, 0
  velkir.dma_gm2ub %b1, %x l2_cache_ctl %c : !ub, !gm
  orvvec.release_buf mte2, %id1, 0
  orvvec.get_buf mte3, %id, 0
  velkir.dma_ub2gm %z, %b1 l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %id, 0
  return
}

// A wait on one branch only does not order the read after the `scf.if`;
// waits on both branches do; an event notified on one branch only is not
// known to be notified after the `scf.if`.
// expected-remark @below {{ordered 0: false}}
// expected-remark @below {{ordered 1: true}}
// expected-remark @below {{ordered 2: false}}
func.func @branches(%u0: !ub, %u1: !ub, %u2: !ub, %x: !gm, %p: i1, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  scf.if %p {
    orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  }
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  scf.if %p {
    orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  } else {
    orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  }
  velkir.vf(%u1 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  velkir.dma_gm2ub %u2, %x l2_cache_ctl %c : !ub, !gm
  scf.if %p {
  } else {
    orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  }
  orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  velkir.vf(%u2 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// In a loop the read of one iteration meets the write of the next through
// the back edge: the loop needs the event back from mte3 to mte2 as well.
// expected-remark @below {{ordered 0: false}}
// expected-remark @below {{ordered 1: true}}
func.func @loop_back_edge(%u0: !ub, %u1: !ub, %x: !gm, %z: !gm, %n: index, %c: i32) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
    orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}
    orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}
    velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c : !gm, !ub
  }
  scf.for %i = %c0 to %n step %c1 {
    velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
    orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}
    orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}
    velkir.dma_ub2gm %z, %u1 l2_cache_ctl %c : !gm, !ub
    orvvec.sync_notify {src_pipe = 6 : i32, dst_pipe = 5 : i32, event_id = 1 : i32}
    orvvec.sync_wait {src_pipe = 6 : i32, dst_pipe = 5 : i32, event_id = 1 : i32}
  }
  return
}

// Two matmuls never conflict with each other; a copy out of L0C after a
// matmul needs an ordering.
// expected-remark @below {{ordered 0: true}}
// expected-remark @below {{ordered 1: true}}
// expected-remark @below {{ordered 2: true}}
// expected-remark @below {{ordered 3: false}}
func.func @matmuls(%c: !l0c, %a: !l0a, %b: !l0b, %d: !l0c, %g: !gmc, %k: i32) {
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  velkir.matmul %c, %a, %b {init = false} : !l0c, !l0a, !l0b
  velkir.matmul %d, %a, %b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %g, %d l2_cache_ctl %k unit_flag %k : !gmc, !l0c
  return
}

// A group whose Tensor may denote two resources is never proven.
// expected-remark @below {{ordered 0: false}}
// expected-remark @below {{ordered 1: false}}
func.func @selected(%u0: !ub, %u1: !ub, %x: !gm, %p: i1, %c: i32) {
  %t = arith.select %p, %u0, %u1 : !ub
  velkir.dma_gm2ub %t, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_all
  return
}

// A function whose body holds a region the graph does not model, or whose
// lock brackets are invalid, proves nothing.
// expected-remark @below {{ordered 0: false}}
func.func @unmodelled(%u0: !ub, %x: !gm, %c: i32) {
  scf.execute_region {
    scf.yield
  }
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  return
}

// Scopes over one resource share a lock number, and so do scopes over
// provably equal resources (two equal integer constants); a lock named by
// an argument has no number and hands nothing over.
// expected-remark @below {{ordered 0: true}}
// expected-remark @below {{ordered 1: true}}
// expected-remark @below {{ordered 2: false}}
func.func @lock_numbers(%u0: !ub, %u1: !ub, %u2: !ub, %x: !gm, %z: !gm, %c: i32, %arg: i64) {
  %id = velkir.buffer_resource %u0 : !ub
  orvvec.get_buf mte2, %id, 0
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.release_buf mte2, %id, 0
  orvvec.get_buf mte3, %id, 0
  velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %id, 0
  %k = arith.constant 7 : i64
  %k2 = arith.constant 7 : i64
  orvvec.get_buf mte2, %k, 0
  velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
  orvvec.release_buf mte2, %k, 0
  orvvec.get_buf mte3, %k2, 0
  velkir.dma_ub2gm %z, %u1 l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %k2, 0
  orvvec.get_buf mte2, %arg, 0
  velkir.dma_gm2ub %u2, %x l2_cache_ctl %c : !ub, !gm
  orvvec.release_buf mte2, %arg, 0
  orvvec.get_buf mte3, %arg, 0
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %arg, 0
  return
}
