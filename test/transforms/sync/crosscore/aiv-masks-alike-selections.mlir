// RUN: velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-normalize-reinterpret, velkir-simplify-layout, velkir-plan-onchip-memory, velkir-normalize-channel-state, velkir-infer-layout, decompose-mem-copy, velkir-form-vf-regions, velkir-lower-ub-copy, velkir-expand-buffer-accesses, velkir-refresh-vf-effects, velkir-auto-buffer-sync))' --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Cube phases that select the same Buffer alike take their AIV mask from
// the vector phases they can meet, and those depend on the sub-blocks each
// cube phase runs on: the two stores at the top meet both sub-blocks' reads
// (mask 3), the store under the sub-block 0 test only sub-block 0's (mask
// 1), so it agrees with the read after it (no AIV participation error).
// Its wait then has nothing to wait for on sub-block 0's counter, which the
// second store took last.

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @store_under_subblock_test(%a: !gma, %c: !gmc) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %at0 = arith.constant 0 : i64
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  %at1 = arith.constant 1 : i64
  %sb1 = arith.cmpi eq, %sb, %at1 : i64
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.if %sb0 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.if %sb1 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  scf.if %sb0 {
    // expected-error @below {{cross-core counter wait has no preceding arrival on some path}}
    velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  return
}
