// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Named float math, generic math carrying the function name, and `nan`.

// CHECK-LABEL: func.func @named_unary
func.func @named_unary(%a: f32, %b: f16, %c: bf16, %d: f64) {
  // CHECK-NEXT: orvsimt.abs %{{.*}} : f32
  %0 = orvsimt.abs %a : f32
  // CHECK-NEXT: orvsimt.ceil %{{.*}} : f16
  %1 = orvsimt.ceil %b : f16
  // CHECK-NEXT: orvsimt.cos %{{.*}} : bf16
  %2 = orvsimt.cos %c : bf16
  // CHECK-NEXT: orvsimt.exp %{{.*}} : f64
  %3 = orvsimt.exp %d : f64
  // CHECK-NEXT: orvsimt.exp10 %{{.*}} : f32
  %4 = orvsimt.exp10 %a : f32
  // CHECK-NEXT: orvsimt.exp2 %{{.*}} : f16
  %5 = orvsimt.exp2 %b : f16
  // CHECK-NEXT: orvsimt.floor %{{.*}} : bf16
  %6 = orvsimt.floor %c : bf16
  // CHECK-NEXT: orvsimt.log %{{.*}} : f64
  %7 = orvsimt.log %d : f64
  // CHECK-NEXT: orvsimt.log10 %{{.*}} : f32
  %8 = orvsimt.log10 %a : f32
  // CHECK-NEXT: orvsimt.log2 %{{.*}} : f16
  %9 = orvsimt.log2 %b : f16
  // CHECK-NEXT: orvsimt.rsqrt %{{.*}} : bf16
  %10 = orvsimt.rsqrt %c : bf16
  // CHECK-NEXT: orvsimt.sin %{{.*}} : f64
  %11 = orvsimt.sin %d : f64
  // CHECK-NEXT: orvsimt.sqrt %{{.*}} : f32
  %12 = orvsimt.sqrt %a : f32
  // CHECK-NEXT: orvsimt.tan %{{.*}} : f16
  %13 = orvsimt.tan %b : f16
  // CHECK-NEXT: orvsimt.tanh %{{.*}} : bf16
  %14 = orvsimt.tanh %c : bf16
  // CHECK-NEXT: orvsimt.trunc %{{.*}} : f64
  %15 = orvsimt.trunc %d : f64
  return
}

// CHECK-LABEL: func.func @named_binary
func.func @named_binary(%a: f32, %b: f16, %c: bf16, %d: f64) {
  // CHECK-NEXT: orvsimt.atan2 %{{.*}}, %{{.*}} : f32
  %0 = orvsimt.atan2 %a, %a : f32
  // CHECK-NEXT: orvsimt.fmax %{{.*}}, %{{.*}} : f16
  %1 = orvsimt.fmax %b, %b : f16
  // CHECK-NEXT: orvsimt.fmin %{{.*}}, %{{.*}} : bf16
  %2 = orvsimt.fmin %c, %c : bf16
  // CHECK-NEXT: orvsimt.fmod %{{.*}}, %{{.*}} : f64
  %3 = orvsimt.fmod %d, %d : f64
  // CHECK-NEXT: orvsimt.pow %{{.*}}, %{{.*}} : f32
  %4 = orvsimt.pow %a, %a : f32
  return
}

// CHECK-LABEL: func.func @generic_math
func.func @generic_math(%x: f32, %y: f32, %z: f32, %i: i32, %h: !orvsimt.simt_vector<"half2">) {
  // CHECK-NEXT: orvsimt.math_unary %{{.*}}, "<function>" : f32 -> f32
  // CHECK-NEXT: orvsimt.math_unary %{{.*}}, "h2exp" {note} : !orvsimt.simt_vector<"half2"> -> !orvsimt.simt_vector<"half2">
  // CHECK-NEXT: orvsimt.math_binary %{{.*}}, %{{.*}}, "<function>" : f32, f32 -> f32
  // CHECK-NEXT: orvsimt.math_ternary %{{.*}}, %{{.*}}, %{{.*}}, "<function>" : f32, f32, f32 -> f32
  // CHECK-NEXT: orvsimt.math_binary %{{.*}}, %{{.*}}, "with \22quote\22" : f32, i32 -> i32
  // CHECK-NEXT: "orvsimt.math_quaternary"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}) <{function = "fma4"}> : (f32, f32, f32, f32) -> f32
  // CHECK-NEXT: "orvsimt.math_multi"(%{{.*}}, %{{.*}}) <{function = "sincosf"}> : (f32, i32) -> (f32, f32)
  // CHECK-NEXT: "orvsimt.math_multi"() <{function = "nothing"}> : () -> ()
  // CHECK-NEXT: "orvsimt.nan"() <{tag = ""}> : () -> f32
  %0 = orvsimt.math_unary %x, "<function>" : f32 -> f32
  %1 = orvsimt.math_unary %h, "h2exp" {note} : !orvsimt.simt_vector<"half2"> -> !orvsimt.simt_vector<"half2">
  %2 = orvsimt.math_binary %x, %y, "<function>" : f32, f32 -> f32
  %3 = orvsimt.math_ternary %x, %y, %z, "<function>" : f32, f32, f32 -> f32
  %4 = orvsimt.math_binary %x, %i, "with \"quote\"" : f32, i32 -> i32
  %5 = "orvsimt.math_quaternary"(%x, %y, %z, %x) <{function = "fma4"}> : (f32, f32, f32, f32) -> f32
  %6:2 = "orvsimt.math_multi"(%x, %i) <{function = "sincosf"}> : (f32, i32) -> (f32, f32)
  "orvsimt.math_multi"() <{function = "nothing"}> : () -> ()
  %7 = "orvsimt.nan"() <{tag = ""}> : () -> f32
  return
}
