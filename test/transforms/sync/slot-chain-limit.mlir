// A loop choosing tile `i mod S` among S UB tiles by a chain of
// `arith.select`s on `i mod S == k` (the slot_chain shape of
// Inputs/long_shapes.py): the cube stores the chosen tile and the vector
// core copies it out. Each slot has a cross-core counter of its own, chosen
// by the same chain; the balance proof follows at most 16 nested
// selections to the counter an endpoint uses. Past 16 slots (here 18 and
// 32) the kernel is refused, with a note naming the limit, and the
// cross-core verification runs that proof first for such a kernel: 32
// slots took 27 s to be refused, without a note, and take well under a
// second now (no check here times it). At the limit, 16 slots compile
// (in 5.8 s before the selection decisions of the endpoint searches were
// remembered, well under a second now) and run clean in the counter model
// over trip counts around a wrap of the slots.
//
// RUN: %python %S/Inputs/long_shapes.py slot_chain 16 > %t.16.mlir
// RUN: velkir-opt %t.16.mlir --pass-pipeline='%velkir_pipeline' -mlir-print-debuginfo -o %t.16.lowered.mlir
// RUN: velkir-opt %t.16.lowered.mlir --test-velkir-cross-core-counter-model='args=2=0;3=0,1,15,16,17,35' -o /dev/null | FileCheck --check-prefix=COUNTERS16 %s
// RUN: %python %S/Inputs/long_shapes.py slot_chain 18 > %t.18.mlir
// RUN: not velkir-opt %t.18.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s
// RUN: %python %S/Inputs/long_shapes.py slot_chain 32 > %t.32.mlir
// RUN: not velkir-opt %t.32.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s

// CHECK:      error: cross-core counter balance cannot be decided
// CHECK:      note: the counter is chosen through more than 16 nested selections, which the proof does not follow: a loop's double buffer may choose among at most 16 slots, one cross-core counter each

// COUNTERS16:      row @slot_chain %arg2=0 %arg3=0: ok
// COUNTERS16-NEXT: row @slot_chain %arg2=0 %arg3=1: ok
// COUNTERS16-NEXT: row @slot_chain %arg2=0 %arg3=15: ok
// COUNTERS16-NEXT: row @slot_chain %arg2=0 %arg3=16: ok
// COUNTERS16-NEXT: row @slot_chain %arg2=0 %arg3=17: ok
// COUNTERS16-NEXT: row @slot_chain %arg2=0 %arg3=35: ok
// COUNTERS16-NOT:  row
