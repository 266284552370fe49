// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Hand-written rules of the copies: placement (memref memory-space numbers),
// element types and the ranges of constant instruction fields.

func.func @l12bt_conv_control_out_of_range(%bias: memref<64xf32, 8>, %l1: memref<64xf32, 2>, %c0: index) {
  %k0 = arith.constant 0 : i32
  %k1 = arith.constant 1 : i32
  %k2 = arith.constant 2 : i32
  // expected-error @+1 {{'orvcube.copy_l12bt' op conv_control must be 0 or 1, got 2}}
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %k2, %k1, %k1, %k0, %k0 : memref<64xf32, 8>, memref<64xf32, 2>
  return
}

// -----

func.func @l12bt_conv_control_negative(%bias: memref<64xf32, 8>, %l1: memref<64xf32, 2>, %c0: index) {
  %k0 = arith.constant 0 : i32
  %k1 = arith.constant 1 : i32
  %km1 = arith.constant -1 : i32
  // expected-error @+1 {{conv_control must be 0 or 1, got -1}}
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %km1, %k1, %k1, %k0, %k0 : memref<64xf32, 8>, memref<64xf32, 2>
  return
}

// -----

func.func @l12bt_f16_needs_conversion(%bias: memref<64xf32, 8>, %l1: memref<64xf16, 2>, %c0: index) {
  %k0 = arith.constant 0 : i32
  %k1 = arith.constant 1 : i32
  // expected-error @+1 {{float16 -> float32 requires conv_control=1}}
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %k0, %k1, %k1, %k0, %k0 : memref<64xf32, 8>, memref<64xf16, 2>
  return
}

// -----

func.func @l12bt_bf16_no_conversion(%bias: memref<64xf32, 8>, %l1: memref<64xbf16, 2>, %c0: index) {
  %k0 = arith.constant 0 : i32
  %k1 = arith.constant 1 : i32
  // expected-error @+1 {{bfloat16/float32/int32 bias copies require conv_control=0}}
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %k1, %k1, %k1, %k0, %k0 : memref<64xf32, 8>, memref<64xbf16, 2>
  return
}

// -----

func.func @l12bt_n_burst_not_constant(%bias: memref<64xf32, 8>, %l1: memref<64xf32, 2>, %c0: index, %n: i32) {
  %k0 = arith.constant 0 : i32
  // A run-time len_burst passes; a run-time n_burst does not.
  // expected-error @+1 {{'orvcube.copy_l12bt' op n_burst must be a compile-time constant for orv_copy_l12bt}}
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %k0, %n, %n, %k0, %k0 : memref<64xf32, 8>, memref<64xf32, 2>
  return
}

// -----

func.func @l12bt_element_types(%bias: memref<64xf16, 8>, %l1: memref<64xf16, 2>, %c0: index, %n: i32) {
  // The element pair is checked before any field.
  // expected-error @+1 {{supports float16/bfloat16/float32 -> float32 or int32 -> int32}}
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %n, %n, %n, %n, %n : memref<64xf16, 8>, memref<64xf16, 2>
  return
}

// -----

func.func @l12bt_signed_to_unsigned_passes(%bias: memref<64xsi32, 8>, %l1: memref<64xui32, 2>, %c0: index) {
  %k0 = arith.constant 0 : i32
  %k1 = arith.constant 1 : i32
  %k4095 = arith.constant 4095 : i32
  %k4096 = arith.constant 4096 : i32
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %k0, %k4095, %k1, %k0, %k0 : memref<64xsi32, 8>, memref<64xui32, 2>
  // expected-error @+1 {{n_burst must be in [1, 4095] for orv_copy_l12bt, got 4096}}
  orvcube.copy_l12bt %bias[%c0], %l1[%c0], %k0, %k4096, %k1, %k0, %k0 : memref<64xsi32, 8>, memref<64xui32, 2>
  return
}

// -----

func.func @l12bt_destination_space(%ub: memref<64xf32, 1>, %l1: memref<64xf32, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{destination must use BIAS address space 8}}
  orvcube.copy_l12bt %ub[%c0], %l1[%c0], %n, %n, %n, %n, %n : memref<64xf32, 1>, memref<64xf32, 2>
  return
}

// -----

