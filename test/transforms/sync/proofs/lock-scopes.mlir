// RUN: velkir-opt %s --test-velkir-lock-scopes --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null
// RUN: not velkir-opt %s --test-velkir-lock-scopes -o /dev/null 2>/dev/null
// RUN: %python %S/Inputs/sequential-lock-pairs.py 10000 | velkir-opt --test-velkir-lock-scopes --mlir-print-op-on-diagnostic=false -o /dev/null 2>&1 | FileCheck %s --check-prefix=LINEAR

// The pairing of Buffer acquires and releases into lock scopes
// (`--test-velkir-lock-scopes`). The second run checks that invalid brackets
// fail the pass; the third that 10,000 sequential pairs verify in one pass
// (the verification is linear in the pairs).

// LINEAR: brackets valid true, scopes 10000

!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// One acquire, one access and the release on the same identity and pipe.
// expected-remark @+1 {{brackets valid true, scopes 1}}
func.func @pair(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 1}}
  orvvec.get_buf mte2, %r, 0
  // expected-remark @+1 {{in scopes [0]}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.scopes} : !ub, !gm
  orvvec.release_buf mte2, %r, 0
  // expected-remark @+1 {{in scopes []}}
  %x = arith.addi %c, %c {test.scopes} : i32
  return
}

// Two resource handles are distinct resources: both may be held at once,
// and released in acquire order.
// expected-remark @+1 {{brackets valid true, scopes 2}}
func.func @two_handles(%t0: !ub, %t1: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r0 = velkir.buffer_resource %t0 : !ub
  %r1 = velkir.buffer_resource %t1 : !ub
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 1}}
  orvvec.get_buf mte2, %r0, 0
  // expected-remark @+1 {{scope 1: core 0, pipe 5, released true, guarded false, ops 2}}
  orvvec.get_buf mte2, %r1, 0
  // expected-remark @+1 {{in scopes [0, 1]}}
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.scopes} : !ub, !gm
  orvvec.release_buf mte2, %r0, 0
  // expected-remark @+1 {{in scopes [1]}}
  %x = arith.addi %c, %c {test.scopes} : i32
  orvvec.release_buf mte2, %r1, 0
  return
}

// Two integer identities passed in by the caller may be equal: holding
// both may lock one Buffer twice.
// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @identities_may_alias(%a: i64, %b: i64) {
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 0}}
  orvvec.get_buf mte2, %a, 0
  // expected-error @+1 {{'orvvec.get_buf' op Buffer acquire may duplicate a held identity without a deduplication guard}}
  orvvec.get_buf mte2, %b, 0
  orvvec.release_buf mte2, %a, 0
  return
}

// A guard that compares the new identity with the held one deduplicates;
// the guarded release matches it.
// expected-remark @+1 {{brackets valid true, scopes 2}}
func.func @deduplicated(%a: i64, %b: i64, %u: !ub, %g: !gm, %c: i32) {
  %ne = arith.cmpi ne, %b, %a : i64
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 1}}
  orvvec.get_buf mte2, %a, 0
  scf.if %ne {
    // expected-remark @+1 {{scope 1: core 0, pipe 5, released true, guarded true, ops 1}}
    orvvec.get_buf mte2, %b, 0
  }
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
  scf.if %ne {
    orvvec.release_buf mte2, %b, 0
  }
  orvvec.release_buf mte2, %a, 0
  return
}

// The guard must compare with an identity that is held.
// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @guard_not_held(%a: i64, %b: i64, %d: i64) {
  %ne = arith.cmpi ne, %b, %d : i64
  // expected-remark @+1 {{scope 0}}
  orvvec.get_buf mte2, %a, 0
  scf.if %ne {
    // expected-error @+1 {{'orvvec.get_buf' op Buffer acquire guard refers to an identity that is not held}}
    orvvec.get_buf mte2, %b, 0
  }
  orvvec.release_buf mte2, %a, 0
  return
}

// A guard that is no inequality with the identity proves nothing.
// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @guard_not_deduplicating(%a: i64, %b: i64, %p: i1) {
  // expected-remark @+1 {{scope 0}}
  orvvec.get_buf mte2, %a, 0
  scf.if %p {
    // expected-error @+1 {{'orvvec.get_buf' op Buffer acquire guard does not prove alias deduplication}}
    orvvec.get_buf mte2, %b, 0
  }
  orvvec.release_buf mte2, %a, 0
  return
}

// expected-remark @+1 {{brackets valid false, scopes 0}}
func.func @mutex_mode_one(%t: !ub) {
  %r = velkir.buffer_resource %t : !ub
  // expected-error @+1 {{'orvvec.get_buf' op automatic Buffer verification requires mutex mode zero}}
  orvvec.get_buf mte2, %r, 1
  return
}

