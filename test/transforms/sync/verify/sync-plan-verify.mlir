// RUN: velkir-opt %s --test-velkir-coverage-prover=report=verify --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null
// RUN: velkir-opt %s --test-velkir-coverage-prover=report=verify --mlir-print-op-on-diagnostic=false -o /dev/null 2>&1 | FileCheck %s

// One expectation of -verify-diagnostics matches any number of equal
// diagnostics on one line; the errors are counted here.
// CHECK-COUNT-5: error:
// CHECK-NOT: error:

// The same-PIPE plan check in verify mode (`--test-velkir-coverage-prover`,
// report `verify`): every operation with an uncovered same-PIPE dependence
// gets one error, and `plan ok` tells the verdict. No reason is recorded.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>

// expected-remark @below {{plan ok false}}
func.func @uncovered(%u0: !ub, %x: !gm, %c: i32, %l: !l1, %acc: !l0c, %a: !l0a, %b: !l0b, %i: index, %d: i64) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  // expected-error @below {{synchronization plan leaves an uncovered same-PIPE dependence}}
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  velkir.matmul %acc, %a, %b : !l0c, !l0a, !l0b
  velkir.matmul %acc, %a, %b {init = false} : !l0c, !l0a, !l0b
  return
}

// The walk goes on after an uncovered operation, as if its barrier were
// there: the second read meets nothing.
// expected-remark @below {{plan ok false}}
func.func @walk_goes_on(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  // expected-error @below {{synchronization plan leaves an uncovered same-PIPE dependence}}
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  return
}

// A loop body is walked several times; each uncovered operation is
// reported once.
// expected-remark @below {{plan ok false}}
func.func @loop_reported_once(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %k = %c0 to %n step %c1 {
    // expected-error @below {{synchronization plan leaves an uncovered same-PIPE dependence}}
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    // expected-error @below {{synchronization plan leaves an uncovered same-PIPE dependence}}
    velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  }
  return
}

// expected-remark @below {{plan ok true}}
func.func @covered(%l: !l1, %acc: !l0c, %c: i32, %i: index, %d: i64) {
  velkir.cube_store_l1 %l, %acc unit_flag %c : !l1, !l0c
  orvcube.sync_pipe fixpipe
  velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
  return
}

// expected-remark @below {{plan ok false}}
func.func @unfollowed_region(%l: !l1, %i: index, %d: i64) {
  // expected-error @below {{synchronization plan check cannot follow the Buffer accesses inside this operation}}
  scf.execute_region {
    velkir.dump_tensor %l[%i] %d, %d {dump_dtype = f32, shape = array<i64>} : !l1
    scf.yield
  }
  return
}
