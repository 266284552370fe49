// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --test-velkir-carried-tensors -verify-each=false --mlir-print-assume-verified -verify-diagnostics | FileCheck %s

// The rebuilt pointers hold run-time on-chip addresses, which only the
// lowering's intermediate form may: the lowering binds them and erases the
// pointers before its output is verified. Here the flat form is printed as
// it is.

// A UB Tensor of a rank-2 logical layout travels through an scf.for as five
// i64 values (address, two extents, two strides); in the body and after the
// loop it is rebuilt and marked, sized by its root.

!ub = !velkir.tensor<<ub, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

// CHECK-LABEL: func.func @for_rank2
// CHECK:         %[[A:.*]] = arith.constant 64 : i64
// CHECK:         %[[R:.*]]:5 = scf.for %{{.*}} = %{{.*}} to %{{.*}} step %{{.*}} iter_args(%[[X0:.*]] = %{{.*}}, %[[X1:.*]] = %{{.*}}, %{{.*}} = %{{.*}}, %{{.*}} = %{{.*}}, %{{.*}} = %{{.*}}) -> (i64, i64, i64, i64, i64) {
// CHECK-NEXT:      %[[S:.*]] = velkir.make_shape() : <(4, 8)>
// CHECK-NEXT:      %[[D:.*]] = velkir.make_stride() : <(8, 1)>
// CHECK-NEXT:      %[[L:.*]] = velkir.make_layout %[[S]], %[[D]]
// CHECK-NEXT:      %[[P:.*]] = velkir.make_pointer %[[X0]] : <ub, f32>
// CHECK-NEXT:      %[[T:.*]] = velkir.make_memref %[[P]], %[[L]] {storage_size_bytes = 128 : i64, velkir.buffer.carried_tensor}
// CHECK-NEXT:      "test.use"(%[[T]])
// CHECK:           scf.yield %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} : i64, i64, i64, i64, i64
// CHECK-NEXT:    } {test.keep}
// CHECK:         velkir.make_pointer %[[R]]#0 : <ub, f32>
// CHECK-NEXT:    %[[AFTER:.*]] = velkir.make_memref {{.*}} {storage_size_bytes = 128 : i64, velkir.buffer.carried_tensor}
// CHECK-NEXT:    "test.use"(%[[AFTER]])
func.func @for_rank2(%n: index) attributes {velkir.buffer.auto_sync} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %a = arith.constant 64 : i64
  %p = velkir.make_pointer %a : <ub, f32>
  %s = velkir.make_shape() : <(4, 8)>
  %d = velkir.make_stride() : <(8, 1)>
  %l = velkir.make_layout %s, %d : <(4, 8)>, <(8, 1)> -> <<(4, 8)>, <(8, 1)>>
  %t = velkir.make_memref %p, %l : <ub, f32>, <<(4, 8)>, <(8, 1)>> -> !ub
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %t) -> (!ub) {
    "test.use"(%x) : (!ub) -> ()
    scf.yield %x : !ub
  } {test.keep}
  "test.use"(%r) : (!ub) -> ()
  return
}

// -----

// A loop that carries no on-chip Tensor is rebuilt too, with identical
// types and its attributes.

// CHECK-LABEL: func.func @index_only
// CHECK:         %[[R:.*]] = scf.for %{{.*}} = %{{.*}} to %{{.*}} step %{{.*}} iter_args(%[[X:.*]] = %{{.*}}) -> (index) {
// CHECK-NEXT:      %[[Y:.*]] = arith.addi %[[X]], %{{.*}} : index
// CHECK-NEXT:      scf.yield %[[Y]] : index
// CHECK-NEXT:    } {test.keep = 7 : i64}
// CHECK-NEXT:    "test.use"(%[[R]])
func.func @index_only(%n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %c0) -> (index) {
    %y = arith.addi %x, %i : index
    scf.yield %y : index
  } {test.keep = 7 : i64}
  "test.use"(%r) : (index) -> ()
  return
}

// -----

// The body's iteration argument is sized by every value flowing into it:
// the yielded Tensor's root (512 bytes) is larger than the initial one's.

!ub = !velkir.tensor<<ub, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>

// CHECK-LABEL: func.func @larger_yield
// CHECK:         scf.for
// CHECK:           velkir.make_memref {{.*}} {storage_size_bytes = 512 : i64, velkir.buffer.carried_tensor}
// CHECK:           scf.yield
// CHECK:         velkir.make_memref {{.*}} {storage_size_bytes = 512 : i64, velkir.buffer.carried_tensor}
func.func @larger_yield(%n: index, %l: !velkir.layout<<(4, 8)>, <(8, 1)>>) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <ub, f32>
  %t = velkir.make_memref %p, %l : <ub, f32>, <<(4, 8)>, <(8, 1)>> -> !ub
  %b = arith.constant 1024 : i64
  %q = velkir.make_pointer %b : <ub, f32>
  %big = velkir.make_memref %q, %l {storage_size_bytes = 512} : <ub, f32>, <<(4, 8)>, <(8, 1)>> -> !ub
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %t) -> (!ub) {
    "test.use"(%x) : (!ub) -> ()
    scf.yield %big : !ub
  }
  "test.use"(%r) : (!ub) -> ()
  return
}

