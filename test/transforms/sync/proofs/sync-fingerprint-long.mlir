// RUN: %python %S/Inputs/long-functions.py 4200 > %t.mlir
// RUN: velkir-opt %t.mlir --test-velkir-sync-snapshot=stamp=true --mlir-print-op-on-diagnostic=false -o %t.out 2>&1 | FileCheck %s
// RUN: FileCheck %s --check-prefix=STAMPED < %t.out

// The length of a function does not keep it from being fingerprinted:
// @long prints 4200 uses of an attribute of about 1000 nodes (4.2 million
// in all, more than the 2^22 the uses of large elements may print to, but
// each use a small element, as every type of a long kernel is). What stays
// refused is an element too large to repeat: @repeated uses one of over
// 2200 nodes 2100 times.

// CHECK: error: Buffer synchronization fingerprint cannot be computed: the function's printed form is too large
// CHECK-NOT: error

// STAMPED: func.func @long() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "{{([0-9A-F]{64})}}"}
// STAMPED: func.func @repeated() attributes {velkir.buffer.auto_sync} {
