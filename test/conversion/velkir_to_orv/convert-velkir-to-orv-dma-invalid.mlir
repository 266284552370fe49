// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Each refused copy reports once and builds nothing.

!ub = !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!gm3 = !velkir.tensor<<gm, f16>, <<(4, 8, 16)>, <(128, 16, 1)>>, <<(4, 8, 16)>, <(128, 16, 1)>>, identity>
!gm3p = !velkir.tensor<<gm, f16>, <<(4, 16, 8)>, <(128, 1, 16)>>, <<(4, 16, 8)>, <(128, 1, 16)>>, identity>

// A strided rank-3 source cannot take the fast path of a rank-2 destination.
func.func @fast_rank(%x: !gm3) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 16)>, <(16, 1)> -> <<(8, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(8, 16)>, <(16, 1)>> -> !ub
  %v = velkir.permute_view %x dims = [0, 2, 1] : !gm3
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB fast path has invalid rank: a strided GM view of rank 3 moves with a UB tensor of its own rank; give the UB destination rank 3}}
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gm3p
  return
}

// -----

// A strided rank-2 source cannot take the multidimensional path of a rank-3
// destination.

!gm = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!gmp = !velkir.tensor<<gm, f16>, <<(16, 8)>, <(1, 16)>>, <<(16, 8)>, <(1, 16)>>, identity>
!ub3 = !velkir.tensor<<ub, f16>, <<(2, 16, 8)>, <(128, 8, 1)>>, <<(2, 16, 8)>, <(128, 8, 1)>>, identity>
func.func @multidim_rank(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 16, 8)>
  %st = velkir.make_stride() : <(128, 8, 1)>
  %l = velkir.make_layout %s, %st : <(2, 16, 8)>, <(128, 8, 1)> -> <<(2, 16, 8)>, <(128, 8, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 16, 8)>, <(128, 8, 1)>> -> !ub3
  %v = velkir.permute_view %x dims = [1, 0] : !gm
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB multidimensional path has invalid rank: a strided GM view of rank 2 moves with a UB tensor of rank 2 at most; give the UB destination the GM view's rank}}
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub3, !gmp
  return
}

// -----

// A partition needs its part id, in both directions.

!gm = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[8, 16], axis = 0, parts = 2, alignment = 4>
func.func @no_part_id(%x: !gm, %y: !gm, %t: !part) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 16)>, <(16, 1)> -> <<(8, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(8, 16)>, <(16, 1)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op a GM->UB partition requires part_id}}
  velkir.dma_gm2ub %u, %x partition(%t : !part) l2_cache_ctl %c : !ub, !gm
  // expected-error @+1 {{'velkir.dma_ub2gm' op a UB->GM partition requires part_id}}
  velkir.dma_ub2gm %y, %u partition(%t : !part) l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// NDDMA transfers up to rank 5.

!gm6 = !velkir.tensor<<gm, f16>, <<(1, 1, 1, 1, 2, 8)>, <(16, 16, 16, 16, 8, 1)>>, <<(1, 1, 1, 1, 2, 8)>, <(16, 16, 16, 16, 8, 1)>>, identity>
!ub6 = !velkir.tensor<<ub, f16>, <<(1, 1, 1, 1, 2, 8)>, <(16, 16, 16, 16, 8, 1)>>, <<(1, 1, 1, 1, 2, 8)>, <(16, 16, 16, 16, 8, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>
func.func @nddma_rank(%x: !gm6, %e: !nd) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(1, 1, 1, 1, 2, 8)>
  %st = velkir.make_stride() : <(16, 16, 16, 16, 8, 1)>
  %l = velkir.make_layout %s, %st : <(1, 1, 1, 1, 2, 8)>, <(16, 16, 16, 16, 8, 1)> -> <<(1, 1, 1, 1, 2, 8)>, <(16, 16, 16, 16, 8, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(1, 1, 1, 1, 2, 8)>, <(16, 16, 16, 16, 8, 1)>> -> !ub6
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op NDDMA rank must be in [1, 5]}}
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c : !ub6, !gm6
  return
}

// -----

// Packed 4-bit elements have no byte address.

