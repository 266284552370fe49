// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics

// Copies that cannot stay inside their tensors are refused before anything
// is built.

// A part is held to its UB tensor on both axes, in both directions: two
// parts of 16 x 64 along axis 0 are 8 x 64, more rows than a 4 x 64 tensor
// holds and wider than an 8 x 32 one.

!gm = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!short = !velkir.tensor<<ub, f32>, <<(4, 64)>, <(64, 1)>>, <<(4, 64)>, <(64, 1)>>, identity>
!narrow = !velkir.tensor<<ub, f32>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 64], axis = 0, parts = 2, alignment = 1>

func.func @part_overruns_ub(%x: !gm, %i: i64) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(4, 64)>
  %st = velkir.make_stride() : <(64, 1)>
  %l = velkir.make_layout %s, %st : <(4, 64)>, <(64, 1)> -> <<(4, 64)>, <(64, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(4, 64)>, <(64, 1)>> -> !short
  %as = velkir.make_shape() : <(16, 64)>
  %t = velkir.make_partition_tiler %as : <(16, 64)> -> !part
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB part moves 8 x 64 elements, more than the 4 x 64 of its UB tensor}}
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %i) l2_cache_ctl %c : !short, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!narrow = !velkir.tensor<<ub, f32>, <<(8, 32)>, <(32, 1)>>, <<(8, 32)>, <(32, 1)>>, identity>
!part = !velkir.partition_tiler<[16, 64], axis = 0, parts = 2, alignment = 1>

func.func @part_overruns_ub_other_axis(%x: !gm, %i: i64) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 32)>
  %st = velkir.make_stride() : <(32, 1)>
  %l = velkir.make_layout %s, %st : <(8, 32)>, <(32, 1)> -> <<(8, 32)>, <(32, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(8, 32)>, <(32, 1)>> -> !narrow
  %as = velkir.make_shape() : <(16, 64)>
  %t = velkir.make_partition_tiler %as : <(16, 64)> -> !part
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM part moves 8 x 64 elements, more than the 8 x 32 of its UB tensor}}
  velkir.dma_ub2gm %x, %u partition(%t : !part part_id %i) l2_cache_ctl %c : !gm, !narrow
  return
}

// -----

// A run-time innermost GM stride is not taken as 1: the transposed view of
// a tensor with a run-time row stride has it innermost.

!gm = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(-1, 1)>>, <<(16, 8)>, <(-1, 1)>>, identity>
!vt = !velkir.tensor<<gm, f32>, <<(8, 16)>, <(1, -1)>>, <<(8, 16)>, <(1, -1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>

func.func @runtime_inner_stride(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 16)>, <(16, 1)> -> <<(8, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(8, 16)>, <(16, 1)>> -> !ub
  %v = velkir.permute_view %x dims = [1, 0] : !gm
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB cannot move a GM view whose innermost stride is known only at run time: a burst moves contiguous elements, and this stride is not provably 1}}
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !vt
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(16, 8)>, <(-1, 1)>>, <<(16, 8)>, <(-1, 1)>>, identity>
!vt = !velkir.tensor<<gm, f32>, <<(8, 16)>, <(1, -1)>>, <<(8, 16)>, <(1, -1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>

func.func @runtime_inner_stride_out(%x: !gm) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 16)>, <(16, 1)> -> <<(8, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(8, 16)>, <(16, 1)>> -> !ub
  %v = velkir.permute_view %x dims = [1, 0] : !gm
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM cannot move a GM view whose innermost stride is known only at run time}}
  velkir.dma_ub2gm %v, %u l2_cache_ctl %c : !vt, !ub
  return
}

// -----

// Row-major bytes into a UB tensor of two fractal columns would not be the
// bytes the fractal layout reads, with the nd2nz engine named or not.

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @nz_ub_destination(%x: !gm, %u: !ubnz, %e: !velkir.copy_engine<nd2nz>) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB into a fractal (nd2nz) UB tensor would write row-major bytes where the fractal layout places them otherwise; copy GM->L1 with the nd2nz engine instead}}
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ubnz, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @nz_ub_destination_engine(%x: !gm, %u: !ubnz, %e: !velkir.copy_engine<nd2nz>) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB into a fractal (nd2nz) UB tensor}}
  velkir.dma_gm2ub %u, %x using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %c : !ubnz, !gm
  return
}

