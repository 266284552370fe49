// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Memory access. `load` and `store` have forms of their own; the cache
// variants, atomics and the cache flush print in the generic form with
// their properties.

// CHECK-LABEL: func.func @load_store
func.func @load_store(%buf: memref<256xf32>, %i: index, %v: f32, %h: memref<4xi32>, %hv: !orvsimt.simt_vector<"half2">) {
  // CHECK-NEXT: %{{.*}} = orvsimt.load %{{.*}}[%{{.*}}] : memref<256xf32> -> f32
  // CHECK-NEXT: orvsimt.store %{{.*}}[%{{.*}}], %{{.*}} : memref<256xf32>, f32
  %r = orvsimt.load %buf[%i] : memref<256xf32> -> f32
  orvsimt.store %buf[%i], %v : memref<256xf32>, f32
  // Element and value types are not tied to the memref.
  // CHECK-NEXT: orvsimt.load %{{.*}}[%{{.*}}] {note} : memref<4xi32> -> i32
  // CHECK-NEXT: orvsimt.store %{{.*}}[%{{.*}}], %{{.*}} : memref<4xi32>, !orvsimt.simt_vector<"half2">
  %s = orvsimt.load %h[%i] {note} : memref<4xi32> -> i32
  orvsimt.store %h[%i], %hv : memref<4xi32>, !orvsimt.simt_vector<"half2">
  return
}

// CHECK-LABEL: func.func @generic_memory
func.func @generic_memory(%p: memref<256xf32>, %v: f32) {
  // CHECK-NEXT: "orvsimt.cache_load"(%{{.*}}) <{mode = "ldg_cg"}> : (memref<256xf32>) -> f32
  // CHECK-NEXT: "orvsimt.cache_store"(%{{.*}}, %{{.*}}) <{mode = "stg_wt"}> : (memref<256xf32>, f32) -> ()
  // CHECK-NEXT: "orvsimt.atomic"(%{{.*}}, %{{.*}}) <{function = "atomicAdd"}> : (memref<256xf32>, f32) -> f32
  // CHECK-NEXT: "orvsimt.atomic"() <{function = "none"}> : () -> i32
  // CHECK-NEXT: "orvsimt.dcci_single"(%{{.*}}) : (memref<256xf32>) -> ()
  %0 = "orvsimt.cache_load"(%p) <{mode = "ldg_cg"}> : (memref<256xf32>) -> f32
  "orvsimt.cache_store"(%p, %v) <{mode = "stg_wt"}> : (memref<256xf32>, f32) -> ()
  %1 = "orvsimt.atomic"(%p, %v) <{function = "atomicAdd"}> : (memref<256xf32>, f32) -> f32
  %2 = "orvsimt.atomic"() <{function = "none"}> : () -> i32
  "orvsimt.dcci_single"(%p) : (memref<256xf32>) -> ()
  return
}
