// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Generated checks and form errors of the cube compute operations; the
// matmul rules are in matmul-invalid.mlir.

func.func @mmad_direction_out_of_range() {
  // expected-error @+1 {{attribute 'direction' failed to satisfy constraint: Cube MMAD generation direction}}
  "velkir.cube_set_mmad_direction"() {direction = 2 : i32} : () -> ()
  return
}

// -----

func.func @round_mode_missing() {
  // expected-error @+1 {{requires attribute 'mode'}}
  "velkir.cube_set_zf32_round_mode"() : () -> ()
  return
}

// -----

func.func @round_mode_of_the_wrong_width() {
  // expected-error @+1 {{attribute 'mode' failed to satisfy constraint: ZF32 rounding mode}}
  "velkir.cube_set_zf32_round_mode"() {mode = 1 : i64} : () -> ()
  return
}

// -----

func.func @round_mode_unknown_keyword() {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'mode' [nearest_away, nearest_even]}}
  velkir.cube_set_zf32_round_mode rn
  return
}

// -----

func.func @mmad_direction_quoted_unknown_keyword() {
  // expected-error @+1 {{invalid direction attribute specification: "k"}}
  velkir.cube_set_mmad_direction "k"
  return
}

// -----

func.func @mmad_direction_in_the_dictionary() {
  // expected-error @+1 {{'velkir.cube_set_mmad_direction' op attribute 'direction' failed to satisfy constraint: Cube MMAD generation direction}}
  velkir.cube_set_mmad_direction n {direction = 5 : i32}
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @engine_group_of_two(%a: !l0a, %l1: !l1, %e: !velkir.copy_engine<identity>) {
  // expected-error @+1 {{operand group starting at #2 requires 0 or 1 element, but found 2}}
  "velkir.cube_load_a"(%a, %l1, %e, %e) <{operandSegmentSizes = array<i32: 1, 1, 2, 0>}> : (!l0a, !l1, !velkir.copy_engine<identity>, !velkir.copy_engine<identity>) -> ()
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @engine_keyword_without_operand(%a: !l0a, %l1: !l1) {
  // expected-error @+1 {{0 operands present, but expected 1}}
  velkir.cube_load_a %a, %l1 using : !velkir.copy_engine<identity> : !l0a, !l1
  return
}

// -----

!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @transpose_not_a_bool(%a: !l0a, %l1: !l1) {
  // expected-error @+1 {{'velkir.cube_load_a' op attribute 'transpose' failed to satisfy constraint: bool attribute}}
  velkir.cube_load_a %a, %l1 {transpose = 1 : i32} : !l0a, !l1
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @store_keywords_in_form_order(%g: !gm, %c: !l0c, %u: i32) {
  // expected-error @+1 {{expected 'l2_cache_ctl'}}
  velkir.cube_store_gm %g, %c unit_flag %u l2_cache_ctl %u : !gm, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @deq_scale_of_f16(%g: !gm, %c: !l0c, %u: i32, %h: f16) {
  // expected-error @+1 {{operand #4 must be 32-bit float or VELKIR Tensor type, but got 'f16'}}
  velkir.cube_store_gm %g, %c deq_scale(%h : f16) l2_cache_ctl %u unit_flag %u : !gm, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @partition_not_a_tiler(%d: !ub, %c: !l0c, %u: i32) {
  // expected-error @+1 {{must be Runtime balanced partition descriptor with static capacity bounds, but got 'i32'}}
  velkir.cube_store_ub %d, %c partition(%u : i32) unit_flag %u : !ub, !l0c
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
// While the dictionary is read, attributes are checked in name order:
// cube_8bit_mode before unit_flag.
func.func @matmul_dictionary_attributes_in_name_order(%c: !l0c, %a: !l0a, %b: !l0b) {
  // expected-error @+1 {{'velkir.matmul' op attribute 'cube_8bit_mode' failed to satisfy constraint: Cube 8-bit interpretation mode}}
  "velkir.matmul"(%c, %a, %b) {cube_8bit_mode = 3 : i32, unit_flag = 0 : i64, operandSegmentSizes = array<i32: 1, 1, 1, 0, 0, 0>} : (!l0c, !l0a, !l0b) -> ()
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @matmul_zf32_mode_three(%c: !l0c, %a: !l0a, %b: !l0b) {
  // expected-error @+1 {{attribute 'zf32_mode' failed to satisfy constraint: Cube ZF32 compute mode}}
  velkir.matmul %c, %a, %b {zf32_mode = 3 : i32} : !l0c, !l0a, !l0b
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @matmul_init_value_of_i32(%c: !l0c, %a: !l0a, %b: !l0b, %u: i32) {
  // expected-error @+1 {{operand #3 must be 1-bit signless integer, but got 'i32'}}
  "velkir.matmul"(%c, %a, %b, %u) <{operandSegmentSizes = array<i32: 1, 1, 1, 0, 1, 0>}> : (!l0c, !l0a, !l0b, i32) -> ()
  return
}
