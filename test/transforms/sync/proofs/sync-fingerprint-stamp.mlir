// RUN: velkir-opt %s --test-velkir-sync-snapshot=stamp=true --test-velkir-sync-snapshot --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s

// Stamping needs velkir.buffer.auto_sync, whatever its value; a function
// without it keeps what it had. The stamp is the function's fingerprint, and
// stamping does not change it.

// CHECK: remark: snapshot [[MARKED:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[FALSE:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[PLAIN:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[MARKED]], launch none
// CHECK: remark: snapshot [[FALSE]], launch none
// CHECK: remark: snapshot [[PLAIN]], launch none
// CHECK: func.func @marked() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "[[MARKED]]"}
// CHECK: func.func @marked_false() attributes {velkir.buffer.auto_sync = false, velkir.buffer.sync_snapshot = "[[FALSE]]"}
// CHECK: func.func @plain() attributes {velkir.buffer.sync_snapshot = "OLD"}
func.func @marked() attributes {velkir.buffer.auto_sync} {
  return
}
func.func @marked_false() attributes {velkir.buffer.auto_sync = false} {
  return
}
func.func @plain() attributes {velkir.buffer.sync_snapshot = "OLD"} {
  return
}
