// RUN: not velkir-opt %s --pass-pipeline='builtin.module(velkir-allocate-local-events,func.func(velkir-allocate-buffer-ids,velkir-allocate-sync-ids),velkir-verify-target-buffer-sync)' --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s --check-prefix=STALE
// RUN: not velkir-opt %s --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},velkir-allocate-local-events,func.func(velkir-allocate-buffer-ids,velkir-allocate-sync-ids),velkir-verify-target-buffer-sync)' --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s --check-prefix=FRESH

// The same kernel marked for automatic synchronization. Without a
// fingerprint the first pass refuses it as stale; with a fresh one the
// coverage proof runs and refuses the VF, whose storage effects were never
// summarized, and the IR is not printed.

// STALE: error: Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering
// STALE-NOT: error:

// FRESH-NOT: stale
// FRESH: error: Buffer verifier requires complete VF storage effects
// FRESH-NOT: error:
// passes and the target verification unchanged.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @vadd(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.buffer.auto_sync, velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %u0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %a1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %a1 : <ub, f32>
  %u1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %a2 = arith.constant 512 : i64
  %p2 = velkir.make_pointer %a2 : <ub, f32>
  %u2 = velkir.make_memref %p2, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
  ^bb0(%va: !ub, %vb: !ub, %vc: !ub):
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  return
}
