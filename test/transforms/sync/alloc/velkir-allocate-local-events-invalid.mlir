// RUN: velkir-opt %s --split-input-file --verify-diagnostics --velkir-allocate-local-events

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// Buffer IDs already allocated: the resource is a constant.
func.func @numbered() attributes {velkir.device} {
  %r = arith.constant 3 : i64
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  // expected-error @+1 {{allocate local completion events before physical Buffer IDs}}
  velkir.buffer_read_completion %r : i64
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @two_guards(%t: !ub) attributes {velkir.device} {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  // expected-error @+1 {{invalid pending MTE3 Buffer guard}}
  velkir.buffer_read_completion %r : i64
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @guard_on_mte2(%t: !ub) attributes {velkir.device} {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte2, %r, 0 {velkir.buffer.pending_read_guard}
  // expected-error @+1 {{invalid pending MTE3 Buffer guard}}
  velkir.buffer_read_completion %r : i64
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @endpoint_after(%t: !ub) attributes {velkir.device} {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  // expected-error @+1 {{invalid pending readonly Buffer endpoints}}
  velkir.buffer_read_completion %r : i64
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  return
}

// -----

!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @unbalanced(%t: !ub) attributes {velkir.device} {
  %r = velkir.buffer_resource %t : !ub
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.get_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf v, %r, 0 {velkir.buffer.pending_read}
  orvvec.release_buf mte3, %r, 0 {velkir.buffer.pending_read_guard}
  // expected-error @+1 {{incomplete pending Buffer read completion}}
  velkir.buffer_read_completion %r : i64
  return
}

// -----

// The fingerprint gate comes first; a marked function with a current
// fingerprint reaches the coverage proof, which is refused for now.
func.func @stale() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "0"} {
  // expected-error @-1 {{Buffer synchronization coverage is missing or stale after an IR change; rerun analysis from pre-synchronization IR before target lowering}}
  return
}
