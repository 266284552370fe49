// Passes declared but not built yet: each fails at its anchor operation
// with a not-implemented error instead of leaving the IR unprocessed.
//
// RUN: not velkir-opt %s -pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync))' 2>&1 \
// RUN:   | FileCheck %s --check-prefix=FUNC -DPASS=velkir-auto-buffer-sync

// FUNC: placeholder-passes.mlir:[[@LINE+2]]:3: error: pass [[PASS]] is not implemented
module {
  func.func @kernel() {
    return
  }
}
