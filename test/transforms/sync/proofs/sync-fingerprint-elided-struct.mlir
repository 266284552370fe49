// RUN: velkir-opt %s --test-velkir-sync-snapshot=stamp=true --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s

// The fingerprint is the function's full text: a function whose printed
// form would elide a nested data structure (one holding more than 1024
// structures, as T10 does with 2047) is not stamped; one whose structures
// all print in full (T9 holds 1023) is.

// CHECK: error: Buffer synchronization fingerprint cannot be computed: the function's printed form is too large
// CHECK-NOT: error
// CHECK: func.func @in_full(%{{.*}}: !T10_) attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "{{([0-9A-F]{64})}}"}
// CHECK: func.func @elided(%{{.*}}: !T11_) attributes {velkir.buffer.auto_sync} {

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

func.func @in_full(%s: !T10) attributes {velkir.buffer.auto_sync} {
  return
}
func.func @elided(%s: !T11) attributes {velkir.buffer.auto_sync} {
  return
}
