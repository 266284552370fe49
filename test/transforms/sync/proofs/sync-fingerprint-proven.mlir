// A coverage proof is kept beside the fingerprint of the function it was made
// on, past the pass adaptors that drop the analysis cache: a later pass that
// finds the function printing as it did when proven takes the proof instead
// of running it again, and a function changed since is proved again.

// Counted without threading. The automatic synchronization proves the
// kernel (1 run); the module pass after the function pipeline finds it
// unchanged (still 1); the Buffer ID allocation rewrites its declarations
// and proves the result (2); the lowering finds that unchanged (still 2).
// RUN: velkir-opt %s --mlir-disable-threading --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory,velkir-auto-buffer-sync,velkir-verify-buffer-sync),test-velkir-sync-snapshot-cache{runs=true},velkir-allocate-local-events,test-velkir-sync-snapshot-cache{runs=true},func.func(velkir-allocate-buffer-ids,velkir-allocate-sync-ids),test-velkir-sync-snapshot-cache{runs=true},convert-velkir-to-orv,test-velkir-sync-snapshot-cache{runs=true})' -o /dev/null 2>&1 | FileCheck %s --check-prefix=ONCE
// ONCE-NOT: error
// ONCE: remark: coverage runs 1
// ONCE-NOT: error
// ONCE: remark: coverage runs 1
// ONCE-NOT: error
// ONCE: remark: coverage runs 2
// ONCE-NOT: error
// ONCE: remark: coverage runs 2
// ONCE-NOT: error

// A change after the proof, stamped with a current but unproven
// fingerprint (the last lock scope erased): the next pass, whether a module
// pass or a function pass, proves the function again and refuses it, with
// threading on or off.
// RUN: not velkir-opt %s --mlir-disable-threading --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory,velkir-auto-buffer-sync),test-velkir-sync-snapshot-cache{runs=true drop-sync=2},velkir-allocate-local-events)' -o /dev/null 2>&1 | FileCheck %s --check-prefix=CHANGED
// RUN: not velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory,velkir-auto-buffer-sync),test-velkir-sync-snapshot-cache{drop-sync=2},func.func(velkir-allocate-buffer-ids))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=CHANGED
// RUN: not velkir-opt %s --mlir-print-op-on-diagnostic=false --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory,velkir-auto-buffer-sync),velkir-allocate-local-events,test-velkir-sync-snapshot-cache{drop-sync=2},convert-velkir-to-orv)' -o /dev/null 2>&1 | FileCheck %s --check-prefix=CHANGED
// CHANGED: error: uncovered Buffer access
// CHANGED-NOT: Buffer synchronization coverage is missing or stale

// The same pipelines without the change pass.
// RUN: velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory,velkir-auto-buffer-sync),velkir-allocate-local-events,func.func(velkir-allocate-buffer-ids),convert-velkir-to-orv)' -o /dev/null

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>

func.func @kernel(%l: !lay, %x: !gm) attributes {velkir.device} {
  %z = arith.constant 0 : i32
  %u = "velkir.onchip_alloc"(%l) : (!lay) -> !ub
  velkir.dma_gm2ub %u, %x l2_cache_ctl %z : !ub, !gm
  velkir.dma_ub2gm %x, %u l2_cache_ctl %z : !gm, !ub
  return
}
