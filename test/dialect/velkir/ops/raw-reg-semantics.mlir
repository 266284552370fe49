// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The hand-written rules of the raw vector register operations: element
// types and raw bit widths of the tensor, the data registers and the masks,
// the width and mode keywords, the index registers of gathers and
// scatters. Each case shows the first rule an operation violates; valid
// neighbours show where the rule stops.

// -----

// A load converts no element type.
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_keeps_the_tensor_dtype(%t: !ub_f16, %i: index) {
  %ok = velkir.raw_reg.load %t[%i] : !ub_f16, index -> <f16>
  // expected-error @+1 {{result dtype must match tensor element type}}
  %0 = velkir.raw_reg.load %t[%i] : !ub_f16, index -> <f32>
  return
}

// -----

// Up-sampling reads 8-bit and 16-bit elements, storage types included.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_e8m0 = !velkir.tensor<<ub, !velkir.fp8_e8m0>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_upsample_needs_8_or_16_bits(%h: !ub_f16, %e: !ub_e8m0, %t: !ub_f32, %i: index) {
  %a = velkir.raw_reg.load_upsample %h[%i] : !ub_f16, index -> <f16>
  %b = velkir.raw_reg.load_upsample %e[%i] : !ub_e8m0, index -> <!velkir.fp8_e8m0>
  // expected-error @+1 {{load_upsample requires an 8-bit or 16-bit tensor element type}}
  %0 = velkir.raw_reg.load_upsample %t[%i] : !ub_f32, index -> <f32>
  return
}

// -----

// The packed 4-bit pairs are no 8-bit element.
!ub_i4x2 = !velkir.tensor<<ub, !velkir.int4x2>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_downsample_rejects_4_bit_pairs(%t: !ub_i4x2, %i: index) {
  // expected-error @+1 {{load_downsample requires an 8-bit or 16-bit tensor element type}}
  %0 = velkir.raw_reg.load_downsample %t[%i] : !ub_i4x2, index -> <!velkir.int4x2>
  return
}

// -----

// Down-sampling compares the result with the tensor it reads.
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_downsample_keeps_the_tensor_dtype(%t: !ub_i8, %i: index) {
  // expected-error @+1 {{result dtype must match tensor element type}}
  %0 = velkir.raw_reg.load_downsample %t[%i] : !ub_i8, index -> <ui8>
  return
}

// -----

// An unaligned load converts no element type.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unalign_keeps_the_tensor_dtype(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{result dtype must match tensor element type}}
  %0 = velkir.raw_reg.load_unalign %t[%i] : !ub_f32 -> <i32>
  return
}

// -----

// A strided load converts no element type.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_strided_keeps_the_tensor_dtype(%t: !ub_f32, %i: index, %m: !orvvec.mask) {
  // expected-error @+1 {{result dtype must match tensor element type}}
  %0 = velkir.raw_reg.load_strided %t[%i], %m, %i, %i : !ub_f32, !orvvec.mask -> <f16>
  return
}

// -----

// Without a width a broadcast load converts no element type.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_brc_without_width_keeps_the_dtype(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{result dtype must match tensor element type}}
  %0 = velkir.raw_reg.load_brc %t[%i] : !ub_f32, index -> <i32>
  return
}

// -----

// The e2b widths compare bit widths only: f16 into bf16 is fine.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_brc_e2b_compares_widths(%h: !ub_f16, %t: !ub_f32, %i: index) {
  %ok = velkir.raw_reg.load_brc %h[%i] {brc_width = "e2b_b16"} : !ub_f16, index -> <bf16>
  // expected-error @+1 {{brc_width e2b_b16 requires a 16-bit result register}}
  %0 = velkir.raw_reg.load_brc %h[%i] {brc_width = "e2b_b16"} : !ub_f16, index -> <f32>
  return
}

// -----

