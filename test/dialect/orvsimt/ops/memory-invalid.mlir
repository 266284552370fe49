// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @load_tensor(%t: tensor<4xf32>, %i: index) {
  // expected-error @+1 {{invalid kind of type specified}}
  %r = orvsimt.load %t[%i] : tensor<4xf32> -> f32
  return
}

// -----

func.func @load_unranked(%m: memref<*xf32>, %i: index) {
  // expected-error @+1 {{'orvsimt.load' op operand #0 must be memref of any type values, but got 'memref<*xf32>'}}
  %r = "orvsimt.load"(%m, %i) : (memref<*xf32>, index) -> f32
  return
}

// -----

func.func @store_not_memref(%t: f32, %i: index) {
  // expected-error @+1 {{'orvsimt.store' op operand #0 must be memref of any type values, but got 'f32'}}
  "orvsimt.store"(%t, %i, %t) : (f32, index, f32) -> ()
  return
}

// -----

func.func @store_i32_index(%m: memref<4xf32>, %i: i32, %v: f32) {
  // expected-error @+1 {{'orvsimt.store' op operand #1 must be index, but got 'i32'}}
  "orvsimt.store"(%m, %i, %v) : (memref<4xf32>, i32, f32) -> ()
  return
}

// -----

func.func @cache_load_no_mode(%m: memref<4xf32>) {
  // expected-error @+1 {{'orvsimt.cache_load' op requires attribute 'mode'}}
  %r = "orvsimt.cache_load"(%m) : (memref<4xf32>) -> f32
  return
}

// -----

func.func @cache_store_int_mode(%m: memref<4xf32>, %v: f32) {
  // expected-error @+1 {{Invalid attribute `mode` in property conversion: 1 : i32}}
  "orvsimt.cache_store"(%m, %v) <{mode = 1 : i32}> : (memref<4xf32>, f32) -> ()
  return
}

// -----

func.func @atomic_no_function(%m: memref<4xf32>) {
  // expected-error @+1 {{'orvsimt.atomic' op requires attribute 'function'}}
  %r = "orvsimt.atomic"(%m) : (memref<4xf32>) -> f32
  return
}

// -----

func.func @atomic_two_results(%m: memref<4xf32>) {
  // expected-error @+1 {{'orvsimt.atomic' op requires one result}}
  %r:2 = "orvsimt.atomic"(%m) <{function = "f"}> : (memref<4xf32>) -> (f32, f32)
  return
}

// -----

func.func @dcci_no_operand() {
  // expected-error @+1 {{'orvsimt.dcci_single' op requires a single operand}}
  "orvsimt.dcci_single"() : () -> ()
  return
}
