// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Diagnostics of the raw vector register operations before their own rules:
// the textual forms (register, mask and attribute positions, parse-time
// attribute checks) and the generated checks (required attributes first,
// then attribute kinds in declaration order, operands, results).

// -----

// A mask is no data register: the register position names the type class.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_in_a_register_position(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = velkir.raw_reg.load %t[%i] : !ub_f32, index -> !orvvec.mask
  return
}

// -----

// A data register is no mask.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @register_in_a_mask_position(%t: !ub_f32, %i: index, %v: !orvvec.vreg<f32>) {
  // expected-error @+1 {{invalid kind of type specified}}
  velkir.raw_reg.store %t[%i], %v, %v : !ub_f32, index, <f32>, !orvvec.vreg<f32>
  return
}

// -----

// A stripped register needs its element type.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @stripped_register_without_element_type(%t: !ub_f32, %i: index) {
  // expected-error @+2 {{expected non-function type}}
  // expected-error @+1 {{failed to parse VRegType parameter 'elementType' which is to be a `Type`}}
  %0 = velkir.raw_reg.load %t[%i] : !ub_f32, index -> <>
  return
}

// -----

// A numeric barrier mode is no string.
func.func @numeric_mem_bar_mode() {
  // expected-error @+1 {{invalid kind of attribute specified}}
  velkir.raw_reg.mem_bar 3
  return
}

// -----

// A bare barrier mode is no attribute.
func.func @bare_mem_bar_mode() {
  // expected-error @+1 {{expected attribute value}}
  velkir.raw_reg.mem_bar vst_vld
  return
}

// -----

// A numeric dist is no string.
!ub_i32 = !velkir.tensor<<ub, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @numeric_mask_store_dist(%t: !ub_i32, %i: index, %m: !orvvec.mask) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  velkir.raw_reg.mask_store %t[%i], %m 1 : !ub_i32, !orvvec.mask
  return
}

// -----

// elem_bits takes an integer.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @string_elem_bits(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %0 = velkir.raw_reg.mask_load %t[%i] "norm" elem_bits "16" : !ub_f32 -> !orvvec.mask
  return
}

// -----

// no_clear_ar written with a value fails the parse-time check.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @no_clear_ar_with_a_value(%t: !ub_f32) {
  // expected-error @+1 {{'velkir.raw_reg.store_unalign_begin' op attribute 'no_clear_ar' failed to satisfy constraint: unit attribute}}
  velkir.raw_reg.store_unalign_begin %t {no_clear_ar = true} : !ub_f32
  return
}

// -----

// post_update in the dictionary is checked while parsing.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @post_update_not_a_bool(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.load' op attribute 'post_update' failed to satisfy constraint: bool attribute}}
  %0 = velkir.raw_reg.load %t[%i] {post_update = 1 : i32} : !ub_f32, index -> <f32>
  return
}

// -----

// A datablock gather lists as many mask types as masks.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_datablock_mask_without_type(%t: !ub_f32, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{0 operands present, but expected 1}}
  %0 = velkir.raw_reg.gather_datablock %t, %x, : !orvvec.mask : !ub_f32, <ui32> -> <f32>
  return
}

// -----

// A required attribute is tested before the kinds of the others.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_load_without_dist(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.mask_load' op requires attribute 'dist'}}
  %0 = "velkir.raw_reg.mask_load"(%t, %i) <{elem_bits = 8 : i32}> : (!ub_f32, index) -> !orvvec.mask
  return
}

// -----

// elem_bits is a 32-bit integer.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_load_i64_elem_bits(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.mask_load' op attribute 'elem_bits' failed to satisfy constraint: 32-bit signless integer attribute}}
  %0 = "velkir.raw_reg.mask_load"(%t, %i) {dist = "norm", elem_bits = 8 : i64} : (!ub_f32, index) -> !orvvec.mask
  return
}

// -----

// Without dist, a malformed elem_bits is not reported.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_load_without_dist_and_i64_elem_bits(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.mask_load' op requires attribute 'dist'}}
  %0 = "velkir.raw_reg.mask_load"(%t, %i) <{elem_bits = 8 : i64}> : (!ub_f32, index) -> !orvvec.mask
  return
}

// -----

// A barrier needs its mode.
func.func @mem_bar_without_mode() {
  // expected-error @+1 {{'velkir.raw_reg.mem_bar' op requires attribute 'mode'}}
  "velkir.raw_reg.mem_bar"() : () -> ()
  return
}

// -----

