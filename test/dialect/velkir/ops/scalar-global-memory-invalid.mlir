// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Scalar global-memory operations: generated checks, parse errors of `core`,
// and the hand-written rules.

//===----------------------------------------------------------------------===//
// Generated checks (generic form): only the pointer, tensor and coordinate
// values and `core` are tested; the pointer of scalar_store_dev is #1.
//===----------------------------------------------------------------------===//

func.func @store_dev_tensor_pointer(%v: i32, %t: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) {
  // expected-error @+1 {{'velkir.scalar_store_dev' op operand #1 must be VELKIR Pointer type containing memory location and data type, but got '!velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>'}}
  "velkir.scalar_store_dev"(%v, %t) <{core = 1 : i32}> : (i32, !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>) -> ()
  return
}

// -----

func.func @store_dev_without_core(%v: i32, %p: !velkir.ptr<gm, i32>) {
  // expected-error @+1 {{'velkir.scalar_store_dev' op requires attribute 'core'}}
  "velkir.scalar_store_dev"(%v, %p) : (i32, !velkir.ptr<gm, i32>) -> ()
  return
}

// -----

func.func @store_dev_core_out_of_range(%v: i32, %p: !velkir.ptr<gm, i32>) {
  // expected-error @+1 {{'velkir.scalar_store_dev' op attribute 'core' failed to satisfy constraint: MIX-kernel execution core role}}
  "velkir.scalar_store_dev"(%v, %p) {core = 2 : i32} : (i32, !velkir.ptr<gm, i32>) -> ()
  return
}

// -----

func.func @ptr_tensor_result(%t: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.scalar_ptr' op result #0 must be VELKIR Pointer type containing memory location and data type, but got}}
  %0 = "velkir.scalar_ptr"(%t, %c) : (!velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.coord<(1, 2)>) -> !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @ptr_shape_coord(%t: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %s: !velkir.shape<(1, 2)>) {
  // expected-error @+1 {{'velkir.scalar_ptr' op operand #1 must be VELKIR Coord type supporting nesting and dynamic values, but got '!velkir.shape<(1, 2)>'}}
  %0 = "velkir.scalar_ptr"(%t, %s) : (!velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.shape<(1, 2)>) -> !velkir.ptr<gm, i32>
  return
}

// -----

func.func @dcci_single_pointer_memref(%p: !velkir.ptr<gm, i32>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.dcci_single' op operand #0 must be VELKIR Tensor type, but got '!velkir.ptr<gm, i32>'}}
  "velkir.dcci_single"(%p, %c) : (!velkir.ptr<gm, i32>, !velkir.coord<(1, 2)>) -> ()
  return
}

// -----

func.func @atomic_value_pointer(%v: f32) {
  // expected-error @+1 {{'velkir.scalar_atomic_add' op operand #0 must be VELKIR Pointer type containing memory location and data type, but got 'f32'}}
  %0 = "velkir.scalar_atomic_add"(%v, %v) : (f32, f32) -> f32
  return
}

// -----

func.func @whole_cache_operand(%v: i32) {
  // expected-error @+1 {{'velkir.dci' op requires zero operands}}
  "velkir.dci"(%v) : (i32) -> ()
  return
}

//===----------------------------------------------------------------------===//
// `core` in the custom form
//===----------------------------------------------------------------------===//

// -----

func.func @store_dev_core_unknown_keyword(%v: i32, %p: !velkir.ptr<gm, i32>) {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'core' [aic, aiv]}}
  velkir.scalar_store_dev %v, %p core aix : i32, <gm, i32>
  return
}

// -----

func.func @store_dev_core_unknown_string(%v: i32, %p: !velkir.ptr<gm, i32>) {
  // expected-error @+1 {{invalid core attribute specification: "aix"}}
  velkir.scalar_store_dev %v, %p core "aix" : i32, <gm, i32>
  return
}

// -----

func.func @store_dev_core_empty_string(%v: i32, %p: !velkir.ptr<gm, i32>) {
  // An empty string leaves `core` unset.
  // expected-error @+1 {{'velkir.scalar_store_dev' op requires attribute 'core'}}
  velkir.scalar_store_dev %v, %p core "" : i32, <gm, i32>
  return
}

// -----

func.func @store_dev_core_in_dictionary(%v: i32, %p: !velkir.ptr<gm, i32>) {
  // expected-error @+1 {{'velkir.scalar_store_dev' op attribute 'core' failed to satisfy constraint: MIX-kernel execution core role}}
  velkir.scalar_store_dev %v, %p core aic {core = 7 : i32} : i32, <gm, i32>
  return
}

