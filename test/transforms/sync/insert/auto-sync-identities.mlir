// RUN: velkir-opt %s --test-velkir-auto-sync-resources=identities=true --mlir-print-op-on-diagnostic=false -verify-diagnostics | FileCheck %s

// The resource classes of automatic Buffer synchronization and the
// run-time identities it gives the shared ones
// (`--test-velkir-auto-sync-resources=identities=true`): the classes in
// usage order on the function, then a `velkir.buffer_resource` right after
// each new shared resource and a logical `velkir.make_buf` right after it,
// which every other use then goes through.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!lay = !velkir.layout<<(64)>, <(1)>>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!la = !velkir.layout<<(16, 32)>, <(32, 1)>>
!lb = !velkir.layout<<(32, 16)>, <(16, 1)>>
!lc = !velkir.layout<<(16, 16)>, <(16, 1)>>

// Written on mte2, read on v and mte3: one vector resource.
// CHECK-LABEL: func.func @vector_pipes
// CHECK-NEXT:    %[[U:.*]] = "velkir.onchip_alloc"
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[U]] :
// CHECK-NEXT:    %[[W:.*]] = velkir.make_buf %[[U]], %[[ID]] {velkir.buffer.logical} :
// CHECK-NEXT:    velkir.dma_gm2ub %[[W]],
// CHECK-NEXT:    velkir.vf(%[[W]] :
// CHECK:         velkir.dma_ub2gm %{{.*}}, %[[W]]
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [u]; cube []; vector [u]; unit-flag []}}
func.func @vector_pipes(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:5 w}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access u 0:2 rw}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  // expected-remark @below {{access u 0:6 r}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// Read from two pipes, never written: nothing to synchronize.
// CHECK-LABEL: func.func @read_only
// CHECK-NOT:     velkir.buffer_resource
// CHECK:         return
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe []; cube []; vector []; unit-flag []}}
func.func @read_only(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  // expected-remark @below {{access u 0:2 r}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  // expected-remark @below {{access u 0:6 r}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !ub
  return
}

// A Tensor selecting between two allocations: the allocation only the
// selection writes joins the class of the one a VF also reads.
// CHECK-LABEL: func.func @selection_alias
// CHECK-NEXT:    %[[P:.*]] = "velkir.onchip_alloc"
// CHECK-NEXT:    %[[PID:.*]] = velkir.buffer_resource %[[P]] :
// CHECK-NEXT:    %[[PW:.*]] = velkir.make_buf %[[P]], %[[PID]] {velkir.buffer.logical} :
// CHECK-NEXT:    %[[Q:.*]] = "velkir.onchip_alloc"
// CHECK-NEXT:    %[[QID:.*]] = velkir.buffer_resource %[[Q]] :
// CHECK-NEXT:    %[[QW:.*]] = velkir.make_buf %[[Q]], %[[QID]] {velkir.buffer.logical} :
// CHECK-NEXT:    velkir.vf(%[[PW]] :
// CHECK:         velkir.tensor_select %{{.*}}, %[[PW]], %[[QW]] :
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [p, q]; cube []; vector [p, q]; unit-flag []}}
func.func @selection_alias(%l: !lay, %g: !gm, %z: i32, %sel: i64) attributes {test.auto_sync} {
  %p = "velkir.onchip_alloc"(%l) {test.name = "p"} : (!lay) -> !ub
  %q = "velkir.onchip_alloc"(%l) {test.name = "q"} : (!lay) -> !ub
  // expected-remark @below {{access p 0:2 r}}
  velkir.vf(%p : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  %s = velkir.tensor_select %sel, %p, %q : !ub
  // expected-remark @below {{access q 0:5 w, p 0:5 w}}
  velkir.dma_gm2ub %s, %g l2_cache_ctl %z : !ub, !gm
  return
}

// An L0C accumulator under the unit-flag protocol (the matmul's flag 3,
// the store's flag provably 3) needs no identity.
// CHECK-LABEL: func.func @unit_flag
// CHECK-NOT:     velkir.buffer_resource
// CHECK:         return
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe []; cube []; vector []; unit-flag [c]}}
func.func @unit_flag(%la: !la, %lb: !lb, %lc: !lc, %gc: !gmc, %z: i32) attributes {test.auto_sync} {
  %a = "velkir.onchip_alloc"(%la) {test.name = "a"} : (!la) -> !l0a
  %b = "velkir.onchip_alloc"(%lb) {test.name = "b"} : (!lb) -> !l0b
  %c = "velkir.onchip_alloc"(%lc) {test.name = "c"} : (!lc) -> !l0c
  %three = arith.constant 3 : i32
  // expected-remark-re @below {{access c 1:3 {{r?}}w, a 1:3 r, b 1:3 r}}
  velkir.matmul %c, %a, %b {unit_flag = 3 : i32} : !l0c, !l0a, !l0b
  // expected-remark @below {{access c 1:11 r}}
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %three : !gmc, !l0c
  return
}

