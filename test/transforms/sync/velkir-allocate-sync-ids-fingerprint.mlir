// RUN: velkir-opt %s --test-velkir-sync-snapshot=stamp=true -o %t.stamped.mlir 2>/dev/null
// RUN: velkir-opt %t.stamped.mlir --pass-pipeline='builtin.module(func.func(velkir-allocate-sync-ids))' -o %t.mlir
// RUN: velkir-opt %t.mlir --test-velkir-sync-snapshot -o /dev/null 2> %t.remarks
// RUN: cat %t.mlir %t.remarks | FileCheck %s

// A synchronized kernel with one cross-core handoff: the counter becomes
// its ID, primed and drained, the coverage still verifies on the rewritten
// function, and the new fingerprint is the one the function now has.

// CHECK-LABEL: func.func @handoff
// CHECK-SAME: velkir.buffer.sync_snapshot = "[[STAMP:[0-9A-F]{64}]]"
// CHECK-NEXT: %[[ID:.*]] = arith.constant 0 : i64
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[ID]]
// CHECK-NOT: velkir.sync_resource
// CHECK-NOT: velkir.resource_boundary
// CHECK: orvcube.sync_intra_wait fixpipe, %[[ID]]{{$}}
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe
// CHECK-NEXT: return
// CHECK: remark: snapshot [[STAMP]], launch none

!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0cc = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @handoff(%u: !ubc, %c: !l0cc, %g: !gmc, %z: i32) attributes {velkir.buffer.auto_sync} {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ubc, !l0cc
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  orvvec.sync_intra_wait mte3, %k {velkir.sync.role = "wait_ready"}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gmc, !ubc
  orvvec.sync_intra_arrive mte3, %k {velkir.sync.role = "signal_free"}
  velkir.resource_boundary
  return
}
