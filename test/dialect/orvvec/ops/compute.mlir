// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt %s -canonicalize | FileCheck %s --check-prefix=CANON

// The printed example of every form, over all members, round-trips through
// custom text, generic text and bytecode in ComputeOpsTest.cpp; this file
// holds what the textual form decides beyond that.

// Defaults are filled in when the operation is created and left out of the
// printed dictionary; written explicitly, they print the same.
// CHECK-LABEL: func.func @defaults
// GENERIC-LABEL: sym_name = "defaults"
func.func @defaults(%f: !orvvec.vreg<f32>, %u: !orvvec.vreg<ui8>, %m: !orvvec.mask) {
  // CHECK: orvvec.cast %{{.*}}, %{{.*}} : <f32> -> <f16>{{$}}
  // GENERIC: "orvvec.cast"(%{{.*}}, %{{.*}}) <{rounding = 0 : i32, saturate = false}>
  %0 = orvvec.cast %f, %m : <f32> -> <f16>
  // CHECK: orvvec.cast %{{.*}}, %{{.*}} : <f32> -> <f16>{{$}}
  %1 = orvvec.cast %f, %m {rounding = 0 : i32, saturate = false} : <f32> -> <f16>
  // CHECK: orvvec.div %{{.*}}, %{{.*}}, %{{.*}} : <f32>{{$}}
  // GENERIC: "orvvec.div"(%{{.*}}, %{{.*}}, %{{.*}}) <{precision_mode = false}>
  %2 = orvvec.div %f, %f, %m : <f32>
  // CHECK: orvvec.frequency_histogram %{{.*}}, %{{.*}} : <ui8>, !orvvec.mask -> <ui16>{{$}}
  // GENERIC: "orvvec.frequency_histogram"(%{{.*}}, %{{.*}}) <{bin = 0 : i32}>
  %3 = orvvec.frequency_histogram %u, %m {bin = 0 : i32} : <ui8>, !orvvec.mask -> <ui16>
  // CHECK: orvvec.frequency_histogram %{{.*}}, %{{.*}} {bin = 5 : i32} : <ui8>, !orvvec.mask -> <ui16>
  %4 = orvvec.frequency_histogram %u, %m {bin = 5 : i32} : <ui8>, !orvvec.mask -> <ui16>
  // The shift amount is a property, never in the dictionary.
  // CHECK: orvvec.shl %{{.*}}, 3, %{{.*}} : <ui8> -> <ui8>{{$}}
  // GENERIC: "orvvec.shl"(%{{.*}}, %{{.*}}) <{shift_bits = 3 : i32}>
  %5 = orvvec.shl %u, 3, %m : <ui8> -> <ui8>
  return
}

// Both register spellings read as the same type; the short one is printed.
// CHECK-LABEL: func.func @register_spellings
func.func @register_spellings(%f: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // CHECK: orvvec.abs %{{.*}}, %{{.*}} : <f16>{{$}}
  %0 = orvvec.abs %f, %m : !orvvec.vreg<f16>
  // CHECK: orvvec.select %{{.*}}, %{{.*}}, %{{.*}} : <f16>{{$}}
  %1 = orvvec.select %0, %f, %m : <f16>
  return
}

// Result names; the printer makes repeated names unique.
// CHECK-LABEL: func.func @result_names
func.func @result_names(%a: !orvvec.vreg<i16>, %m: !orvvec.mask) {
  // CHECK: %low, %high = orvvec.intlv
  %0:2 = orvvec.intlv %a, %a : <i16>, <i16> -> <i16>, <i16>
  // CHECK: %result0, %result1 = orvvec.deintlv
  %1:2 = orvvec.deintlv %0#0, %0#1 : <i16>, <i16> -> <i16>, <i16>
  // CHECK: %dst0, %dst1 = orvvec.mull
  %2:2 = orvvec.mull %a, %a, %m : <i16>, <i16> -> <i16>, <i16>
  // CHECK: %carry, %dst = orvvec.addc
  // CHECK: %carry_0, %dst_1 = orvvec.subc %{{.*}}, %{{.*}}, %carry, %{{.*}} :
  %3:2 = orvvec.addc %a, %a, %m : <i16>, <i16> -> !orvvec.mask, <i16>
  %4:2 = orvvec.subc %a, %a, %3#0, %m : <i16>, <i16> -> !orvvec.mask, <i16>
  return
}

