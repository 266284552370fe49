// RUN: velkir-opt %s --test-velkir-coverage-prover=report=plan --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The same-PIPE plan check in planning mode
// (`--test-velkir-coverage-prover`, report `plan`): the reasons recorded on
// each operation that meets a pending access of its own core and PIPE, and
// whether the plan keeps a barrier before it.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>

// Two pure writes on mte2 are ordered by the user; a write then a read on
// fixpipe keeps a barrier; a matmul after a matmul completes in order.
func.func @same_pipe_pairs(%u0: !ub, %x: !gm, %c: i32, %l: !l1, %acc: !l0c, %a: !l0a, %b: !l0b, %i: index, %d: i64) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  // expected-remark @below {{plan barrier false: same-PIPE write order is user-controlled; no completion inferred}}
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW without a covering completion; retain same-PIPE barrier}}
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  velkir.matmul %acc, %a, %b : !l0c, !l0a, !l0b
  // expected-remark @below {{plan barrier false: target instruction guarantees same-PIPE completion order}}
  velkir.matmul %acc, %a, %b {init = false} : !l0c, !l0a, !l0b
  return
}

// A barrier on the access's PIPE (or on all PIPEs) completes it; one on
// another PIPE or of the other core does not. The planned barrier itself
// retires the pending write, so the second read meets nothing.
func.func @barriers(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  orvcube.sync_pipe fixpipe
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  orvcube.sync_pipe all
  velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  orvcube.sync_all
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  orvcube.sync_all
  velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  orvcube.sync_pipe mte2
  orvvec.sync_all
  // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  return
}

// Vector-pipe accesses complete in order and are never pending.
func.func @vector_pipe(%u0: !ub) {
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [2 : i8]}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  return
}

// A write in one branch never meets a read in the other branch of the same
// condition, now or in a later `scf.if` on it; after the join it is pending.
func.func @branches(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64, %p: i1) {
  scf.if %p {
    velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  } else {
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  }
  scf.if %p {
  } else {
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  }
  // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  return
}

// A branch whose condition is known is the only one walked.
func.func @decided_branch(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  %false = arith.constant false
  scf.if %false {
    velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  }
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  return
}

// A read then a write of one L1 buffer in a loop body: no trip, nothing;
// one trip, the write-after-read only; more trips, also the read after the
// previous iteration's write (through the back edge).
func.func @loops(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %k = %c0 to %c0 step %c1 {
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  }
  orvcube.sync_all
  scf.for %k = %c0 to %c1 step %c1 {
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
    velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  }
  orvcube.sync_all
  scf.for %k = %c0 to %n step %c1 {
    // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
    velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  }
  orvcube.sync_all
  // Neither the first nor the last of four trips writes; the trips between
  // them do, and the loop head carries the write to the read.
  %c4 = arith.constant 4 : index
  scf.for %k = %c0 to %c4 step %c1 {
    // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    %second = arith.cmpi eq, %k, %c1 : index
    scf.if %second {
      // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
      velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
    }
  }
  return
}

// The last of four trips skips the store after the barrier, so nothing is
// pending after the loop: the walk of the last trip decides the branch on
// the induction variable. The enclosing loops' counters feed nothing the
// proofs ask about, so their first and last trips are not walked apart;
// the inner loop's are.
func.func @last_trip_in_nest(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c3 = arith.constant 3 : index
  %c4 = arith.constant 4 : index
  scf.for %h = %c0 to %c4 step %c1 {
    scf.for %j = %c0 to %c4 step %c1 {
      scf.for %k = %c0 to %c4 step %c1 {
        orvcube.sync_pipe fixpipe
        %notlast = arith.cmpi ne, %k, %c3 : index
        scf.if %notlast {
          velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
        }
      }
    }
  }
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  return
}

// The read of the before region meets the write of the after region in the
// same trip, and the write of the previous trip through the back edge.
func.func @while_loop(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64, %p: i1) {
  scf.while : () -> () {
    // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    scf.condition(%p)
  } do {
    // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
    velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
    scf.yield
  }
  return
}

// A read on fixpipe handed over a lock to a fill on mte2, which a later
// write on fixpipe acquires again: the write is covered transitively. The
// unscoped fill (completed by the barrier) keeps the resource out of the
// fully locked ones, so the handoffs are tracked instead of dropped.
func.func @lock_handoff(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  %id = velkir.buffer_resource %l : !l1
  %b = velkir.make_buf %l, %id : !l1
  velkir.raw_fill_l1 %b[%i], %c, %c, %c, %c : !l1, i32
  orvcube.sync_all
  orvcube.get_buf fixpipe, %id, 0
  velkir.dump_tensor %b[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  orvcube.release_buf fixpipe, %id, 0
  orvcube.get_buf mte2, %id, 0
  // expected-remark @below {{plan barrier false: exact resource lock handoff across PIPEs}}
  velkir.raw_fill_l1 %b[%i], %c, %c, %c, %c : !l1, i32
  orvcube.release_buf mte2, %id, 0
  orvcube.get_buf fixpipe, %id, 0
  // expected-remark @below {{plan barrier false: instruction completion covered by a transitive resource-lock handoff | exact resource lock handoff across PIPEs}}
  velkir.cube_store_l1 %b, %acc unit_flag %c : !l1, !l0c
  orvcube.release_buf fixpipe, %id, 0
  return
}

// The same write outside a lock scope is not covered.
func.func @lock_handoff_unscoped(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  %id = velkir.buffer_resource %l : !l1
  %b = velkir.make_buf %l, %id : !l1
  orvcube.get_buf fixpipe, %id, 0
  velkir.dump_tensor %b[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  orvcube.release_buf fixpipe, %id, 0
  orvcube.get_buf mte2, %id, 0
  // expected-remark @below {{plan barrier false: exact resource lock handoff across PIPEs}}
  velkir.raw_fill_l1 %b[%i], %c, %c, %c, %c : !l1, i32
  orvcube.release_buf mte2, %id, 0
  // expected-remark @below {{plan barrier true: possible RAW/WAR/WAW}}
  velkir.cube_store_l1 %b, %acc unit_flag %c : !l1, !l0c
  return
}

// When every access of the resource is inside a lock scope of its own
// PIPE, the taking-over access retires the pending one silently.
func.func @fully_locked(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  %id = velkir.buffer_resource %l : !l1
  %b = velkir.make_buf %l, %id : !l1
  orvcube.get_buf fixpipe, %id, 0
  velkir.dump_tensor %b[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  orvcube.release_buf fixpipe, %id, 0
  orvcube.get_buf mte2, %id, 0
  velkir.raw_fill_l1 %b[%i], %c, %c, %c, %c : !l1, i32
  orvcube.release_buf mte2, %id, 0
  orvcube.get_buf fixpipe, %id, 0
  velkir.cube_store_l1 %b, %acc unit_flag %c : !l1, !l0c
  orvcube.release_buf fixpipe, %id, 0
  return
}

// Accesses inside a region the walk cannot follow are refused.
func.func @unfollowed_region(%l: !l1, %i: index, %d: i64) {
  // expected-error @below {{synchronization plan check cannot follow the Buffer accesses inside this operation}}
  scf.execute_region {
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    scf.yield
  }
  %c0 = arith.constant 0 : index
  scf.index_switch %c0
  case 1 {
    scf.yield
  }
  default {
  }
  return
}
