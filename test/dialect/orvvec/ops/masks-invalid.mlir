// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Only the mask shuffles check the value of `elem_bits`.

func.func @mask_intlv_elem_bits_64(%a: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.mask_intlv' op elem_bits must be 8, 16, or 32}}
  %0:2 = orvvec.mask_intlv %a, %a elem_bits 64 : !orvvec.mask, !orvvec.mask -> !orvvec.mask, !orvvec.mask
  return
}

// -----

func.func @mask_deintlv_elem_bits_negative(%a: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.mask_deintlv' op elem_bits must be 8, 16, or 32}}
  %0:2 = "orvvec.mask_deintlv"(%a, %a) <{elem_bits = -8 : i32}> : (!orvvec.mask, !orvvec.mask) -> (!orvvec.mask, !orvvec.mask)
  return
}

// -----

// The kind check comes first.
func.func @mask_deintlv_elem_bits_i64(%a: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.mask_deintlv' op attribute 'elem_bits' failed to satisfy constraint: 32-bit signless integer attribute}}
  %0:2 = "orvvec.mask_deintlv"(%a, %a) <{elem_bits = 64 : i64}> : (!orvvec.mask, !orvvec.mask) -> (!orvvec.mask, !orvvec.mask)
  return
}

// -----

func.func @create_mask_pat_mode_integer() {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %0 = orvvec.create_mask pat_mode 1 : !orvvec.mask
  return
}

// -----

// The clauses stand in their order.
func.func @create_mask_clauses_swapped() {
  // expected-error @+1 {{expected ':'}}
  %0 = orvvec.create_mask pat_mode "PAT_ALL" elem_bits 16 : !orvvec.mask
  return
}

// -----

func.func @create_mask_result_not_mask() {
  // expected-error @+1 {{invalid kind of type specified}}
  %0 = orvvec.create_mask : !orvvec.vreg<i1>
  return
}

// -----

func.func @update_mask_elem_bits_in_dictionary_not_i32(%n: i32) {
  // expected-error @+1 {{'orvvec.update_mask' op attribute 'elem_bits' failed to satisfy constraint: 32-bit signless integer attribute}}
  %0:2 = orvvec.update_mask %n {elem_bits = 8 : i8} : !orvvec.mask
  return
}

// -----

func.func @update_mask_remaining_not_i32(%n: i64) {
  // expected-error @+1 {{'orvvec.update_mask' op operand #0 must be 32-bit signless integer, but got 'i64'}}
  %0:2 = "orvvec.update_mask"(%n) : (i64) -> (!orvvec.mask, i32)
  return
}

// -----

// Built with a data register where a mask belongs (the text form cannot
// write one: the parser types every operand of mask logic as a mask).
func.func @mask_and_vreg_operand(%a: !orvvec.mask, %v: !orvvec.vreg<i8>) {
  // expected-error @+1 {{'orvvec.mask_and' op operand #1 must be OrvaneC vector mask register (vector_bool), but got '!orvvec.vreg<i8>'}}
  %0 = "orvvec.mask_and"(%a, %v, %a) : (!orvvec.mask, !orvvec.vreg<i8>, !orvvec.mask) -> !orvvec.mask
  return
}

// -----

func.func @addr_gen_operand_not_index(%i: index, %n: i32) {
  // expected-error @+1 {{'orvvec.addr_gen' op operand #1 must be variadic of index, but got 'i32'}}
  %0 = "orvvec.addr_gen"(%i, %n) : (index, i32) -> !orvvec.addr_reg
  return
}

// -----

func.func @addr_gen_result_not_addr_reg(%i: index) {
  // expected-error @+1 {{invalid kind of type specified}}
  %0 = orvvec.addr_gen %i : !orvvec.mask
  return
}

// -----

func.func @duplicate_two_merge_sources(%v: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.duplicate' op operand group starting at #2 requires 0 or 1 element, but found 2}}
  %0 = "orvvec.duplicate"(%v, %m, %v, %v) : (!orvvec.vreg<f32>, !orvvec.mask, !orvvec.vreg<f32>, !orvvec.vreg<f32>) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @duplicate_scalar_two_merge_sources(%s: f32, %m: !orvvec.mask, %v: !orvvec.vreg<f32>) {
  // expected-error @+1 {{'orvvec.duplicate_scalar' op operand group starting at #2 requires 0 or 1 element, but found 2}}
  %0 = "orvvec.duplicate_scalar"(%s, %m, %v, %v) : (f32, !orvvec.mask, !orvvec.vreg<f32>, !orvvec.vreg<f32>) -> !orvvec.vreg<f32>
  return
}

// -----

// The mask is checked before the merge group.
func.func @duplicate_mask_before_group(%v: !orvvec.vreg<f32>) {
  // expected-error @+1 {{'orvvec.duplicate' op operand #1 must be OrvaneC vector mask register (vector_bool), but got '!orvvec.vreg<f32>'}}
  %0 = "orvvec.duplicate"(%v, %v, %v, %v) : (!orvvec.vreg<f32>, !orvvec.vreg<f32>, !orvvec.vreg<f32>, !orvvec.vreg<f32>) -> !orvvec.vreg<f32>
  return
}

// -----

func.func @duplicate_merge_not_vreg(%v: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.duplicate' op operand #2 must be OrvaneC vector data register (256 bytes), but got '!orvvec.mask'}}
  %0 = orvvec.duplicate %v, %m merge %m : !orvvec.mask : <f32> -> <f32>
  return
}

// -----

func.func @duplicate_pos_not_string(%v: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.duplicate' op attribute 'pos' failed to satisfy constraint: string attribute}}
  %0 = orvvec.duplicate %v, %m {pos = 1 : i32} : <f32> -> <f32>
  return
}

// -----

func.func @arange_result_not_vreg(%n: i32) {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = orvvec.arange %n : i32 -> !orvvec.addr_reg
  return
}

// -----

// No operation of these families takes registers of 64-bit integers.

func.func @b64_duplicate_scalar_signed(%s: i64, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.duplicate_scalar' op int64/uint64 is not supported by this operation on arch3510}}
  %0 = orvvec.duplicate_scalar %s, %m : i64 -> <si64>
  return
}

// -----

func.func @b64_duplicate_scalar_unsigned(%s: i64, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.duplicate_scalar' op int64/uint64 is not supported by this operation on arch3510}}
  %0 = orvvec.duplicate_scalar %s, %m : i64 -> <ui64>
  return
}

// -----

func.func @b64_duplicate_merge_source(%v: !orvvec.vreg<f32>, %m: !orvvec.mask, %old: !orvvec.vreg<i64>) {
  // expected-error @+1 {{'orvvec.duplicate' op int64/uint64 is not supported by this operation on arch3510}}
  %0 = orvvec.duplicate %v, %m merge %old : !orvvec.vreg<i64> : <f32> -> <f32>
  return
}

// -----

func.func @b64_arange(%s: i64) {
  // expected-error @+1 {{'orvvec.arange' op int64/uint64 is not supported by this operation on arch3510}}
  %0 = orvvec.arange %s : i64 -> <i64>
  return
}
