// RUN: velkir-opt %s --split-input-file --convert-velkir-to-orv | FileCheck %s

// The bias table load moves whole 32-byte blocks: 100 f16 elements are 7
// blocks, converted (conv_control 1); 20 f32 elements are 3 blocks, moved
// as an even 4; 16 bf16 elements are one block, not converted; 16 i32
// elements are 2 blocks. Constant extents need no guard.

!b = !velkir.tensor<<bias, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!bi = !velkir.tensor<<bias, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!h = !velkir.tensor<<l1, f16>, <<(100)>, <(1)>>, <<(100)>, <(1)>>, identity>
!f = !velkir.tensor<<l1, f32>, <<(20)>, <(1)>>, <<(20)>, <(1)>>, identity>
!bf = !velkir.tensor<<l1, bf16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!i = !velkir.tensor<<l1, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

// CHECK-LABEL: func.func @static
// CHECK-DAG: %[[ONE:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[SEVEN:.*]] = arith.constant 7 : i32
// CHECK-DAG: %[[FOUR:.*]] = arith.constant 4 : i32
// CHECK-DAG: %[[TWO:.*]] = arith.constant 2 : i32
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : i32
// CHECK-NOT: scf.if
// CHECK: orvcube.copy_l12bt %{{.*}}, %{{.*}}, %[[ONE]], %[[ONE]], %[[SEVEN]], %[[ZERO]], %[[ZERO]] : memref<128xf32, 8>, memref<100xf16, 2>
// CHECK: orvcube.copy_l12bt %{{.*}}, %{{.*}}, %[[ZERO]], %[[ONE]], %[[FOUR]], %[[ZERO]], %[[ZERO]] : memref<128xf32, 8>, memref<20xf32, 2>
// CHECK: orvcube.copy_l12bt %{{.*}}, %{{.*}}, %[[ZERO]], %[[ONE]], %[[ONE]], %[[ZERO]], %[[ZERO]] : memref<128xf32, 8>, memref<16xbf16, 2>
// CHECK: orvcube.copy_l12bt %{{.*}}, %{{.*}}, %[[ZERO]], %[[ONE]], %[[TWO]], %[[ZERO]], %[[ZERO]] : memref<16xi32, 8>, memref<16xi32, 2>
// CHECK-NOT: scf.if
// CHECK-NOT: velkir.cube_load_bias
func.func @static(%b: !b, %bi: !bi, %h: !h, %f: !f, %bf: !bf, %i: !i) attributes {velkir.device} {
  velkir.cube_load_bias %b, %h : !b, !h
  velkir.cube_load_bias %b, %f : !b, !f
  velkir.cube_load_bias %b, %bf : !b, !bf
  velkir.cube_load_bias %bi, %i : !bi, !i
  return
}
