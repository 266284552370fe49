// RUN: split-file %s %t
// RUN: velkir-opt %t/modes.mlir --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync))' | FileCheck %t/modes.mlir
// RUN: velkir-opt %t/modes.mlir --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync{logical-only=true}))' | FileCheck %t/modes.mlir --check-prefix=LOGICAL
// RUN: not velkir-opt %t/cursors.mlir --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync{logical-only=true}))' 2>&1 | FileCheck %t/cursors.mlir
// RUN: velkir-opt %t/cursors.mlir --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync))' | FileCheck %t/cursors.mlir --check-prefix=SYNC
// RUN: velkir-opt %t/barrier.mlir --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync{verify-initialization=false}))' -o %t/barrier.out.mlir
// RUN: FileCheck %t/barrier.mlir --input-file=%t/barrier.out.mlir
// RUN: velkir-opt %t/barrier.out.mlir --emit-bytecode | velkir-opt | FileCheck %t/barrier.mlir
// RUN: not velkir-opt %t/barrier.mlir --pass-pipeline='builtin.module(func.func(velkir-auto-buffer-sync))' 2>&1 | FileCheck %t/barrier.mlir --check-prefix=INIT

// Which functions automatic Buffer synchronization takes, under each
// option, and a same-PIPE barrier on the cube core.

//--- modes.mlir
// A declaration is left alone in every mode; a host function without
// explicit cursors loses the mark; with "logical-only" nothing is
// synchronized and the mark goes.
// CHECK-LABEL: func.func private @declared() attributes {velkir.buffer.auto_sync}{{$}}
// CHECK-LABEL: func.func @host()
// CHECK-SAME:    attributes {velkir.host} {
// CHECK-LABEL: func.func @empty_kernel()
// CHECK-SAME:    velkir.buffer.sync_analyzed
// CHECK-SAME:    velkir.buffer.sync_snapshot
// LOGICAL-LABEL: func.func private @declared() attributes {velkir.buffer.auto_sync}{{$}}
// LOGICAL-LABEL: func.func @host()
// LOGICAL-SAME:    attributes {velkir.host} {
// LOGICAL-LABEL: func.func @empty_kernel()
// LOGICAL-SAME:    attributes {velkir.device}
func.func private @declared() attributes {velkir.buffer.auto_sync}
func.func @host() attributes {velkir.host, velkir.buffer.auto_sync} {
  return
}
func.func @empty_kernel() attributes {velkir.device, velkir.buffer.auto_sync} {
  return
}

//--- cursors.mlir
// A host function with explicit channel cursors is synchronized; with
// "logical-only" it is refused.
// SYNC-LABEL: func.func @cursors()
// SYNC-SAME:    velkir.buffer.auto_sync
// SYNC-SAME:    velkir.buffer.sync_analyzed
// SYNC-SAME:    velkir.buffer.sync_snapshot
// CHECK: error: produce/consume kernels require automatic Buffer synchronization; TOLVERNDSL_AUTO_BUFFER_SYNC cannot be disabled
func.func @cursors() attributes {velkir.host, velkir.explicit_channel_cursors} {
  return
}

//--- barrier.mlir
// A fixpipe store into L1 and a fixpipe copy of it into FBUF: one PIPE of
// one core, so no lock and no identity, but a completion barrier on
// fixpipe before the copy, with the reason it was kept.
// CHECK-LABEL: func.func @k(
// CHECK-SAME:    velkir.buffer.sync_analyzed
// CHECK-SAME:    velkir.buffer.sync_snapshot
// CHECK-NOT:     get_buf
// CHECK-NOT:     buffer_resource
// CHECK:         velkir.cube_store_l1
// CHECK-NEXT:    orvcube.sync_pipe fixpipe {velkir.buffer.generated_completion}
// CHECK-NEXT:    velkir.raw_l12fb_size {{.*}}velkir.buffer.sync_reasons = ["possible RAW/WAR/WAW without a covering completion; retain same-PIPE barrier"]
// CHECK-NOT:     get_buf
// CHECK:         return
// INIT: error: provably uninitialized local Tensor read: nothing writes this buffer before this read
// INIT-NEXT: velkir.cube_store_l1
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!fb = !velkir.tensor<<fbuf, f32>, <<(256)>, <(1)>>, <<(256)>, <(1)>>, identity>
func.func @k() attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %fs = velkir.make_shape() : <(256)>
  %fst = velkir.make_stride() : <(1)>
  %fl = velkir.make_layout %fs, %fst : <(256)>, <(1)> -> <<(256)>, <(1)>>
  %a0 = arith.constant 0 : i64
  %p0c = velkir.make_pointer %a0 : <l0c, f32>
  %c = velkir.make_memref %p0c, %l : <l0c, f32>, <<(16, 16)>, <(16, 1)>> -> !l0c
  %p1 = velkir.make_pointer %a0 : <l1, f16>
  %w = velkir.make_memref %p1, %l : <l1, f16>, <<(16, 16)>, <(16, 1)>> -> !l1
  %pf = velkir.make_pointer %a0 : <fbuf, f32>
  %f = velkir.make_memref %pf, %fl : <fbuf, f32>, <<(256)>, <(1)>> -> !fb
  %z = arith.constant 0 : i32
  %n = arith.constant 256 : i32
  velkir.cube_store_l1 %w, %c unit_flag %z : !l1, !l0c
  velkir.raw_l12fb_size %f, %w, %n : !fb, !l1
  return
}
