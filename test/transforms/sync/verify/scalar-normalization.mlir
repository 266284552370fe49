// RUN: velkir-opt %s --split-input-file --test-velkir-target-events=normalize=true 2>/dev/null | FileCheck %s
// RUN: velkir-opt %s --split-input-file --test-velkir-target-events=normalize=true -o /dev/null 2>&1 | FileCheck %s --check-prefix=NORM
// RUN: velkir-opt %s --split-input-file --test-velkir-target-events -o /dev/null 2>&1 | FileCheck %s --check-prefix=LIVE

// Scalar normalization of a kernel copy, inserted after the kernel as
// @<name>_normalized; the kernel itself is left alone.

// Equal pure arith operations of one block are merged, repeated constants
// too.
// CHECK-LABEL: func.func @one_block(
// CHECK-COUNT-2: arith.addi
// CHECK-LABEL: func.func @one_block_normalized(
// CHECK-SAME: %[[A:.*]]: index, %[[B:.*]]: index
// CHECK-NEXT: %[[X:.*]] = arith.addi %[[A]], %[[B]] : index
// CHECK-NEXT: %[[C:.*]] = arith.constant 7 : index
// CHECK-NEXT: return %[[X]], %[[X]], %[[C]], %[[C]]
func.func @one_block(%a: index, %b: index) -> (index, index, index, index) {
  %x = arith.addi %a, %b : index
  %y = arith.addi %a, %b : index
  %c = arith.constant 7 : index
  %d = arith.constant 7 : index
  return %x, %y, %c, %d : index, index, index, index
}

// -----

// A block does not see the operations of the block around it.
// CHECK-LABEL: func.func @two_blocks_normalized(
// CHECK: arith.addi
// CHECK: scf.for
// CHECK: arith.addi
// CHECK: scf.yield
func.func @two_blocks(%a: index, %b: index, %n: index) -> (index, index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %x = arith.addi %a, %b : index
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%acc = %c0) -> index {
    %y = arith.addi %a, %b : index
    %z = arith.muli %y, %acc : index
    scf.yield %z : index
  }
  return %x, %r : index, index
}

// -----

// A loop from constant 0 to constant 1 is inlined (its induction variable
// becomes the lower bound); one to an argument stays.
// CHECK-LABEL: func.func @single_iteration_normalized(
// CHECK-SAME: %[[UB:.*]]: memref<64xf32, 1>, %[[N:.*]]: index
// CHECK: %[[C0:.*]] = arith.constant 0 : index
// CHECK-NOT: scf.for
// CHECK: memref.load %[[UB]][%[[C0]]]
// CHECK-NEXT: scf.for %{{.*}} = %[[C0]] to %[[N]]
// CHECK-NEXT: orvvec.sync_pipe v
// CHECK-NEXT: }
// CHECK-NEXT: return
// NORM: remark: event 0: core 0, pipe 1, access 0:r, path none
// NORM-NEXT: memref.load
// NORM: remark: event 1: core 0, sync, path scf.for#0
func.func @single_iteration(%ub: memref<64xf32, 1>, %n: index) -> f32 {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %r = scf.for %i = %c0 to %c1 step %c1 iter_args(%acc = %c0) -> index {
    scf.yield %i : index
  }
  %v = memref.load %ub[%r] : memref<64xf32, 1>
  scf.for %i = %c0 to %n step %c1 {
    orvvec.sync_pipe v
  }
  return %v : f32
}

// -----

// The canonicalization of a pure scf.if folds it on a constant condition;
// one that holds a store is not handed to it. A condition that only folds
// to a constant decides the events' paths of the copy.
// CHECK-LABEL: func.func @branches_normalized(
// CHECK-SAME: %[[A:[^:]*]]: index
// CHECK-NOT: arith.cmpi
// CHECK: scf.if %true
// CHECK-NEXT: orvscalar.memref_store
// CHECK: scf.if %true
// CHECK-NEXT: orvvec.sync_pipe v
// CHECK: return %[[A]]
// NORM: remark: event 0: core 0, pipe 1, access 0:w, path none
// NORM: remark: event 1: core 0, sync, path none
// NORM-NEXT: orvvec.sync_pipe v
// LIVE: remark: event 0: core 0, pipe 1, access 0:w, path none
// LIVE: remark: event 1: core 0, sync, path scf.if#0
// LIVE-NEXT: orvvec.sync_pipe v
func.func @branches(%ub: memref<64xf32, 1>, %a: index, %b: index, %f: f32) -> index {
  %c0 = arith.constant 0 : index
  %true = arith.constant true
  %r = scf.if %true -> index {
    scf.yield %a : index
  } else {
    scf.yield %b : index
  }
  scf.if %true {
    orvscalar.memref_store %f, %ub[%c0] : f32, memref<64xf32, 1>
  }
  %same = arith.cmpi eq, %a, %a : index
  scf.if %same {
    orvvec.sync_pipe v
  }
  return %r : index
}
