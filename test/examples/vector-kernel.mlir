// The road's vector kernel (examples/vector_kernel.mlir, the main job's
// input) goes through the default pipeline and translates to OrvaneC text:
// one vector kernel with one VF call, two GM->UB copies and one UB->GM copy,
// its three UB buffers placed by the on-chip memory planning, and the host
// stub launching it.
//
// The order between the steps is the synchronization the pipeline inserted:
// each copy and the VF run between an acquire and a release of the Buffer
// locks it touches, on its own PIPE (MTE2 for GM->UB, V for the VF, MTE3 for
// UB->GM), so the VF waits for the copies that fill its inputs and the
// UB->GM copy for the VF that fills its source, and nothing else is
// ordered: no full barrier anywhere in the kernel.
//
// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: FileCheck %s --check-prefix=NOBARRIER < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// CHECK: __simd_vf__ inline void vadd_vf0(
// CHECK: __vector__ __global__ __aicore__ void vadd(
// CHECK-NOT: __global__
// CHECK: __ubuf__ float* [[X:buf[0-9]+]] = (__ubuf__ float*)(uintptr_t)(uint64_t)(0);
// CHECK-NEXT: __ubuf__ float* [[Y:buf[0-9]+]] = (__ubuf__ float*)(uintptr_t)(uint64_t)(256);
// CHECK-NEXT: __ubuf__ float* [[Z:buf[0-9]+]] = (__ubuf__ float*)(uintptr_t)(uint64_t)(512);
// CHECK: orv_lock(PIPE_MTE2, [[LX:[0-9]+]]);
// CHECK-NEXT: orv_set_gm2ub_loop_size(1, 1);
// CHECK-NEXT: tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[X]] + 0,
// CHECK-NEXT: orv_unlock(PIPE_MTE2, [[LX]]);
// CHECK-NEXT: orv_lock(PIPE_MTE2, [[LY:[0-9]+]]);
// CHECK-NEXT: orv_set_gm2ub_loop_size(1, 1);
// CHECK-NEXT: tolverndsl_92::tolverndsl_copy_gm2ub_align((__ubuf__ float*)[[Y]] + 0,
// CHECK-NEXT: orv_unlock(PIPE_MTE2, [[LY]]);
// CHECK-NEXT: orv_lock(PIPE_V, [[LX]]);
// CHECK-NEXT: orv_lock(PIPE_V, [[LY]]);
// CHECK-NEXT: orv_lock(PIPE_V, [[LZ:[0-9]+]]);
// CHECK-NEXT: vadd_vf0((__ubuf__ float*)[[X]], (__ubuf__ float*)[[Y]], (__ubuf__ float*)[[Z]]);
// CHECK-NEXT: orv_unlock(PIPE_V, [[LZ]]);
// CHECK-NEXT: orv_unlock(PIPE_V, [[LY]]);
// CHECK-NEXT: orv_unlock(PIPE_V, [[LX]]);
// CHECK-NEXT: orv_lock(PIPE_MTE3, [[LZ]]);
// CHECK-NEXT: orv_set_ub2gm_loop_size(1, 1);
// CHECK-NEXT: tolverndsl_92::tolverndsl_copy_ub2gm_align((__gm__ float*)gm{{[0-9]+}} + 0, (__ubuf__ float*)[[Z]] + 0,
// CHECK-NEXT: orv_unlock(PIPE_MTE3, [[LZ]]);
// CHECK-NEXT: }
// CHECK: vadd<<<8, 0, __tolverndsl_stream>>>(

// NOBARRIER: void vadd(
// NOBARRIER-NOT: orv_sync
// NOBARRIER-NOT: orv_mem_bar
// NOBARRIER: {{^}$}}