func.func @l12bt_size_alignment(%bias: memref<64xf32, 8>, %l1: memref<64xf32, 2>, %c0: index) {
  %k32 = arith.constant 32 : i32
  %k48 = arith.constant 48 : i32
  orvcube.copy_l12bt_size %bias[%c0], %l1[%c0], %k32 : memref<64xf32, 8>, memref<64xf32, 2>
  // expected-error @+1 {{size must be positive and 32-byte aligned}}
  orvcube.copy_l12bt_size %bias[%c0], %l1[%c0], %k48 : memref<64xf32, 8>, memref<64xf32, 2>
  return
}

// -----

func.func @l12fb_size_alignment(%fb: memref<512xi8, 10>, %l1: memref<512xi8, 2>, %c0: index, %n: i32) {
  %k64 = arith.constant 64 : i32
  %k96 = arith.constant 96 : i32
  orvcube.copy_l12fb_size %fb[%c0], %l1[%c0], %k64 : memref<512xi8, 10>, memref<512xi8, 2>
  orvcube.copy_l12fb_size %fb[%c0], %l1[%c0], %n : memref<512xi8, 10>, memref<512xi8, 2>
  // expected-error @+1 {{'orvcube.copy_l12fb_size' op size must be positive and 64-byte aligned on arch 3510}}
  orvcube.copy_l12fb_size %fb[%c0], %l1[%c0], %k96 : memref<512xi8, 10>, memref<512xi8, 2>
  return
}

// -----

func.func @l12fb_size_zero(%fb: memref<512xi8, 10>, %l1: memref<512xi8, 2>, %c0: index) {
  %k0 = arith.constant 0 : i32
  // expected-error @+1 {{size must be positive and 64-byte aligned on arch 3510}}
  orvcube.copy_l12fb_size %fb[%c0], %l1[%c0], %k0 : memref<512xi8, 10>, memref<512xi8, 2>
  return
}

// -----

func.func @l12fb_destination_hides_source(%gm: memref<512xi8>, %ub: memref<512xi8, 1>, %c0: index, %n: i32) {
  // expected-error @+1 {{'orvcube.copy_l12fb' op destination must use FBUF address space 10}}
  orvcube.copy_l12fb %gm[%c0], %ub[%c0], %n, %n, %n, %n : memref<512xi8>, memref<512xi8, 1>
  return
}

// -----

func.func @l12fb_source_space(%fb: memref<512xi8, 10>, %ub: memref<512xi8, 1>, %c0: index, %n: i32) {
  // expected-error @+1 {{'orvcube.copy_l12fb_size' op source must use L1 address space 2}}
  orvcube.copy_l12fb_size %fb[%c0], %ub[%c0], %n : memref<512xi8, 10>, memref<512xi8, 1>
  return
}

// -----

func.func @l12fb_range(%fb: memref<512xi8, 10>, %l1: memref<512xi8, 2>, %c0: index, %n: i32) {
  %k0 = arith.constant 0 : i32
  // expected-error @+1 {{len_burst must be in [1, 65535] for orv_copy_l12fb, got 0}}
  orvcube.copy_l12fb %fb[%c0], %l1[%c0], %n, %k0, %n, %n : memref<512xi8, 10>, memref<512xi8, 2>
  return
}

// -----

// A memory space that is not an integer attribute has no number: it is
// never the required space (and never an asserting cast).
func.func @l12fb_non_integer_space(%fb: memref<512xi8, "fbuf">, %l1: memref<512xi8, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{destination must use FBUF address space 10}}
  orvcube.copy_l12fb %fb[%c0], %l1[%c0], %n, %n, %n, %n : memref<512xi8, "fbuf">, memref<512xi8, 2>
  return
}

// -----

func.func @l12ub_sub_blockid(%ub: memref<64xf32, 1>, %l1: memref<64xf32, 2>, %c0: index, %n: i32) {
  %k2 = arith.constant 2 : i32
  // expected-error @+1 {{sub_blockid must be in [0, 1] for orv_copy_l12ub, got 2}}
  orvcube.copy_l12ub %ub[%c0], %l1[%c0], %k2, %n, %n, %n, %n : memref<64xf32, 1>, memref<64xf32, 2>
  return
}

// -----

