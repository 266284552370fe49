// RUN: velkir-opt %s -canonicalize -cse | FileCheck %s

// Of the register loads, stores, mask and element-generation operations,
// only the pure ones may be erased when unused; the loads, stores and
// `orvvec.update_mask` declare unknown effects, and `orvvec.squeeze_store_reg`
// declares a read and a write although it yields a value.

// CHECK-LABEL: func.func @unused_results
// CHECK-NEXT: orvvec.update_mask
// CHECK-NEXT: orvvec.loadalign %
// CHECK-NEXT: orvvec.loadalign_mask
// CHECK-NEXT: orvvec.loadunalign %
// CHECK-NEXT: orvvec.squeeze_store_reg
// CHECK-NEXT: return
func.func @unused_results(%n: i32, %ub: memref<64xf32>, %i: index,
                          %v: !orvvec.vreg<f32>, %m: !orvvec.mask, %s: f32) {
  %0 = orvvec.create_mask : !orvvec.mask
  %1 = orvvec.mask_and %0, %m, %m
  %2:2 = orvvec.mask_intlv %m, %m : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  %3:2 = orvvec.update_mask %n : !orvvec.mask
  %4 = orvvec.loadalign %ub[%i] : memref<64xf32>, index -> <f32>
  %5 = orvvec.loadalign_mask %ub[%i] : memref<64xf32> -> !orvvec.mask
  %6 = orvvec.loadunalign %ub[%i] : memref<64xf32> -> <f32>
  %7 = orvvec.squeeze_store_reg %v, %m : <f32>, !orvvec.mask -> <f32>
  %8 = orvvec.addr_gen %i : !orvvec.addr_reg
  %9 = orvvec.duplicate %v, %m : <f32> -> <f32>
  %10 = orvvec.duplicate_scalar_nomask %s : f32 -> <f32>
  %11 = orvvec.arange %s : f32 -> <f32>
  return
}

// Identical pure operations merge; identical loads do not.
// CHECK-LABEL: func.func @identical_operations
// CHECK-NEXT: %[[M:.*]] = orvvec.create_mask elem_bits 16
// CHECK-NEXT: orvvec.loadalign
// CHECK-NEXT: orvvec.loadalign
// CHECK-NEXT: return %[[M]], %[[M]]
func.func @identical_operations(%ub: memref<64xf32>, %i: index)
    -> (!orvvec.mask, !orvvec.mask, !orvvec.vreg<f32>, !orvvec.vreg<f32>) {
  %0 = orvvec.create_mask elem_bits 16 : !orvvec.mask
  %1 = orvvec.create_mask elem_bits 16 : !orvvec.mask
  %2 = orvvec.loadalign %ub[%i] : memref<64xf32>, index -> <f32>
  %3 = orvvec.loadalign %ub[%i] : memref<64xf32>, index -> <f32>
  return %0, %1, %2, %3 : !orvvec.mask, !orvvec.mask, !orvvec.vreg<f32>, !orvvec.vreg<f32>
}
