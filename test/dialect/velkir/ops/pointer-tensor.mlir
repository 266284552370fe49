// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Custom forms of the pointer and tensor construction operations. Every form
// prints back as written, also after a trip through generic text and MLIR
// bytecode.

// CHECK-LABEL: func.func @construct
func.func @construct(%l: !velkir.layout<<(16, 32)>, <(32, 1)>>) -> (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.ptr<ub, i8>) {
  %a = arith.constant 4096 : i64
  // CHECK: %[[P:.*]] = velkir.make_pointer %{{.*}} : <ub, f16>
  %p = velkir.make_pointer %a : <ub, f16>
  // CHECK: %[[T:.*]] = velkir.make_memref %[[P]], %{{.*}} : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // GENERIC: "velkir.make_memref"(%{{.*}}, %{{.*}}) : (
  %t = velkir.make_memref %p, %l : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // The inherent attribute is written in the dictionary.
  // CHECK: velkir.make_memref %[[P]], %{{.*}} {storage_size_bytes = 1024 : i64} : <ub, f16>
  // GENERIC: "velkir.make_memref"(%{{.*}}, %{{.*}}) <{storage_size_bytes = 1024 : i64}>
  %t2 = velkir.make_memref %p, %l {storage_size_bytes = 1024} : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // CHECK: %[[Q:.*]] = velkir.extract_pointer %[[T]] {dtype = i8} : <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // GENERIC: "velkir.extract_pointer"(%{{.*}}) <{dtype = i8}> : (!velkir.tensor<{{.*}}>) -> !velkir.ptr<ub, i8>
  %q = velkir.extract_pointer %t {dtype = i8} : <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // Without `dtype` the pointer is the tensor's own; the full tensor type
  // is accepted and printed stripped.
  // CHECK: velkir.extract_pointer %[[T]] : <<ub, f16>,
  // GENERIC: "velkir.extract_pointer"(%{{.*}}) : (!velkir.tensor<{{.*}}>) -> !velkir.ptr<ub, f16>
  %q2 = velkir.extract_pointer %t : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // A tensor over the pointer of another tensor of the same element type.
  // CHECK: velkir.make_memref %{{.*}}, %{{.*}} : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>,
  %t3 = velkir.make_memref %q2, %l : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  // CHECK: velkir.extract_address %[[Q]] : <ub, i8> -> i64
  %x = velkir.extract_address %q : <ub, i8> -> i64
  return %t2, %q : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.ptr<ub, i8>
}

// CHECK-LABEL: func.func @buffers
func.func @buffers(%t: !velkir.tensor<<l1, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>, %id: i64) -> i64 {
  // CHECK: %[[B:.*]] = velkir.make_buf %{{.*}}, %{{.*}} : <<l1, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
  // GENERIC: "velkir.make_buf"(%{{.*}}, %{{.*}}) {note = 1 : i32} : (!velkir.tensor<{{.*}}>, i64) -> !velkir.tensor<<l1, f32>,
  %b = velkir.make_buf %t, %id {note = 1 : i32} : <<l1, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
  // CHECK: velkir.extract_buf_id %[[B]] : <<l1, f32>,
  %i = velkir.extract_buf_id %b : <<l1, f32>, <<(8, 8)>, <(8, 1)>>, <<(8, 8)>, <(8, 1)>>, identity>
  return %i : i64
}

// CHECK-LABEL: func.func @engines
func.func @engines() {
  // CHECK: velkir.make_copy_engine : <nd2nz>
  %e = velkir.make_copy_engine : <nd2nz>
  // CHECK: velkir.make_copy_engine {tag} : <identity, split_axis = 0, split_alignment = 16>
  %f = velkir.make_copy_engine {tag} : !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>
  return
}

// A gm pointer takes a runtime address.
// CHECK-LABEL: func.func @runtime_gm
func.func @runtime_gm(%a: i64) -> !velkir.ptr<gm, bf16> {
  // CHECK: velkir.make_pointer %{{.*}} : <gm, bf16>
  %p = velkir.make_pointer %a : <gm, bf16>
  return %p : !velkir.ptr<gm, bf16>
}
