// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Parsing: the kinds of the written types; the rest is left to verification.

func.func @lane_id_i64() {
  // expected-error @+1 {{'orvsimt.lane_id' op result #0 must be 32-bit signless integer, but got 'i64'}}
  %r = orvsimt.lane_id : i64
  return
}

// -----

func.func @thread_idx_float() {
  // expected-error @+1 {{invalid kind of type specified}}
  %r = orvsimt.thread_idx : f32
  return
}

// -----

func.func @warp_size_custom() {
  // expected-error @+1 {{has no custom assembly form}}
  %w = orvsimt.warp_size : i32
  return
}

// -----

func.func @ballot_i1(%p: i1) {
  // The result is i32 without being written; the operand fails.
  // expected-error @+1 {{'orvsimt.ballot' op operand #0 must be 32-bit signless integer, but got 'i1'}}
  %r = orvsimt.ballot %p : i1
  return
}

// -----

func.func @vote_generic_result(%p: i32) {
  // expected-error @+1 {{'orvsimt.any' op result #0 must be 32-bit signless integer, but got 'i64'}}
  %r = "orvsimt.any"(%p) : (i32) -> i64
  return
}

// -----

func.func @shfl_lane_i64(%v: f32, %m: i64, %w: i32) {
  // expected-error @+1 {{'orvsimt.shfl' op operand #1 must be 32-bit signless integer, but got 'i64'}}
  %r = "orvsimt.shfl"(%v, %m, %w) : (f32, i64, i32) -> f32
  return
}

// -----

func.func @shfl_result_type(%v: f32, %m: i32) {
  // expected-error @+1 {{'orvsimt.shfl_up' op failed to verify that all of {value, result} have same type}}
  %r = "orvsimt.shfl_up"(%v, %m, %m) : (f32, i32, i32) -> f16
  return
}

// -----

// The operand count is checked before any type.
func.func @shfl_two_operands(%v: i64, %m: i64) {
  // expected-error @+1 {{'orvsimt.shfl_xor' op expected 3 operands, but found 2}}
  %r = "orvsimt.shfl_xor"(%v, %m) : (i64, i64) -> f32
  return
}

// -----

func.func @reduce_i64(%x: i64) {
  // expected-error @+1 {{'orvsimt.reduce_add' op operand #0 must be 32-bit signless integer or 16-bit float or 32-bit float, but got 'i64'}}
  %r = orvsimt.reduce_add %x : i64
  return
}

// -----

func.func @reduce_bf16(%x: bf16) {
  // expected-error @+1 {{'orvsimt.reduce_max' op operand #0 must be 32-bit signless integer or 16-bit float or 32-bit float, but got 'bf16'}}
  %r = orvsimt.reduce_max %x : bf16
  return
}

// -----

func.func @reduce_f64(%x: f64) {
  // expected-error @+1 {{'orvsimt.reduce_min' op operand #0 must be 32-bit signless integer or 16-bit float or 32-bit float, but got 'f64'}}
  %r = orvsimt.reduce_min %x : f64
  return
}

// -----

func.func @reduce_result_type(%x: f32) {
  // expected-error @+1 {{'orvsimt.reduce_add' op failed to verify that all of {input, result} have same type}}
  %r = "orvsimt.reduce_add"(%x) : (f32) -> f16
  return
}

// -----

func.func @syncthreads_result() {
  // expected-error @+1 {{'orvsimt.syncthreads' op requires zero results}}
  %r = "orvsimt.syncthreads"() : () -> i32
  return
}

// -----

func.func @nop_properties() {
  // expected-error @+1 {{this operation does not support properties}}
  "orvsimt.nop"() <{x = 1 : i32}> : () -> ()
  return
}