// The e2b_b32 width needs a 32-bit source element.
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_brc_e2b_b32_needs_a_32_bit_source(%h: !ub_f16, %i: index) {
  // expected-error @+1 {{brc_width e2b_b32 requires a 32-bit source buffer element}}
  %0 = velkir.raw_reg.load_brc %h[%i] {brc_width = "e2b_b32"} : !ub_f16, index -> <f32>
  return
}

// -----

// The b8 and b16 widths need 32-bit integers of any signedness.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_ui32 = !velkir.tensor<<ub, ui32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_brc_b8_needs_32_bit_integers(%u: !ub_ui32, %t: !ub_f32, %i: index) {
  %ok = velkir.raw_reg.load_brc %u[%i] {brc_width = "b16"} : !ub_ui32, index -> <i32>
  // expected-error @+1 {{brc_width b8/b16 requires a 32-bit result register}}
  %0 = velkir.raw_reg.load_brc %t[%i] {brc_width = "b8"} : !ub_f32, index -> <f32>
  return
}

// -----

// The b8 width needs a 32-bit integer source.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_brc_b8_needs_a_32_bit_integer_source(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{brc_width b8/b16 requires a 32-bit source buffer element}}
  %0 = velkir.raw_reg.load_brc %t[%i] {brc_width = "b8"} : !ub_f32, index -> <i32>
  return
}

// -----

// An unknown broadcast width is named.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_brc_unknown_width(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{brc_width must be 'b8', 'b16', 'e2b_b16', or 'e2b_b32', got 'e2b_b8'}}
  %0 = velkir.raw_reg.load_brc %t[%i] {brc_width = "e2b_b8"} : !ub_f32, index -> <f32>
  return
}

// -----

// Both de-interleaved registers have one dtype.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_deintlv_results_share_a_dtype(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{result0 and result1 must have the same dtype}}
  %0:2 = velkir.raw_reg.load_deintlv %t[%i] : !ub_f32, index -> <f32>, <i32>
  return
}

// -----

// Without a width any tensor element is fine; b16 splits 16-bit lanes out of wider source elements.
!ub_i32 = !velkir.tensor<<ub, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_deintlv_b16_from_wider_source(%t: !ub_i32, %i: index) {
  %0:2 = velkir.raw_reg.load_deintlv %t[%i] : !ub_i32, index -> <f64>, <f64>
  %1:2 = velkir.raw_reg.load_deintlv %t[%i] {dintlv_width = "b16"} : !ub_i32, index -> <i16>, <i16>
  return
}

// -----

// An unknown de-interleave width is named.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_deintlv_unknown_width(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{dintlv_width must be 'b8', 'b16', or 'b32', got 'b64'}}
  %0:2 = velkir.raw_reg.load_deintlv %t[%i] {dintlv_width = "b64"} : !ub_f32, index -> <f32>, <f32>
  return
}

// -----

// The width fixes the result registers.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_deintlv_width_fixes_the_results(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{dintlv_width b16 requires 16-bit result registers}}
  %0:2 = velkir.raw_reg.load_deintlv %t[%i] {dintlv_width = "b16"} : !ub_f32, index -> <f32>, <f32>
  return
}

// -----

// The source element is at least as wide as the width.
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_deintlv_source_at_least_as_wide(%t: !ub_i8, %i: index) {
  // expected-error @+1 {{dintlv_width b16 requires source element bit-width >= 16}}
  %0:2 = velkir.raw_reg.load_deintlv %t[%i] {dintlv_width = "b16"} : !ub_i8, index -> <i16>, <i16>
  return
}

// -----

// b16_to_b32 keeps the dtype or widens into i32/ui32.
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unpack_b16_to_b32_results(%t: !ub_f16, %i: index) {
  %a = velkir.raw_reg.load_unpack %t[%i] "b16_to_b32" : !ub_f16, index -> <f16>
  %b = velkir.raw_reg.load_unpack %t[%i] "b16_to_b32" : !ub_f16, index -> <i32>
  %c = velkir.raw_reg.load_unpack %t[%i] "b16_to_b32" : !ub_f16, index -> <ui32>
  // expected-error @+1 {{mode 'b16_to_b32' result dtype must match tensor element type}}
  %0 = velkir.raw_reg.load_unpack %t[%i] "b16_to_b32" : !ub_f16, index -> <si32>
  return
}

