// RUN: %python %S/../crosscore/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/sync-id-reuse.table | FileCheck %s
//
// Sync IDs serve again once a handoff's counter has ended: the table
// (Inputs/sync-id-reuse.table) is compiled by the default pipeline and run
// by the counter model and the Buffer lock model (`rows=` in each kernel's
// header). Seventeen handoffs one after the other (straight, in loops, or
// copied out by one sub-block each) and two nine-slot loops one after the
// other compile; seventeen handoffs live at once do not.

// CHECK-NOT: NOT acceptable
// CHECK: kernel sequential_pairs: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel consecutive_slot_loops: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel overlapping_handoffs: refused: sync_id exhausted
// CHECK-NOT: NOT acceptable
// CHECK: kernel sequential_loops: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel sequential_subblock_pairs: acceptable (runs)
// CHECK-NOT: NOT acceptable
