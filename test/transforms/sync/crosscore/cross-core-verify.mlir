// RUN: velkir-opt %s --test-velkir-cross-core-sync --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The cross-core verification of whole functions
// (`--test-velkir-cross-core-sync`): coverage of every cross-core access,
// agreement on one counter, the wait order of a counter, the counter
// lifecycle and the prime and drain credits of allocated counters. Each
// stage runs only when the earlier ones passed. The walk's own messages are
// in cross-core-ownership-walk.mlir.
//
// The base handoff H: the cube core stores a UB Buffer (fixpipe) and the
// vector core copies it out (mte3, the access D), each inside its own
// wait/arrive pair on the counter %k.

!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// expected-remark @below {{cross-core verified true}}
func.func @handoff(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

//===----------------------------------------------------------------------===//
// Coverage
//===----------------------------------------------------------------------===//

// H without the vector wait and arrival: only D is uncovered.
// expected-remark @below {{cross-core verified false}}
func.func @uncovered_read(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  // expected-error @below {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// No endpoint at all: every uncovered access is reported.
// expected-remark @below {{cross-core verified false}}
func.func @nothing_covered(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  // expected-error @below {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  // expected-error @below {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// The vector phase runs on v, D on mte3: nothing proves that the wait
// completes before D starts.
// expected-remark @below {{cross-core verified false}}
func.func @phase_on_other_pipe(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait v, %k
  // expected-error @below {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive v, %k
  return
}

// D runs on every path but its phase is held only when %p holds.
// expected-remark @below {{cross-core verified false}}
func.func @covered_on_some_paths(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  scf.if %p {
    orvvec.sync_intra_wait mte3, %k
  }
  // expected-error @below {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  scf.if %p {
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}

// D and its wait and arrival inside one branch: covered on the branch's
// paths; a D that never runs needs no cover.
// expected-remark @below {{cross-core verified true}}
func.func @covered_in_branch(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %k = velkir.sync_resource
  %false = arith.constant false
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  scf.if %p {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
  }
  scf.if %false {
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  return
}

// D is covered by %ka on one path and by %kb on the other: no one counter
// covers it on every path.
// expected-remark @below {{cross-core verified false}}
func.func @counter_per_branch(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %ka = velkir.sync_resource
  %kb = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %ka {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %ka {velkir.sync.banks = 1 : i32}
  scf.if %p {
    orvvec.sync_intra_wait mte3, %ka
  } else {
    orvvec.sync_intra_wait mte3, %kb
  }
  // expected-error @below {{cross-core counter selection does not match the accessed Tensor identity}}
  // expected-note @below {{Tensor: }}
  // expected-note @below {{counter: }}
  // expected-note @below {{resource: }}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  scf.if %p {
    orvvec.sync_intra_arrive mte3, %ka
  } else {
    orvvec.sync_intra_arrive mte3, %kb
  }
  return
}

// The cube core hands the Buffer over on %ka, the vector core takes it on
// %kb.
// expected-remark @below {{cross-core verified false}}
func.func @participants_disagree(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %ka = velkir.sync_resource
  %kb = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %ka {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %ka {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %kb
  // expected-error @below {{cross-core participants use different counters for the same Buffer identity}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %kb
  return
}

//===----------------------------------------------------------------------===//
// Wait order
//===----------------------------------------------------------------------===//

// One cube phase publishes two Buffers; the vector core takes the first on
// v and the second on mte3, on the same counter.
// expected-remark @below {{cross-core verified false}}
func.func @waits_on_two_pipes(%u1: !ub, %u2: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u2, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait v, %k
  velkir.vf(%u1 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  orvvec.sync_intra_arrive v, %k
  // expected-error @below {{cross-core waits on one counter use different PIPEs without a proven local FIFO order}}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u2 l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// The same with a full barrier between the two vector phases.
// expected-remark @below {{cross-core verified true}}
func.func @waits_ordered_by_barrier(%u1: !ub, %u2: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u2, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait v, %k
  velkir.vf(%u1 : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  orvvec.sync_intra_arrive v, %k
  orvvec.sync_pipe all
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u2 l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

//===----------------------------------------------------------------------===//
// Counter lifecycle
//===----------------------------------------------------------------------===//

// H with a vector wait/arrival pair that protects nothing.
// expected-remark @below {{cross-core verified false}}
func.func @empty_handoff(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  // expected-error @below {{cross-core handoff has no protected access or local rendezvous peer}}
  orvvec.sync_intra_wait mte3, %k
  orvvec.sync_intra_arrive mte3, %k
  return
}

// H with a second vector arrival.
// expected-remark @below {{cross-core verified false}}
func.func @unmatched_arrival(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  // expected-error @below {{cross-core logical counter has an unmatched arrival}}
  orvvec.sync_intra_arrive mte3, %k
  return
}

//===----------------------------------------------------------------------===//
// Prime and drain credits
//===----------------------------------------------------------------------===//

// H on the allocated counter 3 without an initial credit.
// expected-remark @below {{cross-core verified false}}
func.func @allocated_without_credit(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = arith.constant 3 : i64
  // expected-error @below {{cross-core access is not enclosed by its counter prime and drain}}
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  // expected-error @below {{cross-core access is not enclosed by its counter prime and drain}}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// The vector core primes the counter and the cube core drains it at the
// end.
// expected-remark @below {{cross-core verified true}}
func.func @allocated_with_credit(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = arith.constant 3 : i64
  orvvec.sync_intra_arrive mte3, %k
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  return
}
