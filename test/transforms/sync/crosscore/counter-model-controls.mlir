// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-controls.table | FileCheck %s

// Mixed kernels whose handoffs are right today, compiled by the default
// pipeline and run by the counter model for %d in {0, 1} and %n in
// {0, 1, 4} (Inputs/counter_model_table.py): each compiles and every row
// runs to the end with balanced counters and no stale read. The road's
// mixed kernel is run in counter-model.mlir.

// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_handoff: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel guarded_pipeline: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel interleaved_handoffs: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel conditional_handoff: acceptable (runs)
// CHECK-NOT: NOT acceptable
