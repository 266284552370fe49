// RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='builtin.module(func.func(velkir-plan-onchip-memory,velkir-normalize-channel-state,velkir-expand-buffer-accesses,velkir-refresh-vf-effects),test-velkir-sync-snapshot,func.func(velkir-auto-buffer-sync))' -o %t.mlir
// RUN: FileCheck %s --input-file=%t.mlir
// RUN: FileCheck %s --input-file=%t.mlir --check-prefix=NONE
// RUN: velkir-opt %t.mlir --emit-bytecode | velkir-opt | FileCheck %s
// RUN: velkir-opt %t.mlir --velkir-allocate-local-events | FileCheck %s

// The road's vector kernel through automatic Buffer synchronization: each
// UB buffer gets an identity and a logical Buffer, each access its lock
// pair on its own PIPE, and the function the proof marks. Local event
// allocation accepts the stamped kernel unchanged.

// Nothing in the kernel, from its attributes to its end, is a same-PIPE
// barrier, a pending read, a read completion or a recorded reason.
// NONE-LABEL: func.func @vadd(
// NONE-NOT:     sync_pipe
// NONE-NOT:     pending_read
// NONE-NOT:     buffer_read_completion
// NONE-NOT:     sync_reasons
// NONE-LABEL: func.func @vadd_host(

// CHECK-LABEL: func.func @vadd(
// CHECK-SAME:    velkir.buffer.sync_analyzed
// CHECK-SAME:    velkir.buffer.sync_snapshot
// CHECK:         %[[U0:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[R0:.*]] = velkir.buffer_resource %[[U0]]
// CHECK-NEXT:    %[[B0:.*]] = velkir.make_buf %[[U0]], %[[R0]] {velkir.buffer.logical}
// CHECK:         %[[U1:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[R1:.*]] = velkir.buffer_resource %[[U1]]
// CHECK-NEXT:    %[[B1:.*]] = velkir.make_buf %[[U1]], %[[R1]] {velkir.buffer.logical}
// CHECK:         %[[U2:.*]] = velkir.make_memref
// CHECK-NEXT:    %[[R2:.*]] = velkir.buffer_resource %[[U2]]
// CHECK-NEXT:    %[[B2:.*]] = velkir.make_buf %[[U2]], %[[R2]] {velkir.buffer.logical}
// CHECK-NEXT:    arith.constant 0 : i32
// CHECK-NEXT:    orvvec.get_buf mte2, %[[R0]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    velkir.dma_gm2ub %[[B0]]
// CHECK-NEXT:    orvvec.release_buf mte2, %[[R0]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    orvvec.get_buf mte2, %[[R1]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    velkir.dma_gm2ub %[[B1]]
// CHECK-NEXT:    orvvec.release_buf mte2, %[[R1]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    orvvec.get_buf v, %[[R0]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    orvvec.get_buf v, %[[R1]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    orvvec.get_buf v, %[[R2]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    velkir.vf(%[[B0]], %[[B1]], %[[B2]]
// CHECK:         } {velkir.vf_arg_effects
// CHECK-NEXT:    orvvec.release_buf v, %[[R2]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    orvvec.release_buf v, %[[R1]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    orvvec.release_buf v, %[[R0]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    orvvec.get_buf mte3, %[[R2]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    velkir.dma_ub2gm %{{.*}}, %[[B2]]
// CHECK-NEXT:    orvvec.release_buf mte3, %[[R2]], 0 {velkir.buffer.generated_sync}
// CHECK-NEXT:    return
// CHECK-LABEL: func.func @vadd_host(
// CHECK-NOT:     sync_analyzed
// CHECK:         velkir.kernel_launch @vadd