// -----

// b16_to_b32 reads 16-bit elements.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unpack_b16_to_b32_needs_16_bits(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{mode 'b16_to_b32' requires a 16-bit tensor element type}}
  %0 = velkir.raw_reg.load_unpack %t[%i] "b16_to_b32" : !ub_f32, index -> <f32>
  return
}

// -----

// b8_to_b16 reads 8-bit elements.
!ub_i16 = !velkir.tensor<<ub, i16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unpack_b8_to_b16_needs_8_bits(%t: !ub_i16, %i: index) {
  // expected-error @+1 {{mode 'b8_to_b16' requires an 8-bit tensor element type}}
  %0 = velkir.raw_reg.load_unpack %t[%i] "b8_to_b16" : !ub_i16, index -> <ui16>
  return
}

// -----

// b8_to_b16 widens into ui16.
!ub_ui8 = !velkir.tensor<<ub, ui8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unpack_b8_to_b16_needs_ui16(%t: !ub_ui8, %i: index) {
  // expected-error @+1 {{mode 'b8_to_b16' requires a u16 result register}}
  %0 = velkir.raw_reg.load_unpack %t[%i] "b8_to_b16" : !ub_ui8, index -> <i16>
  return
}

// -----

// b8_to_b32 widens into ui32.
!ub_ui8 = !velkir.tensor<<ub, ui8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unpack_b8_to_b32_needs_ui32(%t: !ub_ui8, %i: index) {
  // expected-error @+1 {{mode 'b8_to_b32' requires a u32 result register}}
  %0 = velkir.raw_reg.load_unpack %t[%i] "b8_to_b32" : !ub_ui8, index -> <ui16>
  return
}

// -----

// An unknown unpack mode is named.
!ub_ui8 = !velkir.tensor<<ub, ui8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_unpack_unknown_mode(%t: !ub_ui8, %i: index) {
  // expected-error @+1 {{unsupported load_unpack mode 'b4_to_b8'}}
  %0 = velkir.raw_reg.load_unpack %t[%i] "b4_to_b8" : !ub_ui8, index -> <ui8>
  return
}

// -----

// A mask is loaded from 32-bit elements.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_i32 = !velkir.tensor<<ub, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_ui16 = !velkir.tensor<<ub, ui16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_load_needs_32_bit_elements(%f: !ub_f32, %u: !ub_i32, %t: !ub_ui16, %i: index) {
  %a = velkir.raw_reg.mask_load %f[%i] "norm" : !ub_f32 -> !orvvec.mask
  %b = velkir.raw_reg.mask_load %u[%i] "norm" : !ub_i32 -> !orvvec.mask
  // expected-error @+1 {{mask_load tensor element type must be 32-bit}}
  %0 = velkir.raw_reg.mask_load %t[%i] "norm" : !ub_ui16 -> !orvvec.mask
  return
}

// -----

// elem_bits is 8, 16 or 32.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_load_elem_bits_values(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{elem_bits must be 8, 16, or 32}}
  %0 = velkir.raw_reg.mask_load %t[%i] "norm" elem_bits 64 : !ub_f32 -> !orvvec.mask
  return
}

// -----

// A mask load distributes norm, upsample or downsample.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_load_dist_values(%t: !ub_f32, %i: index) {
  // expected-error @+1 {{dist must be 'norm', 'upsample', or 'downsample'}}
  %0 = velkir.raw_reg.mask_load %t[%i] "pack" : !ub_f32 -> !orvvec.mask
  return
}

// -----

