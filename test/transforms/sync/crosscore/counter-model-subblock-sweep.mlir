// RUN: %python %S/Inputs/subblock_sweep_table.py > %t.table
// RUN: %python %S/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %t.table | FileCheck %s --implicit-check-not='NOT acceptable'
//
// Sub-block handoffs from a generator (Inputs/subblock_sweep_table.py): a
// version the cube stores and both sub-blocks and one copy out, in
// sequence, under a branch, in an scf.for or scf.while, or an L1 tile one
// sub-block hands to the cube, with the test of the sub-block id in each of its spellings
// joined with %d by `andi` or `ori` (either negated). Each runs in both
// models for %d 0/1 and %n 0..6. The vector side's conditions joined with
// %d are decided per sub-block as the walk follows each, so all compile but
// the hand-overs to the cube both sub-blocks may write (under `ori`).

// CHECK-COUNT-56: acceptable (runs)
// CHECK-COUNT-4: refused: both vector sub-blocks write this cube-side Buffer
// CHECK: kernel sb1_uge1_or_not_to_cube_then_out: acceptable (refused)
// CHECK-NOT: kernel
