// The road's cube kernel (examples/cube_kernel.mlir) parses, verifies, and
// prints back to text that parses to the same module, in text and through
// bytecode: the two ND -> NZ GM -> L1 copies, the L1 -> L0 loads, the matmul
// and the L0C -> GM store, and the host function launching it.
//
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir -o %t.mlir
// RUN: velkir-opt %t.mlir | FileCheck %s
// RUN: velkir-opt %t.mlir | cmp - %t.mlir
// RUN: velkir-opt %t.mlir --emit-bytecode | velkir-opt | cmp - %t.mlir

// Each tensor type is spelled once, in its alias definition.
// CHECK-DAG: ![[GM16:gm_f16_tensor[0-9]*]] = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>{{$}}
// CHECK-DAG: ![[GM32:gm_f32_tensor[0-9]*]] = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>{{$}}
// CHECK-DAG: ![[L1:l1_f16_tensor[0-9]*]] = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>{{$}}
// CHECK-DAG: ![[L0A:l0a_f16_tensor[0-9]*]] = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>{{$}}
// CHECK-DAG: ![[L0B:l0b_f16_tensor[0-9]*]] = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>{{$}}
// CHECK-DAG: ![[L0C:l0c_f32_tensor[0-9]*]] = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>{{$}}
// CHECK-LABEL: func.func @mm(
// CHECK-SAME: %arg0: ![[GM16]], %arg1: ![[GM16]], %arg2: ![[GM32]]) attributes {velkir.device}
// CHECK: velkir.make_copy_engine : <nd2nz>
// CHECK-COUNT-2: velkir.dma_gm2l1 %{{.*}}, %arg{{[01]}} using %{{.*}} : !velkir.copy_engine<nd2nz> l2_cache_ctl %{{.*}} : ![[L1]], ![[GM16]]{{$}}
// CHECK-NEXT: velkir.cube_load_a %{{.*}} : ![[L0A]], ![[L1]]{{$}}
// CHECK-NEXT: velkir.cube_load_b %{{.*}} : ![[L0B]], ![[L1]]{{$}}
// CHECK-NEXT: velkir.matmul %{{.*}} : ![[L0C]], ![[L0A]], ![[L0B]]{{$}}
// CHECK-NEXT: velkir.cube_store_gm %arg2, %{{.*}} : ![[GM32]], ![[L0C]]{{$}}
// CHECK-LABEL: func.func @mm_host(
// CHECK-SAME: attributes {velkir.host}
// CHECK: velkir.kernel_launch @mm(%{{.*}}) [%arg0, %arg1, %arg2]
