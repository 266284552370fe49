// The drains of handoffs the vector sub-blocks do not share and of double
// buffers, as automatic synchronization plans them, and the counter balance
// proof of the verifier on them and on the same IR with the drains removed.
//
// RUN: velkir-opt %s --split-input-file --pass-pipeline='builtin.module(func.func(velkir-normalize-reinterpret, velkir-simplify-layout, velkir-plan-onchip-memory, velkir-normalize-channel-state, velkir-infer-layout, decompose-mem-copy, velkir-form-vf-regions, velkir-lower-ub-copy, velkir-expand-buffer-accesses, velkir-refresh-vf-effects, velkir-auto-buffer-sync))' -o %t
// RUN: FileCheck %s --input-file=%t
// RUN: velkir-opt %t --split-input-file --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -o /dev/null
// RUN: sed -e '/velkir.sync.drain/d' %t | not velkir-opt --split-input-file --pass-pipeline='builtin.module(func.func(velkir-verify-buffer-sync))' -o /dev/null 2>&1 | FileCheck %s --check-prefix=UNDRAINED

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// Only the first vector sub-block hands A to the cube (the cube serves it
// alone: banks 1, no mirror on the counter + 16). The cube's wait before
// its load takes that sub-block's arrival, so it needs no guard; the tile
// the cube copied into L1 before is drained by the first sub-block alone,
// under a test of the sub-block id.
// CHECK-LABEL: func.func @vector_to_cube
// CHECK: %[[K:.*]] = velkir.sync_resource
// CHECK: scf.if
// CHECK: orvvec.sync_intra_wait mte3, %[[K]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_ready"}
// CHECK: velkir.dma_ub2l1
// CHECK: orvvec.sync_intra_arrive mte3, %[[K]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_free"}
// CHECK-NEXT: {{^ *}}}{{$}}
// CHECK-NEXT: orvcube.get_buf
// CHECK-NEXT: orvcube.sync_intra_wait mte1, %[[K]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "wait_free"}
// CHECK: velkir.cube_load_a
// CHECK: orvcube.sync_intra_arrive mte1, %[[K]] {velkir.sync.banks = 1 : i32, velkir.sync.role = "signal_ready"}
// CHECK: velkir.matmul
// CHECK: %[[ID:.*]] = velkir.get_subblock_id
// CHECK-NEXT: %[[ZERO:.*]] = arith.constant 0 : i64
// CHECK-NEXT: %[[FIRST:.*]] = arith.cmpi eq, %[[ID]], %[[ZERO]] : i64
// CHECK-NEXT: scf.if %[[FIRST]] {
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %[[K]] {velkir.sync.banks = 1 : i32, velkir.sync.drain, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[K]] {velkir.sync.banks = 1 : i32, velkir.sync.drain, velkir.sync.role = "signal_free"}
// CHECK-NEXT: {{^ *}}}{{$}}
// CHECK-NEXT: return
func.func @vector_to_cube(%a: !gma, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubn = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubnz
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %at0 = arith.constant 0 : i64
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  scf.if %sb0 {
    velkir.dma_gm2ub %ubn, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !ubnz, !gma
    velkir.dma_ub2l1 %l1a, %ubn : !l1a, !ubnz
  }
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  return
}

func.func @vector_to_cube_host(%a: !gma, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @vector_to_cube(%blocks) [%a, %n] : !gma, index
  return
}

// -----

!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

// The cube stores the next UB tile (%i + 1) % 2 while the vector core
// copies out the current one: one counter per tile, each endpoint on the
// counter of the tile its Tensor selects. The last iteration's store is
// never read: the vector core drains it in that iteration (not %i + 1 < %n),
// on the counter of the tile that store selected; without an iteration the
// store before the loop is drained after it.
// CHECK-LABEL: func.func @double_buffer
// CHECK-NEXT: %[[K0:.*]] = velkir.sync_resource
// CHECK-NEXT: %[[K1:.*]] = velkir.sync_resource
// CHECK: %[[D0:.*]] = velkir.buffer_resource %{{.*}} {velkir.buffer.identity_required}
// CHECK: %[[D1:.*]] = velkir.buffer_resource %{{.*}} {velkir.buffer.identity_required}
// CHECK: scf.for %[[I:.*]] = %{{.*}} to %[[N:.*]] step
// CHECK: %[[CUR:.*]] = arith.index_cast %{{.*}} : index to i64
// CHECK: %[[NEXTI:.*]] = arith.addi %[[I]], %{{.*}} : index
// CHECK: %[[NEXT:.*]] = arith.index_cast %{{.*}} : index to i64
// CHECK: %[[STORED:.*]] = velkir.int_select %[[NEXT]], %[[D0]], %[[D1]] : i64
// CHECK-NEXT: %[[IS1:.*]] = arith.cmpi eq, %[[STORED]], %[[D0]] : i64
// CHECK-NEXT: %[[KS:.*]] = arith.select %[[IS1]], %[[K1]], %[[K0]] : i64
// CHECK-NEXT: orvcube.sync_intra_wait fixpipe, %[[KS]] {{.*}}"wait_free"
// CHECK: velkir.cube_store_ub
// CHECK: orvcube.sync_intra_arrive fixpipe, %[[KS]] {{.*}}"signal_ready"
// CHECK: %[[COPIED:.*]] = velkir.int_select %[[CUR]], %[[D0]], %[[D1]] : i64
// CHECK-NEXT: %[[IS2:.*]] = arith.cmpi eq, %[[COPIED]], %[[D0]] : i64
// CHECK-NEXT: %[[KC:.*]] = arith.select %[[IS2]], %[[K1]], %[[K0]] : i64
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %[[KC]] {{.*}}"wait_ready"
// CHECK-NEXT: velkir.dma_ub2gm
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[KC]] {{.*}}"signal_free"
// CHECK: %[[MORE:.*]] = arith.cmpi slt, %[[NEXTI]], %[[N]] : index
// CHECK: %[[LAST:.*]] = arith.xori %[[MORE]]
// CHECK: scf.if %{{.*}} {
// CHECK-NEXT: %[[DRAINED:.*]] = velkir.int_select %[[NEXT]], %[[D0]], %[[D1]] : i64
// CHECK-NEXT: %[[IS3:.*]] = arith.cmpi eq, %[[DRAINED]], %[[D0]] : i64
// CHECK-NEXT: %[[KD:.*]] = arith.select %[[IS3]], %[[K1]], %[[K0]] : i64
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %[[KD]] {velkir.sync.banks = 3 : i32, velkir.sync.drain, velkir.sync.role = "wait_ready"}
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[KD]] {velkir.sync.banks = 3 : i32, velkir.sync.drain, velkir.sync.role = "signal_free"}
// CHECK-NEXT: {{^ *}}}{{$}}
// CHECK-NEXT: {{^ *}}}{{$}}
// CHECK: scf.if
// CHECK-NEXT: orvvec.sync_intra_wait mte3, %[[K1]] {{.*}}velkir.sync.drain
// CHECK-NEXT: orvvec.sync_intra_arrive mte3, %[[K1]] {{.*}}velkir.sync.drain
// CHECK-NEXT: {{^ *}}}{{$}}
// CHECK-NEXT: return

// Without its drains the first kernel leaves the tile the cube copied into
// L1 published at the end, and the double buffer ends in a state that
// depends on the parity of its last iteration.
// UNDRAINED: error: cross-core counter final drain has no preceding arrival on some path
// UNDRAINED: error: cross-core counter is not balanced over a loop iteration
func.func @double_buffer(%a: !gma, %c: !gmc, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
  velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {
    %p = arith.remui %i, %c2 : index
    %p64 = arith.index_cast %p : index to i64
    %i1 = arith.addi %i, %c1 : index
    %q = arith.remui %i1, %c2 : index
    %q64 = arith.index_cast %q : index to i64
    %tc = velkir.tensor_select %p64, %ubc, %ubd : !ubc
    %tn = velkir.tensor_select %q64, %ubc, %ubd : !ubc
    velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
    velkir.cube_store_ub %tn, %l0c unit_flag %z : !ubc, !l0c
    velkir.dma_ub2gm %c, %tc l2_cache_ctl %z : !gmc, !ubc
  }
  return
}

func.func @double_buffer_host(%a: !gma, %c: !gmc, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @double_buffer(%blocks) [%a, %c, %n] : !gma, !gmc, index
  return
}
