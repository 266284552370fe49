// RUN: split-file %s %t
// The fixtures carry generated locks as the automatic synchronization leaves
// them; each is fingerprinted first in the same pipeline. Failed trials
// show no diagnostic.
// RUN: velkir-opt %t/removed.mlir --mlir-print-op-on-diagnostic=false \
// RUN:   -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-eliminate-buffer-sync),test-velkir-sync-snapshot)' 2>&1 \
// RUN:   | FileCheck %s --implicit-check-not=error
//
// Functions with nothing to remove leave the pass as they came, print for
// print: fingerprint, unmarked function and marked declaration included.
// RUN: velkir-opt %t/unchanged.mlir -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true})' -o %t/stamped.mlir 2>/dev/null
// RUN: velkir-opt %t/stamped.mlir -pass-pipeline='builtin.module(func.func(velkir-eliminate-buffer-sync))' -o %t/eliminated.mlir
// RUN: diff %t/stamped.mlir %t/eliminated.mlir
//
// A function edited after fingerprinting is refused before any removal.
// RUN: velkir-opt %t/stale.mlir -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true})' 2>/dev/null \
// RUN:   | sed -e 's/arith.constant 7 : index/arith.constant 8 : index/' > %t/edited.mlir
// RUN: not velkir-opt %t/edited.mlir --mlir-print-ir-after-failure --mlir-print-op-on-diagnostic=false \
// RUN:   -pass-pipeline='builtin.module(test-velkir-sync-snapshot,func.func(velkir-eliminate-buffer-sync))' 2>&1 \
// RUN:   | FileCheck %s --check-prefix=STALE

// The remarks of the second snapshot, in function order.
// CHECK:      remark: snapshot
// CHECK:      remark: snapshot
// CHECK:      remark: snapshot [[K:[0-9A-F]{64}]]
// CHECK:      remark: snapshot [[RETRY:[0-9A-F]{64}]]

// Of two scopes around the same VF, the first in the model goes; the other
// then has no alternative and stays.
// CHECK-LABEL: func.func @k(%arg0
// CHECK-SAME:      velkir.buffer.sync_snapshot = "[[K]]"
// CHECK:         %[[RA:[0-9]+]] = velkir.buffer_resource
// CHECK:         %[[RB:[0-9]+]] = velkir.buffer_resource
// CHECK:         orvvec.get_buf v, %[[RB]], 0
// CHECK-NEXT:    velkir.vf
// CHECK:         } {velkir.vf_arg_effects
// CHECK-NEXT:    orvvec.release_buf v, %[[RB]], 0
// CHECK-NEXT:    return

// The first batch {V on %ra, V on %rc} fails, VF1's read of %ba after the
// MTE2 write losing its cover: it is put back and tried again without the
// %ra candidate, which removes %rc. The next sweep removes %rb.
// CHECK-LABEL: func.func @retry(%arg0
// CHECK-SAME:      velkir.buffer.sync_snapshot = "[[RETRY]]"
// CHECK:         %[[A:[0-9]+]] = velkir.buffer_resource
// CHECK:         velkir.buffer_resource
// CHECK:         velkir.buffer_resource
// CHECK:         %[[D:[0-9]+]] = velkir.buffer_resource
// CHECK:         orvvec.get_buf mte2, %[[A]], 0
// CHECK-NEXT:    velkir.dma_gm2ub
// CHECK-NEXT:    orvvec.release_buf mte2, %[[A]], 0
// CHECK-NEXT:    orvvec.get_buf v, %[[A]], 0
// CHECK-NEXT:    velkir.vf
// CHECK:         } {velkir.vf_arg_effects
// CHECK-NEXT:    orvvec.release_buf v, %[[A]], 0
// CHECK-NEXT:    orvvec.get_buf v, %[[D]], 0
// CHECK-NEXT:    velkir.vf
// CHECK:         } {velkir.vf_arg_effects
// CHECK-NEXT:    orvvec.release_buf v, %[[D]], 0
// CHECK-NEXT:    return

// STALE:     error: Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering
// STALE:     IR Dump After EliminateBufferSyncPass Failed
// STALE:     func.func @k(
// STALE:       orvvec.release_buf mte3
// STALE-NEXT:  arith.constant 8 : index
// STALE-NEXT:  orvvec.sync_pipe mte3
// STALE-NEXT:  orvvec.get_buf mte3

//--- removed.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @k(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %k1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %k1 : <ub, f32>
  %t1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rb = velkir.buffer_resource %t1 : !ub
  %bb = velkir.make_buf %t1, %rb {velkir.buffer.logical} : !ub
  orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %rb, 0 {velkir.buffer.generated_sync}
  velkir.vf(%ba, %bb : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8]}
  orvvec.release_buf v, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  return
}

