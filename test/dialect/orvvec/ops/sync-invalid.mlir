// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Pipe rules.

func.func @intra_sync_on_mte1(%id: i64) {
  // expected-error @+1 {{'orvvec.sync_intra_arrive' op invalid pipe for vector intra sync: expected S, V, MTE2, MTE3, or ALL}}
  orvvec.sync_intra_arrive mte1, %id
  return
}

// -----

func.func @intra_wait_above_all(%id: i64) {
  // expected-error @+1 {{invalid pipe for vector intra sync: expected S, V, MTE2, MTE3, or ALL}}
  orvvec.sync_intra_wait fixpipe, %id
  return
}

// -----

func.func @sync_pipe_on_s() {
  // expected-error @+1 {{'orvvec.sync_pipe' op invalid pipe for vector core: expected V, MTE2, MTE3, or ALL}}
  orvvec.sync_pipe s
  return
}

// -----

func.func @get_buf_on_all(%i: i64) {
  // expected-error @+1 {{'orvvec.get_buf' op invalid pipe for vector Buffer mutex: expected S, V, MTE2, or MTE3}}
  orvvec.get_buf all, %i, 0
  return
}

// -----

func.func @release_buf_on_p_null(%i: i64) {
  // expected-error @+1 {{'orvvec.release_buf' op invalid pipe for vector Buffer mutex: expected S, V, MTE2, or MTE3}}
  orvvec.release_buf p_null, %i, 0
  return
}

// -----

// Keywords.

func.func @buffer_pipe_quoted(%i: i64) {
  // expected-error @+1 {{expected valid keyword}}
  orvvec.get_buf "v", %i, 0
  return
}

// -----

func.func @buffer_pipe_unknown(%i: i64) {
  // expected-error @+1 {{unknown pipe: foo}}
  orvvec.get_buf foo, %i, 0
  return
}

// -----

func.func @pipe_unknown_keyword() {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'pipe' [p_null, s, v, m, mte1, mte2, mte3, mte4, mte5, v2, all, fixpipe, vld, vst, ld, st, ld_st, vexe, aiv_mte2, aic_mte3, aic_mte1]}}
  orvvec.sync_pipe foo
  return
}

// -----

func.func @pipe_unknown_string() {
  // expected-error @+1 {{invalid pipe attribute specification: "foo"}}
  orvvec.sync_pipe "foo"
  return
}

// -----

func.func @barrier_mode_unknown() {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'mode' [vst_vld, vld_vst, vv_all]}}
  orvvec.mem_bar all
  return
}

// -----

// Generated checks: presence in name order, then constraints in declaration
// order.

func.func @event_missing_everything() {
  // expected-error @+1 {{requires attribute 'dst_pipe'}}
  "orvvec.sync_notify"() <{}> : () -> ()
  return
}

// -----

func.func @event_constraints_in_declaration_order() {
  // expected-error @+1 {{attribute 'src_pipe' failed to satisfy constraint: 32-bit signless integer attribute}}
  "orvvec.sync_wait"() <{dst_pipe = 1 : i64, event_id = 1 : i64, src_pipe = 1 : i64}> : () -> ()
  return
}

// -----

func.func @buffer_missing_mode(%i: i64) {
  // expected-error @+1 {{requires attribute 'mode'}}
  "orvvec.get_buf"(%i) <{}> : (i64) -> ()
  return
}

// -----

// An enumeration value out of range is refused when it is stored.
func.func @buffer_pipe_out_of_range(%i: i64) {
  // expected-error @+1 {{Invalid attribute `pipe` in property conversion: 21 : i32}}
  "orvvec.get_buf"(%i) <{mode = 0 : i32, pipe = 21 : i32}> : (i64) -> ()
  return
}

// -----

func.func @buffer_mode_i64(%i: i64) {
  // expected-error @+1 {{attribute 'mode' failed to satisfy constraint: 32-bit signless integer attribute}}
  "orvvec.get_buf"(%i) <{mode = 0 : i64, pipe = 2 : i32}> : (i64) -> ()
  return
}

// -----

func.func @block_mode_i64(%i: i64) {
  // expected-error @+1 {{'orvvec.sync_block_wait' op attribute 'mode' failed to satisfy constraint: 32-bit signless integer attribute}}
  orvvec.sync_block_wait v, %i {mode = 1 : i64}
  return
}

// -----

func.func @barrier_mode_out_of_range() {
  // expected-error @+1 {{Invalid attribute `mode` in property conversion: 3 : i32}}
  "orvvec.mem_bar"() <{mode = 3 : i32}> : () -> ()
  return
}

// -----

func.func @sync_id_i32(%i: i32) {
  // expected-error @+1 {{operand #0 must be 64-bit signless integer, but got 'i32'}}
  "orvvec.sync_intra_arrive"(%i) <{pipe = 2 : i32}> : (i32) -> ()
  return
}

// -----

func.func @sync_in_vf() {
  orvvec.vf {
    // expected-error @+1 {{op 'orvvec.sync_pipe' is not allowed inside orvvec.vf}}
    orvvec.sync_pipe v
  }
  return
}