// The same accumulator read with flag 1 is a cube resource of two pipes.
// CHECK-LABEL: func.func @unit_flag_one
// CHECK:         %[[C:.*]] = "velkir.onchip_alloc"(%{{.*}}) {test.name = "c"}
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[C]] :
// CHECK-NEXT:    %[[W:.*]] = velkir.make_buf %[[C]], %[[ID]] {velkir.buffer.logical} :
// CHECK:         velkir.matmul %[[W]],
// CHECK:         velkir.cube_store_gm %{{.*}}, %[[W]]
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [c]; cube [c]; vector []; unit-flag []}}
func.func @unit_flag_one(%la: !la, %lb: !lb, %lc: !lc, %gc: !gmc, %z: i32) attributes {test.auto_sync} {
  %a = "velkir.onchip_alloc"(%la) {test.name = "a"} : (!la) -> !l0a
  %b = "velkir.onchip_alloc"(%lb) {test.name = "b"} : (!lb) -> !l0b
  %c = "velkir.onchip_alloc"(%lc) {test.name = "c"} : (!lc) -> !l0c
  %one = arith.constant 1 : i32
  // expected-remark-re @below {{access c 1:3 {{r?}}w, a 1:3 r, b 1:3 r}}
  velkir.matmul %c, %a, %b {unit_flag = 3 : i32} : !l0c, !l0a, !l0b
  // expected-remark @below {{access c 1:11 r}}
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %one : !gmc, !l0c
  return
}

// Written by the cube's fixpipe and read by a vector VF: a cross-core
// resource, one pipe per core.
// CHECK-LABEL: func.func @cross_core
// CHECK:         %[[U:.*]] = "velkir.onchip_alloc"(%{{.*}}) {test.name = "u"}
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[U]] :
// CHECK-NEXT:    %[[W:.*]] = velkir.make_buf %[[U]], %[[ID]] {velkir.buffer.logical} :
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core [u]; multi-pipe []; cube []; vector []; unit-flag []}}
func.func @cross_core(%lc: !lc, %z: i32) attributes {test.auto_sync} {
  %c = "velkir.onchip_alloc"(%lc) {test.name = "c"} : (!lc) -> !l0c
  %u = "velkir.onchip_alloc"(%lc) {test.name = "u"} : (!lc) -> !ubc
  // expected-remark @below {{access u 1:11 w, c 1:11 r}}
  velkir.cube_store_ub %u, %c unit_flag %z : !ubc, !l0c
  // expected-remark @below {{access u 0:2 r}}
  velkir.vf(%u : !ubc) {
  ^bb0(%a: !ubc):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A logical Buffer already named by an identity keeps it and is not
// wrapped again.
// CHECK-LABEL: func.func @existing_identity
// CHECK-NEXT:    "velkir.onchip_alloc"
// CHECK-NEXT:    velkir.buffer_resource
// CHECK-NEXT:    velkir.make_buf
// CHECK-NOT:     velkir.buffer_resource
// CHECK-NOT:     velkir.make_buf
// CHECK:         return
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [R]; cube []; vector [R]; unit-flag []}}
func.func @existing_identity(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %r = velkir.buffer_resource %u {test.name = "R"} : !ub
  %t = velkir.make_buf %u, %r {velkir.buffer.logical} : !ub
  // expected-remark @below {{access R 0:5 w}}
  velkir.dma_gm2ub %t, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access R 0:2 rw}}
  velkir.vf(%t : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  return
}

