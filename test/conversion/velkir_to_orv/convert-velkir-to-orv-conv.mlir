// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv | FileCheck %s

// The convolution movers. The feature-map load of run-time rows of a
// 16-wide map by run-time channels is held to its 16 x 16 L1 destination
// (1 row, 16 channels) before the row product, channels 32 x 16 x 2 bytes
// apart in GM, as one matrix whose C0 stride is its first extent; the filter load of 3 x 3 filters
// with 16 channels per group and bn 16 moves 9 rows, 18 bytes apart,
// matrices 288 bytes apart, C0 stride 144, and leaves its destination in
// zn. Both run only when their two counts are positive.

!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1h = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1zn = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>

// CHECK-LABEL: func.func @gm_loads
// CHECK-DAG: %[[W:.*]] = arith.constant 16 : index
// CHECK-DAG: %[[HR:.*]] = arith.constant 1 : index
// CHECK-DAG: %[[Z:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[Z64:.*]] = arith.constant 0 : i64
// CHECK-DAG: %[[RS:.*]] = arith.constant 1024 : i64
// CHECK-DAG: %[[CC:.*]] = arith.constant 4 : i32
// CHECK-DAG: %[[NINE:.*]] = arith.constant 9 : i32
// CHECK-DAG: %[[C0S:.*]] = arith.constant 144 : i32
// CHECK-DAG: %[[ONE64:.*]] = arith.constant 1 : i64
// CHECK-DAG: %[[MS:.*]] = arith.constant 288 : i64
// CHECK-DAG: %[[FRS:.*]] = arith.constant 18 : i64
// CHECK: %[[R:.*]] = arith.minui %arg4, %[[HR]] : index
// CHECK: %[[K:.*]] = arith.minui %arg5, %[[W]] : index
// CHECK: %[[ROWS:.*]] = arith.muli %[[R]], %[[W]] : index
// CHECK: %[[C1:.*]] = arith.cmpi ugt, %[[K]], %[[Z]] : index
// CHECK: %[[C2:.*]] = arith.cmpi ugt, %[[R]], %[[Z]] : index
// CHECK: %[[C:.*]] = arith.andi %[[C2]], %[[C1]] : i1
// CHECK: scf.if %[[C]] {
// CHECK: %[[FIRST:.*]] = arith.index_cast %[[ROWS]] : index to i32
// CHECK: %[[SECOND:.*]] = arith.index_cast %[[K]] : index to i32
// CHECK: orvcube.copy_gm2l1 %{{.*}}[%{{.*}}], %{{.*}}[%arg3], %[[FIRST]], %[[SECOND]], %[[RS]], %[[ONE]], %[[Z64]], %[[Z64]], %[[FIRST]] l2_cache_ctl %[[CC]] {dn2nz = true} : memref<256xf16, 2>, memref<256xf16>
// CHECK: }
// CHECK: scf.if
// CHECK: %[[COUNT:.*]] = arith.index_cast %arg5 : index to i32
// CHECK: %[[SEC:.*]] = arith.index_cast %arg4 : index to i32
// CHECK: orvcube.copy_gm2l1 {{.*}}, %[[NINE]], %[[SEC]], %[[FRS]], %[[COUNT]], %[[MS]], %[[ONE64]], %[[C0S]] l2_cache_ctl %{{.*}} {dn2nz = true, dst_n_stride = 16 : i32} : memref<256xf16, 2>, memref<256xf16>
// CHECK-NOT: velkir.conv
func.func @gm_loads(%gm: !gmh, %l1: !l1h, %l1zn: !l1zn, %i: index, %j: index, %k: index) attributes {velkir.device} {
  velkir.conv_fmap_gm2l1 %l1, %gm[%i], %j, %k {input_height = 32 : i32, input_width = 16 : i32, l2_cache_ctl = 4 : i32} : !l1h, !gmh
  velkir.conv_filter_gm2l1 %l1zn, %gm[%i], %j, %k {input_channels_per_group = 16 : i32, filter_h = 3 : i32, filter_w = 3 : i32, bn = 16 : i32} : !l1zn, !gmh
  return
}

// -----

// Run-time rows of an 8-wide map and run-time channels into a 64 x 32 L1
// feature map: each count is clipped to what the destination holds (8 rows
// of 8 positions, 32 channels) before the row product, so a row count past
// 32 bits cannot wrap the copy's 32-bit first extent and C0 stride; a
// static channel count is left as it is.