// A mask is stored into 8-, 16- or 32-bit integers.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_store_needs_integer_elements(%t: !ub_f32, %i: index, %m: !orvvec.mask) {
  // expected-error @+1 {{mask_store tensor element type must be an 8-bit, 16-bit, or 32-bit integer}}
  velkir.raw_reg.mask_store %t[%i], %m "norm" : !ub_f32, !orvvec.mask
  return
}

// -----

// A mask store distributes norm or pack; the mask width is not compared with the tensor.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_ui8 = !velkir.tensor<<ub, ui8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_store_dist_values(%t: !ub_ui8, %f: !ub_f32, %i: index) {
  %m = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 16 : !ub_f32 -> !orvvec.mask
  velkir.raw_reg.mask_store %t[%i], %m "pack" : !ub_ui8, !orvvec.mask
  // expected-error @+1 {{dist must be 'norm' or 'pack'}}
  velkir.raw_reg.mask_store %t[%i], %m "upsample" : !ub_ui8, !orvvec.mask
  return
}

// -----

// The mask of a store matches the stored register; the value is not compared with the tensor.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_mask_width_matches_the_value(%t: !ub_i8, %f: !ub_f32, %i: index, %v: !orvvec.vreg<f32>) {
  %m = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 16 : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 16 do not match raw vreg dtype bit-width 32}}
  velkir.raw_reg.store %t[%i], %v, %m : !ub_i8, index, <f32>, !orvvec.mask
  return
}

// -----

// A strided store checks its mask the same way.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_strided_mask_width_matches_the_value(%t: !ub_f32, %i: index, %v: !orvvec.vreg<i8>) {
  %m = velkir.raw_reg.mask_load %t[%i] "norm" : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 32 do not match raw vreg dtype bit-width 8}}
  velkir.raw_reg.store_strided %t[%i], %v, %m, %i, %i : !ub_f32, <i8>, !orvvec.mask
  return
}

// -----

// A register without a bit width cannot be masked.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @masked_register_needs_a_width(%t: !ub_f32, %i: index, %v: !orvvec.vreg<index>, %m: !orvvec.mask) {
  // expected-error @+1 {{raw register dtype must be integer or float, got 'index'}}
  velkir.raw_reg.store %t[%i], %v, %m : !ub_f32, index, <index>, !orvvec.mask
  return
}

// -----

// b64_to_b32 is recognised and refused.
!ub_i32 = !velkir.tensor<<ub, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b64_to_b32_is_refused(%t: !ub_i32, %i: index, %v: !orvvec.vreg<i64>, %m: !orvvec.mask) {
  // expected-error @+1 {{mode 'b64_to_b32' is not supported: arch3510 exposes no b64 mask update}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b64_to_b32" : !ub_i32, index, <i64>, !orvvec.mask
  return
}

// -----

// b32_to_b16 checks the value and the mask, not the tensor.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b32_to_b16(%t: !ub_f32, %i: index, %h: !orvvec.vreg<f16>, %v: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  velkir.raw_reg.store_pack %t[%i], %h, %m "b32_to_b16" : !ub_f32, index, <f16>, !orvvec.mask
  // expected-error @+1 {{mode 'b32_to_b16' requires a 16-bit raw register value}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b32_to_b16" : !ub_f32, index, <f32>, !orvvec.mask
  return
}

// -----

// b32_to_b16 takes a 32-bit mask.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b32_to_b16_mask(%t: !ub_f32, %i: index, %h: !orvvec.vreg<f16>) {
  %m = velkir.raw_reg.mask_load %t[%i] "norm" elem_bits 16 : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{store_pack b32_to_b16 mask elem bits must be 32}}
  velkir.raw_reg.store_pack %t[%i], %h, %m "b32_to_b16" : !ub_f32, index, <f16>, !orvvec.mask
  return
}

// -----

// b16_to_b8 writes 8-bit elements.
!ub_i16 = !velkir.tensor<<ub, i16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b16_to_b8_tensor(%t: !ub_i16, %i: index, %v: !orvvec.vreg<i16>, %m: !orvvec.mask) {
  // expected-error @+1 {{mode 'b16_to_b8' requires 8-bit tensor element type}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b16_to_b8" : !ub_i16, index, <i16>, !orvvec.mask
  return
}

