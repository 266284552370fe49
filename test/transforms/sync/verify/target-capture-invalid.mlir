// RUN: not velkir-opt %s --test-velkir-capture-target-sync --mlir-print-ir-after-failure 2>&1 | FileCheck %s

// A kernel whose effects cannot be modelled fails the capture after the
// kernels before it were stamped; the kernels after it are not visited.
// CHECK: error: target Buffer access has no declared instruction effects
// CHECK-LABEL: func.func @stamped
// CHECK: orvvec.sync_pipe v {velkir.buffer.target_event = 1 : i64}
// CHECK-LABEL: func.func @unmodelled
// CHECK-NOT: velkir.buffer.target
// CHECK-LABEL: func.func @after
// CHECK-NEXT: orvvec.sync_pipe v{{$}}
func.func @stamped() attributes {velkir.buffer.auto_sync} {
  orvvec.sync_pipe v
  return
}
func.func @unmodelled(%ub: memref<256xf16, 1>, %x: f16) attributes {velkir.buffer.auto_sync} {
  %c0 = arith.constant 0 : index
  orvvec.sync_pipe v
  memref.store %x, %ub[%c0] : memref<256xf16, 1>
  return
}
func.func @after() attributes {velkir.buffer.auto_sync} {
  orvvec.sync_pipe v
  return
}
