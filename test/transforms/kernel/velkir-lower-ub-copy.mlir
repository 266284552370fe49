// RUN: split-file %s %t
// RUN: velkir-opt --mlir-print-local-scope %t/expand.mlir -pass-pipeline='builtin.module(func.func(velkir-lower-ub-copy))' --mlir-print-op-generic | FileCheck %t/expand.mlir
// RUN: velkir-opt %t/errors.mlir --split-input-file --verify-diagnostics -pass-pipeline='builtin.module(func.func(velkir-lower-ub-copy))'
// RUN: not velkir-opt --mlir-print-local-scope %t/errors.mlir --split-input-file -pass-pipeline='builtin.module(func.func(velkir-lower-ub-copy))' --mlir-disable-threading --mlir-print-ir-after-failure 2>&1 | FileCheck %t/errors.mlir --check-prefix=FAILED

//--- expand.mlir
!packed = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(100, 1)>>, <<(4, 100)>, <(100, 1)>>, identity>
!rows = !velkir.tensor<<ub, f16>, <<(4, 100)>, <(128, 1)>>, <<(4, 100)>, <(128, 1)>>, identity>
!dyn = !velkir.tensor<<ub, i8>, <<(1, 3, -1)>, <(500, -1, 1)>>, <<(1, 3, -1)>, <(500, -1, 1)>>, identity>

// Packed tensors of one dimension order: one flat run of all elements.
// CHECK-LABEL: sym_name = "packed"
// CHECK:      "velkir.vf"
// CHECK-NEXT: ^bb0(%[[X:.*]]: !velkir.tensor<{{.*}}>, %[[Y:.*]]: !velkir.tensor<{{.*}}>):
// CHECK-NOT:  velkir.ub_copy
// CHECK:      %[[E0:.*]] = "arith.constant"() <{value = 4 : i64}>
// CHECK-NEXT: %[[I0:.*]] = "arith.index_cast"(%[[E0]]) : (i64) -> index
// CHECK-NEXT: %[[E1:.*]] = "arith.constant"() <{value = 100 : i64}>
// CHECK-NEXT: %[[I1:.*]] = "arith.index_cast"(%[[E1]]) : (i64) -> index
// CHECK-NEXT: %[[ONE:.*]] = "arith.constant"() <{value = 1 : index}>
// CHECK-NEXT: %[[N:.*]] = "arith.muli"(%[[I0]], %[[I1]])
// CHECK-NEXT: %[[LB:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK-NEXT: %[[STEP:.*]] = "arith.constant"() <{value = 1 : index}>
// CHECK-NEXT: %[[VL:.*]] = "arith.constant"() <{value = 64 : index}>
// CHECK-NEXT: %[[N32:.*]] = "arith.index_cast"(%[[N]]) : (index) -> i32
// CHECK-NEXT: "scf.for"(%[[LB]], %[[ONE]], %[[STEP]]) ({
// CHECK-NEXT: ^bb0(%{{.*}}: index):
// CHECK-NEXT:   "scf.for"(%[[LB]], %[[N]], %[[VL]], %[[N32]]) ({
// CHECK-NEXT:   ^bb0(%[[V:.*]]: index, %[[REM:.*]]: i32):
// CHECK-NEXT:     %[[MASK:.*]]:2 = "orvvec.update_mask"(%[[REM]]) <{elem_bits = 32 : i32}>
// CHECK-NEXT:     %[[R:.*]] = "velkir.raw_reg.load"(%[[Y]], %[[V]]) <{post_update = false}> : ({{.*}}, index) -> !orvvec.vreg<f32>
// CHECK-NEXT:     "velkir.raw_reg.store"(%[[X]], %[[V]], %[[R]], %[[MASK]]#0) <{post_update = false}>
// CHECK-NEXT:     "scf.yield"(%[[MASK]]#1) : (i32) -> ()
// CHECK-NEXT:   }) : (index, index, index, i32) -> i32
// CHECK-NEXT:   "scf.yield"() : () -> ()
// CHECK-NEXT: }) : (index, index, index) -> ()
// CHECK-NEXT: "velkir.raw_reg.mem_bar"() <{mode = "vst_vld"}>
// CHECK-NEXT: "velkir.vf_yield"()
// CHECK-NEXT: }) {velkir.vf_mode = "simd"}
func.func @packed(%a: !packed, %b: !packed) {
  velkir.vf(%a, %b : !packed, !packed) {
  ^bb0(%x: !packed, %y: !packed):
    velkir.ub_copy %x, %y : !packed, !packed
  }
  return
}

