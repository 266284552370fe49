// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @xcomm_init_i64_count(%buf: memref<256xi8>, %n: i64) {
  // expected-error @+1 {{'orvscalar.xcomm_init' op operand #1 must be 32-bit signless integer, but got 'i64'}}
  %0 = "orvscalar.xcomm_init"(%buf, %n) <{core = 0 : i32}> : (memref<256xi8>, i64) -> i64
  return
}

// -----

func.func @xcomm_init_not_memref(%buf: memref<256xi8>, %n: i32) {
  // expected-error @+1 {{invalid kind of type specified}}
  %0 = orvscalar.xcomm_init %buf, %n core aic : i32
  return
}

// -----

func.func @xcomm_drain_without_core(%a: i64) {
  // expected-error @+1 {{'orvscalar.xcomm_drain' op requires attribute 'core'}}
  "orvscalar.xcomm_drain"(%a, %a) : (i64, i64) -> ()
  return
}

// -----

func.func @read_nbi_float_operand(%a: i64, %v: f32) {
  // expected-error @+1 {{'orvscalar.read_nbi' op operand #3 must be 64-bit signless integer, but got 'f32'}}
  "orvscalar.read_nbi"(%a, %a, %a, %v, %a) <{core = 1 : i32}> : (i64, i64, i64, f32, i64) -> ()
  return
}

// -----

// Operands of read_nbi are always read as i64.
func.func @read_nbi_i32_operand(%a: i64, %b: i32) {
  // expected-note @-1 {{prior use here}}
  // expected-error @+1 {{use of value '%b' expects different type than prior uses: 'i64' vs 'i32'}}
  orvscalar.read_nbi %a, %b, %a, %a, %a core aiv
  return
}

// -----

func.func @dump_tensor_without_properties(%t: memref<256xf16>, %i: index, %a: i64) {
  // expected-error @+1 {{'orvscalar.dump_tensor' op requires attribute 'dump_dtype'}}
  "orvscalar.dump_tensor"(%t, %i, %a, %a) : (memref<256xf16>, index, i64, i64) -> ()
  return
}

// -----

func.func @dump_tensor_without_shape(%t: memref<256xf16>, %i: index, %a: i64) {
  // expected-error @+1 {{'orvscalar.dump_tensor' op requires attribute 'shape'}}
  orvscalar.dump_tensor %t[%i] %a, %a {dump_dtype = f16} : memref<256xf16>
  return
}

// -----

func.func @dump_tensor_comma(%t: memref<256xf16>, %i: index, %a: i64) {
  // expected-error @+1 {{expected SSA operand}}
  orvscalar.dump_tensor %t[%i], %a, %a {dump_dtype = f16, shape = array<i64: 4>} : memref<256xf16>
  return
}

// -----

func.func @debug_store_core_out_of_range(%dbg: memref<64xi32>, %i: index, %v: i32) {
  // expected-error @+1 {{'orvscalar.debug_store_scalar' op attribute 'core' failed to satisfy constraint: MIX-kernel execution core role}}
  orvscalar.debug_store_scalar %dbg[%i], %v {core = 5 : i32} : memref<64xi32>, i32
  return
}
