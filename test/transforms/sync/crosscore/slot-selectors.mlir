// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs --mlir-print-op-on-diagnostic=false -verify-diagnostics | FileCheck %s
// RUN: velkir-opt %s --allow-unregistered-dialect --test-velkir-cross-core-handoffs -emit-bytecode 2>/dev/null | velkir-opt --allow-unregistered-dialect | FileCheck %s

// Slot selectors rebuilt before a marked operation (`test.slot_selector`),
// or before its parent (`= "parent"`): the i64 value that selects the
// Buffer slot a Tensor denotes, reported as "test.slot".

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func private @use(!ub)
func.func private @next() -> i64

// A selection of Buffers selects among their slot operands; a Buffer's own
// slot operand dominates and is used as it is. Nested selections build the
// inner one first; Tensors through views are followed to their Buffer.
// CHECK-LABEL: func.func @selections
// CHECK-SAME: (%[[T0:[^:]+]]: {{.*}}, %[[T1:[^:]+]]: {{.*}}, %[[T2:[^:]+]]: {{.*}}, %[[S:[^:]+]]: i64, %[[U:[^:]+]]: i64, %[[C:[^:]+]]: i1)
// CHECK: %[[R0:.+]] = velkir.buffer_resource %[[T0]]
// CHECK: %[[R1:.+]] = velkir.buffer_resource %[[T1]]
// CHECK: %[[R2:.+]] = velkir.buffer_resource %[[T2]]
// CHECK: velkir.tensor_select
// CHECK-NEXT: %[[SEL:.+]] = velkir.int_select %[[S]], %[[R0]], %[[R1]] : i64
// CHECK-NEXT: "test.slot"(%[[SEL]]) : (i64) -> ()
// CHECK-NEXT: "test.use"
// CHECK-NEXT: "test.slot"(%[[R0]]) : (i64) -> ()
// CHECK-NEXT: "test.use"
// CHECK-NEXT: velkir.tensor_select
// CHECK-NEXT: %[[INNER:.+]] = velkir.int_select %[[S]], %[[R0]], %[[R1]] : i64
// CHECK-NEXT: %[[OUTER:.+]] = velkir.int_select %[[U]], %[[INNER]], %[[R2]] : i64
// CHECK-NEXT: "test.slot"(%[[OUTER]]) : (i64) -> ()
// CHECK-NEXT: "test.use"
// CHECK-NEXT: arith.select
// CHECK-NEXT: %[[AS:.+]] = arith.select %[[C]], %[[R2]], %[[R0]] : i64
// CHECK-NEXT: "test.slot"(%[[AS]]) : (i64) -> ()
// CHECK-NEXT: "test.use"
// CHECK: velkir.tile_slice
// CHECK-NEXT: "test.slot"(%[[R1]]) : (i64) -> ()
func.func @selections(%t0: !ub, %t1: !ub, %t2: !ub, %s: i64, %u: i64, %c: i1) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %r2 = velkir.buffer_resource %t2 : !ub
  %b0 = velkir.make_buf %t0, %r0 : !ub
  %b1 = velkir.make_buf %t1, %r1 : !ub
  %b2 = velkir.make_buf %t2, %r2 : !ub
  %x = velkir.tensor_select %s, %b0, %b1 : !ub
  "test.use"(%x) {test.slot_selector} : (!ub) -> ()
  "test.use"(%b0) {test.slot_selector} : (!ub) -> ()
  %y = velkir.tensor_select %u, %x, %b2 : !ub
  "test.use"(%y) {test.slot_selector} : (!ub) -> ()
  %z = arith.select %c, %b2, %b0 : !ub
  "test.use"(%z) {test.slot_selector} : (!ub) -> ()
  %tile = velkir.make_tile() : <(16, 16)>
  %coord = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %b1, %tile, %coord : !ub, <(16, 16)>, <(0, 0)>
  "test.use"(%v) {test.slot_selector} : (!ub) -> ()
  return
}

