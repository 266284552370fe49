// RUN: %python %S/../crosscore/Inputs/counter_model_table.py velkir-opt '%velkir_pipeline' %S/Inputs/channel-and-rewind-locks.table | FileCheck %s
//
// Intra-core vector kernels whose locks automatic synchronization builds
// and the later passes keep, compiled by the default pipeline and run by
// both models (Inputs/channel-and-rewind-locks.table, %d in {0, 1}, %n in
// 0..6 where a loop runs):
// - a Channel whose prefetch runs under a branch (in the last iteration the
//   branch result is the cursor the loop carried in, which the late
//   clean-up forwards), and produce and consume each under its own branch;
// - a Channel slot also written and read directly, before and after the
//   Channel, and two Channels over the same two tiles one after the other:
//   a Tensor is one Buffer however many Channels name it;
// - a choice of tiles and a tile placed after a rewind over one
//   candidate's bytes in one operation: the second lock is guarded when the
//   choice may name the identity the two share;
// - and, beside them, a mixed kernel whose accumulator layout differs from
//   the canonical one only in the strides of its axes of extent 1, stored
//   to UB as the canonical one is.

// CHECK-NOT: NOT acceptable
// CHECK: kernel guarded_prefetch: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel guarded_produce_and_consume: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel slot_used_directly: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel two_channels_one_pair_of_tiles: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel choice_into_rewound_tile: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel vf_over_choice_and_rewound_tile: acceptable (runs)
// CHECK-NOT: NOT acceptable
// CHECK: kernel l0c_unit_axis_strides: acceptable (runs)
// CHECK-NOT: NOT acceptable
