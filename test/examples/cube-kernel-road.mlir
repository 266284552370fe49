// The road's cube kernel (examples/cube_kernel.mlir) goes through the pass
// pipeline and translates to OrvaneC text: one cube kernel holding the two
// GM->L1 copies, the L1->L0A and L1->L0B loads, one mmad and the L0C->GM
// copy, each followed by the debug synchronization, and the host stub
// launching it on one block. With automatic synchronization (the default)
// the chain refuses it instead, before any lowering.
//
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state{auto-buffer-sync=false}, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, velkir-verify-target-buffer-sync)' -o %t.mlir
// RUN: velkir-translate --mlir-to-orvanec %t.mlir -o %t.cpp
// RUN: FileCheck %s < %t.cpp
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check %t.cpp %}
// RUN: %if orvanec-syntax-check %{ %orvanec-syntax-check -D__NPU_ARCH__=3510 %t.cpp %}
// RUN: not velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv)' -o /dev/null 2>&1 | FileCheck %s --check-prefix=AUTO

// CHECK: __cube__ __global__ __aicore__ void mm(
// CHECK-NOT: __global__
// CHECK: orv_copy_gm2l1_nd2nz(buf{{[0-9]+}} + 0, gm0 + 0, 32, 0, 16, 16, 0, false);
// CHECK-NEXT: orv_sync();
// CHECK: orv_copy_gm2l1_nd2nz(buf{{[0-9]+}} + 0, gm1 + 0, 32, 0, 16, 16, 0, false);
// CHECK-NEXT: orv_sync();
// CHECK-NEXT: orv_copy_l12l0a({{.*}}, 0, 0, 1, 1, 1, 1);
// CHECK-NEXT: orv_sync();
// CHECK-NEXT: orv_copy_l12l0b({{.*}}, 0, 0, 1, 1, 1, 1);
// CHECK-NEXT: orv_sync();
// CHECK-NEXT: orv_mmad({{.*}}, 16, 16, 16,
// CHECK-NEXT: orv_sync();
// CHECK-NEXT: orv_set_l0c2gm_nz2nd(1, 0, 0);
// CHECK-NEXT: orv_copy_l0c2gm(gm2 + 0, {{.*}}, 16, 16, 16, 16,
// CHECK-NEXT: orv_sync();
// CHECK-NEXT: }
// CHECK-NOT: orv_mmad(
// CHECK: mm<<<1, 0, __tolverndsl_stream>>>(

// AUTO: error: Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering
