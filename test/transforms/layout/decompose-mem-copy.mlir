// RUN: velkir-opt --mlir-print-local-scope %s -pass-pipeline='builtin.module(decompose-mem-copy)' | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s -pass-pipeline='builtin.module(func.func(decompose-mem-copy))' | FileCheck %s

// Every velkir.mem_copy becomes its direction-specific operation with the
// operand groups that operation takes.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l116 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1nz = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!gmrow = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!ubrow = !velkir.tensor<<ub, f16>, <<(18)>, <(1)>>, <<(18)>, <(1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm32 = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1big = !velkir.tensor<<l1, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!ubbig = !velkir.tensor<<ub, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!l1d = !velkir.tensor<<l1, f8E4M3FN>, <<(64, 256)>, <(256, 1)>>, <<(8, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!l1s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, dn2nz>
!l0a = !velkir.tensor<<l0a, f8E4M3FN>, <<(64, 256)>, <(256, 1)>>, <<(8, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>

// CHECK-LABEL: func.func @gm_ub
// CHECK: %[[E:.*]] = velkir.make_copy_engine : <identity, kind = nddma>
// CHECK: velkir.dma_gm2ub %arg1, %arg0 using %[[E]] : !velkir.copy_engine<identity, kind = nddma> l2_cache_ctl %{{.*}} pad_value(%arg2 : f16) left_padding(%[[ONE:[^)]*]]) right_padding(%[[ONE]])
// CHECK: velkir.dma_ub2gm %arg3, %arg4 l2_cache_ctl %{{.*}} {atomic_add = true}
// CHECK: velkir.dma_ub2gm %arg3, %arg4 l2_cache_ctl %{{.*}} : <<gm
// CHECK-NOT: velkir.mem_copy
func.func @gm_ub(%row: !gmrow, %padded: !ubrow, %h: f16, %gm: !gm16, %ub: !ub16) {
  %z = arith.constant 0 : i32
  %one = arith.constant 1 : i32
  velkir.mem_copy %padded, %row l2_cache_ctl %z unit_flag %z pad_value(%h : f16) left_padding(%one) right_padding(%one) : !ubrow, !gmrow
  velkir.mem_copy %gm, %ub l2_cache_ctl %z unit_flag %z {atomic_add = true} : !gm16, !ub16
  velkir.mem_copy %gm, %ub l2_cache_ctl %z unit_flag %z : !gm16, !ub16
  return
}

// The burst covers the whole 4096-byte destination.
// CHECK-LABEL: func.func @l1_ub
// CHECK-DAG: %[[C0:.*]] = arith.constant 0 : i32
// CHECK-DAG: %[[C1:.*]] = arith.constant 1 : i32
// CHECK-DAG: %[[C128:.*]] = arith.constant 128 : i32
// CHECK: velkir.raw_l12ub %arg0, %arg1, %[[C0]], %[[C1]], %[[C128]], %[[C0]], %[[C0]]
// CHECK-NOT: velkir.mem_copy
func.func @l1_ub(%d: !ubbig, %s: !l1big) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !ubbig, !l1big
  return
}

// The VF tags go to the replacement only, not to the constants and engines
// built for it.
// CHECK-LABEL: func.func @tags
// CHECK-DAG: arith.constant 0 : i32{{$}}
// CHECK-DAG: arith.constant 1 : i32{{$}}
// CHECK-DAG: arith.constant 128 : i32{{$}}
// CHECK: velkir.ub_copy %arg0, %arg1 {velkir.vf_group = 3 : i64, velkir.vf_unroll = 2 : i64} :
// CHECK: velkir.raw_l12ub {{.*}} {velkir.vf_group = 3 : i64} :
// CHECK: velkir.make_copy_engine : <identity, kind = nddma>{{$}}
// CHECK: velkir.dma_gm2ub {{.*}} {velkir.vf_unroll = 2 : i64} :
func.func @tags(%a: !ub16, %b: !ub16, %d: !ubbig, %s: !l1big, %row: !gmrow, %padded: !ubrow, %h: f16) {
  %z = arith.constant 0 : i32
  %one = arith.constant 1 : i32
  velkir.mem_copy %a, %b l2_cache_ctl %z unit_flag %z {velkir.vf_group = 3 : i64, velkir.vf_unroll = 2 : i64} : !ub16, !ub16
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z {velkir.vf_group = 3 : i64} : !ubbig, !l1big
  velkir.mem_copy %padded, %row l2_cache_ctl %z unit_flag %z pad_value(%h : f16) left_padding(%one) right_padding(%one) {velkir.vf_unroll = 2 : i64} : !ubrow, !gmrow
  return
}

// A GM -> L1 copy whose resolved format is nd2nz gets an engine of that
// type: a new one without an engine operand, and in place of an operand
// of another type.
// CHECK-LABEL: func.func @gm_l1
// CHECK-COUNT-2: velkir.dma_gm2l1 %{{.*}}, %{{.*}} using %{{.*}} : !velkir.copy_engine<nd2nz> l2_cache_ctl
// CHECK-NOT: velkir.mem_copy
func.func @gm_l1(%d: !l1nz, %s: !gm16) {
  %z = arith.constant 0 : i32
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z : !l1nz, !gm16
  %e = velkir.make_copy_engine : !velkir.copy_engine<auto>
  velkir.mem_copy %d, %s using %e : !velkir.copy_engine<auto> l2_cache_ctl %z unit_flag %z : !l1nz, !gm16
  return
}

// CHECK-LABEL: func.func @cube
// CHECK: velkir.cube_load_a %{{.*}}, %{{.*}} mx_scale(%{{.*}} : {{.*}}) :
// CHECK: velkir.cube_store_ub %{{.*}}, %{{.*}} deq_scale(%{{.*}} : f32) dst_subblock %{{.*}} unit_flag
// CHECK: velkir.cube_store_gm %{{.*}}, %{{.*}} using %[[R:.*]] : !velkir.copy_engine<identity, relu = true> l2_cache_ctl %{{.*}} unit_flag %{{.*}} {relu = true}
// CHECK: velkir.cube_store_l1 %{{.*}}, %{{.*}} unit_flag
// CHECK-NOT: velkir.mem_copy
func.func @cube(%l0a: !l0a, %data: !l1d, %scale: !l1s, %ub: !ub16, %l0c: !l0c, %q: f32, %gm: !gm32, %l1: !l116) {
  %z = arith.constant 0 : i32
  %one = arith.constant 1 : i32
  velkir.mem_copy %l0a, %data mx_scale(%scale : !l1s) l2_cache_ctl %z unit_flag %z : !l0a, !l1d
  velkir.mem_copy %ub, %l0c deq_scale(%q : f32) dst_subblock %one l2_cache_ctl %z unit_flag %z : !ub16, !l0c
  %r = velkir.make_copy_engine : !velkir.copy_engine<identity, relu = true>
  velkir.mem_copy %gm, %l0c using %r : !velkir.copy_engine<identity, relu = true> l2_cache_ctl %z unit_flag %z : !gm32, !l0c
  velkir.mem_copy %l1, %l0c deq_scale(%q : f32) l2_cache_ctl %z unit_flag %z : !l116, !l0c
  return
}
