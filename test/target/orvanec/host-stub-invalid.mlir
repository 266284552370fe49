// The front-end contract of host functions: every violation is an error on
// the host function, found before any text of its stub is written.
//
// RUN: velkir-translate --mlir-to-orvanec --split-input-file --verify-diagnostics %s
// RUN: not velkir-translate --mlir-to-orvanec --split-input-file --orvanec-print-partial-output %s 2>/dev/null \
// RUN:   | FileCheck %s --check-prefix=TEXT --implicit-check-not="struct __tolverndsl_frame"
// RUN: not velkir-translate --mlir-to-orvanec %S/Inputs/host-name-not-identifier.mlir 2>%t.err | count 0
// RUN: FileCheck %s --check-prefix=NAME < %t.err

// The fixed texts before the stubs are written; no frame of a refused stub.
// TEXT: struct TolvernHostSchemaV2 {

// A host function's name becomes part of extern "C" names.
// NAME: error: OrvaneC codegen requires a function symbol name that is a C identifier and no C++ keyword, got 'h-x'
// NAME-NOT: error:

// Upper-case hexadecimal digits.
// expected-error @+1 {{tolverndsl.contract_digest must be 64 lowercase hex digits}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.contract_digest = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"} {
  return
}

// -----

// A digest of another attribute kind is not absent.
// expected-error @+1 {{tolverndsl.contract_digest must be 64 lowercase hex digits}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.contract_digest = 7 : i64} {
  return
}

// -----

// 63 digits.
// expected-error @+1 {{tolverndsl.contract_digest must be 64 lowercase hex digits}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.contract_digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"} {
  return
}

// -----

// One public slot too many.
// expected-error @+1 {{tolverndsl.public_slot_count exceeds host argument count}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.public_slot_count = 2 : i64} {
  return
}

// -----

// A negative count compares as a huge one.
// expected-error @+1 {{tolverndsl.public_slot_count exceeds host argument count}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.public_slot_count = -1 : i32} {
  return
}

// -----

// Kinds for one of two slots.
// expected-error @+1 {{tolverndsl.slot_kinds must describe every host slot}}
func.func @h(%a: i32, %b: i32) attributes {velkir.host, tolverndsl.slot_kinds = [2]} {
  return
}

// -----

// Flags for three of two slots.
// expected-error @+1 {{tolverndsl.slot_flags must describe every host slot}}
func.func @h(%a: i32, %b: i32) attributes {velkir.host, tolverndsl.slot_flags = [1, 1, 1]} {
  return
}

// -----

// Digests for one of two slots.
// expected-error @+1 {{tolverndsl.slot_type_digests must describe every host slot}}
func.func @h(%a: i32, %b: i32) attributes {velkir.host, tolverndsl.slot_type_digests = ["0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"]} {
  return
}

// -----

// Data-type codes are compared with all slots.
// expected-error @+1 {{tolverndsl.slot_dtype_codes must describe every public slot}}
func.func @h(%a: i32, %b: i32) attributes {velkir.host, tolverndsl.public_slot_count = 1 : i64, tolverndsl.slot_dtype_codes = [0], tolverndsl.slot_dtype_bits = [32, 32], tolverndsl.slot_dtype_lanes = [1, 1]} {
  return
}

// -----

// Lanes too short.
// expected-error @+1 {{tolverndsl.slot_dtype_lanes must describe every public slot}}
func.func @h(%a: i32, %b: i32) attributes {velkir.host, tolverndsl.slot_dtype_codes = [0, 0], tolverndsl.slot_dtype_bits = [32, 32], tolverndsl.slot_dtype_lanes = []} {
  return
}

// -----

// Codes and bits without lanes.
// expected-error @+1 {{packed host slot dtype attributes must be provided together}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_dtype_codes = [0], tolverndsl.slot_dtype_bits = [32]} {
  return
}

// -----

// Lanes alone.
// expected-error @+1 {{packed host slot dtype attributes must be provided together}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_dtype_lanes = [1]} {
  return
}

// -----

// A raw pointer argument.
// expected-error @+1 {{raw !velkir.ptr cannot be a host block argument; use a TensorContract-backed !velkir.tensor instead}}
func.func @h(%p: !velkir.ptr<gm, f32>) attributes {velkir.host} {
  return
}

// -----

// A kind entry that is no integer.
// expected-error @+1 {{tolverndsl.slot_kinds entries must be integers}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_kinds = ["2"]} {
  return
}

// -----

// A kind of -1, printed unsigned.
// expected-error @+1 {{invalid packed host slot kind 4294967295}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_kinds = [-1]} {
  return
}

// -----

// A kind of 0.
// expected-error @+1 {{invalid packed host slot kind 0}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_kinds = [0]} {
  return
}

// -----

// A kind of 4 on the second slot.
// expected-error @+1 {{invalid packed host slot kind 4}}
func.func @h(%a: i32, %b: i32) attributes {velkir.host, tolverndsl.slot_kinds = [1, 4]} {
  return
}

// -----

// Flags against the public count.
// expected-error @+1 {{tolverndsl.slot_flags disagrees with public_slot_count at 1}}
func.func @h(%a: i32, %b: i32, %c: i32) attributes {velkir.host, tolverndsl.public_slot_count = 2 : i64, tolverndsl.slot_flags = [1, 2, 2]} {
  return
}

// -----

// A flag entry that is no integer.
// expected-error @+1 {{tolverndsl.slot_flags entries must be integers}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_flags = [1.0]} {
  return
}

// -----

// An empty type digest is refused.
// expected-error @+1 {{tolverndsl.slot_type_digests entries must be 64 lowercase hex digits}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_type_digests = [""]} {
  return
}

// -----

// An upper-case type digest.
// expected-error @+1 {{tolverndsl.slot_type_digests entries must be 64 lowercase hex digits}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_type_digests = ["0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"]} {
  return
}

// -----

// A lanes entry that is no integer.
// expected-error @+1 {{packed host slot dtype entries must be integers}}
func.func @h(%a: i32) attributes {velkir.host, tolverndsl.slot_dtype_codes = [0], tolverndsl.slot_dtype_bits = [32], tolverndsl.slot_dtype_lanes = ["1"]} {
  return
}

// -----

// The stub runs the body's entry block; a declaration has none.
// expected-error @+1 {{host function 'decl' has no body to translate}}
func.func private @decl(i32) attributes {velkir.host}
