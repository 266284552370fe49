// RUN: velkir-opt %s --test-velkir-cross-core-sync --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The lock resource common to the waits on a counter (`test.wait` marks the
// waits; the answer is on the function): a completed, unguarded lock scope
// on each wait's own PIPE over one resource.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// expected-remark @below {{common lock true}}
// expected-remark @below {{cross-core verified true}}
func.func @shared_lock(%t: !ub, %k: i64) {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0
  orvvec.sync_intra_wait v, %k {test.wait}
  orvvec.release_buf v, %r, 0
  orvvec.get_buf mte2, %r, 0
  orvvec.sync_intra_wait mte2, %k {test.wait}
  orvvec.release_buf mte2, %r, 0
  return
}

// expected-remark @below {{common lock false}}
// expected-remark @below {{cross-core verified true}}
func.func @different_locks(%t0: !ub, %t1: !ub, %k: i64) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  orvvec.get_buf v, %r0, 0
  orvvec.sync_intra_wait v, %k {test.wait}
  orvvec.release_buf v, %r0, 0
  orvvec.get_buf mte2, %r1, 0
  orvvec.sync_intra_wait mte2, %k {test.wait}
  orvvec.release_buf mte2, %r1, 0
  return
}

// A lock on another PIPE than the wait does not order it.
// expected-remark @below {{common lock false}}
// expected-remark @below {{cross-core verified true}}
func.func @lock_on_other_pipe(%t: !ub, %k: i64) {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0
  orvvec.sync_intra_wait v, %k {test.wait}
  orvvec.release_buf v, %r, 0
  orvvec.get_buf mte2, %r, 0
  orvvec.sync_intra_wait mte3, %k {test.wait}
  orvvec.release_buf mte2, %r, 0
  return
}

// expected-remark @below {{common lock false}}
// expected-remark @below {{cross-core verified true}}
func.func @unlocked(%k: i64) {
  orvvec.sync_intra_wait v, %k {test.wait}
  orvvec.sync_intra_wait mte2, %k {test.wait}
  return
}