// A resource key is answered from the slot declarations (here those of
// the marked accesses); without a declaration it selects nothing.
// CHECK-LABEL: func.func @declared_key
// CHECK: %[[R:.+]] = velkir.buffer_resource
// CHECK-NEXT: "test.slot"(%[[R]]) : (i64) -> ()
func.func @declared_key(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  "test.use"(%r0) {test.slot_selector} : (i64) -> ()
  %b0 = velkir.make_buf %t0, %r0 : !ub
  func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  return
}

// CHECK-LABEL: func.func @undeclared_key
// CHECK-NOT: "test.slot"
func.func @undeclared_key(%t0: !ub) {
  %r0 = velkir.buffer_resource %t0 : !ub
  // expected-remark @below {{slot selector unavailable}}
  "test.use"(%r0) {test.slot_selector} : (i64) -> ()
  return
}

// Pure arithmetic defined after the anchor is cloned before it, operands
// first, once per mapping: both selections share one clone of %k.
// CHECK-LABEL: func.func @cloned_before_parent
// CHECK-SAME: %[[S:[^:]+]]: i64, %[[C:[^:]+]]: i1)
// CHECK: %[[R0:.+]] = velkir.buffer_resource
// CHECK: %[[R1:.+]] = velkir.buffer_resource
// CHECK: velkir.make_buf
// CHECK-NEXT: velkir.make_buf
// CHECK-NEXT: %[[ONE:.+]] = arith.constant 1 : i64
// CHECK-NEXT: %[[K:.+]] = arith.addi %[[S]], %[[ONE]] : i64
// CHECK-NEXT: %[[IN:.+]] = velkir.int_select %[[K]], %[[R0]], %[[R1]] : i64
// CHECK-NEXT: %[[OUT:.+]] = velkir.int_select %[[K]], %[[IN]], %[[R1]] : i64
// CHECK-NEXT: "test.slot"(%[[OUT]]) : (i64) -> ()
// CHECK-NEXT: scf.if %[[C]]
func.func @cloned_before_parent(%t0: !ub, %t1: !ub, %s: i64, %c: i1) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 : !ub
  %b1 = velkir.make_buf %t1, %r1 : !ub
  scf.if %c {
    %one = arith.constant 1 : i64
    %k = arith.addi %s, %one : i64
    %x = velkir.tensor_select %k, %b0, %b1 : !ub
    %y = velkir.tensor_select %k, %x, %b1 : !ub
    "test.use"(%y) {test.slot_selector = "parent"} : (!ub) -> ()
  }
  return
}

