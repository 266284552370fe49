// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Type rules run in the form's order; the first failure is the only one.
func.func @add_both_sources_differ(%a: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.add' op failed to verify that lhs type matches result}}
  %r = "orvvec.add"(%a, %a, %m) : (!orvvec.vreg<f16>, !orvvec.vreg<f16>, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @madd_third_source_differs(%a: !orvvec.vreg<f32>, %b: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // expected-error @below {{failed to verify that addend type matches result}}
  %r = "orvvec.madd"(%a, %a, %b, %m) : (!orvvec.vreg<f32>, !orvvec.vreg<f32>, !orvvec.vreg<f16>, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @select_false_source_differs(%a: !orvvec.vreg<f32>, %b: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // expected-error @below {{failed to verify that src_false type matches result}}
  %r = "orvvec.select"(%a, %b, %m) : (!orvvec.vreg<f32>, !orvvec.vreg<f16>, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @reduce_sum_widening(%v: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.reduce_sum' op failed to verify that src type matches result}}
  %r = "orvvec.reduce_sum"(%v, %m) : (!orvvec.vreg<f16>, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @addc_two_carry_inputs(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.addc' op operand group starting at #2 requires 0 or 1 element, but found 2}}
  %c, %d = "orvvec.addc"(%a, %a, %m, %m, %m) : (!orvvec.vreg<i32>, !orvvec.vreg<i32>, !orvvec.mask, !orvvec.mask, !orvvec.mask) -> (!orvvec.mask, !orvvec.vreg<i32>)
  return
}

// -----

func.func @subc_two_operands(%a: !orvvec.vreg<i32>) {
  // expected-error @below {{'orvvec.subc' op expected 3 or more operands, but found 2}}
  %c, %d = "orvvec.subc"(%a, %a) : (!orvvec.vreg<i32>, !orvvec.vreg<i32>) -> (!orvvec.mask, !orvvec.vreg<i32>)
  return
}

// -----

func.func @addc_carry_result_not_mask(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.addc' op result #0 must be OrvaneC vector mask register (vector_bool)}}
  %c, %d = "orvvec.addc"(%a, %a, %m) : (!orvvec.vreg<i32>, !orvvec.vreg<i32>, !orvvec.mask) -> (!orvvec.vreg<i32>, !orvvec.vreg<i32>)
  return
}

// -----

func.func @addc_five_operands_text(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{5 operands present, but expected 4}}
  %c, %d = orvvec.addc %a, %a, %m, %m, %m : <i32>, <i32> -> !orvvec.mask, <i32>
  return
}

// -----

func.func @subc_two_operands_text(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{2 operands present, but expected 3}}
  %c, %d = orvvec.subc %a, %m : <i32>, <i32> -> !orvvec.mask, <i32>
  return
}

// -----

func.func @addc_carry_type_not_mask(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{invalid kind of type specified}}
  %c, %d = orvvec.addc %a, %a, %m : <i32>, <i32> -> !orvvec.vreg<i32>, <i32>
  return
}

// -----

func.func @shl_without_shift_bits(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.shl' op requires attribute 'shift_bits'}}
  %r = "orvvec.shl"(%a, %m) : (!orvvec.vreg<i32>, !orvvec.mask) -> !orvvec.vreg<i32>
  return
}

// -----

func.func @shr_shift_bits_i64(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{attribute 'shift_bits' failed to satisfy constraint: 32-bit signless integer attribute}}
  %r = orvvec.shr %a, 3, %m {shift_bits = 3 : i64} : <i32> -> <i32>
  return
}

// -----

// 64-bit elements: the operations the rule does not name reject them.
func.func @exp_i64(%a: !orvvec.vreg<i64>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.exp' op int64/uint64 is not supported by this operation on arch3510}}
  %r = orvvec.exp %a, %m : <i64>
  return
}

// -----

func.func @gather_i64(%buf: memref<256xi64>, %off: index, %idx: !orvvec.vreg<i64>, %m: !orvvec.mask) {
  // expected-error @below {{int64/uint64 is not supported by this operation on arch3510}}
  %r = orvvec.gather %buf[%off], %idx, %m : memref<256xi64>, <i64>, !orvvec.mask -> <i64>
  return
}

// -----

func.func @cmp_eq_i64_i32(%a: !orvvec.vreg<i64>, %b: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.cmp_eq' op b64 register element types must match}}
  %r = orvvec.cmp_eq %a, %b, %m : <i64>, <i32> -> !orvvec.mask
  return
}

// -----

func.func @shl_ui64_by_64(%a: !orvvec.vreg<ui64>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.shl' op b64 shift must be in [0, 64)}}
  %r = orvvec.shl %a, 64, %m : <ui64> -> <ui64>
  return
}

// -----

func.func @shr_ui64_by_minus_one(%a: !orvvec.vreg<ui64>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.shr' op b64 shift must be in [0, 64)}}
  %r = orvvec.shr %a, -1, %m : <ui64> -> <ui64>
  return
}

// -----

func.func @cast_ui64_to_i32(%a: !orvvec.vreg<ui64>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.cast' op supported b64 casts are int32/float32 to int64 and int64 to int32/float32}}
  %r = orvvec.cast %a, %m : <ui64> -> <i32>
  return
}

// -----

func.func @cast_i64_to_f16(%a: !orvvec.vreg<i64>, %m: !orvvec.mask) {
  // expected-error @below {{supported b64 casts are int32/float32 to int64 and int64 to int32/float32}}
  %r = orvvec.cast %a, %m : <i64> -> <f16>
  return
}

// -----

func.func @floor_i32(%a: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.floor' op requires an f16, bf16, or f32 vector register}}
  %r = orvvec.floor %a, %m : <i32>
  return
}

// -----

func.func @cast_same_element_type(%a: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.cast' op source and destination element types must differ}}
  %r = orvvec.cast %a, %m : <f32> -> <f32>
  return
}

// -----

func.func @cast_rounding_out_of_range(%a: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.cast' op attribute 'rounding' failed to satisfy constraint: Orv dialect cast rounding mode}}
  %r = orvvec.cast %a, %m {rounding = 8 : i32} : <f32> -> <f16>
  return
}

// -----

// While reading, the entries are checked in storage order: the register
// layout before the rounding mode.
func.func @cast_layout_out_of_range(%a: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.cast' op attribute 'reg_layout' failed to satisfy constraint: OrvaneC register layout mode}}
  %r = orvvec.cast %a, %m {rounding = 9 : i32, reg_layout = 4 : i32} : <f32> -> <f16>
  return
}

// -----

func.func @cast_two_partials(%a: !orvvec.vreg<f32>, %b: !orvvec.vreg<f16>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.cast' op operand group starting at #2 requires 0 or 1 element, but found 2}}
  %r = "orvvec.cast"(%a, %m, %b, %b) : (!orvvec.vreg<f32>, !orvvec.mask, !orvvec.vreg<f16>, !orvvec.vreg<f16>) -> !orvvec.vreg<f16>
  return
}

// -----

func.func @pack_without_properties(%a: !orvvec.vreg<i32>) {
  // expected-error @below {{'orvvec.pack' op requires attribute 'dst_elem_bits'}}
  %r = "orvvec.pack"(%a) : (!orvvec.vreg<i32>) -> !orvvec.vreg<i16>
  return
}

// -----

// Verification checks the kinds in the order src_elem_bits, dst_elem_bits,
// part.
func.func @pack_width_kind(%a: !orvvec.vreg<i32>) {
  // expected-error @below {{'orvvec.pack' op attribute 'src_elem_bits' failed to satisfy constraint: 32-bit signless integer attribute}}
  %r = "orvvec.pack"(%a) <{src_elem_bits = 32 : i64, dst_elem_bits = 16 : i64, part = "high"}> : (!orvvec.vreg<i32>) -> !orvvec.vreg<i16>
  return
}

// -----

func.func @unpack_integer_part(%a: !orvvec.vreg<i16>) {
  // expected-error @below {{'orvvec.unpack' op attribute 'part' failed to satisfy constraint: string attribute}}
  %r = orvvec.unpack %a {part = 1 : i32} : <i16> -> <i32>
  return
}

// -----

func.func @unpack_without_part(%a: !orvvec.vreg<i16>) {
  // expected-error @below {{'orvvec.unpack' op requires attribute 'part'}}
  %r = orvvec.unpack %a : <i16> -> <i32>
  return
}

// -----

func.func @deintlv_second_result_differs(%a: !orvvec.vreg<i16>) {
  // expected-error @below {{'orvvec.deintlv' op all input and output vector register types must match}}
  %r0, %r1 = orvvec.deintlv %a, %a : <i16>, <i16> -> <i16>, <i32>
  return
}

// -----

func.func @gather_datablock_two_masks(%buf: memref<256xf32>, %off: index, %idx: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.gather_datablock' op operand group starting at #3 requires 0 or 1 element, but found 2}}
  %r = "orvvec.gather_datablock"(%buf, %off, %idx, %m, %m) : (memref<256xf32>, index, !orvvec.vreg<i32>, !orvvec.mask, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @gather_base_not_memref(%off: index, %idx: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.gather' op operand #0 must be memref of any type values, but got 'index'}}
  %r = "orvvec.gather"(%off, %off, %idx, %m) : (index, index, !orvvec.vreg<i32>, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @gather_offset_i32(%buf: memref<256xf32>, %off: i32, %idx: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @below {{'orvvec.gather' op operand #1 must be index, but got 'i32'}}
  %r = "orvvec.gather"(%buf, %off, %idx, %m) : (memref<256xf32>, i32, !orvvec.vreg<i32>, !orvvec.mask) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @histogram_bin_kind(%a: !orvvec.vreg<ui8>, %m: !orvvec.mask) {
  // expected-error @below {{attribute 'bin' failed to satisfy constraint: 32-bit signless integer attribute}}
  %r = orvvec.frequency_histogram %a, %m {bin = true} : <ui8>, !orvvec.mask -> <ui16>
  return
}

// -----

func.func @vreg_position_not_vreg(%a: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @below {{invalid kind of Type specified}}
  %r = orvvec.abs %a, %m : !orvvec.mask
  return
}

// -----

func.func @compare_result_not_mask(%a: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @below {{invalid kind of type specified}}
  %r = orvvec.cmp_lt %a, %a, %m : <f32>, <f32> -> !orvvec.vreg<f32>
  return
}