// Rows along the unit-stride axis: the outer loop counts the rows, the
// row index is its remainder by the outer extent, and each row starts at
// index * stride (128 f16 elements, 256 bytes). A tensor copied onto itself
// gets its offset once.
// CHECK-LABEL: sym_name = "rows"
// CHECK:      %[[E0:.*]] = "arith.index_cast"(%{{.*}}) : (i64) -> index
// CHECK-NEXT: %{{.*}} = "arith.constant"() <{value = 100 : i64}>
// CHECK-NEXT: %[[E1:.*]] = "arith.index_cast"
// CHECK-NEXT: %[[ONE:.*]] = "arith.constant"() <{value = 1 : index}>
// CHECK-NEXT: %[[ROWS:.*]] = "arith.muli"(%[[ONE]], %[[E0]])
// CHECK:      %[[VL:.*]] = "arith.constant"() <{value = 128 : index}>
// CHECK-NEXT: %[[N32:.*]] = "arith.index_cast"(%[[E1]]) : (index) -> i32
// CHECK-NEXT: "scf.for"(%{{.*}}, %[[ROWS]], %{{.*}}) ({
// CHECK-NEXT: ^bb0(%[[O:.*]]: index):
// CHECK-NEXT:   "scf.for"(%{{.*}}, %[[E1]], %[[VL]], %[[N32]]) ({
// CHECK-NEXT:   ^bb0(%[[V:.*]]: index, %{{.*}}: i32):
// CHECK-NEXT:     %[[MASK:.*]]:2 = "orvvec.update_mask"(%{{.*}}) <{elem_bits = 16 : i32}>
// CHECK-NEXT:     %[[ROW:.*]] = "arith.remui"(%[[O]], %[[E0]])
// CHECK-NEXT:     "arith.divui"(%[[O]], %[[E0]])
// CHECK-NEXT:     %[[S:.*]] = "arith.constant"() <{value = 128 : i64}>
// CHECK-NEXT:     %[[SI:.*]] = "arith.index_cast"(%[[S]])
// CHECK-NEXT:     %[[T:.*]] = "arith.muli"(%[[ROW]], %[[SI]])
// CHECK-NEXT:     %[[OFF:.*]] = "arith.addi"(%[[V]], %[[T]])
// CHECK-NEXT:     %[[R:.*]] = "velkir.raw_reg.load"(%{{.*}}, %[[OFF]])
// CHECK-NEXT:     "velkir.raw_reg.store"(%{{.*}}, %[[OFF]], %[[R]], %[[MASK]]#0)
// CHECK-NEXT:     "scf.yield"(%[[MASK]]#1)
func.func @rows(%a: !rows) {
  velkir.vf(%a : !rows) {
  ^bb0(%x: !rows):
    velkir.ub_copy %x, %x : !rows, !rows
  }
  return
}

// Dynamic extents and strides are read from the layout; an outer dimension
// of extent 1 adds no term, whatever its stride.
// CHECK-LABEL: sym_name = "dynamic"
// CHECK:      %[[L:.*]] = "velkir.extract_layout"(%[[X:.*]])
// CHECK-NEXT: %[[SH:.*]] = "velkir.extract_shape"(%[[L]])
// CHECK-NEXT: "velkir.extract_dim"(%[[SH]]) <{index = 2 : i64}>
// CHECK:      "orvvec.update_mask"(%{{.*}}) <{elem_bits = 8 : i32}>
// CHECK:      "arith.remui"
// CHECK-NEXT: "arith.divui"
// CHECK-NEXT: "arith.remui"
// CHECK-NEXT: "arith.divui"
// CHECK-NEXT: %[[L2:.*]] = "velkir.extract_layout"(%[[X]])
// CHECK-NEXT: %[[ST:.*]] = "velkir.extract_stride"(%[[L2]])
// CHECK-NEXT: "velkir.extract_dim"(%[[ST]]) <{index = 1 : i64}>
// CHECK-NEXT: "arith.index_cast"
// CHECK-NEXT: "arith.muli"
// CHECK-NEXT: %[[OFF:.*]] = "arith.addi"
// CHECK-NEXT: "velkir.raw_reg.load"(%{{.*}}, %[[OFF]])
func.func @dynamic(%a: !dyn) {
  velkir.vf(%a : !dyn) {
  ^bb0(%x: !dyn):
    velkir.ub_copy %x, %x : !dyn, !dyn
  }
  return
}