// -----

// b16_to_b8 packs 16-bit or 8-bit values.
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b16_to_b8_value(%t: !ub_i8, %i: index, %v: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @+1 {{mode 'b16_to_b8' requires 16-bit or 8-bit raw register value}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b16_to_b8" : !ub_i8, index, <i32>, !orvvec.mask
  return
}

// -----

// b16_to_b8 takes a 16-bit mask.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b16_to_b8_mask(%t: !ub_i8, %f: !ub_f32, %i: index, %v: !orvvec.vreg<i16>) {
  %m = velkir.raw_reg.mask_load %f[%i] "norm" : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{store_pack b16_to_b8 mask elem bits must be 16}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b16_to_b8" : !ub_i8, index, <i16>, !orvvec.mask
  return
}

// -----

// b32_to_b8 writes 8-bit elements.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b32_to_b8_tensor(%t: !ub_f32, %i: index, %v: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @+1 {{mode 'b32_to_b8' requires 8-bit tensor element type}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b32_to_b8" : !ub_f32, index, <i32>, !orvvec.mask
  return
}

// -----

// b32_to_b8 packs 32-bit or 8-bit values.
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b32_to_b8_value(%t: !ub_i8, %i: index, %v: !orvvec.vreg<i16>, %m: !orvvec.mask) {
  // expected-error @+1 {{mode 'b32_to_b8' requires 32-bit or 8-bit raw register value}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b32_to_b8" : !ub_i8, index, <i16>, !orvvec.mask
  return
}

// -----

// b32_to_b8 takes a 32-bit mask.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_b32_to_b8_mask(%t: !ub_i8, %f: !ub_f32, %i: index, %v: !orvvec.vreg<i32>) {
  %m = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 8 : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{store_pack b32_to_b8 mask elem bits must be 32}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b32_to_b8" : !ub_i8, index, <i32>, !orvvec.mask
  return
}

// -----

// An unknown pack mode is named.
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_unknown_mode(%t: !ub_i8, %i: index, %v: !orvvec.vreg<i16>, %m: !orvvec.mask) {
  // expected-error @+1 {{unsupported store_pack mode 'b8_to_b4'}}
  velkir.raw_reg.store_pack %t[%i], %v, %m "b8_to_b4" : !ub_i8, index, <i16>, !orvvec.mask
  return
}

// -----

// Both interleaved registers have one dtype.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_interleave_sources_share_a_dtype(%t: !ub_f32, %i: index, %a: !orvvec.vreg<f32>, %b: !orvvec.vreg<i32>) {
  // expected-error @+1 {{src0 and src1 raw_vreg dtypes must match}}
  velkir.raw_reg.store_interleave %t[%i], %a, %b : !ub_f32, <f32>, <i32>
  return
}

// -----

// An unknown interleave width is named.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_interleave_unknown_width(%t: !ub_f32, %i: index, %a: !orvvec.vreg<f32>) {
  // expected-error @+1 {{intlv_width must be 'b8', 'b16', or 'b32', got 'B32'}}
  velkir.raw_reg.store_interleave %t[%i], %a, %a {intlv_width = "B32"} : !ub_f32, <f32>, <f32>
  return
}

// -----

// The width fixes the source registers.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_interleave_width_fixes_the_sources(%t: !ub_f32, %i: index, %a: !orvvec.vreg<f32>) {
  // expected-error @+1 {{intlv_width b16 requires 16-bit src registers}}
  velkir.raw_reg.store_interleave %t[%i], %a, %a {intlv_width = "b16"} : !ub_f32, <f32>, <f32>
  return
}

// -----

// A squeeze keeps the register dtype.
func.func @squeeze_store_reg_keeps_the_dtype(%v: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @+1 {{src and result raw_vreg dtypes must match}}
  %0 = velkir.raw_reg.squeeze_store_reg %v, %m : <f32>, !orvvec.mask -> <i32>
  return
}

