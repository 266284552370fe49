// RUN: velkir-opt %s --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// Vector functions lower by their mode: none (or an unknown spelling) to an
// open `orvvec.vf` keeping unroll and the user markers, "simt" to an
// `orvsimt.vf` whose thread count is a 64-bit attribute whatever integer
// type the velkir attribute had. No module needs orvsimt operations up
// front for the SIMT form to be built.

// CHECK-LABEL: sym_name = "forms"
// CHECK:       "orvvec.vf"() <{unroll = 4 : i64}> ({
// CHECK-NEXT:    "orvvec.vf_yield"()
// CHECK-NEXT:  }) {velkir.user_vf} : () -> ()
// CHECK-NEXT:  "orvsimt.vf"() <{threads = 128 : i64}> ({
// CHECK-NEXT:    "orvsimt.vf_yield"()
// CHECK-NEXT:  }) : () -> ()
// CHECK-NEXT:  "orvsimt.vf"() <{threads = 64 : i64}> ({
// CHECK-NEXT:    "orvsimt.vf_yield"()
// CHECK-NEXT:  }) : () -> ()
// CHECK-NEXT:  "orvvec.vf"() <{unroll = 1 : i64}> ({
// CHECK-NEXT:    "orvvec.vf_yield"()
// CHECK-NEXT:  }) : () -> ()
// CHECK-NOT:   velkir.vf_mode
// CHECK:       "func.return"
func.func @forms() attributes {velkir.device} {
  velkir.vf {
  } {unroll = 4 : i64, velkir.user_vf}
  velkir.vf {
  } {velkir.vf_mode = "simt", velkir.vf_threads = 128 : i64, velkir.user_vf}
  velkir.vf {
  } {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i32}
  velkir.vf {
  } {velkir.vf_mode = "SIMD"}
  return
}

// The core-information set rewrites one to one, host functions included.

// CHECK-LABEL: sym_name = "core"
// CHECK:       ^bb0(%[[F:.*]]: f32, %[[X:.*]]: ui64, %[[I:.*]]: i64):
// CHECK-NEXT:    %[[R0:.*]] = "orvscalar.float2int32"(%[[F]]) <{rounding = 3 : i32}> : (f32) -> i32
// CHECK-NEXT:    %[[R1:.*]] = "orvscalar.set_nthbit"(%[[X]], %[[I]]) : (ui64, i64) -> ui64
// CHECK-NEXT:    %[[R2:.*]] = "orvscalar.get_subblock_id"() : () -> i64
// CHECK-NEXT:    "orvscalar.dci"() : () -> ()
// CHECK-NEXT:    "func.return"(%[[R0]], %[[R1]], %[[R2]])
func.func @core(%f: f32, %x: ui64, %i: i64) -> (i32, ui64, i64) {
  %0 = velkir.scalar_float2int32 %f, ru : f32 -> i32
  %1 = velkir.scalar_set_nthbit %x, %i : ui64, i64 -> ui64
  %2 = velkir.get_subblock_id
  velkir.dci
  return %0, %1, %2 : i32, ui64, i64
}
