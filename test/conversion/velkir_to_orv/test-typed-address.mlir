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
// CHECK:         memref.alloc() {velkir.byte_offset = 0 : i64} : memref<200x!velkir.int4x2, 1>
// CHECK-NEXT:    memref.alloc() {velkir.byte_offset = 256 : i64} : memref<50xf16, 1>
// CHECK-NEXT:    memref.alloc() {velkir.byte_offset = 512 : i64} : memref<1xf16, 1>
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

// -----

// A dtype view of a slice at a run-time coordinate has no static origin.

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm16 = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

func.func @dynamic_origin(%g: !gm, %t: !velkir.tile<(16)>, %k: i64) {
  %c = velkir.make_coord(%k) : !velkir.coord<(-1)>
  %s = velkir.tile_slice %g, %t, %c : !gm, <(16)>, <(-1)>
  // expected-error @+1 {{'velkir.dtype_view' op lowering requires a statically known non-negative byte origin from the allocation root}}
  %v = velkir.dtype_view %s {dtype = i8} : !gm16
  "test.use"(%v) {test.typed_address} : (!velkir.tensor<<gm, i8>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>) -> ()
  return
}

// -----

// A dtype view at a static origin becomes a window over its root's
// placeholder; asking twice reuses it.

!gm = !velkir.tensor<<gm, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!gm16 = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!gmi8 = !velkir.tensor<<gm, i8>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>

// CHECK-LABEL: func.func @static_origin
// CHECK:         %[[ROOT:.*]] = memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf16>
// CHECK:         velkir.dtype_view
// CHECK-NEXT:    orvscalar.bitcast_memref %[[ROOT]]{{.*}}byte_offset = 32
// CHECK-SAME:    memref<32xi8>
// CHECK-NOT:     orvscalar.bitcast_memref
func.func @static_origin(%g: !gm, %t: !velkir.tile<(16)>) {
  %c = velkir.make_coord() : !velkir.coord<(1)>
  %s = velkir.tile_slice %g, %t, %c : !gm, <(16)>, <(1)>
  %v = velkir.dtype_view %s {dtype = i8} : !gm16
  "test.use"(%v) {test.typed_address} : (!gmi8) -> ()
  "test.use"(%v) {test.typed_address} : (!gmi8) -> ()
  return
}
