// RUN: velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync{verify-initialization=false}))' | FileCheck %s

// The cube stores C to UB only in the iteration %i == block index of a
// loop, so its ready arrival runs only when the block index lies in 0 to 3.
// The vector read after the loop waits whether or not that arrival ran
// (under the arrival's condition alone, the read would run on paths
// without a completed handoff): on the other paths the cube completes a
// handoff without storing (a drain under the negated condition), so the
// wait never blocks forever.
// CHECK-LABEL: func.func @arrival_in_one_iteration
// CHECK: %[[K:.*]] = velkir.get_block_idx
// CHECK: %[[IN:.*]] = arith.select
// CHECK-NEXT: scf.if %[[IN]] {
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_free"}
// CHECK: scf.for
// CHECK: velkir.cube_store_ub
// CHECK: %[[IN2:.*]] = arith.select
// CHECK-NEXT: scf.if %[[IN2]] {
// CHECK-NEXT: orvcube.sync_intra_arrive fixpipe, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_ready"}
// CHECK: %[[OUT:.*]] = arith.select
// CHECK-NEXT: scf.if %[[OUT]] {
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.drain, velkir.sync.role = "wait_free"}
// CHECK: orvcube.sync_intra_arrive fixpipe, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.drain, velkir.sync.role = "signal_ready"}
// CHECK: {{^ *[}]$}}
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: velkir.dma_ub2gm
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %{{[^ ]+}} {velkir.sync.banks = 3 : i32, velkir.sync.role = "signal_free"}
// CHECK-NEXT: return
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @arrival_in_one_iteration(%gm: !gmc) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c4 = arith.constant 4 : i64
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %pc = velkir.make_pointer %c0 : <l0c, f32>
  %l0c = velkir.make_memref %pc, %l : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  %pu = velkir.make_pointer %c0 : <ub, f32>
  %ub = velkir.make_memref %pu, %l : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ubc
  %k = velkir.get_block_idx
  scf.for %i = %c0 to %c4 step %c1 : i64 {
    %eq = arith.cmpi eq, %i, %k : i64
    scf.if %eq {
      velkir.cube_store_ub %ub, %l0c unit_flag %z : !ubc, !l0c
    }
  }
  velkir.dma_ub2gm %gm, %ub l2_cache_ctl %z : !gmc, !ubc
  return
}
