// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Scalar bit operations: the generated checks (only `rounding`), the parse
// errors of `rounding`, and the type rules of the hand-written verifiers.

//===----------------------------------------------------------------------===//
// Generated checks (generic form)
//===----------------------------------------------------------------------===//

func.func @float2int32_without_rounding(%f: f32) {
  // expected-error @+1 {{'velkir.scalar_float2int32' op requires attribute 'rounding'}}
  %0 = "velkir.scalar_float2int32"(%f) : (f32) -> i32
  return
}

// -----

func.func @float2int32_rounding_out_of_range(%f: f32) {
  // expected-error @+1 {{'velkir.scalar_float2int32' op attribute 'rounding' failed to satisfy constraint: OrvaneC cast rounding mode}}
  %0 = "velkir.scalar_float2int32"(%f) {rounding = 8 : i32} : (f32) -> i32
  return
}

// -----

func.func @float2int32_rounding_rh(%f: f32) {
  // rh (7) passes the generated check; the verifier rejects it.
  // expected-error @+1 {{'velkir.scalar_float2int32' op supports only rd, ru, rn, or rna rounding}}
  %0 = "velkir.scalar_float2int32"(%f) {rounding = 7 : i32} : (f32) -> i32
  return
}

// -----

func.func @popc_any_types(%t: !velkir.shape<(4)>) {
  // Any operand and result types pass the generated check.
  // expected-error @+1 {{'velkir.scalar_popc' op requires ui64 input and i64 result, got '!velkir.shape<(4)>' -> 'f32'}}
  %0 = "velkir.scalar_popc"(%t) : (!velkir.shape<(4)>) -> f32
  return
}

// -----

func.func @set_nthbit_operand_count(%x: ui64) {
  // expected-error @+1 {{'velkir.scalar_set_nthbit' op expected 2 operands, but found 1}}
  %0 = "velkir.scalar_set_nthbit"(%x) : (ui64) -> ui64
  return
}

//===----------------------------------------------------------------------===//
// `rounding` in the custom form
//===----------------------------------------------------------------------===//

// -----

func.func @float2int32_unknown_keyword(%f: f32) {
  // expected-error @+1 {{expected string or keyword containing one of the following enum values for attribute 'rounding' [na, rn, rna, rd, ru, rz, ro, rh]}}
  %0 = velkir.scalar_float2int32 %f, rx : f32 -> i32
  return
}

// -----

func.func @float2int32_unknown_string(%f: f32) {
  // expected-error @+1 {{invalid rounding attribute specification: "rx"}}
  %0 = velkir.scalar_float2int32 %f, "rx" : f32 -> i32
  return
}

// -----

func.func @float2int32_rz(%f: f32) {
  // rz parses; the verifier accepts only four modes.
  // expected-error @+1 {{'velkir.scalar_float2int32' op supports only rd, ru, rn, or rna rounding}}
  %0 = velkir.scalar_float2int32 %f, rz : f32 -> i32
  return
}

//===----------------------------------------------------------------------===//
// Type rules of the hand-written verifiers, one split per case:
//===----------------------------------------------------------------------===//
//   clz_si64                  si64 -> i64
//   clz_i32                   i32 -> i64
//   ffs_ui64_result           ui64 -> ui64
//   ffz_i64                   i64 -> i64
//   popc_ui32                 ui32 -> i64
//   zero_bits_cnt_i32_result  ui64 -> i32
//   sflbits_ui64              ui64 -> i64
//   sflbits_si64_result       i64 -> si64
//   set_nthbit_i32_idx        ui64, i32 -> ui64
//   set_nthbit_i64_bits       i64, i64 -> ui64
//   clear_nthbit_i64_result   ui64, i64 -> i64
//   float2int32_f16           f16 -> i32
//   float2int32_ui32_result   f32 -> ui32
//   float2int32_f16_rz        f16 -> i32
//   storage_cast_f32          f32 -> i32
//   storage_cast_index        ui64 -> index
//   storage_cast_ui16_i32     ui16 -> i32
//   storage_cast_ui32_ui32    ui32 -> ui32
//   storage_cast_si32_i32     si32 -> i32
//   storage_cast_i32_i32      i32 -> i32
//===----------------------------------------------------------------------===//

// -----

func.func @clz_si64(%a: si64) {
  // expected-error @+1 {{'velkir.scalar_clz' op requires ui64 input and i64 result, got 'si64' -> 'i64'}}
  %0 = velkir.scalar_clz %a : si64 -> i64
  return
}

// -----

func.func @clz_i32(%a: i32) {
  // expected-error @+1 {{'velkir.scalar_clz' op requires ui64 input and i64 result, got 'i32' -> 'i64'}}
  %0 = velkir.scalar_clz %a : i32 -> i64
  return
}

// -----

func.func @ffs_ui64_result(%a: ui64) {
  // expected-error @+1 {{'velkir.scalar_ffs' op requires ui64 input and i64 result, got 'ui64' -> 'ui64'}}
  %0 = velkir.scalar_ffs %a : ui64 -> ui64
  return
}

// -----

func.func @ffz_i64(%a: i64) {
  // expected-error @+1 {{'velkir.scalar_ffz' op requires ui64 input and i64 result, got 'i64' -> 'i64'}}
  %0 = velkir.scalar_ffz %a : i64 -> i64
  return
}

