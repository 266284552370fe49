// RUN: velkir-opt %s --test-velkir-cross-core-sync --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Retained cross-core reads (`--test-velkir-cross-core-sync`): the cube
// core publishes two UB slots on the counter %k; the vector core reads them
// through a loop that rotates the slots, so the read after the loop
// continues the read in the loop without handing the slot back in between.
// The chain needs one ready wait before its first read and one free arrival
// after its last read, on one reader PIPE; the retained read after the
// loop is then covered through the chain.

!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// expected-remark @below {{cross-core verified true}}
func.func @retained_chain(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %x l2_cache_ctl %z : !gm, !ub
    scf.yield %y, %x : !ub, !ub
  }
  velkir.dma_ub2gm %g, %l#0 l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// The ready wait sits before the loop, not before the first read.
// expected-remark @below {{cross-core verified false}}
func.func @no_ready_wait(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    // expected-error @below {{retained cross-core first read has no matching ready wait}}
    velkir.dma_ub2gm %g, %x l2_cache_ctl %z : !gm, !ub
    scf.yield %y, %x : !ub, !ub
  }
  velkir.dma_ub2gm %g, %l#0 l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// No arrival after the last read.
// expected-remark @below {{cross-core verified false}}
func.func @no_free_arrival(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %x l2_cache_ctl %z : !gm, !ub
    scf.yield %y, %x : !ub, !ub
  }
  // expected-error @below {{retained cross-core last read has no matching free arrival}}
  velkir.dma_ub2gm %g, %l#0 l2_cache_ctl %z : !gm, !ub
  return
}

// The chain is read on v in the loop and on mte3 after it.
// expected-remark @below {{cross-core verified false}}
func.func @two_reader_pipes(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    orvvec.sync_intra_wait v, %k
    velkir.vf(%x : !ub) {
    ^bb0(%a: !ub):
      velkir.vf_yield
    } {velkir.vf_arg_effects = [1 : i8]}
    scf.yield %y, %x : !ub, !ub
  }
  // expected-error @below {{retained cross-core reads require one ordered reader PIPE}}
  velkir.dma_ub2gm %g, %l#0 l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// A second wait of the reader on the counter inside the chain.
// expected-remark @below {{cross-core verified false}}
func.func @extra_ready_wait(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %x l2_cache_ctl %z : !gm, !ub
    scf.yield %y, %x : !ub, !ub
  }
  // expected-error @below {{retained cross-core version has an early release or an extra ready wait}}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %l#0 l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  return
}

// The two reads in the loop continue each other around the loop: the chain
// has neither a first nor a last read.
// expected-remark @below {{cross-core verified false}}
func.func @cyclic_chain(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    // expected-error @below {{retained cross-core read has an open ownership chain}}
    velkir.dma_ub2gm %g, %x l2_cache_ctl %z : !gm, !ub
    velkir.dma_ub2gm %g, %y l2_cache_ctl %z : !gm, !ub
    scf.yield %y, %x : !ub, !ub
  }
  return
}

// The cube core publishes %u0 on %ka on one path and on %kb on the other.
// expected-error @below {{retained cross-core publication has no consistent counter mapping}}
// expected-remark @below {{cross-core verified false}}
func.func @publication_counter_per_branch(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {
  %ka = velkir.sync_resource
  %kb = velkir.sync_resource
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %ka {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %ka {velkir.sync.banks = 1 : i32}
  scf.if %p {
    orvcube.sync_intra_wait fixpipe, %ka {velkir.sync.banks = 1 : i32}
    velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %ka {velkir.sync.banks = 1 : i32}
  } else {
    orvcube.sync_intra_wait fixpipe, %kb {velkir.sync.banks = 1 : i32}
    velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %kb {velkir.sync.banks = 1 : i32}
  }
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    orvvec.sync_intra_wait mte3, %ka
    velkir.dma_ub2gm %g, %x l2_cache_ctl %z : !gm, !ub
    scf.yield %y, %x : !ub, !ub
  }
  velkir.dma_ub2gm %g, %l#0 l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %ka
  return
}
