// RUN: velkir-opt %s --test-velkir-cross-core-sync --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The cross-core ownership walk (`--test-velkir-cross-core-sync`): the
// counter waits and arrivals of the cube core and the vector cores open and
// release ownership phases path by path; the walk reports duplicate
// acquires, partial releases, loops that change ownership and the
// second-AIV rule of cube endpoints.

!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// The cube core stores a UB Buffer that a vector core copies out, each
// inside its own wait/arrive pair on one counter.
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

// No Buffer is written by one core and accessed by the other: the endpoints
// are not checked at all, not even the second-AIV rule.
// expected-remark @below {{cross-core verified true}}
func.func @read_only_sharing(%a: !l0a, %l: !l1) {
  %k = velkir.sync_resource
  velkir.cube_load_a %a, %l : !l0a, !l1
  velkir.vf(%l : !l1) {
  ^bb0(%x: !l1):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  orvcube.sync_intra_arrive fixpipe, %k
  return
}

// A doubled vector wait is a duplicate acquire; the access after the
// arrival is not the walk's concern.
// expected-remark @below {{cross-core verified false}}
func.func @duplicate_acquire(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  // expected-error @below {{cross-core duplicate acquire of an already held counter}}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// The wait runs only when %p holds; the arrival runs on every path.
// expected-remark @below {{cross-core verified false}}
func.func @conditional_acquire(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  scf.if %p {
    orvvec.sync_intra_wait mte3, %k
  }
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  // expected-error @below {{cross-core arrival releases ownership on a path without an acquire}}
  orvvec.sync_intra_arrive mte3, %k
  return
}

// A wait in both branches and one arrival after them: no error.
// expected-remark @below {{cross-core verified true}}
func.func @acquire_in_both_branches(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  scf.if %p {
    orvvec.sync_intra_wait mte3, %k
  } else {
    orvvec.sync_intra_wait mte3, %k
  }
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// Held at the loop entry, released inside the body.
// expected-remark @below {{cross-core verified false}}
func.func @release_inside_loop(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  // expected-error @below {{cross-core ownership differs at loop entry and backedge}}
  scf.for %i = %c0 to %c4 step %c1 {
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}

// Acquired in the body, released only when %p holds.
// expected-remark @below {{cross-core verified false}}
func.func @partial_release_in_loop(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  // expected-error @below {{cross-core loop leaves a partially released ownership phase}}
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    scf.if %p {
      orvvec.sync_intra_arrive mte3, %k
    }
  }
  return
}

// A cube endpoint without banks serves both vector sub-blocks and needs its
// copy on the counter plus 16; with banks 3 as well.
// expected-remark @below {{cross-core verified false}}
func.func @missing_second_aiv_copy(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  // expected-error @below {{cross-core CUBE endpoint lacks the matching second-AIV counter (+16)}}
  orvcube.sync_intra_wait fixpipe, %k
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  // expected-error @below {{cross-core CUBE endpoint lacks the matching second-AIV counter (+16)}}
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// Each cube endpoint followed by its copy on 16 + counter (pure ops between
// them do not break the pair).
// expected-remark @below {{cross-core verified true}}
func.func @second_aiv_copies(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c16 = arith.constant 16 : i64
  orvcube.sync_intra_wait fixpipe, %k
  %k16 = arith.addi %c16, %k : i64
  orvcube.sync_intra_wait fixpipe, %k16
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k
  orvcube.sync_intra_arrive fixpipe, %k16
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// A single-AIV endpoint must not have a copy.
// expected-remark @below {{cross-core verified false}}
func.func @single_aiv_with_copy(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c16 = arith.constant 16 : i64
  %k16 = arith.addi %k, %c16 : i64
  // expected-error @below {{single-AIV cross-core CUBE endpoint must not carry a second-AIV counter (+16)}}
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 2 : i32}
  orvcube.sync_intra_wait fixpipe, %k16
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}
