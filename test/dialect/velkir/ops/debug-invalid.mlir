// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// The debug operations: generated checks of the attributes and operands, and
// the rules of dump_tensor, in their order.

// Both required attributes missing: 'mode' is reported first.
func.func @print_scalar_attrs(%x: f32) {
  // expected-error @+1 {{'velkir.debug_print_scalar' op requires attribute 'mode'}}
  "velkir.debug_print_scalar"(%x, %x, %x, %x) : (f32, f32, f32, f32) -> ()
  return
}

// -----

// printer_id must be a 64-bit integer.
func.func @print_attr_order(%a: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) {
  // expected-error @+1 {{'velkir.debug_print' op attribute 'printer_id' failed to satisfy constraint: 64-bit signless integer attribute}}
  velkir.debug_print %a, %a, %a {mode = "ring", printer_id = 0 : i32} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @print_operand(%a: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %x: f32) {
  // expected-error @+1 {{'velkir.debug_print' op operand #2 must be VELKIR Tensor type, but got 'f32'}}
  "velkir.debug_print"(%a, %a, %x) <{mode = "ring", printer_id = 0 : i64}> : (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, f32) -> ()
  return
}

// -----

func.func @print_from(%x: f32) {
  // expected-error @+1 {{expected 'from'}}
  velkir.debug_print_scalar %x %x, %x, %x {mode = "ring", printer_id = 0 : i64} : f32, f32, f32, f32
  return
}

// -----

func.func @print_parse_attr(%a: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) {
  // expected-error @+1 {{'velkir.debug_print' op attribute 'max_bytes' failed to satisfy constraint: 64-bit signless integer attribute}}
  velkir.debug_print %a, %a, %a {max_bytes = 1 : i32, mode = "ring", printer_id = 0 : i64} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// Both required attributes missing: 'dump_dtype' is reported first.
func.func @dump_attrs(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op requires attribute 'dump_dtype'}}
  "velkir.dump_tensor"(%t, %i, %d, %d) : (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, index, i64, i64) -> ()
  return
}

// -----

