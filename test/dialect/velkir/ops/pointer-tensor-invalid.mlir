// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Generated invariants: the attribute first, then the operands in order.

func.func @storage_size_i32(%p: !velkir.ptr<ub, f16>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op attribute 'storage_size_bytes' failed to satisfy constraint: 64-bit signless integer attribute}}
  %t = "velkir.make_memref"(%l, %p) {storage_size_bytes = 16 : i32} : (!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.ptr<ub, f16>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @storage_size_i32_custom(%p: !velkir.ptr<ub, f16>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op attribute 'storage_size_bytes' failed to satisfy constraint: 64-bit signless integer attribute}}
  %t = velkir.make_memref %p, %l {storage_size_bytes = 16 : i32} : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @swapped_operands(%p: !velkir.ptr<ub, f16>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op operand #0 must be VELKIR Pointer type containing memory location and data type, but got '!velkir.layout<<(16, 32)>, <(32, 1)>>'}}
  %t = "velkir.make_memref"(%l, %p) : (!velkir.layout<<(16, 32)>, <(32, 1)>>, !velkir.ptr<ub, f16>) -> !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @index_address(%a: index) {
  // expected-error @+1 {{'velkir.make_pointer' op operand #0 must be 64-bit signless integer, but got 'index'}}
  %p = "velkir.make_pointer"(%a) : (index) -> !velkir.ptr<gm, f16>
  return
}

// -----

func.func @dtype_string(%t: !velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>) {
  // expected-error @+1 {{'velkir.extract_pointer' op attribute 'dtype' failed to satisfy constraint: any type attribute}}
  %q = velkir.extract_pointer %t {dtype = "i8"} : <<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// -----

func.func @address_not_integer(%p: !velkir.ptr<gm, f16>) {
  // expected-error @+1 {{invalid kind of type specified}}
  %a = velkir.extract_address %p : <gm, f16> -> f32
  return
}

// -----

// make_memref: pointer and layout against the result tensor.

func.func @pointer_mismatch(%p: !velkir.ptr<gm, f16>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op pointer operand type must match the result Tensor pointer type}}
  %t = velkir.make_memref %p, %l : <gm, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @element_mismatch(%p: !velkir.ptr<ub, f32>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op pointer operand type must match the result Tensor pointer type}}
  %t = velkir.make_memref %p, %l : <ub, f32>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @layout_mismatch(%p: !velkir.ptr<ub, f16>, %l: !velkir.layout<<(32, 16)>, <(16, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op layout operand type must match the result Tensor logical layout}}
  %t = velkir.make_memref %p, %l : <ub, f16>, <<(32, 16)>, <(16, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// make_memref: the storage size.

func.func @storage_size_zero(%p: !velkir.ptr<ub, f16>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op storage_size_bytes must be positive}}
  %t = velkir.make_memref %p, %l {storage_size_bytes = 0 : i64} : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// A negative size is not a huge unsigned capacity.
func.func @storage_size_negative(%p: !velkir.ptr<ub, f16>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op storage_size_bytes must be positive}}
  %t = velkir.make_memref %p, %l {storage_size_bytes = -4 : i64} : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// The size is checked even where no footprint is known.
func.func @storage_size_zero_dynamic(%p: !velkir.ptr<gm, f16>, %l: !velkir.layout<<(-1, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op storage_size_bytes must be positive}}
  %t = velkir.make_memref %p, %l {storage_size_bytes = 0 : i64} : <gm, f16>, <<(-1, 32)>, <(32, 1)>> -> <<gm, f16>, <<(-1, 32)>, <(32, 1)>>, <<(-1, 32)>, <(32, 1)>>, identity>
  return
}

// -----

func.func @storage_too_small(%p: !velkir.ptr<ub, f16>, %l: !velkir.layout<<(16, 32)>, <(32, 1)>>) {
  // expected-error @+1 {{'velkir.make_memref' op Tensor view requires 1024 bytes, exceeding root storage capacity 1023 bytes}}
  %t = velkir.make_memref %p, %l {storage_size_bytes = 1023 : i64} : <ub, f16>, <<(16, 32)>, <(32, 1)>> -> <<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
  return
}

// -----

// make_pointer.

func.func @absolute_root() {
  %a = arith.constant 0 : i64
  // expected-error @+1 {{'velkir.make_pointer' op legacy 'absolute_root' attribute is no longer supported; all make_pointer addresses are absolute addresses}}
  %p = velkir.make_pointer %a {absolute_root} : <gm, f16>
  return
}

// -----

func.func @ub_runtime_address(%a: i64) {
  // expected-error @+1 {{'velkir.make_pointer' op non-GM addresses must be compile-time integer constants; runtime non-GM address binding is not supported by the backend}}
  %p = velkir.make_pointer %a : <ub, f16>
  return
}

// -----

// The constant is verified after its user: without a value it is no
// compile-time constant, and reading it does not crash.
func.func @unverified_constant() {
  // expected-error @+1 {{'velkir.make_pointer' op non-GM addresses must be compile-time integer constants}}
  %p = velkir.make_pointer %a : <l1, f16>
  %a = "arith.constant"() : () -> i64
  return
}

// -----

// make_buf and extract_buf_id take on-chip tensors only.

func.func @make_buf_gm(%t: !velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %id: i64) {
  // expected-error @+1 {{'velkir.make_buf' op make_buf operates only on on-chip memrefs (UB / L1 / L0A / L0B / L0C); GM memrefs do not need a hardware buffer ID}}
  %b = "velkir.make_buf"(%t, %id) : (!velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, i64) -> !velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// -----

func.func @make_buf_gm_custom(%t: !velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %id: i64) {
  // expected-error @+1 {{cannot infer the result type from operand type(s) '!velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>', 'i64'}}
  %b = velkir.make_buf %t, %id : <<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// -----

func.func @extract_buf_id_gm(%t: !velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>) {
  // expected-error @+1 {{'velkir.extract_buf_id' op extract_buf_id requires an on-chip memref; GM memrefs have no buf_id}}
  %i = "velkir.extract_buf_id"(%t) : (!velkir.tensor<<gm, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>) -> i64
  return
}

// -----

// Declared results against the inferred ones.

func.func @make_buf_other_result(%t: !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, %id: i64) {
  // expected-error @+2 {{'velkir.make_buf' op failed to infer returned types}}
  // expected-error @+1 {{'velkir.make_buf' op inferred type(s) '!velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>' are incompatible with return type(s) of operation '!velkir.tensor<<l1, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>'}}
  %b = "velkir.make_buf"(%t, %id) : (!velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>, i64) -> !velkir.tensor<<l1, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
  return
}

// -----

func.func @extract_pointer_other_result(%t: !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>) {
  // The verifier's own rule comes before the inferred-type check.
  // expected-error @+1 {{'velkir.extract_pointer' op result must preserve the source memory location and use the requested dtype}}
  %q = "velkir.extract_pointer"(%t) <{dtype = i8}> : (!velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>) -> !velkir.ptr<ub, f16>
  return
}
