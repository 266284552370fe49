// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Offsets: an address register only where `post_update` exists.

func.func @loadunalign_addr_reg_offset(%ub: memref<64xf16>, %a: !orvvec.addr_reg) {
  // expected-error @+1 {{'orvvec.loadunalign' op operand #1 must be index, but got '!orvvec.addr_reg'}}
  %0 = "orvvec.loadunalign"(%ub, %a) : (memref<64xf16>, !orvvec.addr_reg) -> !orvvec.vreg<f16>
  return
}

// -----

func.func @loadalign_mask_addr_reg_offset(%ub: memref<64xf16>, %a: !orvvec.addr_reg) {
  // expected-error @+1 {{'orvvec.loadalign_mask' op operand #1 must be index, but got '!orvvec.addr_reg'}}
  %0 = "orvvec.loadalign_mask"(%ub, %a) : (memref<64xf16>, !orvvec.addr_reg) -> !orvvec.mask
  return
}

// -----

// The written offset type is read as any type and checked by the verifier.
func.func @loadalign_i64_offset(%ub: memref<64xf16>, %i: i64) {
  // expected-error @+1 {{'orvvec.loadalign' op operand #1 must be index or OrvaneC orv API address generator register (addr_reg, orv_update_addr_reg), but got 'i64'}}
  %0 = orvvec.loadalign %ub[%i] : memref<64xf16>, i64 -> <f16>
  return
}

// -----

// Properties: checked while parsing, after the dictionary.

func.func @brc_width_not_string(%ub: memref<64xf16>, %i: index) {
  // expected-error @+1 {{'orvvec.loadalign_brc' op attribute 'brc_width' failed to satisfy constraint: string attribute}}
  %0 = orvvec.loadalign_brc %ub[%i] {brc_width = 8 : i32} : memref<64xf16>, index -> <f16>
  return
}

// -----

func.func @post_update_not_bool(%ub: memref<64xf16>, %i: index) {
  // expected-error @+1 {{'orvvec.loadalign_deintlv' op attribute 'post_update' failed to satisfy constraint: bool attribute}}
  %0:2 = orvvec.loadalign_deintlv %ub[%i] {post_update = 1 : i32} : memref<64xf16>, index -> <f16>, <f16>
  return
}

// -----

// Types in the form.

func.func @base_not_memref(%t: tensor<64xf16>, %i: index) {
  // expected-error @+1 {{invalid kind of type specified}}
  %0 = orvvec.loadunalign %t[%i] : tensor<64xf16> -> <f16>
  return
}

// -----

func.func @data_result_is_mask(%ub: memref<64xf16>, %i: index) {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = orvvec.loadalign %ub[%i] : memref<64xf16>, index -> !orvvec.mask
  return
}

// -----

func.func @mask_result_is_vreg(%ub: memref<64xf16>, %i: index) {
  // expected-error @+1 {{invalid kind of type specified}}
  %0 = orvvec.loadalign_mask %ub[%i] : memref<64xf16> -> !orvvec.vreg<i1>
  return
}

// -----

func.func @generic_mask_result_is_vreg(%ub: memref<64xf16>, %i: index) {
  // expected-error @+1 {{'orvvec.loadalign_mask' op result #0 must be OrvaneC vector mask register (vector_bool), but got '!orvvec.vreg<i8>'}}
  %0 = "orvvec.loadalign_mask"(%ub, %i) : (memref<64xf16>, index) -> !orvvec.vreg<i8>
  return
}

// -----

func.func @strided_mask_operand_is_vreg(%ub: memref<64xf16>, %i: index, %v: !orvvec.vreg<f16>) {
  // expected-error @+1 {{'orvvec.loadalign_strided' op operand #2 must be OrvaneC vector mask register (vector_bool), but got '!orvvec.vreg<f16>'}}
  %0 = "orvvec.loadalign_strided"(%ub, %i, %v, %i, %i) : (memref<64xf16>, index, !orvvec.vreg<f16>, index, index) -> !orvvec.vreg<f16>
  return
}

// -----

func.func @deintlv_second_result_not_vreg(%ub: memref<64xf16>, %i: index) {
  // expected-error @+1 {{'orvvec.loadalign_deintlv' op result #1 must be OrvaneC vector data register (256 bytes), but got 'f16'}}
  %0:2 = "orvvec.loadalign_deintlv"(%ub, %i) : (memref<64xf16>, index) -> (!orvvec.vreg<f16>, f16)
  return
}

// -----

// 64-bit integer registers: only loadalign and loadunalign take them.

func.func @b64_loadalign_brc(%ub: memref<16xi64>, %i: index) {
  // expected-error @+1 {{'orvvec.loadalign_brc' op int64/uint64 is not supported by this operation on arch3510}}
  %0 = orvvec.loadalign_brc %ub[%i] : memref<16xi64>, index -> <i64>
  return
}

// -----

func.func @b64_deintlv_second_result(%ub: memref<16xi64>, %i: index) {
  // expected-error @+1 {{'orvvec.loadalign_deintlv' op int64/uint64 is not supported by this operation on arch3510}}
  %0:2 = orvvec.loadalign_deintlv %ub[%i] : memref<16xi64>, index -> <i32>, <si64>
  return
}

// -----

func.func @b64_loadalign_strided(%ub: memref<16xi64>, %i: index, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.loadalign_strided' op int64/uint64 is not supported by this operation on arch3510}}
  %0 = orvvec.loadalign_strided %ub[%i], %m, %i, %i : memref<16xi64> -> <ui64>
  return
}
