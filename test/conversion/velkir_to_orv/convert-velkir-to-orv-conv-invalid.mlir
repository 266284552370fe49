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
  // A static row and channel count is left to the copy as written.
  velkir.conv_fmap_gm2l1 %short, %gm[%c1], %c1, %c16 {input_height = 16 : i32, input_width = 16 : i32} : !l1short, !gmf
  return
}
