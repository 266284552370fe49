// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Custom forms of the pointer, view, typed-access and cache operations.

// CHECK-LABEL: func.func @pointers
func.func @pointers(%buf: memref<64xf32>, %i: index, %addr: i64, %raw: memref<32xi8>, %f: f32, %h: f16) {
  // CHECK: %[[P:.*]] = orvscalar.scalar_ptr %{{.*}}[%{{.*}}] : memref<64xf32>, index -> <gm, f32>
  %p = orvscalar.scalar_ptr %buf[%i] : memref<64xf32>, index -> <gm, f32>
  // CHECK: orvscalar.scalar_ptr %{{.*}}[%{{.*}}] : memref<64xf32>, index -> <ub, f32>
  %u = orvscalar.scalar_ptr %buf[%i] : memref<64xf32>, index -> !orvscalar.scalar_ptr<ub, f32>
  // CHECK: orvscalar.bind_gm_ptr %{{.*}} : memref<256xf16>
  %m = orvscalar.bind_gm_ptr %addr : memref<256xf16>
  // CHECK: orvscalar.bind_local_ptr %{{.*}} : memref<256xf16, 1>
  %l = orvscalar.bind_local_ptr %addr : memref<256xf16, 1>
  // CHECK: orvscalar.bitcast_memref %{{.*}} byte_offset = 4 {allocation_bytes = 32 : i64} : memref<32xi8> -> memref<4xf32>
  %w = orvscalar.bitcast_memref %raw byte_offset = 4 {allocation_bytes = 32 : i64} : memref<32xi8> -> memref<4xf32>
  // CHECK: orvscalar.bitcast_memref %{{.*}} byte_offset = 0 : memref<32xi8> -> memref<8xf32>
  %w0 = orvscalar.bitcast_memref %raw byte_offset = 0 : memref<32xi8> -> memref<8xf32>
  // CHECK: orvscalar.load_dev %[[P]] : <gm, f32> -> f32
  %v = orvscalar.load_dev %p : <gm, f32> -> f32
  // CHECK: orvscalar.store_dev %[[P]], %{{.*}} core aiv : <gm, f32>, f32
  orvscalar.store_dev %p, %f core aiv : <gm, f32>, f32
  // CHECK: orvscalar.store_dev %[[P]], %{{.*}} core aic : <gm, f32>, f32
  orvscalar.store_dev %p, %f core "aic" : !orvscalar.scalar_ptr<gm, f32>, f32
  // CHECK: orvscalar.memref_store %{{.*}}, %{{.*}}[%{{.*}}] core aic : f32, memref<64xf32>
  orvscalar.memref_store %f, %buf[%i] core aic : f32, memref<64xf32>
  // Without the core clause no core is set, and none prints.
  // CHECK: orvscalar.memref_store %{{.*}}, %{{.*}}[%{{.*}}] : f32, memref<64xf32>
  orvscalar.memref_store %f, %buf[%i] : f32, memref<64xf32>
  return
}

// CHECK-LABEL: func.func @caches
func.func @caches(%buf: memref<64xf32>, %i: index) {
  // CHECK: orvscalar.dcci_single %{{.*}}[%{{.*}}] : memref<64xf32>
  orvscalar.dcci_single %buf[%i] : memref<64xf32>
  // CHECK-NEXT: orvscalar.dcci_entire_out
  orvscalar.dcci_entire_out
  // CHECK-NEXT: orvscalar.dcci_entire_atomic
  orvscalar.dcci_entire_atomic
  // CHECK-NEXT: orvscalar.dci{{$}}
  orvscalar.dci
  return
}
