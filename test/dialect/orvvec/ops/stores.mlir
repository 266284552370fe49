// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// CHECK-LABEL: func.func @aligned_stores
// GENERIC-LABEL: sym_name = "aligned_stores"
func.func @aligned_stores(%ub: memref<256xf32, 1>, %i: index, %a: !orvvec.addr_reg,
                          %v: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // CHECK-NEXT: orvvec.storealign %arg0[%arg1], %arg3, %arg4 : memref<256xf32, 1>, index, <f32>
  // GENERIC: "orvvec.storealign"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{post_update = false}> : (memref<256xf32, 1>, index, !orvvec.vreg<f32>, !orvvec.mask) -> ()
  orvvec.storealign %ub[%i], %v, %m : memref<256xf32, 1>, index, !orvvec.vreg<f32>
  // CHECK-NEXT: orvvec.storealign %arg0[%arg2], %arg3, %arg4 {post_update = true} : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
  orvvec.storealign %ub[%a], %v, %m {post_update = true} : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
  // CHECK-NEXT: orvvec.storealign_1st %arg0[%arg2], %arg3 : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
  // GENERIC: "orvvec.storealign_1st"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{post_update = false}>
  orvvec.storealign_1st %ub[%a], %v {post_update = false} : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
  // CHECK-NEXT: orvvec.storealign_intlv %arg0[%arg1], %arg3, %arg3 {intlv_width = "b32"} : memref<256xf32, 1>, <f32>, <f32>
  // GENERIC: "orvvec.storealign_intlv"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{intlv_width = "b32"}>
  orvvec.storealign_intlv %ub[%i], %v, %v {intlv_width = "b32"} : memref<256xf32, 1>, <f32>, <f32>
  // CHECK-NEXT: orvvec.storealign_intlv %arg0[%arg1], %arg3, %arg3 : memref<256xf32, 1>, <f32>, <f32>
  orvvec.storealign_intlv %ub[%i], %v, %v : memref<256xf32, 1>, <f32>, <f32>
  // CHECK-NEXT: orvvec.storealign_pack %arg0[%arg2], %arg3, %arg4 {mode = "b32_to_b16", post_update = true} : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
  // GENERIC: "orvvec.storealign_pack"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{mode = "b32_to_b16", post_update = true}>
  orvvec.storealign_pack %ub[%a], %v, %m {mode = "b32_to_b16", post_update = true} : memref<256xf32, 1>, !orvvec.addr_reg, <f32>
  // CHECK-NEXT: orvvec.storealign_strided %arg0[%arg1], %arg3, %arg4, %arg1, %arg1 : memref<256xf32, 1>, <f32>
  // GENERIC: "orvvec.storealign_strided"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (memref<256xf32, 1>, index, !orvvec.vreg<f32>, !orvvec.mask, index, index) -> ()
  orvvec.storealign_strided %ub[%i], %v, %m, %i, %i : memref<256xf32, 1>, <f32>
  // CHECK-NEXT: orvvec.storealign_squeeze_status %arg0[%arg1] {post_update = true} : memref<256xf32, 1>
  orvvec.storealign_squeeze_status %ub[%i] {post_update = true} : memref<256xf32, 1>
  // CHECK-NEXT: orvvec.storealign_squeeze_status %arg0[%arg1] : memref<256xf32, 1>
  orvvec.storealign_squeeze_status %ub[%i] : memref<256xf32, 1>
  return
}

// `dist` is positional and never in the dictionary.
// CHECK-LABEL: func.func @mask_store
// GENERIC-LABEL: sym_name = "mask_store"
func.func @mask_store(%b: memref<256xi8>, %o: index, %m: !orvvec.mask) {
  // CHECK-NEXT: orvvec.storealign_mask %arg0[%arg1], %arg2 "norm" : memref<256xi8>, !orvvec.mask
  // GENERIC: "orvvec.storealign_mask"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{dist = "norm"}> : (memref<256xi8>, index, !orvvec.mask) -> ()
  orvvec.storealign_mask %b[%o], %m "norm" : memref<256xi8>, !orvvec.mask
  // CHECK-NEXT: orvvec.storealign_mask %arg0[%arg1], %arg2 "" {tag} : memref<256xi8>, !orvvec.mask
  orvvec.storealign_mask %b[%o], %m "" {tag} : memref<256xi8>, !orvvec.mask
  return
}