!gmh = !velkir.tensor<<gm, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!l1m = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @fmap_runtime_rows
// CHECK-DAG: %[[S32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[EIGHT:.*]] = arith.constant 8 : index
// CHECK-DAG: %[[HC:.*]] = arith.constant 32 : index
// CHECK: %[[R:.*]] = arith.minui %arg2, %[[EIGHT]] : index
// CHECK: %[[K:.*]] = arith.minui %arg3, %[[HC]] : index
// CHECK: %[[P:.*]] = arith.muli %[[R]], %[[EIGHT]] : index
// CHECK: scf.if
// CHECK: %[[FIRST:.*]] = arith.index_cast %[[P]] : index to i32
// CHECK: %[[SECOND:.*]] = arith.index_cast %[[K]] : index to i32
// CHECK: orvcube.copy_gm2l1 {{.*}}, %[[FIRST]], %[[SECOND]], {{.*}}, %[[FIRST]] l2_cache_ctl
// CHECK-NOT: arith.minui
// CHECK: orvcube.copy_gm2l1 {{.*}}, %[[S32]], %[[S32]], {{.*}}, %[[S32]] l2_cache_ctl
// CHECK: return
func.func @fmap_runtime_rows(%gm: !gmh, %l1: !l1m, %n: index, %m: index) attributes {velkir.device} {
  %z = arith.constant 0 : index
  velkir.conv_fmap_gm2l1 %l1, %gm[%z], %n, %m {input_height = 8 : i32, input_width = 8 : i32} : !l1m, !gmh
  %c4 = arith.constant 4 : index
  %c32 = arith.constant 32 : index
  velkir.conv_fmap_gm2l1 %l1, %gm[%z], %c4, %c32 {input_height = 8 : i32, input_width = 8 : i32} : !l1m, !gmh
  return
}

// -----

// Load3D passes operand 2, the width and the pads, then operands 3, 4, 7,
// 6, 5 and 8; the window geometry becomes attributes. The zero matrix of
// 17 x 32 elements is 2 x 2 fractals, strides 2, untransposed. The store
// adds its offset to the destination, pitches M by 16 and converts NZ to
// DN, channels `output_spatial_stride` apart.

!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1h = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0anz = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0cnz = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// CHECK-LABEL: func.func @l0
// CHECK-DAG: %[[TWO:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[PR:.*]] = arith.constant 5 : i32
// CHECK-DAG: %[[PL:.*]] = arith.constant 4 : i32
// CHECK-DAG: %[[IW:.*]] = arith.constant 64 : i32
// CHECK-DAG: %[[P16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[SP:.*]] = arith.constant 40 : i32
// CHECK: %[[P8:.*]] = arith.index_cast %arg10 : index to i32
// CHECK: %[[P5:.*]] = arith.index_cast %arg7 : index to i32
// CHECK: %[[P6:.*]] = arith.index_cast %arg8 : index to i32
// CHECK: %[[P7:.*]] = arith.index_cast %arg9 : index to i32
// CHECK: %[[P4:.*]] = arith.index_cast %arg6 : index to i32
// CHECK: %[[P3:.*]] = arith.index_cast %arg5 : index to i32
// CHECK: %[[P2:.*]] = arith.index_cast %arg4 : index to i32
// CHECK: orvcube.copy_l13d_l0a %{{.*}}, %{{.*}}, %[[P2]], %[[IW]], %[[PL]], %[[PR]], %[[P3]], %[[P4]], %[[P7]], %[[P6]], %[[P5]], %[[P8]] {dilation_h = 1 : i32, dilation_w = 2 : i32, filter_h = 3 : i32, filter_w = 4 : i32, stride_h = 6 : i32, stride_w = 1 : i32} : memref<256xf16, 3>, memref<256xf16, 2>
// CHECK: orvcube.copy_l12l0a %{{.*}}, %{{.*}}, %[[ZERO]], %[[ZERO]], %[[TWO]], %[[TWO]], %[[TWO]], %[[TWO]] : memref<256xf16, 3>, memref<256xf16, 2>
// CHECK: scf.if
// CHECK: %[[M:.*]] = arith.index_cast %arg5 : index to i32
// CHECK: %[[N:.*]] = arith.index_cast %arg6 : index to i32
// CHECK: orvcube.copy_l0c2gm %{{.*}}[%arg4], %{{.*}}, %[[N]], %[[M]], %[[SP]], %[[P16]], %[[ZERO]] l2_cache_ctl %[[ZERO]] {nz2dn_en = true, nz2nd_en = false, relu_en = false} : memref<256xf16>, memref<256xf32, 5>
// CHECK-NOT: velkir.conv
// CHECK-NOT: velkir.raw_conv
func.func @l0(%gm: !gmh, %l1: !l1h, %l0a: !l0anz, %l0c: !l0cnz, %a: index, %b: index, %c: index, %d: index, %e: index, %f: index, %g: index) attributes {velkir.device} {
  velkir.raw_conv_load3d %l0a, %l1, %a, %b, %c, %d, %e, %f, %g {input_width = 64 : i32, pad_left = 4 : i32, pad_right = 5 : i32, stride_h = 6 : i32, stride_w = 1 : i32, filter_h = 3 : i32, filter_w = 4 : i32, dilation_h = 1 : i32, dilation_w = 2 : i32} : !l0anz, !l1h
  %r = arith.constant 17 : index
  %q = arith.constant 32 : index
  velkir.conv_zero_l1_to_l0a %l0a, %l1, %r, %q : !l0anz, !l1h
  velkir.conv_store_gm %gm[%a], %l0c, %b, %c {output_spatial_stride = 40 : i32} : !gmh, !l0cnz
  return
}
