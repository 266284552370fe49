// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The checks of orvvec.dump_reg, in order.

func.func @count_over_register(%r: !orvvec.vreg<f32>, %d: i64) {
  %c65 = arith.constant 65 : i64
  // expected-error @+1 {{count must fit in one 256-byte register}}
  orvvec.dump_reg %r %d, %c65 {dump_dtype = f32} : <f32>
  return
}

// -----

func.func @count_negative(%r: !orvvec.vreg<i8>, %d: i64) {
  %c = arith.constant -1 : i64
  // expected-error @+1 {{count must fit in one 256-byte register}}
  orvvec.dump_reg %r %d, %c {dump_dtype = i8} : <i8>
  return
}

// -----

func.func @dtype_f64(%r: !orvvec.vreg<f64>, %d: i64, %n: i64) {
  // expected-error @+1 {{native dump does not support float64}}
  orvvec.dump_reg %r %d, %n {dump_dtype = f64} : <f64>
  return
}

// -----

func.func @dtype_index(%r: !orvvec.vreg<f32>, %d: i64, %n: i64) {
  // expected-error @+1 {{native dump requires a scalar element dtype}}
  orvvec.dump_reg %r %d, %n {dump_dtype = index} : <f32>
  return
}

// -----

func.func @dtype_vector(%r: !orvvec.vreg<f32>, %d: i64, %n: i64) {
  // expected-error @+1 {{native dump requires a scalar element dtype}}
  orvvec.dump_reg %r %d, %n {dump_dtype = vector<4xf32>} : <f32>
  return
}

// -----

func.func @dtype_i4(%r: !orvvec.vreg<f32>, %d: i64, %n: i64) {
  // expected-error @+1 {{requires a byte-addressable 256-byte register carrier}}
  orvvec.dump_reg %r %d, %n {dump_dtype = i4} : <f32>
  return
}

// -----

func.func @dtype_packed_four_bit(%r: !orvvec.vreg<f32>, %d: i64, %n: i64) {
  // expected-error @+1 {{requires a byte-addressable 256-byte register carrier}}
  orvvec.dump_reg %r %d, %n {dump_dtype = !velkir.int4x2} : <f32>
  return
}

// -----

func.func @register_of_i1(%r: !orvvec.vreg<i1>, %d: i64, %n: i64) {
  // expected-error @+1 {{requires a byte-addressable 256-byte register carrier}}
  orvvec.dump_reg %r %d, %n {dump_dtype = i8} : <i1>
  return
}

// -----

func.func @desc_over_uint32(%r: !orvvec.vreg<f32>, %n: i64) {
  %d = arith.constant 4294967296 : i64
  // expected-error @+1 {{desc must fit in uint32}}
  orvvec.dump_reg %r %d, %n {dump_dtype = f32} : <f32>
  return
}

// -----

func.func @desc_negative(%r: !orvvec.vreg<f32>, %n: i64) {
  %d = arith.constant -1 : i64
  // expected-error @+1 {{desc must fit in uint32}}
  orvvec.dump_reg %r %d, %n {dump_dtype = f32} : <f32>
  return
}

// -----

// A constant used before its definition has not been verified yet and may
// lack its value: the count is then not checked.
func.func @count_from_unverified_constant(%r: !orvvec.vreg<f32>) {
  orvvec.dump_reg %r %d, %c {dump_dtype = f32} : <f32>
  // expected-error @+1 {{'arith.constant' op requires attribute 'value'}}
  %c = "arith.constant"() : () -> i64
  %d = "arith.constant"() : () -> i64
  return
}

// -----

func.func @dump_dtype_not_a_type(%r: !orvvec.vreg<f32>, %d: i64, %n: i64) {
  // expected-error @+1 {{Invalid attribute `dump_dtype` in property conversion: 1 : i32}}
  "orvvec.dump_reg"(%r, %d, %n) <{dump_dtype = 1 : i32}> : (!orvvec.vreg<f32>, i64, i64) -> ()
  return
}

// -----

func.func @dump_dtype_missing(%b: memref<4xf32>, %o: index, %d: i64, %n: i64) {
  // expected-error @+1 {{requires attribute 'dump_dtype'}}
  "orvvec.dump_tensor"(%b, %o, %d, %n) : (memref<4xf32>, index, i64, i64) -> ()
  return
}

// -----

func.func @dump_tensor_offset_not_index(%b: memref<4xf32>, %o: i64, %d: i64, %n: i64) {
  // expected-error @+1 {{operand #1 must be index, but got 'i64'}}
  "orvvec.dump_tensor"(%b, %o, %d, %n) <{dump_dtype = f32}> : (memref<4xf32>, i64, i64, i64) -> ()
  return
}
