// Long kernels whose synchronization proofs grew faster than their length
// go through the default pipeline (the shapes of
// `bench/road_kernels_bench.py --shapes`, written by Inputs/long_shapes.py):
//
// - 2000 copy tiles of an unrolled kernel, each under its tail guard
//   `if k < %n0`. The same-PIPE plan check keeps the records of every tile
//   that a later tile's guard may skip, and joined them at each branch by
//   scanning the whole state for every record (cubic in the tiles), and
//   remembered the walk of every branch with both of its states (quadratic
//   memory). This took 43 s and 0.8 GB before; now the joins are indexed,
//   only loop blocks' walks are remembered, and the records that differ
//   only in facts no later question reads are kept once (under 2 s).
// - 1000 straight-line vector -> cube handoffs. The cross-core peer flow
//   substitutes the peers of every earlier handoff that a sub-block guard
//   may skip, and deduplicated each substituted list by searching it (cubic
//   in the handoffs). This took 40 s before; less than half of that now.
// - 500 sequential loops bounded by an argument, each with one cube ->
//   vector handoff. The ownership continuations searched the peer list of
//   every earlier loop the handoff may skip for each peer, and scanned them
//   all again per loop (cubic in the loops), and the plan check kept the
//   records of every loop the walk may skip. This took 35 s before; about
//   1.5 s now.
// - 2000 copy tiles in the body of one loop, tile k under `if %i == k`.
//   Every later tile's guard may skip the tile, so the body's state kept
//   the records of every earlier tile, walked again on each trip (over
//   5 s before; about 1.5 s now that the records alike in all a question
//   can read are kept once in loop bodies too).
// - 200 produce/consume pairs of one two-slot Channel in one loop body.
//   Each pair advances the cursors once, and the proofs followed that run
//   of advances one depth step each: from 49 pairs the selectors lost
//   their closed form and the pipeline took 20 s at 49 pairs, over a
//   minute at 100 (0.06 s at 48). Now a run of advances is one step.
// - 125 straight-line copies, each through an `arith.select` of two tiles
//   on its own selector `(%n0 + k) mod 2 == 1`. The plan check asks, for
//   every pair of a copy and a later one, whether the later lock takes the
//   tile over, several times per walk and in every pass, and proved each
//   question anew (1-1.4 s here, 5-8 s at 250 copies); a proof state now
//   keeps each answer (0.3-0.5 s, 1-2 s at 250).
//
// The CTest time limit guards against a return of the old growth; under
// the sanitizers (six minutes here) the time says nothing, and the same
// code runs there on the smaller kernels of the other tests.
// UNSUPPORTED: sanitizer
//
// RUN: %python %S/Inputs/long_shapes.py guarded 2000 > %t.guarded.mlir
// RUN: velkir-opt %t.guarded.mlir --pass-pipeline='%velkir_pipeline' -o %t.guarded.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.guarded.lowered.mlir | FileCheck --check-prefix=GUARDED %s
// RUN: %python %S/Inputs/long_shapes.py handoffs 1000 > %t.handoffs.mlir
// RUN: velkir-opt %t.handoffs.mlir --pass-pipeline='%velkir_pipeline' -o %t.handoffs.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.handoffs.lowered.mlir | FileCheck --check-prefix=HANDOFFS %s
// RUN: %python %S/Inputs/long_shapes.py loops 500 > %t.loops.mlir
// RUN: velkir-opt %t.loops.mlir --pass-pipeline='%velkir_pipeline' -o %t.loops.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.loops.lowered.mlir | FileCheck --check-prefix=LOOPS %s
// RUN: %python %S/Inputs/long_shapes.py iv_guarded 2000 > %t.iv.mlir
// RUN: velkir-opt %t.iv.mlir --pass-pipeline='%velkir_pipeline' -o %t.iv.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.iv.lowered.mlir | FileCheck --check-prefix=IV %s
// RUN: %python %S/Inputs/long_shapes.py channel_pairs 200 > %t.channel.mlir
// RUN: velkir-opt %t.channel.mlir --pass-pipeline='%velkir_pipeline' -o %t.channel.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.channel.lowered.mlir | FileCheck --check-prefix=CHANNEL %s
// RUN: %python %S/Inputs/long_shapes.py arith_selects 125 > %t.selects.mlir
// RUN: velkir-opt %t.selects.mlir --pass-pipeline='%velkir_pipeline' -o %t.selects.lowered.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.selects.lowered.mlir | FileCheck --check-prefix=SELECTS %s

