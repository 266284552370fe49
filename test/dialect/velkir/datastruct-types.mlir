// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s

#offsets = array<i64: 0, 8>
!params = !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>

// CHECK-LABEL: func.func private @params(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>)
func.func private @params(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], #offsets, 16, 8>)

// i1 takes one byte; signed and unsigned integers lay out like signless.
// CHECK-LABEL: func.func private @small(!velkir.datastruct<"Small", ["a", "b", "c"], [i8, i1, i32], [0, 1, 4], 8, 4>, !velkir.datastruct<"Mixed", ["u", "s"], [ui16, si64], [0, 8], 16, 8>)
func.func private @small(!velkir.datastruct<"Small", ["a", "b", "c"], [i8, i1, i32], [0, 1, 4], 8, 4>, !velkir.datastruct<"Mixed", ["u", "s"], [ui16, si64], [0, 8], 16, 8>)

// An array field takes length x element size at the element's alignment; a
// nested structure its declared size and alignment.
// CHECK-LABEL: func.func private @compound(!velkir.datastruct<"Vec", ["v", "w"], [!velkir.array<3xi16>, i32], [0, 8], 12, 4>, !velkir.datastruct<"Outer", ["n", "inner"], [i32, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>], [0, 8], 24, 8>)
func.func private @compound(!velkir.datastruct<"Vec", ["v", "w"], [!velkir.array<3xi16>, i32], [0, 8], 12, 4>, !velkir.datastruct<"Outer", ["n", "inner"], [i32, !params], [0, 8], 24, 8>)

// Reserved words are matched case-sensitively, and only whole.
// CHECK-LABEL: func.func private @names(!velkir.datastruct<"Int", ["class_", "x9"], [f32, f32], [0, 4], 8, 4>)
func.func private @names(!velkir.datastruct<"Int", ["class_", "x9"], [f32, f32], [0, 4], 8, 4>)

// The schema of a reference prints stripped however it was written.
// CHECK-LABEL: func.func private @refs(!velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>)
func.func private @refs(!velkir.datastruct_ref<gm, readwrite, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<"gm", "readwrite", <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<gm, readwrite, !params>)
