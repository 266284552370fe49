// The road's cube kernel (examples/cube_kernel.mlir) parses, verifies, and
// prints back to text that parses to the same module, in text and through
// bytecode: the two ND -> NZ GM -> L1 copies, the L1 -> L0 loads, the matmul
// and the L0C -> GM store, and the host function launching it.
//
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir -o %t.mlir
// RUN: velkir-opt %t.mlir | FileCheck %s
// RUN: velkir-opt %t.mlir | cmp - %t.mlir
// RUN: velkir-opt %t.mlir --emit-bytecode | velkir-opt | cmp - %t.mlir

// CHECK-LABEL: func.func @mm(
// CHECK-SAME: attributes {velkir.device}
// CHECK: velkir.make_copy_engine : <nd2nz>
// CHECK-COUNT-2: velkir.dma_gm2l1 %{{.*}}, %arg{{[01]}} using %{{.*}} : !velkir.copy_engine<nd2nz> l2_cache_ctl %{{.*}} : <<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
// CHECK-NEXT: velkir.cube_load_a %{{.*}} : <<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, <<l1, f16>
// CHECK-NEXT: velkir.cube_load_b %{{.*}} : <<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>, <<l1, f16>
// CHECK-NEXT: velkir.matmul %{{.*}} : <<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
// CHECK-NEXT: velkir.cube_store_gm %arg2, %{{.*}} : <<gm, f32>
// CHECK-LABEL: func.func @mm_host(
// CHECK-SAME: attributes {velkir.host}
// CHECK: velkir.kernel_launch @mm(%{{.*}}) [%arg0, %arg1, %arg2]
