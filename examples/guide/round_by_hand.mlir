// Rounding without `math`: y0 = floor(x) by the vector rounding operation,
// y1 = floor(x) by casts (f32 -> i32 with `rounding` rd, then back to
// f32), for 64 f32 in one register. @narrow converts the same register
// to f16 three ways, with `reg_layout` absent, 1 and 2; which lanes of the
// 128-lane f16 register hold the 64 results is the conversion
// intrinsic's, so the kernel copies each whole register out.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gmh = !velkir.tensor<<gm, f16>, <<(3, 128)>, <(128, 1)>>, <<(3, 128)>, <(128, 1)>>, identity>
!ubh = !velkir.tensor<<ub, f16>, <<(3, 128)>, <(128, 1)>>, <<(3, 128)>, <(128, 1)>>, identity>

func.func @floor_two_ways(%x: !gm, %y0: !gm, %y1: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %ux = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %u1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %ux, %x l2_cache_ctl %z : !ub, !gm
  velkir.vf(%ux, %u0, %u1 : !ub, !ub, !ub) {
  ^bb0(%vx: !ub, %v0: !ub, %v1: !ub):
    %at = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %v = velkir.raw_reg.load %vx[%at] : !ub, index -> <f32>
    %f = orvvec.floor %v, %all : <f32>
    velkir.raw_reg.store %v0[%at], %f, %all : !ub, index, <f32>, !orvvec.mask
    %i = orvvec.cast %v, %all {rounding = 2 : i32} : <f32> -> <i32>
    %g = orvvec.cast %i, %all : <i32> -> <f32>
    velkir.raw_reg.store %v1[%at], %g, %all : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %y0, %u0 l2_cache_ctl %z : !gm, !ub
  velkir.dma_ub2gm %y1, %u1 l2_cache_ctl %z : !gm, !ub
  return
}

func.func @narrow(%x: !gm, %y: !gmh) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %sh = velkir.make_shape() : <(3, 128)>
  %sth = velkir.make_stride() : <(128, 1)>
  %lh = velkir.make_layout %sh, %sth : <(3, 128)>, <(128, 1)> -> <<(3, 128)>, <(128, 1)>>
  %ux = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %uh = "velkir.onchip_alloc"(%lh) : (!velkir.layout<<(3, 128)>, <(128, 1)>>) -> !ubh
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %ux, %x l2_cache_ctl %z : !ub, !gm
  velkir.vf(%ux, %uh : !ub, !ubh) {
  ^bb0(%vx: !ub, %vh: !ubh):
    %at = arith.constant 0 : index
    %r1 = arith.constant 128 : index
    %r2 = arith.constant 256 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %allh = orvvec.create_mask elem_bits 16 : !orvvec.mask
    %v = velkir.raw_reg.load %vx[%at] : !ub, index -> <f32>
    %h0 = orvvec.cast %v, %all : <f32> -> <f16>
    %h1 = orvvec.cast %v, %all {reg_layout = 1 : i32} : <f32> -> <f16>
    %h2 = orvvec.cast %v, %all {reg_layout = 2 : i32} : <f32> -> <f16>
    velkir.raw_reg.store %vh[%at], %h0, %allh : !ubh, index, <f16>, !orvvec.mask
    velkir.raw_reg.store %vh[%r1], %h1, %allh : !ubh, index, <f16>, !orvvec.mask
    velkir.raw_reg.store %vh[%r2], %h2, %allh : !ubh, index, <f16>, !orvvec.mask
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %y, %uh l2_cache_ctl %z : !gmh, !ubh
  return
}
