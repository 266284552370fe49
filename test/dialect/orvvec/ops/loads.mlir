// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// `post_update` is printed only when true; every other property whenever
// it is set. Data registers print short whichever form was read.

// CHECK-LABEL: func.func @aligned_loads
// GENERIC-LABEL: sym_name = "aligned_loads"
func.func @aligned_loads(%ub: memref<2048xf16>, %i: index, %a: !orvvec.addr_reg) {
  // CHECK-NEXT: %0 = orvvec.loadalign %arg0[%arg1] {post_update = true} : memref<2048xf16>, index -> <f16>
  // GENERIC: "orvvec.loadalign"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{post_update = true}> : (memref<2048xf16>, index) -> !orvvec.vreg<f16>
  %0 = orvvec.loadalign %ub[%i] {post_update = true} : memref<2048xf16>, index -> <f16>
  // CHECK-NEXT: %1 = orvvec.loadalign %arg0[%arg2] : memref<2048xf16>, !orvvec.addr_reg -> <f32>
  // GENERIC: "orvvec.loadalign"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{post_update = false}> : (memref<2048xf16>, !orvvec.addr_reg) -> !orvvec.vreg<f32>
  %1 = orvvec.loadalign %ub[%a] {post_update = false} : memref<2048xf16>, !orvvec.addr_reg -> !orvvec.vreg<f32>
  // CHECK-NEXT: %2 = orvvec.loadalign_brc %arg0[%arg1] {brc_width = "any width"} : memref<2048xf16>, index -> <f16>
  // GENERIC: "orvvec.loadalign_brc"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{brc_width = "any width", post_update = false}>
  %2 = orvvec.loadalign_brc %ub[%i] {brc_width = "any width"} : memref<2048xf16>, index -> <f16>
  // CHECK-NEXT: %3 = orvvec.loadalign_brc %arg0[%arg2] {post_update = true} : memref<2048xf16>, !orvvec.addr_reg -> <i8>
  %3 = orvvec.loadalign_brc %ub[%a] {post_update = true} : memref<2048xf16>, !orvvec.addr_reg -> <i8>
  // CHECK-NEXT: %result0, %result1 = orvvec.loadalign_deintlv %arg0[%arg1] {dintlv_width = "b16"} : memref<2048xf16>, index -> <f16>, <f32>
  // GENERIC: "orvvec.loadalign_deintlv"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{dintlv_width = "b16", post_update = false}> : (memref<2048xf16>, index) -> (!orvvec.vreg<f16>, !orvvec.vreg<f32>)
  %4:2 = orvvec.loadalign_deintlv %ub[%i] {dintlv_width = "b16"} : memref<2048xf16>, index -> <f16>, !orvvec.vreg<f32>
  // CHECK-NEXT: %result0_0, %result1_1 = orvvec.loadalign_deintlv %arg0[%arg2] {post_update = true} : memref<2048xf16>, !orvvec.addr_reg -> <i8>, <i8>
  %5:2 = orvvec.loadalign_deintlv %ub[%a] {post_update = true} : memref<2048xf16>, !orvvec.addr_reg -> <i8>, <i8>
  // CHECK-NEXT: %4 = orvvec.loadalign_downsample %arg0[%arg1] : memref<2048xf16>, index -> <f16>
  %6 = orvvec.loadalign_downsample %ub[%i] : memref<2048xf16>, index -> <f16>
  // CHECK-NEXT: %5 = orvvec.loadalign_upsample %arg0[%arg2] {post_update = true} : memref<2048xf16>, !orvvec.addr_reg -> <bf16>
  %7 = orvvec.loadalign_upsample %ub[%a] {post_update = true} : memref<2048xf16>, !orvvec.addr_reg -> <bf16>
  // CHECK-NEXT: %6 = orvvec.loadalign_unpack %arg0[%arg1] {mode = "b8_to_b32"} : memref<2048xf16>, index -> <i32>
  // GENERIC: "orvvec.loadalign_unpack"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{mode = "b8_to_b32", post_update = false}>
  %8 = orvvec.loadalign_unpack %ub[%i] {mode = "b8_to_b32"} : memref<2048xf16>, index -> <i32>
  return
}

// CHECK-LABEL: func.func @index_offset_loads
// GENERIC-LABEL: sym_name = "index_offset_loads"
func.func @index_offset_loads(%ub: memref<64xi8, 1>, %i: index, %m: !orvvec.mask) {
  // No `dist`: no dictionary.
  // CHECK-NEXT: %0 = orvvec.loadalign_mask %arg0[%arg1] : memref<64xi8, 1> -> !orvvec.mask
  // GENERIC: "orvvec.loadalign_mask"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (memref<64xi8, 1>, index) -> !orvvec.mask
  %0 = orvvec.loadalign_mask %ub[%i] : memref<64xi8, 1> -> !orvvec.mask
  // CHECK-NEXT: %1 = orvvec.loadalign_mask %arg0[%arg1] {dist = "upsample"} : memref<64xi8, 1> -> !orvvec.mask
  %1 = orvvec.loadalign_mask %ub[%i] {dist = "upsample"} : memref<64xi8, 1> -> !orvvec.mask
  // CHECK-NEXT: %2 = orvvec.loadalign_strided %arg0[%arg1], %arg2, %arg1, %arg1 : memref<64xi8, 1> -> <i16>
  // GENERIC: "orvvec.loadalign_strided"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (memref<64xi8, 1>, index, !orvvec.mask, index, index) -> !orvvec.vreg<i16>
  %2 = orvvec.loadalign_strided %ub[%i], %m, %i, %i : memref<64xi8, 1> -> <i16>
  // CHECK-NEXT: orvvec.loadunalign_init %arg0[%arg1] : memref<64xi8, 1>
  // GENERIC: "orvvec.loadunalign_init"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (memref<64xi8, 1>, index) -> ()
  orvvec.loadunalign_init %ub[%i] : memref<64xi8, 1>
  // CHECK-NEXT: %3 = orvvec.loadunalign %arg0[%arg1] : memref<64xi8, 1> -> <f16>
  %3 = orvvec.loadunalign %ub[%i] : memref<64xi8, 1> -> <f16>
  return
}

// Only `orvvec.loadalign` and `orvvec.loadunalign` take registers of 64-bit
// integers (loads-invalid.mlir has the others).
// CHECK-LABEL: func.func @b64_loads
// CHECK-NEXT: orvvec.loadalign %arg0[%arg1] : memref<16xi64>, index -> <i64>
// CHECK-NEXT: orvvec.loadunalign %arg0[%arg1] : memref<16xi64> -> <ui64>
func.func @b64_loads(%ub: memref<16xi64>, %i: index) {
  %0 = orvvec.loadalign %ub[%i] : memref<16xi64>, index -> <i64>
  %1 = orvvec.loadunalign %ub[%i] : memref<16xi64> -> <ui64>
  return
}
