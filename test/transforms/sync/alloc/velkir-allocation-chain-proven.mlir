// RUN: velkir-opt %s --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},velkir-allocate-local-events,func.func(velkir-allocate-buffer-ids,velkir-allocate-sync-ids))' --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s

// A kernel marked for automatic synchronization whose DMA is completed by
// an event before the vector read: with a fresh fingerprint every
// allocation pass proves it (before and after its work), and the kernel
// leaves with the fingerprint it came with.

// CHECK: remark: snapshot [[FP:[0-9A-F]{64}]], launch none
// CHECK: {{^}}  func.func @proven_kernel(
// CHECK-SAME: velkir.buffer.sync_snapshot = "[[FP]]"

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @proven_kernel(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, velkir.device} {
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  orvvec.sync_notify {dst_pipe = 2 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  orvvec.sync_wait {dst_pipe = 2 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}
