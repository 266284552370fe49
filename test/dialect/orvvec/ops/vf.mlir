// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// CHECK-LABEL: func.func @vf_without_operands
// CHECK-NEXT: orvvec.vf {
// CHECK-NEXT: }
// CHECK-NEXT: return
// GENERIC-LABEL: sym_name = "vf_without_operands"
// GENERIC: "orvvec.vf"() <{unroll = 1 : i64}> ({
// GENERIC-NEXT: "orvvec.vf_yield"() : () -> ()
func.func @vf_without_operands() {
  orvvec.vf {
  }
  return
}

// CHECK-LABEL: func.func @vf_with_operands
// CHECK: orvvec.vf(%{{.*}}, %{{.*}} : index, i32) {
// CHECK-NEXT: ^bb0(%[[X:.*]]: index, %[[Y:.*]]: i32):
// CHECK-NEXT: arith.addi %[[Y]], %[[Y]] : i32
// CHECK-NEXT: } {unroll = 4 : i64}
func.func @vf_with_operands(%a: index, %b: i32) {
  orvvec.vf(%a, %b : index, i32) {
  ^bb0(%x: index, %y: i32):
    %z = arith.addi %y, %y : i32
    orvvec.vf_yield
  } {unroll = 4 : i64}
  return
}

// The default unroll is not printed; the body keeps every allowed kind of
// operation, printed with full names.
// CHECK-LABEL: func.func @vf_allowed_body
// CHECK: orvvec.vf(%{{.*}} : !orvvec.vreg<f32>) {
// CHECK: arith.constant
// CHECK: index.add
// CHECK: scf.for
// CHECK: scf.if
// CHECK: orvvec.dump_reg
// CHECK-NOT: unroll
// CHECK: return
func.func @vf_allowed_body(%r: !orvvec.vreg<f32>) {
  orvvec.vf(%r : !orvvec.vreg<f32>) {
  ^bb0(%reg: !orvvec.vreg<f32>):
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %c4 = index.add %c1, %c1
    %d = arith.constant 0 : i64
    %n = arith.constant 64 : i64
    %t = arith.constant true
    scf.for %i = %c0 to %c4 step %c1 {
      scf.if %t {
        orvvec.dump_reg %reg %d, %n {dump_dtype = f32} : <f32>
      }
    }
  } {unroll = 1 : i64}
  return
}

// orvvec.init stands outside VF bodies.
// CHECK-LABEL: func.func @init
// CHECK-NEXT: orvvec.init{{$}}
// GENERIC-LABEL: sym_name = "init"
// GENERIC: "orvvec.init"() : () -> ()
func.func @init() {
  orvvec.init
  return
}