// -----

// A UB row stride of 2^31 f32 is 2^33 bytes: the refusal names the stride
// and its field, in both directions.

!gm = !velkir.tensor<<gm, f32>, <<(2, 8)>, <(8, 1)>>, <<(2, 8)>, <(8, 1)>>, identity>
!gmv = !velkir.tensor<<gm, f32>, <<(2, 8)>, <(8, 1)>>, <<(2, 8)>, <(8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(2, 8)>, <(2147483648, 1)>>, <<(2, 8)>, <(2147483648, 1)>>, identity>

func.func @ub_stride_field(%x: !gm, %u: !ub) attributes {velkir.device} {
  %t = velkir.make_tile() : <(2, 8)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(2, 8)>, <(0, 0)>
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB UB stride of 8589934592 does not fit the copy's 32-bit field}}
  velkir.dma_gm2ub %u, %v l2_cache_ctl %c : !ub, !gmv
  return
}

// -----

!gm = !velkir.tensor<<gm, f32>, <<(2, 8)>, <(8, 1)>>, <<(2, 8)>, <(8, 1)>>, identity>
!gmv = !velkir.tensor<<gm, f32>, <<(2, 8)>, <(8, 1)>>, <<(2, 8)>, <(8, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(2, 8)>, <(2147483648, 1)>>, <<(2, 8)>, <(2147483648, 1)>>, identity>

func.func @ub_stride_field_out(%x: !gm, %u: !ub) attributes {velkir.device} {
  %t = velkir.make_tile() : <(2, 8)>
  %o = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %x, %t, %o : !gm, <(2, 8)>, <(0, 0)>
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM UB stride of 8589934592 does not fit the copy's 32-bit field}}
  velkir.dma_ub2gm %v, %u l2_cache_ctl %c : !gmv, !ub
  return
}

// -----

// A run-time row count is clipped to the UB tensor at run time; the static
// row length must fit the UB tensor's on its own.

!gmr = !velkir.tensor<<gm, f32>, <<(-1, 64)>, <(64, 1)>>, <<(-1, 64)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @runtime_rows_long_row(%x: !gmr, %u: !ub) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB moves ? x 64 elements, more than the 16 x 32 of its UB tensor}}
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gmr
  return
}

// -----

!gmr = !velkir.tensor<<gm, f32>, <<(-1, 64)>, <(64, 1)>>, <<(-1, 64)>, <(64, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

func.func @runtime_rows_long_row_out(%x: !gmr, %u: !ub) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_ub2gm' op Identity UB->GM moves ? x 64 elements, more than the 16 x 32 of its UB tensor}}
  velkir.dma_ub2gm %x, %u l2_cache_ctl %c : !gmr, !ub
  return
}

// -----

// A builtin 4-bit integer has no byte address on the way into L1 either:
// sub-byte values travel as a packed type.

!gm = !velkir.tensor<<gm, i4>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, i4>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @i4_to_l1(%d: !l1, %x: !gm) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2l1' op GM->L1 cannot address elements of type i4: sub-byte values are copied as a packed type such as !velkir.int4x2}}
  velkir.dma_gm2l1 %d, %x l2_cache_ctl %c : !l1, !gm
  return
}

// -----

// A partitioned UB->L1 copy reads its part from the UB tensor: 32 rows of
// the L1 matrix are more than a 16-row UB part holds.

!l1 = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(4, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(768, 256, 16, 1)>>, nd2nz>
!part = !velkir.partition_tiler<[32, 64], axis = 1, parts = 2, alignment = 1>

func.func @ub2l1_part_rows(%m: !l1, %u: !ub, %i: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 64)>
  %t = velkir.make_partition_tiler %as : <(32, 64)> -> !part
  // expected-error @+1 {{'velkir.dma_ub2l1' op partitioned UB->L1 part moves 32 x 32 elements, more than the 16 x 32 of its UB tensor}}
  velkir.dma_ub2l1 %m, %u partition(%t : !part part_id %i) : !l1, !ub
  return
}

// -----

