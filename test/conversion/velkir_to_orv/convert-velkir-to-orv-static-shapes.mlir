// RUN: not velkir-opt %s --convert-velkir-to-orv 2>&1 | FileCheck %s

// Two dynamic UB arguments: both are reported at the function, then the
// kernel fails before any rewrite (nothing else is reported).

// CHECK-COUNT-2: static-shapes.mlir:[[@LINE+4]]:1: error: VELKIR to OrvVec lowering requires statically shaped tensors; dynamic dimensions are not supported
// CHECK-NOT:     error:

!dyn = !velkir.tensor<<ub, f16>, <<(-1, 16)>, <(16, 1)>>, <<(-1, 16)>, <(16, 1)>>, identity>
func.func @dynamic_ub(%a: !dyn, %b: !dyn) attributes {velkir.device} {
  return
}
