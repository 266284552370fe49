// RUN: velkir-opt %s -allow-unregistered-dialect | FileCheck %s
// RUN: velkir-opt %s -allow-unregistered-dialect | velkir-opt -allow-unregistered-dialect | FileCheck %s
// RUN: velkir-opt %s -allow-unregistered-dialect --emit-bytecode | velkir-opt -allow-unregistered-dialect | FileCheck %s
// RUN: velkir-opt %s -allow-unregistered-dialect --mlir-print-op-generic | velkir-opt -allow-unregistered-dialect | FileCheck %s
// RUN: velkir-opt %s -allow-unregistered-dialect --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// The SIMT VF region: the operand list, the entry block stating its own
// arguments, the implicit terminator and `threads` in the attribute
// dictionary.

// CHECK-LABEL: func.func @vf_with_operands
// GENERIC-LABEL: sym_name = "vf_with_operands"
func.func @vf_with_operands(%a: memref<256xf32>, %n: i32) {
  // CHECK: orvsimt.vf(%{{.*}}, %{{.*}} : memref<256xf32>, i32) {
  // CHECK-NEXT: ^bb0(%[[BUF:.*]]: memref<256xf32>, %[[COUNT:.*]]: i32):
  // CHECK-NEXT: %[[T:.*]] = orvsimt.thread_idx : i32
  // CHECK-NEXT: %[[I:.*]] = arith.index_cast %[[T]] : i32 to index
  // CHECK-NEXT: %[[V:.*]] = orvsimt.load %[[BUF]][%[[I]]] : memref<256xf32> -> f32
  // CHECK-NEXT: orvsimt.store %[[BUF]][%[[I]]], %[[V]] : memref<256xf32>, f32
  // CHECK-NEXT: } {threads = 128 : i64}
  // GENERIC: "orvsimt.vf"(%{{.*}}, %{{.*}}) <{threads = 128 : i64}> ({
  // GENERIC: "orvsimt.vf_yield"() : () -> ()
  // GENERIC-NEXT: }) : (memref<256xf32>, i32) -> ()
  orvsimt.vf(%a, %n : memref<256xf32>, i32) {
  ^bb0(%buf: memref<256xf32>, %count: i32):
    %t = orvsimt.thread_idx : i32
    %i = arith.index_cast %t : i32 to index
    %v = orvsimt.load %buf[%i] : memref<256xf32> -> f32
    orvsimt.store %buf[%i], %v : memref<256xf32>, f32
    orvsimt.vf_yield
  } {threads = 128 : i64}
  return
}

// A body without terminator gets one; it is not printed.
// CHECK-LABEL: func.func @vf_without_operands
func.func @vf_without_operands() {
  // CHECK: orvsimt.vf {
  // CHECK-NEXT: orvsimt.syncthreads
  // CHECK-NEXT: } {note = "x", threads = 32 : i64}
  orvsimt.vf {
    "orvsimt.syncthreads"() : () -> ()
  } {threads = 32 : i64, note = "x"}
  // CHECK: orvsimt.vf {
  // CHECK-NEXT: } {threads = 1 : i64}
  orvsimt.vf {
  } {threads = 1 : i64}
  return
}

// arith, index, scf and orvscalar operations may stand at any depth.
// CHECK-LABEL: func.func @vf_allowed_dialects
func.func @vf_allowed_dialects(%n: index, %p: i1) {
  // CHECK: orvsimt.vf(%{{.*}}, %{{.*}} : index, i1) {
  // CHECK: scf.for
  // CHECK: scf.if
  // CHECK: index.add
  // CHECK: arith.select
  // CHECK: orvscalar.dci
  // CHECK: } {threads = 64 : i64}
  orvsimt.vf(%n, %p : index, i1) {
  ^bb0(%m: index, %q: i1):
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    scf.for %k = %c0 to %m step %c1 {
      scf.if %q {
        %s = index.add %k, %c1
        %x = arith.select %q, %s, %k : index
        %l = orvsimt.lane_id : i32
      }
    }
    orvscalar.dci
  } {threads = 64 : i64}
  return
}

// A negative i64 thread count reads as an unsigned number: it is not
// positive, so only a positive one is accepted (vf-invalid.mlir).
// CHECK-LABEL: func.func @vf_largest_threads
func.func @vf_largest_threads() {
  // CHECK: } {threads = 9223372036854775807 : i64}
  orvsimt.vf {
  } {threads = 9223372036854775807 : i64}
  return
}
