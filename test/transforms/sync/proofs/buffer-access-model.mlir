// RUN: velkir-opt %s --test-velkir-coverage-prover --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null
// RUN: velkir-opt %s --test-velkir-coverage-prover --mlir-print-op-on-diagnostic=false -o /dev/null 2>&1 | FileCheck %s

// One expectation of -verify-diagnostics matches any number of equal
// diagnostics on one line; the repeated ones are counted here.
// CHECK-COUNT-2: remark: access 0: core 0, pipe 2, read-write, scoped false
// CHECK-NOT: read-write
// CHECK: remark: access 1: core 0, pipe 2, read, scoped false
// CHECK-COUNT-2: error: Buffer verifier cannot resolve a Tensor resource identity
// CHECK-NOT: cannot resolve

// The Buffer access model (`--test-velkir-coverage-prover`, report
// `accesses`): one access per Buffer operand and resource with its core,
// pipe and mode, the per-resource usages, and the lock-scope attribution.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A VF reads and writes through its operands as its summary says; the same
// Tensor at two positions combines both masks; GM operands make no access.
// expected-remark @below {{usage 0: written true, pipes 0:5, 0:2}}
// expected-remark @below {{usage 1: written false, pipes 0:2, 0:6}}
func.func @vf_effects(%u0: !ub, %u1: !ub, %x: !gm, %z: !gm, %c: i32) {
  // expected-remark @below {{access 0: core 0, pipe 5, write, scoped false}}
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  // expected-remark @below {{access 0: core 0, pipe 2, read-write, scoped false}}
  // expected-remark @below {{access 1: core 0, pipe 2, read, scoped false}}
  velkir.vf(%u0, %u0, %u1 : !ub, !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub, %d: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 2 : i8, 1 : i8]}
  // expected-remark @below {{access 1: core 0, pipe 6, read, scoped false}}
  velkir.dma_ub2gm %z, %u1 l2_cache_ctl %c : !gm, !ub
  return
}

// An effect summary one element short, or with an element that is not an
// i8 read/write mask, is incomplete: an error and no access at all.
func.func @vf_incomplete(%u0: !ub, %u1: !ub) {
  // expected-error @below {{Buffer verifier requires complete VF storage effects}}
  velkir.vf(%u0, %u1 : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  // expected-error @below {{Buffer verifier requires complete VF storage effects}}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [5 : i8]}
  // expected-error @below {{Buffer verifier requires complete VF storage effects}}
  velkir.vf(%u0 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i32]}
  return
}

func.func private @make() -> !ub

// Every unresolvable operand is reported; the resolvable one is still
// collected (but the failed function reports nothing).
func.func @unresolved(%u1: !ub) {
  %t = func.call @make() : () -> !ub
  // expected-error @below {{Buffer verifier cannot resolve a Tensor resource identity}}
  velkir.vf(%t, %u1, %t : !ub, !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub, %d: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8, 1 : i8]}
  return
}

// An access inside a lock scope of its own queue on its resource is
// scoped; one on another queue is not.
// expected-remark @below {{usage 0: written true, pipes 0:5, 0:6}}
func.func @scoped(%u0: !ub, %x: !gm, %z: !gm, %c: i32) {
  %id = velkir.buffer_resource %u0 : !ub
  %b = velkir.make_buf %u0, %id : !ub
  orvvec.get_buf mte3, %id, 0
  // expected-remark @below {{access 0: core 0, pipe 5, write, scoped false}}
  velkir.dma_gm2ub %b, %x l2_cache_ctl %c : !ub, !gm
  // expected-remark @below {{access 0: core 0, pipe 6, read, scoped true}}
  velkir.dma_ub2gm %z, %b l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %id, 0
  return
}