// -----

// Packed 4-bit elements have no byte address of their own.

!ub = !velkir.tensor<<ub, !velkir.fp4x2_e2m1>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @subbyte(%c: i1, %l: !velkir.layout<<(64)>, <(1)>>) {
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <ub, !velkir.fp4x2_e2m1>
  // expected-error @+1 {{carried Tensor address requires a whole-byte element type}}
  %t = velkir.make_memref %p, %l : <ub, !velkir.fp4x2_e2m1>, <<(64)>, <(1)>> -> !ub
  %r = scf.if %c -> (!ub) {
    scf.yield %t : !ub
  } else {
    scf.yield %t : !ub
  }
  "test.use"(%r) : (!ub) -> ()
  return
}

// -----

// A selection of a constructed Tensor and an allocation has no address to
// select between.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @select_unknown(%c: i1, %n: index, %l: !velkir.layout<<(64)>, <(1)>>) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <ub, f32>
  %t = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  // expected-error @+1 {{cannot lower a carried Tensor's selected physical address}}
  %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(64)>, <(1)>>) -> !ub
  // expected-error @+1 {{cannot lower a carried Tensor's selected physical address}}
  %s = arith.select %c, %t, %u : !ub
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> (!ub) {
    scf.yield %x : !ub
  }
  "test.use"(%r) : (!ub) -> ()
  return
}

// -----

// scf.while: both blocks take the flat form; a Tensor chosen by
// velkir.tensor_select travels as the selection of its candidates'
// addresses. The after block's Tensor is sized once the condition's values
// are known.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: func.func @while_select
// CHECK-DAG:     %[[A0:.*]] = arith.constant 0 : i64
// CHECK-DAG:     %[[A1:.*]] = arith.constant 512 : i64
// CHECK:         %[[SEL:.*]] = velkir.int_select %{{.*}}, %[[A0]], %[[A1]]
// CHECK:         %[[W:.*]]:3 = scf.while (%[[B0:.*]] = %{{.*}}, %{{.*}} = %{{.*}}, %{{.*}} = %{{.*}}) : (i64, i64, i64) -> (i64, i64, i64) {
// CHECK:           velkir.make_memref {{.*}} {storage_size_bytes = 256 : i64, velkir.buffer.carried_tensor}
// CHECK:           scf.condition(%{{.*}}) %{{.*}}, %{{.*}}, %{{.*}} : i64, i64, i64
// CHECK:         } do {
// CHECK-NEXT:    ^bb0(%{{.*}}: i64, %{{.*}}: i64, %{{.*}}: i64):
// CHECK:           velkir.make_memref {{.*}} {storage_size_bytes = 256 : i64, velkir.buffer.carried_tensor}
// CHECK:           scf.yield %{{.*}}, %{{.*}}, %{{.*}} : i64, i64, i64
// CHECK:         }
// CHECK:         velkir.make_pointer %[[W]]#0
func.func @while_select(%c: i1, %k: i64, %l: !velkir.layout<<(64)>, <(1)>>) {
  %a0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %t0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %a1 = arith.constant 512 : i64
  %p1 = velkir.make_pointer %a1 : <ub, f32>
  %t1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %s = velkir.tensor_select %k, %t0, %t1 : !ub
  %r = scf.while (%x = %s) : (!ub) -> !ub {
    "test.use"(%x) : (!ub) -> ()
    scf.condition(%c) %x : !ub
  } do {
  ^bb0(%y: !ub):
    "test.use"(%y) : (!ub) -> ()
    scf.yield %y : !ub
  }
  "test.use"(%r) : (!ub) -> ()
  return
}

// -----

// The branches of one result must address their storage the same way: a
// compact slice in one, a full slot in the other.

!ub = !velkir.tensor<<ub, f32>, <<(4, 8)>, <(8, 1)>>, <<(4, 8)>, <(8, 1)>>, identity>
!ub2 = !velkir.tensor<<ub, f32>, <<(2, 8)>, <(8, 1)>>, <<(2, 8)>, <(8, 1)>>, identity>

func.func @packing(%c: i1, %l: !velkir.layout<<(4, 8)>, <(8, 1)>>, %l2: !velkir.layout<<(2, 8)>, <(8, 1)>>) {
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <ub, f32>
  %t = velkir.make_memref %p, %l : <ub, f32>, <<(4, 8)>, <(8, 1)>> -> !ub
  %b = arith.constant 512 : i64
  %q = velkir.make_pointer %b : <ub, f32>
  // expected-error @+1 {{carried Tensor branches disagree on compact/full-slot packing}}
  %full = velkir.make_memref %q, %l2 : <ub, f32>, <<(2, 8)>, <(8, 1)>> -> !ub2
  %tile = velkir.make_tile() : <(2, 8)>
  %r = scf.if %c -> (!ub2) {
    %s = velkir.local_slice %t, %tile : !ub, <(2, 8)>
    scf.yield %s : !ub2
  } else {
    scf.yield %full : !ub2
  }
  "test.use"(%r) : (!ub2) -> ()
  return
}

// -----

// A declaration has no body to rebuild.

// CHECK-LABEL: func.func private @declaration
func.func private @declaration(i1) attributes {velkir.buffer.auto_sync}
