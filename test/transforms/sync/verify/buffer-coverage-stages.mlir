// RUN: velkir-opt %s --test-velkir-buffer-coverage --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The stages of the Buffer synchronization coverage analysis
// (`--test-velkir-buffer-coverage`): a run ends at the first stage that
// fails, so one function reports the errors of one stage only, and the
// working sets of the stages not reached stay empty.

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Without the marker nothing is verified, however wrong the order.
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @unmarked_unordered(%u: !ub, %g: !gm) attributes {test.coverage} {
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A marked function without Buffer accesses passes every stage; a marked
// declaration has nothing to walk and passes too.
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @marked_empty() attributes {velkir.buffer.auto_sync, test.coverage} {
  return
}
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func private @marked_declaration() attributes {velkir.buffer.auto_sync, test.coverage}

// Lock pairing comes first: the unreleased acquire is reported, the VF
// without a storage summary and the unordered DMA are not looked at.
// expected-remark @below {{coverage false; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @lone_acquire(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %id = velkir.buffer_resource %u : !ub
  // expected-error @below {{Buffer acquire has no matching release in its control-flow path}}
  orvvec.get_buf v, %id, 0
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  }
  return
}

// Access collection comes next: the VF without a storage summary is
// reported, the unordered pair on the other buffer is not.
// expected-remark @below {{coverage false; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @vf_without_summary(%u: !ub, %w: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  // expected-error @below {{Buffer verifier requires complete VF storage effects}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  }
  velkir.dma_gm2ub %w, %g l2_cache_ctl %z : !ub, !gm
  velkir.vf(%w : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// A UB written on mte2 and read on v needs the pairwise proof; nothing
// completes the DMA before the read, and the failing resource is named.
// expected-remark @below {{coverage false; failed arg0; unit-flag []; multi-pipe [arg0:0]; proof [arg0]; locked []}}
func.func @raw_uncovered(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// An event notified by mte2 after the DMA and waited for by v before the
// read completes it.
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe [arg0:0]; proof [arg0]; locked []}}
func.func @raw_event(%u: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  orvvec.sync_notify {dst_pipe = 2 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  orvvec.sync_wait {dst_pipe = 2 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// Two buffers, the first proven, the second not: the sets list both in
// first-access order and the failure names the second.
// expected-remark @below {{coverage false; failed arg1; unit-flag []; multi-pipe [arg0:0, arg1:0]; proof [arg0, arg1]; locked []}}
func.func @second_uncovered(%u: !ub, %w: !ub, %g: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %g l2_cache_ctl %z : !ub, !gm
  orvvec.sync_notify {dst_pipe = 2 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  orvvec.sync_wait {dst_pipe = 2 : i32, event_id = 0 : i32, src_pipe = 5 : i32}
  velkir.vf(%u : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.dma_gm2ub %w, %g l2_cache_ctl %z : !ub, !gm
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.vf(%w : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}

// Cross-core verification comes before the choice of proof resources: a
// UB the cube core stores and the vector core copies out inside
// wait/arrive pairs on one counter is covered, and needs no pairwise proof
// (each core reaches it through one PIPE). The cube serves sub-block 0, so
// the vector side runs under a guard on the sub-block id.
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0cc = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
// expected-remark @below {{coverage true; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @cross_core_handoff(%u: !ubc, %c: !l0cc, %g: !gmc, %z: i32) attributes {velkir.buffer.auto_sync, test.coverage} {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ubc, !l0cc
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %c0 = arith.constant 0 : i64
  %sb = velkir.get_subblock_id
  %first = arith.cmpi eq, %sb, %c0 : i64
  scf.if %first {
    orvvec.sync_intra_wait mte3, %k
    velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gmc, !ubc
    orvvec.sync_intra_arrive mte3, %k
  }
  return
}

// Without the vector wait and arrival the copy is uncovered, and the run
// ends there: the unordered pair on the other UB is not reported.
// expected-remark @below {{coverage false; failed none; unit-flag []; multi-pipe []; proof []; locked []}}
func.func @cross_core_uncovered(%u: !ubc, %c: !l0cc, %g: !gmc, %z: i32, %w: !ub, %x: !gm) attributes {velkir.buffer.auto_sync, test.coverage} {
  %k = velkir.sync_resource
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u, %c unit_flag %z : !ubc, !l0cc
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  // expected-error @below {{uncovered cross-core Buffer access: no completed wait/arrive scope on its execution PIPE}}
  velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gmc, !ubc
  velkir.dma_gm2ub %w, %x l2_cache_ctl %z : !ub, !gm
  velkir.vf(%w : !ub) {
  ^bb0(%a: !ub):
    velkir.vf_yield
  } {velkir.vf_arg_effects = [1 : i8]}
  return
}