!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, !velkir.int4x2>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @sub_byte(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, !velkir.int4x2>
  %u = velkir.make_memref %p, %l : <ub, !velkir.int4x2>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op requires byte-addressable elements}}
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// A partition on the multidimensional path would have every core copy the
// whole view: it is refused.

!gm = !velkir.tensor<<gm, f16>, <<(3, 2, 8)>, <(16, 8, 1)>>, <<(3, 2, 8)>, <(16, 8, 1)>>, identity>
!gmp = !velkir.tensor<<gm, f16>, <<(2, 3, 8)>, <(8, 16, 1)>>, <<(2, 3, 8)>, <(8, 16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 3, 8)>, <(24, 8, 1)>>, <<(2, 3, 8)>, <(24, 8, 1)>>, identity>
!part = !velkir.partition_tiler<[8, 16], axis = 0, parts = 2, alignment = 4>
func.func @multidim_partition(%x: !gm, %t: !part, %i: i64) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 3, 8)>
  %st = velkir.make_stride() : <(24, 8, 1)>
  %l = velkir.make_layout %s, %st : <(2, 3, 8)>, <(24, 8, 1)> -> <<(2, 3, 8)>, <(24, 8, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 3, 8)>, <(24, 8, 1)>> -> !ub
  %v = velkir.permute_view %x dims = [1, 0, 2] : !gm
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op a GM->UB partition is not supported on the multidimensional path}}
  velkir.dma_gm2ub %u, %v partition(%t : !part part_id %i) l2_cache_ctl %c : !ub, !gmp
  return
}

// -----

// A padding group shorter than the source rank is refused before it is read.

!gm = !velkir.tensor<<gm, f16>, <<(2, 3, 4)>, <(12, 4, 1)>>, <<(2, 3, 4)>, <(12, 4, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 3, 4)>, <(12, 4, 1)>>, <<(2, 3, 4)>, <(12, 4, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>
func.func @short_padding(%x: !gm, %e: !nd, %pa: i32) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 3, 4)>
  %st = velkir.make_stride() : <(12, 4, 1)>
  %l = velkir.make_layout %s, %st : <(2, 3, 4)>, <(12, 4, 1)> -> <<(2, 3, 4)>, <(12, 4, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 3, 4)>, <(12, 4, 1)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op left_padding rank must match NDDMA copy rank 3}}
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c left_padding(%pa) : !ub, !gm
  return
}

// -----

// A UB source of rank 3 that is not packed cannot be moved as one burst.

!gm = !velkir.tensor<<gm, f16>, <<(2, 3, 8)>, <(24, 8, 1)>>, <<(2, 3, 8)>, <(24, 8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 3, 8)>, <(64, 16, 1)>>, <<(2, 3, 8)>, <(64, 16, 1)>>, identity>
func.func @flat_not_packed(%z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 3, 8)>
  %st = velkir.make_stride() : <(64, 16, 1)>
  %l = velkir.make_layout %s, %st : <(2, 3, 8)>, <(64, 16, 1)> -> <<(2, 3, 8)>, <(64, 16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 3, 8)>, <(64, 16, 1)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM flat path cannot address a non-packed UB source of rank 3}}
  velkir.dma_ub2gm %z, %u l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// A partition that does not come from a partition tiler cannot be resolved:
// the resolver reports once, with the partition geometry as requester.

!gm = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[8, 16], axis = 0, parts = 2, alignment = 4>
func.func @foreign_partition(%x: !gm, %t: !part, %i: i64) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 16)>, <(16, 1)> -> <<(8, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(8, 16)>, <(16, 1)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{reason: partition has no make_partition_tiler source; requested by: partitioned GM->UB geometry}}
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %i) l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// Padded rows whose pitch does not fit a 32-bit UB stride are refused.

!gm = !velkir.tensor<<gm, f16>, <<(8, 10)>, <(10, 1)>>, <<(8, 10)>, <(10, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(8, 10)>, <(1500000000, 1)>>, <<(8, 10)>, <(1500000000, 1)>>, identity>
func.func @huge_rows(%z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 10)>
  %st = velkir.make_stride() : <(1500000000, 1)>
  %l = velkir.make_layout %s, %st : <(8, 10)>, <(1500000000, 1)> -> <<(8, 10)>, <(1500000000, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(8, 10)>, <(1500000000, 1)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM row bursts exceed the 32-bit burst parameters}}
  velkir.dma_ub2gm %z, %u l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// A rank-1 UB side with gaps between its elements is not one contiguous
