// RUN: velkir-opt %s --canonicalize | FileCheck %s

// Unused pure queries go; the cycle counter and the status words declare no
// effects, so they may touch anything and stay.

// CHECK-LABEL: func.func @unused_queries
func.func @unused_queries() {
  // CHECK-NOT: velkir.get_block_idx
  // CHECK-NOT: velkir.is_aic
  // CHECK: velkir.get_system_cycle
  // CHECK-NEXT: velkir.get_status
  // CHECK-NEXT: velkir.get_squeeze_status
  // CHECK-NEXT: return
  %0 = velkir.get_block_idx
  %1 = velkir.is_aic
  %2 = velkir.get_system_cycle
  %3 = velkir.get_status
  %4 = velkir.get_squeeze_status
  return
}
