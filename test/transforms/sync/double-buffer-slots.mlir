// Double buffering over S UB tiles (the slots shape of
// Inputs/long_shapes.py): the cube stores tile `(i + 1) mod S` while the
// vector core copies out tile `i mod S`, each tile chosen by one
// `velkir.tensor_select`, each slot with a cross-core counter of its own.
// The drain planner and the balance proof follow such a loop one iteration
// per residue of `i`: without that, the tile the cube stores in the last
// iteration gets no drain, and the vector's wait on slot `i mod S` seems to
// have no arrival, since the cube arrived on slot `(i + 1) mod S` in the
// iteration before. Cycles of up to 16 iterations are followed (9 to 16
// slots were refused with "cross-core counter wait has no preceding arrival
// on some path"), and the lowered kernel's counter, chosen through the
// slot's Buffer id and then the id's counter, is traced to the residue.
//
// 9 and 16 slots compile and run clean in the counter model over trip
// counts that stop at every side of a wrap of the cycle, and in the Buffer
// lock model; 17 slots are refused, with a note naming the limit.
//
// RUN: %python %S/Inputs/long_shapes.py slots 16 > %t.16.mlir
// RUN: velkir-opt %t.16.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.16.lowered.mlir
// RUN: velkir-opt %t.16.lowered.mlir --test-velkir-cross-core-counter-model='args=2=0;3=0,1,15,16,17,35' -o /dev/null | FileCheck --check-prefix=COUNTERS16 %s
// RUN: velkir-opt %t.16.lowered.mlir --test-velkir-buffer-lock-model='args=2=0;3=0,1,16,35' -o /dev/null | FileCheck --check-prefix=LOCKS16 %s
// RUN: %python %S/Inputs/long_shapes.py slots 9 > %t.9.mlir
// RUN: velkir-opt %t.9.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.9.lowered.mlir
// RUN: velkir-opt %t.9.lowered.mlir --test-velkir-cross-core-counter-model='args=2=0;3=8,9,10,19' -o /dev/null | FileCheck --check-prefix=COUNTERS9 %s
// RUN: %python %S/Inputs/long_shapes.py slots 17 > %t.17.mlir
// RUN: not velkir-opt %t.17.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck --check-prefix=LIMIT %s

// COUNTERS16:      row @slots %arg2=0 %arg3=0: ok
// COUNTERS16-NEXT: row @slots %arg2=0 %arg3=1: ok
// COUNTERS16-NEXT: row @slots %arg2=0 %arg3=15: ok
// COUNTERS16-NEXT: row @slots %arg2=0 %arg3=16: ok
// COUNTERS16-NEXT: row @slots %arg2=0 %arg3=17: ok
// COUNTERS16-NEXT: row @slots %arg2=0 %arg3=35: ok
// COUNTERS16-NOT:  row

// LOCKS16:      row @slots %arg2=0 %arg3=0: ok
// LOCKS16-NEXT: row @slots %arg2=0 %arg3=1: ok
// LOCKS16-NEXT: row @slots %arg2=0 %arg3=16: ok
// LOCKS16-NEXT: row @slots %arg2=0 %arg3=35: ok
// LOCKS16-NOT:  row

// COUNTERS9:      row @slots %arg2=0 %arg3=8: ok
// COUNTERS9-NEXT: row @slots %arg2=0 %arg3=9: ok
// COUNTERS9-NEXT: row @slots %arg2=0 %arg3=10: ok
// COUNTERS9-NEXT: row @slots %arg2=0 %arg3=19: ok
// COUNTERS9-NOT:  row

// The error is at the cube's store into the next slot, the note at the loop.
// LIMIT:      :69:5: error: cross-core counter wait has no preceding arrival on some path
// LIMIT-NEXT: velkir.cube_store_ub %vn
// LIMIT:      :58:3: note: the loop's counters repeat only after more than 16 iterations, which the proof does not follow one by one: a loop's double buffer may choose among at most 16 slots, one cross-core counter each
// LIMIT-NEXT: scf.for