// burst, in either direction and on the flat and fast paths alike.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(2)>>, <<(64)>, <(2)>>, identity>
!gm2 = !velkir.tensor<<gm, f32>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(4, 16)>, <(64, 1)>>, <<(4, 16)>, <(64, 1)>>, identity>
func.func @strided_rank1_ub(%x: !gm, %z: !gm, %y: !gm2) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(2)>
  %l = velkir.make_layout %s, %st : <(64)>, <(2)> -> <<(64)>, <(2)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(2)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB flat path cannot address a strided rank-1 UB destination}}
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM flat path cannot address a strided rank-1 UB source}}
  velkir.dma_ub2gm %z, %u l2_cache_ctl %c : !gm, !ub
  %t = velkir.make_tile() : <(4, 16)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %y, %t, %o : !gm2, <(4, 16)>, <(0, 0)>
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB fast path cannot address a strided rank-1 UB destination}}
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmt
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM fast path cannot address a strided rank-1 UB source}}
  velkir.dma_ub2gm %v, %u l2_cache_ctl %c : !gmt, !ub
  return
}

// -----

// A rank-1 UB side of one element has no gap: its stride does not matter.

!gm = !velkir.tensor<<gm, f32>, <<(1)>, <(1)>>, <<(1)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(1)>, <(8)>>, <<(1)>, <(8)>>, identity>
func.func @single_element_ub(%x: !gm, %z: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(1)>
  %st = velkir.make_stride() : <(8)>
  %l = velkir.make_layout %s, %st : <(1)>, <(8)> -> <<(1)>, <(8)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(1)>, <(8)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_ub2gm %z, %u l2_cache_ctl %c : !gm, !ub
  return
}

// -----

// Rows into padded UB rows keep the destination row pitch: a dynamic one
// cannot be addressed.

!gm = !velkir.tensor<<gm, f16>, <<(8, 64)>, <(64, 1)>>, <<(8, 64)>, <(64, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f16>, <<(4, 10)>, <(64, 1)>>, <<(4, 10)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(4, 10)>, <(-1, 1)>>, <<(4, 10)>, <(-1, 1)>>, identity>
func.func @fast_dynamic_pitch(%x: !gm, %n: i64) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4, 10)>
  %st = velkir.make_stride(%n) : <(-1, 1)>
  %l = velkir.make_layout %s, %st : <(4, 10)>, <(-1, 1)> -> <<(4, 10)>, <(-1, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(4, 10)>, <(-1, 1)>> -> !ub
  %t = velkir.make_tile() : <(4, 10)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(4, 10)>, <(0, 0)>
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB fast path cannot address a non-packed UB destination of rank 2}}
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmt
  return
}

// -----

// GM views are moved by their own strides, and strides the burst geometries
// cannot express are refused: a broadcast row (stride 0) in, a reversed
// vector (stride -2, every other element backwards) out, and rows whose elements are not contiguous
// (innermost stride 2) either way.

!bcast = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(0, 1)>>, <<(8, 8)>, <(0, 1)>>, identity>
!rev = !velkir.tensor<<gm, f32>, <<(64)>, <(-2)>>, <<(64)>, <(-2)>>, identity>
!gaps = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(16, 2)>>, <<(8, 8)>, <(16, 2)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @inexpressible_strides(%b: !bcast, %r: !rev, %g: !gaps) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB cannot move a GM view whose stride 0 on axis 0 is not positive: bursts step forward}}
  velkir.dma_gm2ub %u, %b l2_cache_ctl %c : !ub, !bcast
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM cannot move a GM view whose stride -2 on axis 0 is not positive: bursts step forward}}
  velkir.dma_ub2gm %r, %u l2_cache_ctl %c : !rev, !ub
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB cannot move a GM view whose innermost stride 2 is not 1: a burst moves contiguous elements}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gaps
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM cannot move a GM view whose innermost stride 2 is not 1: a burst moves contiguous elements}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %c : !gaps, !ub
  return
}

