// RUN: velkir-opt %s --test-velkir-buffer-coverage --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null
// RUN: velkir-opt %s --test-velkir-buffer-coverage=plan=true --mlir-print-op-on-diagnostic=false 2>&1 | FileCheck %s --check-prefix=PLAN

// The same-PIPE plan check as the last stage of the coverage analysis
// (`--test-velkir-buffer-coverage`), and its planning mode followed by the
// verification of the plan (`plan=true`).

!gml = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l1 = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(2, 1, 16, 8)>, <(128, 128, 8, 1)>>, nd2nz>
!l1nd = !velkir.tensor<<l1, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!fb = !velkir.tensor<<fbuf, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A fixpipe write of L1 and a fixpipe read of it: the plan keeps a barrier
// before the read, which verification reports when it is missing; the
// failing stage is not the pairwise proof, so no resource is named.
// PLAN: remark: plan true; barriers [r]
// PLAN: remark: plan true; barriers []
// PLAN: remark: plan true; barriers [q]
// PLAN: remark: plan true; barriers []
// PLAN-LABEL: func.func @same_pipe(%arg0
// PLAN: velkir.raw_l12fb {{.*}}velkir.buffer.sync_reasons = ["possible RAW/WAR/WAW without a covering completion; retain same-PIPE barrier"]
// expected-remark @below {{coverage false; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @same_pipe(%c: !l0c, %l: !l1, %f: !fb) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  // expected-error @below {{synchronization plan leaves an uncovered same-PIPE dependence}}
  velkir.raw_l12fb %f, %l, %z, %z, %z, %z {test.name = "r"} : !fb, !l1
  return
}

// PLAN-LABEL: func.func @same_pipe_barrier(%arg0
// PLAN-NOT: sync_reasons
// PLAN-LABEL: func.func @proven_resource_skipped(%arg0
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @same_pipe_barrier(%c: !l0c, %l: !l1, %f: !fb) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  velkir.cube_store_l1 %l, %c unit_flag %z : !l1, !l0c
  orvcube.sync_pipe fixpipe
  velkir.raw_l12fb %f, %l, %z, %z, %z, %z {test.name = "r"} : !fb, !l1
  return
}

// L1 written on mte2 and on fixpipe and read on fixpipe needs the pairwise
// proof, which events prove; the plan check then leaves the resource
// alone, although on its own (`plan=true`) it keeps a barrier before the
// read.
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe [arg0:1]; proof [arg0]; locked []}}
func.func @proven_resource_skipped(%l: !l1nd, %c: !l0c, %f: !fb, %g: !gml) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  velkir.dma_gm2l1 %l, %g l2_cache_ctl %z : !l1nd, !gml
  orvcube.sync_notify {dst_pipe = 11 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  orvcube.sync_wait {dst_pipe = 11 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  velkir.cube_store_l1 %l, %c unit_flag %z : !l1nd, !l0c
  orvcube.sync_notify {dst_pipe = 11 : i32, event_id = 1 : i32, src_pipe = 11 : i32}
  orvcube.sync_wait {dst_pipe = 11 : i32, event_id = 1 : i32, src_pipe = 11 : i32}
  velkir.raw_l12fb %f, %l, %z, %z, %z, %z {test.name = "q"} : !fb, !l1nd
  return
}

// A marked declaration: planning and verifying the plan walk nothing.
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func private @marked_declaration() attributes {velkir.buffer.auto_sync, test.coverage}
