// RUN: velkir-opt %s -split-input-file -verify-diagnostics

//===----------------------------------------------------------------------===//
// Arrays
//===----------------------------------------------------------------------===//

func.func @store_other_element(%v: f32, %i: index) {
  %a = velkir.alloc_array : <8xi32>
  // Checked after all three operands have passed.
  // expected-error @+1 {{'velkir.array_store' op failed to verify that value type matches array element type}}
  "velkir.array_store"(%v, %a, %i) : (f32, !velkir.array<8xi32>, index) -> ()
  return
}

// -----

func.func @store_into_tensor(%v: f16, %t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %i: index) {
  // expected-error @+1 {{'velkir.array_store' op operand #1 must be Compile-time-sized scalar stack array of any primitive type, but got}}
  "velkir.array_store"(%v, %t, %i) : (f16, !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, index) -> ()
  return
}

// -----

func.func @load_other_class(%i: index) {
  %a = velkir.alloc_array : <8xi32>
  // expected-error @+1 {{invalid kind of Type specified}}
  %v = velkir.array_load %a[%i] : !velkir.coord<(1)>
  return
}

// -----

// alloc_array accepts any attribute until its verifier runs.
func.func @init_string() {
  // expected-error @+1 {{'velkir.alloc_array' op init_values must be a Dense{I32,I64,F32,F64}ArrayAttr or DenseElementsAttr}}
  %a = velkir.alloc_array {init_values = "s"} : <8xi32>
  return
}

// -----

// i32 is signless: it is not the element type ui32.
func.func @init_signless_on_unsigned() {
  // expected-error @+1 {{'velkir.alloc_array' op init_values element type 'i32' does not match array element type 'ui32'}}
  %a = velkir.alloc_array {init_values = array<i32: 1, 2>} : <2xui32>
  return
}

// -----

func.func @init_length() {
  // expected-error @+1 {{'velkir.alloc_array' op init_values length 3 != array length 4}}
  %a = velkir.alloc_array {init_values = array<f64: 1.0, 2.0, 3.0>} : <4xf64>
  return
}

// -----

func.func @init_dense_elements() {
  // expected-error @+1 {{'velkir.alloc_array' op init_values element type 'f32' does not match array element type 'f16'}}
  %a = velkir.alloc_array {init_values = dense<1.0> : tensor<2xf32>} : <2xf16>
  return
}

// -----

//===----------------------------------------------------------------------===//
// Data structs
//===----------------------------------------------------------------------===//

func.func @get_without_field(%s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{'velkir.datastruct_get' op requires attribute 'field'}}
  %n = "velkir.datastruct_get"(%s) : (!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) -> i32
  return
}

// -----

func.func @get_symbol_field(%s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{'velkir.datastruct_get' op attribute 'field' failed to satisfy constraint: string attribute}}
  %n = "velkir.datastruct_get"(%s) {field = @n} : (!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) -> i32
  return
}

// -----

// The verifier runs before the inferred result is compared.
func.func @get_other_result(%s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{'velkir.datastruct_get' op field 'n' has type 'i32', but result has type 'f64'}}
  %n = "velkir.datastruct_get"(%s) <{field = "n"}> : (!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) -> f64
  return
}

// -----

func.func @get_unknown_generic(%s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{'velkir.datastruct_get' op unknown field 'x' in "Params"}}
  %n = "velkir.datastruct_get"(%s) <{field = "x"}> : (!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) -> i32
  return
}

// -----

// An unknown field leaves nothing to infer the result from: the parse fails
// with an error.
func.func @get_unknown_custom(%s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{cannot infer the result type from operand type(s) '!velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>'}}
  %n = velkir.datastruct_get %s["x"] : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  return
}

// -----

func.func @get_field_not_string(%s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %n = velkir.datastruct_get %s[@n] : <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  return
}

// -----

// The same unknown name parses in datastruct_set and is rejected by the
// verifier.
func.func @set_unknown(%v: i32, %s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{'velkir.datastruct_set' op unknown field 'x' in "Params"}}
  velkir.datastruct_set %v, %s["x"] : i32, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  return
}

