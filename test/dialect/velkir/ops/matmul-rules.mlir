// RUN: velkir-opt %s -split-input-file -verify-diagnostics -o /dev/null

// The matmul rules: axes, ranks, the M extent shared by the accumulator and
// the left operand, the input and accumulator element types, and the bias
// with its backing storage in the bias table. Splits without an expected
// error must verify.

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @axis_out_of_range(%c: !c16, %a: !a16, %b: !b16) {
  // expected-error @+1 {{rhs_n_axis must be 0 or 1, got -1}}
  velkir.matmul %c, %a, %b {lhs_m_axis = 1 : i64, rhs_n_axis = -1 : i64} : !c16, !a16, !b16
  return
}

// -----

!c3 = !velkir.tensor<<l0c, f32>, <<(1, 16, 16)>, <(256, 16, 1)>>, <<(1, 16, 16)>, <(256, 16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @rank_three_accumulator(%c: !c3, %a: !a16, %b: !b16) {
  // expected-error @+1 {{only supports rank-2 or rank-4 matmul, got dst rank=3, lhs rank=2, rhs rank=2}}
  velkir.matmul %c, %a, %b : !c3, !a16, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a3264 = !velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @m_mismatch(%c: !c16, %a: !a3264, %b: !b) {
  // expected-error @+1 {{M dimension mismatch: dst[0]=16 vs lhs[0]=32 / lhs[1]=64}}
  velkir.matmul %c, %a, %b : !c16, !a3264, !b
  return
}

// -----

// A left operand consumed from a channel may still be narrowed by the
// layout inference, until the function has been through it.
!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a3264 = !velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @m_larger_from_a_channel(%c: !c16, %a: !a3264, %b: !b, %id: i64) {
  %ch = velkir.make_channel(%a, %a) : !a3264, !a3264 -> <!a3264, 2, same_core>
  %q = velkir.channel_consume %ch : <!a3264, 2, same_core> -> !a3264
  velkir.matmul %c, %q, %b : !c16, !a3264, !b
  // Also through a buffer handle over the slot.
  %p = velkir.make_buf %q, %id : !a3264
  velkir.matmul %c, %p, %b : !c16, !a3264, !b
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a3264 = !velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @m_larger_from_a_channel_after_layout_inference(%c: !c16, %a: !a3264, %b: !b) attributes {velkir.explicit_layout_resolved} {
  %ch = velkir.make_channel(%a, %a) : !a3264, !a3264 -> <!a3264, 2, same_core>
  %q = velkir.channel_consume %ch : <!a3264, 2, same_core> -> !a3264
  // expected-error @+1 {{M dimension mismatch: dst[0]=16 vs lhs[0]=32 / lhs[1]=64}}
  velkir.matmul %c, %q, %b : !c16, !a3264, !b
  return
}

// -----

// A left operand merged from several tensors may still be narrowed by the
// layout inference, until the function has been through it.
!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a3264 = !velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @m_larger_in_a_merge(%c: !c16, %a: !a3264, %a2: !a3264, %b: !b, %p: i1) {
  %s = arith.select %p, %a, %a2 : !a3264
  velkir.matmul %c, %s, %b : !c16, !a3264, !b
  %m = scf.if %p -> !a3264 {
    scf.yield %a : !a3264
  } else {
    scf.yield %a2 : !a3264
  }
  velkir.matmul %c, %m, %b : !c16, !a3264, !b
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a3264 = !velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @m_larger_in_a_merge_after_layout_inference(%c: !c16, %a: !a3264, %a2: !a3264, %b: !b, %p: i1) attributes {velkir.explicit_layout_resolved} {
  %s = arith.select %p, %a, %a2 : !a3264
  // expected-error @+1 {{M dimension mismatch: dst[0]=16 vs lhs[0]=32 / lhs[1]=64}}
  velkir.matmul %c, %s, %b : !c16, !a3264, !b
  return
}

// -----

// Either axis of lhs may hold M; a rank-4 accumulator skips the M rule.
!c32 = !velkir.tensor<<l0c, f32>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!c4 = !velkir.tensor<<l0c, f32>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, identity>
!a6432 = !velkir.tensor<<l0a, f16>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @m_in_either_axis(%c: !c32, %c4: !c4, %a: !a6432, %b: !b) {
  velkir.matmul %c, %a, %b : !c32, !a6432, !b
  velkir.matmul %c4, %a, %b : !c4, !a6432, !b
  return
}

// -----

// Accepted element types: mixed fp8, fp4 with or without a stated MX mode,
// 8-bit integers into f32 or i32.
!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ci = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a8 = !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b8 = !velkir.tensor<<l0b, f8E5M2>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!a4 = !velkir.tensor<<l0a, !velkir.fp4x2_e2m1>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!b4 = !velkir.tensor<<l0b, !velkir.fp4x2_e2m1>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
!ai = !velkir.tensor<<l0a, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!bi = !velkir.tensor<<l0b, i8>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
func.func @accepted_element_types(%c: !c16, %ci: !ci, %a8: !a8, %b8: !b8, %a4: !a4, %b4: !b4, %ai: !ai, %bi: !bi) {
  velkir.matmul %c, %a8, %b8 : !c16, !a8, !b8
  velkir.matmul %c, %a8, %b8 {mx_mode = true} : !c16, !a8, !b8
  velkir.matmul %c, %a4, %b4 : !c16, !a4, !b4
  velkir.matmul %c, %a4, %b4 {mx_mode = true} : !c16, !a4, !b4
  velkir.matmul %c, %ai, %bi : !c16, !ai, !bi
  velkir.matmul %ci, %ai, %bi : !ci, !ai, !bi
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a4 = !velkir.tensor<<l0a, !velkir.fp4x2_e2m1>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!b4 = !velkir.tensor<<l0b, !velkir.fp4x2_e2m1>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @fp4_without_mx_mode(%c: !c16, %a: !a4, %b: !b4) {
  // expected-error @+1 {{fp4 matmul requires mx_mode=true; the hardware has no unscaled fp4 mmad overload, so both inputs must be loaded with an fp8_e8m0 mx_scale binding}}
  velkir.matmul %c, %a, %b {mx_mode = false} : !c16, !a4, !b4
  return
}

// -----

// MX mode is checked before the fp4 pairing.
!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a4 = !velkir.tensor<<l0a, !velkir.fp4x2_e2m1>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @mx_mode_with_f16(%c: !c16, %a: !a4, %b: !b16) {
  // expected-error @+1 {{mx_mode=true requires fp8 or fp4 lhs/rhs dtypes; got lhs=!velkir.fp4x2_e2m1, rhs=f16}}
  velkir.matmul %c, %a, %b {mx_mode = true} : !c16, !a4, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a4 = !velkir.tensor<<l0a, !velkir.fp4x2_e2m1>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @fp4_with_f16(%c: !c16, %a: !a4, %b: !b16) {
  // expected-error @+1 {{fp4 matmul requires both operands to be fp4; got lhs=!velkir.fp4x2_e2m1, rhs=f16}}
  velkir.matmul %c, %a, %b : !c16, !a4, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bb = !velkir.tensor<<l0b, bf16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @input_types_differ(%c: !c16, %a: !a16, %b: !bb) {
  // expected-error @+1 {{lhs/rhs dtype mismatch: lhs=f16, rhs=bf16}}
  velkir.matmul %c, %a, %b : !c16, !a16, !bb
  return
}

// -----

!ci = !velkir.tensor<<l0c, i32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @f16_into_i32(%c: !ci, %a: !a16, %b: !b16) {
  // expected-error @+1 {{hardware matmul output supports fp32 (any input) or int32 (int8 input) only; for other output dtypes, matmul to fp32/int32 dst then use velkir.mem_copy with copyengine for on-the-fly conversion}}
  velkir.matmul %c, %a, %b : !ci, !a16, !b16
  return
}

// -----

// A longer bias is allowed; init=false with a run-time init flag keeps it.
!c48 = !velkir.tensor<<l0c, f32>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b48 = !velkir.tensor<<l0b, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!bt64 = !velkir.tensor<<bias, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @bias_accepted(%c: !c48, %a: !a16, %b: !b48, %bt: !bt64, %i: i1) {
  velkir.matmul %c, %a, %b bias(%bt : !bt64) : !c48, !a16, !b48
  velkir.matmul %c, %a, %b bias(%bt : !bt64) init_value(%i) {init = false} : !c48, !a16, !b48
  return
}

// -----

!c48 = !velkir.tensor<<l0c, f32>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b48 = !velkir.tensor<<l0b, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!bt32 = !velkir.tensor<<bias, f32>, <<(32)>, <(1)>>, <<(32)>, <(1)>>, identity>
func.func @bias_too_short(%c: !c48, %a: !a16, %b: !b48, %bt: !bt32) {
  // expected-error @+1 {{bias length mismatch: bias[0]=32 vs dst N=48 (the bias must cover the N this matmul computes; a longer bias is allowed, a shorter one would read values no write landed)}}
  velkir.matmul %c, %a, %b bias(%bt : !bt32) : !c48, !a16, !b48
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1b = !velkir.tensor<<l1, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
func.func @bias_outside_the_bias_table(%c: !c16, %a: !a16, %b: !b16, %bt: !l1b) {
  // expected-error @+1 {{bias must reside in MemLoc.BIAS}}
  velkir.matmul %c, %a, %b bias(%bt : !l1b) : !c16, !a16, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
func.func @bias_discarded(%c: !c16, %a: !a16, %b: !b16, %bt: !bt) {
  // expected-error @+1 {{bias requires initialization; init=false would discard it}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) {init = false} : !c16, !a16, !b16
  return
}

// -----

!c4 = !velkir.tensor<<l0c, f32>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
func.func @bias_with_rank_four_accumulator(%c: !c4, %a: !a16, %b: !b16, %bt: !bt) {
  // expected-error @+1 {{bias matmul requires a logical rank-2 destination}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) : !c4, !a16, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt2 = !velkir.tensor<<bias, f32>, <<(1, 16)>, <(16, 1)>>, <<(1, 16)>, <(16, 1)>>, identity>
func.func @bias_of_rank_two(%c: !c16, %a: !a16, %b: !b16, %bt: !bt2) {
  // expected-error @+1 {{bias must have logical rank 1, got rank 2}}
  velkir.matmul %c, %a, %b bias(%bt : !bt2) : !c16, !a16, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bth = !velkir.tensor<<bias, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
func.func @bias_of_f16(%c: !c16, %a: !a16, %b: !b16, %bt: !bth) {
  // expected-error @+1 {{bias dtype must equal accumulator dtype f32, got f16}}
  velkir.matmul %c, %a, %b bias(%bt : !bth) : !c16, !a16, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(1040)>, <(1)>>, <<(1040)>, <(1)>>, identity>
func.func @bias_beyond_the_table(%c: !c16, %a: !a16, %b: !b16, %bt: !bt) {
  // expected-error @+1 {{bias physical storage exceeds the 4096-byte BT capacity}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) : !c16, !a16, !b16
  return
}

// -----

!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b16 = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(24)>, <(1)>>, <<(24)>, <(1)>>, identity>
func.func @bias_unaligned(%c: !c16, %a: !a16, %b: !b16, %bt: !bt) {
  // expected-error @+1 {{bias physical storage must be 64-byte aligned, got 96 bytes}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) : !c16, !a16, !b16
  return
}

// -----

// A dynamic N is bounded by the accumulator's storage (64), rounded to 16.
!dd = !velkir.tensor<<l0c, f32>, <<(16, -1)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!a16 = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(-1)>, <(1)>>, <<(32)>, <(1)>>, identity>
func.func @bias_short_of_the_n_capacity(%c: !dd, %a: !a16, %b: !b, %bt: !bt) {
  // expected-error @+1 {{bias backing storage must cover the MMAD N capacity of 64 elements, got 32}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) : !dd, !a16, !b
  return
}

// -----

// Rounding a huge N capacity up to 16 does not wrap around.
!dd = !velkir.tensor<<l0c, f32>, <<(1, -1)>, <(9223372036854775807, 1)>>, <<(1, 9223372036854775807)>, <(9223372036854775807, 1)>>, identity>
!a = !velkir.tensor<<l0a, f16>, <<(1, 16)>, <(16, 1)>>, <<(1, 16)>, <(16, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 64)>, <(64, 1)>>, <<(16, 64)>, <(64, 1)>>, identity>
!bt = !velkir.tensor<<bias, f32>, <<(-1)>, <(1)>>, <<(32)>, <(1)>>, identity>
func.func @bias_against_a_huge_n(%c: !dd, %a: !a, %b: !b, %bt: !bt) {
  // expected-error @+1 {{bias backing storage must cover the MMAD N capacity of 9223372036854775807 elements, got 32}}
  velkir.matmul %c, %a, %b bias(%bt : !bt) : !dd, !a, !b
  return
}

// -----

// The walk behind a left operand meets a definition cycle (verifiers run
// before dominance is checked) and ends.
!c16 = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!a3264 = !velkir.tensor<<l0a, f16>, <<(32, 64)>, <(64, 1)>>, <<(32, 64)>, <(64, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(64, 16)>, <(16, 1)>>, <<(64, 16)>, <(16, 1)>>, identity>
func.func @m_larger_behind_a_cycle(%c: !c16, %b: !b, %id: i64) {
  // expected-error @+1 {{M dimension mismatch: dst[0]=16 vs lhs[0]=32 / lhs[1]=64}}
  velkir.matmul %c, %x, %b : !c16, !a3264, !b
  %x = velkir.make_buf %y, %id : !a3264
  %y = velkir.make_buf %x, %id : !a3264
  return
}
