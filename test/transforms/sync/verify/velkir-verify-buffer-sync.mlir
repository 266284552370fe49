// RUN: velkir-opt %s --pass-pipeline='builtin.module(test-velkir-sync-snapshot,func.func(velkir-verify-buffer-sync))' --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s
// Without the test pass the stamps are the same: the plain runs' output is
// checked after the digests the test pass reports.
// RUN: velkir-opt %s --pass-pipeline='builtin.module(test-velkir-sync-snapshot)' --mlir-print-op-on-diagnostic=false -o /dev/null 2> %t.digests
// RUN: velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -o %t.plain.mlir
// RUN: cat %t.digests %t.plain.mlir | FileCheck %s
// RUN: velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' --mlir-disable-threading -o %t.serial.mlir
// RUN: cat %t.digests %t.serial.mlir | FileCheck %s

// velkir-verify-buffer-sync proves the Buffer synchronization of every
// function marked velkir.buffer.auto_sync and stamps the proven function
// with its fingerprint (replacing a stale one); an unmarked function is
// left alone. The stamp needs no launch bounds: it equals the digest the
// snapshot test pass reports, whether or not that pass cached the module's
// launch table first. Verification records no reasons.

// CHECK: remark: snapshot [[KERNEL:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot {{([0-9A-F]{64})}}, launch none
// CHECK: remark: snapshot [[K:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[PROVEN:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[FLAG:[0-9A-F]{64}]], launch none
// CHECK: remark: snapshot [[DECL:[0-9A-F]{64}]], launch none

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: {{^}} func.func @kernel() {
// CHECK-NEXT: return
func.func @kernel() {
  return
}

// An unmarked function is not verified, however wrong its order.
// CHECK-LABEL: {{^}} func.func @unmarked_unordered(%arg0
// CHECK-NOT: attributes
// CHECK: velkir.dma_gm2ub
func.func @unmarked_unordered(%u: !ub, %g: !gm) {
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A stale stamp is replaced.
// CHECK-LABEL: {{^}} func.func @k() attributes
// CHECK-SAME: {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "[[K]]"}
func.func @k() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "X"} {
  return
}

// CHECK-NOT: sync_reasons
// CHECK-LABEL: {{^}} func.func @proven(%arg0
// CHECK-SAME: velkir.buffer.sync_snapshot = "[[PROVEN]]"
func.func @proven(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync} {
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

// The unit-flag protocol covers the accumulator; planning would record a
// reason on both operations, verification records none.
// CHECK-LABEL: {{^}} func.func @unit_flag(%arg0
// CHECK-SAME: velkir.buffer.sync_snapshot = "[[FLAG]]"
// CHECK-NOT: sync_reasons
// CHECK: return
func.func @unit_flag(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc) attributes {velkir.buffer.auto_sync} {
  %z = arith.constant 0 : i32
  %three = arith.constant 3 : i32
  velkir.matmul %c, %a, %b {unit_flag = 2 : i32} : !l0c, !l0a, !l0b
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %three : !gmc, !l0c
  return
}

// A marked declaration has nothing to verify and is stamped.
// CHECK: func.func private @declaration() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "[[DECL]]"}
func.func private @declaration() attributes {velkir.buffer.auto_sync}