// A Buffer named by a mutex resource: the mutex is the identity; a
// `velkir.buffer_resource` or a wrapper over the i64 would not verify.
// CHECK-LABEL: func.func @mutex_identity
// CHECK-NEXT:    "velkir.onchip_alloc"
// CHECK-NEXT:    velkir.sync_mutex_resource
// CHECK-NEXT:    velkir.make_buf
// CHECK-NOT:     velkir.buffer_resource
// CHECK-NOT:     velkir.make_buf
// CHECK:         return
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [m]; cube []; vector [m]; unit-flag []}}
func.func @mutex_identity(%l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %u = "velkir.onchip_alloc"(%l) {test.name = "u"} : (!lay) -> !ub
  %m = velkir.sync_mutex_resource {test.name = "m"}
  %t = velkir.make_buf %u, %m {velkir.buffer.logical} : !ub
  // expected-remark @below {{access m 0:5 w}}
  velkir.dma_gm2ub %t, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access m 0:2 rw}}
  velkir.vf(%t : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  return
}

// A shared Buffer argument has nothing to name it after.
// CHECK-LABEL: func.func @argument_resource
// CHECK-NOT:     velkir.make_buf
// CHECK:         return
// expected-error @below {{local Buffer argument has no allocation identity; inline the caller first}}
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core []; multi-pipe [arg1]; cube []; vector [arg1]; unit-flag []}}
func.func @argument_resource(%g: !gm, %a: !ub, %z: i32) attributes {test.auto_sync} {
  %r = velkir.buffer_resource %a : !ub
  // expected-remark @below {{access arg1 0:5 w}}
  velkir.dma_gm2ub %a, %g l2_cache_ctl %z : !ub, !gm
  // expected-remark @below {{access arg1 0:2 rw}}
  velkir.vf(%a : !ub) {
  ^bb0(%b: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [3 : i8]}
  return
}

// The same for an argument only the two cores share.
// expected-error @below {{local Buffer argument has no allocation identity; inline the caller first}}
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core [arg0]; multi-pipe []; cube []; vector []; unit-flag []}}
func.func @argument_cross_core(%u: !ubc, %c: !l0c, %z: i32) attributes {test.auto_sync} {
  %r = velkir.buffer_resource %u : !ubc
  // expected-remark @below {{access arg0 1:11 w}}
  velkir.cube_store_ub %u, %c unit_flag %z : !ubc, !l0c
  // expected-remark @below {{access arg0 0:2 r}}
  velkir.vf(%u : !ubc) {
  ^bb0(%a: !ubc):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A UB root the cube writes and a vector VF reads, and a root placed over
// half of its bytes that only the vector core touches: one group, cross-core
// because one member is, with one identity made after the first root.
// CHECK-LABEL: func.func @cross_core_shared_bytes
// CHECK:         %[[U:.*]] = velkir.make_memref %{{.*}} {test.name = "u"}
// CHECK-NEXT:    %[[ID:.*]] = velkir.buffer_resource %[[U]] :
// CHECK-NEXT:    %[[W:.*]] = velkir.make_buf %[[U]], %[[ID]] {velkir.buffer.logical} :
// CHECK:         %[[H:.*]] = velkir.make_memref %{{.*}} {test.name = "h"}
// CHECK-NEXT:    %[[WH:.*]] = velkir.make_buf %[[H]], %[[ID]] {velkir.buffer.logical} :
// CHECK-NOT:     velkir.buffer_resource
// CHECK:         return
// expected-remark @below {{collection failed false, no-root false}}
// expected-remark @below {{cross-core [u, h]; multi-pipe []; cube []; vector []; unit-flag []}}
func.func @cross_core_shared_bytes(%lc: !lc, %l: !lay, %g: !gm, %z: i32) attributes {test.auto_sync} {
  %a0 = arith.constant 0 : i64
  %a512 = arith.constant 512 : i64
  %p0 = velkir.make_pointer %a0 : <ub, f32>
  %p512 = velkir.make_pointer %a512 : <ub, f32>
  %c = "velkir.onchip_alloc"(%lc) {test.name = "c"} : (!lc) -> !l0c
  %u = velkir.make_memref %p0, %lc {test.name = "u"} : <ub, f32>, <<(16, 16)>, <(16, 1)>> -> !ubc
  %h = velkir.make_memref %p512, %l {test.name = "h"} : <ub, f32>, <<(64)>, <(1)>> -> !ub
  // expected-remark @below {{access u 1:11 w, c 1:11 r}}
  velkir.cube_store_ub %u, %c unit_flag %z : !ubc, !l0c
  // expected-remark @below {{access u 0:2 r}}
  velkir.vf(%u : !ubc) {
  ^bb0(%a: !ubc):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  // expected-remark @below {{access h 0:2 w}}
  velkir.vf(%h : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [2 : i8]}
  return
}