func.func @dump_shape_kind(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op attribute 'shape' failed to satisfy constraint: i64 dense array attribute}}
  velkir.dump_tensor %t[%i] %d, %d {dump_dtype = f16, shape = array<i32>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_dtype_kind(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op attribute 'dump_dtype' failed to satisfy constraint: any type attribute}}
  velkir.dump_tensor %t[%i] %d, %d {dump_dtype = "f16", shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_offset_type(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %d: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op operand #1 must be index, but got 'i64'}}
  "velkir.dump_tensor"(%t, %d, %d, %d) <{dump_dtype = f16, shape = array<i64>}> : (!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, i64, i64, i64) -> ()
  return
}

// -----

func.func @dump_f64(%t: !velkir.tensor<<gm, f64>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op native dump does not support float64}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = f64, shape = array<i64>} : !velkir.tensor<<gm, f64>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_l0a(%t: !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op memory location is not supported by dump_tensor}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_ssbuf(%t: !velkir.tensor<<ssbuf, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op memory location is not supported by dump_tensor}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ssbuf, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_index(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op requires a scalar dump dtype}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = index, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_non_scalar(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op requires a scalar dump dtype}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = vector<2xf16>, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_i8_over_f16(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op dump dtype must preserve element byte width}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = i8, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_i1_over_f16(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op dump dtype must preserve element byte width}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = i1, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_i16_over_i1(%t: !velkir.tensor<<ub, i1>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op dump dtype must preserve element byte width}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = i16, shape = array<i64>} : !velkir.tensor<<ub, i1>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_int4x2(%t: !velkir.tensor<<ub, !velkir.int4x2>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op requires whole-byte element storage}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = !velkir.int4x2, shape = array<i64>} : !velkir.tensor<<ub, !velkir.int4x2>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// i1 over i8, i8 over i1 and bf16 over f16 keep the byte width.
func.func @dump_valid_widths(%t: !velkir.tensor<<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = i1, shape = array<i64>} : !velkir.tensor<<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = i1, shape = array<i64>} : !velkir.tensor<<gm, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_i8_over_i1(%t: !velkir.tensor<<l1, i1>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = i8, shape = array<i64>} : !velkir.tensor<<l1, i1>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_bf16_over_f16(%t: !velkir.tensor<<l0c, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = bf16, shape = array<i64>} : !velkir.tensor<<l0c, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_desc_negative(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %k = arith.constant -1 : i64
  // expected-error @+1 {{'velkir.dump_tensor' op desc must fit in uint32}}
  velkir.dump_tensor %t[%i] %k, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_desc_large(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %k = arith.constant 4294967296 : i64
  // expected-error @+1 {{'velkir.dump_tensor' op desc must fit in uint32}}
  velkir.dump_tensor %t[%i] %k, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_desc_max(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %k = arith.constant 4294967295 : i64
  velkir.dump_tensor %t[%i] %k, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// The count limit is 4294967295 divided by the bytes of one element.
func.func @dump_count_large(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %k = arith.constant 2147483648 : i64
  // expected-error @+1 {{'velkir.dump_tensor' op byte count must fit in uint32}}
  velkir.dump_tensor %t[%i] %d, %k {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_count_i8(%t: !velkir.tensor<<ub, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %k = arith.constant 2147483648 : i64
  velkir.dump_tensor %t[%i] %d, %k {dump_dtype = i8, shape = array<i64>} : !velkir.tensor<<ub, i8>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_count_negative(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %k = arith.constant -1 : i64
  // expected-error @+1 {{'velkir.dump_tensor' op byte count must fit in uint32}}
  velkir.dump_tensor %t[%i] %d, %k {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_offset_negative(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %k = arith.constant -1 : index
  // expected-error @+1 {{'velkir.dump_tensor' op offset must be non-negative}}
  velkir.dump_tensor %t[%k] %d, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// Offset 10 and count 7 over 16 elements; count 6 fits.
func.func @dump_span(%t: !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %o = arith.constant 10 : index
  %k = arith.constant 7 : i64
  // expected-error @+1 {{'velkir.dump_tensor' op dump span exceeds the tensor physical extent}}
  velkir.dump_tensor %t[%o] %d, %k {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
}

// -----

func.func @dump_span_fits(%t: !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %o = arith.constant 10 : index
  %k = arith.constant 6 : i64
  velkir.dump_tensor %t[%o] %d, %k {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
}

// -----

func.func @dump_span_offset_beyond(%t: !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %o = arith.constant 17 : index
  %k = arith.constant 0 : i64
  // expected-error @+1 {{'velkir.dump_tensor' op dump span exceeds the tensor physical extent}}
  velkir.dump_tensor %t[%o] %d, %k {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
}

// -----

// A dynamic extent or an unknown count skips the span check.
func.func @dump_span_dynamic(%t: !velkir.tensor<<ub, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %o = arith.constant 10 : index
  %k = arith.constant 7 : i64
  velkir.dump_tensor %t[%o] %d, %k {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>
  return
}

// -----

func.func @dump_span_unknown_count(%t: !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>, %i: index, %d: i64, %n: i64) {
  %o = arith.constant 10 : index
  velkir.dump_tensor %t[%o] %d, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
  return
}

// -----

func.func @dump_shape_rank(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op shape supports at most eight dimensions}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = f16, shape = array<i64: 1, 2, 3, 4, 5, 6, 7, 8, 9>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_shape_zero(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op shape dimensions must fit in uint32}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = f16, shape = array<i64: 4, 0>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_shape_large(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  // expected-error @+1 {{'velkir.dump_tensor' op shape dimensions must fit in uint32}}
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = f16, shape = array<i64: 4294967296>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @dump_shape_max(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index, %d: i64, %n: i64) {
  velkir.dump_tensor %t[%i] %d, %n {dump_dtype = f16, shape = array<i64: 4294967295, 1, 1, 1, 1, 1, 1, 1>} : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// Inside a VF: 976 f16 elements fit (debug.mlir), 977 do not.
func.func @vf_dump_payload(%t: !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>) {
  velkir.vf(%t : !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>) {
  ^bb0(%u: !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>):
    %c0 = arith.constant 0 : index
    %d = arith.constant 0 : i64
    %n = arith.constant 977 : i64
    // expected-error @+1 {{'velkir.dump_tensor' op VF native dump payload must not exceed 1952 bytes}}
    velkir.dump_tensor %u[%c0] %d, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
  } {velkir.vf_mode = "simd"}
  return
}

// -----

func.func @vf_dump_gm(%t: !velkir.tensor<<gm, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>) {
  velkir.vf(%t : !velkir.tensor<<gm, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>) {
  ^bb0(%u: !velkir.tensor<<gm, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>):
    %c0 = arith.constant 0 : index
    %d = arith.constant 0 : i64
    %n = arith.constant 8 : i64
    // expected-error @+1 {{'velkir.dump_tensor' op VF native tensor dump requires UB without shape}}
    velkir.dump_tensor %u[%c0] %d, %n {dump_dtype = f16, shape = array<i64>} : !velkir.tensor<<gm, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
  } {velkir.vf_mode = "simd"}
  return
}

// -----

func.func @vf_dump_shape(%t: !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>) {
  velkir.vf(%t : !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>) {
  ^bb0(%u: !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>):
    %c0 = arith.constant 0 : index
    %d = arith.constant 0 : i64
    %n = arith.constant 8 : i64
    // expected-error @+1 {{'velkir.dump_tensor' op VF native tensor dump requires UB without shape}}
    velkir.dump_tensor %u[%c0] %d, %n {dump_dtype = f16, shape = array<i64: 8>} : !velkir.tensor<<ub, f16>, <<(1024)>, <(1)>>, <<(1024)>, <(1)>>, identity>
  } {velkir.vf_mode = "simd"}
  return
}