func.func @l12ub_destination_space(%l1a: memref<64xf32, 2>, %l1: memref<64xf32, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{destination must use UB address space 1}}
  orvcube.copy_l12ub %l1a[%c0], %l1[%c0], %n, %n, %n, %n, %n : memref<64xf32, 2>, memref<64xf32, 2>
  return
}

// -----

func.func @l12l0b_trans_repeat(%l0b: memref<256xf16, 4>, %l1: memref<256xf16, 2>, %c0: index, %n: i32) {
  %k255 = arith.constant 255 : i32
  %k256 = arith.constant 256 : i32
  orvcube.copy_l12l0b_trans %l0b[%c0], %l1[%c0], %n, %k255, %n, %n, %n, %n : memref<256xf16, 4>, memref<256xf16, 2>
  // expected-error @+1 {{repeat must be in [0, 255] for orv_copy_l12l0b_trans, got 256}}
  orvcube.copy_l12l0b_trans %l0b[%c0], %l1[%c0], %n, %k256, %n, %n, %n, %n : memref<256xf16, 4>, memref<256xf16, 2>
  return
}

// -----

func.func @l12l0b_trans_destination_space(%l0a: memref<256xf16, 3>, %l1: memref<256xf16, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{destination must use L0B address space 4}}
  orvcube.copy_l12l0b_trans %l0a[%c0], %l1[%c0], %n, %n, %n, %n, %n, %n : memref<256xf16, 3>, memref<256xf16, 2>
  return
}

// -----

func.func @highdim_pad_func_mode(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64) {
  %k8 = arith.constant 8 : i32
  %k9 = arith.constant 9 : i32
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%c0], %n, %n, %k8, %x, %n : memref<64xf16, 2>, memref<64xf16>
  // expected-error @+1 {{'orvcube.copy_gm2l1_highdim' op pad_func_mode must be in [0, 8]}}
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%c0], %n, %n, %k9, %x, %n : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

func.func @highdim_pad_func_mode_negative(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64) {
  %km1 = arith.constant -1 : i32
  // expected-error @+1 {{pad_func_mode must be in [0, 8]}}
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%c0], %n, %n, %km1, %x, %n : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

func.func @highdim_n_burst_positive(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64) {
  %k0 = arith.constant 0 : i32
  // expected-error @+1 {{'orvcube.copy_gm2l1_highdim' op n_burst must be positive}}
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%c0], %k0, %n, %n, %x, %n : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

func.func @highdim_len_burst_positive(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64) {
  %km1 = arith.constant -1 : i32
  // expected-error @+1 {{len_burst must be positive}}
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%c0], %n, %km1, %n, %x, %n : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

func.func @highdim_placement(%l1: memref<64xf16, 2>, %c0: index, %n: i32, %x: i64) {
  // expected-error @+1 {{requires a GM source and L1 destination}}
  orvcube.copy_gm2l1_highdim %l1[%c0], %l1[%c0], %n, %n, %n, %x, %n : memref<64xf16, 2>, memref<64xf16, 2>
  return
}

// -----

// Parse errors of the copy forms.

func.func @highdim_pad_value_i64(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64) {
  // expected-error @+1 {{'orvcube.copy_gm2l1_highdim' op attribute 'pad_value' failed to satisfy constraint: 32-bit signless integer attribute}}
  orvcube.copy_gm2l1_highdim %l1[%c0], %gm[%c0], %n, %n, %n, %x, %n {pad_value = 0 : i64} : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

func.func @l12l0a_transpose_not_bool(%l0a: memref<256xf16, 3>, %l1: memref<256xf16, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{'orvcube.copy_l12l0a' op attribute 'transpose' failed to satisfy constraint: bool attribute}}
  orvcube.copy_l12l0a %l0a[%c0], %l1[%c0], %n, %n, %n, %n, %n, %n {transpose = 1 : i32} : memref<256xf16, 3>, memref<256xf16, 2>
  return
}

// -----

func.func @fill_l1_sync_not_bool(%l1: memref<256xf16, 2>, %c0: index, %v: f16, %n: i32) {
  // expected-error @+1 {{'orvcube.fill_l1' op attribute 'sync' failed to satisfy constraint: bool attribute}}
  orvcube.fill_l1 %l1[%c0], %v, %n, %n, %n {sync = 1 : i32} : memref<256xf16, 2>, f16
  return
}

