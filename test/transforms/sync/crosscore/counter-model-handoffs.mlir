// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-handoffs.table | FileCheck %s
// RUN: env VELKIR_PIPELINE_OPT=%S/Inputs/crashing-opt.sh %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-handoffs.table | FileCheck %s --check-prefix=CRASH
//
// The handoffs that used to deadlock or read a stale tile: the
// table (Inputs/counter-model-handoffs.table) is compiled by the default
// pipeline and run by the counter model for %d in {0, 1} and %n in
// {0, 1, 4}. Each kernel must compile and run every row to the end, or be
// refused with a diagnostic; the two marked `compile` (the pipelined store
// whose last version is never read, and the store carried around the loop
// under %d) must compile.

// CHECK-NOT: NOT acceptable
// CHECK: kernel pipelined_unread_last: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel carried_conditional_store: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel store_copy_store: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel unread_first_store: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel while_conditional_store: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel nested_conditional_store: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel condition_on_iv: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel vector_to_cube_conditional: acceptable
// CHECK-NOT: NOT acceptable
// CHECK: kernel two_subblock_write: acceptable
// CHECK-NOT: NOT acceptable

// A pipeline that crashes after a diagnostic refuses nothing.
// CRASH-NOT: kernel {{.*}}: acceptable
// CRASH: kernel unread_first_store: NOT acceptable (crashed)
// CRASH-NOT: kernel {{.*}}: acceptable
