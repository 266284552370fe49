// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s

// A memory location reads from a keyword or a string; the element type
// prints in full form.
// CHECK-LABEL: func.func private @pointers(!velkir.ptr<ub, f16>, !velkir.ptr<ub, f16>, !velkir.ptr<l1, !velkir.fp8_e8m0>, !velkir.ptr<fbuf, index>)
func.func private @pointers(!velkir.ptr<"ub", f16>, !velkir.ptr<ub, f16>, !velkir.ptr<l1, !velkir.fp8_e8m0>, !velkir.ptr<fbuf, index>)

// CHECK-LABEL: func.func private @identity
// CHECK-SAME: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
// Padding: a larger physical extent with the same strides.
// CHECK-SAME: !velkir.tensor<<gm, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
// Parameters may be written as full types; they print stripped.
// CHECK-SAME: !velkir.tensor<<ub, f32>, <<(-1, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
func.func private @identity(
  !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>,
  !velkir.tensor<<gm, f16>, <<(16, 30)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>,
  !velkir.tensor<!velkir.ptr<ub, f32>, !velkir.layout<<(-1, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>)

// CHECK-LABEL: func.func private @fractal
// CHECK-SAME: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
// CHECK-SAME: !velkir.tensor<<l1, f16>, <<(4, 16, 32)>, <(512, 32, 1)>>, <<(4, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<l1, f16>, <<(-1, 16, 32)>, <(512, 32, 1)>>, <<(4, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<l1, f16>, <<(16, -1)>, <(-1, 1)>>, <<(-1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<l0c, ui32>, <<(16, 32)>, <(32, 1)>>, <<(2, 2, 16, 8)>, <(256, 128, 8, 1)>>, dn2nz>
func.func private @fractal(
  !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>,
  !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>,
  !velkir.tensor<<l1, f16>, <<(4, 16, 32)>, <(512, 32, 1)>>, <<(4, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>,
  !velkir.tensor<<l1, f16>, <<(-1, 16, 32)>, <(512, 32, 1)>>, <<(4, 2, 1, 16, 16)>, <(512, 256, 256, 16, 1)>>, nd2nz>,
  !velkir.tensor<<l1, f16>, <<(16, -1)>, <(-1, 1)>>, <<(-1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>,
  !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>,
  !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>,
  !velkir.tensor<<l0c, ui32>, <<(16, 32)>, <(32, 1)>>, <<(2, 2, 16, 8)>, <(256, 128, 8, 1)>>, dn2nz>)

// CHECK-LABEL: func.func private @special
// MX scale data: primary (1, 4, 16, 32) or the MX-scale shape (1, 32, 16, 2).
// CHECK-SAME: !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(1, 32, 16, 2)>, <(1024, 32, 2, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(1, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
// FP8 in GM may keep the C0 side unrounded: (1, 1, 16, 32) against (2, 1, 16, 32).
// CHECK-SAME: !velkir.tensor<<gm, f8E4M3FN>, <<(16, 20)>, <(20, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
// CHECK-SAME: !velkir.tensor<<ub, f8E4M3FN>, <<(16, 20)>, <(20, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>
// SmallC0: D = 3 rows padded to 4.
// CHECK-SAME: !velkir.tensor<<l1, f16>, <<(3, 20)>, <(20, 1)>>, <<(1, 5, 4, 4)>, <(80, 16, 4, 1)>>, dn2nz>
// The unfolding kinds compare only ranks.
// CHECK-SAME: !velkir.tensor<<l0c, f32>, <<(2, 3, 16, 16)>, <(768, 256, 16, 1)>>, <<(7, 7)>, <(7, 1)>>, nz2nd>
// CHECK-SAME: !velkir.tensor<<l1, f16>, <<(2, 3, 16, 16)>, <(768, 256, 16, 1)>>, <<(32, 48)>, <(48, 1)>>, zn2nd>
func.func private @special(
  !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(1, 32, 16, 2)>, <(1024, 32, 2, 1)>>, nd2nz>,
  !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(1, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>,
  !velkir.tensor<<gm, f8E4M3FN>, <<(16, 20)>, <(20, 1)>>, <<(1, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>,
  !velkir.tensor<<ub, f8E4M3FN>, <<(16, 20)>, <(20, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, nd2nz>,
  !velkir.tensor<<l1, f16>, <<(3, 20)>, <(20, 1)>>, <<(1, 5, 4, 4)>, <(80, 16, 4, 1)>>, dn2nz>,
  !velkir.tensor<<l0c, f32>, <<(2, 3, 16, 16)>, <(768, 256, 16, 1)>>, <<(7, 7)>, <(7, 1)>>, nz2nd>,
  !velkir.tensor<<l1, f16>, <<(2, 3, 16, 16)>, <(768, 256, 16, 1)>>, <<(32, 48)>, <(48, 1)>>, zn2nd>)