// Every tile keeps its own guard and locks; the last one copies through the
// fourth tile.
// GUARDED-LABEL: void guarded(
// GUARDED-COUNT-1999: orv_lock(PIPE_MTE2,
// GUARDED: = arg2 > 1999;
// GUARDED-NEXT: if (
// GUARDED-NEXT: orv_lock(PIPE_MTE2, [[LAST:[0-9]+]]);
// GUARDED-NEXT: orv_set_gm2ub_loop_size
// GUARDED-NEXT: tolverndsl_copy_gm2ub_align((__ubuf__ float*)buf6
// GUARDED-NEXT: orv_unlock(PIPE_MTE2, [[LAST]]);
// GUARDED-NEXT: orv_lock(PIPE_MTE3, [[LAST]]);
// GUARDED-NEXT: orv_set_ub2gm_loop_size
// GUARDED-NEXT: tolverndsl_copy_ub2gm_align((__gm__ float*)gm1 + 0, (__ubuf__ float*)buf6
// GUARDED-NEXT: orv_unlock(PIPE_MTE3, [[LAST]]);
// GUARDED-NEXT: }
// GUARDED-NEXT: {{^}}}

// The cube waits for each copy into L1 before loading it; the first vector
// sub-block waits for the cube's load before it copies the next.
// HANDOFFS-LABEL: void handoffs(
// HANDOFFS-COUNT-1000: orv_sync_intra_wait(PIPE_MTE1, 0);
// HANDOFFS: if ORVANE_IS_AIV {
// HANDOFFS-COUNT-1000: orv_copy_ub2l1(

// Each loop hands its tile over in both directions in every iteration.
// LOOPS-LABEL: void loops(
// LOOPS-COUNT-500: orv_copy_l0c2ub(
// LOOPS: if ORVANE_IS_AIV {
// LOOPS-COUNT-500: for (int64_t i{{[0-9]+}} = 0; i{{[0-9]+}} < arg3;{{.*}}
// LOOPS-NEXT: orv_sync_intra_wait(PIPE_MTE3, 0);
// LOOPS-NEXT: orv_set_ub2gm_loop_size
// LOOPS-NEXT: tolverndsl_copy_ub2gm_align(
// LOOPS-NEXT: orv_sync_intra_arrive(PIPE_MTE3, 0);

// Every tile keeps its own guard and locks inside the loop.
// IV-LABEL: void iv_guarded(
// IV: for (int64_t [[I:i[0-9]+]] = 0; [[I]] < arg2;
// IV-COUNT-1999: orv_unlock(PIPE_MTE3,
// IV: = [[I]] == 1999;
// IV-NEXT: if (
// IV-NEXT: orv_lock(PIPE_MTE2, [[LAST:[0-9]+]]);
// IV-NEXT: orv_set_gm2ub_loop_size
// IV-NEXT: tolverndsl_copy_gm2ub_align((__ubuf__ float*)buf6
// IV-NEXT: orv_unlock(PIPE_MTE2, [[LAST]]);
// IV-NEXT: orv_lock(PIPE_MTE3, [[LAST]]);
// IV-NEXT: orv_set_ub2gm_loop_size
// IV-NEXT: tolverndsl_copy_ub2gm_align((__gm__ float*)gm1 + 0, (__ubuf__ float*)buf6
// IV-NEXT: orv_unlock(PIPE_MTE3, [[LAST]]);
// IV-NEXT: }
// IV-NEXT: }

// The slots alternate by their closed form: the last pair takes the second
// tile and its lock.
// CHANNEL-LABEL: void channel_pairs(
// CHANNEL: for (int64_t
// CHANNEL-COUNT-398: orv_lock(
// CHANNEL: orv_lock(PIPE_MTE2, 1);
// CHANNEL-NEXT: orv_set_gm2ub_loop_size
// CHANNEL-NEXT: tolverndsl_copy_gm2ub_align((__ubuf__ float*)buf4

// Each copy locks the tile its selector chooses, in both PIPEs, with no
// barrier between: the last one as every other.
// SELECTS-LABEL: void arith_selects(
// SELECTS-COUNT-124: orv_unlock(PIPE_MTE3,
// SELECTS: = (int64_t)((uint64_t)arg2 + (uint64_t)124);
// SELECTS-NEXT: % (uint64_t)2);
// SELECTS-NEXT: == 1;
// SELECTS-NEXT: ? buf4 : buf3;
// SELECTS-NEXT: int64_t [[LAST:t[0-9]+]] = (int64_t)(uint8_t)
// SELECTS-NEXT: orv_lock(PIPE_MTE2, [[LAST]]);
// SELECTS-NEXT: orv_set_gm2ub_loop_size
// SELECTS-NEXT: copy_gm2ub_align(
// SELECTS-NEXT: orv_unlock(PIPE_MTE2, [[LAST]]);
// SELECTS-NEXT: orv_lock(PIPE_MTE3, [[LAST]]);
// SELECTS-NEXT: orv_set_ub2gm_loop_size
// SELECTS-NEXT: copy_ub2gm_align(
// SELECTS-NEXT: orv_unlock(PIPE_MTE3, [[LAST]]);
// SELECTS-NEXT: {{^}}}
