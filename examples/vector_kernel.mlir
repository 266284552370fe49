// The road's vector kernel: two GM vectors of 64 f32 (one 256-byte vector
// register each) are copied into UB, added element-wise in a SIMD vector
// function, and the sum is copied back to GM. The three UB buffers are
// on-chip allocations that the pipeline's memory planning places. A host
// function launches the kernel on 8 blocks.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @vadd(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u2 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
  ^bb0(%va: !ub, %vb: !ub, %vc: !ub):
    %i = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
    %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
    %sum = orvvec.add %ra, %rb, %all : <f32>
    velkir.raw_reg.store %vc[%i], %sum, %all : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  return
}

func.func @vadd_host(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @vadd(%blocks) [%x, %y, %z] : !gm, !gm, !gm
  return
}
