// RUN: velkir-opt %s --test-velkir-completion-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The verdicts of reuse-cut completion proofs before the walk, on the
// destination side of local queries (`test.local = [core, pipe]` on the
// cut), and before loop re-entry (`test.loop_reentry` for the operations
// carrying `test.use`).

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @cut_not_after_access(%u: !ub, %g: !gm, %c: i32) {
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  // expected-remark @+1 {{completion false: access may occur at or after the reuse cut}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  // expected-remark @+1 {{completion false: access may occur at or after the reuse cut}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "1", test.cut = "1"} : !ub, !gm
  return
}

func.func @local_cross_core(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion false: a local completion query cannot assume cross-core ordering}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvvec.sync_all
  %z = arith.addi %c, %c {test.cut = "0", test.local = [1, 11]} : i32
  return
}

func.func @local_scalar(%u: !ub) {
  %co = velkir.make_coord() : <(3)>
  // expected-remark @+1 {{completion true: the scalar access or wait completes before later local submission}}
  %e = velkir.memref_load %u, %co {test.reuse = "0"} : !ub, !velkir.coord<(3)>
  %z = arith.addf %e, %e {test.cut = "0", test.local = [0, 2]} : f32
  return
}

// Completion is proved only over verified lock brackets.
func.func @unpaired_acquire(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf mte2, %r, 0
  // expected-remark @+1 {{completion false: actual mutex brackets are not valid}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  orvvec.sync_all
  %z = arith.addi %c, %c {test.cut = "0"} : i32
  return
}

// A local destination inside a branch sees the barriers before it in the
// branch; one inside a VF region is not reached.
func.func @local_destination_in_branch(%u: !ub, %g: !gm, %c: i32, %p: i1) {
  // expected-remark @+1 {{completion true: actual barriers or cross-PIPE tickets complete the predecessor before destination issue}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  scf.if %p {
    orvvec.sync_pipe mte2
    %z = arith.addi %c, %c {test.cut = "0", test.local = [0, 5]} : i32
  }
  return
}

func.func @local_destination_in_vf(%u: !ub, %g: !gm, %c: i32) {
  // expected-remark @+1 {{completion false: destination requires an unsupported cyclic completion path}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.reuse = "0"} : !ub, !gm
  velkir.vf(%u : !ub) {
  ^bb0(%v: !ub):
    %z = arith.constant {test.cut = "0", test.local = [0, 5]} 0 : i32
    velkir.vf_yield
  } {velkir.vf_mode = "simd"}
  return
}

// expected-remark @+1 {{reentry true}}
func.func @reentry_without_uses() attributes {test.loop_reentry} {
  return
}

// Every synchronization use in a loop body must complete before the body
// ends: the barrier at the end of the first loop waits for them, the
// second loop has none.
func.func @reentry(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.get_buf mte2, %r, 0 {test.use}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
    orvvec.release_buf mte2, %r, 0 {test.use}
    orvvec.sync_all
    // expected-remark @+1 {{reentry true}}
    %x = arith.addi %c, %c {test.loop_reentry} : i32
  }
  return
}

func.func @reentry_incomplete(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  scf.for %i = %c0 to %c4 step %c1 {
    orvvec.get_buf mte2, %r, 0
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.use} : !ub, !gm
    orvvec.release_buf mte2, %r, 0
    // expected-remark @+1 {{reentry false}}
    %x = arith.addi %c, %c {test.loop_reentry} : i32
  }
  return
}
