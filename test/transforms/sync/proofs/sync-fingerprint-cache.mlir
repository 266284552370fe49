// The passes of the synchronization chain take the fingerprint the pass
// manager caches for a function instead of printing the function again, and
// the cache never outlives a change. The probe reports what is cached; with
// poison=true it replaces the cached fingerprint by a wrong one, so a pass
// that trusts the cache refuses the function it would otherwise accept.

// The cache is taken: after the stamping pass and the verification pass the
// fingerprint and its coverage proof are cached, and the poisoned
// fingerprint makes the next function pass refuse.
// RUN: not velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync,test-velkir-sync-snapshot-cache,velkir-verify-buffer-sync,test-velkir-sync-snapshot-cache{poison=true},velkir-allocate-buffer-ids))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=TAKEN
// TAKEN: remark: cached fingerprint [[FP:[0-9A-F]{64}]], coverage proven
// TAKEN: remark: cached fingerprint [[FP]], coverage proven
// TAKEN: error: Buffer synchronization coverage is missing or stale after an IR change

// Without the poison the same pipeline passes.
// RUN: velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync,velkir-verify-buffer-sync,velkir-allocate-buffer-ids))' -o /dev/null 2>&1 | FileCheck %s --allow-empty --check-prefix=CLEAN
// CLEAN-NOT: error

// A module pass records what it checked and preserves it for the next one:
// both the function passes after it and the lowering trust it.
// RUN: not velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync),velkir-allocate-local-events,test-velkir-sync-snapshot-cache{poison=true},func.func(velkir-allocate-buffer-ids))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=MODULE
// RUN: not velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync),velkir-allocate-local-events,test-velkir-sync-snapshot-cache{poison=true},convert-velkir-to-orv)' -o /dev/null 2>&1 | FileCheck %s --check-prefix=MODULE
// MODULE: remark: cached fingerprint {{[0-9A-F]+}}, coverage proven
// MODULE: error: Buffer synchronization coverage is missing or stale after an IR change

// A change between two passes drops the cached fingerprint, whether a
// function pass or a module pass makes it (here CSE merges the two
// constants): the next pass prints the function and finds the stored
// fingerprint stale.
// RUN: not velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync,test-velkir-sync-snapshot-cache,cse,test-velkir-sync-snapshot-cache,velkir-allocate-buffer-ids))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=CHANGED
// CHANGED: remark: cached fingerprint
// CHANGED: remark: no cached fingerprint
// CHANGED: error: Buffer synchronization coverage is missing or stale after an IR change
// RUN: not velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync),velkir-allocate-local-events,test-velkir-sync-snapshot-cache,cse,test-velkir-sync-snapshot-cache,func.func(velkir-allocate-sync-ids))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=CHANGED

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

func.func @kernel(%l: !lay, %x: !gm) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  %twin = arith.constant 0 : i32
  %u = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  velkir.dma_gm2ub %u, %x l2_cache_ctl %z : !ub, !gm
  velkir.dma_ub2gm %x, %u l2_cache_ctl %twin : !gm, !ub
  return
}
