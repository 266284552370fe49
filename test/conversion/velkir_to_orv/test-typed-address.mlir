// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --test-velkir-typed-address -verify-diagnostics | FileCheck %s

// A GM argument becomes a placeholder naming its argument position; its
// element count is the footprint span.

!gm = !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @gm_argument
// CHECK-NEXT:    memref.alloc() {velkir.arg_index = 1 : i64} : memref<512xf16>
func.func @gm_argument(%n: i32, %g: !gm) {
  "test.use"(%g) {test.typed_address} : (!gm) -> ()
  return
}

// -----

// On-chip allocations of dynamic shape are sized by `storage_size_bytes`:
// 100 bytes are 200 packed 4-bit pairs' halves or 50 f16; without the size
// one element. Two requests of one allocation share the placeholder.

!i4 = !velkir.tensor<<ub, !velkir.int4x2>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
!h = !velkir.tensor<<ub, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>

// CHECK-LABEL: func.func @dynamic_onchip
// CHECK:         memref.alloc() {velkir.byte_offset = 0 : i64} : memref<200x!velkir.int4x2, 1 : i64>
// CHECK-NEXT:    memref.alloc() {velkir.byte_offset = 256 : i64} : memref<50xf16, 1 : i64>
// CHECK-NEXT:    memref.alloc() {velkir.byte_offset = 512 : i64} : memref<1xf16, 1 : i64>
// CHECK-NOT:     memref.alloc
func.func @dynamic_onchip(%l: !velkir.layout<<(-1)>, <(1)>>) {
  %a0 = arith.constant 0 : i64
  %p0 = velkir.make_pointer %a0 : <ub, !velkir.int4x2>
  %t0 = velkir.make_memref %p0, %l {storage_size_bytes = 100} : <ub, !velkir.int4x2>, <<(-1)>, <(1)>> -> <<ub, !velkir.int4x2>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
  %a1 = arith.constant 256 : i64
  %p1 = velkir.make_pointer %a1 : <ub, f16>
  %t1 = velkir.make_memref %p1, %l {storage_size_bytes = 100} : <ub, f16>, <<(-1)>, <(1)>> -> <<ub, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
  %a2 = arith.constant 512 : i64
  %p2 = velkir.make_pointer %a2 : <ub, f16>
  %t2 = velkir.make_memref %p2, %l : <ub, f16>, <<(-1)>, <(1)>> -> <<ub, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
  "test.use"(%t0, %t1, %t2) {test.typed_address} : (!i4, !h, !h) -> ()
  "test.use"(%t1) {test.typed_address} : (!h) -> ()
  return
}
