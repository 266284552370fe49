// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// The `elem_bits` and `pat_mode` clauses are printed only away from 32 and
// "PAT_ALL"; the dictionary holds the other defaulted properties only away
// from their defaults.

// CHECK-LABEL: func.func @mask_logic
// GENERIC-LABEL: sym_name = "mask_logic"
func.func @mask_logic(%a: !orvvec.mask, %b: !orvvec.mask, %m: !orvvec.mask) {
  // CHECK-NEXT: %0 = orvvec.mask_and %arg0, %arg1, %arg2
  // GENERIC: "orvvec.mask_and"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (!orvvec.mask, !orvvec.mask, !orvvec.mask) -> !orvvec.mask
  %0 = orvvec.mask_and %a, %b, %m
  // CHECK-NEXT: %1 = orvvec.mask_or %0, %arg1, %arg2
  %1 = orvvec.mask_or %0, %b, %m
  // CHECK-NEXT: %2 = orvvec.mask_xor %1, %arg1, %arg2 {tag}
  %2 = orvvec.mask_xor %1, %b, %m {tag}
  // CHECK-NEXT: %3 = orvvec.mask_not %2, %arg2
  // GENERIC: "orvvec.mask_not"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) : (!orvvec.mask, !orvvec.mask) -> !orvvec.mask
  %3 = orvvec.mask_not %2, %m
  // CHECK-NEXT: %result0, %result1 = orvvec.mask_intlv %arg0, %arg1 elem_bits 8 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  // GENERIC: "orvvec.mask_intlv"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{elem_bits = 8 : i32}> : (!orvvec.mask, !orvvec.mask) -> (!orvvec.mask, !orvvec.mask)
  %4:2 = orvvec.mask_intlv %a, %b elem_bits 8 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  // CHECK-NEXT: %result0_0, %result1_1 = orvvec.mask_deintlv %arg0, %arg1 elem_bits 16 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  %5:2 = orvvec.mask_deintlv %a, %b elem_bits 16 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  // Written 32 and left out both read as 32 and print no clause.
  // CHECK-NEXT: %result0_2, %result1_3 = orvvec.mask_deintlv %arg0, %arg1 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  // GENERIC: "orvvec.mask_deintlv"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{elem_bits = 32 : i32}>
  %6:2 = orvvec.mask_deintlv %a, %b elem_bits 32 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  // CHECK-NEXT: %result0_4, %result1_5 = orvvec.mask_intlv %arg0, %arg1 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  // GENERIC: "orvvec.mask_intlv"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{elem_bits = 32 : i32}>
  %7:2 = orvvec.mask_intlv %a, %b : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  return
}

// `elem_bits` of create_mask, update_mask and addr_gen is not range-checked.
// CHECK-LABEL: func.func @mask_generation
// GENERIC-LABEL: sym_name = "mask_generation"
func.func @mask_generation(%n: i32) {
  // CHECK-NEXT: %0 = orvvec.create_mask : !orvvec.mask
  // GENERIC: "orvvec.create_mask"() <{elem_bits = 32 : i32, pat_mode = "PAT_ALL"}> : () -> !orvvec.mask
  %0 = orvvec.create_mask pat_mode "PAT_ALL" : !orvvec.mask
  // CHECK-NEXT: %1 = orvvec.create_mask elem_bits 16 : !orvvec.mask
  %1 = orvvec.create_mask elem_bits 16 : !orvvec.mask
  // CHECK-NEXT: %2 = orvvec.create_mask pat_mode "PAT_VL16" : !orvvec.mask
  %2 = orvvec.create_mask elem_bits 32 pat_mode "PAT_VL16" : !orvvec.mask
  // CHECK-NEXT: %3 = orvvec.create_mask elem_bits 64 pat_mode "PAT_M3" : !orvvec.mask
  // GENERIC: "orvvec.create_mask"() <{elem_bits = 64 : i32, pat_mode = "PAT_M3"}>
  %3 = orvvec.create_mask elem_bits 64 pat_mode "PAT_M3" : !orvvec.mask
  // CHECK-NEXT: %4 = orvvec.create_mask elem_bits 7 : !orvvec.mask
  %4 = orvvec.create_mask elem_bits 7 : !orvvec.mask
  // CHECK-NEXT: %mask, %remaining_out = orvvec.update_mask %arg0 elem_bits 8 : !orvvec.mask
  // GENERIC: "orvvec.update_mask"(%{{[a-z0-9]+}}) <{elem_bits = 8 : i32}> : (i32) -> (!orvvec.mask, i32)
  %5:2 = orvvec.update_mask %n elem_bits 8 : !orvvec.mask
  // CHECK-NEXT: %mask_0, %remaining_out_1 = orvvec.update_mask %remaining_out : !orvvec.mask
  %6:2 = orvvec.update_mask %5#1 : !orvvec.mask
  // CHECK-NEXT: %mask_2, %remaining_out_3 = orvvec.update_mask %arg0 elem_bits 64 : !orvvec.mask
  %7:2 = orvvec.update_mask %n elem_bits 64 : !orvvec.mask
  // CHECK-NEXT: %mask_4, %remaining_out_5 = orvvec.update_mask %arg0 elem_bits 7 : !orvvec.mask
  %8:2 = orvvec.update_mask %n elem_bits 7 : !orvvec.mask
  return
}

