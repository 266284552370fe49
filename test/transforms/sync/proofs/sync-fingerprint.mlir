// RUN: velkir-opt %s --split-input-file --test-velkir-sync-snapshot --mlir-print-op-on-diagnostic=false -o /dev/null 2>&1 | FileCheck %s

// The fingerprint ignores the function's own fingerprint attribute and sees
// every other attribute.

// CHECK: remark: snapshot [[BASE:[0-9A-F]{64}]], launch none
func.func @k() {
  return
}

// -----

// CHECK: remark: snapshot [[BASE]], launch none
func.func @k() attributes {velkir.buffer.sync_snapshot = "X"} {
  return
}

// -----

// The digest sits between "snapshot " and ", launch": it is not [[BASE]].
// CHECK: remark: snapshot
// CHECK-NOT: [[BASE]]
// CHECK-SAME: , launch none
func.func @k() attributes {velkir.buffer.sync_analyzed} {
  return
}

// -----

// Launch bounds: the smallest and largest constant block count; no bounds
// once anything but a launch names the function, or a count is not a
// constant in 1..2147483647.

// CHECK: remark: snapshot [[LAUNCHED:[0-9A-F]{64}]], launch 8:16
func.func @k() {
  return
}
func.func @host() {
  %c8 = arith.constant 8 : i64
  %c16 = arith.constant 16 : i32
  %e16 = arith.extsi %c16 : i32 to i64
  velkir.kernel_launch @k(%e16) []
  velkir.kernel_launch @k(%c8) []
  return
}

// -----

// The same function without the suffix has another fingerprint.
// CHECK: remark: snapshot
// CHECK-NOT: [[LAUNCHED]]
// CHECK-SAME: , launch none
func.func @k() {
  return
}
func.func @host() {
  %c8 = arith.constant 8 : i64
  %c16 = arith.constant 16 : i64
  velkir.kernel_launch @k(%c8) []
  velkir.kernel_launch @k(%c16) []
  func.call @k() : () -> ()
  return
}

// -----

// CHECK: remark: snapshot [[DIGEST:[0-9A-F]{64}]], launch 2147483647:2147483647
// CHECK: remark: snapshot [[DIGEST:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[DIGEST:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[DIGEST:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[DIGEST:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[DIGEST:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[DIGEST:[0-9A-F]{64}]], launch none
func.func @max_count() {
  return
}
func.func @zero_count() {
  return
}
func.func @negative_count() {
  return
}
func.func @too_large_count() {
  return
}
func.func @referenced() attributes {test.ref = @referenced} {
  return
}
func.func @dynamic(%n: i64) {
  velkir.kernel_launch @dynamic(%n) [%n] : i64
  return
}
func.func @host() {
  %max = arith.constant 2147483647 : i64
  %zero = arith.constant 0 : i64
  %neg = arith.constant -1 : i64
  %big = arith.constant 2147483648 : i64
  velkir.kernel_launch @max_count(%max) []
  velkir.kernel_launch @zero_count(%zero) []
  velkir.kernel_launch @negative_count(%neg) []
  velkir.kernel_launch @too_large_count(%big) []
  velkir.kernel_launch @referenced(%max) []
  return
}
