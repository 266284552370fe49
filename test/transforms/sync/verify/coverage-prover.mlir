// RUN: velkir-opt %s --test-velkir-coverage-prover=report=prove --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The Buffer coverage prover (`--test-velkir-coverage-prover`, report
// `prove`): the resources one core reaches from several pipes outside lock
// scopes are proven ordered, by the completion-path proof or pair by pair;
// the first pair that cannot be proven is the one error.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A read on v after a write on mte2 with nothing between.
// expected-remark @below {{not proved: resource 0}}
func.func @unordered(%u0: !ub, %x: !gm, %c: i32) {
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// expected-remark @below {{proved}}
func.func @barrier(%u0: !ub, %x: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_pipe all
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// The resources are proven in the order they are first met; the first one
// that fails is named.
// expected-remark @below {{not proved: resource 1}}
func.func @second_resource(%u0: !ub, %u1: !ub, %x: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  // The nearest conflicting predecessor is reported.
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%u1 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// An access under a region the completion graph does not see through (a
// loop other than `scf.if` nesting) cannot be proven pair by pair.
// expected-remark @below {{not proved: resource 0}}
func.func @loop_access(%u0: !ub, %x: !gm, %n: index, %c: i32) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-error @below {{uncovered Buffer access: no actual completion path through structured control flow}}
    velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  }
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// With the completion-path proof switched off (a region it cannot model),
// every pair goes through the pairwise proof: accesses on opposite branches
// of one condition never meet; an actual barrier completes the earlier
// access; two accesses on v are ordered by the pipe; a write and a read on
// different core kinds are no pair here.
// expected-remark @below {{proved}}
func.func @pairwise(%u0: !ub, %u1: !ub, %u2: !ub, %x: !gm, %p: i1, %c: i32) {
  scf.execute_region {
    scf.yield
  }
  scf.if %p {
    velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  } else {
    velkir.vf(%u0 : !ub) {
    ^bb0(%a: !ub):
      velkir.vf_yield
    } {velkir.vf_arg_effects = [1 : i8]}
  }
  velkir.dma_gm2ub %u1, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_pipe all
  velkir.vf(%u1 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [2 : i8]}
  velkir.vf(%u1 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// Two matmuls into one accumulator need no completion between them; the
// copy out of it does.
// expected-remark @below {{proved}}
func.func @matmuls(%c: !l0c, %a: !l0a, %b: !l0b, %g: !gmc, %k: i32) {
  scf.execute_region {
    scf.yield
  }
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  velkir.matmul %c, %a, %b {init = false} : !l0c, !l0a, !l0b
  orvcube.sync_pipe all
  velkir.cube_store_gm %g, %c l2_cache_ctl %k unit_flag %k : !gmc, !l0c
  return
}

// A write through a selection made under a condition that holds on its
// path touches the other Buffer only when the condition fails: the pair is
// disjoint.
// expected-remark @below {{proved}}
func.func @disjoint(%u0: !ub, %u1: !ub, %x: !gm, %p: i1, %c: i32) {
  scf.execute_region {
    scf.yield
  }
  %t = arith.select %p, %u0, %u1 : !ub
  scf.if %p {
    velkir.dma_gm2ub %t, %x l2_cache_ctl %c : !ub, !gm
  }
  velkir.vf(%u1 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}
