// RUN: velkir-opt %s -split-input-file -test-velkir-sync-phases -verify-diagnostics -o /dev/null

// Two barriers of both forms; the operations of a barrier carry the phase before it.
// expected-remark @below {{barriers 2, resetting 2, loop none}}
func.func @two_barriers() {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  // expected-remark @below {{phase 0}}
  orvvec.sync_all {test.phase}
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  %k = arith.constant 5 : i64
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  // expected-remark @below {{phase 1}}
  orvvec.sync_all {test.phase}
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c3
  orvcube.sync_block_wait s, %c3
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvvec.sync_block_arrive mte3, %c1 {mode = 0 : i32}
  orvvec.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  // expected-remark @below {{phase 2}}
  orvvec.sync_all {test.phase}
  return
}

// -----

// f equal to g, a flag of 16, and an effect inside the sequence break the barrier; seven operations are never one.
// expected-remark @below {{barriers 0, resetting 0, loop none}}
func.func @no_barriers(%m: memref<i64>) {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c3
  orvcube.sync_block_wait s, %c3
  orvcube.sync_block_arrive fixpipe, %c7 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c7 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c3
  orvvec.sync_block_wait s, %c3
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c16
  orvvec.sync_block_wait s, %c16
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  memref.store %c0, %m[] : memref<i64>
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  return
}

// -----

// An orvvec arrive at the seventh place asks for the form of ten, which must be whole.
// expected-remark @below {{barriers 0, resetting 0, loop none}}
func.func @short_ten() {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvvec.sync_block_arrive mte3, %c1 {mode = 0 : i32}
  orvvec.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  return
}

// -----

// A boundary keeping the IDs stops the barrier before it from resetting; a second one asking for the reset wins.
// expected-remark @below {{barriers 2, resetting 1, loop none}}
func.func @boundaries() {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  velkir.resource_boundary {reset_sync_id = false}
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  velkir.resource_boundary {reset_sync_id = false}
  velkir.resource_boundary
  return
}

// -----

// A boundary between two barriers belongs to the one ending before it.
// expected-remark @below {{barriers 2, resetting 1, loop none}}
func.func @boundary_between() {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  %c3 = arith.constant 3 : i64
  %c7 = arith.constant 7 : i64
  %c16 = arith.constant 16 : i64
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  velkir.resource_boundary {reset_sync_id = false}
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  return
}

// -----

// One barrier of eight operations with flags 0, 1 and 2, an effect-free
// constant inside it.
// expected-remark @below {{barriers 1, resetting 1, loop none}}
func.func @one_barrier() {
  %c0 = arith.constant 0 : i64
  %c1 = arith.constant 1 : i64
  %c2 = arith.constant 2 : i64
  orvcube.sync_all
  orvvec.sync_all
  orvvec.sync_block_arrive mte3, %c0
  %k = arith.constant 9 : i64
  orvcube.sync_block_wait s, %c0
  orvcube.sync_block_arrive fixpipe, %c1 {mode = 0 : i32}
  orvcube.sync_block_wait s, %c1 {mode = 0 : i32}
  orvcube.sync_block_arrive mte3, %c2
  orvvec.sync_block_wait s, %c2
  return
}
