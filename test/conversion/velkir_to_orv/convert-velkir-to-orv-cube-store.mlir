// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv | FileCheck %s

// A fractal-aligned window of an f32 accumulator to GM. The window at
// (16, 16) of a 32 x 32 accumulator with fractal columns 512 elements apart
// starts at 16 * 16 + 1 * 512 = 768; the M pitch is 512 / 16 = 32 rows.
// Constant extents need no guard.

!c = !velkir.tensor<<l0c, f32>, <<(32, 32)>, <(32, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!v = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(32, 1)>>, <<(1, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!w = !velkir.tensor<<gm, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!g = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!c1 = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @gm
// CHECK-DAG: %[[C0:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[OFF:.*]] = arith.constant 768 : index
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[ACC:.*]] = memref.alloc() : memref<1024xf32, 5>
// CHECK-NOT: scf.if
// CHECK: orvcube.copy_l0c2gm %{{.*}}[%[[C0]]], %[[ACC]][%[[OFF]]], %[[C16]], %[[C16]], %[[C16]], %[[C32]], %arg3 l2_cache_ctl %arg4 {nz2nd_en = true, relu_en = false} : memref<256xf32>, memref<1024xf32, 5>
// CHECK: orvcube.copy_l0c2gm %{{.*}}[%[[C0]]], %{{.*}}[%[[C0]]], %[[C32]], %[[C16]], %[[C32]], %[[C16]], %arg3 l2_cache_ctl %arg4 {nz2nd_en = true, relu_en = false} : memref<512xf32>, memref<512xf32, 5>
// CHECK: orvcube.copy_l0c2gm %{{.*}}[%[[C0]]], %{{.*}}[%[[C0]]], %[[C16]], %[[C16]], %[[C16]], %[[C16]], %arg3 l2_cache_ctl %arg4 {nz2nd_en = true, relu_en = false} : memref<256xf32>, memref<256xf32, 5>
// CHECK-NOT: scf.if
// CHECK-NOT: velkir.cube_store
func.func @gm(%g: !g, %c: !c, %w: !w, %u: i32, %l2: i32, %c1: !c1) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %k = velkir.make_coord() : <(1, 1)>
  %v = velkir.tile_slice %c, %t, %k : !c, <(16, 16)>, <(1, 1)>
  velkir.cube_store_gm %g, %v l2_cache_ctl %l2 unit_flag %u : !g, !v
  velkir.cube_store_gm %w, %c1 l2_cache_ctl %l2 unit_flag %u : !w, !c1
  // A placed 16 x 16 accumulator, as a matmul kernel has it.
  %z = arith.constant 0 : i64
  %p = velkir.make_pointer %z : <l0c, f32>
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %m = velkir.make_memref %p, %l : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  velkir.cube_store_gm %g, %m l2_cache_ctl %l2 unit_flag %u : !g, !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
  return
}

// -----

// Extents not known at compile time: the copy runs only when N and then M
// are positive. A tensor scale is addressed through a storage cast of
// itself; a scalar one is passed on; relu and atomic add are carried over.

!c = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gd = !velkir.tensor<<gm, f32>, <<(-1, -1)>, <(32, 1)>>, <<(-1, -1)>, <(32, 1)>>, identity>
!g = !velkir.tensor<<gm, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!d = !velkir.tensor<<fbuf, i64>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

// CHECK-LABEL: func.func @gm_guarded
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[TABLE:.*]] = memref.alloc() : memref<32xi64, 10>
// CHECK: %[[N:.*]] = arith.index_cast %{{.*}} : index to i32
// CHECK: %[[M:.*]] = arith.index_cast %{{.*}} : index to i32
// CHECK: %[[SCALE:.*]] = orvscalar.bitcast_memref %[[TABLE]] byte_offset = 0 {allocation_bytes = 256 : i64} : memref<32xi64, 10> -> memref<32xi64, 10>
// CHECK: %[[PN:.*]] = arith.cmpi ugt, %[[N]], %[[Z]] : i32
// CHECK: %[[PM:.*]] = arith.cmpi ugt, %[[M]], %[[Z]] : i32
// CHECK: %[[BOTH:.*]] = arith.andi %[[PN]], %[[PM]] : i1
// CHECK: scf.if %[[BOTH]] {
// CHECK-NEXT: orvcube.copy_l0c2gm {{.*}}, %[[N]], %[[M]], {{.*}} deq_scale(%[[SCALE]] : memref<32xi64, 10>) l2_cache_ctl
// CHECK-NEXT: {{^ +}}}
// CHECK: orvcube.copy_l0c2gm {{.*}} deq_scale_val(%arg3) atomic_add(%arg6) l2_cache_ctl %arg2 {atomic_add = true, nz2nd_en = true, relu_en = true}
func.func @gm_guarded(%g: !gd, %c: !c, %u: i32, %f: f32, %s: !d, %h: !g, %a: i1) attributes {velkir.device} {
  velkir.cube_store_gm %g, %c deq_scale(%s : !d) l2_cache_ctl %u unit_flag %u : !gd, !c
  velkir.cube_store_gm %h, %c deq_scale(%f : f32) atomic_add(%a) l2_cache_ctl %u unit_flag %u {atomic_add = true, relu = true} : !g, !c
  return
}

