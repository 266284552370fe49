// RUN: split-file %s %t
// RUN: velkir-opt %t/refresh.mlir --velkir-refresh-vf-effects | FileCheck %t/refresh.mlir
// RUN: velkir-opt %t/refresh.mlir --velkir-refresh-vf-effects --velkir-refresh-vf-effects | FileCheck %t/refresh.mlir
// RUN: velkir-opt %t/refresh.mlir --velkir-refresh-vf-effects | velkir-opt | FileCheck %t/refresh.mlir
// RUN: velkir-opt %t/refresh.mlir --velkir-refresh-vf-effects --emit-bytecode | velkir-opt | FileCheck %t/refresh.mlir
// RUN: velkir-opt %t/analyzed.mlir --verify-diagnostics --velkir-refresh-vf-effects
// RUN: not velkir-opt %t/analyzed.mlir --velkir-refresh-vf-effects --mlir-print-ir-after-failure 2>&1 | FileCheck %t/analyzed.mlir --check-prefix=FAILED

//--- refresh.mlir
!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Reads of operand 0, writes of operand 1, nothing through the index.
// CHECK-LABEL: func.func @load_store
// CHECK: velkir.vf_arg_effects = [1 : i8, 2 : i8, 0 : i8]
// CHECK-NOT: velkir.vf_unknown_effects
func.func @load_store(%t: !ubf, %u: !ubf, %i: index) {
  velkir.vf(%t, %u, %i : !ubf, !ubf, index) {
  ^bb0(%a: !ubf, %b: !ubf, %j: index):
    %m = orvvec.create_mask : !orvvec.mask
    %v = velkir.raw_reg.load %a[%j] : !ubf, index -> <f32>
    velkir.raw_reg.store %b[%j], %v, %m : !ubf, index, <f32>, !orvvec.mask
  } {velkir.vf_mode = "simd"}
  return
}

// Reading and writing one operand gives 3; a stale unknown marker goes once
// the body is attributable; a dump adds its read only.
// CHECK-LABEL: func.func @read_write_dump
// CHECK: velkir.vf_arg_effects = [3 : i8, 1 : i8]
// CHECK-NOT: velkir.vf_unknown_effects
func.func @read_write_dump(%t: !ubf, %u: !ubf, %i: index, %d: i64) {
  velkir.vf(%t, %u : !ubf, !ubf) {
  ^bb0(%a: !ubf, %b: !ubf):
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : i64
    %m = orvvec.create_mask : !orvvec.mask
    %v = velkir.raw_reg.load %a[%c0] : !ubf, index -> <f32>
    velkir.raw_reg.store %a[%c0], %v, %m : !ubf, index, <f32>, !orvvec.mask
    velkir.dump_tensor %b[%c0] %c1, %c1 {dump_dtype = f32, shape = array<i64>} : !ubf
  } {velkir.vf_mode = "simd", velkir.vf_unknown_effects, velkir.vf_arg_effects = [0 : i8]}
  return
}

// Through selections and views: a select of operands 0 and 1 that is written
// writes both.
// CHECK-LABEL: func.func @through_select
// CHECK: velkir.vf_arg_effects = [2 : i8, 2 : i8, 0 : i8, 0 : i8]
func.func @through_select(%t: !ubf, %u: !ubf, %c: i1, %r: !orvvec.vreg<f32>) {
  velkir.vf(%t, %u, %c, %r : !ubf, !ubf, i1, !orvvec.vreg<f32>) {
  ^bb0(%a: !ubf, %b: !ubf, %k: i1, %v: !orvvec.vreg<f32>):
    %c0 = arith.constant 0 : index
    %s = arith.select %k, %a, %b : !ubf
    %m = orvvec.create_mask : !orvvec.mask
    velkir.raw_reg.store %s[%c0], %v, %m : !ubf, index, <f32>, !orvvec.mask
  } {velkir.vf_mode = "simd"}
  return
}

// CHECK-LABEL: func.func @no_operands
// CHECK: velkir.vf {
// CHECK-NEXT: } {velkir.vf_arg_effects = []}
func.func @no_operands() {
  velkir.vf {
  }
  return
}

//--- analyzed.mlir

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// After synchronization the summaries are part of the analysis.
// FAILED: IR Dump After RefreshVfEffectsPass Failed
// FAILED: func.func @analyzed
// FAILED: } {velkir.vf_arg_effects = [0 : i8]}
// expected-error @+1 {{VF effects must be refreshed before Buffer synchronization}}
func.func @analyzed(%t: !ubf) attributes {velkir.buffer.sync_analyzed} {
  velkir.vf(%t : !ubf) {
  ^bb0(%a: !ubf):
  } {velkir.vf_arg_effects = [0 : i8]}
  return
}
