// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Copy rules that read the view producers of their operands, over real
// views: the tile alignment of a formatted GM -> L1 copy from a tile slice,
// the storage behind the full side of a single-partition copy and the tiler
// that made its partition, and the formatted GM source that is a view rather
// than a kernel argument.

// A formatted copy from an aligned tile slice needs alignments that fit the
// fractal on the trailing matrix axes: (16, 32 / bytes) for nd2nz,
// (32 / bytes, 16) for dn2nz. A slice without alignments is not checked.
!gm = !velkir.tensor<<gm, f16>, <<(64, 48)>, <(48, 1)>>, <<(64, 48)>, <(48, 1)>>, identity>
!view = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(48, 1)>>, <<(16, 16)>, <(48, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @aligned_nd2nz(%d: !l1nz, %g: !gm) {
  %z = arith.constant 0 : i32
  %c = velkir.make_coord() : <(0, 0)>
  %plain = velkir.make_tile() : <(16, 16)>
  %fit = velkir.make_tile() : <(16, 16), align = [16, 16]>
  %narrow = velkir.make_tile() : <(16, 16), align = [16, 8]>
  %0 = velkir.tile_slice %g, %plain, %c : !gm, <(16, 16)>, <(0, 0)>
  %1 = velkir.tile_slice %g, %fit, %c : !gm, <(16, 16), align = [16, 16]>, <(0, 0)>
  %2 = velkir.tile_slice %g, %narrow, %c : !gm, <(16, 16), align = [16, 8]>, <(0, 0)>
  velkir.mem_copy %d, %0 l2_cache_ctl %z unit_flag %z : !l1nz, !view
  velkir.mem_copy %d, %1 l2_cache_ctl %z unit_flag %z : !l1nz, !view
  // expected-error @+1 {{'velkir.mem_copy' op aligned nd2nz tile alignment on the trailing matrix axes must be a multiple of (16, 16), got (16, 8)}}
  velkir.mem_copy %d, %2 l2_cache_ctl %z unit_flag %z : !l1nz, !view
  return
}

// -----

!gm = !velkir.tensor<<gm, i8>, <<(64, 64)>, <(64, 1)>>, <<(64, 64)>, <(64, 1)>>, identity>
!view = !velkir.tensor<<gm, i8>, <<(32, 32)>, <(64, 1)>>, <<(32, 32)>, <(64, 1)>>, identity>
!l1zn = !velkir.tensor<<l1, i8>, <<(32, 32)>, <(32, 1)>>, <<(1, 2, 16, 32)>, <(1024, 512, 32, 1)>>, dn2nz>

func.func @aligned_dn2nz(%d: !l1zn, %g: !gm) {
  %z = arith.constant 0 : i32
  %c = velkir.make_coord() : <(0, 0)>
  %fit = velkir.make_tile() : <(32, 32), align = [32, 16]>
  %nd2nzFit = velkir.make_tile() : <(32, 32), align = [16, 32]>
  %0 = velkir.tile_slice %g, %fit, %c : !gm, <(32, 32), align = [32, 16]>, <(0, 0)>
  %1 = velkir.tile_slice %g, %nd2nzFit, %c : !gm, <(32, 32), align = [16, 32]>, <(0, 0)>
  velkir.mem_copy %d, %0 l2_cache_ctl %z unit_flag %z : !l1zn, !view
  // expected-error @+1 {{'velkir.mem_copy' op aligned dn2nz tile alignment on the trailing matrix axes must be a multiple of (32, 16), got (16, 32)}}
  velkir.mem_copy %d, %1 l2_cache_ctl %z unit_flag %z : !l1zn, !view
  return
}

// -----

// The full side of a single-partition copy is bounded by the storage behind
// its view: a tile of 32 rows of a 64-row tensor holds a 64-row partition,
// not a 128-row one.
!gm = !velkir.tensor<<gm, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!view = !velkir.tensor<<gm, f16>, <<(32, 256)>, <(256, 1)>>, <<(32, 256)>, <(256, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!fits = !velkir.partition_tiler<[64, 256], axis = 0, parts = 2, alignment = 16>
!over = !velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @partition_over_tile_slice(%d: !ub, %g: !gm, %p: !fits, %q: !over, %e: !split, %i: i64) {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(32, 256)>
  %c = velkir.make_coord() : <(0, 0)>
  %s = velkir.tile_slice %g, %t, %c : !gm, <(32, 256)>, <(0, 0)>
  velkir.mem_copy %d, %s using %e : !split partition(%p : !fits part_id %i) l2_cache_ctl %z unit_flag %z : !ub, !view
  // expected-error @+1 {{partition full_shape[0]=128 exceeds the source storage capacity 64}}
  velkir.mem_copy %d, %s using %e : !split partition(%q : !over part_id %i) l2_cache_ctl %z unit_flag %z : !ub, !view
  return
}

// -----

// The extents a partition tiler is made with, its shape's constants folded
// in, must fit the full view itself (not the storage behind it).
!gm = !velkir.tensor<<gm, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!view = !velkir.tensor<<gm, f16>, <<(32, 256)>, <(256, 1)>>, <<(32, 256)>, <(256, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!part = !velkir.partition_tiler<[64, 256], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @partition_tiler_over_tile_slice(%d: !ub, %g: !gm, %e: !split, %i: i64) {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(32, 256)>
  %c = velkir.make_coord() : <(0, 0)>
  %s = velkir.tile_slice %g, %t, %c : !gm, <(32, 256)>, <(0, 0)>
  %rows = arith.constant 32 : i64
  %more = arith.constant 48 : i64
  %fits = velkir.make_shape(%rows) : <(-1, 256)>
  %over = velkir.make_shape(%more) : <(-1, 256)>
  %p = velkir.make_partition_tiler %fits : <(-1, 256)> -> !part
  %q = velkir.make_partition_tiler %over : <(-1, 256)> -> !part
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part part_id %i) l2_cache_ctl %z unit_flag %z : !ub, !view
  // expected-error @+1 {{partitioned source shape dim 0 (32) is smaller than actual partition extent 48}}
  velkir.mem_copy %d, %s using %e : !split partition(%q : !part part_id %i) l2_cache_ctl %z unit_flag %z : !ub, !view
  return
}

// -----

// Through a permutation the root's extents lie on other axes: rows of the
// transposed (256, 64) tensor number 64, whatever its first extent.
!gm = !velkir.tensor<<gm, f16>, <<(256, 64)>, <(64, 1)>>, <<(256, 64)>, <(64, 1)>>, identity>
!view = !velkir.tensor<<gm, f16>, <<(64, 256)>, <(1, 64)>>, <<(64, 256)>, <(1, 64)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!fits = !velkir.partition_tiler<[64, 256], axis = 0, parts = 2, alignment = 16>
!over = !velkir.partition_tiler<[128, 256], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @partition_over_permute_view(%s: !ub, %g: !gm, %p: !fits, %q: !over, %e: !split, %i: i64) {
  %z = arith.constant 0 : i32
  %d = velkir.permute_view %g dims = [1, 0] : !gm
  velkir.mem_copy %d, %s using %e : !split partition(%p : !fits part_id %i) l2_cache_ctl %z unit_flag %z : !view, !ub
  // expected-error @+1 {{partition full_shape[0]=128 exceeds the destination storage capacity 64}}
  velkir.mem_copy %d, %s using %e : !split partition(%q : !over part_id %i) l2_cache_ctl %z unit_flag %z : !view, !ub
  return
}

// -----

// A reinterpretation with strides of its own has axes of its own: the
// (16, 64) storage behind a (64, 16) view bounds its columns by 16, not 64.
!l1 = !velkir.tensor<<l1, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!view = !velkir.tensor<<l1, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!fits = !velkir.partition_tiler<[64, 16], axis = 0, parts = 2, alignment = 16>
!over = !velkir.partition_tiler<[64, 64], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @partition_over_reinterpret_view(%s: !ub, %r: !l1, %p: !fits, %q: !over, %e: !split, %i: i64) {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(64, 16)>
  %d = velkir.reinterpret_view %r, %t {dtype = f16} : !l1, <(64, 16)>
  velkir.mem_copy %d, %s using %e : !split partition(%p : !fits part_id %i) l2_cache_ctl %z unit_flag %z : !view, !ub
  // expected-error @+1 {{partition full_shape[1]=64 exceeds the destination storage capacity 16}}
  velkir.mem_copy %d, %s using %e : !split partition(%q : !over part_id %i) l2_cache_ctl %z unit_flag %z : !view, !ub
  return
}

// -----

// Only a kernel argument must be the allocation root of a formatted GM
// source: a tile slice of one is not checked as an argument.
!gmnz = !velkir.tensor<<gm, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!view = !velkir.tensor<<gm, f16>, <<(16, 128)>, <(128, 1)>>, <<(8, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1nz = !velkir.tensor<<l1, f16>, <<(32, 128)>, <(128, 1)>>, <<(8, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>

func.func @formatted_source_view(%d: !l1nz, %s: !gmnz) {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(16, 128)>
  %c = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %s, %t, %c : !gmnz, <(16, 128)>, <(0, 0)>
  velkir.dma_gm2l1 %d, %v l2_cache_ctl %z : !l1nz, !view
  scf.for %k = %z to %z step %z iter_args(%a = %s) -> (!gmnz) : i32 {
    // expected-error @+1 {{formatted GM source must be an allocation-root func.func entry block argument}}
    velkir.dma_gm2l1 %d, %a l2_cache_ctl %z : !l1nz, !gmnz
    scf.yield %a : !gmnz
  }
  return
}

// -----

// An L1 -> BIAS copy reads the physical storage of the root behind a window:
// a 1000-element window over 1008 elements covers the 126 blocks the copy
// reads; the same window over exactly 1000 elements does not.
!wide = !velkir.tensor<<l1, f32>, <<(1008)>, <(1)>>, <<(1008)>, <(1)>>, identity>
!tight = !velkir.tensor<<l1, f32>, <<(1000)>, <(1)>>, <<(1000)>, <(1)>>, identity>
!window = !velkir.tensor<<l1, f32>, <<(1000)>, <(1)>>, <<(1000)>, <(1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(1000)>, <(1)>>, <<(1008)>, <(1)>>, identity>

func.func @bias_from_local_slice(%d: !bt, %wide: !wide, %tight: !tight) {
  %z = arith.constant 0 : i32
  %t = velkir.make_tile() : <(1000)>
  %0 = velkir.local_slice %wide, %t : !wide, <(1000)>
  %1 = velkir.local_slice %tight, %t : !tight, <(1000)>
  velkir.mem_copy %d, %0 l2_cache_ctl %z unit_flag %z : !bt, !window
  // expected-error @+1 {{L1 source physical storage must cover 1008 elements}}
  velkir.mem_copy %d, %1 l2_cache_ctl %z unit_flag %z : !bt, !window
  return
}

// -----

// Every part spans the whole other axis: a 32 x 256 part does not fit a
// 32 x 128 local tensor, however many rows that has.
!gm = !velkir.tensor<<gm, f16>, <<(64, 256)>, <(256, 1)>>, <<(64, 256)>, <(256, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(32, 128)>, <(128, 1)>>, <<(32, 128)>, <(128, 1)>>, identity>
!part = !velkir.partition_tiler<[64, 256], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>

func.func @partition_other_axis(%d: !ub, %g: !gm, %p: !part, %e: !split, %i: i64) {
  %z = arith.constant 0 : i32
  // expected-error @+1 {{extent of the destination on the non-partition axis (128) is smaller than the extent 256 every part spans there}}
  velkir.mem_copy %d, %g using %e : !split partition(%p : !part part_id %i) l2_cache_ctl %z unit_flag %z : !ub, !gm
  return
}
