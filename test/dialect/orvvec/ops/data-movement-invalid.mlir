// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @nddma_twenty_operands(%ub: memref<64xf16>, %i: index, %a: i32, %l: i64) {
  // expected-error @+1 {{expected 21 or more operands, but found 20}}
  "orvvec.copy_gm2ub_nddma"(%ub, %i, %ub, %i, %a, %a, %a, %a, %a, %a, %l, %l, %l, %l, %l, %l, %l, %l, %l, %l) <{nearest = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0>}> : (memref<64xf16>, index, memref<64xf16>, index, i32, i32, i32, i32, i32, i32, i64, i64, i64, i64, i64, i64, i64, i64, i64, i64) -> ()
  return
}

// -----

func.func @nddma_segment_sizes_too_short(%ub: memref<64xf16>, %i: index, %a: i32, %l: i64, %p: f16) {
  // expected-error @+1 {{size mismatch in attribute conversion: 22 vs 23}}
  "orvvec.copy_gm2ub_nddma"(%ub, %i, %ub, %i, %a, %a, %a, %a, %a, %a, %l, %l, %l, %l, %l, %l, %l, %l, %l, %l, %p) <{operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1>}> : (memref<64xf16>, index, memref<64xf16>, index, i32, i32, i32, i32, i32, i32, i64, i64, i64, i64, i64, i64, i64, i64, i64, i64, f16) -> ()
  return
}

// -----

// The older key is read when the current one is absent.
func.func @nddma_old_segment_key(%ub: memref<64xf16>, %i: index, %a: i32, %l: i64, %p: f64) {
  // expected-error @+1 {{operand #20 must be signless integer or 16-bit float or bfloat16 type or 32-bit float, but got 'f64'}}
  "orvvec.copy_gm2ub_nddma"(%ub, %i, %ub, %i, %a, %a, %a, %a, %a, %a, %l, %l, %l, %l, %l, %l, %l, %l, %l, %l, %p) <{operand_segment_sizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1>}> : (memref<64xf16>, index, memref<64xf16>, index, i32, i32, i32, i32, i32, i32, i64, i64, i64, i64, i64, i64, i64, i64, i64, i64, f64) -> ()
  return
}

// -----

func.func @ub2gm_two_conditions(%b: memref<64xf32>, %i: index, %a: i32, %l: i64, %c: i1) {
  // expected-error @+1 {{operand group starting at #9 requires 0 or 1 element, but found 2}}
  "orvvec.copy_ub2gm"(%b, %i, %b, %i, %a, %a, %a, %l, %a, %c, %c) : (memref<64xf32>, index, memref<64xf32>, index, i32, i32, i32, i64, i32, i1, i1) -> ()
  return
}

// -----

func.func @ub2gm_atomic_add_not_bool(%b: memref<64xf32>, %i: index, %a: i32, %l: i64) {
  // expected-error @+1 {{'orvvec.copy_ub2gm' op attribute 'atomic_add' failed to satisfy constraint: bool attribute}}
  orvvec.copy_ub2gm %b[%i], %b[%i], %a, %a, %l, %a l2_cache_ctl %a {atomic_add = 1 : i32} : memref<64xf32>, memref<64xf32>
  return
}

// -----

func.func @copy_offset_not_index(%b: memref<64xf32>, %i: i64, %a: i32) {
  // expected-error @+1 {{operand #1 must be index, but got 'i64'}}
  "orvvec.copy_ub2l1"(%b, %i, %b, %i, %a) : (memref<64xf32>, i64, memref<64xf32>, i64, i32) -> ()
  return
}

// -----

func.func @pad_value_i64(%v: i64) {
  // expected-error @+1 {{operand #0 must be 32-bit signless integer, but got 'i64'}}
  "orvvec.set_copy_pad_val"(%v) : (i64) -> ()
  return
}

// -----

func.func @buffer_not_memref(%b: tensor<8xi32>, %o: index) {
  // expected-error @+1 {{invalid kind of type specified}}
  %v = orvvec.ssbuf_load %b[%o] : tensor<8xi32> -> i32
  return
}

// -----

func.func @ssbuf_load_b64_register(%b: memref<8xi64>, %o: index) {
  // expected-error @+1 {{int64/uint64 is not supported by this operation on arch3510}}
  %v = orvvec.ssbuf_load %b[%o] : memref<8xi64> -> !orvvec.vreg<i64>
  return
}

// -----

func.func @copy_in_vf(%b: memref<64xf32>, %i: index, %a: i32) {
  orvvec.vf(%b, %i, %a : memref<64xf32>, index, i32) {
  ^bb0(%x: memref<64xf32>, %y: index, %z: i32):
    // expected-error @+1 {{op 'orvvec.copy_ub2l1' is not allowed inside orvvec.vf}}
    orvvec.copy_ub2l1 %x[%y], %x[%y], %z : memref<64xf32>, memref<64xf32>
  }
  return
}

// -----

func.func @ssbuf_store_in_vf(%b: memref<64xf32>, %i: index, %v: f32) {
  orvvec.vf(%b, %i, %v : memref<64xf32>, index, f32) {
  ^bb0(%x: memref<64xf32>, %y: index, %z: f32):
    // expected-error @+1 {{op 'orvvec.ssbuf_store' is not allowed inside orvvec.vf}}
    orvvec.ssbuf_store %z, %x[%y] : f32, memref<64xf32>
  }
  return
}
