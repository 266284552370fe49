// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// Forms of the allocation and storage-access operations (onchip_alloc, which
// has none, is in onchip-alloc.mlir). Every form prints back as written, also
// after a trip through generic text and MLIR bytecode.

// CHECK-LABEL: func.func @arrays
func.func @arrays(%i: index) -> i32 {
  // CHECK: %[[A:.*]] = velkir.alloc_array {init_values = array<i32: 1, 2, 3, 4, 5, 6, 7, 8>} : <8xi32>
  // GENERIC: "velkir.alloc_array"() <{init_values = array<i32: 1, 2, 3, 4, 5, 6, 7, 8>}> : () -> !velkir.array<8xi32>
  %a = velkir.alloc_array {init_values = array<i32: 1, 2, 3, 4, 5, 6, 7, 8>} : <8xi32>
  // CHECK: velkir.alloc_array {init_values = dense<[1.000000e+00, 2.000000e+00]> : tensor<2xf32>} : <2xf32>
  %f = velkir.alloc_array {init_values = dense<[1.0, 2.0]> : tensor<2xf32>} : <2xf32>
  // CHECK: velkir.alloc_array : <4xi64>
  // GENERIC: "velkir.alloc_array"() : () -> !velkir.array<4xi64>
  %z = velkir.alloc_array : <4xi64>
  // The full type is accepted and printed stripped; the result is inferred.
  // CHECK: %[[V:.*]] = velkir.array_load %[[A]][%{{.*}}] : <8xi32>
  // GENERIC: "velkir.array_load"(%{{.*}}, %{{.*}}) : (!velkir.array<8xi32>, index) -> i32
  %v = velkir.array_load %a[%i] : !velkir.array<8xi32>
  // CHECK: velkir.array_store %[[V]], %[[A]][%{{.*}}] : <8xi32>
  velkir.array_store %v, %a[%i] : <8xi32>
  return %v : i32
}

// CHECK-LABEL: func.func @datastructs
func.func @datastructs() -> f64 {
  // CHECK: %[[S:.*]] = velkir.datastruct_alloc : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  %s = velkir.datastruct_alloc : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  // CHECK: %[[N:.*]] = velkir.datastruct_get %[[S]]["n"] : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  // GENERIC: "velkir.datastruct_get"(%{{.*}}) <{field = "n"}> : (!velkir.datastruct<{{.*}}>) -> i32
  %n = velkir.datastruct_get %s["n"] : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  // CHECK: velkir.datastruct_get %[[S]]["scale"] {note} : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  %x = velkir.datastruct_get %s["scale"] {note} : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  // CHECK: velkir.datastruct_set %[[N]], %[[S]]["n"] : i32, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  velkir.datastruct_set %n, %s["n"] : i32, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  return %x : f64
}

// CHECK-LABEL: func.func @references
func.func @references(%r: !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>, %t: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>, %i: index) {
  // CHECK: %[[X:.*]] = velkir.datastruct_ref_load %{{.*}}{{\[\[}}"n"{{\]\]}} : <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  // GENERIC: "velkir.datastruct_ref_load"(%{{.*}}) <{field_path = ["n"]}> : (!velkir.datastruct_ref<{{.*}}>) -> i32
  %x = velkir.datastruct_ref_load %r[["n"]] : <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  // CHECK: velkir.datastruct_ref_store %[[X]], %{{.*}}{{\[\[}}"n"{{\]\]}} : i32, <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  velkir.datastruct_ref_store %x, %r[["n"]] : i32, <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  // An array field takes an element index.
  // CHECK: %[[E:.*]] = velkir.datastruct_ref_load %{{.*}}{{\[\[}}"a"], %{{.*}}] : <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  // GENERIC: "velkir.datastruct_ref_load"(%{{.*}}, %{{.*}}) <{field_path = ["a"]}> : (!velkir.datastruct_ref<{{.*}}>, index) -> i32
  %e = velkir.datastruct_ref_load %t[["a"], %i] : <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  // CHECK: velkir.datastruct_ref_store %[[E]], %{{.*}}{{\[\[}}"a"], %{{.*}}] : i32, <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  velkir.datastruct_ref_store %e, %t[["a"], %i] : i32, <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  // A comma without an index leaves the index out and is not printed.
  // CHECK: velkir.datastruct_ref_load %{{.*}}{{\[\[}}"n"{{\]\]}} : <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  %m = velkir.datastruct_ref_load %t[["n"],] : <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  // CHECK: velkir.datastruct_ref_store %{{.*}}, %{{.*}}{{\[\[}}"n"{{\]\]}} : i32, <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  velkir.datastruct_ref_store %m, %t[["n"],] : i32, <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  return
}

// CHECK-LABEL: func.func @elements
func.func @elements(%t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) -> f16 {
  // CHECK: %[[E:.*]] = velkir.memref_load %{{.*}}, %{{.*}} : <<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  // GENERIC: "velkir.memref_load"(%{{.*}}, %{{.*}}) : (!velkir.tensor<{{.*}}>, !velkir.coord<(1, 2)>) -> f16
  %e = velkir.memref_load %t, %c : !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.coord<(1, 2)>
  // CHECK: velkir.memref_store %[[E]], %{{.*}}, %{{.*}} : f16, <<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  velkir.memref_store %e, %t, %c : f16, <<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  return %e : f16
}

// CHECK-LABEL: func.func @rewind
func.func @rewind() {
  // CHECK: velkir.onchip_rewind{{$}}
  // GENERIC: "velkir.onchip_rewind"() <{reset_sync_id = true}> : () -> ()
  velkir.onchip_rewind
  // CHECK: velkir.onchip_rewind {reset_sync_id = false}
  // GENERIC: "velkir.onchip_rewind"() <{reset_sync_id = false}> : () -> ()
  velkir.onchip_rewind {reset_sync_id = false}
  // The default is left out.
  // CHECK: velkir.onchip_rewind{{$}}
  velkir.onchip_rewind {reset_sync_id = true}
  return
}
