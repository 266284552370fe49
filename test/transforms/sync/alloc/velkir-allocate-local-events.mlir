// RUN: velkir-opt %s --split-input-file --velkir-allocate-local-events --mlir-print-op-generic | FileCheck %s

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A device kernel launched only from host code, already using event 3 from
// V to MTE3: its completions take the events 0, 1, 2, 4 and 5 in order; the
// sixth finds none, loses its markers and its completion and keeps its
// locks. Each event is a notify and a wait in place of the completion, the
// guard right after the wait, the endpoints gone.

// CHECK-LABEL: sym_name = "kernel"
// CHECK: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 3 : i32, src_pipe = 2 : i32}> : () -> ()
// CHECK: %[[R0:.*]] = "velkir.buffer_resource"
// CHECK-NEXT: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 0 : i32, src_pipe = 2 : i32}> {velkir.buffer.read_completion} : () -> ()
// CHECK-NEXT: "orvvec.sync_wait"() <{dst_pipe = 6 : i32, event_id = 0 : i32, src_pipe = 2 : i32}> {velkir.buffer.read_completion} : () -> ()
// CHECK-NEXT: "orvvec.release_buf"(%[[R0]]) <{mode = 0 : i32, pipe = 6 : i32}> : (i64) -> ()
// CHECK-NEXT: "velkir.buffer_resource"
// CHECK-NEXT: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 1 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.sync_wait"() <{dst_pipe = 6 : i32, event_id = 1 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.release_buf"
// CHECK-NEXT: "velkir.buffer_resource"
// CHECK-NEXT: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 2 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.sync_wait"() <{dst_pipe = 6 : i32, event_id = 2 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.release_buf"
// CHECK-NEXT: "velkir.buffer_resource"
// CHECK-NEXT: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 4 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.sync_wait"() <{dst_pipe = 6 : i32, event_id = 4 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.release_buf"
// CHECK-NEXT: "velkir.buffer_resource"
// CHECK-NEXT: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 5 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.sync_wait"() <{dst_pipe = 6 : i32, event_id = 5 : i32, src_pipe = 2 : i32}>
// CHECK-NEXT: "orvvec.release_buf"
// CHECK-NEXT: %[[R5:.*]] = "velkir.buffer_resource"
// CHECK-NEXT: "orvvec.get_buf"(%[[R5]]) <{mode = 0 : i32, pipe = 2 : i32}> : (i64) -> ()
// CHECK-NEXT: "orvvec.release_buf"(%[[R5]]) <{mode = 0 : i32, pipe = 2 : i32}> : (i64) -> ()
// CHECK-NEXT: "orvvec.release_buf"(%[[R5]]) <{mode = 0 : i32, pipe = 6 : i32}> : (i64) -> ()
// CHECK-NEXT: "func.return"
// CHECK-NOT: velkir.buffer.pending_read
// CHECK-LABEL: sym_name = "host"
func.func @kernel(%t0: !ub, %t1: !ub, %t2: !ub, %t3: !ub, %t4: !ub, %t5: !ub) attributes {velkir.device} {
  "orvvec.sync_notify"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 3 : i32}> : () -> ()
  %r0 = velkir.buffer_resource %t0 : !ub
  orvvec.get_buf v, %r0, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r0, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r0, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r0 : i64
  %r1 = velkir.buffer_resource %t1 : !ub
  orvvec.get_buf v, %r1, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r1, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r1, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r1 : i64
  %r2 = velkir.buffer_resource %t2 : !ub
  orvvec.get_buf v, %r2, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r2, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r2, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r2 : i64
  %r3 = velkir.buffer_resource %t3 : !ub
  orvvec.get_buf v, %r3, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r3, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r3, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r3 : i64
  %r4 = velkir.buffer_resource %t4 : !ub
  orvvec.get_buf v, %r4, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r4, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r4, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r4 : i64
  %r5 = velkir.buffer_resource %t5 : !ub
  orvvec.get_buf v, %r5, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r5, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r5, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r5 : i64
  return
}
func.func @host(%n: i64, %t0: !ub, %t1: !ub, %t2: !ub, %t3: !ub, %t4: !ub, %t5: !ub) attributes {velkir.host} {
  velkir.kernel_launch @kernel(%n) [%t0, %t1, %t2, %t3, %t4, %t5] : !ub, !ub, !ub, !ub, !ub, !ub
  return
}

// -----

// Events are handed out only where every user of the kernel is visible: a
// function without velkir.device, a device kernel launched from a function
// that is not host code, and a kernel with a call get none, whatever their
// own events. Their completions lose the markers; the locks stay.
// An existing event with an ID above 7 on the pair blocks all six; one with
// ID 6 blocks none.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "plain"
// CHECK-NOT: read_completion
// CHECK: "orvvec.get_buf"(%{{.*}}) <{mode = 0 : i32, pipe = 2 : i32}> : (i64) -> ()
// CHECK-NEXT: "orvvec.release_buf"(%{{.*}}) <{mode = 0 : i32, pipe = 2 : i32}> : (i64) -> ()
// CHECK-NEXT: "orvvec.release_buf"(%{{.*}}) <{mode = 0 : i32, pipe = 6 : i32}> : (i64) -> ()
// CHECK-NEXT: "func.return"
func.func @plain(%t: !ub) {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r : i64
  return
}

// CHECK-LABEL: sym_name = "from_device"
// CHECK-NOT: read_completion
// CHECK: "func.return"
func.func @from_device(%t: !ub) attributes {velkir.device} {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r : i64
  return
}
func.func @launcher(%n: i64, %t: !ub) {
  velkir.kernel_launch @from_device(%n) [%t] : !ub
  return
}

// CHECK-LABEL: sym_name = "with_call"
// CHECK-NOT: read_completion
// CHECK: "func.return"
func.func @with_call(%t: !ub) attributes {velkir.device} {
  func.call @plain(%t) : (!ub) -> ()
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r : i64
  return
}

// CHECK-LABEL: sym_name = "event_nine"
// CHECK-NOT: read_completion
// CHECK: "func.return"
func.func @event_nine(%t: !ub) attributes {velkir.device} {
  "orvvec.sync_wait"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 9 : i32}> : () -> ()
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r : i64
  return
}

// CHECK-LABEL: sym_name = "event_six"
// CHECK: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 0 : i32, src_pipe = 2 : i32}> {velkir.buffer.read_completion}
func.func @event_six(%t: !ub) attributes {velkir.device} {
  "orvvec.sync_wait"() <{src_pipe = 2 : i32, dst_pipe = 6 : i32, event_id = 6 : i32}> : () -> ()
  // Other pipe pairs take nothing either.
  "orvvec.sync_wait"() <{src_pipe = 2 : i32, dst_pipe = 5 : i32, event_id = 0 : i32}> : () -> ()
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r : i64
  return
}

// -----

// A device kernel nothing launches has no unseen users: it gets events.

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: sym_name = "unlaunched"
// CHECK: "orvvec.sync_notify"() <{dst_pipe = 6 : i32, event_id = 0 : i32, src_pipe = 2 : i32}> {velkir.buffer.read_completion}
func.func @unlaunched(%t: !ub) attributes {velkir.device} {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  velkir.buffer_read_completion %r : i64
  return
}
