// RUN: velkir-opt %s --test-velkir-cross-core-sync --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Cross-core ownership scopes (`--test-velkir-cross-core-sync`): the
// ownership phases of the walk must match the publication versions of the
// accesses. One phase never spans two versions, one version read twice on
// one core stays in one phase, and a loop never waits again for a version
// that no peer republishes in it.

!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>


// Two reads of one version inside one wait/arrive pair.
// expected-remark @below {{cross-core verified true}}
func.func @one_phase(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}


// The same two reads with an arrival and a new wait between them and no
// publication by the cube core in between.
// expected-remark @below {{cross-core verified false}}
func.func @reacquire(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  orvvec.sync_intra_wait mte3, %k
  // expected-error @below {{cross-core continuous Buffer use releases and reacquires ownership before its last access}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}


// The cube core publishes again while the vector phase is still open: the
// phase spans two versions.
// expected-remark @below {{cross-core verified false}}
func.func @two_versions(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  // expected-note @below {{separate publication or consumption continuation}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  // expected-error @below {{cross-core ownership scope merges distinct publication versions}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}


// A wait in every iteration for a Buffer the loop never republishes.
// expected-remark @below {{cross-core verified false}}
func.func @loop_wait(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.sync_intra_wait mte3, %k
    // expected-error @below {{cross-core loop reacquires an invariant Buffer version without a peer handoff}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}


// The same read with the wait before the loop and the arrival after it.
// expected-remark @below {{cross-core verified true}}
func.func @loop_outside(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  scf.for %i = %c0 to %c4 step %c1 {
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  orvvec.sync_intra_arrive mte3, %k
  return
}


// The read runs in at most one iteration (induction variable equal to a
// value from before the loop).
// expected-remark @below {{cross-core verified true}}
func.func @loop_single(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  scf.for %i = %c0 to %c4 step %c1 {
    %p = arith.cmpi eq, %i, %n : index
    scf.if %p {
      orvvec.sync_intra_wait mte3, %k
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
      orvvec.sync_intra_arrive mte3, %k
    }
  }
  return
}


// The cube core republishes the Buffer in every iteration: the uses inside
// the loop are not all of one core, so the loop is not checked.
// expected-remark @below {{cross-core verified true}}
func.func @loop_republished(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %k = velkir.sync_resource
  scf.for %i = %c0 to %c4 step %c1 {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}

// The second read goes through a selection between two Buffers that the
// proof cannot show to be the first read's Buffer: the reads are not
// compared.
// expected-remark @below {{cross-core verified true}}
func.func @unproven_tensors(%u: !ub, %v: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %v, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %t = arith.select %p, %u, %v : !ub
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  velkir.dma_ub2gm %g, %t l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}
