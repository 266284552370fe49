// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic > %t.generic
// RUN: velkir-opt %s --emit-bytecode | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | diff %t.generic -
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | diff %t.generic -
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope --mlir-print-op-generic | diff %t.generic -

// Forms of the debug operations. `max_bytes` 1024 is held but not printed.

!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!ub1k = !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>

// CHECK-LABEL: func.func @prints
func.func @prints(%a: !ub, %b: !ub, %c: !ub, %x: f32, %i: i64) {
  // CHECK: velkir.debug_print %{{.*}}, %{{.*}}, %{{.*}} {mode = "ring", printer_id = 0 : i64} : <<ub, f16>, {{.*}}>, <<ub, f16>, {{.*}}>, <<ub, f16>, {{.*}}>{{$}}
  // GENERIC: "velkir.debug_print"(%{{.*}}, %{{.*}}, %{{.*}}) <{max_bytes = 1024 : i64, mode = "ring", printer_id = 0 : i64}>
  velkir.debug_print %a, %b, %c {mode = "ring", printer_id = 0 : i64} : !ub, !ub, !ub
  // CHECK: velkir.debug_print %{{.*}}, %{{.*}}, %{{.*}} {max_bytes = 512 : i64, mode = "stop", printer_id = 3 : i64} : <<ub, f16>
  velkir.debug_print %a, %b, %c {max_bytes = 512 : i64, mode = "stop", printer_id = 3 : i64} : !ub, !ub, !ub
  // CHECK: velkir.debug_print_scalar %{{.*}} from %{{.*}}, %{{.*}}, %{{.*}} {mode = "ring", printer_id = 1 : i64} : f32, !velkir.tensor<<ub, f16>, {{.*}}>, !velkir.tensor<<ub, f16>, {{.*}}>, !velkir.tensor<<ub, f16>, {{.*}}>{{$}}
  // GENERIC: "velkir.debug_print_scalar"(%{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}) <{max_bytes = 1024 : i64, mode = "ring", printer_id = 1 : i64}>
  velkir.debug_print_scalar %x from %a, %b, %c {mode = "ring", printer_id = 1 : i64} : f32, !ub, !ub, !ub
  // Any operand types at all.
  // CHECK: velkir.debug_print_scalar %{{.*}} from %{{.*}}, %{{.*}}, %{{.*}} {mode = "ring", printer_id = 1 : i64} : i64, i64, f32, i64{{$}}
  velkir.debug_print_scalar %i from %i, %x, %i {mode = "ring", printer_id = 1 : i64} : i64, i64, f32, i64
  return
}

// A generic debug_print given only mode and printer_id holds max_bytes 1024.
// GENERIC-LABEL: sym_name = "generic_print"
// GENERIC: "velkir.debug_print"(%{{.*}}, %{{.*}}, %{{.*}}) <{max_bytes = 1024 : i64, mode = "ring", printer_id = 2 : i64}>
// CHECK-LABEL: func.func @generic_print
// CHECK: velkir.debug_print %{{.*}}, %{{.*}}, %{{.*}} {mode = "ring", printer_id = 2 : i64} : <<ub
func.func @generic_print(%a: !ub) {
  "velkir.debug_print"(%a, %a, %a) <{mode = "ring", printer_id = 2 : i64}> : (!ub, !ub, !ub) -> ()
  return
}

// CHECK-LABEL: func.func @dumps(
// CHECK-SAME: %[[A:[a-z0-9]+]]: !velkir.tensor<{{.*}}>, %[[I:[a-z0-9]+]]: index, %[[D:[a-z0-9]+]]: i64, %[[N:[a-z0-9]+]]: i64)
func.func @dumps(%a: !ub, %i: index, %d: i64, %n: i64) {
  // The operands are source, offset, desc and count, in this order.
  // CHECK: velkir.dump_tensor %[[A]][%[[I]]] %[[D]], %[[N]] {dump_dtype = f16, shape = array<i64>} : <<ub, f16>, {{.*}}>{{$}}
  // GENERIC: "velkir.dump_tensor"(%{{.*}}) <{dump_dtype = f16, shape = array<i64>}>
  velkir.dump_tensor %a[%i] %d, %n {dump_dtype = f16, shape = array<i64>} : !ub
  // CHECK: velkir.dump_tensor %{{.*}}[%{{.*}}] %{{.*}}, %{{.*}} {dump_dtype = bf16, shape = array<i64: 16, 32>} : <<ub, f16>
  velkir.dump_tensor %a[%i] %d, %n {dump_dtype = bf16, shape = array<i64: 16, 32>} : !ub
  return
}

// Inside a SIMD VF a dump of UB without shape carries at most 1952 bytes:
// 976 f16 elements.
// CHECK-LABEL: func.func @vf_dump
// CHECK: velkir.dump_tensor
func.func @vf_dump(%t: !ub1k) {
  velkir.vf(%t : !ub1k) {
  ^bb0(%u: !ub1k):
    %c0 = arith.constant 0 : index
    %d = arith.constant 0 : i64
    %n = arith.constant 976 : i64
    velkir.dump_tensor %u[%c0] %d, %n {dump_dtype = f16, shape = array<i64>} : !ub1k
  } {velkir.vf_mode = "simd"}
  return
}
