// A chain of 20 000 `velkir.tile_slice` views, each of the one before, goes
// through the default pipeline and the translation. The view layout
// resolver followed such a chain by recursion, one call per view in each
// of its walks (offset, origin, axis map, storage stride mode, residual
// offset), and overflowed the stack from about 19 000 views; its walks now
// answer the views below a view first, deepest first, so no walk nests
// deeper than one view.
//
// RUN: %python %S/../sync/Inputs/long_shapes.py slice_chain 20000 > %t.mlir
// RUN: velkir-opt %t.mlir --pass-pipeline='%velkir_pipeline' -o %t.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.lowered.mlir | FileCheck %s

// CHECK-LABEL: void slice_chain(
// CHECK: orv_lock(PIPE_MTE2, [[ID:[0-9]+]]);
// CHECK: tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[BUF:buf[0-9]+]] + 0, (__gm__ float*)gm0 + 0,
// CHECK: orv_unlock(PIPE_MTE2, [[ID]]);
// CHECK: orv_lock(PIPE_MTE3, [[ID]]);
// CHECK: tolverndsl_copy_ub2gm_align((__gm__ float*)gm1 + 0, (__ubuf__ float*)[[BUF]] + 0,
// CHECK: orv_unlock(PIPE_MTE3, [[ID]]);
