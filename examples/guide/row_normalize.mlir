// y[r, :] = x[r, :] / sum(x[r, :]) for 8 rows of 64 f32 (one vector
// register a row). One SIMD VF reduces each row (`orvvec.reduce_sum`),
// stores the sum's first lane to a UB scratch vector
// (`velkir.raw_reg.store_first`, a lane out), and, after the store-to-load
// barrier, loads it back broadcast to every lane (`velkir.raw_reg.load_brc`)
// to divide the row. Every raw access is a whole 256-byte register at an
// element offset that is a multiple of 64, or one element of the scratch
// vector at a multiple of 8 (32 bytes).

!gm = !velkir.tensor<<gm, f32>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!ubs = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @row_normalize(%x: !gm, %y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(8, 64)>
  %st = velkir.make_stride() : <(64, 1)>
  %l = velkir.make_layout %s, %st : <(8, 64)>, <(64, 1)> -> <<(8, 64)>, <(64, 1)>>
  %ss = velkir.make_shape() : <(64)>
  %sst = velkir.make_stride() : <(1)>
  %ls = velkir.make_layout %ss, %sst : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %ux = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(8, 64)>, <(64, 1)>>) -> !ub
  %uy = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(8, 64)>, <(64, 1)>>) -> !ub
  %sums = "velkir.onchip_alloc"(%ls) : (!velkir.layout<<(64)>, <(1)>>) -> !ubs
  %c0 = arith.constant 0 : i32
  velkir.dma_gm2ub %ux, %x l2_cache_ctl %c0 : !ub, !gm
  velkir.vf(%ux, %uy, %sums : !ub, !ub, !ubs) {
  ^bb0(%vx: !ub, %vy: !ub, %vs: !ubs):
    %lb = arith.constant 0 : index
    %rows = arith.constant 8 : index
    %one = arith.constant 1 : index
    %row = arith.constant 64 : index
    %slot = arith.constant 8 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    scf.for %r = %lb to %rows step %one {
      %at = arith.muli %r, %row : index
      %sat = arith.muli %r, %slot : index
      %v = velkir.raw_reg.load %vx[%at] : !ub, index -> <f32>
      %sum = orvvec.reduce_sum %v, %all : <f32>
      velkir.raw_reg.store_first %vs[%sat], %sum : !ubs, index, <f32>
      velkir.raw_reg.mem_bar "vst_vld"
      %b = velkir.raw_reg.load_brc %vs[%sat] : !ubs, index -> <f32>
      %q = orvvec.div %v, %b, %all : <f32>
      velkir.raw_reg.store %vy[%at], %q, %all : !ub, index, <f32>, !orvvec.mask
    }
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %y, %uy l2_cache_ctl %c0 : !gm, !ub
  return
}

func.func @row_normalize_host(%x: !gm, %y: !gm) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @row_normalize(%blocks) [%x, %y] : !gm, !gm
  return
}
