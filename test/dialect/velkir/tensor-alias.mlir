// Tensor types print as type aliases named after their memory location and
// builtin element type (`<memloc>_<dtype>_tensor`, `<memloc>_tensor` for
// another element type), distinct tensors sharing a name numbered in order
// of first use; every use, stripped operand types included, prints the
// alias. The aliased text and bytecode both read back to the same module,
// and local-scope printing (what the synchronization fingerprint uses)
// still spells every tensor out.
//
// RUN: velkir-opt %s -o %t.mlir
// RUN: FileCheck %s --input-file=%t.mlir
// RUN: velkir-opt %t.mlir | cmp - %t.mlir
// RUN: velkir-opt %s --emit-bytecode | velkir-opt | cmp - %t.mlir
// RUN: velkir-opt %s --mlir-print-local-scope | FileCheck %s --check-prefix=LOCAL

// CHECK-DAG: ![[GM:gm_f32_tensor]] = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>{{$}}
// CHECK-DAG: ![[GM_WIDE:gm_f32_tensor1]] = !velkir.tensor<<gm, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>{{$}}
// CHECK-DAG: ![[UB:ub_f32_tensor]] = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>{{$}}
// CHECK-DAG: ![[SCALE:gm_tensor]] = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(1, 32, 16, 2)>, <(1024, 32, 2, 1)>>, nd2nz>{{$}}
// CHECK-NOT: !velkir.tensor
// CHECK-LABEL: func.func @copy(
// CHECK-SAME: %arg0: ![[GM]], %arg1: ![[GM_WIDE]], %arg2: ![[SCALE]])
// CHECK: velkir.dma_gm2ub %{{.*}}, %arg0 l2_cache_ctl %{{.*}} : ![[UB]], ![[GM]]{{$}}
// CHECK: velkir.dma_ub2gm %arg0, %{{.*}} l2_cache_ctl %{{.*}} : ![[GM]], ![[UB]]{{$}}

// LOCAL-NOT: _tensor
// LOCAL: func.func @copy(%arg0: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, %arg1: !velkir.tensor<<gm, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>, %arg2: !velkir.tensor<<gm, !velkir.fp8_e8m0>,
// LOCAL: velkir.dma_gm2ub %{{.*}}, %arg0 l2_cache_ctl %{{.*}} : <<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, <<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>{{$}}
// LOCAL-NOT: _tensor

func.func @copy(%x: !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>,
                %wide: !velkir.tensor<<gm, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>,
                %scale: !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(1, 32, 16, 2)>, <(1024, 32, 2, 1)>>, nd2nz>) {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <ub, f32>
  %u = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> <<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : <<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, <<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  velkir.dma_ub2gm %x, %u l2_cache_ctl %c : <<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, <<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  return
}
