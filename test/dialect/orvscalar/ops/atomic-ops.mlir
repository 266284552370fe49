// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Custom forms of the scalar atomics; the pointer prints stripped and reads
// in either form.

// CHECK-LABEL: func.func @atomics
func.func @atomics(%p: !orvscalar.scalar_ptr<gm, i32>, %v: i32, %q: !orvscalar.scalar_ptr<gm, f32>, %f: f32) {
  // CHECK: orvscalar.atomic_add %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %0 = orvscalar.atomic_add %p, %v : <gm, i32>, i32 -> i32
  // A pointer written in full prints stripped.
  // CHECK: orvscalar.atomic_sub %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %1 = orvscalar.atomic_sub %p, %v : !orvscalar.scalar_ptr<gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_exch %{{.*}}, %{{.*}} : <gm, f32>, f32 -> f32
  %2 = orvscalar.atomic_exch %q, %f : <gm, f32>, f32 -> f32
  // CHECK: orvscalar.atomic_max %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %3 = orvscalar.atomic_max %p, %v : <gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_min %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %4 = orvscalar.atomic_min %p, %v : <gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_and %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %5 = orvscalar.atomic_and %p, %v : <gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_or %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %6 = orvscalar.atomic_or %p, %v : <gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_xor %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %7 = orvscalar.atomic_xor %p, %v : <gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_inc %{{.*}}, %{{.*}} : <gm, i32>, i32 -> i32
  %8 = orvscalar.atomic_inc %p, %v : <gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_dec %{{.*}}, %{{.*}} {tag} : <gm, i32>, i32 -> i32
  %9 = orvscalar.atomic_dec %p, %v {tag} : <gm, i32>, i32 -> i32
  // CHECK: orvscalar.atomic_cas %{{.*}}, %{{.*}}, %{{.*}} : <gm, i32>, i32, i32 -> i32
  %10 = orvscalar.atomic_cas %p, %v, %v : <gm, i32>, i32, i32 -> i32
  return
}
