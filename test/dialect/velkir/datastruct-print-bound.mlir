// Printed without aliases (an operation in its local scope, as diagnostics
// print it, or a type on its own), a nested data structure whose text would
// hold more than 1024 structures is written elided, with its C name; one of
// up to 1024 is written in full. T10 holds 2^11 - 1 = 2047 structures, T9
// 1023.
// RUN: velkir-opt %s --mlir-print-local-scope | FileCheck %s
// Printed with aliases (a whole module), nothing is elided and the text
// reads back.
// RUN: velkir-opt %s | velkir-opt | FileCheck %s --check-prefix=MODULE
//
// Each tool's diagnostic on a 44-line module whose function returns a
// structure nested 40 levels deep (each level holding the previous one
// twice, 2^40 copies of T0 spelled out) comes at once, with the operation
// printed elided (the Python parse: test/python/deep_data_struct.py). A run
// `timeout` stops prints no diagnostic (MLIR prints it once the note's text
// is complete), so FileCheck fails it.
// RUN: not timeout 5 velkir-translate --mlir-to-orvanec %S/Inputs/deep-datastruct-invalid.mlir 2>&1 | FileCheck %s --check-prefix=DEEP
// RUN: not timeout 5 velkir-opt --mlir-print-op-on-diagnostic %S/Inputs/deep-datastruct-invalid.mlir 2>&1 | FileCheck %s --check-prefix=DEEP
// RUN: not timeout 5 velkir-opt %S/Inputs/deep-datastruct-invalid.mlir 2>&1 | FileCheck %s --check-prefix=DEEP-ERROR
// DEEP-ERROR: deep-datastruct-invalid.mlir:43:3: error: 'func.return' op has 1 operands, but enclosing function (@k) returns 0
// DEEP: deep-datastruct-invalid.mlir:43:3: error: 'func.return' op has 1 operands, but enclosing function (@k) returns 0
// DEEP: deep-datastruct-invalid.mlir:43:3: note: see current operation: "func.return"(%arg0) : (!velkir.datastruct<"T40", ["a", "b"], [!velkir.datastruct<"T39", ...>, !velkir.datastruct<"T39", ...>], [0, 2199023255552], 4398046511104, 4>) -> ()

!T0 = !velkir.datastruct<"T0", ["x"], [i32], [0], 4, 4>
!T1 = !velkir.datastruct<"T1", ["a", "b"], [!T0, !T0], [0, 4], 8, 4>
!T2 = !velkir.datastruct<"T2", ["a", "b"], [!T1, !T1], [0, 8], 16, 4>
!T3 = !velkir.datastruct<"T3", ["a", "b"], [!T2, !T2], [0, 16], 32, 4>
!T4 = !velkir.datastruct<"T4", ["a", "b"], [!T3, !T3], [0, 32], 64, 4>
!T5 = !velkir.datastruct<"T5", ["a", "b"], [!T4, !T4], [0, 64], 128, 4>
!T6 = !velkir.datastruct<"T6", ["a", "b"], [!T5, !T5], [0, 128], 256, 4>
!T7 = !velkir.datastruct<"T7", ["a", "b"], [!T6, !T6], [0, 256], 512, 4>
!T8 = !velkir.datastruct<"T8", ["a", "b"], [!T7, !T7], [0, 512], 1024, 4>
!T9 = !velkir.datastruct<"T9", ["a", "b"], [!T8, !T8], [0, 1024], 2048, 4>
!T10 = !velkir.datastruct<"T10", ["a", "b"], [!T9, !T9], [0, 2048], 4096, 4>
!T11 = !velkir.datastruct<"T11", ["a", "b"], [!T10, !T10], [0, 4096], 8192, 4>
!Mixed = !velkir.datastruct<"Mixed", ["big", "small"], [!T10, !T1], [0, 4096], 4104, 4>

// MODULE-NOT: ...>
// MODULE: !Mixed = !velkir.datastruct<"Mixed", ["big", "small"], [!T10_, !T1_], [0, 4096], 4104, 4>
// MODULE: !T11_ = !velkir.datastruct<"T11", ["a", "b"], [!T10_, !T10_], [0, 4096], 8192, 4>
// MODULE: func.func private @in_full(!T10_)
// MODULE: func.func private @elided(!T11_)
// MODULE: func.func private @mixed(!Mixed)
// MODULE: func.func private @reference(!velkir.datastruct_ref<gm, readwrite, !T11_>)

// The structures T9 holds are written out down to T0, 512 times.
// CHECK-LABEL: func.func private @in_full(!velkir.datastruct<"T10", ["a", "b"], [!velkir.datastruct<"T9", ["a", "b"], [!velkir.datastruct<"T8", ["a", "b"], [!velkir.datastruct<"T7",
// CHECK-COUNT-512: [!velkir.datastruct<"T0", ["x"], [i32], [0], 4, 4>, !velkir.datastruct<"T0", ["x"], [i32], [0], 4, 4>]
// CHECK-SAME: [0, 2048], 4096, 4>)
// CHECK: func.func private @elided(!velkir.datastruct<"T11", ["a", "b"], [!velkir.datastruct<"T10", ...>, !velkir.datastruct<"T10", ...>], [0, 4096], 8192, 4>)
// Each field is measured on its own.
// CHECK-NEXT: func.func private @mixed(!velkir.datastruct<"Mixed", ["big", "small"], [!velkir.datastruct<"T10", ...>, !velkir.datastruct<"T1", ["a", "b"], [!velkir.datastruct<"T0", ["x"], [i32], [0], 4, 4>, !velkir.datastruct<"T0", ["x"], [i32], [0], 4, 4>], [0, 4], 8, 4>], [0, 4096], 4104, 4>)
// CHECK-NEXT: func.func private @reference(!velkir.datastruct_ref<gm, readwrite, <"T11", ["a", "b"], [!velkir.datastruct<"T10", ...>, !velkir.datastruct<"T10", ...>], [0, 4096], 8192, 4>>)
func.func private @in_full(!T10)
func.func private @elided(!T11)
func.func private @mixed(!Mixed)
func.func private @reference(!velkir.datastruct_ref<gm, readwrite, !T11>)
