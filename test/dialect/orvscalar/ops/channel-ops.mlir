// RUN: velkir-opt %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt | FileCheck %s

// Custom forms of the communication channel and the debug output.

// CHECK-LABEL: func.func @channel
func.func @channel(%a: i64, %b: i64, %c: i64, %d: i64, %e: i64, %v: f32, %buf: memref<256xi8>, %n: i32) -> i64 {
  // CHECK: orvscalar.read_nbi %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} core aiv{{$}}
  orvscalar.read_nbi %a, %b, %c, %d, %e core aiv
  // CHECK: orvscalar.write_nbi %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}}, %{{.*}} core aiv : f32
  orvscalar.write_nbi %a, %b, %c, %v, %e core aiv : f32
  // CHECK: orvscalar.xcomm_drain %{{.*}}, %{{.*}} core aic{{$}}
  orvscalar.xcomm_drain %a, %b core aic
  // CHECK: %[[H:.*]] = orvscalar.xcomm_init %{{.*}}, %{{.*}} core aic : memref<256xi8>
  %h = orvscalar.xcomm_init %buf, %n core aic : memref<256xi8>
  // CHECK: return %[[H]] : i64
  return %h : i64
}

// CHECK-LABEL: func.func @debug
func.func @debug(%dbg: memref<64xi32>, %t: memref<256xf16>, %i: index, %v: i32, %a: i64, %b: i64) {
  // CHECK: orvscalar.debug_store_scalar %{{.*}}[%{{.*}}], %{{.*}} : memref<64xi32>, i32
  orvscalar.debug_store_scalar %dbg[%i], %v : memref<64xi32>, i32
  // CHECK: orvscalar.debug_store_scalar %{{.*}}[%{{.*}}], %{{.*}} core aiv : memref<64xi32>, i32
  orvscalar.debug_store_scalar %dbg[%i], %v core aiv : memref<64xi32>, i32
  // CHECK: orvscalar.dump_tensor %{{.*}}[%{{.*}}] %{{.*}}, %{{.*}} {dump_dtype = f16, shape = array<i64: 16, 16>} : memref<256xf16>
  orvscalar.dump_tensor %t[%i] %a, %b {dump_dtype = f16, shape = array<i64: 16, 16>} : memref<256xf16>
  return
}
