// A mixed kernel whose vector side runs on both vector sub-blocks: the cube
// core computes C = A x B (16 x 16 f32; B is N x K) and stores it into the
// UB of each sub-block (`dst_subblock` 0 and 1, the same UB tensor on each
// sub-block's own UB); each sub-block, unguarded, copies its half of the
// rows (8 x 16 at row block `velkir.get_subblock_id`) to GM. @mixed_both_host
// launches it.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmh = !velkir.tensor<<gm, f32>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubh = !velkir.tensor<<ub, f32>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>

func.func @mixed_both(%a: !gm16, %b: !gm16, %c: !gmc) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %sb0 = arith.constant 0 : i32
  %sb1 = arith.constant 1 : i32
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c dst_subblock %sb0 unit_flag %z : !ubc, !l0c
  velkir.cube_store_ub %ubc, %l0c dst_subblock %sb1 unit_flag %z : !ubc, !l0c
  %sub = velkir.get_subblock_id
  %half = velkir.make_tile() : <(8, 16)>
  %at = velkir.make_coord(%sub) : <(-1, 0)>
  %uh = velkir.tile_slice %ubc, %half, %at : !ubc, <(8, 16)>, <(-1, 0)>
  %gh = velkir.tile_slice %c, %half, %at : !gmc, <(8, 16)>, <(-1, 0)>
  velkir.dma_ub2gm %gh, %uh l2_cache_ctl %z : !gmh, !ubh
  return
}

func.func @mixed_both_host(%a: !gm16, %b: !gm16, %c: !gmc) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @mixed_both(%blocks) [%a, %b, %c] : !gm16, !gm16, !gmc
  return
}