// A K-tail load reads only its L1 view: the 32-column window at column 32
// of a 48-column f16 L1 tensor holds 16 columns; filling a 32-column L0 slot
// from it would take a second fractal column from the buffer after it.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(3, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(48, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @k_tail_load(%l0a: !l0a, %l1a: !l1) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %co = velkir.make_coord() : <(0, 1)>
  %v = velkir.tile_slice %l1a, %t, %co : !l1, <(16, 32)>, <(0, 1)>
  // expected-error @+1 {{L1->L0 load fills 32 columns of its L0 view from an L1 view of 16 columns, reading past it; load into an L0 tile_slice of 16 columns and run the matmul on views of that size}}
  velkir.cube_load_a %l0a, %v : !l0a, !l1t
  return
}

// -----

// f32 alike: 8 columns to a fractal, a 16-column window at column 16 of a
// 24-column tensor holds 8.

!l1 = !velkir.tensor<<l1, f32>, <<(16, 24)>, <(24, 1)>>, <<(3, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f32>, <<(16, 8)>, <(24, 1)>>, <<(1, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>

func.func @k_tail_load_f32(%l0b: !l0b, %l1b: !l1) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %co = velkir.make_coord() : <(0, 1)>
  %v = velkir.tile_slice %l1b, %t, %co : !l1, <(16, 16)>, <(0, 1)>
  // expected-error @+1 {{L1->L0 load fills 16 columns of its L0 view from an L1 view of 8 columns}}
  velkir.cube_load_b %l0b, %v : !l0b, !l1t
  return
}

// -----

// Run-time extents of a rank-3 GM view moved into packed UB blocks of
// another rank cannot be clipped axis by axis: refused.

!gm = !velkir.tensor<<gm, f16>, <<(-1, 4, 16)>, <(128, 32, 1)>>, <<(-1, 4, 16)>, <(128, 32, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(2, 2, 4, 16)>, <(128, 64, 16, 1)>>, <<(2, 2, 4, 16)>, <(128, 64, 16, 1)>>, identity>

func.func @multidim_runtime_rows(%x: !gm, %u: !ub) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  // expected-error @+1 {{'velkir.dma_gm2ub' op Identity GM->UB multidimensional path cannot bound the run-time extents of a rank-3 GM view by a UB tensor of rank 4; copy a tile_slice of the UB tensor's shape instead}}
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  return
}

// -----

// At a run-time column, the last 32-column window of a 48-column L1 tensor
// starts at column 32 and would read past it.

!l1 = !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(3, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1t = !velkir.tensor<<l1, f16>, <<(16, -1)>, <(48, 1)>>, <<(-1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @k_tail_runtime(%l0a: !l0a, %l1a: !l1, %k: i64) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 32)>
  %co = velkir.make_coord(%k) : <(0, -1)>
  %v = velkir.tile_slice %l1a, %t, %co : !l1, <(16, 32)>, <(0, -1)>
  // expected-error @+1 {{L1->L0 load of 32 columns at a run-time multiple of 32 columns reads past the 48 columns of its L1 source when it starts at column 32; load the tail through a tile_slice of its own size into an L0 view as large, and run the matmul on those views}}
  velkir.cube_load_a %l0a, %v : !l0a, !l1t
  return
}

// -----

// A run-time offset of 33 packed 4-bit values per tile may start inside a
// byte: it is refused, as a static one is.

!gm = !velkir.tensor<<gm, !velkir.int4x2>, <<(99)>, <(1)>>, <<(99)>, <(1)>>, identity>
!gmt = !velkir.tensor<<gm, !velkir.int4x2>, <<(33)>, <(1)>>, <<(33)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, !velkir.int4x2>, <<(33)>, <(1)>>, <<(33)>, <(1)>>, identity>

func.func @runtime_half_byte_offset(%d: !l1, %x: !gm, %i: i64) attributes {velkir.device} {
  %c = arith.constant 0 : i32
  %t = velkir.make_tile() : <(33)>
  %at = velkir.make_coord(%i) : <(-1)>
  %v = velkir.tile_slice %x, %t, %at : !gm, <(33)>, <(-1)>
  // expected-error @+1 {{raw Identity GM->L1 source offset is not a whole byte of 4-bit elements}}
  velkir.dma_gm2l1 %d, %v l2_cache_ctl %c : !l1, !gmt
  return
}
