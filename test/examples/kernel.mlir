// The sample kernel of the main job parses, verifies and survives bytecode.
// RUN: velkir-opt %velkir_src_root/examples/kernel.mlir | FileCheck %s
// RUN: velkir-opt %velkir_src_root/examples/kernel.mlir --emit-bytecode | velkir-opt | FileCheck %s

// CHECK-LABEL: func.func @tile_plan
// CHECK: velkir.ceil_div %{{.*}}, %{{.*}} : <(16, 32)>, <(8, 16)> -> <(2, 2)>
// CHECK: velkir.crd2idx
// CHECK-LABEL: func.func @scale_tile
// CHECK: velkir.mem_copy
// CHECK: velkir.vf(
// CHECK: orvvec.mul_scalar
// CHECK: } {velkir.vf_mode = "simd"}
// CHECK: velkir.mem_copy
