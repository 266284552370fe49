// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv | FileCheck %s
// RUN: velkir-opt %s --split-input-file --allow-unregistered-dialect --convert-velkir-to-orv --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Mode setters become their cube counterparts, attributes kept.

// CHECK-LABEL: func.func @setters
// CHECK-NEXT: orvcube.set_mmad_direction n
// CHECK-NEXT: orvcube.set_zf32_round_mode nearest_away
// CHECK-NEXT: orvcube.set_zf32_round_mode nearest_even
// CHECK-NEXT: orvcube.enable_fp8
// CHECK-NEXT: orvcube.enable_zf32
// CHECK-NEXT: orvcube.set_fp32_mode
// CHECK-NEXT: orvcube.enable_zuf8
// CHECK-NOT: velkir.cube_
func.func @setters() attributes {velkir.device} {
  velkir.cube_set_mmad_direction n
  velkir.cube_set_zf32_round_mode nearest_away
  velkir.cube_set_zf32_round_mode nearest_even
  velkir.cube_enable_fp8
  velkir.cube_enable_zf32
  velkir.cube_set_fp32_mode
  velkir.cube_enable_zuf8
  return
}

// -----

// One multiply where the matmul stood; all extents are static and positive,
// so nothing guards it.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @plain
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[FLAG:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C32:.*]] = arith.constant 32 : i32
// CHECK-DAG: %[[C:.*]] = memref.alloc() : memref<256xf32, 5>
// CHECK-DAG: %[[A:.*]] = memref.alloc() : memref<512xf16, 3>
// CHECK-DAG: %[[B:.*]] = memref.alloc() : memref<512xf16, 4>
// CHECK: "test.before"
// CHECK-NEXT: orvcube.mmad %[[C]][%[[ZERO]]], %[[A]], %[[B]], %[[C16]], %[[C32]], %[[C16]], %[[FLAG]] {c_matrix_init_val = true}
// CHECK-NEXT: "test.after"
// CHECK-NOT: scf.if
// CHECK-NOT: velkir.matmul
// GENERIC-LABEL: sym_name = "plain"
// GENERIC: "orvcube.mmad"
// GENERIC-SAME: c_matrix_init_val = true, disable_gemv = true, mx_mode = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1>
func.func @plain(%c: !c, %a: !a, %b: !b) attributes {velkir.device} {
  "test.before"() : () -> ()
  velkir.matmul %c, %a, %b : !c, !a, !b
  "test.after"() : () -> ()
  return
}

// -----

// A zn rhs carries N on axis 1 and K on axis 0.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!bzn = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>, dn2nz>

// CHECK-LABEL: func.func @zn_rhs
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[C32:.*]] = arith.constant 32 : i32
// CHECK: orvcube.mmad %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}}, %[[C16]], %[[C32]], %[[C16]], %{{.*}} {c_matrix_init_val = true}
func.func @zn_rhs(%c: !c, %a: !a, %b: !bzn) attributes {velkir.device} {
  velkir.matmul %c, %a, %b : !c, !a, !bzn
  return
}

// -----

// Initialization: a bias initializes from the bias table; a run-time flag
// chooses between an initializing and an accumulating multiply.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>

// CHECK-LABEL: func.func @init
// CHECK-DAG: %[[ZERO:.*]] = arith.constant 0 : index
// CHECK-DAG: %[[BIAS:.*]] = memref.alloc() : memref<16xf32, 8>
// CHECK: "test.bias"
// CHECK-NEXT: orvcube.mmad {{.*}} bias(%[[BIAS]][%[[ZERO]]] : memref<16xf32, 8>), {{.*}} {c_matrix_init_val = false}
// CHECK: "test.no_bias"
// CHECK-NEXT: orvcube.mmad {{.*}} {c_matrix_init_val = true}
// CHECK: "test.runtime"
// CHECK-NEXT: scf.if %arg4 {
// CHECK-NEXT: orvcube.mmad {{.*}} {c_matrix_init_val = true}
// CHECK-NEXT: } else {
// CHECK-NEXT: orvcube.mmad {{.*}} {c_matrix_init_val = false}
// CHECK-NEXT: }
func.func @init(%c: !c, %a: !a, %b: !b, %bias: !bias, %p: i1) attributes {velkir.device} {
  "test.bias"() : () -> ()
  velkir.matmul %c, %a, %b bias(%bias : !bias) : !c, !a, !b
  "test.no_bias"() : () -> ()
  velkir.matmul %c, %a, %b : !c, !a, !b
  "test.runtime"() : () -> ()
  velkir.matmul %c, %a, %b init_value(%p) : !c, !a, !b
  return
}

// -----

// A destination tile at coordinate (2, 1) of 16 x 16 tiles in a 48 x 32 L0C
// root: column block 1 after three row blocks, plus row block 2.

!root = !velkir.tensor<<l0c, f32>, <<(48, 32)>, <(32, 1)>>, <<(48, 32)>, <(32, 1)>>, identity>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>

// CHECK-LABEL: func.func @dst_offset
// CHECK-DAG: %[[OFF:.*]] = arith.constant 1280 : index
// CHECK: orvcube.mmad %{{.*}}[%[[OFF]]]
func.func @dst_offset(%root: !root, %a: !a, %b: !b) attributes {velkir.device} {
  %t = velkir.make_tile() : <(16, 16)>
  %k = velkir.make_coord() : <(2, 1)>
  %d = velkir.tile_slice %root, %t, %k : !root, <(16, 16)>, <(2, 1)>
  velkir.matmul %d, %a, %b : !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(32, 1)>>, <<(16, 16)>, <(32, 1)>>, identity>, !a, !b
  return
}

// -----

// MX operands at constant addresses: the scale handles re-type the data
// buffers, K is rounded up to 64 for the multiply and the guard is proved.

!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>
!b = !velkir.tensor<<l0b, f8E4M3FN>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>

// CHECK-LABEL: func.func @mx
// CHECK-DAG: %[[K:.*]] = arith.constant 64 : i32
// CHECK-DAG: %[[C16:.*]] = arith.constant 16 : i32
// CHECK-DAG: %[[SB:.*]] = memref.alloc() {velkir.byte_offset = 1024 : i64} : memref<1xi8, 7>
// CHECK-DAG: %[[SA:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1xi8, 6>
// CHECK-NOT: scf.if
// CHECK: orvcube.mmad %{{.*}}[%{{.*}}], %{{.*}}, %{{.*}} scale(%[[SA]], %[[SB]]), %[[C16]], %[[K]], %[[C16]], %{{.*}} {c_matrix_init_val = true, mx_mode = true}
// CHECK-NOT: scf.if
func.func @mx(%c: !c) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 40)>
  %st = velkir.make_stride() : <(40, 1)>
  %l = velkir.make_layout %s, %st : <(16, 40)>, <(40, 1)> -> <<(16, 40)>, <(40, 1)>>
  %ka = arith.constant 0 : i64
  %pa = velkir.make_pointer %ka : <l0a, f8E4M3FN>
  %a = velkir.make_memref %pa, %l : <l0a, f8E4M3FN>, <<(16, 40)>, <(40, 1)>> -> !a
  %kb = arith.constant 1024 : i64
  %pb = velkir.make_pointer %kb : <l0b, f8E4M3FN>
  %b = velkir.make_memref %pb, %l : <l0b, f8E4M3FN>, <<(16, 40)>, <(40, 1)>> -> !b
  velkir.matmul %c, %a, %b {mx_mode = true} : !c, !a, !b
  return
}
