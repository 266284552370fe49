// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-coverage.table | FileCheck %s --implicit-check-not=uncovered

// Mixed kernels whose plans used to leave a cross-core access without a
// handoff, refused by the coverage proof as "uncovered cross-core Buffer
// access" (Inputs/counter-model-coverage.table): a read or a write that
// may follow no write of the other core on some path, a read of the store
// before a loop that may not store again, a loop that may run no
// iteration, loops whose branches follow the parity of the induction
// variable, a read and a loop of reads in a loop, code under contradicting
// branches, a handoff around a loop after a loop of both cores, and a
// version whose handoff around its branches would have enclosed the other
// core's store. Each must compile through the default pipeline and run
// every row (%d in {0, 1}, %n in {0, 1, 4}) to the end in the counter
// model, every read after the write last before it. What cannot be
// planned is refused by the planner, with a reason.

// CHECK-NOT: NOT acceptable
// CHECK-COUNT-6: row @cond_store_copy {{.*}}: ok
// CHECK: kernel cond_store_copy: acceptable (runs)
// CHECK-COUNT-6: row @else_store_copy {{.*}}: ok
// CHECK: kernel else_store_copy: acceptable (runs)
// CHECK-COUNT-6: row @cond_fill_store {{.*}}: ok
// CHECK: kernel cond_fill_store: acceptable (runs)
// CHECK-COUNT-6: row @cond_store_fill {{.*}}: ok
// CHECK: kernel cond_store_fill: acceptable (runs)
// CHECK-COUNT-6: row @copy_or_store {{.*}}: ok
// CHECK: kernel copy_or_store: acceptable (runs)
// CHECK-COUNT-6: row @loop_store_copy {{.*}}: ok
// CHECK: kernel loop_store_copy: acceptable (runs)
// CHECK-COUNT-6: row @pipelined_then_store {{.*}}: ok
// CHECK: kernel pipelined_then_store: acceptable (runs)
// CHECK-COUNT-6: row @store_loop_cond_store_copy {{.*}}: ok
// CHECK: kernel store_loop_cond_store_copy: acceptable (runs)
// CHECK-COUNT-6: row @store_loop_cond_copy_store {{.*}}: ok
// CHECK: kernel store_loop_cond_copy_store: acceptable (runs)
// CHECK-COUNT-6: row @copy_loop_under_branch {{.*}}: ok
// CHECK: kernel copy_loop_under_branch: acceptable (runs)
// CHECK-COUNT-6: row @cross_even_odd {{.*}}: ok
// CHECK: kernel cross_even_odd: acceptable (runs)
// CHECK-COUNT-6: row @even_store_every_copy {{.*}}: ok
// CHECK: kernel even_store_every_copy: acceptable (runs)
// CHECK-COUNT-6: row @even_copy_every_store {{.*}}: ok
// CHECK: kernel even_copy_every_store: acceptable (runs)
// CHECK-COUNT-6: row @copy_then_copy_loop {{.*}}: ok
// CHECK: kernel copy_then_copy_loop: acceptable (runs)
// CHECK-COUNT-6: row @dead_fill {{.*}}: ok
// CHECK: kernel dead_fill: acceptable (runs)
// CHECK-COUNT-6: row @pipelined_then_copy_loop {{.*}}: ok
// CHECK: kernel pipelined_then_copy_loop: acceptable (runs)
// CHECK-COUNT-6: row @copy_then_copy_store {{.*}}: ok
// CHECK: kernel copy_then_copy_store: acceptable (runs)

// A drain whose condition is computed inside a branch cannot stand before
// the copy-out: the planner refuses the plan at the copy-out.
// CHECK: kernel store_condition_inside_branch: refused: cross-core wait may block forever: the condition of its arrival is unavailable at the wait
// CHECK-NEXT: kernel store_condition_inside_branch: acceptable (refused)

// Both vector sub-blocks writing one L1 tile race: refused at the write.
// CHECK: kernel two_subblocks_fill_l1: refused: both vector sub-blocks write this cube-side Buffer with nothing ordering their writes
// CHECK-NEXT: kernel two_subblocks_fill_l1: acceptable (refused)