//===----------------------------------------------------------------------===//
// Atomics. The element types of the three sets, each case in its own split:
//
//   operation  pointer        accepted by
//   add        <gm, i16>      -
//   add        <gm, f16>      -
//   add        <gm, index>    -
//   and        <gm, f32>      -
//   xor        <gm, f32>      -
//   inc        <gm, i32>      -
//   inc        <gm, si64>     -
//   dec        <gm, ui16>     -
//   (accepted: add on si32/f32/i64, and on ui32, inc on ui64: forms file)
//===----------------------------------------------------------------------===//

// -----

func.func @atomic_add_i16(%p: !velkir.ptr<gm, i16>, %v: i16) {
  // expected-error @+1 {{'velkir.scalar_atomic_add' op requires i32, ui32, f32, i64, or ui64 GM element type}}
  %0 = velkir.scalar_atomic_add %p, %v : <gm, i16>, i16 -> i16
  return
}

// -----

func.func @atomic_add_f16(%p: !velkir.ptr<gm, f16>, %v: f16) {
  // expected-error @+1 {{'velkir.scalar_atomic_add' op requires i32, ui32, f32, i64, or ui64 GM element type}}
  %0 = velkir.scalar_atomic_add %p, %v : <gm, f16>, f16 -> f16
  return
}

// -----

func.func @atomic_max_index(%p: !velkir.ptr<gm, index>, %v: index) {
  // expected-error @+1 {{'velkir.scalar_atomic_max' op requires i32, ui32, f32, i64, or ui64 GM element type}}
  %0 = velkir.scalar_atomic_max %p, %v : <gm, index>, index -> index
  return
}

// -----

func.func @atomic_and_f32(%p: !velkir.ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{'velkir.scalar_atomic_and' op requires i32, ui32, i64, or ui64 GM element type}}
  %0 = velkir.scalar_atomic_and %p, %v : <gm, f32>, f32 -> f32
  return
}

// -----

func.func @atomic_xor_f32(%p: !velkir.ptr<gm, f32>, %v: f32) {
  // expected-error @+1 {{'velkir.scalar_atomic_xor' op requires i32, ui32, i64, or ui64 GM element type}}
  %0 = velkir.scalar_atomic_xor %p, %v : <gm, f32>, f32 -> f32
  return
}

// -----

func.func @atomic_inc_i32(%p: !velkir.ptr<gm, i32>, %v: i32) {
  // expected-error @+1 {{'velkir.scalar_atomic_inc' op requires ui32 or ui64 GM element type}}
  %0 = velkir.scalar_atomic_inc %p, %v : <gm, i32>, i32 -> i32
  return
}

// -----

func.func @atomic_inc_si64(%p: !velkir.ptr<gm, si64>, %v: si64) {
  // expected-error @+1 {{'velkir.scalar_atomic_inc' op requires ui32 or ui64 GM element type}}
  %0 = velkir.scalar_atomic_inc %p, %v : <gm, si64>, si64 -> si64
  return
}

// -----

func.func @atomic_dec_ui16(%p: !velkir.ptr<gm, ui16>, %v: ui16) {
  // expected-error @+1 {{'velkir.scalar_atomic_dec' op requires ui32 or ui64 GM element type}}
  %0 = velkir.scalar_atomic_dec %p, %v : <gm, ui16>, ui16 -> ui16
  return
}

//===----------------------------------------------------------------------===//
// Atomics: memory location and value types
//===----------------------------------------------------------------------===//

// -----

func.func @atomic_add_ub(%p: !velkir.ptr<ub, f32>, %v: f32) {
  // The memory location is tested before the element type.
  // expected-error @+1 {{'velkir.scalar_atomic_add' op supports only GM scalar pointers, got ub}}
  %0 = velkir.scalar_atomic_add %p, %v : <ub, f32>, f32 -> f32
  return
}

// -----

func.func @atomic_add_declared_i32(%p: !velkir.ptr<gm, f32>, %v: f32) {
  // The rule reports a declared result other than the inferred f32.
  // expected-error @+1 {{'velkir.scalar_atomic_add' op value and result types must match pointer element type}}
  %0 = velkir.scalar_atomic_add %p, %v : <gm, f32>, f32 -> i32
  return
}

// -----

func.func @atomic_sub_value_type(%p: !velkir.ptr<gm, i64>, %v: ui64) {
  // expected-error @+1 {{'velkir.scalar_atomic_sub' op value and result types must match pointer element type}}
  %0 = velkir.scalar_atomic_sub %p, %v : <gm, i64>, ui64 -> i64
  return
}

// -----

func.func @atomic_cas_compare_type(%p: !velkir.ptr<gm, i32>, %e: i64, %w: i32) {
  // expected-error @+1 {{'velkir.scalar_atomic_cas' op compare, value, and result types must match pointer element type}}
  %0 = velkir.scalar_atomic_cas %p, %e, %w : <gm, i32>, i64, i32 -> i32
  return
}

// -----

func.func @atomic_cas_value_type(%p: !velkir.ptr<gm, i32>, %e: i64, %w: i64) {
  // The new value is tested first, by the shared rule.
  // expected-error @+1 {{'velkir.scalar_atomic_cas' op value and result types must match pointer element type}}
  %0 = velkir.scalar_atomic_cas %p, %e, %w : <gm, i32>, i64, i64 -> i32
  return
}

