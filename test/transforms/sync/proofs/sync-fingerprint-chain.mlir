// The synchronization chain's fingerprint has no launch bounds: a function
// pass checks the stamp of a launched kernel without any module table, and
// the stamp is not the digest taken with the kernel's bounds.
// RUN: velkir-opt %s --test-velkir-sync-snapshot=stamp=true --mlir-print-op-on-diagnostic=false -o %t.mlir 2> %t.remarks
// RUN: velkir-opt %t.mlir --pass-pipeline='builtin.module(func.func(velkir-allocate-sync-ids))' -o %t.out 2>&1
// RUN: cat %t.remarks %t.out | FileCheck %s

// CHECK: remark: snapshot [[LAUNCHED:[0-9A-F]{64}]], launch 8:16
// CHECK-NOT: error
// CHECK: func.func private @k() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot =
// CHECK-NOT: [[LAUNCHED]]
// CHECK-SAME: }
func.func private @k() attributes {velkir.buffer.auto_sync}
func.func @host() {
  %c8 = arith.constant 8 : i64
  %c16 = arith.constant 16 : i64
  velkir.kernel_launch @k(%c8) []
  velkir.kernel_launch @k(%c16) []
  return
}