// Nothing can be rebuilt from an induction variable that does not dominate
// the anchor, from an operation with effects, or from a chain of
// definitions deeper than the walk follows; nothing is built then.
// CHECK-LABEL: func.func @unavailable
// CHECK-NOT: velkir.int_select
// CHECK-NOT: "test.slot"
// CHECK: return
func.func @unavailable(%t0: !ub, %t1: !ub, %c: i1) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  %b0 = velkir.make_buf %t0, %r0 : !ub
  %b1 = velkir.make_buf %t1, %r1 : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    %j = arith.index_cast %i : index to i64
    %k = arith.addi %j, %j : i64
    %x = velkir.tensor_select %k, %b0, %b1 : !ub
    // expected-remark @below {{slot selector unavailable}}
    "test.use"(%x) {test.slot_selector = "parent"} : (!ub) -> ()
  }
  scf.if %c {
    %n = func.call @next() : () -> i64
    %x = velkir.tensor_select %n, %b0, %b1 : !ub
    // expected-remark @below {{slot selector unavailable}}
    "test.use"(%x) {test.slot_selector = "parent"} : (!ub) -> ()
  }
  %d0 = arith.constant 0 : i64
  scf.if %c {
    %one = arith.constant 1 : i64
    %d1 = arith.addi %d0, %one : i64
    %d2 = arith.addi %d1, %one : i64
    %d3 = arith.addi %d2, %one : i64
    %d4 = arith.addi %d3, %one : i64
    %d5 = arith.addi %d4, %one : i64
    %d6 = arith.addi %d5, %one : i64
    %d7 = arith.addi %d6, %one : i64
    %d8 = arith.addi %d7, %one : i64
    %d9 = arith.addi %d8, %one : i64
    %d10 = arith.addi %d9, %one : i64
    %d11 = arith.addi %d10, %one : i64
    %d12 = arith.addi %d11, %one : i64
    %d13 = arith.addi %d12, %one : i64
    %d14 = arith.addi %d13, %one : i64
    %d15 = arith.addi %d14, %one : i64
    %d16 = arith.addi %d15, %one : i64
    %d17 = arith.addi %d16, %one : i64
    %d18 = arith.addi %d17, %one : i64
    %d19 = arith.addi %d18, %one : i64
    %d20 = arith.addi %d19, %one : i64
    %d21 = arith.addi %d20, %one : i64
    %d22 = arith.addi %d21, %one : i64
    %d23 = arith.addi %d22, %one : i64
    %d24 = arith.addi %d23, %one : i64
    %d25 = arith.addi %d24, %one : i64
    %d26 = arith.addi %d25, %one : i64
    %d27 = arith.addi %d26, %one : i64
    %d28 = arith.addi %d27, %one : i64
    %d29 = arith.addi %d28, %one : i64
    %d30 = arith.addi %d29, %one : i64
    %d31 = arith.addi %d30, %one : i64
    %d32 = arith.addi %d31, %one : i64
    %d33 = arith.addi %d32, %one : i64
    %d34 = arith.addi %d33, %one : i64
    %d35 = arith.addi %d34, %one : i64
    %d36 = arith.addi %d35, %one : i64
    %d37 = arith.addi %d36, %one : i64
    %d38 = arith.addi %d37, %one : i64
    %d39 = arith.addi %d38, %one : i64
    %d40 = arith.addi %d39, %one : i64
    %d41 = arith.addi %d40, %one : i64
    %d42 = arith.addi %d41, %one : i64
    %d43 = arith.addi %d42, %one : i64
    %d44 = arith.addi %d43, %one : i64
    %d45 = arith.addi %d44, %one : i64
    %d46 = arith.addi %d45, %one : i64
    %d47 = arith.addi %d46, %one : i64
    %d48 = arith.addi %d47, %one : i64
    %d49 = arith.addi %d48, %one : i64
    %d50 = arith.addi %d49, %one : i64
    %d51 = arith.addi %d50, %one : i64
    %d52 = arith.addi %d51, %one : i64
    %d53 = arith.addi %d52, %one : i64
    %d54 = arith.addi %d53, %one : i64
    %d55 = arith.addi %d54, %one : i64
    %d56 = arith.addi %d55, %one : i64
    %d57 = arith.addi %d56, %one : i64
    %d58 = arith.addi %d57, %one : i64
    %d59 = arith.addi %d58, %one : i64
    %d60 = arith.addi %d59, %one : i64
    %d61 = arith.addi %d60, %one : i64
    %d62 = arith.addi %d61, %one : i64
    %d63 = arith.addi %d62, %one : i64
    %d64 = arith.addi %d63, %one : i64
    %d65 = arith.addi %d64, %one : i64
    %d66 = arith.addi %d65, %one : i64
    %d67 = arith.addi %d66, %one : i64
    %d68 = arith.addi %d67, %one : i64
    %d69 = arith.addi %d68, %one : i64
    %d70 = arith.addi %d69, %one : i64
    %x = velkir.tensor_select %d70, %b0, %b1 : !ub
    // expected-remark @below {{slot selector unavailable}}
    "test.use"(%x) {test.slot_selector = "parent"} : (!ub) -> ()
  }
  return
}

// Candidates shared between selections are answered once: three nested
// selections of one Buffer give three `velkir.int_select`s, not seven.
// CHECK-LABEL: func.func @shared_candidates
// CHECK-COUNT-3: velkir.int_select
// CHECK-NOT: velkir.int_select
// CHECK: "test.slot"
func.func @shared_candidates(%t0: !ub, %s: i64) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %b0 = velkir.make_buf %t0, %r0 : !ub
  %x1 = velkir.tensor_select %s, %b0, %b0 : !ub
  %x2 = velkir.tensor_select %s, %x1, %x1 : !ub
  %x3 = velkir.tensor_select %s, %x2, %x2 : !ub
  "test.use"(%x3) {test.slot_selector} : (!ub) -> ()
  return
}
