// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Forms of the cube compute operations. Every form prints back as written,
// also after a trip through generic text and bytecode; defaulted attributes
// print only when they differ from their default, and the types of the
// optional groups are written in full.

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1f = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!l1b = !velkir.tensor<<l1, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!l1s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!eng = !velkir.copy_engine<identity>
!part = !velkir.partition_tiler<[64, 128], axis = 0, parts = 2, alignment = 16>

// CHECK-LABEL: func.func @matmul
// GENERIC-LABEL: sym_name = "matmul"
func.func @matmul(%c: !l0c, %a: !l0a, %b: !l0b, %bt: !bt, %i: i1, %u: i32) {
  // CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} : <<l0c, f32>
  // GENERIC: "velkir.matmul"(%{{.*}}, %{{.*}}, %{{.*}}) <{disable_gemv = true, init = true, operandSegmentSizes = array<i32: 1, 1, 1, 0, 0, 0>, unit_flag = 0 : i32}>
  velkir.matmul %c, %a, %b : !l0c, !l0a, !l0b
  // CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} {init = false} :
  // GENERIC: <{disable_gemv = true, init = false, operandSegmentSizes = array<i32: 1, 1, 1, 0, 0, 0>, unit_flag = 0 : i32}>
  velkir.matmul %c, %a, %b {init = false} : !l0c, !l0a, !l0b
  // The i32 zero is the default; the i64 zero is not.
  // CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} :
  velkir.matmul %c, %a, %b {unit_flag = 0 : i32} : !l0c, !l0a, !l0b
  // CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} bias(%{{.*}} : !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>) init_value(%{{.*}}) unit_flag_value(%{{.*}}) {cube_8bit_mode = 1 : i32, disable_gemv = false, lhs_m_axis = 0 : i64, mmad_direction = 1 : i32, mx_mode = false, rhs_n_axis = 1 : i64, unit_flag = 2 : i32, zf32_mode = 2 : i32} :
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1>
  velkir.matmul %c, %a, %b bias(%bt : !bt) init_value(%i) unit_flag_value(%u) {cube_8bit_mode = 1 : i32, disable_gemv = false, lhs_m_axis = 0 : i64, mmad_direction = 1 : i32, mx_mode = false, rhs_n_axis = 1 : i64, unit_flag = 2 : i32, zf32_mode = 2 : i32} : !l0c, !l0a, !l0b
  // CHECK: velkir.matmul %{{.*}}, %{{.*}}, %{{.*}} bias(%{{.*}} : !velkir.tensor<{{.*}}>) unit_flag_value(%{{.*}}) :
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 1>
  velkir.matmul %c, %a, %b bias(%bt : !bt) unit_flag_value(%u) : !l0c, !l0a, !l0b
  return
}

// CHECK-LABEL: func.func @loads
// GENERIC-LABEL: sym_name = "loads"
func.func @loads(%a: !l0a, %b: !l0b, %l1: !l1, %s: !l1s, %e: !eng, %bt: !bt, %l1b: !l1b) {
  // CHECK: velkir.cube_load_a %{{.*}}, %{{.*}} : <<l0a, f16>
  // GENERIC: "velkir.cube_load_a"(%{{.*}}, %{{.*}}) <{operandSegmentSizes = array<i32: 1, 1, 0, 0>, transpose = false}>
  velkir.cube_load_a %a, %l1 : !l0a, !l1
  // CHECK: velkir.cube_load_a %{{.*}}, %{{.*}} :
  velkir.cube_load_a %a, %l1 {transpose = false} : !l0a, !l1
  // CHECK: velkir.cube_load_a %{{.*}}, %{{.*}} using %{{.*}} : !velkir.copy_engine<identity> mx_scale(%{{.*}} : !velkir.tensor<<l1, !velkir.fp8_e8m0>, {{.*}}>) {transpose = true} :
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1>, transpose = true
  velkir.cube_load_a %a, %l1 using %e : !eng mx_scale(%s : !l1s) {transpose = true} : !l0a, !l1
  // CHECK: velkir.cube_load_b %{{.*}}, %{{.*}} mx_scale(%{{.*}} : !velkir.tensor<{{.*}}>) : <<l0b, f16>
  // GENERIC: "velkir.cube_load_b"(%{{.*}}, %{{.*}}, %{{.*}}) <{operandSegmentSizes = array<i32: 1, 1, 0, 1>, transpose = false}>
  velkir.cube_load_b %b, %l1 mx_scale(%s : !l1s) : !l0b, !l1
  // CHECK: velkir.cube_load_bias %{{.*}}, %{{.*}} : <<bias, f32>, {{.*}}>, <<l1, f32>
  // GENERIC: "velkir.cube_load_bias"(%{{.*}}, %{{.*}}) : (
  velkir.cube_load_bias %bt, %l1b : !bt, !l1b
  return
}

