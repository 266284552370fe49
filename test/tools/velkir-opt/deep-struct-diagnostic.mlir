// A pass reports an error on a function whose argument is a data structure
// nested 40 levels deep, each level holding the previous one twice. The
// operation MLIR would print with the diagnostic has no type aliases (2^40
// copies of T0, printed elided); velkir-opt prints it only on request, so
// the diagnostic comes at once.
// RUN: not timeout 20 velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-allocate-sync-ids))' -o /dev/null 2>&1 | FileCheck %s
// CHECK: error: Buffer synchronization coverage is missing or stale
// CHECK-NOT: see current operation
// The function is proven (it has no Buffer access), but its fingerprint,
// printed without aliases, would be as long, or elide the nested structures:
// the verification refuses to stamp it, at once.
// RUN: not timeout 20 velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=STAMP
// STAMP: error: Buffer synchronization fingerprint cannot be computed: the function's printed form is too large
// Every pass that stamps refuses the same way, the automatic synchronization
// included.
// RUN: not timeout 20 velkir-opt %s --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=STAMP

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
!T12 = !velkir.datastruct<"T12", ["a", "b"], [!T11, !T11], [0, 8192], 16384, 4>
!T13 = !velkir.datastruct<"T13", ["a", "b"], [!T12, !T12], [0, 16384], 32768, 4>
!T14 = !velkir.datastruct<"T14", ["a", "b"], [!T13, !T13], [0, 32768], 65536, 4>
!T15 = !velkir.datastruct<"T15", ["a", "b"], [!T14, !T14], [0, 65536], 131072, 4>
!T16 = !velkir.datastruct<"T16", ["a", "b"], [!T15, !T15], [0, 131072], 262144, 4>
!T17 = !velkir.datastruct<"T17", ["a", "b"], [!T16, !T16], [0, 262144], 524288, 4>
!T18 = !velkir.datastruct<"T18", ["a", "b"], [!T17, !T17], [0, 524288], 1048576, 4>
!T19 = !velkir.datastruct<"T19", ["a", "b"], [!T18, !T18], [0, 1048576], 2097152, 4>
!T20 = !velkir.datastruct<"T20", ["a", "b"], [!T19, !T19], [0, 2097152], 4194304, 4>
!T21 = !velkir.datastruct<"T21", ["a", "b"], [!T20, !T20], [0, 4194304], 8388608, 4>
!T22 = !velkir.datastruct<"T22", ["a", "b"], [!T21, !T21], [0, 8388608], 16777216, 4>
!T23 = !velkir.datastruct<"T23", ["a", "b"], [!T22, !T22], [0, 16777216], 33554432, 4>
!T24 = !velkir.datastruct<"T24", ["a", "b"], [!T23, !T23], [0, 33554432], 67108864, 4>
!T25 = !velkir.datastruct<"T25", ["a", "b"], [!T24, !T24], [0, 67108864], 134217728, 4>
!T26 = !velkir.datastruct<"T26", ["a", "b"], [!T25, !T25], [0, 134217728], 268435456, 4>
!T27 = !velkir.datastruct<"T27", ["a", "b"], [!T26, !T26], [0, 268435456], 536870912, 4>
!T28 = !velkir.datastruct<"T28", ["a", "b"], [!T27, !T27], [0, 536870912], 1073741824, 4>
!T29 = !velkir.datastruct<"T29", ["a", "b"], [!T28, !T28], [0, 1073741824], 2147483648, 4>
!T30 = !velkir.datastruct<"T30", ["a", "b"], [!T29, !T29], [0, 2147483648], 4294967296, 4>
!T31 = !velkir.datastruct<"T31", ["a", "b"], [!T30, !T30], [0, 4294967296], 8589934592, 4>
!T32 = !velkir.datastruct<"T32", ["a", "b"], [!T31, !T31], [0, 8589934592], 17179869184, 4>
!T33 = !velkir.datastruct<"T33", ["a", "b"], [!T32, !T32], [0, 17179869184], 34359738368, 4>
!T34 = !velkir.datastruct<"T34", ["a", "b"], [!T33, !T33], [0, 34359738368], 68719476736, 4>
!T35 = !velkir.datastruct<"T35", ["a", "b"], [!T34, !T34], [0, 68719476736], 137438953472, 4>
!T36 = !velkir.datastruct<"T36", ["a", "b"], [!T35, !T35], [0, 137438953472], 274877906944, 4>
!T37 = !velkir.datastruct<"T37", ["a", "b"], [!T36, !T36], [0, 274877906944], 549755813888, 4>
!T38 = !velkir.datastruct<"T38", ["a", "b"], [!T37, !T37], [0, 549755813888], 1099511627776, 4>
!T39 = !velkir.datastruct<"T39", ["a", "b"], [!T38, !T38], [0, 1099511627776], 2199023255552, 4>
!T40 = !velkir.datastruct<"T40", ["a", "b"], [!T39, !T39], [0, 2199023255552], 4398046511104, 4>

func.func @k(%s: !T40) attributes {velkir.buffer.auto_sync} {
  return
}
