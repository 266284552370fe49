// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s

// The road vector kernel: two GM vectors into UB, added in one raw SIMD
// vector function, the sum back to GM.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "road_add"
// CHECK-DAG:   %[[U0:.*]] = "memref.alloc"() <{{.*}}> {velkir.byte_offset = 0 : i64} : () -> memref<64xf32, 1>
// CHECK-DAG:   %[[U1:.*]] = "memref.alloc"() <{{.*}}> {velkir.byte_offset = 256 : i64} : () -> memref<64xf32, 1>
// CHECK-DAG:   %[[U2:.*]] = "memref.alloc"() <{{.*}}> {velkir.byte_offset = 512 : i64} : () -> memref<64xf32, 1>
// CHECK:       "orvvec.vf"(%[[U0]], %[[U1]], %[[U2]]) <{unroll = 1 : i64}> ({
// CHECK-NEXT:  ^bb0(%[[A0:.*]]: memref<64xf32, 1>, %[[A1:.*]]: memref<64xf32, 1>, %[[A2:.*]]: memref<64xf32, 1>):
// CHECK:         %[[V0:.*]] = "orvvec.loadalign"(%[[A0]], %{{.*}})
// CHECK-NEXT:    %[[V1:.*]] = "orvvec.loadalign"(%[[A1]], %{{.*}})
// CHECK-NEXT:    %[[M:.*]] = "orvvec.create_mask"()
// CHECK-NEXT:    %[[S:.*]] = "orvvec.add"(%[[V0]], %[[V1]], %[[M]])
// CHECK-NEXT:    "orvvec.storealign"(%[[A2]], %{{.*}}, %[[S]], %[[M]])
// CHECK-NEXT:    "orvvec.vf_yield"()
// CHECK-NEXT:  }) {velkir.vf_mode = "simd"} : (memref<64xf32, 1>, memref<64xf32, 1>, memref<64xf32, 1>) -> ()
// CHECK-NOT:   "velkir.
// CHECK:       "func.return"
func.func @road_add(%x: !gm, %y: !gm, %z: !gm) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %a1 = arith.constant 256 : i64
  %a2 = arith.constant 512 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %p1 = velkir.make_pointer %a1 : <ub, f32>
  %p2 = velkir.make_pointer %a2 : <ub, f32>
  %u0 = velkir.make_memref %p0, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %u1 = velkir.make_memref %p1, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %u2 = velkir.make_memref %p2, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : !ub, !gm
  velkir.vf(%u0, %u1, %u2 : !ub, !ub, !ub) {
  ^bb0(%b0: !ub, %b1: !ub, %b2: !ub):
    %i = arith.constant 0 : index
    %v0 = velkir.raw_reg.load %b0[%i] : !ub, index -> <f32>
    %v1 = velkir.raw_reg.load %b1[%i] : !ub, index -> <f32>
    %m = orvvec.create_mask : !orvvec.mask
    %sum = orvvec.add %v0, %v1, %m : <f32>
    velkir.raw_reg.store %b2[%i], %sum, %m : !ub, index, <f32>, !orvvec.mask
  } {velkir.vf_mode = "simd"}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : !gm, !ub
  return
}
