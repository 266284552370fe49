// 500 cube -> vector handoffs in the body of one loop, handoff k under
// `if %i == k`. The ownership-scope check compares every access with the
// earlier ones its guard may follow, and kept the path condition of each
// such pair in the decision diagram (and the loop activation projection
// tested every induction equality by building its conjunction): quadratic
// in nodes, so that the node limit refused the kernel (400 handoffs took
// 6 s). The paths of one comparison are now dropped once it is done, and
// implication tests build no node.
//
// The CTest time limit guards against a return of the old growth; under
// the sanitizers the time says nothing.
// UNSUPPORTED: sanitizer
//
// RUN: %python %S/../Inputs/long_shapes.py iv_cube_tiles 500 > %t.mlir
// RUN: velkir-opt %t.mlir --pass-pipeline='%velkir_pipeline' -o %t.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.lowered.mlir | FileCheck %s

// Each handoff keeps its guard: the cube side hands over both sub-blocks,
// the vector side takes its tile, the last one as every other.
// CHECK-LABEL: void iv_cube_tiles(
// CHECK: for (int64_t [[I:i[0-9]+]] = 0; [[I]] < arg3;
// CHECK-COUNT-500: orv_sync_intra_arrive(PIPE_FIX, 16);
// CHECK: if ORVANE_IS_AIV {
// CHECK: for (int64_t [[J:i[0-9]+]] = 0; [[J]] < arg3;
// CHECK-COUNT-499: orv_sync_intra_arrive(PIPE_MTE3, 0);
// CHECK: = [[J]] == 499;
// CHECK-NEXT: if (
// CHECK-NEXT: orv_sync_intra_wait(PIPE_MTE3, 0);
// CHECK-NEXT: orv_set_ub2gm_loop_size
// CHECK-NEXT: copy_ub2gm_align(
// CHECK-NEXT: orv_sync_intra_arrive(PIPE_MTE3, 0);
// CHECK-NEXT: }
// CHECK-NEXT: }
