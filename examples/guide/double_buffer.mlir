// y = max(x, 0) over a GM vector of 512 f32 in 8 tiles of 64, double
// buffered in UB: iteration i fills tile i mod 2 of two input tiles while
// the vector unit may still work on the other one. The tile is chosen at
// run time with `velkir.tensor_select` (the input) and `arith.select` (the
// output), filled and emptied by the direct DMA copies `velkir.dma_gm2ub`
// and `velkir.dma_ub2gm`. @channel_relu does the same with a Channel of
// the two input tiles and the general copy `velkir.mem_copy` (either form
// works through either choice): the copy writes the slot
// `velkir.channel_produce` gives, the VF reads the one
// `velkir.channel_consume` gives, each cursor moving on by one slot.

!gm = !velkir.tensor<<gm, f32>, <<(512)>, <(1)>>, <<(512)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @double_relu(%x: !gm, %y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %in0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %in1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %out0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %out1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %z = arith.constant 0 : i32
  %tile = velkir.make_tile() : <(64)>
  %lb = arith.constant 0 : index
  %tiles = arith.constant 8 : index
  %one = arith.constant 1 : index
  %two = arith.constant 2 : index
  scf.for %i = %lb to %tiles step %one {
    %i64 = arith.index_cast %i : index to i64
    %at = velkir.make_coord(%i64) : <(-1)>
    %gx = velkir.tile_slice %x, %tile, %at : !gm, <(64)>, <(-1)>
    %gy = velkir.tile_slice %y, %tile, %at : !gm, <(64)>, <(-1)>
    %p = arith.remui %i, %two : index
    %p64 = arith.index_cast %p : index to i64
    %in = velkir.tensor_select %p64, %in0, %in1 : !ub
    %odd = arith.cmpi eq, %p, %one : index
    %out = arith.select %odd, %out1, %out0 : !ub
    velkir.dma_gm2ub %in, %gx l2_cache_ctl %z : !ub, !gmt
    velkir.vf(%in, %out : !ub, !ub) {
    ^bb0(%vi: !ub, %vo: !ub):
      %c0 = arith.constant 0 : index
      %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = velkir.raw_reg.load %vi[%c0] : !ub, index -> <f32>
      %r = orvvec.relu %v, %all : <f32>
      velkir.raw_reg.store %vo[%c0], %r, %all : !ub, index, <f32>, !orvvec.mask
      velkir.vf_yield
    } {velkir.vf_mode = "simd"}
    velkir.dma_ub2gm %gy, %out l2_cache_ctl %z : !gmt, !ub
  }
  return
}

func.func @double_relu_host(%x: !gm, %y: !gm) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @double_relu(%blocks) [%x, %y] : !gm, !gm
  return
}

func.func @channel_relu(%x: !gm, %y: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %in0 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %in1 = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %out = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %ch = velkir.make_channel(%in0, %in1) : !ub, !ub -> <!ub, 2, same_core>
  %z = arith.constant 0 : i32
  %tile = velkir.make_tile() : <(64)>
  %lb = arith.constant 0 : index
  %tiles = arith.constant 8 : index
  %one = arith.constant 1 : index
  scf.for %i = %lb to %tiles step %one {
    %i64 = arith.index_cast %i : index to i64
    %at = velkir.make_coord(%i64) : <(-1)>
    %gx = velkir.tile_slice %x, %tile, %at : !gm, <(64)>, <(-1)>
    %gy = velkir.tile_slice %y, %tile, %at : !gm, <(64)>, <(-1)>
    %w = velkir.channel_produce %ch : <!ub, 2, same_core> -> !ub
    velkir.mem_copy %w, %gx l2_cache_ctl %z unit_flag %z : !ub, !gmt
    %r = velkir.channel_consume %ch : <!ub, 2, same_core> -> !ub
    velkir.vf(%r, %out : !ub, !ub) {
    ^bb0(%vi: !ub, %vo: !ub):
      %c0 = arith.constant 0 : index
      %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
      %v = velkir.raw_reg.load %vi[%c0] : !ub, index -> <f32>
      %m = orvvec.relu %v, %all : <f32>
      velkir.raw_reg.store %vo[%c0], %m, %all : !ub, index, <f32>, !orvvec.mask
      velkir.vf_yield
    } {velkir.vf_mode = "simd"}
    velkir.mem_copy %gy, %out l2_cache_ctl %z unit_flag %z : !gmt, !ub
  }
  return
}

func.func @channel_relu_host(%x: !gm, %y: !gm) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @channel_relu(%blocks) [%x, %y] : !gm, !gm
  return
}
