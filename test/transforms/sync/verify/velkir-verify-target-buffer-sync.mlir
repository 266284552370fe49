// RUN: velkir-opt %s --split-input-file --verify-diagnostics --velkir-verify-target-buffer-sync | FileCheck %s
// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(test-velkir-capture-target-sync,velkir-verify-target-buffer-sync)' | FileCheck %s --check-prefix=CAPTURED
// RUN: not velkir-opt %s --split-input-file --pass-pipeline='builtin.module(test-velkir-capture-target-sync,func.func(cse),velkir-verify-target-buffer-sync)' 2>&1 | FileCheck %s --check-prefix=DROPPED
// RUN: not velkir-opt %s --split-input-file --pass-pipeline='builtin.module(test-velkir-capture-target-sync,canonicalize,velkir-verify-target-buffer-sync)' 2>&1 | FileCheck %s --check-prefix=DROPPED
// RUN: not velkir-opt %s --split-input-file --pass-pipeline='builtin.module(test-velkir-capture-target-sync,velkir-verify-target-buffer-sync,velkir-verify-target-buffer-sync)' 2>&1 | FileCheck %s --check-prefix=TWICE

// Without a marked function nothing is compared and nothing changes, with
// or without a snapshot; markers found in the IR stay.
// CHECK-LABEL: func.func @plain
// CHECK: orvvec.sync_all {velkir.buffer.target_event = 4 : i64}
// CAPTURED-LABEL: func.func @plain
// CAPTURED: orvvec.sync_all {velkir.buffer.target_event = 4 : i64}
func.func @plain() {
  orvvec.sync_all {velkir.buffer.target_event = 4 : i64}
  return
}

// -----

// A marked function needs the snapshot this pipeline captured: markers in
// the IR are no proof. A marked declaration takes part in no comparison, so
// a captured snapshot verifies and the markers leave the module. A pass that
// does not keep the snapshot in between, a function pipeline included,
// drops it, and so does the first verification for a second one.
// CAPTURED-LABEL: func.func private @d
// CAPTURED: func.func @other
// CAPTURED-NEXT: orvvec.sync_all{{$}}
// DROPPED: error: target Buffer verification requires the source lowering analysis in this pass pipeline; copied IR attributes are not a proof
// TWICE: error: target Buffer verification requires the source lowering analysis in this pass pipeline; copied IR attributes are not a proof
// expected-error @+1 {{target Buffer verification requires the source lowering analysis in this pass pipeline; copied IR attributes are not a proof}}
module {
  func.func private @d() attributes {velkir.buffer.auto_sync}
  func.func @other() {
    orvvec.sync_all {velkir.buffer.target_storage = 2 : i64}
    return
  }
}

// -----

// A captured kernel that the passes in between left alone verifies, and the
// markers leave it; a pass that does not keep the snapshot (a function
// pipeline, or any other module pass) leaves nothing to verify against.
// CAPTURED-LABEL: func.func @kernel
// CAPTURED-NOT: velkir.buffer.target
// CAPTURED: return
// TWICE: error: target Buffer verification requires the source lowering analysis in this pass pipeline; copied IR attributes are not a proof
// DROPPED: error: target Buffer verification requires the source lowering analysis in this pass pipeline; copied IR attributes are not a proof
// expected-error @+1 {{target Buffer verification requires the source lowering analysis in this pass pipeline; copied IR attributes are not a proof}}
module {
  func.func @kernel(%gm: memref<256xf16>, %a: i32, %l: i64) attributes {velkir.buffer.auto_sync} {
    %c0 = arith.constant 0 : index
    %ub = memref.alloc() : memref<256xf16, 1>
    orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
    orvvec.sync_pipe mte2
    return
  }
}
