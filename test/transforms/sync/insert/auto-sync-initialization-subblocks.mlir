// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-normalize-reinterpret, velkir-simplify-layout, velkir-plan-onchip-memory, velkir-normalize-channel-state, velkir-infer-layout, decompose-mem-copy, velkir-form-vf-regions, velkir-lower-ub-copy, velkir-expand-buffer-accesses, velkir-refresh-vf-effects, velkir-auto-buffer-sync))' --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Each vector sub-block has a UB of its own. A cube store naming
// dst_subblock writes that sub-block's UB alone: a copy-out by the other
// sub-block reads a tile nothing wrote for it, refused at the read with a
// note at the store.

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @second_read_by_both(%a: !gma, %c: !gmc) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  // expected-note @+1 {{resource with no preceding initializing write}}
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %z = arith.constant 0 : i32
  %one = arith.constant 1 : i32
  %e = velkir.make_copy_engine : <nd2nz>
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  // expected-note @+1 {{this store writes the UB of vector sub-block 1 alone (dst_subblock 1); vector sub-block 0 reads the Tensor with nothing written to its UB}}
  velkir.cube_store_ub %ubc, %l0c dst_subblock %one unit_flag %z : !ubc, !l0c
  // expected-error @+1 {{provably uninitialized local Tensor read}}
  velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  return
}

// -----

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A store for sub-block 0, copied out by both sub-blocks in the two arms
// of a test of the sub-block id, then a store for sub-block 1: the arm
// sub-block 1 runs reads before any store for it.
func.func @first_subblock_store_after(%a: !gma, %c: !gmc) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  // expected-note @+1 {{resource with no preceding initializing write}}
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %z = arith.constant 0 : i32
  %one = arith.constant 1 : i32
  %e = velkir.make_copy_engine : <nd2nz>
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  %at0 = arith.constant 0 : i64
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  // expected-note @+1 {{this store writes the UB of vector sub-block 0 alone (dst_subblock 0); vector sub-block 1 reads the Tensor with nothing written to its UB}}
  velkir.cube_store_ub %ubc, %l0c dst_subblock %z unit_flag %z : !ubc, !l0c
  scf.if %sb0 {
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  } else {
    // expected-error @+1 {{provably uninitialized local Tensor read}}
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  velkir.cube_store_ub %ubc, %l0c dst_subblock %one unit_flag %z : !ubc, !l0c
  return
}

// -----

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A store whose dst_subblock is known only at run time writes the UB of
// one sub-block: a copy-out by both reads, on one of them, a tile nothing
// wrote for it.
func.func @runtime_destination_read_by_both(%a: !gma, %c: !gmc, %dst: i32) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  // expected-note @+1 {{resource with no preceding initializing write}}
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %z = arith.constant 0 : i32
  %e = velkir.make_copy_engine : <nd2nz>
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  // expected-note @+1 {{this store writes the UB of the one vector sub-block its run-time dst_subblock names; vector sub-block 0 reads the Tensor with nothing written to its UB}}
  velkir.cube_store_ub %ubc, %l0c dst_subblock %dst unit_flag %z : !ubc, !l0c
  // expected-error @+1 {{provably uninitialized local Tensor read}}
  velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  return
}
