// The road's cube kernel (examples/cube_kernel.mlir) goes through the
// default pipeline and translates to OrvaneC text: one cube kernel holding
// the two GM->L1 copies, the L1->L0A and L1->L0B loads, one mmad and the
// L0C->GM copy, with every on-chip buffer placed by the memory planning,
// and the host stub launching it on one block. Each step runs between the
// acquire and the release of the Buffer locks it touches on its own PIPE,
// and no full barrier orders the steps.
//
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='%velkir_pipeline' -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}

// CHECK: __cube__ __global__ __aicore__ void mm(
// CHECK-NOT: __global__
// CHECK: __cbuf__ half* [[A1:buf[0-9]+]] = (__cbuf__ half*)(uintptr_t)(uint64_t)(0);
// CHECK-NEXT: __cbuf__ half* [[B1:buf[0-9]+]] = (__cbuf__ half*)(uintptr_t)(uint64_t)(512);
// CHECK-NEXT: __ca__ half* [[A0:buf[0-9]+]] = (__ca__ half*)(uintptr_t)(uint64_t)(0);
// CHECK-NEXT: __cb__ half* [[B0:buf[0-9]+]] = (__cb__ half*)(uintptr_t)(uint64_t)(0);
// CHECK-NEXT: __cc__ float* [[C0:buf[0-9]+]] = (__cc__ float*)(uintptr_t)(uint64_t)(0);
// CHECK-NOT: orv_sync
// CHECK: orv_lock(PIPE_MTE2, [[LA1:[0-9]+]]);
// CHECK-NEXT: set_mte2_nz_para(
// CHECK-NEXT: orv_copy_gm2l1_nd2nz([[A1]] + 0, gm0 + 0, 32, 0, 16, 16, 0, false);
// CHECK-NEXT: orv_unlock(PIPE_MTE2, [[LA1]]);
// CHECK-NEXT: orv_lock(PIPE_MTE2, [[LB1:[0-9]+]]);
// CHECK-NEXT: set_mte2_nz_para(
// CHECK-NEXT: orv_copy_gm2l1_nd2nz([[B1]] + 0, gm1 + 0, 32, 0, 16, 16, 0, false);
// CHECK-NEXT: orv_unlock(PIPE_MTE2, [[LB1]]);
// CHECK-NEXT: orv_lock(PIPE_MTE1, [[LA0:[0-9]+]]);
// CHECK-NEXT: orv_lock(PIPE_MTE1, [[LA1]]);
// CHECK-NEXT: orv_copy_l12l0a([[A0]] + 0, [[A1]] + 0, 0, 0, 1, 1, 1, 1);
// CHECK-NEXT: orv_unlock(PIPE_MTE1, [[LA1]]);
// CHECK-NEXT: orv_unlock(PIPE_MTE1, [[LA0]]);
// CHECK-NEXT: orv_lock(PIPE_MTE1, [[LB0:[0-9]+]]);
// CHECK-NEXT: orv_lock(PIPE_MTE1, [[LB1]]);
// CHECK-NEXT: orv_copy_l12l0b([[B0]] + 0, [[B1]] + 0, 0, 0, 1, 1, 1, 1);
// CHECK-NEXT: orv_unlock(PIPE_MTE1, [[LB1]]);
// CHECK-NEXT: orv_unlock(PIPE_MTE1, [[LB0]]);
// CHECK-NEXT: orv_lock(PIPE_M, [[LC0:[0-9]+]]);
// CHECK-NEXT: orv_lock(PIPE_M, [[LA0]]);
// CHECK-NEXT: orv_lock(PIPE_M, [[LB0]]);
// CHECK-NEXT: orv_mmad([[C0]] + 0, [[A0]], [[B0]], 16, 16, 16,
// CHECK-NEXT: orv_unlock(PIPE_M, [[LB0]]);
// CHECK-NEXT: orv_unlock(PIPE_M, [[LA0]]);
// CHECK-NEXT: orv_unlock(PIPE_M, [[LC0]]);
// CHECK-NEXT: orv_lock(PIPE_FIX, [[LC0]]);
// CHECK-NEXT: orv_set_l0c2gm_nz2nd(1, 0, 0);
// CHECK-NEXT: orv_copy_l0c2gm(gm2 + 0, [[C0]], 16, 16, 16, 16,
// CHECK-NEXT: orv_unlock(PIPE_FIX, [[LC0]]);
// CHECK-NEXT: }
// CHECK-NOT: orv_mmad(
// CHECK: mm<<<1, 0, __tolverndsl_stream>>>(
