// RUN: velkir-opt %s --test-velkir-cross-core-sync --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The counter lifecycle of whole functions (`--test-velkir-cross-core-sync`):
// every acquire is released on all of its paths, a handoff that skips its
// access on some path is served there by an earlier publication of the other
// core, a handoff without an access is one half of a completed local
// rendezvous, and a logical counter has no wait without a partner.
//
// Every function starts with the cube core storing a UB Buffer inside its
// own wait/arrive pair on the counter %k (the publication P).

!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>


// The vector core reads only when %p holds; on the other paths the wait
// takes the Buffer P published and gives it back.
// expected-remark @below {{cross-core verified true}}
func.func @read_in_branch(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  scf.if %p {
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  orvvec.sync_intra_arrive mte3, %k
  return
}


// The same with a later publication: only the handoffs before the wait
// can have published for it.
// expected-remark @below {{cross-core verified true}}
func.func @read_in_branch_then_publish(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  scf.if %p {
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  orvvec.sync_intra_arrive mte3, %k
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  return
}


// The same read before any publication.
// expected-remark @below {{cross-core verified false}}
func.func @read_in_branch_first(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  // expected-error @below {{cross-core handoff executes on a path with no Buffer access}}
  orvvec.sync_intra_wait mte3, %k
  scf.if %p {
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  }
  orvvec.sync_intra_arrive mte3, %k
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  return
}


// A read in the first iteration of a loop runs whenever the wait before
// the loop does.
// expected-remark @below {{cross-core verified true}}
func.func @read_in_first_iteration(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  // No publication before: the access itself must run on every path.
  orvvec.sync_intra_wait mte3, %k
  scf.for %i = %c0 to %c4 step %c1 {
    %first = arith.cmpi eq, %i, %c0 : index
    scf.if %first {
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    }
  }
  orvvec.sync_intra_arrive mte3, %k
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  return
}


// The vector core releases the Buffer only when %p holds.
// expected-remark @below {{cross-core verified false}}
func.func @released_in_branch(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  // expected-error @below {{cross-core acquire is not released on every executing path}}
  orvvec.sync_intra_wait mte3, %k
  scf.if %p {
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}


// After the handoff, an empty vector pair released before the cube core
// waits again: a completed local rendezvous.
// expected-remark @below {{cross-core verified true}}
func.func @rendezvous(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  orvvec.sync_intra_wait mte3, %k
  orvvec.sync_intra_arrive mte3, %k
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  return
}


// The empty vector pair released only after the cube core waits.
// expected-remark @below {{cross-core verified false}}
func.func @crossed_rendezvous(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  // expected-error @below {{cross-core empty handoff is not a completed local rendezvous}}
  orvvec.sync_intra_wait mte3, %k
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_arrive mte3, %k
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  return
}


// A vector wait that nothing releases.
// expected-remark @below {{cross-core verified false}}
func.func @unmatched_wait(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %n: index) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  // expected-error @below {{cross-core logical counter has an unmatched wait}}
  orvvec.sync_intra_wait mte3, %k
  return
}
