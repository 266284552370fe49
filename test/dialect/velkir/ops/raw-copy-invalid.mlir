// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Diagnostics of the raw cube copies and the SSBUF accesses: parse-time
// attribute checks, property conversion, the generated operand and
// attribute checks, and the hand-written location and element-type rules.

// -----

// An i64 l2_cache_ctl is rejected while parsing.
func.func @an_i64_l2_cache_ctl_is_rejected_while_parsing(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %a: i32) {
  // expected-error @+1 {{'velkir.raw_gm2l1' op attribute 'l2_cache_ctl' failed to satisfy constraint: 32-bit signless integer attribute}}
  velkir.raw_gm2l1 %d, %s, %a, %a, %a, %a, %a {l2_cache_ctl = 2} : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// A unit sync is not a bool.
func.func @a_unit_sync_is_not_a_bool(%d: !velkir.tensor<<fbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %a: i32) {
  // expected-error @+1 {{'velkir.raw_l12fb_size' op attribute 'sync' failed to satisfy constraint: bool attribute}}
  velkir.raw_l12fb_size %d, %s, %a {sync} : !velkir.tensor<<fbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// A string transpose fails the property conversion.
func.func @a_string_transpose_fails_the_property_conversion(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32) {
  // expected-error @+1 {{Invalid attribute `transpose` in property conversion: "x"}}
  "velkir.raw_l1_to_l0a"(%d, %s, %i, %a, %a, %a, %a, %a, %a) <{transpose = "x"}> : (!velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, index, i32, i32, i32, i32, i32, i32) -> ()
  return
}

// -----

// The operand count is fixed.
func.func @the_operand_count_is_fixed(%d: !velkir.tensor<<bias, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) {
  // expected-error @+1 {{expected 3 operands, but found 2}}
  "velkir.raw_l12bt_size"(%d, %s) : (!velkir.tensor<<bias, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>) -> ()
  return
}

// -----

// The fourth scalar of raw_gm2l1 must be i32.
func.func @the_fourth_scalar_of_raw_gm2l1_must_be_i32(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %a: i32, %x: index) {
  // expected-error @+1 {{operand #5 must be 32-bit signless integer, but got 'index'}}
  "velkir.raw_gm2l1"(%d, %s, %a, %a, %a, %x, %a) : (!velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, i32, i32, i32, index, i32) -> ()
  return
}

// -----

// raw_gm2l1_highdim takes an i64 fourth scalar and an i32 fifth one.
func.func @raw_gm2l1_highdim_takes_an_i64_fourth_scalar_and_an_i32_fifth_one(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %a: i32, %w: i64) {
  // expected-error @+1 {{operand #5 must be 64-bit signless integer, but got 'i32'}}
  "velkir.raw_gm2l1_highdim"(%d, %s, %a, %a, %a, %a, %w) : (!velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, i32, i32, i32, i32, i64) -> ()
  return
}

// -----

// The buffer index of an L1 to L0 copy is an index.
func.func @the_buffer_index_of_an_l1_to_l0_copy_is_an_index(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %a: i32) {
  // expected-error @+1 {{operand #2 must be index, but got 'i32'}}
  "velkir.raw_l1_to_l0a"(%d, %s, %a, %a, %a, %a, %a, %a, %a) : (!velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, i32, i32, i32, i32, i32, i32, i32) -> ()
  return
}

// -----

// The fill value is f16, bf16 or i32.
func.func @the_fill_value_is_f16_bf16_or_i32(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %v: f32) {
  // expected-error @+1 {{operand #2 must be 16-bit float or bfloat16 type or 32-bit signless integer, but got 'f32'}}
  velkir.raw_fill_l1 %d[%i], %v, %a, %a, %a : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, f32
  return
}

// -----

// A channel is not a tensor operand.
func.func @a_channel_is_not_a_tensor_operand(%d: !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, 2, same_core>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %a: i32) {
  // expected-error @+1 {{operand #0 must be VELKIR Tensor type, but got}}
  "velkir.raw_l12ub"(%d, %s, %a, %a, %a, %a, %a) : (!velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, 2, same_core>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, i32, i32, i32, i32, i32) -> ()
  return
}

// -----

// The coordinate of an SSBUF store is a coordinate.
func.func @the_coordinate_of_an_ssbuf_store_is_a_coordinate(%t: !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %v: f32, %c: !velkir.shape<(3)>) {
  // expected-error @+1 {{operand #2 must be VELKIR Coord type supporting nesting and dynamic values, but got}}
  "velkir.cube_ssbuf_store"(%v, %t, %c) : (f32, !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, !velkir.shape<(3)>) -> ()
  return
}

// -----

// raw_l1_to_l0a writes L0A.
func.func @raw_l1_to_l0a_writes_l0a(%d: !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and l0a destination}}
  velkir.raw_l1_to_l0a %d, %s[%i], %a, %a, %a, %a, %a, %a : !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_l1_to_l0b reads L1.
func.func @raw_l1_to_l0b_reads_l1(%d: !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and l0b destination}}
  velkir.raw_l1_to_l0b %d, %s[%i], %a, %a, %a, %a, %a, %a : !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_l1_to_l0b_trans writes L0B.
func.func @raw_l1_to_l0b_trans_writes_l0b(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and l0b destination}}
  velkir.raw_l1_to_l0b_trans %d, %s[%i], %a, %a, %a, %a, %a, %a : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_l12ub writes UB.
func.func @raw_l12ub_writes_ub(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and ub destination}}
  velkir.raw_l12ub %d, %s, %a, %a, %a, %a, %a : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_l12bt_size writes the bias table.
