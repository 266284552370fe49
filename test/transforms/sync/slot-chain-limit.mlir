// A loop choosing tile `i mod S` among S UB tiles by a chain of
// `arith.select`s on `i mod S == k` (the slot_chain shape of
// Inputs/long_shapes.py): the cube stores the chosen tile and the vector
// core copies it out. Each slot has a cross-core counter of its own, chosen
// by the same chain; the balance proof follows at most 16 nested
// selections to the counter an endpoint uses. Past 16 slots (here 18 and
// 32) the kernel is refused, with a note naming the limit, and the
// cross-core verification runs that proof first for such a kernel: 32
// slots took 27 s to be refused, without a note, and take well under a
// second now (no check here times it).
//
// RUN: %python %S/Inputs/long_shapes.py slot_chain 18 > %t.18.mlir
// RUN: not velkir-opt %t.18.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s
// RUN: %python %S/Inputs/long_shapes.py slot_chain 32 > %t.32.mlir
// RUN: not velkir-opt %t.32.mlir --pass-pipeline='%velkir_pipeline' -o /dev/null 2>&1 | FileCheck %s

// CHECK:      error: cross-core counter balance cannot be decided
// CHECK:      note: the counter is chosen through more than 16 nested selections, which the proof does not follow: a loop's double buffer may choose among at most 16 slots, one cross-core counter each
