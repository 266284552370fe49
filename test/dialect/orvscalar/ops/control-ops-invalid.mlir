// RUN: velkir-opt %s -split-input-file -verify-diagnostics

func.func @try_wait_cmp_out_of_range(%flag: memref<8xi32>, %i: index, %v: i32) {
  // expected-error @+1 {{'orvscalar.try_wait' op attribute 'cmp' failed to satisfy constraint: Comparison operator for cube/vec_busy_wait and try_wait}}
  %0 = orvscalar.try_wait %flag[%i], %v {cmp = 6 : i32} : memref<8xi32>, i32
  return
}

// -----

func.func @try_wait_cmp_conversion(%flag: memref<8xi32>, %i: index, %v: i32) {
  // expected-error @+1 {{Invalid attribute `cmp` in property conversion: 6 : i32}}
  %0 = "orvscalar.try_wait"(%flag, %i, %v) <{cmp = 6 : i32}> : (memref<8xi32>, index, i32) -> i1
  return
}

// -----

// The dictionary of a custom form is checked when it is read.
func.func @busy_wait_pause_nops_i32(%flag: memref<8xi32>, %i: index, %v: i32) {
  // expected-error @+1 {{'orvscalar.vec_busy_wait' op attribute 'pause_nops' failed to satisfy constraint: 64-bit signless integer attribute}}
  orvscalar.vec_busy_wait %flag[%i], %v {pause_nops = 10 : i32} : memref<8xi32>, i32
  return
}

// -----

func.func @busy_wait_unranked(%flag: memref<*xi32>, %i: index, %v: i32) {
  // expected-error @+1 {{'orvscalar.cube_busy_wait' op operand #0 must be memref of any type values, but got 'memref<*xi32>'}}
  "orvscalar.cube_busy_wait"(%flag, %i, %v) : (memref<*xi32>, index, i32) -> ()
  return
}

// -----

func.func @try_wait_i32_result(%flag: memref<8xi32>, %i: index, %v: i32) {
  // expected-error @+1 {{'orvscalar.try_wait' op result #0 must be 1-bit signless integer, but got 'i32'}}
  %0 = "orvscalar.try_wait"(%flag, %i, %v) : (memref<8xi32>, index, i32) -> i32
  return
}

// -----

func.func @get_block_idx_i32() {
  // expected-error @+1 {{'orvscalar.get_block_idx' op result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "orvscalar.get_block_idx"() : () -> i32
  return
}

// -----

func.func @is_aic_i64() {
  // expected-error @+1 {{'orvscalar.is_aic' op result #0 must be 1-bit signless integer, but got 'i64'}}
  %0 = "orvscalar.is_aic"() : () -> i64
  return
}

// -----

func.func @get_core_id_with_operand(%x: i64) {
  // expected-error @+1 {{'orvscalar.get_core_id' op requires zero operands}}
  %0 = "orvscalar.get_core_id"(%x) : (i64) -> i64
  return
}
