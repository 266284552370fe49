// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-verifier.table | FileCheck %s
// RUN: %python %S/Inputs/merged_branches_table.py 300 > %t.table
// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %t.table | FileCheck %s --check-prefix=MERGED

// Kernels the last passes of the pipeline used to refuse although their
// plans are right (Inputs/counter-model-verifier.table): branches the
// mixed-kernel split merges or folds, judged by the target verification by
// their conditions, and loops whose reads follow a write of an earlier
// iteration on every path, judged by the initialization check per
// iteration. Each must compile through the default pipeline and run every
// row (%d in {0, 1}, %n in {0, 1, 4}) to the end in the counter model.

// CHECK-NOT: NOT acceptable
// CHECK: kernel conditional_second_store: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel conditional_store_and_copy: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel folded_dead_arm: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel even_odd: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel even_odd_while: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel even_odd_bitmask: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel parity_ping_pong: acceptable (runs)
// CHECK-NOT: NOT acceptable

// Two merged branches of 300 copy-outs each (Inputs/merged_branches_table.py):
// the events of the else arm are compared with those of the then arm once
// per condition, not once per pair, so the comparison stays within its
// budget.
// MERGED-NOT: NOT acceptable
// MERGED: kernel merged_branches: acceptable (runs)
