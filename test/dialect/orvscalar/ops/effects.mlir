// RUN: velkir-opt %s -cse | FileCheck %s --check-prefix=CSE
// RUN: velkir-opt %s -canonicalize | FileCheck %s --check-prefix=CANON

// Pure queries merge; queries without declared effects do not.
// CSE-LABEL: func.func @queries
// CSE-COUNT-1: orvscalar.get_core_id
// CSE-NOT: orvscalar.get_core_id
// CSE-COUNT-2: orvscalar.get_system_cycle
// CSE-NOT: orvscalar.get_system_cycle
func.func @queries() -> (i64, i64, i64, i64) {
  %0 = orvscalar.get_core_id
  %1 = orvscalar.get_core_id
  %2 = orvscalar.get_system_cycle
  %3 = orvscalar.get_system_cycle
  return %0, %1, %2, %3 : i64, i64, i64, i64
}

// Unused pure operations go; operations without declared effects stay, and
// nothing folds.
// CANON-LABEL: func.func @dead
// CANON-NOT: orvscalar.popc
// CANON-NOT: orvscalar.get_block_idx
// CANON: orvscalar.dcci_entire_out
// CANON: orvscalar.cube_busy_wait
// CANON: orvscalar.try_wait
// CANON: orvscalar.get_status
// CANON: orvscalar.atomic_add
// CANON: %[[C:.*]] = orvscalar.popc %{{.*}} : i32 -> i32
// CANON: return %[[C]]
func.func @dead(%flag: memref<8xi32>, %i: index, %v: i32, %p: !orvscalar.scalar_ptr<gm, i32>) -> i32 {
  %c = arith.constant 7 : i32
  %0 = orvscalar.popc %v : i32 -> i32
  %1 = orvscalar.get_block_idx
  orvscalar.dcci_entire_out
  orvscalar.cube_busy_wait %flag[%i], %v : memref<8xi32>, i32
  %2 = orvscalar.try_wait %flag[%i], %v : memref<8xi32>, i32
  %3 = orvscalar.get_status
  %4 = orvscalar.atomic_add %p, %v : <gm, i32>, i32 -> i32
  %5 = orvscalar.popc %c : i32 -> i32
  return %5 : i32
}
