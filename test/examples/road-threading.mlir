// The road's pipeline gives the same IR, byte for byte, on both road kernels
// with threading on and off.
//
// DEFINE: %{road} = builtin.module(func.func(velkir-normalize-channel-state{auto-buffer-sync=false}, velkir-expand-buffer-accesses, velkir-refresh-vf-effects), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv, split-mix-kernel, velkir-insert-debug-orv-sync, velkir-verify-target-buffer-sync)
// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='%{road}' -o %t.vector.threads
// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='%{road}' --mlir-disable-threading -o %t.vector.single
// RUN: cmp %t.vector.threads %t.vector.single
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='%{road}' -o %t.cube.threads
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='%{road}' --mlir-disable-threading -o %t.cube.single
// RUN: cmp %t.cube.threads %t.cube.single
// RUN: not cmp %t.vector.single %t.cube.single
