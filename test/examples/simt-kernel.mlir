// The road's SIMT kernel (examples/simt_kernel.mlir) goes through the pass
// pipeline: its VF becomes an `orvsimt.vf` over the two GM tensors, whose
// element loads and stores are SIMT ones. The module is pure SIMT, so the
// translation writes one kernel with the SIMT launch bound and the body of
// its SIMT VF in it (thread geometry, one element read, its maximum with 0,
// one element written), and the host stub launching it with a grid and a
// thread count. The text parses at both check levels.
//
// RUN: velkir-opt %velkir_src_root/examples/simt_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state{auto-buffer-sync=false}, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, velkir-verify-target-buffer-sync)' -o %t.mlir
// RUN: FileCheck %s --check-prefix=LOWERED < %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s --strict-whitespace < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// LOWERED-LABEL: func.func @relu(
// LOWERED-SAME: velkir.pure_simt
// LOWERED: %[[X:.*]] = memref.alloc() {velkir.arg_index = 0 : i64} : memref<1024xf32>
// LOWERED: %[[Y:.*]] = memref.alloc() {velkir.arg_index = 1 : i64} : memref<1024xf32>
// LOWERED: orvsimt.vf(%[[X]], %[[Y]] : memref<1024xf32>, memref<1024xf32>) {
// LOWERED: orvsimt.load
// LOWERED: orvsimt.store
// LOWERED: } {threads = 256 : i64}
// LOWERED-NOT: velkir.memref_
// LOWERED-LABEL: func.func @relu_host(

// CHECK: {{^}}// TOLVERNDSL_PURE_SIMT=1
// CHECK-NOT: __global__
// CHECK: {{^}}__global__ __launch_bounds__(2048) void relu(KernelArgTensor_float_1d [[X:gm[0-9]+]]_arg, KernelArgTensor_float_1d [[Y:gm[0-9]+]]_arg)
// CHECK-NEXT: {{^}}{
// CHECK-NEXT: {{^}}    __gm__ float* [[X]] = [[X]]_arg.ptr;
// CHECK-NEXT: {{^}}    __gm__ float* [[Y]] = [[Y]]_arg.ptr;
// CHECK-NOT: orv_init
// CHECK: {{^}}    uint32_t [[T:tid[0-9]+]] = threadIdx.x;
// CHECK-NEXT: {{^}}    uint32_t [[B:block_idx[0-9]+]] = blockIdx.x;
// CHECK-NEXT: {{^}}    uint32_t [[D:thread_dim[0-9]+]] = blockDim.x;
// CHECK-NEXT: {{^}}    int32_t [[BASE:t[0-9]+]] = (int32_t)((uint32_t)[[B]] * (uint32_t)[[D]]);
// CHECK-NEXT: {{^}}    int32_t [[I:t[0-9]+]] = (int32_t)((uint32_t)[[BASE]] + (uint32_t)[[T]]);
// CHECK: {{^}}    float [[V:ld[0-9]+]] = [[X]]{{\[}}[[AT:t[0-9]+]]];
// CHECK-NEXT: {{^}}    float [[R:t[0-9]+]] = (float)__builtin_qzt_fmaxf([[V]], c{{[0-9]+}});
// CHECK-NEXT: {{^}}    [[Y]]{{\[}}[[AT]]] = [[R]];
// CHECK-NEXT: {{^}}}
// CHECK-NOT: __global__
// CHECK: {{^}}    relu<<<dim3(4), dim3(256), 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0, __tolverndsl_frame->slot1);
