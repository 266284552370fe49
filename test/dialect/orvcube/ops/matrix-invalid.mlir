// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// orvcube.mmad: pairing, mx_mode, fp4 and bias rules, one case per split.

func.func @mmad_scale_a_only(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %sa: memref<16xi8, 3>, %c0: index, %m: i32) {
  // expected-error @+1 {{'orvcube.mmad' op scale_a and scale_b must be both present or both absent}}
  orvcube.mmad %c[%c0], %a, %b scale(%sa, ), %m, %m, %m, %m {c_matrix_init_val = true, mx_mode = true} : memref<256xf32, 5>, memref<256xi8, 3>, memref<256xi8, 4>, memref<16xi8, 3>,
  return
}

// -----

func.func @mmad_scales_without_mx_mode(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %sa: memref<16xi8, 3>, %sb: memref<16xi8, 4>, %c0: index, %m: i32) {
  // expected-error @+1 {{mx_mode and scale_a/scale_b must agree (mx_mode=true iff scales present)}}
  orvcube.mmad %c[%c0], %a, %b scale(%sa, %sb), %m, %m, %m, %m {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xi8, 3>, memref<256xi8, 4>, memref<16xi8, 3>, memref<16xi8, 4>
  return
}

// -----

func.func @mmad_mx_mode_without_scales(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %c0: index, %m: i32) {
  // expected-error @+1 {{mx_mode and scale_a/scale_b must agree}}
  orvcube.mmad %c[%c0], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, mx_mode = true} : memref<256xf32, 5>, memref<256xi8, 3>, memref<256xi8, 4>
  return
}

// -----

func.func @mmad_unscaled_fp4(%c: memref<256xf32, 5>, %a: memref<256x!velkir.fp4x2_e2m1, 3>, %b: memref<256xi8, 4>, %bias: memref<64xf32, 8>, %c0: index, %m: i32) {
  // The fp4 rule comes before the bias rules.
  // expected-error @+1 {{fp4 mmad requires mx_mode=true with scale_a/scale_b; there is no unscaled fp4 mmad overload}}
  orvcube.mmad %c[%c0], %a, %b bias(%bias[] : memref<64xf32, 8>), %m, %m, %m, %m {c_matrix_init_val = false} : memref<256xf32, 5>, memref<256x!velkir.fp4x2_e2m1, 3>, memref<256xi8, 4>
  return
}

// -----