// CHECK-LABEL: func.func @stores
// GENERIC-LABEL: sym_name = "stores"
func.func @stores(%c: !l0c, %g: !gm, %l1: !l1f, %ub: !ub, %e: !eng, %f: f32, %t: !gm, %i: i1, %u: i32, %p: !part) {
  // CHECK: velkir.cube_store_gm %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} unit_flag %{{.*}} : <<gm, f32>
  // GENERIC: "velkir.cube_store_gm"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}) <{atomic_add = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 0>, relu = false}>
  velkir.cube_store_gm %g, %c l2_cache_ctl %u unit_flag %u : !gm, !l0c
  // CHECK: velkir.cube_store_gm %{{.*}}, %{{.*}} using %{{.*}} : !velkir.copy_engine<identity> deq_scale(%{{.*}} : f32) atomic_add(%{{.*}}) l2_cache_ctl %{{.*}} unit_flag %{{.*}} {atomic_add = true, relu = true} :
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1>
  velkir.cube_store_gm %g, %c using %e : !eng deq_scale(%f : f32) atomic_add(%i) l2_cache_ctl %u unit_flag %u {atomic_add = true, relu = true} : !gm, !l0c
  // An empty atomic group is no operand; the attribute stands alone.
  // CHECK: velkir.cube_store_gm %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} unit_flag %{{.*}} {atomic_add = true} :
  // GENERIC: <{atomic_add = true, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 0>, relu = false}>
  velkir.cube_store_gm %g, %c atomic_add() l2_cache_ctl %u unit_flag %u {atomic_add = true} : !gm, !l0c
  // CHECK: velkir.cube_store_l1 %{{.*}}, %{{.*}} deq_scale(%{{.*}} : !velkir.tensor<<gm, f32>, {{.*}}>) unit_flag %{{.*}} {relu = true} : <<l1, f32>
  // GENERIC: "velkir.cube_store_l1"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}) <{operandSegmentSizes = array<i32: 1, 1, 1, 0, 1>, relu = true}>
  velkir.cube_store_l1 %l1, %c deq_scale(%t : !gm) unit_flag %u {relu = true} : !l1f, !l0c
  // The partition group prints before the sub-block group.
  // CHECK: velkir.cube_store_ub %{{.*}}, %{{.*}} partition(%{{.*}} : !velkir.partition_tiler<{{.*}}>) dst_subblock %{{.*}} unit_flag %{{.*}} : <<ub, f32>
  // GENERIC: operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 1>, relu = false
  velkir.cube_store_ub %ub, %c partition(%p : !part) dst_subblock %u unit_flag %u : !ub, !l0c
  return
}

// CHECK-LABEL: func.func @modes
// GENERIC-LABEL: sym_name = "modes"
func.func @modes() {
  // CHECK: velkir.cube_enable_fp8{{$}}
  velkir.cube_enable_fp8
  // CHECK: velkir.cube_enable_zf32{{$}}
  velkir.cube_enable_zf32
  // CHECK: velkir.cube_enable_zuf8 {velkir.mark}
  velkir.cube_enable_zuf8 {velkir.mark}
  // CHECK: velkir.cube_set_fp32_mode{{$}}
  velkir.cube_set_fp32_mode
  // CHECK: velkir.cube_set_zf32_round_mode nearest_even{{$}}
  // GENERIC: "velkir.cube_set_zf32_round_mode"() <{mode = 1 : i32}> : () -> ()
  velkir.cube_set_zf32_round_mode nearest_even
  // CHECK: velkir.cube_set_zf32_round_mode nearest_away{{$}}
  velkir.cube_set_zf32_round_mode "nearest_away"
  // CHECK: velkir.cube_set_mmad_direction n{{$}}
  // GENERIC: "velkir.cube_set_mmad_direction"() <{direction = 1 : i32}> : () -> ()
  velkir.cube_set_mmad_direction n
  // CHECK: velkir.cube_set_mmad_direction m{{$}}
  "velkir.cube_set_mmad_direction"() <{direction = 0 : i32}> : () -> ()
  return
}