// What the element rules accept: the interleave has free types, the
// rounding operations take bf16, and the 64-bit rule lets these through.
// CHECK-LABEL: func.func @accepted_element_types
func.func @accepted_element_types(%b: !orvvec.vreg<bf16>, %i: !orvvec.vreg<i32>, %s: !orvvec.vreg<si64>, %u: !orvvec.vreg<ui64>, %l: !orvvec.vreg<i64>, %buf: memref<64xi64>, %off: index, %m: !orvvec.mask) {
  // CHECK: orvvec.intlv %{{.*}}, %{{.*}} : <bf16>, <i32> -> <i32>, <bf16>
  %0:2 = orvvec.intlv %b, %i : <bf16>, <i32> -> <i32>, <bf16>
  // CHECK: orvvec.floor %{{.*}}, %{{.*}} : <bf16>
  %1 = orvvec.floor %b, %m : <bf16>
  // CHECK: orvvec.shl %{{.*}}, 63, %{{.*}} : <ui64> -> <ui64>
  %2 = orvvec.shl %u, 63, %m : <ui64> -> <ui64>
  // CHECK: orvvec.cast %{{.*}}, %{{.*}} : <si64> -> <f32>
  %3 = orvvec.cast %s, %m : <si64> -> <f32>
  // CHECK: orvvec.cast %{{.*}}, %{{.*}} : <i32> -> <i64>
  %4 = orvvec.cast %i, %m : <i32> -> <i64>
  // CHECK: orvvec.cmp_eq %{{.*}}, %{{.*}}, %{{.*}} : <i64>, <i64> -> !orvvec.mask
  %5 = orvvec.cmp_eq %l, %l, %m : <i64>, <i64> -> !orvvec.mask
  // CHECK: orvvec.gather_datablock %{{.*}}[%{{.*}}], %{{.*}} : memref<64xi64>, <i64> -> <i64>
  %6 = orvvec.gather_datablock %buf[%off], %l : memref<64xi64>, <i64> -> <i64>
  // CHECK: orvvec.reinterpret %{{.*}} : <ui64> -> <i32>
  %7 = orvvec.reinterpret %u : <ui64> -> <i32>
  // CHECK: orvvec.and %{{.*}}, %{{.*}}, %{{.*}} : <i32>, <bf16> -> <i8>
  %8 = orvvec.and %i, %b, %m : <i32>, <bf16> -> <i8>
  return
}

// Unused pure operations and gathers (reads only) are erased; the scatter
// and the two-address forms, which declare no effects, stay.
// CANON-LABEL: func.func @unused_results
// CANON-NOT: orvvec.madd %
// CANON-NOT: orvvec.gather
// CANON-NOT: orvvec.cast
// CANON: orvvec.madd_two_address
// CANON-NEXT: orvvec.mula_two_address
// CANON-NEXT: orvvec.axpy_two_address
// CANON-NEXT: orvvec.scatter
// CANON-NEXT: return
func.func @unused_results(%f: !orvvec.vreg<f32>, %i: !orvvec.vreg<i32>, %s: f32, %buf: memref<256xf32>, %off: index, %m: !orvvec.mask) {
  %0 = orvvec.madd %f, %f, %f, %m : <f32>
  %1 = orvvec.madd_two_address %f, %f, %f, %m : <f32>
  %2 = orvvec.mula_two_address %f, %f, %f, %m : <f32>
  %3 = orvvec.axpy_two_address %f, %f, %s, %m : <f32>, f32
  %4 = orvvec.gather %buf[%off], %i, %m : memref<256xf32>, <i32>, !orvvec.mask -> <f32>
  %5 = orvvec.gather_datablock %buf[%off], %i : memref<256xf32>, <i32> -> <f32>
  %6 = orvvec.cast %f, %m : <f32> -> <f16>
  orvvec.scatter %buf[%off], %f, %i, %m : memref<256xf32>, <f32>, <i32>, !orvvec.mask
  return
}
