// RUN: split-file %s %t
// The fixtures carry generated locks as the automatic synchronization leaves
// them; each is fingerprinted first in the same pipeline.
//
// Coalescing: the first release and the second acquire go, the completion
// on the scopes' PIPE stays, and the new fingerprint is the function's own.
// RUN: velkir-opt %t/coalesce.mlir --mlir-print-op-on-diagnostic=false \
// RUN:   -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-optimize-buffer-sync),test-velkir-sync-snapshot)' 2>&1 \
// RUN:   | FileCheck %s --check-prefix=COALESCE
// RUN: velkir-opt %t/rewrites.mlir \
// RUN:   -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-optimize-buffer-sync))' 2>/dev/null \
// RUN:   | FileCheck %s --check-prefix=REWRITE
//
// Functions with nothing to rewrite leave the pass as they came, print for
// print: fingerprint, unmarked function and marked declaration included.
// RUN: velkir-opt %t/unchanged.mlir -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true})' -o %t/stamped.mlir 2>/dev/null
// RUN: velkir-opt %t/stamped.mlir -pass-pipeline='builtin.module(func.func(velkir-optimize-buffer-sync))' -o %t/optimized.mlir
// RUN: diff %t/stamped.mlir %t/optimized.mlir
//
// At most 32 completions are tried per function and run; later ones stay.
// RUN: %python %S/Inputs/completion-loops.py 33 \
// RUN:   | velkir-opt -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},func.func(velkir-optimize-buffer-sync))' 2>/dev/null \
// RUN:   | FileCheck %s --check-prefix=BUDGET
//
// A function edited after fingerprinting is refused before any rewrite.
// RUN: velkir-opt %t/coalesce.mlir -pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true})' 2>/dev/null \
// RUN:   | sed -e 's/arith.constant 7 : index/arith.constant 8 : index/' > %t/edited.mlir
// RUN: not velkir-opt %t/edited.mlir --mlir-print-ir-after-failure --mlir-print-op-on-diagnostic=false \
// RUN:   -pass-pipeline='builtin.module(test-velkir-sync-snapshot,func.func(velkir-optimize-buffer-sync))' 2>&1 \
// RUN:   | FileCheck %s --check-prefix=STALE

// COALESCE:      remark: snapshot
// COALESCE:      remark: snapshot [[NEW:[0-9A-F]{64}]]
// COALESCE:      func.func @k({{.*}}velkir.buffer.sync_snapshot = "[[NEW]]"
// COALESCE:        orvvec.get_buf mte3, %[[R:[0-9]+]], 0 {velkir.buffer.generated_sync}
// COALESCE-NEXT:   velkir.dma_ub2gm
// COALESCE-NEXT:   arith.constant 7 : index
// COALESCE-NEXT:   orvvec.sync_pipe mte3 {velkir.buffer.generated_completion}
// COALESCE-NEXT:   velkir.dma_ub2gm
// COALESCE-NEXT:   orvvec.release_buf mte3, %[[R]], 0 {velkir.buffer.generated_sync}
// COALESCE-NEXT:   return

// Three groups of two nested scopes collapse into one: the acquires of the
// first, the releases of the third.
// REWRITE-LABEL: func.func @three_nested_groups
// REWRITE:         orvvec.get_buf mte3, %[[A:[0-9]+]], 0
// REWRITE-NEXT:    orvvec.get_buf mte3, %[[B:[0-9]+]], 0
// REWRITE-NOT:     _buf
// REWRITE:         orvvec.release_buf mte3, %[[B]], 0
// REWRITE-NEXT:    orvvec.release_buf mte3, %[[A]], 0
// REWRITE-NEXT:    return

// A scope forming the body of a loop that surely runs leaves it.
// REWRITE-LABEL: func.func @loop(
// REWRITE:         orvvec.get_buf mte3
// REWRITE-NEXT:    scf.for
// REWRITE-NEXT:      velkir.dma_ub2gm
// REWRITE-NEXT:    }
// REWRITE-NEXT:    orvvec.release_buf mte3
// REWRITE-NEXT:    return