func.func @raw_l12bt_size_writes_the_bias_table(%d: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and bias destination}}
  velkir.raw_l12bt_size %d, %s, %a : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_l12fb writes FBUF.
func.func @raw_l12fb_writes_fbuf(%d: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and FBUF destination}}
  velkir.raw_l12fb %d, %s, %a, %a, %a, %a : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_l12fb_size reads L1.
func.func @raw_l12fb_size_reads_l1(%d: !velkir.tensor<<fbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and FBUF destination}}
  velkir.raw_l12fb_size %d, %s, %a : !velkir.tensor<<fbuf, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_gm2l1 goes from GM to L1.
func.func @raw_gm2l1_goes_from_gm_to_l1(%d: !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires a GM source and L1 destination}}
  velkir.raw_gm2l1 %d, %s, %a, %a, %a, %a, %a : !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_gm2l1_highdim goes from GM to L1.
func.func @raw_gm2l1_highdim_goes_from_gm_to_l1(%d: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires a GM source and L1 destination}}
  velkir.raw_gm2l1_highdim %d, %s, %a, %a, %a, %w, %a : !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_l1_to_l0a_mx checks the location before the element types.
func.func @raw_l1_to_l0a_mx_checks_the_location_before_the_element_types(%d: !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an L1 source and l0a destination}}
  velkir.raw_l1_to_l0a_mx %d, %s[%i], %a, %a, %a, %a, %a, %a : !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// An MX load reads fp8_e8m0 scale factors.
func.func @an_mx_load_reads_fp8_e8m0_scale_factors(%d: !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an fp8_e8m0 L1 source}}
  velkir.raw_l1_to_l0a_mx %d, %s[%i], %a, %a, %a, %a, %a, %a : !velkir.tensor<<l0a, f8E4M3FN>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// An MX load into L0A writes an 8-bit or 4-bit operand.
func.func @an_mx_load_into_l0a_writes_an_8_bit_or_4_bit_operand(%d: !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an fp8_e4m3fn/fp8_e5m2/fp4x2_e2m1 L0A destination}}
  velkir.raw_l1_to_l0a_mx %d, %s[%i], %a, %a, %a, %a, %a, %a : !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// An MX load into L0B writes an 8-bit or 4-bit operand.
func.func @an_mx_load_into_l0b_writes_an_8_bit_or_4_bit_operand(%d: !velkir.tensor<<l0b, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %s: !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32, %w: i64) {
  // expected-error @+1 {{requires an fp8_e4m3fn/fp8_e5m2/fp4x2_e2m1 L0B destination}}
  velkir.raw_l1_to_l0b_mx %d, %s[%i], %a, %a, %a, %a, %a, %a : !velkir.tensor<<l0b, i8>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}

// -----

// raw_fill_l1 fills L1.
func.func @raw_fill_l1_fills_l1(%d: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %i: index, %a: i32) {
  // expected-error @+1 {{requires an L1 destination}}
  velkir.raw_fill_l1 %d[%i], %a, %a, %a, %a : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, i32
  return
}

// -----

// An SSBUF load reads an SSBUF tensor.
func.func @an_ssbuf_load_reads_an_ssbuf_tensor(%t: !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %c: !velkir.coord<(3, 4)>) {
  // expected-error @+1 {{requires an SSBUF Tensor, got ub}}
  %x = velkir.cube_ssbuf_load %t, %c : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, <(3, 4)>
  return
}

// -----

// An SSBUF store writes an SSBUF tensor.
func.func @an_ssbuf_store_writes_an_ssbuf_tensor(%t: !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, %v: f32, %c: !velkir.coord<(3, 4)>) {
  // expected-error @+1 {{requires an SSBUF Tensor, got gm}}
  velkir.vec_ssbuf_store %v, %t, %c : f32, !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, <(3, 4)>
  return
}

// -----

// A stored value has the element type.
func.func @a_stored_value_has_the_element_type(%t: !velkir.tensor<<ssbuf, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %v: f32, %c: !velkir.coord<(3)>) {
  // expected-error @+1 {{value type 'f32' does not match Tensor element type 'f16'}}
  velkir.vec_ssbuf_store %v, %t, %c : f32, !velkir.tensor<<ssbuf, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, <(3)>
  return
}

// -----

// A declared load result has the element type.
func.func @a_declared_load_result_has_the_element_type(%t: !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %c: !velkir.coord<(3)>) {
  // expected-error @+1 {{result type 'i32' does not match Tensor element type 'f32'}}
  %x = "velkir.vec_ssbuf_load"(%t, %c) : (!velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, !velkir.coord<(3)>) -> i32
  return
}

// -----

// The coordinate has the nesting of the logical shape.
func.func @the_coordinate_has_the_nesting_of_the_logical_shape(%t: !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %c: !velkir.coord<(3, 4)>) {
  // expected-error @+1 {{coord has 2 children but the logical shape subtree has 1}}
  %x = velkir.cube_ssbuf_load %t, %c : !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, <(3, 4)>
  return
}

// -----

// A static coordinate lies inside the logical shape.
func.func @a_static_coordinate_lies_inside_the_logical_shape(%t: !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %v: f32, %c: !velkir.coord<(16)>) {
  // expected-error @+1 {{coord[0] has static coordinate 16 outside [0, 16)}}
  velkir.cube_ssbuf_store %v, %t, %c : f32, !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, <(16)>
  return
}

// -----

// The value type of an SSBUF store is written in full.
func.func @the_value_type_of_an_ssbuf_store_is_written_in_full(%t: !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %c: !velkir.coord<(3)>) {
  // expected-error @+1 {{expected non-function type}}
  velkir.cube_ssbuf_store %t, %t, %c : <<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, !velkir.tensor<<ssbuf, f32>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, <(3)>
  return
}