// -----

// A copy that moves more elements than its UB tensor holds is refused on
// every path: flat (128 into 64), fast (a 16 x 8 tile into 64), NDDMA
// (2 x 3 x 8 into 2 x 3 x 4) and out of UB; a dense GM view of as many
// elements in another shape is no overrun.

!gm = !velkir.tensor<<gm, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!gm2 = !velkir.tensor<<gm, f32>, <<(32, 8)>, <(8, 1)>>, <<(32, 8)>, <(8, 1)>>, identity>
!gmt = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(8, 1)>>, <<(16, 8)>, <(8, 1)>>, identity>
!gm3 = !velkir.tensor<<gm, f32>, <<(2, 3, 8)>, <(24, 8, 1)>>, <<(2, 3, 8)>, <(24, 8, 1)>>, identity>
!gm8 = !velkir.tensor<<gm, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub3 = !velkir.tensor<<ub, f32>, <<(2, 3, 4)>, <(12, 4, 1)>>, <<(2, 3, 4)>, <(12, 4, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>
func.func @past_the_ub_tensor(%x: !gm, %y: !gm2, %w: !gm3, %d: !gm8, %e: !nd) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %s3 = velkir.make_shape() : <(2, 3, 4)>
  %st3 = velkir.make_stride() : <(12, 4, 1)>
  %l3 = velkir.make_layout %s3, %st3 : <(2, 3, 4)>, <(12, 4, 1)> -> <<(2, 3, 4)>, <(12, 4, 1)>>
  %u3 = velkir.make_memref %p, %l3 : <ub, f32>, <<(2, 3, 4)>, <(12, 4, 1)>> -> !ub3
  %t = velkir.make_tile() : <(16, 8)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %y, %t, %o : !gm2, <(16, 8)>, <(0, 0)>
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB moves 128 elements, more than the 64 of its UB tensor}}
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB moves 128 elements, more than the 64 of its UB tensor}}
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmt
  // expected-error @+1 {{'velkir.dma_gm2ub' op NDDMA GM->UB moves 48 elements, more than the 24 of its UB tensor}}
  velkir.dma_gm2ub %u3, %w using %e : !nd l2_cache_ctl %c : !ub3, !gm3
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM moves 128 elements, more than the 64 of its UB tensor}}
  velkir.dma_ub2gm %v, %u l2_cache_ctl %c : !gmt, !ub
  velkir.dma_gm2ub %u, %d l2_cache_ctl %c : !ub, !gm8
  velkir.dma_ub2gm %d, %u l2_cache_ctl %c : !gm8, !ub
  return
}

// -----

// A burst count, length or UB stride past its 32-bit field is refused, not
// cut: 2^31 rows of one f32 (a strided column), and a multidimensional copy
// whose rows are 2^31 bytes apart in UB.

!col = !velkir.tensor<<gm, f32>, <<(2147483648, 1)>, <(2, 1)>>, <<(2147483648, 1)>, <(2, 1)>>, identity>
!ubcol = !velkir.tensor<<ub, f32>, <<(2147483648, 1)>, <(1, 1)>>, <<(2147483648, 1)>, <(1, 1)>>, identity>
!gm3 = !velkir.tensor<<gm, f32>, <<(2, 2, 8)>, <(16, 8, 1)>>, <<(2, 2, 8)>, <(16, 8, 1)>>, identity>
!gm3p = !velkir.tensor<<gm, f32>, <<(2, 2, 8)>, <(8, 16, 1)>>, <<(2, 2, 8)>, <(8, 16, 1)>>, identity>
!ub3 = !velkir.tensor<<ub, f32>, <<(2, 2, 8)>, <(1073741824, 536870912, 1)>>, <<(2, 2, 8)>, <(1073741824, 536870912, 1)>>, identity>
func.func @fields_past_32_bits(%x: !col, %w: !gm3) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2147483648, 1)>
  %st = velkir.make_stride() : <(1, 1)>
  %l = velkir.make_layout %s, %st : <(2147483648, 1)>, <(1, 1)> -> <<(2147483648, 1)>, <(1, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(2147483648, 1)>, <(1, 1)>> -> !ubcol
  %s3 = velkir.make_shape() : <(2, 2, 8)>
  %st3 = velkir.make_stride() : <(1073741824, 536870912, 1)>
  %l3 = velkir.make_layout %s3, %st3 : <(2, 2, 8)>, <(1073741824, 536870912, 1)> -> <<(2, 2, 8)>, <(1073741824, 536870912, 1)>>
  %u3 = velkir.make_memref %p, %l3 : <ub, f32>, <<(2, 2, 8)>, <(1073741824, 536870912, 1)>> -> !ub3
  %v = velkir.permute_view %w dims = [1, 0, 2] : !gm3
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB burst count of 2147483648 does not fit the copy's 32-bit field}}
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ubcol, !col
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM UB stride of 2147483648 does not fit the copy's 32-bit field}}
  velkir.dma_ub2gm %v, %u3 l2_cache_ctl %c : !gm3p, !ub3
  return
}

