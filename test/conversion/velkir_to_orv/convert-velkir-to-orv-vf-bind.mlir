// RUN: velkir-opt %s --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// A raw SIMD function binds its tensor at the boundary (storage, base
// offset, the shape leaf it reads); closing then sinks the scalar constants
// (the base offset, the bound extent, the outer i32) into the body, so one
// operand is left. The loop is rebuilt around the translated store and
// keeps its unroll marker. An argument without uses is dropped.

// CHECK-LABEL: sym_name = "bind"
// CHECK:       %[[U:.*]] = "memref.alloc"() <{{.*}}> {velkir.byte_offset = 0 : i64} : () -> memref<64xf32, 1>
// CHECK:       "orvvec.vf"(%[[U]]) <{unroll = 1 : i64}> ({
// CHECK-NEXT:  ^bb0(%[[A:.*]]: memref<64xf32, 1>):
// CHECK-DAG:     %[[C8:.*]] = "arith.constant"() <{value = 8 : i32}>
// CHECK-DAG:     %[[N:.*]] = "arith.constant"() <{value = 64 : i64}>
// CHECK-DAG:     %[[B:.*]] = "arith.constant"() <{value = 0 : index}>
// CHECK:         %[[UB:.*]] = "arith.index_cast"(%[[N]]) : (i64) -> index
// CHECK:         %[[K:.*]] = "arith.index_cast"(%[[C8]]) : (i32) -> index
// CHECK:         %[[OFF:.*]] = "arith.addi"(%[[B]], %[[K]])
// CHECK:         %[[V:.*]] = "orvvec.loadalign"(%[[A]], %[[OFF]])
// CHECK:         "scf.for"(%{{.*}}, %[[UB]], %{{.*}}) ({
// CHECK-NEXT:    ^bb0(%[[I:.*]]: index):
// CHECK-NEXT:      %[[SOFF:.*]] = "arith.addi"(%[[B]], %[[I]])
// CHECK-NEXT:      "orvvec.storealign"(%[[A]], %[[SOFF]], %[[V]], %{{.*}})
// CHECK-NEXT:      "scf.yield"()
// CHECK-NEXT:    }) {velkir.loop_unroll_full}
// CHECK-NEXT:    "orvvec.vf_yield"()
// CHECK-NEXT:  }) {velkir.vf_mode = "simd"} : (memref<64xf32, 1>) -> ()
// CHECK-NOT:   "velkir.
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @bind(%o: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p = velkir.make_pointer %a0 : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 8 : i32
  velkir.vf(%u, %c, %u : !ub, i32, !ub) {
  ^bb0(%a: !ub, %k: i32, %unused: !ub):
    %la = velkir.extract_layout %a : !ub
    %sh = velkir.extract_shape %la : <<(64)>, <(1)>> -> <(64)>
    %n = velkir.extract_dim %sh[0] : !velkir.shape<(64)>
    %ub = arith.index_cast %n : i64 to index
    %z = arith.constant 0 : index
    %step = arith.constant 64 : index
    %off = arith.index_cast %k : i32 to index
    %m = orvvec.create_mask : !orvvec.mask
    %v = velkir.raw_reg.load %a[%off] : !ub, index -> <f32>
    scf.for %i = %z to %ub step %step {
      velkir.raw_reg.store %a[%i], %v, %m : !ub, index, <f32>, !orvvec.mask
    } {velkir.loop_unroll_full}
  } {velkir.vf_mode = "simd"}
  return
}