// mode is a string, tested before post_update and the operands.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_integer_mode(%t: !ub_f32, %i: i32, %v: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // expected-error @+1 {{'velkir.raw_reg.store_pack' op attribute 'mode' failed to satisfy constraint: string attribute}}
  "velkir.raw_reg.store_pack"(%t, %i, %v, %m) {mode = 1 : i32, post_update = 1 : i32} : (!ub_f32, i32, !orvvec.vreg<f16>, !orvvec.mask) -> ()
  return
}

// -----

// no_clear_ar is a unit attribute.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @no_clear_ar_bool_generic(%t: !ub_f32) {
  // expected-error @+1 {{'velkir.raw_reg.store_unalign_begin' op attribute 'no_clear_ar' failed to satisfy constraint: unit attribute}}
  "velkir.raw_reg.store_unalign_begin"(%t) {no_clear_ar = true} : (!ub_f32) -> ()
  return
}

// -----

// An offset is an index or an address register.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_i32_offset(%t: !ub_f32, %i: i32) {
  // expected-error @+1 {{'velkir.raw_reg.load' op operand #1 must be index or OrvaneC orv API address generator register (addr_reg, orv_update_addr_reg), but got 'i32'}}
  %0 = velkir.raw_reg.load %t[%i] : !ub_f32, i32 -> <f32>
  return
}

// -----

// An unaligned load takes an index offset only.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unalign_address_register(%t: !ub_f32, %a: !orvvec.addr_reg) {
  // expected-error @+1 {{'velkir.raw_reg.load_unalign' op operand #1 must be index, but got '!orvvec.addr_reg'}}
  %0 = "velkir.raw_reg.load_unalign"(%t, %a) : (!ub_f32, !orvvec.addr_reg) -> !orvvec.vreg<f32>
  return
}

// -----

// A channel is no tensor operand here.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_from_a_channel(%c: !velkir.channel<!ub_f32, 2, cross_core>, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.load' op operand #0 must be VELKIR Tensor type, but got}}
  %0 = "velkir.raw_reg.load"(%c, %i) : (!velkir.channel<!ub_f32, 2, cross_core>, index) -> !orvvec.vreg<f32>
  return
}

// -----

// The value of a store is a data register.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_mask_as_value(%t: !ub_f32, %i: index, %m: !orvvec.mask) {
  // expected-error @+1 {{'velkir.raw_reg.store' op operand #2 must be OrvaneC vector data register (256 bytes), but got '!orvvec.mask'}}
  "velkir.raw_reg.store"(%t, %i, %m, %m) : (!ub_f32, index, !orvvec.mask, !orvvec.mask) -> ()
  return
}

// -----

// A datablock gather has at most one mask.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_datablock_two_masks(%t: !ub_f32, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{'velkir.raw_reg.gather_datablock' op operand group starting at #2 requires 0 or 1 element, but found 2}}
  %0 = "velkir.raw_reg.gather_datablock"(%t, %x, %m, %m) : (!ub_f32, !orvvec.vreg<ui32>, !orvvec.mask, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

// The optional operand of a datablock gather is a mask.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_datablock_register_as_mask(%t: !ub_f32, %x: !orvvec.vreg<ui32>, %v: !orvvec.vreg<f16>) {
  // expected-error @+1 {{'velkir.raw_reg.gather_datablock' op operand #2 must be OrvaneC vector mask register (vector_bool), but got '!orvvec.vreg<f16>'}}
  %0 = "velkir.raw_reg.gather_datablock"(%t, %x, %v) : (!ub_f32, !orvvec.vreg<ui32>, !orvvec.vreg<f16>) -> !orvvec.vreg<f32>
  return
}

// -----

// A gather takes exactly three operands.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_without_mask(%t: !ub_f32, %x: !orvvec.vreg<ui32>) {
  // expected-error @+1 {{'velkir.raw_reg.gather' op expected 3 operands, but found 2}}
  %0 = "velkir.raw_reg.gather"(%t, %x) : (!ub_f32, !orvvec.vreg<ui32>) -> !orvvec.vreg<f32>
  return
}

// -----

// The second de-interleaved result is a data register.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_deintlv_mask_result(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.load_deintlv' op result #1 must be OrvaneC vector data register (256 bytes), but got '!orvvec.mask'}}
  %0:2 = "velkir.raw_reg.load_deintlv"(%t, %i) : (!ub_f32, index) -> (!orvvec.vreg<f32>, !orvvec.mask)
  return
}

// -----

// A mask load produces a mask.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_load_register_result(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.mask_load' op result #0 must be OrvaneC vector mask register (vector_bool), but got '!orvvec.vreg<f32>'}}
  %0 = "velkir.raw_reg.mask_load"(%t, %i) <{dist = "norm"}> : (!ub_f32, index) -> !orvvec.vreg<f32>
  return
}

