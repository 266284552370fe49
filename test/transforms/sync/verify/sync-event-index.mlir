// RUN: velkir-opt %s --test-velkir-coverage-prover=report=events --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Event numbers and loop ordinals (`--test-velkir-coverage-prover`, report
// `events`): a notify and a wait of one core kind, pipe pair and event share
// a number, the cube core's events are numbered apart, loops are numbered
// in post-order.

// expected-remark @below {{event bits 5}}
func.func @events(%n: index, %c: i1) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  // expected-remark @below {{event 0}}
  orvvec.sync_wait {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  // expected-remark @below {{event 0}}
  orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  // expected-remark @below {{event 1}}
  orvcube.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  // expected-remark @below {{loop 1}}
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{loop 0}}
    scf.while : () -> () {
      scf.condition(%c)
    } do {
      // expected-remark @below {{event 2}}
      orvvec.sync_notify {src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 1 : i32}
      scf.yield
    }
  }
  // expected-remark @below {{loop 2}}
  scf.for %i = %c0 to %n step %c1 {
    // expected-remark @below {{event 0}}
    orvvec.sync_notify {src_pipe = 5 : i32, dst_pipe = 2 : i32, event_id = 0 : i32}
  }
  return
}

// Attribute values are not verified: keys at the extremes of the 32-bit
// range are ordinary keys.
// expected-remark @below {{event bits 4}}
func.func @extreme_keys() {
  // expected-remark @below {{event 0}}
  orvvec.sync_notify {src_pipe = -1 : i32, dst_pipe = -1 : i32, event_id = -1 : i32}
  // expected-remark @below {{event 1}}
  orvcube.sync_wait {src_pipe = -2 : i32, dst_pipe = -2 : i32, event_id = -2 : i32}
  // expected-remark @below {{event 0}}
  orvvec.sync_wait {src_pipe = -1 : i32, dst_pipe = -1 : i32, event_id = -1 : i32}
  // expected-remark @below {{event 2}}
  orvcube.sync_notify {src_pipe = 0 : i32, dst_pipe = 0 : i32, event_id = 0 : i32}
  return
}

// expected-remark @below {{event bits 0}}
func.func @none() {
  return
}