// -----

func.func @burst_loop_clause_order(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64, %p: f16) {
  // expected-error @+1 {{expected 'repeat'}}
  orvcube.copy_gm2l1_burst_loop %l1[%c0], %gm[%c0], %n, %n, %x, %n stride %x repeat %n l2_cache_ctl %n pad_value %p : f16 left_padding %n right_padding %n : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

func.func @gm2l1_missing_l2_cache_ctl(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64) {
  // expected-error @+1 {{expected 'l2_cache_ctl'}}
  orvcube.copy_gm2l1 %l1[%c0], %gm[%c0], %n, %n, %x, %n, %x, %x, %n : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

func.func @copy_tensor_type(%l1: memref<64xf16, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{invalid kind of type specified}}
  orvcube.copy_l12gm %l1[%c0], %l1[%c0], %n, %n, %n, %n : tensor<64xf16>, memref<64xf16, 2>
  return
}

// -----

func.func @l12ub_too_few_fields(%ub: memref<64xf32, 1>, %l1: memref<64xf32, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{expected ','}}
  orvcube.copy_l12ub %ub[%c0], %l1[%c0], %n, %n, %n, %n : memref<64xf32, 1>, memref<64xf32, 2>
  return
}

// -----

func.func @l12gm_no_properties(%gm: memref<64xf16>, %l1: memref<64xf16, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{this operation does not support properties}}
  "orvcube.copy_l12gm"(%gm, %c0, %l1, %c0, %n, %n, %n, %n) <{}> : (memref<64xf16>, index, memref<64xf16, 2>, index, i32, i32, i32, i32) -> ()
  return
}

// -----

func.func @l13d_missing_attributes(%l0a: memref<256xf16, 3>, %l1: memref<256xf16, 2>, %c0: index, %n: i32) {
  // expected-error @+1 {{'orvcube.copy_l13d_l0a' op requires attribute 'dilation_h'}}
  orvcube.copy_l13d_l0a %l0a[%c0], %l1[%c0], %n, %n, %n, %n, %n, %n, %n, %n, %n, %n : memref<256xf16, 3>, memref<256xf16, 2>
  return
}

// -----

func.func @burst_pad_value_type(%l1: memref<64xf16, 2>, %gm: memref<64xf16>, %c0: index, %n: i32, %x: i64, %p: f64) {
  // The pad type is free at parse time and constrained at verification.
  // expected-error @+1 {{operand #9 must be signless integer or 16-bit float or bfloat16 type or 32-bit float, but got 'f64'}}
  orvcube.copy_gm2l1_burst %l1[%c0], %gm[%c0], %n, %n, %x, %n l2_cache_ctl %n pad_value %p : f64 left_padding %n right_padding %n : memref<64xf16, 2>, memref<64xf16>
  return
}

// -----

// The L1 copies address bytes: a constant element offset into 4-bit data
// must start on a byte (element 9 has none of its own).
func.func @sub_byte_offset_copy_l12l0a(%l0a: memref<256x!velkir.fp4x2_e2m1, 3>, %l0b: memref<256x!velkir.fp4x2_e2m1, 4>, %l1: memref<256x!velkir.fp4x2_e2m1, 2>, %l1i: memref<256x!velkir.int4x2, 2>, %gm: memref<256x!velkir.fp4x2_e2m1>, %c0: index) {
  %c9 = arith.constant 9 : index
  %c3 = arith.constant 3 : index
  %x = arith.constant 0 : i32
  %w = arith.constant 0 : i64
  // expected-error @+1 {{'orvcube.copy_l12l0a' op source offset 9 starts inside a byte of 4-bit elements; address a whole byte: a multiple of 2 elements}}
  orvcube.copy_l12l0a %l0a[%c0], %l1[%c9], %x, %x, %x, %x, %x, %x : memref<256x!velkir.fp4x2_e2m1, 3>, memref<256x!velkir.fp4x2_e2m1, 2>
  return
}

// -----

