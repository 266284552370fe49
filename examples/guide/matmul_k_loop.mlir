// C = A x B for A of 16 x 64 f16 (M x K) and B given as its transpose,
// 16 x 64 f16 (N x K, as the cube takes it), accumulated in f32 over four
// K steps of 16 into one L0C tile. Each step slices the K columns of A and
// B, copies them GM -> L1 through an ND -> NZ engine (A with the general
// `velkir.mem_copy`, B with the direct `velkir.dma_gm2l1`), loads L0A and
// L0B and multiplies: the first step overwrites L0C (`init_value` true),
// the others accumulate into it. C is stored L0C -> GM once.

!gma = !velkir.tensor<<gm, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!gmk = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(64, 1)>>, <<(16, 16)>, <(64, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @matmul_k(%a: !gma, %b: !gma, %c: !gmc) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %tile = velkir.make_tile() : <(16, 16)>
  %lb = arith.constant 0 : index
  %steps = arith.constant 4 : index
  %one = arith.constant 1 : index
  scf.for %k = %lb to %steps step %one {
    %k64 = arith.index_cast %k : index to i64
    %at = velkir.make_coord(%k64) : <(0, -1)>
    %ak = velkir.tile_slice %a, %tile, %at : !gma, <(16, 16)>, <(0, -1)>
    %bk = velkir.tile_slice %b, %tile, %at : !gma, <(16, 16)>, <(0, -1)>
    velkir.mem_copy %l1a, %ak using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z unit_flag %z : !l1, !gmk
    velkir.dma_gm2l1 %l1b, %bk using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gmk
    velkir.cube_load_a %l0a, %l1a : !l0a, !l1
    velkir.cube_load_b %l0b, %l1b : !l0b, !l1
    %first = arith.cmpi eq, %k, %lb : index
    velkir.matmul %l0c, %l0a, %l0b init_value(%first) : !l0c, !l0a, !l0b
  }
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}

func.func @matmul_k_host(%a: !gma, %b: !gma, %c: !gmc) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @matmul_k(%blocks) [%a, %b, %c] : !gma, !gma, !gmc
  return
}
