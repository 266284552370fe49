// RUN: velkir-opt %s --verify-diagnostics --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync{verify-initialization=false}))'

// The cube stores C to UB only in the iteration %i == block index of a
// loop, so its ready arrival runs only when the block index lies in 0 to 3.
// The vector read after the loop must not wait for that arrival
// unconditionally (a kernel that could wait forever): its wait is planned
// under the arrival's condition, and the read, which then runs on paths
// without a completed handoff, is refused.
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
  // expected-error @below {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.dma_ub2gm %gm, %ub l2_cache_ctl %z : !gmc, !ubc
  return
}
