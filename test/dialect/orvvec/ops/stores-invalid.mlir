// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @mask_store_without_dist(%b: memref<256xi8>, %o: index, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.storealign_mask' op requires attribute 'dist'}}
  "orvvec.storealign_mask"(%b, %o, %m) : (memref<256xi8>, index, !orvvec.mask) -> ()
  return
}

// -----

// The positional `dist` must be a quoted string.
func.func @mask_store_dist_not_string(%b: memref<256xi8>, %o: index, %m: !orvvec.mask) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  orvvec.storealign_mask %b[%o], %m 1 : memref<256xi8>, !orvvec.mask
  return
}

// -----

func.func @mask_store_without_positional_dist(%b: memref<256xi8>, %o: index, %m: !orvvec.mask) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  orvvec.storealign_mask %b[%o], %m {dist = "norm"} : memref<256xi8>, !orvvec.mask
  return
}

// -----

func.func @mask_store_written_mask_type(%b: memref<256xi8>, %o: index, %m: !orvvec.mask) {
  // expected-error @+1 {{invalid kind of type specified}}
  orvvec.storealign_mask %b[%o], %m "norm" : memref<256xi8>, !orvvec.addr_reg
  return
}

// -----

func.func @no_clear_ar_not_unit(%b: memref<256xi8>) {
  // expected-error @+1 {{'orvvec.store_unalign_begin' op attribute 'no_clear_ar' failed to satisfy constraint: unit attribute}}
  orvvec.store_unalign_begin %b {no_clear_ar = true} : memref<256xi8>
  return
}

// -----

func.func @intlv_width_not_string(%b: memref<256xf32>, %o: index, %v: !orvvec.vreg<f32>) {
  // expected-error @+1 {{'orvvec.storealign_intlv' op attribute 'intlv_width' failed to satisfy constraint: string attribute}}
  orvvec.storealign_intlv %b[%o], %v, %v {intlv_width = 32 : i32} : memref<256xf32>, <f32>, <f32>
  return
}

// -----

func.func @store_unalign_addr_reg_offset(%b: memref<256xf32>, %a: !orvvec.addr_reg, %v: !orvvec.vreg<f32>) {
  // expected-error @+1 {{'orvvec.store_unalign' op operand #1 must be index, but got '!orvvec.addr_reg'}}
  "orvvec.store_unalign"(%b, %a, %v) : (memref<256xf32>, !orvvec.addr_reg, !orvvec.vreg<f32>) -> ()
  return
}

// -----

func.func @storealign_data_not_vreg(%b: memref<256xf32>, %o: index, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.storealign' op operand #2 must be OrvaneC vector data register (256 bytes), but got '!orvvec.mask'}}
  "orvvec.storealign"(%b, %o, %m, %m) : (memref<256xf32>, index, !orvvec.mask, !orvvec.mask) -> ()
  return
}

// -----

func.func @squeeze_data_type_not_vreg(%v: !orvvec.vreg<f32>, %m: !orvvec.mask) {
  // expected-error @+1 {{invalid kind of Type specified}}
  %0 = orvvec.squeeze_store_reg %v, %m : !orvvec.mask, !orvvec.mask -> <f32>
  return
}

// -----

// 64-bit integer registers: only storealign takes them.

func.func @b64_storealign_1st(%b: memref<16xi64>, %o: index, %v: !orvvec.vreg<i64>) {
  // expected-error @+1 {{'orvvec.storealign_1st' op int64/uint64 is not supported by this operation on arch3510}}
  orvvec.storealign_1st %b[%o], %v : memref<16xi64>, index, <i64>
  return
}

// -----

func.func @b64_store_unalign(%b: memref<16xi64>, %o: index, %v: !orvvec.vreg<ui64>) {
  // expected-error @+1 {{'orvvec.store_unalign' op int64/uint64 is not supported by this operation on arch3510}}
  orvvec.store_unalign %b[%o], %v : memref<16xi64>, <ui64>
  return
}

// -----

func.func @b64_squeeze_result(%v: !orvvec.vreg<i32>, %m: !orvvec.mask) {
  // expected-error @+1 {{'orvvec.squeeze_store_reg' op int64/uint64 is not supported by this operation on arch3510}}
  %0 = orvvec.squeeze_store_reg %v, %m : <i32>, !orvvec.mask -> <i64>
  return
}
