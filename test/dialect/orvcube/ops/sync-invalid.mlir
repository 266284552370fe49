// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Pipe rules: the cube core (M, MTE1, MTE2, MTE3, FIXPIPE, ALL) and cube
// intra-block synchronization (the same and S).

func.func @sync_pipe_scalar() {
  // expected-error @+1 {{'orvcube.sync_pipe' op invalid pipe for cube core: expected M, MTE1, MTE2, MTE3, FIXPIPE, or ALL}}
  orvcube.sync_pipe s
  return
}

// -----

func.func @get_buf_vector_pipe(%id: i64) {
  // expected-error @+1 {{'orvcube.get_buf' op invalid pipe for cube core}}
  orvcube.get_buf v, %id, 0
  return
}

// -----

func.func @release_buf_mte4(%id: i64) {
  // expected-error @+1 {{'orvcube.release_buf' op invalid pipe for cube core}}
  orvcube.release_buf mte4, %id, 0
  return
}

// -----

func.func @intra_arrive_vector_pipe(%id: i64) {
  // expected-error @+1 {{'orvcube.sync_intra_arrive' op invalid pipe for cube intra sync: expected S, M, MTE1, MTE2, MTE3, FIXPIPE, or ALL}}
  orvcube.sync_intra_arrive v, %id
  return
}

// -----

func.func @intra_wait_vector_side_pipe(%id: i64) {
  // expected-error @+1 {{invalid pipe for cube intra sync}}
  orvcube.sync_intra_wait vld, %id
  return
}

// -----

// Forms and properties.

func.func @sync_pipe_unknown_keyword() {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'pipe' [p_null, s, v, m, mte1, mte2, mte3, mte4, mte5, v2, all, fixpipe, vld, vst, ld, st, ld_st, vexe, aiv_mte2, aic_mte3, aic_mte1]}}
  orvcube.sync_pipe foo
  return
}

// -----

func.func @sync_pipe_unknown_string() {
  // expected-error @+1 {{invalid pipe attribute specification: "foo"}}
  orvcube.sync_pipe "foo"
  return
}

// -----

func.func @sync_pipe_empty_string() {
  // expected-error @+1 {{'orvcube.sync_pipe' op requires attribute 'pipe'}}
  orvcube.sync_pipe ""
  return
}

// -----

func.func @sync_pipe_out_of_range() {
  // expected-error @+1 {{Invalid attribute `pipe` in property conversion: 99 : i32}}
  "orvcube.sync_pipe"() <{pipe = 99 : i32}> : () -> ()
  return
}

// -----

func.func @get_buf_unknown_pipe(%id: i64) {
  // expected-error @+1 {{unknown pipe: foo}}
  orvcube.get_buf foo, %id, 0
  return
}

// -----

func.func @get_buf_quoted_pipe(%id: i64) {
  // expected-error @+1 {{expected valid keyword}}
  orvcube.get_buf "mte2", %id, 0
  return
}

// -----

func.func @get_buf_string_mode(%id: i64) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  orvcube.get_buf mte2, %id, "x"
  return
}

// -----

func.func @get_buf_index_operand(%id: index) {
  // expected-note @-1 {{prior use here}}
  // expected-error @+1 {{expects different type than prior uses: 'i64' vs 'index'}}
  orvcube.get_buf mte2, %id, 0
  return
}

// -----

func.func @get_buf_mode_required(%id: i64) {
  // expected-error @+1 {{'orvcube.get_buf' op requires attribute 'mode'}}
  "orvcube.get_buf"(%id) <{pipe = 5 : i32}> : (i64) -> ()
  return
}

// -----

func.func @block_arrive_mode_i64(%id: i64) {
  // expected-error @+1 {{'orvcube.sync_block_arrive' op attribute 'mode' failed to satisfy constraint: 32-bit signless integer attribute}}
  orvcube.sync_block_arrive mte2, %id {mode = 2 : i64}
  return
}

// -----

func.func @sync_notify_empty() {
  // expected-error @+1 {{'orvcube.sync_notify' op requires attribute 'dst_pipe'}}
  orvcube.sync_notify
  return
}

// -----

func.func @sync_wait_event_missing() {
  // expected-error @+1 {{'orvcube.sync_wait' op requires attribute 'event_id'}}
  orvcube.sync_wait {dst_pipe = 3 : i32, src_pipe = 5 : i32}
  return
}

// -----

func.func @sync_wait_src_pipe_i64() {
  // expected-error @+1 {{'orvcube.sync_wait' op attribute 'src_pipe' failed to satisfy constraint: 32-bit signless integer attribute}}
  orvcube.sync_wait {dst_pipe = 3 : i32, event_id = 0 : i32, src_pipe = 5 : i64}
  return
}

// -----

func.func @ssbuf_load_arrow(%ss: memref<256xi32, 9>, %i: index) {
  // expected-error @+1 {{expected '->'}}
  %l = orvcube.ssbuf_load %ss[%i] : memref<256xi32, 9> i32
  return
}

// -----

func.func @ssbuf_load_no_result(%ss: memref<256xi32, 9>, %i: index) {
  // expected-error @+1 {{'orvcube.ssbuf_load' op requires one result}}
  "orvcube.ssbuf_load"(%ss, %i) : (memref<256xi32, 9>, index) -> ()
  return
}

// -----

func.func @init_with_result() {
  // expected-error @+1 {{'orvcube.init' op requires zero results}}
  %r = "orvcube.init"() : () -> i32
  return
}
