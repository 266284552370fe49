// Mixed kernels that hand a UB tile from the cube to the vector core more
// than once, through the default pipeline, run in the executable model of
// the lowered counters for %d (%arg3) false and true and trip counts %n
// (%arg4) 0, 1 and 4: none blocks, every counter ends where it started and
// every copy-out reads the tile stored last before it in program order.
// Kernels: a store before the loop and the next one at the end of each
// iteration (the last store is never read); the same store under %d; store,
// copy out, store in straight-line code; a store nobody reads before a loop
// of store then copy; the conditional store in scf.while and in a nested
// loop; stores under a condition on %i and on a loop-carried i1; and the
// controls: the guarded pipeline (store under %i + 1 < %n), a loop of zero
// trips, two tiles handed over interleaved.
//
// RUN: velkir-opt %s --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t
// RUN: velkir-opt %t --test-velkir-cross-core-counter-model='args=3=0,1;4=0,1,4' -o /dev/null | FileCheck %s --check-prefix=MODEL --implicit-check-not=deadlock --implicit-check-not=unbalanced --implicit-check-not=stale --implicit-check-not=unordered --implicit-check-not=error
// RUN: FileCheck %s --input-file=%t --check-prefix=LOWERED

// MODEL-COUNT-6: row @pipelined %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @conditional %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @straight %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @unread_first %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @while_loop %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @nested %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @iv_condition %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @carried_flag %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @guarded_pipeline %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @zero_trip %arg3={{[01]}} %arg4={{[014]}}: ok
// MODEL-COUNT-6: row @interleaved %arg3={{[01]}} %arg4={{[014]}}: ok

// The store at the end of the last iteration is never read: the vector core
// drains it after the loop (wait for ready, hand the slot back), and the
// cube's final drain takes that slot. The wait in every iteration takes the
// store before it.
// LOWERED-LABEL: func.func @pipelined_aiv
// LOWERED: scf.for
// LOWERED-NEXT: orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
// LOWERED-NEXT: orvvec.copy_ub2gm
// LOWERED-NEXT: orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32}
// LOWERED-NEXT: {{^ *}}} loc(
// LOWERED-NEXT: orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
// LOWERED-NEXT: orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
// LOWERED-NEXT: return

// An iteration that skips the store hands the tile back to the vector core
// unchanged: the cube waits for the free slot and signals ready under not
// %d, so the next iteration's wait has its arrival.
// LOWERED-LABEL: func.func @conditional_aic
// LOWERED: scf.for
// LOWERED-NEXT: scf.if %arg3 {
// LOWERED: orvcube.copy_l0c2ub
// LOWERED: {{^ *}}} loc(
// LOWERED-NEXT: %[[NOT:.*]] = arith.xori %arg3, %true
// LOWERED-NEXT: scf.if %[[NOT]] {
// LOWERED-NEXT: orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
// LOWERED-NEXT: orvcube.sync_intra_wait fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
// LOWERED-NEXT: orvcube.sync_intra_arrive fixpipe, %c0_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
// LOWERED-NEXT: orvcube.sync_intra_arrive fixpipe, %c16_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}

// The store before the loop is overwritten before any read: the vector core
// drains it once before the loop, not in every iteration.
// LOWERED-LABEL: func.func @unread_first_aiv
// LOWERED: orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
// LOWERED-NEXT: orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}
// LOWERED-NEXT: scf.for
// LOWERED-NOT: velkir.sync.drain
// LOWERED: return

// The guarded pipeline keeps its handoffs; only a loop that never runs
// leaves the store before it unread.
// LOWERED-LABEL: func.func @guarded_pipeline_aiv
// LOWERED: scf.for
// LOWERED-NOT: velkir.sync.drain
// LOWERED: {{^ *}}} loc(
// LOWERED-NEXT: %[[NONE:.*]] = arith.cmpi sle, %arg4, %c0
// LOWERED-NEXT: scf.if %[[NONE]] {
// LOWERED-NEXT: orvvec.sync_intra_wait mte3, %c0_i64 {velkir.sync.banks = 3 : i32, velkir.sync.drain}

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubh = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @pipelined(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  }
  return
}

func.func @pipelined_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @pipelined(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @conditional(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    scf.if %d {
      velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    }
  }
  return
}

func.func @conditional_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @conditional(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @straight(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  return
}

func.func @straight_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @straight(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @unread_first(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  return
}

func.func @unread_first_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @unread_first(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @while_loop(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  %w = scf.while (%j = %c0) : (index) -> index {
    %more = arith.cmpi slt, %j, %n : index
    scf.condition(%more) %j : index
  } do {
  ^bb0(%j: index):
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    scf.if %d {
      velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    }
    %next = arith.addi %j, %c1 : index
    scf.yield %next : index
  }
  return
}

func.func @while_loop_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @while_loop(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @nested(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    scf.for %j = %c0 to %c2 step %c1 {
      velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
      scf.if %d {
        velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
      }
    }
  }
  return
}

func.func @nested_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @nested(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @iv_condition(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    %early = arith.cmpi slt, %i, %c2 : index
    scf.if %early {
      velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    }
  }
  return
}

func.func @iv_condition_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @iv_condition(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @carried_flag(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  %true = arith.constant true
  %f = scf.for %i = %c0 to %n step %c1 iter_args(%g = %d) -> (i1) {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    scf.if %g {
      velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    }
    %h = arith.xori %g, %true : i1
    scf.yield %h : i1
  }
  return
}

func.func @carried_flag_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @carried_flag(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @guarded_pipeline(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
    %i1 = arith.addi %i, %c1 : index
    %more = arith.cmpi slt, %i1, %n : index
    scf.if %more {
      velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    }
  }
  return
}

func.func @guarded_pipeline_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @guarded_pipeline(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @zero_trip(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %c0 step %c1 {
    velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  }
  velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  return
}

func.func @zero_trip_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @zero_trip(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}

func.func @interleaved(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubh = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubh
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  velkir.cube_store_ub %ubd, %l0c unit_flag %z : !ubc, !l0c
  velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  velkir.dma_ub2gm %c, %ubd l2_cache_ctl %z : !gmc, !ubc
  return
}

func.func @interleaved_host(%a: !gma, %b: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @interleaved(%blocks) [%a, %b, %c, %d, %n] : !gma, !gma, !gmc, i1, index
  return
}
