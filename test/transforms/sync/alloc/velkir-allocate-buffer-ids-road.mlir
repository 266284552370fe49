// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state,velkir-expand-buffer-accesses,velkir-refresh-vf-effects,velkir-auto-buffer-sync,velkir-verify-buffer-sync),velkir-allocate-local-events,func.func(velkir-allocate-buffer-ids),func.func(velkir-allocate-buffer-ids))' | FileCheck %s --check-prefix=VECTOR
// RUN: velkir-opt %velkir_src_root/examples/cube_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-normalize-channel-state,velkir-expand-buffer-accesses,velkir-refresh-vf-effects,velkir-auto-buffer-sync,velkir-verify-buffer-sync),velkir-allocate-local-events,func.func(velkir-allocate-buffer-ids),func.func(velkir-allocate-buffer-ids))' | FileCheck %s --check-prefix=CUBE

// The road's kernels after automatic synchronization get their Buffer IDs:
// the declarations become constants, the logical Buffers record their
// declaration's index, the locks name the IDs, and the fingerprint is
// fresh (the second run checks it).

// VECTOR-LABEL: func.func @vadd(
// VECTOR-NOT: velkir.buffer_resource
// VECTOR: velkir.make_buf %{{.*}}, %[[I0:[^ ]+]] {velkir.buffer.declaration = 0 : i64, velkir.buffer.logical}
// VECTOR: %[[I1:.*]] = arith.constant 1 : i64
// VECTOR-NEXT: velkir.make_buf %{{.*}}, %[[I1]] {velkir.buffer.declaration = 1 : i64, velkir.buffer.logical}
// VECTOR: %[[I2:.*]] = arith.constant 2 : i64
// VECTOR-NEXT: velkir.make_buf %{{.*}}, %[[I2]] {velkir.buffer.declaration = 2 : i64, velkir.buffer.logical}
// VECTOR: orvvec.get_buf mte2, %[[I0]], 0
// VECTOR: orvvec.get_buf mte3, %[[I2]], 0
// VECTOR-NOT: velkir.buffer_resource
// VECTOR-LABEL: func.func @vadd_host(

// CUBE-LABEL: func.func @mm(
// CUBE-NOT: velkir.buffer_resource
// CUBE: velkir.buffer.declaration = 4 : i64
// CUBE: orvcube.get_buf fixpipe, %{{.*}}, 0
// CUBE-NOT: velkir.buffer_resource
// CUBE-LABEL: func.func @mm_host(
