// RUN: %python %S/Inputs/long-chains.py 100000 | velkir-opt --test-velkir-control-predicates --mlir-print-op-on-diagnostic=false -o /dev/null 2>&1 | FileCheck %s

// A condition built from 100,000 nested conjunctions and a value computed
// by 100,000 chained additions: the condition's translation stops following
// connectives at a fixed depth (the rest is one opaque atom) and the
// availability walk keeps its own stack, so neither exhausts the call
// stack.

// CHECK: predicate (a0 ? {{.*}}), atoms {{[0-9]+}}
// CHECK: available true