// The completion at the start of the body follows the scope out of the
// loop, as coverage still verifies without it inside.
// REWRITE-LABEL: func.func @loop_completion
// REWRITE:         orvvec.get_buf mte2
// REWRITE-NEXT:    orvvec.sync_pipe mte2 {velkir.buffer.generated_completion}
// REWRITE-NEXT:    scf.for
// REWRITE-NEXT:      velkir.dma_gm2ub
// REWRITE-NEXT:    }
// REWRITE-NEXT:    orvvec.release_buf mte2
// REWRITE-NEXT:    return

// BUDGET-COUNT-32: {{^    }}orvvec.sync_pipe mte2 {velkir.buffer.generated_completion}
// BUDGET-NOT:      sync_pipe
// BUDGET:          {{^      }}orvvec.sync_pipe mte2 {velkir.buffer.generated_completion}
// BUDGET-NOT:      sync_pipe

// STALE:     error: Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering
// STALE:     IR Dump After OptimizeBufferSyncPass Failed
// STALE:     func.func @k(
// STALE:       orvvec.release_buf mte3
// STALE-NEXT:  arith.constant 8 : index
// STALE-NEXT:  orvvec.sync_pipe mte3
// STALE-NEXT:  orvvec.get_buf mte3

//--- coalesce.mlir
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

//--- rewrites.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @three_nested_groups(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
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
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  velkir.dma_ub2gm %g, %bb l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  velkir.dma_ub2gm %g, %bb l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  %c1 = arith.constant 1 : index
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  velkir.dma_ub2gm %g, %bb l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  return
}

func.func @loop(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
    velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
    orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  }
  return
}

func.func @loop_completion(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.sync_pipe mte2 {velkir.buffer.generated_completion}
    orvvec.get_buf mte2, %ra, 0 {velkir.buffer.generated_sync}
    velkir.dma_gm2ub %ba, %g l2_cache_ctl %c : !ub, !gm
    orvvec.release_buf mte2, %ra, 0 {velkir.buffer.generated_sync}
  }
  return
}

//--- unchanged.mlir
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A completion on another PIPE keeps the scopes apart.
func.func @other_pipe_completion(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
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
  orvvec.sync_pipe mte2 {velkir.buffer.generated_completion}
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  return
}

// A loop that may run zero times keeps its scope.
func.func @loop_maybe_empty(%g: !gm, %n: index) attributes {velkir.device, velkir.buffer.auto_sync} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %k0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %k0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %ra = velkir.buffer_resource %t0 : !ub
  %ba = velkir.make_buf %t0, %ra {velkir.buffer.logical} : !ub
  %c = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %n step %c1 {
    orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
    velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
    orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  }
  return
}

// Releases in acquire order form no group.
func.func @releases_out_of_order(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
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
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  velkir.dma_ub2gm %g, %bb l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  velkir.dma_ub2gm %g, %bb l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.release_buf mte3, %rb, 0 {velkir.buffer.generated_sync}
  return
}

// A scope around side-effect-free operations alone is no group; neither
// is one whose acquire was not generated.
func.func @transparent_body(%g: !gm) attributes {velkir.device, velkir.buffer.auto_sync} {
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
  %c9 = arith.constant 9 : index
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  orvvec.get_buf mte3, %ra, 0
  velkir.dma_ub2gm %g, %ba l2_cache_ctl %c : !gm, !ub
  orvvec.release_buf mte3, %ra, 0 {velkir.buffer.generated_sync}
  return
}

// Functions without automatic synchronization are not looked at.
func.func @unmarked(%g: !gm) attributes {velkir.device} {
  %c = arith.constant 0 : i64
  orvvec.get_buf mte3, %c, 0
  return
}

// A marked declaration with a fresh fingerprint passes as it is.
func.func private @declaration(!gm) attributes {velkir.buffer.auto_sync}
