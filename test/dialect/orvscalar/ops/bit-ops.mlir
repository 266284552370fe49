// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Custom forms of the bit operations and of float2int32.

// CHECK-LABEL: func.func @bit_ops
func.func @bit_ops(%x: i32, %n: i32, %w: i64) {
  // CHECK: orvscalar.popc %{{.*}} : i32 -> i32
  %0 = orvscalar.popc %x : i32 -> i32
  // CHECK: orvscalar.clz %{{.*}} : i64 -> i64
  %1 = orvscalar.clz %w : i64 -> i64
  // CHECK: orvscalar.zero_bits_cnt %{{.*}} : i32 -> i32
  %2 = orvscalar.zero_bits_cnt %x : i32 -> i32
  // CHECK: orvscalar.ffs %{{.*}} : i32 -> i32
  %3 = orvscalar.ffs %x : i32 -> i32
  // CHECK: orvscalar.ffz %{{.*}} : i32 -> i32
  %4 = orvscalar.ffz %x : i32 -> i32
  // CHECK: orvscalar.sflbits %{{.*}} : i64 -> i32
  %5 = orvscalar.sflbits %w : i64 -> i32
  // CHECK: orvscalar.set_nthbit %{{.*}}, %{{.*}} : i32, i32 -> i32
  %6 = orvscalar.set_nthbit %x, %n : i32, i32 -> i32
  // CHECK: orvscalar.clear_nthbit %{{.*}}, %{{.*}} : i64, i32 -> i64
  %7 = orvscalar.clear_nthbit %w, %n : i64, i32 -> i64
  return
}

// All eight rounding keywords print back; a quoted value reads the same.
// CHECK-LABEL: func.func @float2int32
func.func @float2int32(%f: f32, %h: f16) {
  // CHECK: orvscalar.float2int32 %{{.*}}, na : f32 -> i32
  %0 = orvscalar.float2int32 %f, na : f32 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, rn : f32 -> i32
  %1 = orvscalar.float2int32 %f, rn : f32 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, rna : f32 -> i32
  %2 = orvscalar.float2int32 %f, rna : f32 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, rd : f32 -> i32
  %3 = orvscalar.float2int32 %f, rd : f32 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, ru : f32 -> i32
  %4 = orvscalar.float2int32 %f, ru : f32 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, rz : f32 -> i32
  %5 = orvscalar.float2int32 %f, rz : f32 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, ro : f16 -> i32
  %6 = orvscalar.float2int32 %h, ro : f16 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, rh : f32 -> i32
  %7 = orvscalar.float2int32 %f, rh : f32 -> i32
  // CHECK: orvscalar.float2int32 %{{.*}}, rz {tag} : f32 -> i32
  %8 = orvscalar.float2int32 %f, "rz" {tag} : f32 -> i32
  return
}
