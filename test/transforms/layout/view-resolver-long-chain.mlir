// A chain of 20 000 `velkir.tile_slice` views, each of the one before, goes
// through the default pipeline and the translation, at a constant and at a
// run-time coordinate. The view layout resolver followed such a chain by
// recursion, one call per view in each of its walks (offset, origin, axis
// map, storage stride mode, residual offset), and overflowed the stack from
// about 19 000 views; its walks now answer the views below a view first,
// deepest first, so no walk nests deeper than one view. At a run-time
// coordinate the offset of the last view is a sum of 20 000 terms, which
// the index materializer built by recursion too (overflowing the stack of
// the sanitizer build); it now builds the operands of an expression from a
// loop first.
//
// RUN: %python %S/../sync/Inputs/long_shapes.py slice_chain 20000 > %t.mlir
// RUN: velkir-opt %t.mlir --pass-pipeline='%velkir_pipeline' -o %t.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.lowered.mlir | FileCheck %s --check-prefixes=CHECK,ZERO
// RUN: %python %S/../sync/Inputs/long_shapes.py slice_chain_at 20000 > %t.at.mlir
// RUN: velkir-opt %t.at.mlir --pass-pipeline='%velkir_pipeline' -o %t.at.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.at.lowered.mlir | FileCheck %s --check-prefixes=CHECK,AT

// CHECK-LABEL: void slice_chain(
// CHECK: orv_lock(PIPE_MTE2, [[ID:[0-9]+]]);
// ZERO: tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[BUF:buf[0-9]+]] + 0, (__gm__ float*)gm0 + 0,
// AT: tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[BUF:buf[0-9]+]] + [[OFFSET:t[0-9]+]], (__gm__ float*)gm0 + 0,
// CHECK: orv_unlock(PIPE_MTE2, [[ID]]);
// CHECK: orv_lock(PIPE_MTE3, [[ID]]);
// ZERO: tolverndsl_copy_ub2gm_align((__gm__ float*)gm1 + 0, (__ubuf__ float*)[[BUF]] + 0,
// AT: tolverndsl_copy_ub2gm_align((__gm__ float*)gm1 + 0, (__ubuf__ float*)[[BUF]] + [[OFFSET]],
// CHECK: orv_unlock(PIPE_MTE3, [[ID]]);
