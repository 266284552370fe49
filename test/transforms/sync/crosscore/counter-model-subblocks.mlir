// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/counter-model-subblocks.table | FileCheck %s
//
// Handoffs one vector sub-block reads: the table
// (Inputs/counter-model-subblocks.table) is compiled by the default
// pipeline and run by the counter model for %d in {0, 1} and %n in 0..6
// (`rows=` in each kernel's header).
// The cube reads one sub-block id, so its drain for a sub-block never sits
// under a test of the sub-block id; a store without dst_subblock writes the
// UB of each sub-block that reads it (the model reports a read of a UB
// only the other sub-block's store wrote), and a read by a sub-block whose
// UB no store wrote is refused; so is a read by a sub-block a store with a
// run-time dst_subblock does not name, while a read under a test of the id
// against that destination compiles. A copy-out by one sub-block repeated
// in a loop after a store before it compiles with every spelling of the
// sub-block test, and so does a store copied out by both sub-blocks and
// then once more by one; in an scf.while too, and with the id read inside
// the loop.

// CHECK-NOT: NOT acceptable
// CHECK: kernel subblock_one_drain: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel subblock_one_drain_no_dst: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel subblock_one_drain_loop: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel subblock_zero_drain: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel store_then_first_subblock: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel store_both_subblocks: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel store_each_subblock: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel store_second_subblock: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel store_second_read_by_both: refused: provably uninitialized local Tensor read
// CHECK-NOT: NOT acceptable
// CHECK: kernel store_second_read_by_both_loop: refused: provably uninitialized local Tensor read
// CHECK-NOT: NOT acceptable
// CHECK: kernel each_subblock_after_its_store: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel each_subblock_after_its_store_loop: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel first_subblock_then_both: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel both_then_second_subblock: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel first_subblock_then_both_loop: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel each_subblock_to_cube: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel subblock_one_drain_inner_condition: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel runtime_dst_read_by_named: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel runtime_dst_read_by_other: refused: provably uninitialized local Tensor read
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_ne: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_xori: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_ugt: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_sgt: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_uge: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_trunci: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_andi: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel copy_out_trunci: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel copy_out_by_both_then_first: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel copy_out_by_both_then_second: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_first: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel copy_out_andi: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel loop_copy_out_test_inside: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel while_copy_out_second: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel while_copy_out_first: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel while_copy_out_test_inside: acceptable (runs)
// CHECK-NOT: NOT acceptable
