// RUN: velkir-opt %s --split-input-file --mlir-print-op-on-diagnostic=false -verify-diagnostics \
// RUN:   --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},convert-velkir-to-orv)' \
// RUN:   | FileCheck %s
// RUN: velkir-opt %s --split-input-file --mlir-print-op-on-diagnostic=false -verify-diagnostics \
// RUN:   --pass-pipeline='builtin.module(test-velkir-sync-snapshot{stamp=true},convert-velkir-to-orv,velkir-verify-target-buffer-sync)' \
// RUN:   | FileCheck %s --check-prefix=VERIFIED

// Kernels marked for automatic synchronization, stamped with a fresh
// fingerprint, are lowered like any other kernel: the pass proves their
// synchronization again, lowers them under the listener and captures the
// target snapshot, whose markers the target verification checks and then
// removes.

// A DMA into UB and a barrier on the vector PIPE: the copy and the barrier
// are target events 3 and 4, the two typed addresses target storage 1 and 2.
// The stamp is gone: the function's whole attribute dictionary is checked
// (attribute names print sorted, so a left-over velkir.buffer.sync_snapshot
// would stand between the other two markers).
// CHECK-LABEL: func.func @copy
// CHECK-SAME:    attributes {velkir.buffer.auto_sync, velkir.buffer.sync_verified, velkir.device} {
// CHECK:         memref.alloc() {velkir.arg_index = 0 : i64, velkir.buffer.target_storage = 1 : i64} : memref<64xf32>
// CHECK:         memref.alloc() {velkir.buffer.target_storage = 2 : i64} : memref<64xf32, 1>
// CHECK:         orvvec.copy_gm2ub {{.*}} {velkir.buffer.target_event = 3 : i64}
// CHECK-NEXT:    orvvec.sync_pipe v {velkir.buffer.target_event = 4 : i64}
// VERIFIED-LABEL: func.func @copy
// VERIFIED-SAME:    velkir.buffer.sync_verified
// VERIFIED:         memref.alloc() {velkir.arg_index = 0 : i64} : memref<64xf32>
// VERIFIED:         memref.alloc() : memref<64xf32, 1>
// VERIFIED:         orvvec.copy_gm2ub {{.*}} : memref<64xf32, 1>, memref<64xf32>{{$}}
// VERIFIED-NEXT:    orvvec.sync_pipe v{{$}}
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
// expected-remark-re @+1 {{snapshot {{[0-9A-F]+}}, launch none}}
func.func @copy(%x: !gm, %u: !ub) attributes {velkir.buffer.auto_sync, velkir.device} {
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
  orvvec.sync_pipe v
  return
}

// -----

// A kernel without a Buffer access passes, and so does a marked
// declaration, which has nothing to lower.
// CHECK-LABEL: func.func private @declared
// CHECK-LABEL: func.func @empty
// CHECK-SAME:    velkir.buffer.sync_verified
// CHECK-NEXT:    return
// VERIFIED-LABEL: func.func @empty
// VERIFIED-NEXT:    return
// expected-remark-re @+1 {{snapshot {{[0-9A-F]+}}, launch none}}
func.func private @declared() attributes {velkir.buffer.auto_sync}
// expected-remark-re @+1 {{snapshot {{[0-9A-F]+}}, launch none}}
func.func @empty() attributes {velkir.buffer.auto_sync} {
  return
}

// -----

// A UB Tensor carried through a loop travels as its address, extent and
// stride; the body's DMA and the one after the loop bind that address.
// CHECK-LABEL: func.func @carried
// CHECK-SAME:    velkir.buffer.sync_verified
// CHECK:         %[[R:.*]]:3 = scf.for {{.*}} iter_args(%[[A:[^ ]*]] = %{{[^,]*}}, %{{[^,]*}} = %{{[^,]*}}, %{{[^)]*}} = %{{[^)]*}}) -> (i64, i64, i64) {
// CHECK-NEXT:      %[[IN:.*]] = orvscalar.bind_local_ptr %[[A]] : memref<64xf32, 1>
// CHECK-NEXT:      orvvec.copy_gm2ub %[[IN]][{{.*}} {velkir.buffer.target_event = {{[0-9]+}} : i64}
// CHECK-NEXT:      orvvec.sync_all {velkir.buffer.target_event = {{[0-9]+}} : i64}
// CHECK-NEXT:      scf.yield %[[A]],
// CHECK:         %[[OUT:.*]] = orvscalar.bind_local_ptr %[[R]]#0 : memref<64xf32, 1>
// CHECK-NEXT:    orvvec.copy_ub2gm %{{.*}}, %[[OUT]][{{.*}} {velkir.buffer.target_event = {{[0-9]+}} : i64}
// CHECK-NOT:     velkir.
// CHECK:         return
// VERIFIED-LABEL: func.func @carried
// VERIFIED:         orvvec.copy_ub2gm {{.*}} : memref<64xf32>, memref<64xf32, 1>{{$}}
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
// expected-remark-re @+1 {{snapshot {{[0-9A-F]+}}, launch none}}
func.func @carried(%x: !gm, %n: index) attributes {velkir.buffer.auto_sync, velkir.device} {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c = arith.constant 0 : i32
  %a = arith.constant 0 : i64
  %p = velkir.make_pointer %a : <ub, f32>
  %s = velkir.make_shape() : <(64)>
  %d = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %d : <(64)>, <(1)> -> <<(64)>, <(1)>>
  %t = velkir.make_memref %p, %l : <ub, f32>, <<(64)>, <(1)>> -> !ub
  %r = scf.for %i = %c0 to %n step %c1 iter_args(%u = %t) -> (!ub) {
    velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
    orvvec.sync_all
    scf.yield %u : !ub
  }
  velkir.dma_ub2gm %x, %r l2_cache_ctl %c : !gm, !ub
  return
}