// -----

// UB: N and M are stored as they are (20 columns, the UB row stride; N
// rounded to whole C0 columns, 32, would write each row 12 elements into the
// next one and the last past the 320-element tensor); the copy engine's
// split axis selects the dual destination (axis + 1, 0 for none); without a
// sub-block operand the copy targets sub-block 0.

!c = !velkir.tensor<<l0c, f32>, <<(16, 20)>, <(20, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(16, 20)>, <(20, 1)>>, <<(16, 20)>, <(20, 1)>>, identity>
!e0 = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>
!e1 = !velkir.copy_engine<identity, split_axis = 1, split_alignment = 16>
!en = !velkir.copy_engine<identity>

// CHECK-LABEL: func.func @ub
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C20:.*]] = arith.constant 20 : i32
// CHECK: orvcube.copy_l0c2ub %{{.*}}, %{{.*}}, %[[C20]], %[[C16]], %[[C20]], %[[C16]], %arg2 sub_block_id %arg3 {dual_dst_ctl = 1 : i32, nz2nd_en = true, relu_en = false} : memref<320xf32, 1>, memref<512xf32, 5>
// CHECK: orvcube.copy_l0c2ub {{.*}} sub_block_id %[[Z]] {{.*}}dual_dst_ctl = 2 : i32
// CHECK: orvcube.copy_l0c2ub {{.*}} sub_block_id %[[Z]] {{.*}}{nz2nd_en = true, relu_en = true}
// CHECK-NOT: dual_dst_ctl
// CHECK: orvcube.copy_l0c2ub {{.*}} sub_block_id %[[Z]] {{.*}}{nz2nd_en = true, relu_en = false}
func.func @ub(%ub: !ub, %c: !c, %u: i32, %sb: i32, %e0: !e0, %e1: !e1, %en: !en) attributes {velkir.device} {
  velkir.cube_store_ub %ub, %c using %e0 : !e0 dst_subblock %sb unit_flag %u : !ub, !c
  velkir.cube_store_ub %ub, %c using %e1 : !e1 unit_flag %u : !ub, !c
  velkir.cube_store_ub %ub, %c using %en : !en unit_flag %u {relu = true} : !ub, !c
  velkir.cube_store_ub %ub, %c unit_flag %u : !ub, !c
  return
}

// -----

// A UB store of a partitioned tile: a [100, 16] shape split on axis 0 into
// 2 parts aligned to 16 rows covers 2 x 64 = 128 rows; N is the 16 columns
// as they are. Split on axis 1, 40 columns cover 2 x 32 = 64 and M
// is the actual row count. The copy always sits under the non-empty test of
// the actual shape.

