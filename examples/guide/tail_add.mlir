// z = x + y over GM vectors of 1000 f32, in tiles of 64 elements (one
// vector register of f32): 15 full tiles and a partial last one of 40.
// Each iteration slices tile %t of the GM vectors at a run-time coordinate;
// the slice's extent is dynamic (`<(-1)>`), 64 but 40 on the last tile.
// The count n = min(1000 - 64 t, 64) is the witness of that extent: it
// sizes the UB window the copies fill (`velkir.local_slice` with a dynamic
// tile, made from `velkir.assume_positive` n) and the lanes the VF adds
// and stores (`orvvec.update_mask` n); lanes past n are masked off.

!gm = !velkir.tensor<<gm, f32>, <<(1000)>, <(1)>>, <<(1000)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubt = !velkir.tensor<<ub, f32>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>

func.func @tail_add(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %ua = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %ub = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %uc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  %c0 = arith.constant 0 : i32
  %tile = velkir.make_tile() : <(64)>
  %total = arith.constant 1000 : i64
  %width = arith.constant 64 : i64
  %lb = arith.constant 0 : index
  %tiles = arith.constant 16 : index
  %one = arith.constant 1 : index
  scf.for %t = %lb to %tiles step %one {
    %t64 = arith.index_cast %t : index to i64
    %at = velkir.make_coord(%t64) : <(-1)>
    %gx = velkir.tile_slice %x, %tile, %at : !gm, <(64)>, <(-1)>
    %gy = velkir.tile_slice %y, %tile, %at : !gm, <(64)>, <(-1)>
    %gz = velkir.tile_slice %z, %tile, %at : !gm, <(64)>, <(-1)>
    %start = arith.muli %t64, %width : i64
    %left = arith.subi %total, %start : i64
    %n = arith.minsi %left, %width : i64
    %np = velkir.assume_positive %n : i64
    %part = velkir.make_tile(%np) : <(-1)>
    %wa = velkir.local_slice %ua, %part : !ub, <(-1)>
    %wb = velkir.local_slice %ub, %part : !ub, <(-1)>
    %wc = velkir.local_slice %uc, %part : !ub, <(-1)>
    velkir.dma_gm2ub %wa, %gx l2_cache_ctl %c0 : !ubt, !gmt
    velkir.dma_gm2ub %wb, %gy l2_cache_ctl %c0 : !ubt, !gmt
    %n32 = arith.trunci %n : i64 to i32
    velkir.vf(%ua, %ub, %uc, %n32 : !ub, !ub, !ub, i32) {
    ^bb0(%va: !ub, %vb: !ub, %vc: !ub, %count: i32):
      %i = arith.constant 0 : index
      %m:2 = orvvec.update_mask %count : !orvvec.mask
      %ra = velkir.raw_reg.load %va[%i] : !ub, index -> <f32>
      %rb = velkir.raw_reg.load %vb[%i] : !ub, index -> <f32>
      %sum = orvvec.add %ra, %rb, %m#0 : <f32>
      velkir.raw_reg.store %vc[%i], %sum, %m#0 : !ub, index, <f32>, !orvvec.mask
      velkir.vf_yield
    } {velkir.vf_mode = "simd"}
    velkir.dma_ub2gm %gz, %wc l2_cache_ctl %c0 : !gmt, !ubt
  }
  return
}

func.func @tail_add_host(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @tail_add(%blocks) [%x, %y, %z] : !gm, !gm, !gm
  return
}

// The same sum over the rows of 4 x 100 f32 matrices with `velkir.memref_slice`:
// a point slice at (r, -2) is row r (-2 keeps the whole axis: <(1, 100)>),
// and an interval slice of it at the origin (0, 64 j) with the sizes
// (1, n), n = min(100 - 64 j, 64) as witnessed by `velkir.assume_positive`,
// is the column tile, 64 and then 36 wide.

!gm2 = !velkir.tensor<<gm, f32>, <<(4, 100)>, <(100, 1)>>, <<(4, 100)>, <(100, 1)>>, identity>
!gmrow = !velkir.tensor<<gm, f32>, <<(1, 100)>, <(100, 1)>>, <<(1, 100)>, <(100, 1)>>, identity>
!gmpart = !velkir.tensor<<gm, f32>, <<(1, -1)>, <(100, 1)>>, <<(1, -1)>, <(100, 1)>>, identity>
!ub2 = !velkir.tensor<<ub, f32>, <<(1, 64)>, <(64, 1)>>, <<(1, 64)>, <(64, 1)>>, identity>
!ub2t = !velkir.tensor<<ub, f32>, <<(1, -1)>, <(-1, 1)>>, <<(1, -1)>, <(-1, 1)>>, identity>

