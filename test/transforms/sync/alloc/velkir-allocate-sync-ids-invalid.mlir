// RUN: velkir-opt %s --allow-unregistered-dialect --split-input-file --verify-diagnostics --velkir-allocate-sync-ids -o /dev/null

// The endpoint checks of the sync ID allocation. Every error fails the pass
// with the IR unchanged.

// A role that differs in case, and a role on the wrong kind of operation.
func.func @role_names() {
  // expected-error @below {{counter requires wait_free, signal_ready, wait_ready and signal_free endpoints across cores}}
  %s = velkir.sync_resource
  // expected-error @below {{invalid cross-core endpoint role or unsupported control flow}}
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "Wait_free", velkir.sync.banks = 1 : i32}
  // expected-error @below {{invalid cross-core endpoint role or unsupported control flow}}
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  // expected-error @below {{invalid cross-core endpoint role or unsupported control flow}}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_free"}
  return
}

// -----

// Endpoints outside sequential position: in a parallel loop, and in a
// region of an operation outside `scf`.
func.func @control_flow(%n: index) {
  // expected-error @below {{counter requires wait_free, signal_ready, wait_ready and signal_free endpoints across cores}}
  %s = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.parallel (%i) = (%c0) to (%n) step (%c1) {
    // expected-error @below {{invalid cross-core endpoint role or unsupported control flow}}
    orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_ready"}
    scf.reduce
  }
  "test.region"() ({
    // expected-error @below {{invalid cross-core endpoint role or unsupported control flow}}
    orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_free"}
    "test.end"() : () -> ()
  }) : () -> ()
  return
}

// -----

// A cube endpoint for both vector sub-cores needs its mirror; one for a
// single sub-core must not have one. The mirror of the second one is
// itself well formed.
func.func @mirror_pairing() {
  %s = velkir.sync_resource
  %c16 = arith.constant 16 : i64
  // expected-error @below {{CUBE counter endpoint is missing its paired AIV mirror}}
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "wait_free", velkir.sync.banks = 3 : i32}
  // expected-error @below {{single-AIV counter endpoint must not carry a second-AIV mirror}}
  orvcube.sync_intra_arrive fixpipe, %s {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  %m = arith.addi %s, %c16 : i64
  orvcube.sync_intra_arrive fixpipe, %m {velkir.sync.role = "signal_ready", velkir.sync.mirror}
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_free"}
  return
}

// -----

// A mirror must copy its primary: the offset 16 directly on an `arith.addi`
// (not through a cast), the same role, pipe and sync ID.
func.func @mirror_mismatch() {
  // expected-error @below {{counter requires wait_free, signal_ready, wait_ready and signal_free endpoints across cores}}
  %s = velkir.sync_resource
  %c16 = arith.constant 16 : i32
  %c16i = arith.extsi %c16 : i32 to i64
  %c16l = arith.constant 16 : i64
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "wait_free"}
  %m0 = arith.addi %s, %c16i : i64
  // expected-error @below {{counter mirror must match its primary CUBE endpoint}}
  orvcube.sync_intra_wait fixpipe, %m0 {velkir.sync.role = "wait_free", velkir.sync.mirror}
  orvcube.sync_intra_arrive fixpipe, %s {velkir.sync.role = "signal_ready"}
  %m1 = arith.addi %s, %c16l : i64
  // expected-error @below {{counter mirror must match its primary CUBE endpoint}}
  orvcube.sync_intra_arrive mte1, %m1 {velkir.sync.role = "signal_ready", velkir.sync.mirror}
  // expected-error @below {{counter mirror must match its primary CUBE endpoint}}
  orvvec.sync_intra_wait mte2, %m1 {velkir.sync.role = "wait_ready", velkir.sync.mirror}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_free"}
  return
}

// -----

// Four vector endpoints leave the counter on one core.
func.func @one_core() {
  // expected-error @below {{counter requires wait_free, signal_ready, wait_ready and signal_free endpoints across cores}}
  %s = velkir.sync_resource
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_free"}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_ready"}
  orvvec.sync_intra_wait mte3, %s {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte3, %s {velkir.sync.role = "signal_free"}
  return
}

