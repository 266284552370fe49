// RUN: velkir-opt %s --canonicalize | FileCheck %s
// RUN: velkir-opt %s --loop-invariant-code-motion | FileCheck %s --check-prefix=LICM

// Unused pure scalar operations are erased; operations with effects stay,
// and so do the whole-cache operations, which declare no effects at all.

// CHECK-LABEL: func.func @dead
func.func @dead(%x: ui64, %i: i64, %f: f32, %q: !velkir.ptr<gm, i32>, %w: i32, %g: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  %0 = velkir.scalar_popc %x : ui64 -> i64
  %1 = velkir.scalar_set_nthbit %x, %i : ui64, i64 -> ui64
  %2 = velkir.scalar_float2int32 %f, rn : f32 -> i32
  %3 = velkir.scalar_ptr %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)> -> <gm, i32>
  // CHECK-NOT: velkir.scalar_popc
  // CHECK-NOT: velkir.scalar_set_nthbit
  // CHECK-NOT: velkir.scalar_float2int32
  // CHECK-NOT: velkir.scalar_ptr
  // CHECK: velkir.scalar_atomic_add
  %4 = velkir.scalar_atomic_add %q, %w : <gm, i32>, i32 -> i32
  // CHECK-NEXT: velkir.dcci_single
  velkir.dcci_single %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  // CHECK-NEXT: velkir.dcci_entire_atomic
  velkir.dcci_entire_atomic
  // CHECK-NEXT: velkir.dcci_entire_out {tag}
  velkir.dcci_entire_out {tag}
  // CHECK-NEXT: velkir.dci
  velkir.dci
  // CHECK-NEXT: return
  return
}

// The pure operations leave a loop when their operands do; the atomics stay.

// LICM-LABEL: func.func @hoisted
func.func @hoisted(%x: ui64, %i: i64, %g: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>, %w: i32) {
  %lb = arith.constant 0 : index
  %ub = arith.constant 4 : index
  %st = arith.constant 1 : index
  // LICM: velkir.scalar_popc
  // LICM-NEXT: velkir.scalar_clear_nthbit
  // LICM-NEXT: velkir.scalar_ptr
  // LICM-NEXT: scf.for
  // LICM-NEXT: velkir.scalar_atomic_add
  scf.for %iv = %lb to %ub step %st {
    %0 = velkir.scalar_popc %x : ui64 -> i64
    %1 = velkir.scalar_clear_nthbit %x, %0 : ui64, i64 -> ui64
    %p = velkir.scalar_ptr %g, %c : <<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)> -> <gm, i32>
    %2 = velkir.scalar_atomic_add %p, %w : <gm, i32>, i32 -> i32
  }
  return
}
