// A mixed kernel: the cube core computes C_i = A x B_i for n blocks B_i
// (16 x 16 f16 each, N x K) and hands each 16 x 16 f32 result to the
// vector core through one of two UB tiles, tile i mod 2, so that the cube
// can store C_i while the vector core still copies C_(i-1) out. The vector
// side runs on the first vector sub-block only (`velkir.get_subblock_id`
// == 0, the sub-block the cube stores to: `dst_subblock` 0, its default).
// The pipeline plans one cross-core counter per tile. @mixed_db_host
// launches the kernel; the kernel translates without it too, and then
// has no host stub.

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmb = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gmbk = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gmck = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @mixed_db(%a: !gma, %b: !gmb, %c: !gmc) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ub0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ub1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %zero = arith.constant 0 : i64
  %lb = arith.constant 0 : index
  %n = arith.constant 4 : index
  %one = arith.constant 1 : index
  %two = arith.constant 2 : index
  %tile = velkir.make_tile() : <(16, 16)>
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
  %sub = velkir.get_subblock_id
  %first = arith.cmpi eq, %sub, %zero : i64
  scf.for %i = %lb to %n step %one {
    %i64 = arith.index_cast %i : index to i64
    %at = velkir.make_coord(%i64) : <(-1, 0)>
    %bi = velkir.tile_slice %b, %tile, %at : !gmb, <(16, 16)>, <(-1, 0)>
    %ci = velkir.tile_slice %c, %tile, %at : !gmc, <(16, 16)>, <(-1, 0)>
    %p = arith.remui %i, %two : index
    %p64 = arith.index_cast %p : index to i64
    %t = velkir.tensor_select %p64, %ub0, %ub1 : !ubc
    // Cube core: C_i = A x B_i into tile i mod 2.
    velkir.dma_gm2l1 %l1b, %bi using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gmbk
    velkir.cube_load_b %l0b, %l1b : !l0b, !l1
    velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
    velkir.cube_store_ub %t, %l0c unit_flag %z : !ubc, !l0c
    // Vector core, first sub-block: C_i out to GM.
    scf.if %first {
      velkir.dma_ub2gm %ci, %t l2_cache_ctl %z : !gmck, !ubc
    }
  }
  return
}

func.func @mixed_db_host(%a: !gma, %b: !gmb, %c: !gmc) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @mixed_db(%blocks) [%a, %b, %c] : !gma, !gmb, !gmc
  return
}
