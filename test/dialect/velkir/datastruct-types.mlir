// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s

// A structure holding another prints through an alias named after it (the
// aliases come first), so structures shared at many levels print once each.
// CHECK: !Outer = !velkir.datastruct<"Outer", ["n", "inner"], [i32, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>], [0, 8], 24, 8>
// CHECK: !L2_ = !velkir.datastruct<"L2", ["a", "b"], [!L1_, !L1_], [0, 8], 16, 4>
// CHECK: !L24_ = !velkir.datastruct<"L24", ["a", "b"], [!L23_, !L23_], [0, 33554432], 67108864, 4>

#offsets = array<i64: 0, 8>
!params = !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>

// CHECK-LABEL: func.func private @params(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>)
func.func private @params(!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], #offsets, 16, 8>)

// i1 takes one byte; signed and unsigned integers lay out like signless.
// CHECK-LABEL: func.func private @small(!velkir.datastruct<"Small", ["a", "b", "c"], [i8, i1, i32], [0, 1, 4], 8, 4>, !velkir.datastruct<"Mixed", ["u", "s"], [ui16, si64], [0, 8], 16, 8>)
func.func private @small(!velkir.datastruct<"Small", ["a", "b", "c"], [i8, i1, i32], [0, 1, 4], 8, 4>, !velkir.datastruct<"Mixed", ["u", "s"], [ui16, si64], [0, 8], 16, 8>)

// An array field takes length x element size at the element's alignment; a
// nested structure its declared size and alignment.
// CHECK-LABEL: func.func private @compound(!velkir.datastruct<"Vec", ["v", "w"], [!velkir.array<3xi16>, i32], [0, 8], 12, 4>, !Outer)
func.func private @compound(!velkir.datastruct<"Vec", ["v", "w"], [!velkir.array<3xi16>, i32], [0, 8], 12, 4>, !velkir.datastruct<"Outer", ["n", "inner"], [i32, !params], [0, 8], 24, 8>)

// Reserved words are matched case-sensitively, and only whole.
// CHECK-LABEL: func.func private @names(!velkir.datastruct<"Int", ["class_", "x9"], [f32, f32], [0, 4], 8, 4>)
func.func private @names(!velkir.datastruct<"Int", ["class_", "x9"], [f32, f32], [0, 4], 8, 4>)

// The schema of a reference prints stripped however it was written.
// CHECK-LABEL: func.func private @refs(!velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>)
func.func private @refs(!velkir.datastruct_ref<gm, readwrite, !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<"gm", "readwrite", <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, !velkir.datastruct_ref<gm, readwrite, !params>)

// A structure nested 24 levels deep whose levels each hold the previous one
// twice prints in linear size: one alias a level (2^24 copies inline).
// CHECK-LABEL: func.func private @shared_levels
// CHECK-SAME: (!L24_)
!L0 = !velkir.datastruct<"L0", ["x"], [i32], [0], 4, 4>
!L1 = !velkir.datastruct<"L1", ["a", "b"], [!L0, !L0], [0, 4], 8, 4>
!L2 = !velkir.datastruct<"L2", ["a", "b"], [!L1, !L1], [0, 8], 16, 4>
!L3 = !velkir.datastruct<"L3", ["a", "b"], [!L2, !L2], [0, 16], 32, 4>
!L4 = !velkir.datastruct<"L4", ["a", "b"], [!L3, !L3], [0, 32], 64, 4>
!L5 = !velkir.datastruct<"L5", ["a", "b"], [!L4, !L4], [0, 64], 128, 4>
!L6 = !velkir.datastruct<"L6", ["a", "b"], [!L5, !L5], [0, 128], 256, 4>
!L7 = !velkir.datastruct<"L7", ["a", "b"], [!L6, !L6], [0, 256], 512, 4>
!L8 = !velkir.datastruct<"L8", ["a", "b"], [!L7, !L7], [0, 512], 1024, 4>
!L9 = !velkir.datastruct<"L9", ["a", "b"], [!L8, !L8], [0, 1024], 2048, 4>
!L10 = !velkir.datastruct<"L10", ["a", "b"], [!L9, !L9], [0, 2048], 4096, 4>
!L11 = !velkir.datastruct<"L11", ["a", "b"], [!L10, !L10], [0, 4096], 8192, 4>
!L12 = !velkir.datastruct<"L12", ["a", "b"], [!L11, !L11], [0, 8192], 16384, 4>
!L13 = !velkir.datastruct<"L13", ["a", "b"], [!L12, !L12], [0, 16384], 32768, 4>
!L14 = !velkir.datastruct<"L14", ["a", "b"], [!L13, !L13], [0, 32768], 65536, 4>
!L15 = !velkir.datastruct<"L15", ["a", "b"], [!L14, !L14], [0, 65536], 131072, 4>
!L16 = !velkir.datastruct<"L16", ["a", "b"], [!L15, !L15], [0, 131072], 262144, 4>
!L17 = !velkir.datastruct<"L17", ["a", "b"], [!L16, !L16], [0, 262144], 524288, 4>
!L18 = !velkir.datastruct<"L18", ["a", "b"], [!L17, !L17], [0, 524288], 1048576, 4>
!L19 = !velkir.datastruct<"L19", ["a", "b"], [!L18, !L18], [0, 1048576], 2097152, 4>
!L20 = !velkir.datastruct<"L20", ["a", "b"], [!L19, !L19], [0, 2097152], 4194304, 4>
!L21 = !velkir.datastruct<"L21", ["a", "b"], [!L20, !L20], [0, 4194304], 8388608, 4>
!L22 = !velkir.datastruct<"L22", ["a", "b"], [!L21, !L21], [0, 8388608], 16777216, 4>
!L23 = !velkir.datastruct<"L23", ["a", "b"], [!L22, !L22], [0, 16777216], 33554432, 4>
!L24 = !velkir.datastruct<"L24", ["a", "b"], [!L23, !L23], [0, 33554432], 67108864, 4>
func.func private @shared_levels(!L24)
