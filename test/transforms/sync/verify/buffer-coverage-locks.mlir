// RUN: velkir-opt %s --test-velkir-buffer-coverage --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Lock scopes in the coverage analysis (`--test-velkir-buffer-coverage`):
// a resource all of whose accesses lie inside lock scopes of their own PIPE
// is locked and needs no pairwise proof; one access outside a scope puts
// the resource back on the proof.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe [r:0]; proof []; locked [r]}}
func.func @both_locked(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %r = velkir.buffer_resource %u {test.name = "r"} : !ub
  %m = velkir.make_buf %u, %r {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %r, 0
  velkir.dma_gm2ub %m, %g l2_cache_ctl %z : !ub, !gm
  orvvec.release_buf mte2, %r, 0
  orvvec.get_buf v, %r, 0
  velkir.vf(%m : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  orvvec.release_buf v, %r, 0
  return
}

// The read is outside any scope: the resource is not locked, and the
// pairwise proof finds the DMA's lock released on mte2 but never acquired
// on v before the read.
// expected-remark @below {{coverage false; failed r; unit-flag []; multi-pipe [r:0]; proof [r]; locked []}}
func.func @read_unlocked(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %r = velkir.buffer_resource %u {test.name = "r"} : !ub
  %m = velkir.make_buf %u, %r {velkir.buffer.logical} : !ub
  orvvec.get_buf mte2, %r, 0
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %m, %g l2_cache_ctl %z : !ub, !gm
  orvvec.release_buf mte2, %r, 0
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%m : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A scope on another PIPE does not protect the DMA on mte2.
// expected-remark @below {{coverage false; failed r; unit-flag []; multi-pipe [r:0]; proof [r]; locked []}}
func.func @scope_on_other_pipe(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %r = velkir.buffer_resource %u {test.name = "r"} : !ub
  %m = velkir.make_buf %u, %r {velkir.buffer.logical} : !ub
  orvvec.get_buf mte3, %r, 0
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %m, %g l2_cache_ctl %z : !ub, !gm
  orvvec.release_buf mte3, %r, 0
  orvvec.get_buf v, %r, 0
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%m : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  orvvec.release_buf v, %r, 0
  return
}
