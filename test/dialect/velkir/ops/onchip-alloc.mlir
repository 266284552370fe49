// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s

// velkir.onchip_alloc has no custom form: it prints in the generic form even
// without --mlir-print-op-generic.

// CHECK-LABEL: func.func @slots
func.func @slots(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>, %s: !velkir.layout<<(16)>, <(1)>>) {
  // CHECK: %{{.*}}:2 = "velkir.onchip_alloc"(%{{.*}}) <{fixed_addr = 512 : i64}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>)
  %a:2 = "velkir.onchip_alloc"(%l) <{fixed_addr = 512 : i64}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>)
  // A larger backing tensor of the same pointer and map kind.
  // CHECK: "velkir.onchip_alloc"(%{{.*}}) <{storage_type = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  %b = "velkir.onchip_alloc"(%l) <{storage_type = !velkir.tensor<<ub, f16>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>}> : (!velkir.layout<<(16, 32)>, <(32, 1)>>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // bias, ssbuf and fbuf are on-chip memories too.
  // CHECK: "velkir.onchip_alloc"(%{{.*}}) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<bias, f32>,
  %c = "velkir.onchip_alloc"(%s) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  // CHECK: "velkir.onchip_alloc"(%{{.*}}) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<ssbuf, i32>,
  %d = "velkir.onchip_alloc"(%s) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<ssbuf, i32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  // CHECK: "velkir.onchip_alloc"(%{{.*}}) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<fbuf, i64>,
  %e = "velkir.onchip_alloc"(%s) : (!velkir.layout<<(16)>, <(1)>>) -> !velkir.tensor<<fbuf, i64>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
}