// -----

// A squeeze checks its mask against the register.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @squeeze_store_reg_mask_width(%t: !ub_f32, %i: index, %v: !orvvec.vreg<f16>) {
  %m = velkir.raw_reg.mask_load %t[%i] "norm" : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 32 do not match raw vreg dtype bit-width 16}}
  %0 = velkir.raw_reg.squeeze_store_reg %v, %m : <f16>, !orvvec.mask -> <f16>
  return
}

// -----

// An 8-bit gather takes ui16 indices and runs its mask at their width.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_ui8 = !velkir.tensor<<ub, ui8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_b8_indices_and_mask(%t: !ub_ui8, %f: !ub_f32, %i: index, %x: !orvvec.vreg<ui16>) {
  %m16 = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 16 : !ub_f32 -> !orvvec.mask
  %ok = velkir.raw_reg.gather %t, %x, %m16 : !ub_ui8, <ui16>, !orvvec.mask -> <ui8>
  %m8 = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 8 : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 8 do not match raw vreg dtype bit-width 16}}
  %0 = velkir.raw_reg.gather %t, %x, %m8 : !ub_ui8, <ui16>, !orvvec.mask -> <ui8>
  return
}

// -----

// An 8-bit gather needs ui16 indices.
!ub_ui8 = !velkir.tensor<<ub, ui8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_b8_needs_ui16(%t: !ub_ui8, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{gather index must be ui16, got 'ui32'}}
  %0 = velkir.raw_reg.gather %t, %x, %m : !ub_ui8, <ui32>, !orvvec.mask -> <ui8>
  return
}

// -----

// A 16-bit gather takes ui16 or ui32 indices.
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_b16_indices(%t: !ub_f16, %x: !orvvec.vreg<ui32>, %y: !orvvec.vreg<i16>, %m: !orvvec.mask) {
  %ok = velkir.raw_reg.gather %t, %x, %m : !ub_f16, <ui32>, !orvvec.mask -> <f16>
  // expected-error @+1 {{gather b16 index must be ui16 or ui32, got 'i16'}}
  %0 = velkir.raw_reg.gather %t, %y, %m : !ub_f16, <i16>, !orvvec.mask -> <f16>
  return
}

// -----

// A 32-bit gather needs ui32 indices.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_b32_needs_ui32(%t: !ub_f32, %x: !orvvec.vreg<ui16>, %m: !orvvec.mask) {
  // expected-error @+1 {{gather index must be ui32, got 'ui16'}}
  %0 = velkir.raw_reg.gather %t, %x, %m : !ub_f32, <ui16>, !orvvec.mask -> <f32>
  return
}

// -----

// A gather reads 8-, 16- or 32-bit elements.
!ub_f64 = !velkir.tensor<<ub, f64>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_source_widths(%t: !ub_f64, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{gather supports only 8/16/32-bit source dtypes, got 'f64'}}
  %0 = velkir.raw_reg.gather %t, %x, %m : !ub_f64, <ui32>, !orvvec.mask -> <f64>
  return
}

// -----

// A gather converts no element type.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_keeps_the_dtype(%t: !ub_f32, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{source tensor dtype must match result raw_vreg dtype}}
  %0 = velkir.raw_reg.gather %t, %x, %m : !ub_f32, <ui32>, !orvvec.mask -> <i32>
  return
}

// -----

// A datablock gather takes any element width; without a mask it skips the mask rule.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_f64 = !velkir.tensor<<ub, f64>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_datablock_any_width(%t: !ub_f64, %f: !ub_f32, %i: index, %x: !orvvec.vreg<ui32>) {
  %0 = velkir.raw_reg.gather_datablock %t, %x : !ub_f64, <ui32> -> <f64>
  %m = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 8 : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 8 do not match raw vreg dtype bit-width 64}}
  %1 = velkir.raw_reg.gather_datablock %t, %x, %m : !orvvec.mask : !ub_f64, <ui32> -> <f64>
  return
}

