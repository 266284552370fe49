// An else-if chain of 48 cases on `%n0 == k`, each case copying a tile
// (vector kernel) or handing a tile from the cube to the vector core (mixed
// kernel), goes through the default pipeline. Target verification built a
// path-condition diagram of its own for every event, translating every
// branch condition on the event's path again and comparing each of its
// atoms with every earlier one: cubic in the chain, so a chain of about 30
// cases (fewer for kernels with more events per case) ran out of the
// comparison budget. One diagram now serves the whole function, and the
// path into a branch region is built once.
//
// RUN: %python %S/../Inputs/long_shapes.py else_if 48 > %t.vector.mlir
// RUN: velkir-opt %t.vector.mlir --pass-pipeline='%velkir_pipeline' -o %t.vector.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.vector.lowered.mlir | FileCheck %s --check-prefix=VECTOR
// RUN: %python %S/../Inputs/long_shapes.py mixed_else_if 48 > %t.mixed.mlir
// RUN: velkir-opt %t.mixed.mlir --pass-pipeline='%velkir_pipeline' -o %t.mixed.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mixed.lowered.mlir | FileCheck %s --check-prefix=MIXED

// VECTOR-LABEL: void else_if(
// VECTOR: = arg2 == 47;
// VECTOR-NEXT: if (
// VECTOR-NEXT: orv_lock(PIPE_MTE2, [[ID:[0-9]+]]);
// VECTOR: tolverndsl_copy_gm2ub_align(
// VECTOR-NEXT: orv_unlock(PIPE_MTE2, [[ID]]);
// VECTOR-NEXT: orv_lock(PIPE_MTE3, [[ID]]);

// The last case of the cube function, its store waiting for the vector
// core's release of the tile.
// MIXED-LABEL: void mixed_else_if(
// MIXED: = arg3 == 47;
// MIXED-NEXT: if (
// MIXED-NEXT: orv_sync_intra_wait(PIPE_FIX,
// MIXED: orv_copy_l0c2ub(
