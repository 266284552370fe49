// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv -verify-diagnostics
// RUN: not velkir-opt %s --convert-velkir-to-orv --mlir-print-ir-after-failure 2>&1 | FileCheck %s

// The function as the failed pass leaves it holds the copy and nothing built
// for it.
// CHECK: error: Conv2D filter C0 stride filter_h * filter_w * bn exceeds the i32 range
// CHECK: IR Dump After {{.*}} Failed
// CHECK: func.func @filter_stride(
// CHECK-NOT: orvcube
// CHECK-NOT: arith.
// CHECK: velkir.conv_filter_gm2l1
// CHECK-NEXT: return

// A filter whose C0 stride filter_h * filter_w * bn (65535 x 65520) does
// not fit the copy's 32-bit field is refused before anything is built.

!gmh = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1zn = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>

func.func @filter_stride(%gm: !gmh, %l1zn: !l1zn, %i: index) attributes {velkir.device} {
  // expected-error @+1 {{Conv2D filter C0 stride filter_h * filter_w * bn exceeds the i32 range}}
  velkir.conv_filter_gm2l1 %l1zn, %gm[%i], %i, %i {input_channels_per_group = 16 : i32, filter_h = 255 : i32, filter_w = 257 : i32, bn = 65520 : i32} : !l1zn, !gmh
  return
}

// -----

// A feature-map copy of a run-time row or channel count is held to its L1
// destination's positions x channels: one with no such shape, one holding
// less than a row of input_width positions, and one whose largest held copy
// (20 positions by 20 channels, the second C0 group 20 positions after the
// first) reaches past it are refused with what to allocate instead.

!gmf = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1flat = !velkir.tensor<<l1, f16>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
!l1short = !velkir.tensor<<l1, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!l1odd = !velkir.tensor<<l1, f16>, <<(20, 20)>, <(20, 1)>>, <<(20, 20)>, <(20, 1)>>, identity>

func.func @fmap_unheld(%gm: !gmf, %flat: !l1flat, %short: !l1short, %odd: !l1odd, %n: index) attributes {velkir.device} {
  %c16 = arith.constant 16 : index
  %c1 = arith.constant 1 : index
  // expected-error @+1 {{Conv2D feature-map run-time row or channel count needs an L1 destination of a static positions x channels shape to be held to; allocate it with static extents}}
  velkir.conv_fmap_gm2l1 %flat, %gm[%c1], %n, %c16 {input_height = 16 : i32, input_width = 16 : i32} : !l1flat, !gmf
  // expected-error @+1 {{Conv2D feature-map L1 destination holds 8 positions, fewer than one row of 16; allocate at least input_width positions}}
  velkir.conv_fmap_gm2l1 %short, %gm[%c1], %n, %c16 {input_height = 16 : i32, input_width = 16 : i32} : !l1short, !gmf
  // expected-error @+1 {{Conv2D feature-map copy of 20 positions by 20 channels reaches past its L1 destination of 20 x 20; allocate channels a multiple of 16}}
  velkir.conv_fmap_gm2l1 %odd, %gm[%c1], %n, %n {input_height = 5 : i32, input_width = 4 : i32} : !l1odd, !gmf
  return
}

// -----

// Static counts are held to the same bounds, the L1 destination's and the
// GM source's, case by case (f16, C0 16; GM maps of 2048 elements, 8 x 8
// planes, for the L1 cases and of 256 for the GM ones):
//   L1 8 x 16,  1 row of 16             -> less than a row held
//   L1 64 x 32, 9 rows of 8, 32 ch      -> 72 positions past 64
//   L1 64 x 32, 8 rows of 8, 33 ch      -> channels past 32
//   L1 64 x 32, -1 rows (unsigned: huge) -> past
//   L1 20 x 20, 5 rows of 4, 20 ch      -> second C0 group 20 positions on
//   GM, 4 rows of 16 by 5 ch from 0     -> fifth plane past 256: 4 channels
//   GM, 4 rows of 16 by 4 ch from 16    -> 272 past 256: 3 rows
//   GM, 1 row of 16 from 250            -> start at 240 at the latest
// and those just inside stay accepted: 8 rows of 8 by 32 channels fill the
// 64 x 32 tensor and 32 planes of 64, 4 rows of 16 by 4 channels from 0 end at element 256.

