// RUN: velkir-opt %s -split-input-file -test-velkir-sync-phases -verify-diagnostics -o /dev/null

// A loop whose body ends with a barrier and holds every endpoint is phased.
// expected-remark @below {{barriers 0, resetting 0, loop phased}}
func.func @phased(%n: i64) {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  %neg = arith.constant -1 : i64
  scf.for %i = %c0 to %c16 step %c1 : i64 {
    orvvec.sync_intra_arrive mte2, %c0 {velkir.sync.role = "signal_ready"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %c0
    orvcube.sync_block_wait s, %c0
    orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
    orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %c2
    orvvec.sync_block_wait s, %c2
  }
  return
}

// -----

// A negative or non-constant lower bound, or a non-positive step, is never phased.
// expected-remark @below {{barriers 0, resetting 0, loop none}}
func.func @negative_lb(%n: i64) {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  %neg = arith.constant -1 : i64
  scf.for %i = %neg to %c16 step %c1 : i64 {
    orvvec.sync_intra_arrive mte2, %c0 {velkir.sync.role = "signal_ready"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %c0
    orvcube.sync_block_wait s, %c0
    orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
    orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %c2
    orvvec.sync_block_wait s, %c2
  }
  return
}

// -----

// expected-remark @below {{barriers 0, resetting 0, loop none}}
func.func @dynamic_lb(%n: i64) {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  %neg = arith.constant -1 : i64
  scf.for %i = %n to %c16 step %c1 : i64 {
    orvvec.sync_intra_arrive mte2, %c0 {velkir.sync.role = "signal_ready"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %c0
    orvcube.sync_block_wait s, %c0
    orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
    orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %c2
    orvvec.sync_block_wait s, %c2
  }
  return
}

// -----

// expected-remark @below {{barriers 0, resetting 0, loop none}}
func.func @zero_step(%n: i64) {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  %neg = arith.constant -1 : i64
  scf.for %i = %c0 to %c16 step %c0 : i64 {
    orvvec.sync_intra_arrive mte2, %c0 {velkir.sync.role = "signal_ready"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %c0
    orvcube.sync_block_wait s, %c0
    orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
    orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %c2
    orvvec.sync_block_wait s, %c2
  }
  return
}

// -----

// Nor is a loop nested directly in such a loop.
// expected-remark @below {{barriers 0, resetting 0, loop none}}
func.func @nested_in_negative(%n: i64) {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  %neg = arith.constant -1 : i64
  scf.for %j = %neg to %c16 step %c1 : i64 {
  scf.for %i = %c0 to %c16 step %c1 : i64 {
    orvvec.sync_intra_arrive mte2, %c0 {velkir.sync.role = "signal_ready"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %c0
    orvcube.sync_block_wait s, %c0
    orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
    orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %c2
    orvvec.sync_block_wait s, %c2
  }
  }
  return
}

// -----

// A well-formed loop holding only the phased loop keeps it phased.
// expected-remark @below {{barriers 0, resetting 0, loop phased}}
func.func @nested_phased(%n: i64) {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  %neg = arith.constant -1 : i64
  scf.for %j = %c0 to %c16 step %c1 : i64 {
  scf.for %i = %c0 to %c16 step %c1 : i64 {
    orvvec.sync_intra_arrive mte2, %c0 {velkir.sync.role = "signal_ready"}
    orvcube.sync_all
    orvvec.sync_all
    orvvec.sync_block_arrive mte3, %c0
    orvcube.sync_block_wait s, %c0
    orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
    orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
    orvcube.sync_block_arrive mte3, %c2
    orvvec.sync_block_wait s, %c2
  }
  }
  return
}

// -----

// Values computed from the block index are the same on every core; values
// computed from the sub-block index are not.
// expected-remark @below {{barriers 0, resetting 0, loop none}}
func.func @uniform(%arg: i64) {
  %b = velkir.get_block_idx
  %s = velkir.get_subblock_id
  // expected-remark @below {{uniform true}}
  %x = arith.addi %b, %arg {test.uniform} : i64
  // expected-remark @below {{uniform false}}
  %y = arith.addi %x, %s {test.uniform} : i64
  %c = arith.cmpi slt, %b, %arg : i64
  // expected-remark @below {{uniform true}}
  %z = scf.if %c -> i64 {
    scf.yield %x : i64
  } else {
    scf.yield %arg : i64
  } {test.uniform}
  // expected-remark @below {{uniform false}}
  %w = scf.if %c -> i64 {
    scf.yield %y : i64
  } else {
    scf.yield %arg : i64
  } {test.uniform}
  return
}
