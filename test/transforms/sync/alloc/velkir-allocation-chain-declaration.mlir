// RUN: velkir-opt %s --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},velkir-allocate-local-events,func.func(velkir-allocate-buffer-ids,velkir-allocate-sync-ids),test-velkir-sync-snapshot)' 2>&1 | FileCheck %s
// RUN: velkir-opt %s --test-velkir-sync-snapshot=stamp=true 2>/dev/null | velkir-opt --pass-pipeline='builtin.module(func.func(velkir-allocate-buffer-ids))' 2>&1 | FileCheck %s --check-prefix=NOTABLE

// A marked declaration has no body to prove: with a fresh fingerprint it
// passes the three allocation passes, and its fingerprint stays the one
// stamped.

// CHECK: remark: snapshot [[D:[0-9A-F]{64}]]
// CHECK: remark: snapshot [[D]]
// CHECK: func.func private @d() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "[[D]]"}

// The chain's fingerprint has no launch bounds: a function pass alone in a
// pipeline, with no module table cached, accepts a current fingerprint.
// NOTABLE-NOT: error
// NOTABLE: func.func private @d() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "{{[0-9A-F]+}}"}
func.func private @d() attributes {velkir.buffer.auto_sync}