// -----

func.func @atomic_cas_f16(%p: !velkir.ptr<gm, f16>, %v: f16) {
  // expected-error @+1 {{'velkir.scalar_atomic_cas' op requires i32, ui32, f32, i64, or ui64 GM element type}}
  %0 = velkir.scalar_atomic_cas %p, %v, %v : <gm, f16>, f16, f16 -> f16
  return
}

//===----------------------------------------------------------------------===//
// Device loads and stores
//===----------------------------------------------------------------------===//

// -----

func.func @load_dev_f16(%p: !velkir.ptr<gm, f16>) {
  // expected-error @+1 {{'velkir.scalar_load_dev' op requires i/u8, i/u16, i/u32, or i/u64 GM element type}}
  %0 = velkir.scalar_load_dev %p : <gm, f16> -> f16
  return
}

// -----

func.func @load_dev_i1(%p: !velkir.ptr<gm, i1>) {
  // expected-error @+1 {{'velkir.scalar_load_dev' op requires i/u8, i/u16, i/u32, or i/u64 GM element type}}
  %0 = velkir.scalar_load_dev %p : <gm, i1> -> i1
  return
}

// -----

func.func @load_dev_ub(%p: !velkir.ptr<ub, i32>) {
  // expected-error @+1 {{'velkir.scalar_load_dev' op supports only GM scalar pointers, got ub}}
  %0 = velkir.scalar_load_dev %p : <ub, i32> -> i32
  return
}

// -----

func.func @load_dev_result_type(%p: !velkir.ptr<gm, i32>) {
  // expected-error @+1 {{'velkir.scalar_load_dev' op result type must match pointer element type}}
  %0 = velkir.scalar_load_dev %p : <gm, i32> -> ui32
  return
}

// -----

func.func @store_dev_value_type(%v: i64, %p: !velkir.ptr<gm, i32>) {
  // expected-error @+1 {{'velkir.scalar_store_dev' op value type must match pointer element type}}
  velkir.scalar_store_dev %v, %p core aiv : i64, <gm, i32>
  return
}

// -----

func.func @store_dev_l1(%v: i32, %p: !velkir.ptr<l1, i32>) {
  // expected-error @+1 {{'velkir.scalar_store_dev' op supports only GM scalar pointers, got l1}}
  velkir.scalar_store_dev %v, %p core aiv : i32, <l1, i32>
  return
}

// -----

func.func @store_dev_f32(%v: f32, %p: !velkir.ptr<gm, f32>) {
  // expected-error @+1 {{'velkir.scalar_store_dev' op requires i/u8, i/u16, i/u32, or i/u64 GM element type}}
  velkir.scalar_store_dev %v, %p core aiv : f32, <gm, f32>
  return
}

//===----------------------------------------------------------------------===//
// scalar_ptr and dcci_single
//===----------------------------------------------------------------------===//

// -----

func.func @ptr_l1(%t: !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1)>) {
  // The memory location is tested before the coordinate.
  // expected-error @+1 {{'velkir.scalar_ptr' op supports only GM or UB memrefs, got l1}}
  %0 = velkir.scalar_ptr %t, %c : !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1)> -> <l1, f16>
  return
}

// -----

func.func @ptr_result_element(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.scalar_ptr' op result pointer must match memref memory location and element type}}
  %0 = velkir.scalar_ptr %t, %c : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)> -> <ub, f32>
  return
}

// -----

func.func @ptr_result_location(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.scalar_ptr' op result pointer must match memref memory location and element type}}
  %0 = velkir.scalar_ptr %t, %c : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)> -> <gm, f16>
  return
}

// -----

func.func @ptr_coord_rank(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1)>) {
  // expected-error @+1 {{'velkir.scalar_ptr' op coord has 1 children but the logical shape subtree has 2}}
  %0 = velkir.scalar_ptr %t, %c : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1)> -> <ub, f16>
  return
}

// -----

func.func @ptr_coord_range(%t: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 32)>) {
  // expected-error @+1 {{'velkir.scalar_ptr' op coord[1] has static coordinate 32 outside [0, 32)}}
  %0 = velkir.scalar_ptr %t, %c : !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 32)> -> <gm, i32>
  return
}

// -----

func.func @dcci_single_ub(%t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.dcci_single' op supports only GM memrefs, got ub}}
  velkir.dcci_single %t, %c : !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  return
}

// -----

func.func @dcci_single_coord_rank(%t: !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<((1, 2), 3)>) {
  // expected-error @+1 {{'velkir.dcci_single' op coord[0] does not match the Tensor logical shape tree}}
  velkir.dcci_single %t, %c : !velkir.tensor<<gm, i32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <((1, 2), 3)>
  return
}
