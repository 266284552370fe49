// RUN: velkir-opt %s --split-input-file --verify-diagnostics --velkir-allocate-sync-ids | FileCheck %s

// Without logical counters the resource boundaries are erased, at any
// depth, and nothing else changes.
// CHECK-LABEL: func.func @no_counter
// CHECK-NOT: velkir.resource_boundary
// CHECK: scf.if
// CHECK-NEXT: orvvec.sync_pipe v
// CHECK-NOT: velkir.resource_boundary
func.func @no_counter(%c: i1) {
  velkir.resource_boundary
  scf.if %c {
    velkir.resource_boundary {reset_sync_id = false}
    orvvec.sync_pipe v
  }
  return
}

// -----

// A logical counter needs the sync ID assignment, refused for now.
// expected-error @+1 {{sync ID assignment for logical cross-core counters is not implemented yet; this function cannot pass this step}}
func.func @counter() {
  %s = velkir.sync_resource
  velkir.resource_boundary
  return
}

// -----

// The fingerprint gate: a marked function without a current fingerprint.
// expected-error @+1 {{Buffer synchronization coverage is missing or stale after an IR change}}
func.func @stale() attributes {velkir.buffer.auto_sync} {
  return
}