func.func @tail_rows(%x: !gm2, %y: !gm2, %z: !gm2) attributes {velkir.device} {
  %s = velkir.make_shape() : <(1, 64)>
  %st = velkir.make_stride() : <(64, 1)>
  %l = velkir.make_layout %s, %st : <(1, 64)>, <(64, 1)> -> <<(1, 64)>, <(64, 1)>>
  %ua = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(1, 64)>, <(64, 1)>>) -> !ub2
  %ub = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(1, 64)>, <(64, 1)>>) -> !ub2
  %uc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(1, 64)>, <(64, 1)>>) -> !ub2
  %c0 = arith.constant 0 : i32
  %total = arith.constant 100 : i64
  %width = arith.constant 64 : i64
  %zero = arith.constant 0 : i64
  %lb = arith.constant 0 : index
  %rows = arith.constant 4 : index
  %tiles = arith.constant 2 : index
  %one = arith.constant 1 : index
  scf.for %r = %lb to %rows step %one {
    %r64 = arith.index_cast %r : index to i64
    %rc = velkir.make_coord(%r64) : <(-1, -2)>
    %xr = velkir.memref_slice %x, %rc : !gm2, <(-1, -2)>
    %yr = velkir.memref_slice %y, %rc : !gm2, <(-1, -2)>
    %zr = velkir.memref_slice %z, %rc : !gm2, <(-1, -2)>
    scf.for %j = %lb to %tiles step %one {
      %j64 = arith.index_cast %j : index to i64
      %start = arith.muli %j64, %width : i64
      %left = arith.subi %total, %start : i64
      %n = arith.minsi %left, %width : i64
      %np = velkir.assume_positive %n : i64
      %org = velkir.make_coord(%zero, %start) : <(-1, -1)>
      %sz = velkir.make_shape(%np) : <(1, -1)>
      %gx = velkir.memref_slice %xr, %org, %sz : !gmrow, <(-1, -1)>, !velkir.shape<(1, -1)>
      %gy = velkir.memref_slice %yr, %org, %sz : !gmrow, <(-1, -1)>, !velkir.shape<(1, -1)>
      %gz = velkir.memref_slice %zr, %org, %sz : !gmrow, <(-1, -1)>, !velkir.shape<(1, -1)>
      %part = velkir.make_tile(%np) : <(1, -1)>
      %wa = velkir.local_slice %ua, %part : !ub2, <(1, -1)>
      %wb = velkir.local_slice %ub, %part : !ub2, <(1, -1)>
      %wc = velkir.local_slice %uc, %part : !ub2, <(1, -1)>
      velkir.dma_gm2ub %wa, %gx l2_cache_ctl %c0 : !ub2t, !gmpart
      velkir.dma_gm2ub %wb, %gy l2_cache_ctl %c0 : !ub2t, !gmpart
      %n32 = arith.trunci %n : i64 to i32
      velkir.vf(%ua, %ub, %uc, %n32 : !ub2, !ub2, !ub2, i32) {
      ^bb0(%va: !ub2, %vb: !ub2, %vc: !ub2, %count: i32):
        %i = arith.constant 0 : index
        %m:2 = orvvec.update_mask %count : !orvvec.mask
        %ra = velkir.raw_reg.load %va[%i] : !ub2, index -> <f32>
        %rb = velkir.raw_reg.load %vb[%i] : !ub2, index -> <f32>
        %sum = orvvec.add %ra, %rb, %m#0 : <f32>
        velkir.raw_reg.store %vc[%i], %sum, %m#0 : !ub2, index, <f32>, !orvvec.mask
        velkir.vf_yield
      } {velkir.vf_mode = "simd"}
      velkir.dma_ub2gm %gz, %wc l2_cache_ctl %c0 : !gmpart, !ub2t
    }
  }
  return
}

func.func @tail_rows_host(%x: !gm2, %y: !gm2, %z: !gm2) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @tail_rows(%blocks) [%x, %y, %z] : !gm2, !gm2, !gm2
  return
}
