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
