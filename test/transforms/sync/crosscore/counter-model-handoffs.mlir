// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-handoffs.table | FileCheck %s
// RUN: env VELKIR_PIPELINE_OPT=%S/Inputs/crashing-opt.sh %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-handoffs.table | FileCheck %s --check-prefix=CRASH
//
// The handoffs that used to deadlock or read a stale tile, and the handoffs
// that used to be refused although they can be planned: the table
// (Inputs/counter-model-handoffs.table) is compiled by the default pipeline
// and run by the counter model for %d in {0, 1} and %n in {0, 1, 4}. Each
// kernel must compile and run every row to the end, or be refused with a
// diagnostic; those marked `compile` must compile: the pipelined store whose
// last version is never read, the store carried around the loop under %d,
// the vector -> cube handoffs of the first sub-block (straight, in a loop,
// and then back to the vector core in the same loop), the double buffers
// (tiles chosen by tensor_select or arith.select, with or without views,
// store and copy of one tile per iteration or the next tile stored while
// the current one is copied out, the next store guarded on the last
// iteration, copied out by the first sub-block alone, two L1 tiles handed
// to the cube, also with the UB -> L1 copy written into the chosen L1 tile
// itself, for %n in {0, ..., 4}). A double buffer's rows also check that
// each copy-out reads the tile stored for it (no stale read). Every kernel
// that compiles also runs clean in the Buffer lock model. Both vector sub-blocks writing
// one L1 tile stays refused, also after a cube write of that tile and when
// the copy writes the chosen tile itself.

// CHECK-NOT: NOT acceptable
// CHECK: kernel pipelined_unread_last: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel carried_conditional_store: acceptable (runs)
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
// CHECK: kernel vector_to_cube_conditional: refused: both vector sub-blocks write this cube-side Buffer with nothing ordering their writes
// CHECK-NOT: NOT acceptable
// CHECK: kernel two_subblock_write: refused: both vector sub-blocks write this cube-side Buffer with nothing ordering their writes
// CHECK-NOT: NOT acceptable
// CHECK: kernel first_subblock_pipelined: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel vector_to_cube: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel vector_to_cube_loop: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel vector_to_cube_to_vector_loop: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_one_select: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_arith_select_one: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_arith_select: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_without_views: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_guarded_last: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_first_subblock: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_vector_to_cube: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel double_buffer_vector_to_cube_direct: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel two_subblock_write_direct: refused: both vector sub-blocks write this cube-side Buffer with nothing ordering their writes
// CHECK-NOT: NOT acceptable

// A pipeline that crashes after a diagnostic refuses nothing.
// CRASH-NOT: kernel {{.*}}: acceptable
// CRASH: kernel unread_first_store: NOT acceptable (crashed)
// CRASH-NOT: kernel {{.*}}: acceptable
