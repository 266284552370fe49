// RUN: velkir-opt %s --split-input-file --verify-diagnostics --test-velkir-target-events -o /dev/null

// Control paths of target events: what constants decide is left out (the
// taken branch of a constant condition, a loop of one iteration, vector
// function regions), what provably never runs is no event, and anything
// else is a step `<op>#<region>`, innermost first.

func.func @constant_branches(%ub: memref<256xf16, 1>, %gm: memref<256xf16>,
                             %a: i32, %l: i64, %c: i1) {
  %c0 = arith.constant 0 : index
  %true = arith.constant true
  %false = arith.constant 0 : i32
  %cond = arith.trunci %false : i32 to i1
  scf.if %true {
    // expected-remark @+1 {{event 0: core 0, pipe 5, access 0:w, path none}}
    orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  } else {
    orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  }
  // A false condition read through a cast: only the else region runs.
  scf.if %cond {
    orvvec.sync_pipe v
  } else {
    // expected-remark @+1 {{event 1: core 0, sync, path none}}
    orvvec.sync_pipe v
  }
  scf.if %c {
    // expected-remark @+1 {{event 2: core 0, sync, path scf.if#0}}
    orvvec.sync_pipe v
  } else {
    // expected-remark @+1 {{event 3: core 1, sync, path scf.if#1}}
    orvcube.sync_pipe m
  }
  return
}

// -----

func.func @loops(%ub: memref<256xf16, 1>, %gm: memref<256xf16>, %a: i32,
                 %l: i64, %n: index, %big: i64) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c3 = arith.constant 3 : index
  %c5 = arith.constant 5 : index
  %cm1 = arith.constant -1 : index
  scf.for %i = %c0 to %c1 step %c1 {
    // expected-remark @+1 {{event 0: core 0, pipe 5, access 0:w, path none}}
    orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  }
  scf.for %i = %c0 to %c0 step %c1 {
    orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  }
  scf.for %i = %c5 to %c3 step %c1 {
    orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
  }
  // Three iterations: the loop decides how often.
  scf.for %i = %c0 to %c5 step %c3 {
    // expected-remark @+1 {{event 1: core 0, sync, path scf.for#0}}
    orvvec.sync_pipe v
  }
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @+1 {{event 2: core 0, pipe 5, access 0:w, path scf.for#0}}
    orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>
    orvvec.vf(%ub, %c0 : memref<256xf16, 1>, index) {
    ^bb0(%b: memref<256xf16, 1>, %o: index):
      // expected-remark @+1 {{event 3: core 0, pipe 2, access 0:r, path scf.for#0}}
      %v = orvvec.loadalign %b[%o] : memref<256xf16, 1>, index -> <f16>
    }
    // A loop of one iteration inside one of unknown trip count.
    scf.for %j = %c0 to %c1 step %c1 {
      // expected-remark @+1 {{event 4: core 0, sync, path scf.for#0}}
      orvvec.sync_pipe mte2
    }
  }
  // Steps that are not positive give no trip count.
  scf.for %i = %c0 to %c1 step %c0 {
    // expected-remark @+1 {{event 5: core 0, sync, path scf.for#0}}
    orvvec.sync_pipe v
  }
  scf.for %i = %c0 to %c1 step %cm1 {
    // expected-remark @+1 {{event 6: core 0, sync, path scf.for#0}}
    orvvec.sync_pipe v
  }
  return
}

// -----

// A trip count beyond the signed 64-bit range is unknown; the largest one
// that fits is just large.
func.func @huge_trip_counts() {
  %min = arith.constant -9223372036854775808 : i64
  %max = arith.constant 9223372036854775807 : i64
  %zero = arith.constant 0 : i64
  %one = arith.constant 1 : i64
  %two = arith.constant 2 : i64
  scf.for %i = %min to %max step %one : i64 {
    // expected-remark @+1 {{event 0: core 0, sync, path scf.for#0}}
    orvvec.sync_pipe v
  }
  scf.for %i = %min to %max step %two : i64 {
    // expected-remark @+1 {{event 1: core 0, sync, path scf.for#0}}
    orvvec.sync_pipe v
  }
  // A distance of 2^64 - 1 in steps of 2^63 - 1: three iterations.
  scf.for %i = %min to %max step %max : i64 {
    // expected-remark @+1 {{event 2: core 0, sync, path scf.for#0}}
    orvvec.sync_pipe v
  }
  scf.for %i = %zero to %max step %max : i64 {
    // expected-remark @+1 {{event 3: core 0, sync, path none}}
    orvvec.sync_pipe v
  }
  return
}