func.func @retry(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %k1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %k1 : <ub, f32>
  %t1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rb = velkir.buffer_resource %t1 : !ub
  %bb = velkir.make_buf %t1, %rb {velkir.buffer.logical} : !ub
  %k2 = arith.constant 512 : i64
  %p2 = velkir.make_pointer %k2 : <ub, f32>
  %t2 = velkir.make_memref %p2, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rc = velkir.buffer_resource %t2 : !ub
  %bc = velkir.make_buf %t2, %rc {velkir.buffer.logical} : !ub
  %k3 = arith.constant 768 : i64
  %p3 = velkir.make_pointer %k3 : <ub, f32>
  %t3 = velkir.make_memref %p3, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rd = velkir.buffer_resource %t3 : !ub
  %bd = velkir.make_buf %t3, %rd {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  orvvec.get_buf mte2, %ra, 0 {velkir.buffer.generated_sync}
  velkir.dma_gm2ub %ba, %g l2_cache_ctl %c : !ub, !gm
  orvvec.release_buf mte2, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %rb, 0 {velkir.buffer.generated_sync}
  velkir.vf(%ba, %bb : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8]}
  orvvec.release_buf v, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %rc, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %rd, 0 {velkir.buffer.generated_sync}
  velkir.vf(%bc, %bd : !ub, !ub) {
  ^bb0(%a: !ub, %b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8]}
  orvvec.release_buf v, %rd, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %rc, 0 {velkir.buffer.generated_sync}
  return
}

//--- unchanged.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Scopes inside a loop are never proposed.
func.func @in_loop(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %k1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %k1 : <ub, f32>
  %t1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rb = velkir.buffer_resource %t1 : !ub
  %bb = velkir.make_buf %t1, %rb {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf v, %rb, 0 {velkir.buffer.generated_sync}
    velkir.vf(%ba, %bb : !ub, !ub) {
    ^bb0(%x: !ub, %y: !ub):
      velkir.vf_yield
    } {velkir.vf_arg_effects = [1 : i8, 1 : i8]}
    orvvec.release_buf v, %rb, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  }
  return
}

// Nor is a scope outside loops over a Buffer a loop also accesses.
func.func @loop_accessed(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %k1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %k1 : <ub, f32>
  %t1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rb = velkir.buffer_resource %t1 : !ub
  %bb = velkir.make_buf %t1, %rb {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %rb, 0 {velkir.buffer.generated_sync}
  velkir.vf(%ba, %bb : !ub, !ub) {
  ^bb0(%x: !ub, %y: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8]}
  orvvec.release_buf v, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
    orvvec.get_buf v, %rb, 0 {velkir.buffer.generated_sync}
    velkir.vf(%ba, %bb : !ub, !ub) {
    ^bb0(%x: !ub, %y: !ub):
      velkir.vf_yield
    } {velkir.vf_arg_effects = [1 : i8, 1 : i8]}
    orvvec.release_buf v, %rb, 0 {velkir.buffer.generated_sync}
    orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  }
  return
}

// A guarded scope is no alternative, so the unconditional one around it
// stays; the guarded one is never proposed itself.
func.func @guarded(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %k1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %k1 : <ub, f32>
  %t1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rb = velkir.buffer_resource %t1 : !ub
  %bb = velkir.make_buf %t1, %rb {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  %id = arith.constant 0 : i64
  %ne = arith.cmpi ne, %ra, %rb : i64
  orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
  scf.if %ne {
    orvvec.get_buf v, %rb, 0 {velkir.buffer.generated_sync}
  }
  velkir.vf(%ba, %bb : !ub, !ub) {
  ^bb0(%x: !ub, %y: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8, 1 : i8]}
  scf.if %ne {
    orvvec.release_buf v, %rb, 0 {velkir.buffer.generated_sync}
  }
  orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  return
}

// Scopes around operations without a PIPE are never proposed.
func.func @no_pipe_ops(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %k1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %k1 : <ub, f32>
  %t1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %rb = velkir.buffer_resource %t1 : !ub
  %bb = velkir.make_buf %t1, %rb {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf v, %rb, 0 {velkir.buffer.generated_sync}
  %c9 = arith.constant 9 : index
  orvvec.release_buf v, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  return
}

// A lone scope has no alternative.
func.func @lone(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  orvvec.get_buf v, %ra, 0 {velkir.buffer.generated_sync}
  velkir.vf(%ba : !ub) {
  ^bb0(%x: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  orvvec.release_buf v, %ra, 0 {velkir.buffer.generated_sync}
  return
}

func.func @unmarked(%g: !gm) attributes {velkir.device} {
  %c = arith.constant 0 : i64
  orvvec.get_buf mte3, %c, 0
  return
}

func.func private @declaration(!gm) attributes {velkir.buffer.auto_sync}

//--- stale.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @k(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  %c7 = arith.constant 7 : index
  orvvec.sync_pipe mte3 {velkir.buffer.generated_completion}
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  return
}