// CHECK-LABEL: func.func @unaligned_store_group
// GENERIC-LABEL: sym_name = "unaligned_store_group"
func.func @unaligned_store_group(%ub: memref<256xf16, 1>, %i: index, %v: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // CHECK-NEXT: orvvec.store_unalign_begin %arg0 : memref<256xf16, 1>
  // GENERIC: "orvvec.store_unalign_begin"(%{{[a-z0-9]+}}) : (memref<256xf16, 1>) -> ()
  orvvec.store_unalign_begin %ub : memref<256xf16, 1>
  // CHECK-NEXT: orvvec.store_unalign_begin %arg0 {no_clear_ar} : memref<256xf16, 1>
  // GENERIC: "orvvec.store_unalign_begin"(%{{[a-z0-9]+}}) <{no_clear_ar}> : (memref<256xf16, 1>) -> ()
  orvvec.store_unalign_begin %ub {no_clear_ar} : memref<256xf16, 1>
  // CHECK-NEXT: %0 = orvvec.squeeze_store_reg %arg2, %arg3 : <f16>, !orvvec.mask -> <f16>
  // GENERIC: "orvvec.squeeze_store_reg"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (!orvvec.vreg<f16>, !orvvec.mask) -> !orvvec.vreg<f16>
  %0 = orvvec.squeeze_store_reg %v, %m : !orvvec.vreg<f16>, !orvvec.mask -> <f16>
  // CHECK-NEXT: orvvec.store_unalign %arg0[%arg1], %0 : memref<256xf16, 1>, <f16>
  orvvec.store_unalign %ub[%i], %0 : memref<256xf16, 1>, <f16>
  // CHECK-NEXT: orvvec.store_unalign_post %arg0[%arg1] : memref<256xf16, 1>
  // GENERIC: "orvvec.store_unalign_post"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (memref<256xf16, 1>, index) -> ()
  orvvec.store_unalign_post %ub[%i] : memref<256xf16, 1>
  return
}

// Only `orvvec.storealign` takes registers of 64-bit integers.
// CHECK-LABEL: func.func @b64_store
// CHECK-NEXT: orvvec.storealign %arg0[%arg1], %arg2, %arg3 : memref<16xi64>, index, <i64>
func.func @b64_store(%ub: memref<16xi64>, %i: index, %v: !orvvec.vreg<i64>, %m: !orvvec.mask) {
  orvvec.storealign %ub[%i], %v, %m : memref<16xi64>, index, <i64>
  return
}

// A VF body that loads, builds a mask and stores.
// CHECK-LABEL: func.func @vf_load_mask_store
// CHECK: orvvec.vf(
// CHECK-NEXT: ^bb0(%[[UB:.*]]: memref<256xf32, 1>, %[[I:.*]]: index):
// CHECK-NEXT: %[[V:.*]] = orvvec.loadalign %[[UB]][%[[I]]] : memref<256xf32, 1>, index -> <f32>
// CHECK-NEXT: %[[M:.*]] = orvvec.create_mask : !orvvec.mask
// CHECK-NEXT: orvvec.storealign %[[UB]][%[[I]]], %[[V]], %[[M]] : memref<256xf32, 1>, index, <f32>
// CHECK-NEXT: }
func.func @vf_load_mask_store(%ub: memref<256xf32, 1>, %i: index) {
  orvvec.vf(%ub, %i : memref<256xf32, 1>, index) {
  ^bb0(%b: memref<256xf32, 1>, %o: index):
    %v = orvvec.loadalign %b[%o] : memref<256xf32, 1>, index -> <f32>
    %m = orvvec.create_mask : !orvvec.mask
    orvvec.storealign %b[%o], %v, %m : memref<256xf32, 1>, index, <f32>
    orvvec.vf_yield
  }
  return
}
