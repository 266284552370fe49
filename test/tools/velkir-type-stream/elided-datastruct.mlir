// A type whose text elides a nested data structure (one holding more than
// 1024 structures, test/dialect/velkir/datastruct-print-bound.mlir) is not
// taken for one whose text does not parse back: it is checked through its
// stream alone, as a type whose text is too large is.
// RUN: velkir-opt %S/../../dialect/velkir/datastruct-print-bound.mlir --emit-bytecode -o %t.mlirbc
// RUN: rm -rf %t.seeds
// RUN: velkir-type-stream --seeds-out=%t.seeds %t.mlirbc
// RUN: velkir-type-stream %t.seeds/* | FileCheck %s
// CHECK: checked 2 streams (0 malformed): {{[1-9][0-9]*}} types read, 0 faults
