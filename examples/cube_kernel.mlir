// The road's cube kernel: C = A x B for 16 x 16 f16 matrices A and B in GM,
// accumulated in f32. A and B are copied GM -> L1 through an ND -> NZ copy
// engine, loaded L1 -> L0A / L0B, multiplied into L0C, and C is stored
// L0C -> GM. Every on-chip tensor holds one 16 x 16 fractal in NZ order and
// is an on-chip allocation that the pipeline's memory planning places. A
// host function launches the kernel on one block.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @mm(%a: !gm16, %b: !gm16, %c: !gm32) attributes {velkir.device} {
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
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1, !gm16
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  return
}

func.func @mm_host(%a: !gm16, %b: !gm16, %c: !gm32) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @mm(%blocks) [%a, %b, %c] : !gm16, !gm16, !gm32
  return
}