// A VF with nothing but its terminator only gets its mode; one that has a
// mode is not looked at (the additions would be refused otherwise).
// CHECK-LABEL: sym_name = "modes"
// CHECK:      "velkir.vf"() <{unroll = 1 : i64}> ({
// CHECK-NEXT:   "velkir.vf_yield"()
// CHECK-NEXT: }) {velkir.vf_mode = "simd"}
// CHECK:      "arith.addi"
// CHECK-NEXT: "velkir.vf_yield"()
// CHECK-NEXT: }) {velkir.vf_mode = "simd"}
// CHECK:      "arith.addi"
// CHECK-NEXT: "velkir.vf_yield"()
// CHECK-NEXT: }) {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i64}
func.func @modes(%i: index) {
  velkir.vf {
  }
  velkir.vf(%i : index) {
  ^bb0(%j: index):
    %k = arith.addi %j, %j : index
  } {velkir.vf_mode = "simd"}
  velkir.vf(%i : index) {
  ^bb0(%j: index):
    %k = arith.addi %j, %j : index
  } {velkir.vf_mode = "simt", velkir.vf_threads = 64 : i64}
  return
}

//--- errors.mlir
!t = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(100, 1)>>, <<(4, 100)>, <(100, 1)>>, identity>

func.func @not_only_copies(%a: !t, %i: index) {
  velkir.vf(%a, %i : !t, index) {
  ^bb0(%x: !t, %j: index):
    velkir.ub_copy %x, %x : !t, !t
    // expected-error @+1 {{expected only UB copy operations before copy lowering}}
    %k = arith.addi %j, %j : index
  }
  return
}

// -----

!d = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(128, 1)>>, <<(4, 100)>, <(128, 1)>>, identity>
!s = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(102, 1)>>, <<(4, 100)>, <(102, 1)>>, identity>

// The destination's rows start 512 bytes apart, the source's 408: the VF
// keeps its copy and nothing built for it stays.
// FAILED-LABEL: func.func @misaligned_rows
// FAILED-NEXT: velkir.vf
// FAILED-NEXT: ^bb0
// FAILED-NEXT: velkir.ub_copy
// FAILED-NEXT: }{{$}}
func.func @misaligned_rows(%a: !d, %b: !s) {
  velkir.vf(%a, %b : !d, !s) {
  ^bb0(%x: !d, %y: !s):
    // expected-error @+2 {{vector row start requires a 32-byte-aligned stride}}
    // expected-error @+1 {{failed to expand UB copy}}
    velkir.ub_copy %x, %y : !d, !s
  }
  return
}

// -----

!a = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(100, 1)>>, <<(4, 100)>, <(100, 1)>>, identity>
!b = !velkir.tensor<<ub, f32>, <<(100, 4)>, <(4, 1)>>, <<(100, 4)>, <(4, 1)>>, identity>

func.func @shapes_differ(%a: !a, %b: !b) {
  velkir.vf(%a, %b : !a, !b) {
  ^bb0(%x: !a, %y: !b):
    // expected-error @+2 {{vector elementwise operands require matching logical shapes}}
    // expected-error @+1 {{failed to expand UB copy}}
    velkir.ub_copy %x, %y : !a, !b
  }
  return
}

// -----

!c = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(200, 1)>>, <<(4, 100)>, <(200, 1)>>, identity>
!r = !velkir.tensor<<ub, f32>, <<(4, 100)>, <(1, 8)>>, <<(4, 100)>, <(1, 8)>>, identity>

func.func @no_common_axis(%a: !c, %b: !r) {
  velkir.vf(%a, %b : !c, !r) {
  ^bb0(%x: !c, %y: !r):
    // expected-error @+2 {{vector elementwise operands require a common unit-stride axis}}
    // expected-error @+1 {{failed to expand UB copy}}
    velkir.ub_copy %x, %y : !c, !r
  }
  return
}

// -----

// A 4-bit tail mask would cover whole 32-bit lanes and store past the
// tensor.
!q = !velkir.tensor<<ub, !velkir.int4x2>, <<(4, 128)>, <(128, 1)>>, <<(4, 128)>, <(128, 1)>>, identity>

func.func @four_bit(%a: !q, %b: !q) {
  velkir.vf(%a, %b : !q, !q) {
  ^bb0(%x: !q, %y: !q):
    // expected-error @+2 {{UB copy lowering requires an element width of at least 8 bits}}
    // expected-error @+1 {{failed to expand UB copy}}
    velkir.ub_copy %x, %y : !q, !q
  }
  return
}

// -----

// A nested layout is not walked: the copy fails with no rule of its own.
!n = !velkir.tensor<<ub, f32>, <<((2, 2), 100)>, <((200, 100), 1)>>, <<((2, 2), 100)>, <((200, 100), 1)>>, identity>

func.func @nested(%a: !n, %b: !n) {
  velkir.vf(%a, %b : !n, !n) {
  ^bb0(%x: !n, %y: !n):
    // expected-error @+1 {{failed to expand UB copy}}
    velkir.ub_copy %x, %y : !n, !n
  }
  return
}