// -----

func.func @set_other_type(%v: f32, %s: !velkir.datastruct<"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>) {
  // expected-error @+1 {{'velkir.datastruct_set' op field 'n' expects 'i32', got 'f32'}}
  velkir.datastruct_set %v, %s["n"] : f32, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>
  return
}

// -----

func.func @set_whole_array(%v: !velkir.array<8xi32>, %s: !velkir.datastruct<"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>) {
  // expected-error @+1 {{'velkir.datastruct_set' op whole-array assignment is not supported for field 'a'; assign individual elements}}
  velkir.datastruct_set %v, %s["a"] : !velkir.array<8xi32>, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>
  return
}

// -----

//===----------------------------------------------------------------------===//
// Data-struct references
//===----------------------------------------------------------------------===//

func.func @ref_store_two_indices(%v: i32, %r: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>, %i: index) {
  // Operand #0 is never tested; the group size fails after operand #1.
  // expected-error @+1 {{'velkir.datastruct_ref_store' op operand group starting at #2 requires 0 or 1 element, but found 2}}
  "velkir.datastruct_ref_store"(%v, %r, %i, %i) <{field_path = ["a"]}> : (i32, !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>, index, index) -> ()
  return
}

// -----

func.func @ref_load_i64_index(%r: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>, %i: i64) {
  // expected-error @+1 {{'velkir.datastruct_ref_load' op operand #1 must be index, but got 'i64'}}
  %e = "velkir.datastruct_ref_load"(%r, %i) <{field_path = ["a"]}> : (!velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>, i64) -> i32
  return
}

// -----

func.func @ref_path_string(%r: !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>) {
  // expected-error @+1 {{invalid kind of attribute specified}}
  %x = velkir.datastruct_ref_load %r["n"] : <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  return
}

// -----

// The path resolution reports its reason while parsing.
func.func @ref_load_unknown_custom(%r: !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>) {
  // expected-error @+1 {{unknown field 'x' in "Params"}}
  %x = velkir.datastruct_ref_load %r[["x"]] : <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  return
}

// -----

func.func @ref_store_unknown(%v: i32, %r: !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>) {
  // expected-error @+1 {{'velkir.datastruct_ref_store' op unknown field 'x' in "Params"}}
  velkir.datastruct_ref_store %v, %r[["x"]] : i32, <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  return
}

// -----

func.func @ref_store_through_scalar(%v: i32, %r: !velkir.datastruct_ref<gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>) {
  // expected-error @+1 {{'velkir.datastruct_ref_store' op field 'n' is not a nested datastruct and cannot be traversed}}
  velkir.datastruct_ref_store %v, %r[["n", "x"]] : i32, <gm, readwrite, <"Params", ["n", "scale"], [i32, f64], [0, 8], 16, 8>>
  return
}

// -----

func.func @ref_array_without_index(%r: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>) {
  // expected-error @+1 {{'velkir.datastruct_ref_load' op array field access requires an index operand}}
  %e = "velkir.datastruct_ref_load"(%r) <{field_path = ["a"]}> : (!velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>) -> i32
  return
}

// -----

func.func @ref_index_negative(%r: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>) {
  %i = arith.constant -1 : index
  // expected-error @+1 {{'velkir.datastruct_ref_load' op static array index -1 is outside [0, 8)}}
  %e = velkir.datastruct_ref_load %r[["a"], %i] : <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  return
}

// -----

func.func @ref_index_past_end(%v: i32, %r: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>) {
  %i = arith.constant 8 : index
  // expected-error @+1 {{'velkir.datastruct_ref_store' op static array index 8 is outside [0, 8)}}
  velkir.datastruct_ref_store %v, %r[["a"], %i] : i32, <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  return
}

// -----

