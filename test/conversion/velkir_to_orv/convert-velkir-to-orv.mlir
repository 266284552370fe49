// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv | FileCheck %s
// The snapshot captured by the lowering is found by the target verification
// run after it in the same pipeline.
// RUN: velkir-opt %s --split-input-file \
// RUN:   --pass-pipeline='builtin.module(convert-velkir-to-orv,velkir-verify-target-buffer-sync)' \
// RUN:   | FileCheck %s

// An unmarked kernel of GM and scalar arguments lowers: the arithmetic
// stays, a returned assumption is gone (its uses take its operand), and the
// unused placeholder of the GM argument does not survive the pattern run.

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @scalar_kernel
// CHECK-SAME:    (%[[G:.*]]: !velkir.tensor<{{.*}}>, %[[N:.*]]: i32) -> i32
// CHECK:         %[[C1:.*]] = arith.constant 1 : i32
// CHECK-NEXT:    %[[S:.*]] = arith.addi %[[N]], %[[C1]] : i32
// CHECK-NEXT:    return %[[S]] : i32
// CHECK-NOT:   velkir.assume_positive
func.func @scalar_kernel(%g: !gm, %n: i32) -> i32 attributes {velkir.device} {
  %c1 = arith.constant 1 : i32
  %s = arith.addi %n, %c1 : i32
  %p = velkir.assume_positive %s : i32
  return %p : i32
}

// -----

// A module without functions passes every step.
// CHECK-LABEL: module
// CHECK-NOT:   func.func
module {
}

// -----

// A marked declaration with a fresh fingerprint is proved again (a
// declaration has nothing to cover): it loses the fingerprint and is marked
// verified; it is not lowered.
// CHECK-LABEL: func.func private @declared
// CHECK-SAME:    velkir.buffer.sync_verified
// CHECK-NOT:     velkir.buffer.sync_snapshot
func.func private @declared() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "9FF07C2F41071E72BAE15808D7DBDFA2254E44EFF9DCDBC50A5327DD6F036A3F"}