func.func @mmad_fp4_accepted(%c: memref<256xf32, 5>, %a4: memref<256x!velkir.fp4x2_e2m1, 3>, %a2: memref<256x!velkir.fp4x2_e1m2, 3>, %b: memref<256xi8, 4>, %sa: memref<16xi8, 3>, %sb: memref<16xi8, 4>, %c0: index, %m: i32) {
  orvcube.mmad %c[%c0], %a4, %b scale(%sa, %sb), %m, %m, %m, %m {c_matrix_init_val = true, mx_mode = true} : memref<256xf32, 5>, memref<256x!velkir.fp4x2_e2m1, 3>, memref<256xi8, 4>, memref<16xi8, 3>, memref<16xi8, 4>
  orvcube.mmad %c[%c0], %a2, %b, %m, %m, %m, %m {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256x!velkir.fp4x2_e1m2, 3>, memref<256xi8, 4>
  return
}

// -----

func.func @mmad_bias_without_offset(%c: memref<256xf32, 5>, %a: memref<256xf16, 3>, %b: memref<256xf16, 4>, %bias: memref<64xf32, 8>, %c0: index, %m: i32) {
  // expected-error @+1 {{bias and bias_offset must be both present or both absent}}
  orvcube.mmad %c[%c0], %a, %b bias(%bias[] : memref<64xf32, 8>), %m, %m, %m, %m {c_matrix_init_val = false} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}

// -----

func.func @mmad_bias_space(%c: memref<256xf32, 5>, %a: memref<256xf16, 3>, %b: memref<256xf16, 4>, %bias: memref<64xf32, 1>, %c0: index, %m: i32) {
  // expected-error @+1 {{'orvcube.mmad' op bias operand must use BIAS address space 8}}
  orvcube.mmad %c[%c0], %a, %b bias(%bias[%c0] : memref<64xf32, 1>), %m, %m, %m, %m {c_matrix_init_val = false} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}

// -----

func.func @mmad_bias_with_init(%c: memref<256xf32, 5>, %a: memref<256xf16, 3>, %b: memref<256xf16, 4>, %bias: memref<64xf32, 8>, %c0: index, %m: i32) {
  // expected-error @+1 {{'orvcube.mmad' op bias MMAD requires c_matrix_init_val=false}}
  orvcube.mmad %c[%c0], %a, %b bias(%bias[%c0] : memref<64xf32, 8>), %m, %m, %m, %m {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xf16, 3>, memref<256xf16, 4>
  return
}

// -----

func.func @mmad_property_before_rules(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %sa: memref<16xi8, 3>, %c0: index, %m: i32) {
  // The attribute check rejects the bad property; the broken pairing is
  // never looked at.
  // expected-error @+1 {{'orvcube.mmad' op attribute 'zf32_mode' failed to satisfy constraint: Cube ZF32 compute mode}}
  "orvcube.mmad"(%c, %c0, %a, %b, %sa, %m, %m, %m, %m) {c_matrix_init_val = true, zf32_mode = 3 : i32, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1>} : (memref<256xf32, 5>, index, memref<256xi8, 3>, memref<256xi8, 4>, memref<16xi8, 3>, i32, i32, i32, i32) -> ()
  return
}

// -----

func.func @mmad_segment_sum(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %c0: index, %m: i32) {
  // expected-error @+1 {{'orvcube.mmad' op operand count (8) does not match with the total size (9) specified in attribute 'operandSegmentSizes'}}
  "orvcube.mmad"(%c, %c0, %a, %b, %m, %m, %m, %m) <{c_matrix_init_val = true, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1>}> : (memref<256xf32, 5>, index, memref<256xi8, 3>, memref<256xi8, 4>, i32, i32, i32, i32) -> ()
  return
}

// -----

func.func @mmad_scale_without_types(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %sa: memref<16xi8, 3>, %sb: memref<16xi8, 4>, %c0: index, %m: i32) {
  // expected-error @+1 {{1 operands present, but expected 0}}
  orvcube.mmad %c[%c0], %a, %b scale(%sa, %sb), %m, %m, %m, %m {c_matrix_init_val = true, mx_mode = true} : memref<256xf32, 5>, memref<256xi8, 3>, memref<256xi8, 4>
  return
}

// -----

func.func @mmad_comma_before_scale(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %sa: memref<16xi8, 3>, %sb: memref<16xi8, 4>, %c0: index, %m: i32) {
  // expected-error @+1 {{expected SSA operand}}
  orvcube.mmad %c[%c0], %a, %b, scale(%sa, %sb), %m, %m, %m, %m {c_matrix_init_val = true} : memref<256xf32, 5>, memref<256xi8, 3>, memref<256xi8, 4>
  return
}

// -----

func.func @mmad_bad_enum_in_dictionary(%c: memref<256xf32, 5>, %a: memref<256xi8, 3>, %b: memref<256xi8, 4>, %c0: index, %m: i32) {
  // expected-error @+1 {{'orvcube.mmad' op attribute 'cube_8bit_mode' failed to satisfy constraint: Cube 8-bit interpretation mode}}
  orvcube.mmad %c[%c0], %a, %b, %m, %m, %m, %m {c_matrix_init_val = true, cube_8bit_mode = 2 : i32} : memref<256xf32, 5>, memref<256xi8, 3>, memref<256xi8, 4>
  return
}

// -----

// The L0C copies.

func.func @l0c2gm_nine_operands(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  // Only the operand count is reported.
  // expected-error @+1 {{'orvcube.copy_l0c2gm' op expected 10 or more operands, but found 9}}
  "orvcube.copy_l0c2gm"(%gm, %c0, %l0c, %c0, %x, %x, %x, %x, %x) <{relu_en = true}> : (memref<64xf16>, index, memref<64xf32, 5>, index, i32, i32, i32, i32, i32) -> ()
  return
}

// -----

func.func @l0c2gm_missing_required(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  // expected-error @+1 {{'orvcube.copy_l0c2gm' op requires attribute 'nz2nd_en'}}
  orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %x, %x, %x, %x, %x l2_cache_ctl %x : memref<64xf16>, memref<64xf32, 5>
  return
}

// -----

func.func @l0c2gm_segments_12(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  // expected-error @+1 {{size mismatch in attribute conversion: 12 vs 13}}
  "orvcube.copy_l0c2gm"(%gm, %c0, %l0c, %c0, %x, %x, %x, %x, %x, %x) <{nz2nd_en = true, relu_en = true, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0>}> : (memref<64xf16>, index, memref<64xf32, 5>, index, i32, i32, i32, i32, i32, i32) -> ()
  return
}

// -----

// The older key of the segment sizes is accepted.
func.func @l0c2gm_old_segment_key(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  "orvcube.copy_l0c2gm"(%gm, %c0, %l0c, %c0, %x, %x, %x, %x, %x, %x) <{nz2nd_en = true, relu_en = true, operand_segment_sizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0>}> : (memref<64xf16>, index, memref<64xf32, 5>, index, i32, i32, i32, i32, i32, i32) -> ()
  return
}

// -----

func.func @l0c2gm_deq_scale_without_type(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %q: memref<64xi64, 10>, %c0: index, %x: i32) {
  // expected-error @+1 {{1 operands present, but expected 0}}
  orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %x, %x, %x, %x, %x deq_scale(%q : ) l2_cache_ctl %x {nz2nd_en = true, relu_en = true} : memref<64xf16>, memref<64xf32, 5>
  return
}

// -----

func.func @l0c2gm_deq_scale_without_operand(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  // expected-error @+1 {{0 operands present, but expected 1}}
  orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %x, %x, %x, %x, %x deq_scale( : memref<64xi64, 10>) l2_cache_ctl %x {nz2nd_en = true, relu_en = true} : memref<64xf16>, memref<64xf32, 5>
  return
}

// -----

func.func @l0c2gm_clause_order(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %q: memref<64xi64, 10>, %c0: index, %x: i32, %f: i1) {
  // expected-error @+1 {{expected 'l2_cache_ctl'}}
  orvcube.copy_l0c2gm %gm[%c0], %l0c[%c0], %x, %x, %x, %x, %x atomic_add(%f) deq_scale(%q : memref<64xi64, 10>) l2_cache_ctl %x {nz2nd_en = true, relu_en = true} : memref<64xf16>, memref<64xf32, 5>
  return
}

// -----

func.func @l0c2gm_deq_scale_f64(%gm: memref<64xf16>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  // A float of another width converts, then fails the generated check.
  // expected-error @+1 {{'orvcube.copy_l0c2gm' op attribute 'deq_scale' failed to satisfy constraint: 32-bit float attribute}}
  "orvcube.copy_l0c2gm"(%gm, %c0, %l0c, %c0, %x, %x, %x, %x, %x, %x) <{deq_scale = 1.0 : f64, nz2nd_en = true, relu_en = true, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0>}> : (memref<64xf16>, index, memref<64xf32, 5>, index, i32, i32, i32, i32, i32, i32) -> ()
  return
}

// -----

func.func @l0c2l1_relu_required(%l1: memref<64xf16, 2>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  // expected-error @+1 {{'orvcube.copy_l0c2l1' op requires attribute 'relu_en'}}
  orvcube.copy_l0c2l1 %l1[%c0], %l0c[%c0], %x, %x, %x, %x, %x : memref<64xf16, 2>, memref<64xf32, 5>
  return
}

// -----

func.func @l0c2ub_dual_dst_ctl_i64(%ub: memref<64xf16, 1>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32) {
  // expected-error @+1 {{'orvcube.copy_l0c2ub' op attribute 'dual_dst_ctl' failed to satisfy constraint: 32-bit signless integer attribute}}
  orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %x, %x, %x, %x, %x sub_block_id %x {dual_dst_ctl = 1 : i64, nz2nd_en = true, relu_en = true} : memref<64xf16, 1>, memref<64xf32, 5>
  return
}

// -----

func.func @l0c2ub_deq_scale_val_type(%ub: memref<64xf16, 1>, %l0c: memref<64xf32, 5>, %c0: index, %x: i32, %h: f16) {
  // expected-note @-1 {{prior use here}}
  // expected-error @+1 {{use of value '%h' expects different type than prior uses: 'f32' vs 'f16'}}
  orvcube.copy_l0c2ub %ub[%c0], %l0c[%c0], %x, %x, %x, %x, %x sub_block_id %x deq_scale_val(%h) {nz2nd_en = true, relu_en = true} : memref<64xf16, 1>, memref<64xf32, 5>
  return
}