// -----

// Other region operations are steps with their region index; paths list
// the innermost step first.
func.func @nesting(%c: i1, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    scf.if %c {
      // expected-remark @+1 {{event 0: core 1, sync, path scf.if#0 scf.for#0}}
      orvcube.sync_pipe fixpipe
    }
  }
  scf.while : () -> () {
    // expected-remark @+1 {{event 1: core 0, sync, path scf.while#0}}
    orvvec.sync_all
    scf.condition(%c)
  } do {
    // expected-remark @+1 {{event 2: core 0, sync, path scf.while#1}}
    orvvec.sync_all
    scf.yield
  }
  return
}

// -----

// The synchronization instructions of both cores are events, notify/wait
// pairs and barriers included; other instructions without local memory
// effects are not.
func.func @synchronization(%id: i64) {
  // expected-remark @+1 {{event 0: core 1, sync, path none}}
  orvcube.sync_pipe m
  // expected-remark @+1 {{event 1: core 0, sync, path none}}
  orvvec.sync_pipe v
  // expected-remark @+1 {{event 2: core 0, sync, path none}}
  "orvvec.sync_notify"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}> : () -> ()
  // expected-remark @+1 {{event 3: core 0, sync, path none}}
  "orvvec.sync_wait"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 0 : i32}> : () -> ()
  // expected-remark @+1 {{event 4: core 1, sync, path none}}
  "orvcube.sync_notify"() <{src_pipe = 4 : i32, dst_pipe = 3 : i32, event_id = 1 : i32}> : () -> ()
  // expected-remark @+1 {{event 5: core 1, sync, path none}}
  "orvcube.sync_wait"() <{src_pipe = 4 : i32, dst_pipe = 3 : i32, event_id = 1 : i32}> : () -> ()
  // expected-remark @+1 {{event 6: core 0, sync, path none}}
  orvvec.get_buf mte2, %id, 1
  // expected-remark @+1 {{event 7: core 0, sync, path none}}
  orvvec.release_buf mte2, %id, 1
  // expected-remark @+1 {{event 8: core 1, sync, path none}}
  orvcube.get_buf mte1, %id, 0
  // expected-remark @+1 {{event 9: core 1, sync, path none}}
  orvcube.release_buf mte1, %id, 0
  // expected-remark @+1 {{event 10: core 0, sync, path none}}
  orvvec.sync_all
  // expected-remark @+1 {{event 11: core 1, sync, path none}}
  orvcube.sync_all
  // expected-remark @+1 {{event 12: core 0, sync, path none}}
  orvvec.mem_bar vv_all
  // expected-remark @+1 {{event 13: core 0, sync, path none}}
  orvvec.sync_intra_arrive all, %id
  // expected-remark @+1 {{event 14: core 0, sync, path none}}
  orvvec.sync_intra_wait s, %id
  // expected-remark @+1 {{event 15: core 0, sync, path none}}
  orvvec.sync_block_arrive mte3, %id
  // expected-remark @+1 {{event 16: core 0, sync, path none}}
  orvvec.sync_block_wait mte3, %id
  // expected-remark @+1 {{event 17: core 1, sync, path none}}
  orvcube.sync_intra_arrive fixpipe, %id
  // expected-remark @+1 {{event 18: core 1, sync, path none}}
  orvcube.sync_intra_wait mte1, %id
  // expected-remark @+1 {{event 19: core 1, sync, path none}}
  orvcube.sync_block_arrive fixpipe, %id
  // expected-remark @+1 {{event 20: core 1, sync, path none}}
  orvcube.sync_block_wait mte1, %id
  orvcube.init
  return
}