// -----

// A missing role, and an endpoint without a role on a counter.
func.func @missing_roles() {
  // expected-error @below {{counter requires wait_free, signal_ready, wait_ready and signal_free endpoints across cores}}
  %s = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_ready"}
  // expected-error @below {{logical counter endpoint is missing its protocol role}}
  orvvec.sync_intra_arrive mte2, %s
  return
}

// -----

// An endpoint on something that is no counter, a manual sync ID without a
// known range, and one whose range leaves 0 to 31.
func.func @unresolved(%a: i64, %c: i1) {
  // expected-error @below {{counter requires wait_free, signal_ready, wait_ready and signal_free endpoints across cores}}
  %s = velkir.sync_resource
  %t = arith.select %c, %s, %a : i64
  // expected-error @below {{counter endpoint has no provable logical resource}}
  orvvec.sync_intra_wait mte2, %t {velkir.sync.role = "wait_ready"}
  // expected-error @below {{cannot reserve an unknown manual cross-core counter alongside automatic counters}}
  orvvec.sync_intra_wait mte2, %a
  %c32 = arith.constant 32 : i64
  // expected-error @below {{cannot reserve an unknown manual cross-core counter alongside automatic counters}}
  orvvec.sync_intra_wait mte2, %c32
  return
}

// -----

// An endpoint on a selection of two counters is recorded on both; only the
// counter whose producer already runs on the other core disagrees, once.
func.func @select_disagreement(%c: i1) {
  %s0 = velkir.sync_resource
  %s1 = velkir.sync_resource
  orvvec.sync_intra_wait mte2, %s0 {velkir.sync.role = "wait_free"}
  orvcube.sync_intra_wait fixpipe, %s1 {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  %t = arith.select %c, %s0, %s1 : i64
  // expected-error @below {{counter endpoints disagree on their producer or consumer core}}
  orvvec.sync_intra_arrive mte2, %t {velkir.sync.role = "signal_ready"}
  orvcube.sync_intra_arrive fixpipe, %s1 {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_wait fixpipe, %s0 {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s0 {velkir.sync.role = "signal_free", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte2, %s1 {velkir.sync.role = "wait_ready"}
  orvvec.sync_intra_arrive mte2, %s1 {velkir.sync.role = "signal_free"}
  return
}

// -----

// The counters' lifetimes are measured in one block.
// expected-error @below {{cross-core lifetime analysis requires a single-block device function}}
func.func @two_blocks() {
  %s = velkir.sync_resource
  "test.br"()[^next] : () -> ()
^next:
  return
}

// -----

// Malformed lock brackets: the pass fails with the pairing's own reason.
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @unreleased_lock(%t: !ub) {
  %s = velkir.sync_resource
  %r = velkir.buffer_resource %t : !ub
  // expected-error @below {{Buffer acquire has no matching release in its control-flow path}}
  orvvec.get_buf mte2, %r, 0
  orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_free"}
  orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_ready"}
  orvcube.sync_intra_wait fixpipe, %s {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
  orvcube.sync_intra_arrive fixpipe, %s {velkir.sync.role = "signal_free", velkir.sync.banks = 1 : i32}
  return
}

// -----

// The free wait's lock resource is made inside the loop, so the drain after
// the loop cannot hold it: refused before anything is rewritten, rather
// than leaving a use of the resource outside the loop.
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @drain_lock_out_of_reach(%t: !ub, %n: index) {
  // expected-error @below {{counter drain cannot hold the Buffer lock of its free waits: the lock's resource is not defined where the drain goes}}
  %s = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    %r = velkir.buffer_resource %t : !ub
    orvvec.get_buf mte2, %r, 0
    orvvec.sync_intra_wait mte2, %s {velkir.sync.role = "wait_free"}
    orvvec.release_buf mte2, %r, 0
    orvvec.sync_intra_arrive mte2, %s {velkir.sync.role = "signal_ready"}
    orvcube.sync_intra_wait mte1, %s {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
    orvcube.sync_intra_arrive mte1, %s {velkir.sync.role = "signal_free", velkir.sync.banks = 1 : i32}
  }
  return
}
