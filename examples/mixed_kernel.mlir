// The road's mixed kernel: C = A x B + bias for A (16 x 16 f16), B given
// as its transpose (64 x 16 f16, N x K, as the cube takes it) and a bias
// vector of 64 f32, all in GM. The cube core copies A and B GM -> L1
// (ND -> NZ), loads them into L0A / L0B, multiplies into L0C and stores the
// f32 result L0C -> UB of the first vector sub-block, which copies the bias
// GM -> UB, adds it to every row of the result in a SIMD vector function
// and copies C UB -> GM. The pipeline's automatic synchronization hands C
// from the cube to the vector core. Every on-chip tensor is an on-chip
// allocation that the pipeline's memory planning places. A host function
// launches the kernel on one block.

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmb = !velkir.tensor<<gm, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!gmbias = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1b = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(1, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!ubbias = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @mmbias(%a: !gma, %b: !gmb, %bias: !gmbias, %c: !gmc) attributes {velkir.device} {
  %sa = velkir.make_shape() : <(16, 16)>
  %sta = velkir.make_stride() : <(16, 1)>
  %la = velkir.make_layout %sa, %sta : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %sb = velkir.make_shape() : <(16, 64)>
  %stb = velkir.make_stride() : <(64, 1)>
  %lb = velkir.make_layout %sb, %stb : <(16, 64)>, <(64, 1)> -> <<(16, 64)>, <(64, 1)>>
  %sbt = velkir.make_shape() : <(64, 16)>
  %lbt = velkir.make_layout %sbt, %sta : <(64, 16)>, <(16, 1)> -> <<(64, 16)>, <(16, 1)>>
  %sv = velkir.make_shape() : <(64)>
  %stv = velkir.make_stride() : <(1)>
  %lv = velkir.make_layout %sv, %stv : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %at0 = arith.constant 0 : i64
  %l1a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%lbt) : (!velkir.layout<<(64, 16)>, <(16, 1)>>) -> !l1b
  %l0a = "velkir.onchip_alloc"(%la) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%lbt) : (!velkir.layout<<(64, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(16, 64)>, <(64, 1)>>) -> !ubc
  %ubbias = "velkir.onchip_alloc"(%lv) : (!velkir.layout<<(64)>, <(1)>>) -> !ubbias
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32

  // Cube core: C = A x B, stored to UB.
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1b, !gmb
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1b
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c

  // Vector core (its first sub-block, the one the cube stored C to): the
  // bias, C + bias, C back to GM.
  %sub = velkir.get_subblock_id
  %first = arith.cmpi eq, %sub, %at0 : i64
  scf.if %first {
    velkir.dma_gm2ub %ubbias, %bias l2_cache_ctl %z : !ubbias, !gmbias
    velkir.vf(%ubc, %ubbias : !ubc, !ubbias) {
    ^bb0(%vc: !ubc, %vb: !ubbias):
      %c0 = arith.constant 0 : index
      %c64 = arith.constant 64 : index
      %c1024 = arith.constant 1024 : index
      %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %rb = velkir.raw_reg.load %vb[%c0] : !ubbias, index -> <f32>
      scf.for %i = %c0 to %c1024 step %c64 {
        %row = velkir.raw_reg.load %vc[%i] : !ubc, index -> <f32>
        %sum = orvvec.add %row, %rb, %all : <f32>
        velkir.raw_reg.store %vc[%i], %sum, %all : !ubc, index, <f32>, !orvvec.mask
      }
      velkir.vf_yield
    } {velkir.vf_mode = "simd"}
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }
  return
}

func.func @mmbias_host(%a: !gma, %b: !gmb, %bias: !gmbias, %c: !gmc) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @mmbias(%blocks) [%a, %b, %bias, %c] : !gma, !gmb, !gmbias, !gmc
  return
}