// -----

// A datablock gather needs ui32 indices.
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_datablock_needs_ui32(%t: !ub_f16, %x: !orvvec.vreg<ui16>) {
  // expected-error @+1 {{gather_datablock index must be ui32, got 'ui16'}}
  %0 = velkir.raw_reg.gather_datablock %t, %x : !ub_f16, <ui16> -> <f16>
  return
}

// -----

// A datablock gather converts no element type.
!ub_f16 = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @gather_datablock_keeps_the_dtype(%t: !ub_f16, %x: !orvvec.vreg<ui32>) {
  // expected-error @+1 {{source tensor dtype must match result raw_vreg dtype}}
  %0 = velkir.raw_reg.gather_datablock %t, %x : !ub_f16, <ui32> -> <bf16>
  return
}

// -----

// A 16-bit scatter needs ui16 indices.
!ub_i16 = !velkir.tensor<<ub, i16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @scatter_b16_needs_ui16(%t: !ub_i16, %v: !orvvec.vreg<i16>, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{scatter index must be ui16, got 'ui32'}}
  velkir.raw_reg.scatter %t, %v, %x, %m : !ub_i16, <i16>, <ui32>, !orvvec.mask
  return
}

// -----

// A scatter converts no element type.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @scatter_keeps_the_dtype(%t: !ub_f32, %v: !orvvec.vreg<i32>, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{destination tensor dtype must match src raw_vreg dtype}}
  velkir.raw_reg.scatter %t, %v, %x, %m : !ub_f32, <i32>, <ui32>, !orvvec.mask
  return
}

// -----

// A scatter writes 8-, 16- or 32-bit elements.
!ub_f64 = !velkir.tensor<<ub, f64>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @scatter_widths(%t: !ub_f64, %v: !orvvec.vreg<f64>, %x: !orvvec.vreg<ui32>, %m: !orvvec.mask) {
  // expected-error @+1 {{scatter supports only 8/16/32-bit raw_vreg dtypes, got 'f64'}}
  velkir.raw_reg.scatter %t, %v, %x, %m : !ub_f64, <f64>, <ui32>, !orvvec.mask
  return
}

// -----

// An 8-bit scatter uses ui16 indices and checks its mask against the data.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @scatter_b8_mask(%t: !ub_i8, %f: !ub_f32, %i: index, %v: !orvvec.vreg<i8>, %x: !orvvec.vreg<ui16>) {
  %m = velkir.raw_reg.mask_load %f[%i] "norm" elem_bits 16 : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 16 do not match raw vreg dtype bit-width 8}}
  velkir.raw_reg.scatter %t, %v, %x, %m : !ub_i8, <i8>, <ui16>, !orvvec.mask
  return
}

// -----

// The mask of a strided load matches the result: a 16-bit mask_load fails an f32 load.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_strided_mask_width(%t: !ub_f32, %i: index) {
  %m = velkir.raw_reg.mask_load %t[%i] "norm" elem_bits 16 : !ub_f32 -> !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 16 do not match raw vreg dtype bit-width 32}}
  %0 = velkir.raw_reg.load_strided %t[%i], %m, %i, %i : !ub_f32, !orvvec.mask -> <f32>
  return
}

// -----

// A 32-bit mask_load, or a mask of unknown width (a block argument), passes.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @load_strided_mask_width_passes(%t: !ub_f32, %i: index, %arg: !orvvec.mask) {
  %m = velkir.raw_reg.mask_load %t[%i] "norm" elem_bits 32 : !ub_f32 -> !orvvec.mask
  %0 = velkir.raw_reg.load_strided %t[%i], %m, %i, %i : !ub_f32, !orvvec.mask -> <f32>
  %1 = velkir.raw_reg.load_strided %t[%i], %arg, %i, %i : !ub_f32, !orvvec.mask -> <f32>
  return
}

// -----

