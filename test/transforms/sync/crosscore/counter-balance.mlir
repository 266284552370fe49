// RUN: velkir-opt %s --test-velkir-cross-core-sync=balance=true --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The counter balance proof that ends the cross-core verification of a
// marked kernel (`--test-velkir-cross-core-sync=balance=true`). The
// counters are logical: each starts with the credit of one free Buffer on
// the queue its producer waits on, and the producer takes it back at the
// end. Most handoffs of the cube core here serve both vector sub-blocks
// (banks 3, the mirror on %k + 16); the proof runs for each sub-block
// whichever sub-blocks the cube serves.
//
// The handoff H in a loop of %n iterations: the cube core stores UB, the
// vector core copies it out, each inside its wait/arrive pair on %k.

!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// expected-remark @below {{cross-core verified true}}
func.func @loop_handoff(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c16 = arith.constant 16 : i64
  %k = velkir.sync_resource
  %k2 = arith.addi %k, %c16 : i64
  scf.for %i = %c0 to %n step %c1 {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}

// The software-pipelined form with its last store guarded by i + 1 < %n:
// the ready the loop carries into the next iteration exists exactly when
// that iteration does.
// expected-remark @below {{cross-core verified true}}
func.func @guarded_pipeline(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c16 = arith.constant 16 : i64
  %k = velkir.sync_resource
  %k2 = arith.addi %k, %c16 : i64
  %entered = arith.cmpi slt, %c0, %n : index
  scf.if %entered {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  }
  scf.for %i = %c0 to %n step %c1 {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
    %next = arith.addi %i, %c1 : index
    %more = arith.cmpi slt, %next, %n : index
    scf.if %more {
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    }
  }
  return
}

// The loop handoff without the cube core's ready arrival for the second
// sub-block: its wait has nothing to take.
// expected-remark @below {{cross-core verified false}}
func.func @arrival_removed(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c16 = arith.constant 16 : i64
  %k = velkir.sync_resource
  %k2 = arith.addi %k, %c16 : i64
  scf.for %i = %c0 to %n step %c1 {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
    // expected-error @below {{cross-core counter wait has no preceding arrival on some path}}
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}

// A ready published before the loop and republished only when %d holds,
// while the vector core waits in every iteration: with %d false the second
// iteration's wait has no arrival.
// expected-remark @below {{cross-core verified false}}
func.func @conditional_arrival_carried(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %n: index, %d: i1) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c16 = arith.constant 16 : i64
  %k = velkir.sync_resource
  %k2 = arith.addi %k, %c16 : i64
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
  orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
  orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  scf.for %i = %c0 to %n step %c1 {
    // expected-error @below {{cross-core counter is not balanced over a loop iteration}}
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
    scf.if %d {
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    }
  }
  return
}

// Store, copy out, store: the second store's ready is never taken, and the
// producer's final drain finds no free Buffer.
// expected-remark @below {{cross-core verified false}}
func.func @unread_last_store(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %c16 = arith.constant 16 : i64
  %k = velkir.sync_resource
  %k2 = arith.addi %k, %c16 : i64
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
  orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
  orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  orvvec.sync_intra_wait mte3, %k
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k
  // expected-error @below {{cross-core counter final drain has no preceding arrival on some path}}
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
  orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
  orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  return
}

// A cube core serving sub-block 0 alone (banks 1, no mirror on %k + 16):
// the vector function still runs on both sub-blocks, so its endpoints must
// be guarded by the sub-block id, as the planner guards them.
// expected-remark @below {{cross-core verified true}}
func.func @first_subblock_guarded(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %c0 = arith.constant 0 : i64
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  %sb = velkir.get_subblock_id
  %first = arith.cmpi eq, %sb, %c0 : i64
  scf.if %first {
    orvvec.sync_intra_wait mte3, %k {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k {velkir.sync.role = "signal_free", velkir.sync.banks = 1 : i32}
  }
  return
}

// The same handoff without the guard: sub-block 1 waits for a ready the
// cube core never addresses to it.
// expected-remark @below {{cross-core verified false}}
func.func @second_subblock_unserved(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  // expected-error @below {{cross-core counter wait has no preceding arrival on some path}}
  orvvec.sync_intra_wait mte3, %k {velkir.sync.role = "wait_ready"}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k {velkir.sync.role = "signal_free"}
  return
}