// -----

// An NDDMA source of another rank than its slot fills the slot in its
// row-major order: only a packed slot has that order at linear elements,
// and only static inner source extents keep whole rows of it.
!gmv = !velkir.tensor<<gm, f32>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!ubp = !velkir.tensor<<ub, f32>, <<(4, 8)>, <(16, 1)>>, <<(4, 8)>, <(16, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>
func.func @nddma_padded_slot_of_other_rank(%x: !gmv, %e: !nd) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4, 8)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(4, 8)>, <(16, 1)> -> <<(4, 8)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(4, 8)>, <(16, 1)>> -> !ubp
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op NDDMA GM->UB of a rank-1 source into a rank-2 destination requires a static packed destination; view the destination at the source's rank (velkir.reshape_view) or copy into a packed slot}}
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c : !ubp, !gmv
  return
}

// -----

!gmr = !velkir.tensor<<gm, f32>, <<(2, -1)>, <(16, 1)>>, <<(2, -1)>, <(16, 1)>>, identity>
!ubv = !velkir.tensor<<ub, f32>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>
func.func @nddma_runtime_inner_extent_of_other_rank(%x: !gmr, %e: !nd) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(32)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(32)>, <(1)> -> <<(32)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(32)>, <(1)>> -> !ubv
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op NDDMA GM->UB into a destination of another rank requires static inner source extents; give the source the destination's rank}}
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c : !ubv, !gmr
  return
}

// -----

!gmw = !velkir.tensor<<gm, f32>, <<(-1, 64)>, <(64, 1)>>, <<(-1, 64)>, <(64, 1)>>, identity>
!ubv = !velkir.tensor<<ub, f32>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>
func.func @nddma_rows_wider_than_slot_of_other_rank(%x: !gmw, %e: !nd) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(32)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(32)>, <(1)> -> <<(32)>, <(1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(32)>, <(1)>> -> !ubv
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op NDDMA GM->UB source rows do not fit the 32 elements of its UB tensor}}
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c : !ubv, !gmw
  return
}

// -----

// Constant paddings and a static extent that overflow the destination's axis
// (1 + 4 elements on an axis of 4) are refused.

!gm = !velkir.tensor<<gm, f16>, <<(2, 4)>, <(4, 1)>>, <<(2, 4)>, <(4, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 4)>, <(4, 1)>>, <<(2, 4)>, <(4, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>
func.func @nddma_pad_over(%x: !gm, %e: !nd) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(2, 4)>
  %st = velkir.make_stride() : <(4, 1)>
  %l = velkir.make_layout %s, %st : <(2, 4)>, <(4, 1)> -> <<(2, 4)>, <(4, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(2, 4)>, <(4, 1)>> -> !ub
  %c = arith.constant 0 : i32
  %one = arith.constant 1 : i32
  // expected-error @+1 {{NDDMA GM->UB extent 4 of axis 1 and its paddings exceed the destination's 3 free elements; shorten the source or the paddings}}
  velkir.dma_gm2ub %u, %x using %e : !nd l2_cache_ctl %c left_padding(%c, %one) : !ub, !gm
  return
}