// A mask from update_mask is checked against the register.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_update_mask_width(%t: !ub_f32, %i: index, %v: !orvvec.vreg<f32>, %n: i32) {
  %m, %rest = orvvec.update_mask %n elem_bits 16 : !orvvec.mask
  // expected-error @+1 {{raw mask elem bits 16 do not match raw vreg dtype bit-width 32}}
  velkir.raw_reg.store %t[%i], %v, %m : !ub_f32, index, <f32>, !orvvec.mask
  return
}

// -----

// A mask taken straight from create_mask is never rejected, and a block argument has no known width.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_create_mask_is_exempt(%t: !ub_f32, %i: index, %v: !orvvec.vreg<f32>, %arg: !orvvec.mask) {
  %m = orvvec.create_mask elem_bits 16 : !orvvec.mask
  velkir.raw_reg.store %t[%i], %v, %m : !ub_f32, index, <f32>, !orvvec.mask
  velkir.raw_reg.store %t[%i], %v, %arg : !ub_f32, index, <f32>, !orvvec.mask
  return
}

// -----

// The exemption covers create_mask operands only: combined, its width is checked.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_combined_create_mask_is_checked(%t: !ub_f32, %i: index, %v: !orvvec.vreg<f32>, %arg: !orvvec.mask) {
  %c = orvvec.create_mask elem_bits 16 : !orvvec.mask
  %m = orvvec.mask_and %c, %arg, %arg
  // expected-error @+1 {{raw mask elem bits 16 do not match raw vreg dtype bit-width 32}}
  velkir.raw_reg.store %t[%i], %v, %m : !ub_f32, index, <f32>, !orvvec.mask
  return
}

// -----

// mask_not keeps the width of its operand, here a mask_load of 8-bit elements.
!ub_f32 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_not_of_mask_load(%t: !ub_f32, %i: index, %v: !orvvec.vreg<f32>, %arg: !orvvec.mask) {
  %l = velkir.raw_reg.mask_load %t[%i] "norm" elem_bits 8 : !ub_f32 -> !orvvec.mask
  %m = orvvec.mask_not %l, %arg
  %x = orvvec.mask_xor %m, %arg, %arg
  // expected-error @+1 {{raw mask elem bits 8 do not match raw vreg dtype bit-width 32}}
  %0 = velkir.raw_reg.squeeze_store_reg %v, %x : <f32>, !orvvec.mask -> <f32>
  return
}

// -----

// A mask store takes masks of 8, 16 or 32 bits, create_mask ones included.
!ub_i32 = !velkir.tensor<<ub, i32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @mask_store_create_mask_width(%t: !ub_i32, %i: index) {
  %m = orvvec.create_mask elem_bits 64 : !orvvec.mask
  // expected-error @+1 {{mask_store mask elem bits must be 8, 16, or 32}}
  velkir.raw_reg.mask_store %t[%i], %m "norm" : !ub_i32, !orvvec.mask
  return
}

// -----

// A pack from 16 bits takes a 16-bit mask, whoever made it.
!ub_i8 = !velkir.tensor<<ub, i8>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
func.func @store_pack_update_mask_width(%t: !ub_i8, %i: index, %v: !orvvec.vreg<i16>, %n: i32, %arg: !orvvec.mask) {
  %m, %rest = orvvec.update_mask %n : !orvvec.mask
  %o = orvvec.mask_or %m, %arg, %arg
  // expected-error @+1 {{store_pack b16_to_b8 mask elem bits must be 16}}
  velkir.raw_reg.store_pack %t[%i], %v, %o "b16_to_b8" : !ub_i8, index, <i16>, !orvvec.mask
  return
}

// -----

// The barrier modes are lower case.
func.func @mem_bar_modes() {
  velkir.raw_reg.mem_bar "vld_vst"
  // expected-error @+1 {{mode must be 'vst_vld' or 'vld_vst'}}
  velkir.raw_reg.mem_bar "VST_VLD"
  return
}