// -----

func.func @popc_ui32(%a: ui32) {
  // expected-error @+1 {{'velkir.scalar_popc' op requires ui64 input and i64 result, got 'ui32' -> 'i64'}}
  %0 = velkir.scalar_popc %a : ui32 -> i64
  return
}

// -----

func.func @zero_bits_cnt_i32_result(%a: ui64) {
  // expected-error @+1 {{'velkir.scalar_zero_bits_cnt' op requires ui64 input and i64 result, got 'ui64' -> 'i32'}}
  %0 = velkir.scalar_zero_bits_cnt %a : ui64 -> i32
  return
}

// -----

func.func @sflbits_ui64(%a: ui64) {
  // expected-error @+1 {{'velkir.scalar_sflbits' op requires i64 input and i64 result, got 'ui64' -> 'i64'}}
  %0 = velkir.scalar_sflbits %a : ui64 -> i64
  return
}

// -----

func.func @sflbits_si64_result(%a: i64) {
  // expected-error @+1 {{'velkir.scalar_sflbits' op requires i64 input and i64 result, got 'i64' -> 'si64'}}
  %0 = velkir.scalar_sflbits %a : i64 -> si64
  return
}

// -----

func.func @set_nthbit_i32_idx(%a: ui64, %b: i32) {
  // expected-error @+1 {{'velkir.scalar_set_nthbit' op requires (ui64 bits, i64 idx) -> ui64, got 'ui64', 'i32' -> 'ui64'}}
  %0 = velkir.scalar_set_nthbit %a, %b : ui64, i32 -> ui64
  return
}

// -----

func.func @set_nthbit_i64_bits(%a: i64, %b: i64) {
  // expected-error @+1 {{'velkir.scalar_set_nthbit' op requires (ui64 bits, i64 idx) -> ui64, got 'i64', 'i64' -> 'ui64'}}
  %0 = velkir.scalar_set_nthbit %a, %b : i64, i64 -> ui64
  return
}

// -----

func.func @clear_nthbit_i64_result(%a: ui64, %b: i64) {
  // expected-error @+1 {{'velkir.scalar_clear_nthbit' op requires (ui64 bits, i64 idx) -> ui64, got 'ui64', 'i64' -> 'i64'}}
  %0 = velkir.scalar_clear_nthbit %a, %b : ui64, i64 -> i64
  return
}

// -----

func.func @float2int32_f16(%a: f16) {
  // expected-error @+1 {{'velkir.scalar_float2int32' op requires f32 input and i32 result, got 'f16' -> 'i32'}}
  %0 = velkir.scalar_float2int32 %a, rn : f16 -> i32
  return
}

// -----

func.func @float2int32_ui32_result(%a: f32) {
  // expected-error @+1 {{'velkir.scalar_float2int32' op requires f32 input and i32 result, got 'f32' -> 'ui32'}}
  %0 = velkir.scalar_float2int32 %a, rd : f32 -> ui32
  return
}

// -----

func.func @float2int32_f16_rz(%a: f16) {
  // The type rule runs before the rounding rule.
  // expected-error @+1 {{'velkir.scalar_float2int32' op requires f32 input and i32 result, got 'f16' -> 'i32'}}
  %0 = velkir.scalar_float2int32 %a, rz : f16 -> i32
  return
}

// -----

func.func @storage_cast_f32(%a: f32) {
  // expected-error @+1 {{'velkir.scalar_storage_cast' op requires integer input/result types, got 'f32' and 'i32'}}
  %0 = velkir.scalar_storage_cast %a : f32 -> i32
  return
}

// -----

func.func @storage_cast_index(%a: ui64) {
  // expected-error @+1 {{'velkir.scalar_storage_cast' op requires integer input/result types, got 'ui64' and 'index'}}
  %0 = velkir.scalar_storage_cast %a : ui64 -> index
  return
}

// -----

func.func @storage_cast_ui16_i32(%a: ui16) {
  // expected-error @+1 {{'velkir.scalar_storage_cast' op requires equal-width input/result types, got 'ui16' and 'i32'}}
  %0 = velkir.scalar_storage_cast %a : ui16 -> i32
  return
}

// -----

func.func @storage_cast_ui32_ui32(%a: ui32) {
  // expected-error @+1 {{'velkir.scalar_storage_cast' op requires one unsigned storage carrier and one signless scalar carrier, got 'ui32' and 'ui32'}}
  %0 = velkir.scalar_storage_cast %a : ui32 -> ui32
  return
}

// -----

func.func @storage_cast_si32_i32(%a: si32) {
  // expected-error @+1 {{'velkir.scalar_storage_cast' op requires one unsigned storage carrier and one signless scalar carrier, got 'si32' and 'i32'}}
  %0 = velkir.scalar_storage_cast %a : si32 -> i32
  return
}

// -----

func.func @storage_cast_i32_i32(%a: i32) {
  // expected-error @+1 {{'velkir.scalar_storage_cast' op requires one unsigned storage carrier and one signless scalar carrier, got 'i32' and 'i32'}}
  %0 = velkir.scalar_storage_cast %a : i32 -> i32
  return
}