func.func @sub_byte_offset_copy_l12l0b(%l0a: memref<256x!velkir.fp4x2_e2m1, 3>, %l0b: memref<256x!velkir.fp4x2_e2m1, 4>, %l1: memref<256x!velkir.fp4x2_e2m1, 2>, %l1i: memref<256x!velkir.int4x2, 2>, %gm: memref<256x!velkir.fp4x2_e2m1>, %c0: index) {
  %c9 = arith.constant 9 : index
  %c3 = arith.constant 3 : index
  %x = arith.constant 0 : i32
  %w = arith.constant 0 : i64
  // expected-error @+1 {{'orvcube.copy_l12l0b' op destination offset 3 starts inside a byte}}
  orvcube.copy_l12l0b %l0b[%c3], %l1[%c0], %x, %x, %x, %x, %x, %x : memref<256x!velkir.fp4x2_e2m1, 4>, memref<256x!velkir.fp4x2_e2m1, 2>
  return
}

// -----

func.func @sub_byte_offset_copy_l12l0b_trans(%l0a: memref<256x!velkir.fp4x2_e2m1, 3>, %l0b: memref<256x!velkir.fp4x2_e2m1, 4>, %l1: memref<256x!velkir.fp4x2_e2m1, 2>, %l1i: memref<256x!velkir.int4x2, 2>, %gm: memref<256x!velkir.fp4x2_e2m1>, %c0: index) {
  %c9 = arith.constant 9 : index
  %c3 = arith.constant 3 : index
  %x = arith.constant 0 : i32
  %w = arith.constant 0 : i64
  // expected-error @+1 {{'orvcube.copy_l12l0b_trans' op source offset 9 starts inside a byte}}
  orvcube.copy_l12l0b_trans %l0b[%c0], %l1[%c9], %x, %x, %x, %x, %x, %x : memref<256x!velkir.fp4x2_e2m1, 4>, memref<256x!velkir.fp4x2_e2m1, 2>
  return
}

// -----

func.func @sub_byte_dst_offset_copy_l12l0b_trans(%l0b: memref<256x!velkir.fp4x2_e2m1, 4>, %l1: memref<256x!velkir.fp4x2_e2m1, 2>, %c0: index) {
  %c3 = arith.constant 3 : index
  %x = arith.constant 0 : i32
  // expected-error @+1 {{'orvcube.copy_l12l0b_trans' op destination offset 3 starts inside a byte}}
  orvcube.copy_l12l0b_trans %l0b[%c3], %l1[%c0], %x, %x, %x, %x, %x, %x : memref<256x!velkir.fp4x2_e2m1, 4>, memref<256x!velkir.fp4x2_e2m1, 2>
  return
}

// -----

func.func @sub_byte_offset_copy_gm2l1(%l0a: memref<256x!velkir.fp4x2_e2m1, 3>, %l0b: memref<256x!velkir.fp4x2_e2m1, 4>, %l1: memref<256x!velkir.fp4x2_e2m1, 2>, %l1i: memref<256x!velkir.int4x2, 2>, %gm: memref<256x!velkir.fp4x2_e2m1>, %c0: index) {
  %c9 = arith.constant 9 : index
  %c3 = arith.constant 3 : index
  %x = arith.constant 0 : i32
  %w = arith.constant 0 : i64
  // expected-error @+1 {{'orvcube.copy_gm2l1' op source offset 9 starts inside a byte}}
  orvcube.copy_gm2l1 %l1[%c0], %gm[%c9], %x, %x, %w, %x, %w, %w, %x l2_cache_ctl %x {nd2nz = true} : memref<256x!velkir.fp4x2_e2m1, 2>, memref<256x!velkir.fp4x2_e2m1>
  return
}

// -----

func.func @sub_byte_offset_fill_l1(%l0a: memref<256x!velkir.fp4x2_e2m1, 3>, %l0b: memref<256x!velkir.fp4x2_e2m1, 4>, %l1: memref<256x!velkir.fp4x2_e2m1, 2>, %l1i: memref<256x!velkir.int4x2, 2>, %gm: memref<256x!velkir.fp4x2_e2m1>, %c0: index) {
  %c9 = arith.constant 9 : index
  %c3 = arith.constant 3 : index
  %x = arith.constant 0 : i32
  %w = arith.constant 0 : i64
  // expected-error @+1 {{'orvcube.fill_l1' op destination offset 3 starts inside a byte of 4-bit elements}}
  orvcube.fill_l1 %l1i[%c3], %x, %x, %x, %x : memref<256x!velkir.int4x2, 2>, i32
  return
}
