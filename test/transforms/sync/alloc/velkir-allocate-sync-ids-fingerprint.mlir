// RUN: velkir-opt %s --test-velkir-sync-snapshot=stamp=true -o %t.stamped.mlir 2>/dev/null
// RUN: velkir-opt %t.stamped.mlir --pass-pipeline='builtin.module(func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids))' -o %t.mlir
// RUN: velkir-opt %t.mlir --test-velkir-sync-snapshot -o /dev/null 2> %t.remarks
// RUN: cat %t.mlir %t.remarks | FileCheck %s

// A synchronized kernel with two Buffer declarations and one cross-core
// handoff (the cube serves sub-block 0, whose vector side runs under a
// guard on the sub-block id) passes both allocations: the declarations and
// the counter become constants, the counter is primed and drained for both
// sub-blocks, the coverage still verifies on the rewritten function, and
// the fingerprint the last pass stamps is the one the function now has.

// CHECK-LABEL: func.func @mixed
// CHECK-SAME: velkir.buffer.sync_snapshot = "[[STAMP:[0-9A-F]{64}]]"
// CHECK-NEXT: %[[ID:.*]] = arith.constant 0 : i64
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[ID]]
// CHECK-NOT: velkir.buffer_resource
// CHECK-NOT: velkir.sync_resource
// CHECK-NOT: velkir.resource_boundary
// CHECK: orvvec.sync_intra_arrive mte3, %[[ID]]{{$}}
// CHECK-NEXT: }
// CHECK-NEXT: %[[C16:.*]] = arith.constant 16 : i64
// CHECK-NEXT: %[[SECOND:.*]] = arith.addi %[[ID]], %[[C16]] : i64
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[ID]]{{$}}
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[SECOND]]{{$}}
// CHECK-NEXT: return
// CHECK: remark: snapshot [[STAMP]], launch none

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0cc = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @mixed(%a: !gm, %b: !gm, %u: !ubc, %c: !l0cc, %g: !gmc, %z: i32) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_analyzed} {
  %shape = velkir.make_shape() : <(64)>
  %stride = velkir.make_stride() : <(1)>
  %layout = velkir.make_layout %shape, %stride : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %c0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %c0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %layout : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
  %c256 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %c256 : <ub, f32>
  %t1 = velkir.make_memref %p1, %layout : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
  %k = velkir.sync_resource
  orvvec.get_buf mte2, %r0, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %b0, %a l2_cache_ctl %z : !ub, !gm
  orvvec.release_buf mte2, %r0, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %r0, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %b, %b0 l2_cache_ctl %z : !gm, !ub
  orvvec.release_buf mte3, %r0, 0 {velkir.buffer.generated_sync}
  velkir.resource_boundary
  orvvec.get_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %b1, %a l2_cache_ctl %z : !ub, !gm
  orvvec.release_buf mte2, %r1, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %r1, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %b, %b1 l2_cache_ctl %z : !gm, !ub
  orvvec.release_buf mte3, %r1, 0 {velkir.buffer.generated_sync}
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.role = "wait_free", velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ubc, !l0cc
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.role = "signal_ready", velkir.sync.banks = 1 : i32}
  %sb = velkir.get_subblock_id
  %first = arith.cmpi eq, %sb, %c0 : i64
  scf.if %first {
    orvvec.sync_intra_wait mte3, %k {velkir.sync.role = "wait_ready"}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gmc, !ubc
    orvvec.sync_intra_arrive mte3, %k {velkir.sync.role = "signal_free"}
  }
  return
}
