// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @pad_takes_i32(%x: i64) {
  // expected-error @+1 {{use of value '%x' expects different type than prior uses: 'i32' vs 'i64'}}
  orvcube.set_gm2l1_pad %x
  // expected-note @-3 {{prior use here}}
  return
}

// -----

func.func @l13d_size_takes_i64(%y: i32) {
  // expected-note @-1 {{prior use here}}
  // expected-error @+1 {{expects different type than prior uses: 'i64' vs 'i32'}}
  orvcube.set_l13d_size %y
  return
}

// -----

func.func @prequant_scale_order(%f: f32, %y: i32, %p: i1) {
  // expected-note @-1 {{prior use here}}
  // expected-error @+1 {{expects different type than prior uses: 'f32' vs 'i32'}}
  orvcube.set_l0c_copy_prequant_scale %y, %f, %p
  return
}

// -----

func.func @lrelu_alpha_bf16(%b: bf16) {
  // expected-error @+1 {{'orvcube.set_l0c2gm_lrelu_alpha' op operand #0 must be 16-bit float or 32-bit float, but got 'bf16'}}
  orvcube.set_l0c2gm_lrelu_alpha %b : bf16
  return
}

// -----

func.func @direction_unknown_keyword() {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'direction' [m, n]}}
  orvcube.set_mmad_direction k
  return
}

// -----

func.func @round_mode_unknown_keyword() {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'mode' [nearest_away, nearest_even]}}
  orvcube.set_zf32_round_mode nearest
  return
}

// -----

func.func @round_mode_unknown_string() {
  // expected-error @+1 {{invalid mode attribute specification: "nearest"}}
  orvcube.set_zf32_round_mode "nearest"
  return
}

// -----

func.func @direction_missing() {
  // An empty string leaves the attribute absent.
  // expected-error @+1 {{'orvcube.set_mmad_direction' op requires attribute 'direction'}}
  orvcube.set_mmad_direction ""
  return
}

// -----

func.func @direction_out_of_range() {
  // expected-error @+1 {{Invalid attribute `direction` in property conversion: 2 : i32}}
  "orvcube.set_mmad_direction"() <{direction = 2 : i32}> : () -> ()
  return
}

// -----

func.func @direction_in_dictionary() {
  // expected-error @+1 {{'orvcube.set_mmad_direction' op attribute 'direction' failed to satisfy constraint: Cube MMAD generation direction}}
  orvcube.set_mmad_direction m {direction = 2 : i32}
  return
}
