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

// Guarded pipelines in sequence, each with its own bound, the sum of the
// last guard written either way round (i + 1, 1 + i): each loop's
// "another iteration follows" condition is found among the conditions of
// the loops walked before it.
// expected-remark @below {{cross-core verified true}}
func.func @guarded_pipelines_in_sequence(%u: !ub, %c: !l0c, %g: !gm, %z: i32, %n0: index, %n1: index, %n2: index, %n3: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c16 = arith.constant 16 : i64
  %k = velkir.sync_resource
  %k2 = arith.addi %k, %c16 : i64
  %entered0 = arith.cmpi slt, %c0, %n0 : index
  scf.if %entered0 {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  }
  scf.for %i0 = %c0 to %n0 step %c1 {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
    %next0 = arith.addi %i0, %c1 : index
    %more0 = arith.cmpi slt, %next0, %n0 : index
    scf.if %more0 {
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    }
  }
  %entered1 = arith.cmpi slt, %c0, %n1 : index
  scf.if %entered1 {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  }
  scf.for %i1 = %c0 to %n1 step %c1 {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
    %next1 = arith.addi %c1, %i1 : index
    %more1 = arith.cmpi slt, %next1, %n1 : index
    scf.if %more1 {
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    }
  }
  %entered2 = arith.cmpi slt, %c0, %n2 : index
  scf.if %entered2 {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  }
  scf.for %i2 = %c0 to %n2 step %c1 {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
    %next2 = arith.addi %c1, %i2 : index
    %more2 = arith.cmpi slt, %next2, %n2 : index
    scf.if %more2 {
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
      orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    }
  }
  %entered3 = arith.cmpi slt, %c0, %n3 : index
  scf.if %entered3 {
    orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_wait fixpipe, %k2 {velkir.sync.banks = 3 : i32}
    velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
    orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 3 : i32}
    orvcube.sync_intra_arrive fixpipe, %k2 {velkir.sync.banks = 3 : i32}
  }
  scf.for %i3 = %c0 to %n3 step %c1 {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k
    %next3 = arith.addi %i3, %c1 : index
    %more3 = arith.cmpi slt, %next3, %n3 : index
    scf.if %more3 {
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

// The sub-block guard above reached through a chain of doublings, each
// using its operand twice: the guard is still decided per sub-block, and
// every shared operand is evaluated once (not once per use).
// expected-remark @below {{cross-core verified true}}
func.func @first_subblock_shared_operands(%u: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %c0 = arith.constant 0 : i64
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  %x0 = velkir.get_subblock_id
  %x1 = arith.addi %x0, %x0 : i64
  %x2 = arith.addi %x1, %x1 : i64
  %x3 = arith.addi %x2, %x2 : i64
  %x4 = arith.addi %x3, %x3 : i64
  %x5 = arith.addi %x4, %x4 : i64
  %x6 = arith.addi %x5, %x5 : i64
  %x7 = arith.addi %x6, %x6 : i64
  %x8 = arith.addi %x7, %x7 : i64
  %x9 = arith.addi %x8, %x8 : i64
  %x10 = arith.addi %x9, %x9 : i64
  %x11 = arith.addi %x10, %x10 : i64
  %x12 = arith.addi %x11, %x11 : i64
  %x13 = arith.addi %x12, %x12 : i64
  %x14 = arith.addi %x13, %x13 : i64
  %x15 = arith.addi %x14, %x14 : i64
  %x16 = arith.addi %x15, %x15 : i64
  %x17 = arith.addi %x16, %x16 : i64
  %x18 = arith.addi %x17, %x17 : i64
  %x19 = arith.addi %x18, %x18 : i64
  %x20 = arith.addi %x19, %x19 : i64
  %x21 = arith.addi %x20, %x20 : i64
  %x22 = arith.addi %x21, %x21 : i64
  %x23 = arith.addi %x22, %x22 : i64
  %x24 = arith.addi %x23, %x23 : i64
  %x25 = arith.addi %x24, %x24 : i64
  %x26 = arith.addi %x25, %x25 : i64
  %x27 = arith.addi %x26, %x26 : i64
  %x28 = arith.addi %x27, %x27 : i64
  %x29 = arith.addi %x28, %x28 : i64
  %x30 = arith.addi %x29, %x29 : i64
  %first = arith.cmpi eq, %x30, %c0 : i64
  scf.if %first {
    orvvec.sync_intra_wait mte3, %k {velkir.sync.role = "wait_ready", velkir.sync.banks = 1 : i32}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
    orvvec.sync_intra_arrive mte3, %k {velkir.sync.role = "signal_free", velkir.sync.banks = 1 : i32}
  }
  return
}
