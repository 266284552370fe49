// RUN: velkir-opt %s --test-velkir-control-predicates --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Whether a value (`test.available`, result 0) can be made available at
// the function's first operation marked `test.at`: it dominates it or is
// recomputable there from available values without side effects; a
// Tensor also reports whether its selected resource can be reproduced
// there, with its own declarations as the plan's resources.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @in_loop(%x: index, %u: !ub, %u0: !ub, %u1: !ub, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %r0 = velkir.buffer_resource %u0 : !ub
  %r1 = velkir.buffer_resource %u1 : !ub
  %b0 = velkir.make_buf %u0, %r0 : !ub
  %b1 = velkir.make_buf %u1, %r1 : !ub
  scf.for %i = %c0 to %n step %c1 {
    %k = arith.constant 1 : index
    // expected-remark @below {{available true}}
    %sum = arith.addi %x, %k {test.available} : index
    %co = velkir.make_coord() : <(1)>
    // expected-remark @below {{available false}}
    %e = velkir.memref_load %u, %co {test.available} : !ub, !velkir.coord<(1)>
    %ii = arith.index_cast %i : index to i64
    // expected-remark @below {{available false, resource false}}
    %s = velkir.tensor_select %ii, %b0, %b1 {test.available} : !ub
    // expected-remark @below {{available false}}
    %j = arith.addi %i, %k {test.available} : index
    // A selection by a value available before the loop is reproducible
    // there.
    %xx = arith.index_cast %x : index to i64
    // expected-remark @below {{available true, resource true}}
    %t = velkir.tensor_select %xx, %b0, %b1 {test.available} : !ub
  } {test.at}
  return
}

func.func private @index() -> i64

// The operation itself: its result counts as available at it; a single
// resource key makes every selection reproducible.
func.func @at_itself(%u0: !ub) {
  // expected-remark @below {{available true}}
  %c = arith.constant {test.at, test.available} 1 : index
  %r0 = velkir.buffer_resource %u0 : !ub
  %b0 = velkir.make_buf %u0, %r0 : !ub
  %ii = func.call @index() : () -> i64
  // expected-remark @below {{available false, resource true}}
  %s = velkir.tensor_select %ii, %b0, %b0 {test.available} : !ub
  return
}
