// A small velkir kernel front: it takes a 16x32 f16 tensor in global memory
// and an L1 copy of it in the fractal (nd2nz) format, and does the layout
// arithmetic a tiled kernel starts with: the tensor's layouts, the number of
// (8, 16) tiles, a split of the rows between two cores, and the linear index
// of one element.
func.func @tile_plan(
    %src: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>,
    %l1: !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>,
    %core: i64, %row: i64, %col: i64)
    -> (!velkir.shape<(2, 2)>, i64, i64, i64, i64) attributes {velkir.buffer.auto_sync} {
  %layout = velkir.extract_layout %src : !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  %fractal = velkir.extract_physical_layout %l1 : !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  %shape = velkir.extract_shape %layout : <<(16, 32)>, <(32, 1)>> -> <(16, 32)>
  %tile = velkir.make_tile() : <(8, 16)>
  %tiles = velkir.ceil_div %shape, %tile : <(16, 32)>, <(8, 16)> -> <(2, 2)>
  %rows = velkir.make_partition_tiler %shape : <(16, 32)> -> <[16, 32], axis = 0, parts = 2, alignment = 8>
  %span = velkir.partition_span %rows : <[16, 32], axis = 0, parts = 2, alignment = 8>
  %valid = velkir.partition_valid %rows, %core : <[16, 32], axis = 0, parts = 2, alignment = 8>
  %crd = velkir.make_coord(%row, %col) : <(-1, -1)>
  %index = velkir.crd2idx %crd, %layout : <(-1, -1)>, <<(16, 32)>, <(32, 1)>>
  %elems = velkir.size %fractal : <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>
  return %tiles, %span, %valid, %index, %elems : !velkir.shape<(2, 2)>, i64, i64, i64, i64
}

// A vector-core tile step: stage a 16x16 f16 tile from global memory in a
// UB buffer, scale it by a factor inside a SIMD vector function, working on
// the vector unit's registers, and write it back.
func.func @scale_tile(
    %src: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>,
    %dst: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>,
    %factor: f16) {
  %layout = velkir.extract_layout %src : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  %l2 = arith.constant 0 : i32
  %tile = "velkir.onchip_alloc"(%layout) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  velkir.mem_copy %tile, %src l2_cache_ctl %l2 unit_flag %l2 : <<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  velkir.vf(%tile, %factor : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, f16) {
  ^bb0(%buf: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: f16):
    %c0 = arith.constant 0 : index
    %c128 = arith.constant 128 : index
    %c256 = arith.constant 256 : index
    %all = orvvec.create_mask elem_bits 16 : !orvvec.mask
    scf.for %i = %c0 to %c256 step %c128 {
      %v = velkir.raw_reg.load %buf[%i] : <<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, index -> <f16>
      %scaled = orvvec.mul_scalar %v, %s, %all : <f16>, f16
      velkir.raw_reg.store %buf[%i], %scaled, %all : <<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, index, <f16>, !orvvec.mask
    }
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.mem_copy %dst, %tile l2_cache_ctl %l2 unit_flag %l2 : <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, <<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}