!c = !velkir.tensor<<l0c, f32>, <<(128, 16)>, <(16, 1)>>, <<(1, 8, 16, 16)>, <(2048, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(128, 16)>, <(16, 1)>>, <<(128, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[100, 16], axis = 0, parts = 2, alignment = 16>
!cn = !velkir.tensor<<l0c, f32>, <<(16, 64)>, <(64, 1)>>, <<(4, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubn = !velkir.tensor<<ub, f32>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!partn = !velkir.partition_tiler<[16, 40], axis = 1, parts = 2, alignment = 1>

// CHECK-LABEL: func.func @ub_partition
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C64:.*]] = arith.constant 64 : i32
// CHECK-DAG: %[[C128:.*]] = arith.constant 128 : i32
// CHECK: scf.if %{{.*}} {
// CHECK-NEXT: orvcube.copy_l0c2ub %{{.*}}, %{{.*}}, %[[C16]], %[[C128]], %[[C16]], %[[C128]], %arg2 sub_block_id
// CHECK-NEXT: {{^ +}}}
// CHECK: %[[M:.*]] = arith.trunci %arg5 : i64 to i32
// CHECK: %[[ROWS:.*]] = arith.cmpi ugt, %arg5, %[[Z]] : i64
// CHECK: scf.if %[[ROWS]] {
// CHECK-NEXT: orvcube.copy_l0c2ub %{{.*}}, %{{.*}}, %[[C64]], %[[M]], %[[C64]], %[[C16]], %arg2 sub_block_id
// CHECK-NEXT: {{^ +}}}
func.func @ub_partition(%ub: !ub, %c: !c, %u: i32, %ubn: !ubn, %cn: !cn, %rows: i64) attributes {velkir.device} {
  %as = velkir.make_shape() : <(100, 16)>
  %t = velkir.make_partition_tiler %as : <(100, 16)> -> !part
  velkir.cube_store_ub %ub, %c partition(%t : !part) unit_flag %u : !ub, !c
  %asn = velkir.make_shape(%rows) : <(-1, 40)>
  %tn = velkir.make_partition_tiler %asn : <(-1, 40)> -> !partn
  velkir.cube_store_ub %ubn, %cn partition(%tn : !partn) unit_flag %u : !ubn, !cn
  return
}

// -----

// Split on axis 0, the 20 columns of a [32, 20] tile are stored as they
// are, at the UB row stride of 20: rounded to 32 bytes, 24, each row would
// run into the next one and the last past the 640-element tensor.

!c = !velkir.tensor<<l0c, f32>, <<(32, 20)>, <(20, 1)>>, <<(2, 2, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(32, 20)>, <(20, 1)>>, <<(32, 20)>, <(20, 1)>>, identity>
!part = !velkir.partition_tiler<[32, 20], axis = 0, parts = 2, alignment = 16>

// CHECK-LABEL: func.func @ub_partition_rows
// CHECK-DAG: %[[C20:.*]] = arith.constant 20 : i32
// CHECK-DAG: %[[C32:.*]] = arith.constant 32 : i32
// CHECK: orvcube.copy_l0c2ub %{{.*}}, %{{.*}}, %[[C20]], %[[C32]], %[[C20]], %[[C32]], %arg2 sub_block_id
func.func @ub_partition_rows(%ub: !ub, %c: !c, %u: i32) attributes {velkir.device} {
  %as = velkir.make_shape() : <(32, 20)>
  %t = velkir.make_partition_tiler %as : <(32, 20)> -> !part
  velkir.cube_store_ub %ub, %c partition(%t : !part) unit_flag %u : !ub, !c
  return
}

// -----

// L1: an f16 destination has 16-element fractal rows; its fractal-column
// stride is passed as it stands and the source M pitch is S0 over the
// source's C0. For a ui32 accumulator (C0 8, S0 128) that is 16 rows, not
// 128 / 16 = 8. A tensor scale is addressed as for the other stores.

!c = !velkir.tensor<<l0c, f32>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(512, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!cu = !velkir.tensor<<l0c, ui32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l1u = !velkir.tensor<<l1, ui32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!d = !velkir.tensor<<fbuf, i64>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

// CHECK-LABEL: func.func @l1
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[C128:.*]] = arith.constant 128 : i32
// CHECK-DAG: %[[C256:.*]] = arith.constant 256 : i32
// CHECK: orvcube.copy_l0c2l1 %{{.*}}, %{{.*}}, %[[C32]], %[[C16]], %[[C256]], %[[C32]], %arg4 deq_scale_val(%arg5) {relu_en = true} : memref<512xf16, 2>, memref<1024xf32, 5>
// CHECK: orvcube.copy_l0c2l1 %{{.*}}, %{{.*}}, %[[C16]], %[[C16]], %[[C128]], %[[C16]], %arg4 {relu_en = false} : memref<256xui32, 2>, memref<256xui32, 5>
// CHECK: %[[SCALE:.*]] = orvscalar.bitcast_memref
// CHECK: orvcube.copy_l0c2l1 {{.*}} deq_scale(%[[SCALE]] : memref<32xi64, 10>) {relu_en = false}
func.func @l1(%l1: !l1, %c: !c, %l1u: !l1u, %cu: !cu, %u: i32, %f: f32, %s: !d) attributes {velkir.device} {
  velkir.cube_store_l1 %l1, %c deq_scale(%f : f32) unit_flag %u {relu = true} : !l1, !c
  velkir.cube_store_l1 %l1u, %cu unit_flag %u : !l1u, !cu
  velkir.cube_store_l1 %l1, %c deq_scale(%s : !d) unit_flag %u : !l1, !c
  return
}

// -----

// The stride of an axis of extent 1 addresses nothing: a single row group
// (M1 = 1) with any row group stride, and a single fractal column (N1 = 1)
// with any column stride, store as the canonical layouts do (the M pitch of
// one column is its own height, here 32 rows).

!cm = !velkir.tensor<<l0c, f32>, <<(16, 20)>, <(20, 1)>>, <<(2, 1, 16, 16)>, <(256, 512, 16, 1)>>, nd2nz>
!ubm = !velkir.tensor<<ub, f32>, <<(16, 20)>, <(20, 1)>>, <<(16, 20)>, <(20, 1)>>, identity>
!cn = !velkir.tensor<<l0c, f32>, <<(32, 16)>, <(16, 1)>>, <<(1, 2, 16, 16)>, <(0, 256, 16, 1)>>, nd2nz>
!ubn = !velkir.tensor<<ub, f32>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @ub_unit_axis_strides
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C20:.*]] = arith.constant 20 : i32
// CHECK-DAG: %[[C32:.*]] = arith.constant 32 : i32
// CHECK: orvcube.copy_l0c2ub %{{.*}}, %{{.*}}, %[[C20]], %[[C16]], %[[C20]], %[[C16]], %arg4 sub_block_id
// CHECK: orvcube.copy_l0c2ub %{{.*}}, %{{.*}}, %[[C16]], %[[C32]], %[[C16]], %[[C32]], %arg4 sub_block_id
func.func @ub_unit_axis_strides(%ubm: !ubm, %cm: !cm, %ubn: !ubn, %cn: !cn, %u: i32) attributes {velkir.device} {
  velkir.cube_store_ub %ubm, %cm unit_flag %u : !ubm, !cm
  velkir.cube_store_ub %ubn, %cn unit_flag %u : !ubn, !cn
  return
}