// CHECK-LABEL: func.func @element_generation
// GENERIC-LABEL: sym_name = "element_generation"
func.func @element_generation(%i: index, %j: index, %v: !orvvec.vreg<f32>, %m: !orvvec.mask,
                              %old: !orvvec.vreg<f32>, %s: f32, %n: i32) {
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.addr_gen : !orvvec.addr_reg
  // GENERIC: "orvvec.addr_gen"() <{elem_bits = 32 : i32}> : () -> !orvvec.addr_reg
  %0 = orvvec.addr_gen : !orvvec.addr_reg
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.addr_gen %arg0, %arg1 {elem_bits = 16 : i32} : !orvvec.addr_reg
  %1 = orvvec.addr_gen %i, %j {elem_bits = 16 : i32} : !orvvec.addr_reg
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.addr_gen %arg0 {elem_bits = 64 : i32} : !orvvec.addr_reg
  %2 = orvvec.addr_gen %i {elem_bits = 64 : i32} : !orvvec.addr_reg
  // CHECK-NEXT: %{{.*}} = orvvec.addr_gen %arg0, %arg0, %arg1 {elem_bits = 7 : i32} : !orvvec.addr_reg
  %12 = orvvec.addr_gen %i, %i, %j {elem_bits = 7 : i32} : !orvvec.addr_reg
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.duplicate %arg2, %arg3 merge %arg4 : !orvvec.vreg<f32> {mode = "merging"} : <f32> -> <f32>
  // GENERIC: "orvvec.duplicate"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{mode = "merging", pos = "lowest"}> : (!orvvec.vreg<f32>, !orvvec.mask, !orvvec.vreg<f32>) -> !orvvec.vreg<f32>
  %3 = orvvec.duplicate %v, %m merge %old : !orvvec.vreg<f32> {mode = "merging"} : <f32> -> <f32>
  // No tie between `mode` and `merge_src`, nor between the element types.
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.duplicate %arg2, %arg3 {mode = "merging", pos = "highest"} : <f32> -> <i16>
  // GENERIC: "orvvec.duplicate"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{mode = "merging", pos = "highest"}>
  %4 = orvvec.duplicate %v, %m {pos = "highest", mode = "merging"} : <f32> -> <i16>
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.duplicate %arg2, %arg3 : <f32> -> <f32>
  %5 = orvvec.duplicate %v, %m {mode = "zeroing", pos = "lowest"} : <f32> -> <f32>
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.duplicate_scalar %arg5, %arg3 : f32 -> <f32>
  // GENERIC: "orvvec.duplicate_scalar"(%{{[a-z0-9]+}}, %{{[a-z0-9]+}}) <{mode = "zeroing"}> : (f32, !orvvec.mask) -> !orvvec.vreg<f32>
  %6 = orvvec.duplicate_scalar %s, %m : f32 -> <f32>
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.duplicate_scalar %arg6, %arg3 merge %arg4 : !orvvec.vreg<f32> {mode = "merging"} : i32 -> <i32>
  %7 = orvvec.duplicate_scalar %n, %m merge %old : !orvvec.vreg<f32> {mode = "merging"} : i32 -> <i32>
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.duplicate_scalar_nomask %arg5 : f32 -> <f32>
  // GENERIC: "orvvec.duplicate_scalar_nomask"(%{{[a-z0-9]+}}) : (f32) -> !orvvec.vreg<f32>
  %8 = orvvec.duplicate_scalar_nomask %s : f32 -> !orvvec.vreg<f32>
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.arange %arg6 {order = "dec"} : i32 -> <i32>
  // GENERIC: "orvvec.arange"(%{{[a-z0-9]+}}) <{order = "dec"}> : (i32) -> !orvvec.vreg<i32>
  %9 = orvvec.arange %n {order = "dec"} : i32 -> <i32>
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.arange %arg5 : f32 -> <f32>
  %10 = orvvec.arange %s {order = "inc"} : f32 -> <f32>
  // CHECK-NEXT: %{{[0-9]+}} = orvvec.arange %arg5 {order = "sideways"} : f32 -> <f32>
  %11 = orvvec.arange %s {order = "sideways"} : f32 -> <f32>
  return
}