func.func @ref_scalar_with_index(%r: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>, %i: index) {
  // expected-error @+1 {{'velkir.datastruct_ref_load' op scalar field access must not carry an array index}}
  %e = velkir.datastruct_ref_load %r[["n"], %i] : <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  return
}

// -----

func.func @ref_store_other_type(%v: f32, %r: !velkir.datastruct_ref<gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>, %i: index) {
  // expected-error @+1 {{'velkir.datastruct_ref_store' op resolved field has type 'i32', got 'f32'}}
  velkir.datastruct_ref_store %v, %r[["a"], %i] : f32, <gm, readwrite, <"Table", ["a", "n"], [!velkir.array<8xi32>, i32], [0, 32], 36, 4>>
  return
}

// -----

//===----------------------------------------------------------------------===//
// Tensor elements
//===----------------------------------------------------------------------===//

func.func @load_ssbuf(%t: !velkir.tensor<<ssbuf, i32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %c: !velkir.coord<(1)>) {
  // expected-error @+1 {{'velkir.memref_load' op does not support SSBUF; use a core-specific SSBUF load op}}
  %v = velkir.memref_load %t, %c : <<ssbuf, i32>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
  return
}

// -----

func.func @load_other_result(%t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.memref_load' op result type 'f32' does not match Tensor element type 'f16'}}
  %v = "velkir.memref_load"(%t, %c) : (!velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, !velkir.coord<(1, 2)>) -> f32
  return
}

// -----

func.func @load_coord_outside(%t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 32)>) {
  // expected-error @+1 {{'velkir.memref_load' op coord[1] has static coordinate 32 outside [0, 32)}}
  %v = velkir.memref_load %t, %c : <<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 32)>
  return
}

// -----

func.func @load_not_tensor(%a: !velkir.array<8xi32>, %c: !velkir.coord<(1)>) {
  // expected-error @+1 {{cannot infer the result type from operand type(s) '!velkir.array<8xi32>', '!velkir.coord<(1)>'}}
  %v = velkir.memref_load %a, %c : !velkir.array<8xi32>, <(1)>
  return
}

// -----

// A channel of tensors infers its element type, then fails the operand
// constraint.
func.func @load_channel(%ch: !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 2, same_core>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.memref_load' op operand #0 must be VELKIR Tensor type, but got}}
  %v = velkir.memref_load %ch, %c : !velkir.channel<!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, 2, same_core>, <(1, 2)>
  return
}

// -----

func.func @store_ub_in_function(%v: f16, %t: !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.memref_store' op supports only GM memrefs or UB memrefs inside SIMT VF, got ub}}
  velkir.memref_store %v, %t, %c : f16, <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  return
}

// -----

func.func @store_l1(%v: f16, %t: !velkir.tensor<<l1, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %c: !velkir.coord<(1)>) {
  // expected-error @+1 {{'velkir.memref_store' op supports only GM memrefs or UB memrefs inside SIMT VF, got l1}}
  velkir.memref_store %v, %t, %c : f16, <<l1, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, <(1)>
  return
}

// -----

func.func @store_other_value(%v: f32, %t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2)>) {
  // expected-error @+1 {{'velkir.memref_store' op value type 'f32' does not match memref element type 'f16'}}
  velkir.memref_store %v, %t, %c : f32, <<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2)>
  return
}

// -----

func.func @store_coord_rank(%v: f16, %t: !velkir.tensor<<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, %c: !velkir.coord<(1, 2, 3)>) {
  // expected-error @+1 {{'velkir.memref_store' op coord has 3 children but the logical shape subtree has 2}}
  velkir.memref_store %v, %t, %c : f16, <<gm, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>, <(1, 2, 3)>
  return
}

// -----

//===----------------------------------------------------------------------===//
// onchip_rewind
//===----------------------------------------------------------------------===//

func.func @rewind_i32() {
  // expected-error @+1 {{'velkir.onchip_rewind' op attribute 'reset_sync_id' failed to satisfy constraint: bool attribute}}
  velkir.onchip_rewind {reset_sync_id = 1 : i32}
  return
}