!gms = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmsbig = !velkir.tensor<<gm, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!l1s8 = !velkir.tensor<<l1, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!l1s64 = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!l1s20 = !velkir.tensor<<l1, f16>, <<(20, 20)>, <(20, 1)>>, <<(20, 20)>, <(20, 1)>>, identity>

func.func @fmap_static(%gm: !gms, %big: !gmsbig, %short: !l1s8, %l1: !l1s64, %odd: !l1s20) attributes {velkir.device} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %c5 = arith.constant 5 : index
  %c8 = arith.constant 8 : index
  %c9 = arith.constant 9 : index
  %c16 = arith.constant 16 : index
  %c20 = arith.constant 20 : index
  %c32 = arith.constant 32 : index
  %c33 = arith.constant 33 : index
  %c250 = arith.constant 250 : index
  %neg = arith.constant -1 : index
  // expected-error @+1 {{Conv2D feature-map copy of 1 rows of 16 positions by 16 channels reaches past its L1 destination of 8 x 16; allocate at least input_width positions}}
  velkir.conv_fmap_gm2l1 %short, %gm[%c1], %c1, %c16 {input_height = 16 : i32, input_width = 16 : i32} : !l1s8, !gms
  // expected-error @+1 {{Conv2D feature-map copy of 9 rows of 8 positions by 32 channels reaches past its L1 destination of 64 x 32; copy at most 8 rows and 32 channels}}
  velkir.conv_fmap_gm2l1 %l1, %big[%c0], %c9, %c32 {input_height = 8 : i32, input_width = 8 : i32} : !l1s64, !gmsbig
  // expected-error @+1 {{Conv2D feature-map copy of 8 rows of 8 positions by 33 channels reaches past its L1 destination of 64 x 32; copy at most 8 rows and 32 channels}}
  velkir.conv_fmap_gm2l1 %l1, %big[%c0], %c8, %c33 {input_height = 8 : i32, input_width = 8 : i32} : !l1s64, !gmsbig
  // expected-error @+1 {{Conv2D feature-map copy of -1 rows of 8 positions by 1 channels reaches past its L1 destination of 64 x 32; copy at most 8 rows and 32 channels}}
  velkir.conv_fmap_gm2l1 %l1, %big[%c0], %neg, %c1 {input_height = 8 : i32, input_width = 8 : i32} : !l1s64, !gmsbig
  // expected-error @+1 {{Conv2D feature-map copy of 5 rows of 4 positions by 20 channels reaches past its L1 destination of 20 x 20; allocate channels a multiple of 16}}
  velkir.conv_fmap_gm2l1 %odd, %gm[%c0], %c5, %c20 {input_height = 5 : i32, input_width = 4 : i32} : !l1s20, !gms
  // expected-error @+1 {{Conv2D feature-map GM read of 5 channels of 4 rows of 16 from element 0, channels 64 elements apart, reaches past its GM source of 256 elements; copy at most 4 channels}}
  velkir.conv_fmap_gm2l1 %l1, %gm[%c0], %c4, %c5 {input_height = 4 : i32, input_width = 16 : i32} : !l1s64, !gms
  // expected-error @+1 {{Conv2D feature-map GM read of 4 channels of 4 rows of 16 from element 16, channels 64 elements apart, reaches past its GM source of 256 elements; copy at most 3 rows}}
  velkir.conv_fmap_gm2l1 %l1, %gm[%c16], %c4, %c4 {input_height = 4 : i32, input_width = 16 : i32} : !l1s64, !gms
  // expected-error @+1 {{Conv2D feature-map GM read of 1 channels of 1 rows of 16 from element 250, channels 256 elements apart, reaches past its GM source of 256 elements; start at element 240 at the latest}}
  velkir.conv_fmap_gm2l1 %l1, %gm[%c250], %c1, %c1 {input_height = 16 : i32, input_width = 16 : i32} : !l1s64, !gms
  velkir.conv_fmap_gm2l1 %l1, %big[%c0], %c8, %c32 {input_height = 8 : i32, input_width = 8 : i32} : !l1s64, !gmsbig
  velkir.conv_fmap_gm2l1 %l1, %gm[%c0], %c4, %c4 {input_height = 4 : i32, input_width = 16 : i32} : !l1s64, !gms
  return
}