// expected-remark @+1 {{brackets valid false, scopes 0}}
func.func @lone_release(%t: !ub) {
  %r = velkir.buffer_resource %t : !ub
  // expected-error @+1 {{'orvvec.release_buf' op Buffer release has no matching acquire}}
  orvvec.release_buf mte2, %r, 0
  return
}

// A release on another pipe leaves the scope open.
// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @release_on_other_pipe(%t: !ub) {
  %r = velkir.buffer_resource %t : !ub
  // expected-error @+2 {{'orvvec.get_buf' op Buffer acquire has no matching release in its control-flow path}}
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released false, guarded false, ops 1}}
  orvvec.get_buf mte2, %r, 0
  // expected-error @+1 {{'orvvec.release_buf' op Buffer release identity, PIPE, mode or guard differs from its acquire}}
  orvvec.release_buf mte3, %r, 0
  return
}

// A branch inside a scope is a control-flow boundary the scope may not
// cross.
// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @scope_crosses_if(%t: !ub, %u: !ub, %g: !gm, %c: i32, %p: i1) {
  %r = velkir.buffer_resource %t : !ub
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 1}}
  orvvec.get_buf mte2, %r, 0
  // expected-error @+1 {{'scf.if' op Buffer lock scope crosses an unsupported control-flow boundary}}
  scf.if %p {
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
  }
  orvvec.release_buf mte2, %r, 0
  return
}

// Locks under constant conditions: false skips them, true unguards them.
// expected-remark @+1 {{brackets valid true, scopes 1}}
func.func @constant_guards(%t: !ub) {
  %r = velkir.buffer_resource %t : !ub
  %false = arith.constant false
  %true = arith.constant true
  scf.if %false {
    orvvec.get_buf mte2, %r, 0
  }
  scf.if %true {
    // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 0}}
    orvvec.get_buf mte2, %r, 0
  }
  scf.if %true {
    orvvec.release_buf mte2, %r, 0
  }
  return
}

// With no scope open, region bodies are verified block by block.
// expected-remark @+1 {{brackets valid true, scopes 1}}
func.func @pair_in_loop(%t: !ub, %u: !ub, %g: !gm, %c: i32, %n: index) {
  %r = velkir.buffer_resource %t : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 1}}
    orvvec.get_buf mte2, %r, 0
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
    orvvec.release_buf mte2, %r, 0
  }
  return
}

// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @acquire_left_open_in_loop(%t: !ub, %n: index) {
  %r = velkir.buffer_resource %t : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    // expected-error @+2 {{'orvvec.get_buf' op Buffer acquire has no matching release in its control-flow path}}
    // expected-remark @+1 {{scope 0}}
    orvvec.get_buf mte2, %r, 0
  }
  return
}

// A scope hoisted around a loop that surely runs: the body may hold only
// work and barriers of the scope's own pipe.
// expected-remark @+1 {{brackets valid true, scopes 1}}
func.func @hoisted_scope(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 5}}
  orvvec.get_buf mte2, %r, 0
  scf.for %i = %c0 to %c4 step %c1 {
    // expected-remark @+1 {{in scopes [0]}}
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c {test.scopes} : !ub, !gm
    orvvec.sync_pipe mte2
    %x = arith.addi %c, %c : i32
  }
  orvvec.release_buf mte2, %r, 0
  return
}

// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @hoisted_scope_violations(%t: !ub, %u: !ub, %g: !gm, %c: i32) {
  %r = velkir.buffer_resource %t : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  // expected-remark @+1 {{scope 0: core 0, pipe 5, released true, guarded false, ops 2}}
  orvvec.get_buf mte2, %r, 0
  scf.for %i = %c0 to %c4 step %c1 {
    // expected-error @+1 {{'velkir.dma_ub2gm' op hoisted Buffer scope requires a single-PIPE loop without protocol boundaries}}
    velkir.dma_ub2gm %g, %u l2_cache_ctl %c : !gm, !ub
    // expected-error @+1 {{'orvvec.sync_pipe' op hoisted Buffer scope requires a single-PIPE loop without protocol boundaries}}
    orvvec.sync_pipe mte3
    // expected-error @+1 {{'orvvec.get_buf' op hoisted Buffer scope contains nested synchronization}}
    orvvec.get_buf mte2, %r, 0
  }
  orvvec.release_buf mte2, %r, 0
  return
}

// A loop that may not run cannot hold a hoisted scope.
// expected-remark @+1 {{brackets valid false, scopes 1}}
func.func @hoisted_scope_unknown_trip(%t: !ub, %u: !ub, %g: !gm, %c: i32, %n: index) {
  %r = velkir.buffer_resource %t : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-remark @+1 {{scope 0}}
  orvvec.get_buf mte2, %r, 0
  // expected-error @+1 {{'scf.for' op Buffer lock scope crosses an unsupported control-flow boundary}}
  scf.for %i = %c0 to %n step %c1 {
    velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
  }
  orvvec.release_buf mte2, %r, 0
  return
}
