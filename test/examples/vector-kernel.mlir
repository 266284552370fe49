// The road's vector kernel (examples/vector_kernel.mlir, the main job's
// input) goes through the pass pipeline and translates to OrvaneC text: one
// vector kernel with one VF call, two GM->UB copies and one UB->GM copy,
// and the host stub launching it. With automatic synchronization (the
// default) the chain refuses it instead, before any lowering.
//
// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state{auto-buffer-sync=false}, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, velkir-verify-target-buffer-sync)' -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}
// RUN: not velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv)' -o /dev/null 2>&1 | FileCheck %s --check-prefix=AUTO

// CHECK: __simd_vf__ inline void vadd_vf0(
// CHECK: __vector__ __global__ __aicore__ void vadd(
// CHECK-NOT: __global__
// CHECK-COUNT-2: tolverndsl_92::tolverndsl_copy_gm2ub_align(
// CHECK: vadd_vf0(
// CHECK-COUNT-1: tolverndsl_92::tolverndsl_copy_ub2gm_align(
// CHECK: vadd<<<8, 0, __tolverndsl_stream>>>(

// AUTO: error: Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering
