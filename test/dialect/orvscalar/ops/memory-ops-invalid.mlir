// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Binding rules.

func.func @bind_local_ptr_gm(%a: i64) {
  // expected-error @+1 {{'orvscalar.bind_local_ptr' op requires a flat, statically sized on-chip memref}}
  %0 = orvscalar.bind_local_ptr %a : memref<256xf16>
  return
}

// -----

func.func @bind_local_ptr_string_space(%a: i64) {
  // expected-error @+1 {{'orvscalar.bind_local_ptr' op requires a flat, statically sized on-chip memref}}
  %0 = orvscalar.bind_local_ptr %a : memref<256xf16, "ub">
  return
}

// -----

func.func @bind_local_ptr_two_dims(%a: i64) {
  // expected-error @+1 {{'orvscalar.bind_local_ptr' op requires a flat, statically sized on-chip memref}}
  %0 = orvscalar.bind_local_ptr %a : memref<4x4xf16, 1>
  return
}

// -----

func.func @bind_local_ptr_dynamic(%a: i64) {
  // expected-error @+1 {{'orvscalar.bind_local_ptr' op requires a flat, statically sized on-chip memref}}
  %0 = "orvscalar.bind_local_ptr"(%a) : (i64) -> memref<?xf16, 1>
  return
}

// -----

func.func @bind_gm_ptr_ub(%a: i64) {
  // expected-error @+1 {{'orvscalar.bind_gm_ptr' op result must use GM memory space 0}}
  %0 = orvscalar.bind_gm_ptr %a : memref<256xf16, 1>
  return
}

// -----

func.func @bind_gm_ptr_string_space(%a: i64) {
  // expected-error @+1 {{'orvscalar.bind_gm_ptr' op result must use GM memory space 0}}
  %0 = orvscalar.bind_gm_ptr %a : memref<256xf16, "gm">
  return
}

// -----

func.func @bind_gm_ptr_two_dims(%a: i64) {
  // expected-error @+1 {{'orvscalar.bind_gm_ptr' op result must be a one-dimensional statically sized memref}}
  %0 = orvscalar.bind_gm_ptr %a : memref<4x4xf16>
  return
}

// -----

func.func @bind_gm_ptr_i32_address(%a: i32) {
  // expected-error @+1 {{'orvscalar.bind_gm_ptr' op operand #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "orvscalar.bind_gm_ptr"(%a) : (i32) -> memref<256xf16>
  return
}

// -----

// Typed access.

func.func @load_dev_integer(%p: i64) {
  // expected-error @+1 {{'orvscalar.load_dev' op operand #0 must be OrvScalar typed scalar pointer to one buffer element, but got 'i64'}}
  %0 = "orvscalar.load_dev"(%p) : (i64) -> f32
  return
}

// -----

func.func @scalar_ptr_i32_index(%buf: memref<64xf32>, %i: i32) {
  // expected-error @+1 {{invalid kind of type specified}}
  %p = orvscalar.scalar_ptr %buf[%i] : memref<64xf32>, i32 -> <gm, f32>
  return
}

// -----

func.func @store_dev_without_core(%p: !orvscalar.scalar_ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{'orvscalar.store_dev' op requires attribute 'core'}}
  "orvscalar.store_dev"(%p, %v) : (!orvscalar.scalar_ptr<gm, f32>, f32) -> ()
  return
}

// -----

// The presence of core is checked before the operands.
func.func @store_dev_without_core_bad_pointer(%p: i64, %v: f32) {
  // expected-error @+1 {{'orvscalar.store_dev' op requires attribute 'core'}}
  "orvscalar.store_dev"(%p, %v) : (i64, f32) -> ()
  return
}

// -----

func.func @store_dev_missing_core_clause(%p: !orvscalar.scalar_ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{expected 'core'}}
  orvscalar.store_dev %p, %v : <gm, f32>, f32
  return
}

// -----

func.func @store_dev_core_upper_case(%p: !orvscalar.scalar_ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'core' [aic, aiv]}}
  orvscalar.store_dev %p, %v core AIC : <gm, f32>, f32
  return
}

// -----

func.func @store_dev_core_unknown_keyword(%p: !orvscalar.scalar_ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'core' [aic, aiv]}}
  orvscalar.store_dev %p, %v core aix : <gm, f32>, f32
  return
}

// -----

func.func @store_dev_core_unknown_string(%p: !orvscalar.scalar_ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{invalid core attribute specification: "aix"}}
  orvscalar.store_dev %p, %v core "aix" : <gm, f32>, f32
  return
}

// -----

// The empty string leaves core unset; verification reports it.
func.func @store_dev_core_empty(%p: !orvscalar.scalar_ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{'orvscalar.store_dev' op requires attribute 'core'}}
  orvscalar.store_dev %p, %v core "" : <gm, f32>, f32
  return
}

// -----

func.func @memref_store_core_out_of_range(%buf: memref<64xf32>, %i: index, %v: f32) {
  // expected-error @+1 {{'orvscalar.memref_store' op attribute 'core' failed to satisfy constraint: MIX-kernel execution core role}}
  orvscalar.memref_store %v, %buf[%i] {core = 5 : i32} : f32, memref<64xf32>
  return
}

// -----

// Cache maintenance and the structural checks.

func.func @dci_with_result() {
  // expected-error @+1 {{'orvscalar.dci' op requires zero results}}
  %0 = "orvscalar.dci"() : () -> i32
  return
}

// -----

func.func @dcci_single_i32_index(%buf: memref<64xf32>, %i: i32) {
  // expected-error @+1 {{'orvscalar.dcci_single' op operand #1 must be index, but got 'i32'}}
  "orvscalar.dcci_single"(%buf, %i) : (memref<64xf32>, i32) -> ()
  return
}
