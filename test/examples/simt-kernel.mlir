// The road's SIMT kernel (examples/simt_kernel.mlir) goes through the
// default pipeline: its VF becomes an `orvsimt.vf` over the UB copy of the
// vector, whose element loads and stores are SIMT ones, and the automatic
// synchronization puts the GM->UB copy (MTE2), the VF (V) and the UB->GM
// copy (MTE3) each between an acquire and a release of the UB buffer's
// lock, so the VF waits for the copy in and the copy out for the VF, with
// no full barrier. The translation writes the VF as a SIMT function with
// its launch bound before the vector kernel that calls it with its thread
// count, and the host stub launching the kernel. The text parses at both
// check levels.
//
// RUN: velkir-opt %velkir_src_root/examples/simt_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.mlir
// RUN: FileCheck %s --check-prefix=LOWERED < %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s --strict-whitespace < %t.cpp
// RUN: FileCheck %s --check-prefix=NOBARRIER < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// LOWERED-LABEL: func.func @relu(
// LOWERED-SAME: velkir.core = "aiv"
// LOWERED: %[[U:.*]] = memref.alloc() {velkir.byte_offset = 0 : i64} : memref<1024xf32, 1>
// LOWERED: orvvec.get_buf mte2, %[[L:.*]], 0
// LOWERED-NEXT: orvvec.copy_gm2ub %[[U]]
// LOWERED-NEXT: orvvec.release_buf mte2, %[[L]], 0
// LOWERED-NEXT: orvvec.get_buf v, %[[L]], 0
// LOWERED-NEXT: orvsimt.vf(%[[U]] : memref<1024xf32, 1>) {
// LOWERED: orvsimt.load
// LOWERED: orvsimt.store
// LOWERED: } {threads = 256 : i64}
// LOWERED-NEXT: orvvec.release_buf v, %[[L]], 0
// LOWERED-NEXT: orvvec.get_buf mte3, %[[L]], 0
// LOWERED-NEXT: orvvec.copy_ub2gm {{.*}}, %[[U]]
// LOWERED-NEXT: orvvec.release_buf mte3, %[[L]], 0
// LOWERED-NOT: velkir.memref_
// LOWERED-LABEL: func.func @relu_host(

// The SIMT VF first, with the launch bound of its 256 threads.
// CHECK: {{^}}#include "simt_api/orv_simt.h"
// CHECK-NOT: __global__
// CHECK: {{^}}__simt_vf__ __launch_bounds__(256) inline void relu_vf0(__ubuf__ float* [[V:buf[0-9]+]])
// CHECK-NEXT: {{^}}{
// CHECK-NEXT: {{^}}    float [[ZERO:c[0-9]+]] = 0.0f;
// CHECK-NEXT: {{^}}    uint32_t [[T:tid[0-9]+]] = threadIdx.x;
// CHECK-NEXT: {{^}}    uint32_t [[D:thread_dim[0-9]+]] = blockDim.x;
// CHECK-NEXT: {{^}}    for (int32_t [[I:i[0-9]+]] = [[T]]; [[I]] < 1024; [[I]] += [[D]]) {
// CHECK: {{^}}        float [[E:ld[0-9]+]] = [[V]]{{\[}}[[AT:t[0-9]+]]];
// CHECK-NEXT: {{^}}        float [[R:t[0-9]+]] = (float)__builtin_qzt_fmaxf([[E]], [[ZERO]]);
// CHECK-NEXT: {{^}}        [[V]]{{\[}}[[AT]]] = [[R]];
// CHECK-NEXT: {{^}}    }
// CHECK-NEXT: {{^}}}
// The kernel: the copy in, the VF call with its thread count, the copy out,
// each under the UB buffer's lock on its own PIPE.
// CHECK: {{^}}__vector__ __global__ __aicore__ void relu(KernelArgTensor_float_1d [[X:gm[0-9]+]]_arg, KernelArgTensor_float_1d [[Y:gm[0-9]+]]_arg)
// CHECK: {{^}}    __ubuf__ float [[U:buf[0-9]+]][1024];
// CHECK: {{^}}    orv_lock(PIPE_MTE2, [[L:[0-9]+]]);
// CHECK-NEXT: {{^}}    orv_set_gm2ub_loop_size(1, 1);
// CHECK-NEXT: {{^}}    tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[U]] + 0, (__gm__ float*)[[X]] + 0,
// CHECK-NEXT: {{^}}    orv_unlock(PIPE_MTE2, [[L]]);
// CHECK-NEXT: {{^}}    orv_lock(PIPE_V, [[L]]);
// CHECK-NEXT: {{^}}    orv_vf_call<relu_vf0>(dim3(256), (__ubuf__ float*)[[U]]);
// CHECK-NEXT: {{^}}    orv_unlock(PIPE_V, [[L]]);
// CHECK-NEXT: {{^}}    orv_lock(PIPE_MTE3, [[L]]);
// CHECK-NEXT: {{^}}    orv_set_ub2gm_loop_size(1, 1);
// CHECK-NEXT: {{^}}    tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ float*)[[Y]] + 0, (__ubuf__ float*)[[U]] + 0,
// CHECK-NEXT: {{^}}    orv_unlock(PIPE_MTE3, [[L]]);
// CHECK-NEXT: {{^}}}
// CHECK-NOT: __global__
// CHECK: {{^}}    relu<<<1, 0, __tolverndsl_stream>>>(__tolverndsl_frame->slot0, __tolverndsl_frame->slot1);

// NOBARRIER-NOT: orv_sync();
