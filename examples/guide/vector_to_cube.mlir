// A mixed kernel whose cube operand comes from the vector core:
// C = relu(A) x B, A 32 x 16 and B 16 x 16 (N x K) f16, C 32 x 16 f32.
// The first vector sub-block loads A into a row-major UB tile, a SIMD VF
// writes relu(A) into a UB tile stored as NZ fractals, and `dma_ub2l1`
// moves those fractals unchanged into the NZ L1 tile the cube loads into
// L0A. A tensor of K = 16 f16 columns is one fractal column of full rows:
// its NZ bytes are its row-major bytes, so the VF writes it row by row
// (8 rows of 16 a register).

!gma = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!gmb = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1a = !velkir.tensor<<l1, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1b = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @vector_to_cube(%a: !gma, %b: !gmb, %c: !gmc) attributes {velkir.device} {
  %s = velkir.make_shape() : <(32, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(32, 16)>, <(16, 1)> -> <<(32, 16)>, <(16, 1)>>
  %sb = velkir.make_shape() : <(16, 16)>
  %lb = velkir.make_layout %sb, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %ua = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 16)>, <(16, 1)>>) -> !ub
  %unz = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 16)>, <(16, 1)>>) -> !ubnz
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 16)>, <(16, 1)>>) -> !l1a
  %l1b = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1b
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%lb) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(32, 16)>, <(16, 1)>>) -> !l0c
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %zero = arith.constant 0 : i64
  %sub = velkir.get_subblock_id
  %first = arith.cmpi eq, %sub, %zero : i64
  // Vector core, first sub-block: relu(A) into the NZ UB tile, then to L1.
  scf.if %first {
    velkir.dma_gm2ub %ua, %a l2_cache_ctl %z : !ub, !gma
    velkir.vf(%ua, %unz : !ub, !ubnz) {
    ^bb0(%va: !ub, %vn: !ubnz):
      %lo = arith.constant 0 : index
      %end = arith.constant 512 : index
      %reg = arith.constant 128 : index
      %all = orvvec.create_mask elem_bits 16 : !orvvec.mask
      scf.for %at = %lo to %end step %reg {
        %v = velkir.raw_reg.load %va[%at] : !ub, index -> <f16>
        %r = orvvec.relu %v, %all : <f16>
        velkir.raw_reg.store %vn[%at], %r, %all : !ubnz, index, <f16>, !orvvec.mask
      }
      velkir.vf_yield
    } {velkir.vf_mode = "simd"}
    velkir.dma_ub2l1 %l1a, %unz : !l1a, !ubnz
  }
  // Cube core: B from GM, both operands into L0, C = relu(A) x B.
  velkir.dma_gm2l1 %l1b, %b using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1b, !gmb
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1b : !l0b, !l1b
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_gm %c, %l0c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}
