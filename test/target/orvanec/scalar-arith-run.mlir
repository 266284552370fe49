// Scalar arith operations of device kernels compute what MLIR computes. Each
// case below becomes two kernels: one takes the operands as scalar
// arguments, one computes every tuple from `arith.constant` operands (the
// emitter's literal folding). Their scalar bodies are compiled for the host
// against a stand-in of the device's scalar types, under the
// undefined-behaviour sanitizer (each report fails the test), and every result
// is compared bit for bit with MLIR's folding of the same operation on the
// same constants (velkir-opt --canonicalize; each must fold), or with the
// result a tuple gives where MLIR does not fold (an inexact `truncf`; "any"
// for poison). The emitted text also parses against the stand-in device
// headers.
//
// REQUIRES: orvanec-syntax-check
// RUN: %python %S/Inputs/scalar_arith_cases.py generate %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/kernels.mlir -o %t/kernels.cpp
// RUN: %orvanec-syntax-check %t/kernels.cpp
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 %t/kernels.cpp
// RUN: velkir-opt --canonicalize %t/expected.mlir -o %t/folded.mlir
// RUN: %python %S/Inputs/scalar_arith_cases.py extract %t/kernels.cpp %t/bodies.cpp
// RUN: cat %t/bodies.cpp %t/driver.cpp > %t/run.cpp
// RUN: %orvanec-host-link -std=c++17 -O1 -ffp-contract=off -fsanitize=undefined -include %S/Inputs/scalar-host-standin.h %t/run.cpp -o %t/run
// RUN: %t/run > %t/run.txt 2> %t/run.errors
// RUN: %python %S/Inputs/scalar_arith_cases.py compare %t/folded.mlir %t/given.txt %t/run.txt %t/run.errors | FileCheck %s

// CHECK-NOT: {{MLIR folds to|no result|run error}}
// CHECK: {{^}}[[N:[0-9]+]] of [[N]] results match MLIR's folding

// Unsigned division and remainder of i64 and index (and i32, i16 controls).
// CASE: divui_i64 (i64, i64) -> i64: arith.divui %a, %b : i64 | -1, 3 | -9223372036854775808, -1 | 7, 2
// CASE: remui_i64 (i64, i64) -> i64: arith.remui %a, %b : i64 | -1, 10 | -9223372036854775808, 3 | 7, 2
// CASE: divui_index (index, index) -> index: arith.divui %a, %b : index | -1, 3 | 7, 2
// CASE: remui_index (index, index) -> index: arith.remui %a, %b : index | -1, 10 | 7, 2
// CASE: divui_i32 (i32, i32) -> i32: arith.divui %a, %b : i32 | -1, 3 | 7, 2
// CASE: remui_i16 (i16, i16) -> i16: arith.remui %a, %b : i16 | -1, 10 | 7, 2
// CASE: divsi_i64 (i64, i64) -> i64: arith.divsi %a, %b : i64 | -7, 2 | 7, -2

// Index arithmetic wraps (and the integer controls).
// CASE: addi_index (index, index) -> index: arith.addi %a, %b : index | 9223372036854775807, 1 | -5, 3
// CASE: subi_index (index, index) -> index: arith.subi %a, %b : index | -9223372036854775808, 1 | 3, 5
// CASE: muli_index (index, index) -> index: arith.muli %a, %b : index | 4611686018427387904, 4 | 3037000500, 3037000500 | -3, 7
// CASE: addi_i64 (i64, i64) -> i64: arith.addi %a, %b : i64 | 9223372036854775807, 1 | -5, 3
// CASE: muli_i32 (i32, i32) -> i32: arith.muli %a, %b : i32 | 65536, 65536 | -3, 7

// The most negative i64 as an operand.
// CASE: cmpi_slt_i64 (i64, i64) -> i1: arith.cmpi slt, %a, %b : i64 | 0, -9223372036854775808 | -9223372036854775808, 0
// CASE: sitofp_i64 (i64) -> f32: arith.sitofp %a : i64 to f32 | -9223372036854775808 | -1
// CASE: maxsi_i64 (i64, i64) -> i64: arith.maxsi %a, %b : i64 | -9223372036854775808, -9223372036854775807 | 5, -9223372036854775808
// CASE: index_cast_min (index) -> i64: arith.index_cast %a : index to i64 | -9223372036854775808

// An i1 read as signed: true is -1 (and the unsigned and i8 controls).
// CASE: cmpi_slt_i1 (i1, i1) -> i1: arith.cmpi slt, %a, %b : i1 | true, false | false, true | true, true
// CASE: cmpi_sle_i1 (i1, i1) -> i1: arith.cmpi sle, %a, %b : i1 | true, false | false, true | true, true
// CASE: cmpi_sgt_i1 (i1, i1) -> i1: arith.cmpi sgt, %a, %b : i1 | true, false | false, true | true, true
// CASE: cmpi_sge_i1 (i1, i1) -> i1: arith.cmpi sge, %a, %b : i1 | true, false | false, true | true, true
// CASE: minsi_i1 (i1, i1) -> i1: arith.minsi %a, %b : i1 | true, false | false, true | true, true
// CASE: maxsi_i1 (i1, i1) -> i1: arith.maxsi %a, %b : i1 | true, false | false, true | false, false
// CASE: cmpi_ult_i1 (i1, i1) -> i1: arith.cmpi ult, %a, %b : i1 | true, false | false, true
// CASE: cmpi_ne_i1 (i1, i1) -> i1: arith.cmpi ne, %a, %b : i1 | true, false | true, true
// CASE: cmpi_slt_i8 (i8, i8) -> i1: arith.cmpi slt, %a, %b : i8 | -1, 0 | 0, -1

// Sign extension of an i1 (and the zero-extending controls).
// CASE: extsi_i1_i32 (i1) -> i32: arith.extsi %a : i1 to i32 | true | false
// CASE: extsi_i1_i64 (i1) -> i64: arith.extsi %a : i1 to i64 | true | false
// CASE: sitofp_i1 (i1) -> f32: arith.sitofp %a : i1 to f32 | true | false
// CASE: index_cast_i1 (i1) -> index: arith.index_cast %a : i1 to index | true | false
// CASE: extui_i1_i32 (i1) -> i32: arith.extui %a : i1 to i32 | true | false
// CASE: uitofp_i1 (i1) -> f32: arith.uitofp %a : i1 to f32 | true | false
// CASE: index_castui_i1 (i1) -> index: arith.index_castui %a : i1 to index | true | false
// CASE: extsi_i8_i32 (i8) -> i32: arith.extsi %a : i8 to i32 | -128 | 127

// Narrowing to i1 keeps bit 0; fptosi truncates first (and the controls).
// CASE: trunci_i32_i1 (i32) -> i1: arith.trunci %a : i32 to i1 | 2 | 3 | -2
// CASE: trunci_i64_i1 (i64) -> i1: arith.trunci %a : i64 to i1 | 4294967296 | -1
// CASE: index_cast_to_i1 (index) -> i1: arith.index_cast %a : index to i1 | 2 | 3
// CASE: index_castui_to_i1 (index) -> i1: arith.index_castui %a : index to i1 | 2 | 3
// CASE: fptosi_i1 (f32) -> i1: arith.fptosi %a : f32 to i1 | 0.5 | -0.5 | -1.0 | -1.5 | 0.0
// CASE: fptoui_i1 (f32) -> i1: arith.fptoui %a : f32 to i1 | 0.5 | 1.0 | 1.5
// CASE: trunci_i32_i8 (i32) -> i8: arith.trunci %a : i32 to i8 | 300 | -129

// bf16 constants denote their value and bf16 results are rounded (and the
// f16 and f32 controls).
// CASE: extf_bf16 (bf16) -> f32: arith.extf %a : bf16 to f32 | 0.1 | 3.140625 | -1e38 | 1e-40
// CASE: addf_bf16 (bf16, bf16) -> bf16: arith.addf %a, %b : bf16 | 0.1, 0.3 | 1.0, 0.00390625 | 3.3e38, 3.3e38 | 0.1, -0.1 | 0.01055908203125, 0.010986328125 | 14.625, 0.09375 | 0.064453125, 0.2314453125
// CASE: mulf_bf16 (bf16, bf16) -> bf16: arith.mulf %a, %b : bf16 | 0.1, 0.3 | 3.0, 0.1 | 14.625, 0.09375 | 0.0301513671875, 30.125 | 12.9375, 2.265625
// CASE: divf_bf16 (bf16, bf16) -> bf16: arith.divf %a, %b : bf16 | 0.1, 0.3 | 1.0, 3.0 | 0.3828125, 0.00799560546875 | 0.283203125, 12.4375 | 3.21875, 0.087890625
// CASE: fptosi_bf16 (bf16) -> i32: arith.fptosi %a : bf16 to i32 | 100.5 | -3.9
// CASE: negf_bf16 (bf16) -> bf16: arith.negf %a : bf16 | 0.1
// CASE: extf_f16 (f16) -> f32: arith.extf %a : f16 to f32 | 0.1 | 65504.0
// CASE: addf_f16 (f16, f16) -> f16: arith.addf %a, %b : f16 | 0.1, 0.3
// CASE: divf_f32 (f32, f32) -> f32: arith.divf %a, %b : f32 | 1.0, 3.0 | 0.1, 0.7

// The floating-point remainder is fmod's.
// CASE: remf_f32 (f32, f32) -> f32: arith.remf %a, %b : f32 | 1e10, 3.0 | 1.0, 0.1 | 5.0, inf | -3.0, 3.0 | 5.5, -2.0 | -5.5, 2.0 | 7.0, 7.0 | 0.0, 3.0 | -0.0, 3.0 | 3.4e38, 1e-45 | 1e-45, 3.0 | 3.4e38, 3.0e38 | inf, 3.0 | 3.0, 0.0 | nan, 3.0 | 3.0, nan | 16777217.0, 0.3

// The remainder by -1 is 0, the most negative number's too.
// CASE: remsi_i32 (i32, i32) -> i32: arith.remsi %a, %b : i32 | -2147483648, -1 | 7, -1 | -7, 2 | 7, -3
// CASE: remsi_i64 (i64, i64) -> i64: arith.remsi %a, %b : i64 | -9223372036854775808, -1 | -7, 2
// CASE: remsi_index (index, index) -> index: arith.remsi %a, %b : index | -9223372036854775808, -1 | -7, 2
// CASE: remsi_i8 (i8, i8) -> i8: arith.remsi %a, %b : i8 | -128, -1 | -7, 2

// truncf rounds as its mode says: ties, above a tie, overflow, subnormals
// (the results MLIR does not fold are given). The default and
// to_nearest_even keep the C conversion.
// CASE: truncf_f16_away (f32) -> f16: arith.truncf %a to_nearest_away : f32 to f16 | 0x3F801000 => 0x3C01 | 0xBF801000 => 0xBC01 | 0x3F801001 => 0x3C01 | 0x4788B800 => 0x7C00 | 0x477FEF00 => 0x7BFF | 0x33C00000 => 0x0002 | 0x34200000 => 0x0003 | 0x33000000 => 0x0001 | 0x30800000 => 0x0000 | 1.0 | inf | -0.0
// CASE: truncf_f16_up (f32) -> f16: arith.truncf %a upward : f32 to f16 | 0x3F801000 => 0x3C01 | 0xBF801000 => 0xBC00 | 0x4788B800 => 0x7C00 | 0xC788B800 => 0xFBFF | 0x477FEF00 => 0x7C00 | 0x34200000 => 0x0003 | 0x30800000 => 0x0001 | 0xB0800000 => 0x8000 | 1.0 | -inf
// CASE: truncf_f16_down (f32) -> f16: arith.truncf %a downward : f32 to f16 | 0x3F801000 => 0x3C00 | 0xBF801000 => 0xBC01 | 0x4788B800 => 0x7BFF | 0xC788B800 => 0xFC00 | 0x3F801001 => 0x3C00 | 0x33C00000 => 0x0001 | 0x30800000 => 0x0000 | 0xB0800000 => 0x8001 | 1.0 | inf
// CASE: truncf_f16_zero (f32) -> f16: arith.truncf %a toward_zero : f32 to f16 | 70000.0 => 0x7BFF | -70000.0 => 0xFBFF | 0x3F801001 => 0x3C00 | 0xBF801001 => 0xBC00 | 0x34200000 => 0x0002 | 0x30800000 => 0x0000 | 1.0 | inf
// CASE: truncf_f16_even (f32) -> f16: arith.truncf %a to_nearest_even : f32 to f16 | 0x3F801000 => 0x3C00 | 0x3F803000 => 0x3C02 | 0x34200000 => 0x0002 | 70000.0 => 0x7C00 | 1.0
// CASE: truncf_f16 (f32) -> f16: arith.truncf %a : f32 to f16 | 0x3F801000 => 0x3C00 | 0x33000000 => 0x0000 | 1.0
// CASE: truncf_bf16_away (f32) -> bf16: arith.truncf %a to_nearest_away : f32 to bf16 | 0x3F808000 => 0x3F81 | 0x7F7FFFFF => 0x7F80 | 0x00008000 => 0x0001 | 1.0
// CASE: truncf_bf16_zero (f32) -> bf16: arith.truncf %a toward_zero : f32 to bf16 | 0x3F80FFFF => 0x3F80 | 0x7F7FFFFF => 0x7F7F | 0xFF7FFFFF => 0xFF7F | 0x0000FFFF => 0x0000

// bf16 from an integer or f64 rounds once (the stand-in's bfloat16_t is
// built from float only).
// CASE: sitofp_i32_bf16 (i32) -> bf16: arith.sitofp %a : i32 to bf16 | 16842753 | -16842753 | 2147483647 | -2147483648 | 0 | 3
// CASE: sitofp_i64_bf16 (i64) -> bf16: arith.sitofp %a : i64 to bf16 | 16842753 | -9223372036854775808 | 9223372036854775807 | -1
// CASE: uitofp_i32_bf16 (i32) -> bf16: arith.uitofp %a : i32 to bf16 | 16842753 | -1 | 0
// CASE: uitofp_i64_bf16 (i64) -> bf16: arith.uitofp %a : i64 to bf16 | -1 | 16842753

// A NaN constant keeps its sign and payload, a signalling one too (the
// results are the constants' bits, through an `arith.bitcast`).
// CASE: nan_f32 (f32) -> i32: arith.bitcast %a : f32 to i32 | 0xFFC00000 | 0x7FC00001 | 0x7F800001 | 0xFFBFFFFF | 0x3F800001 | 0x00000001
// CASE: nan_f16 (f16) -> i16: arith.bitcast %a : f16 to i16 | 0xFE00 | 0x7C01 | 0x7E55 | 0x0001
// CASE: nan_bf16 (bf16) -> i16: arith.bitcast %a : bf16 to i16 | 0xFFC0 | 0x7F81 | 0x7FC1 | 0x0001
// CASE: bitcast_i32_f32 (i32) -> f32: arith.bitcast %a : i32 to f32 | -4194304 | 1065353217 | 1
// CASE: bitcast_i16_f16 (i16) -> f16: arith.bitcast %a : i16 to f16 | -512 | 15361

// Shifts: an amount of the width or more is poison (no undefined C shift).
// CASE: shli_i32 (i32, i32) -> i32: arith.shli %a, %b : i32 | 1, 31 | -1, 4 | 5, 0 | 5, 32 => any | 5, -1 => any
// CASE: shrui_i32 (i32, i32) -> i32: arith.shrui %a, %b : i32 | -1, 28 | -2147483648, 31 | 5, 33 => any
// CASE: shrsi_i32 (i32, i32) -> i32: arith.shrsi %a, %b : i32 | -1, 28 | -2147483648, 31 | 64, 3 | 5, 40 => any
// CASE: shli_i8 (i8, i8) -> i8: arith.shli %a, %b : i8 | 1, 7 | -1, 4 | 3, 8 => any
// CASE: shrui_i8 (i8, i8) -> i8: arith.shrui %a, %b : i8 | -128, 7 | -1, 4
// CASE: shrsi_i8 (i8, i8) -> i8: arith.shrsi %a, %b : i8 | -128, 7 | -1, 4 | 64, 2
// CASE: shli_i64 (i64, i64) -> i64: arith.shli %a, %b : i64 | 1, 63 | 3, 62 | 1, 64 => any
// CASE: shrsi_i64 (i64, i64) -> i64: arith.shrsi %a, %b : i64 | -9223372036854775808, 63 | -9223372036854775808, 1
// CASE: shrui_index (index, index) -> index: arith.shrui %a, %b : index | -1, 63 | -1, 1
// CASE: shli_i1 (i1, i1) -> i1: arith.shli %a, %b : i1 | true, false | true, true => any
// CASE: shrsi_i1 (i1, i1) -> i1: arith.shrsi %a, %b : i1 | true, false | false, false

// Ceiling and floor divisions round as MLIR does, with no overflow.
// CASE: ceildivui_i32 (i32, i32) -> i32: arith.ceildivui %a, %b : i32 | -1, 2 | 7, 2 | 6, 2 | 0, 5 | -1, -1
// CASE: ceildivui_i64 (i64, i64) -> i64: arith.ceildivui %a, %b : i64 | -1, 2 | 9, 4
// CASE: ceildivui_index (index, index) -> index: arith.ceildivui %a, %b : index | -1, 3 | 10, 3
// CASE: ceildivsi_i32 (i32, i32) -> i32: arith.ceildivsi %a, %b : i32 | 7, 2 | -7, 2 | 7, -2 | -7, -2 | 6, 3 | 0, -3 | -2147483648, 2 => -1073741824 | 2147483647, -1 | -2147483648, -1 => any
// CASE: ceildivsi_i64 (i64, i64) -> i64: arith.ceildivsi %a, %b : i64 | -9223372036854775808, 3 => -3074457345618258602 | 9223372036854775807, 2 | -7, -2
// CASE: floordivsi_i32 (i32, i32) -> i32: arith.floordivsi %a, %b : i32 | 7, 2 | -7, 2 | 7, -2 | -7, -2 | 6, -3 | 0, -3 | -2147483648, 3 => -715827883 | 5, -1 | -2147483648, -1 => any
// CASE: floordivsi_i64 (i64, i64) -> i64: arith.floordivsi %a, %b : i64 | -9223372036854775808, 7 => -1317624576693539402 | -1, 9223372036854775807
// CASE: floordivsi_i8 (i8, i8) -> i8: arith.floordivsi %a, %b : i8 | -128, 3 | -7, 2

// maximumf and minimumf: a NaN wins, -0 is below +0 (and minnumf/maxnumf
// on the types without a builtin).
// CASE: maximumf_f32 (f32, f32) -> f32: arith.maximumf %a, %b : f32 | 1.0, 2.0 | -0.0, 0.0 | 0.0, -0.0 | 0x7FC00001, 1.0 | 1.0, 0xFFC00002 | -inf, -1.0 | -3.0, -3.0
// CASE: minimumf_f32 (f32, f32) -> f32: arith.minimumf %a, %b : f32 | 1.0, 2.0 | -0.0, 0.0 | 0.0, -0.0 | 0x7FC00001, 1.0 | 1.0, 0xFFC00002 | inf, 1.0
// CASE: maximumf_f16 (f16, f16) -> f16: arith.maximumf %a, %b : f16 | 1.0, 2.0 | -0.0, 0.0 | 0.0, -0.0 | 0x7E01, 1.0
// CASE: minimumf_bf16 (bf16, bf16) -> bf16: arith.minimumf %a, %b : bf16 | 1.0, 2.0 | -0.0, 0.0 | 0.0, -0.0 | 1.0, 0x7FC1
// CASE: minnumf_bf16 (bf16, bf16) -> bf16: arith.minnumf %a, %b : bf16 | 1.0, 2.0 | -0.0, 0.0 | 0x7FC1, 3.0 | 3.0, 0x7FC1


// The remainder of f16, bf16 and f64 (fmod's, formed exactly).
// CASE: remf_f16 (f16, f16) -> f16: arith.remf %a, %b : f16 | 7.5, 2.0 | -7.5, 2.0 | 65504.0, 0.1 | 1.0, inf | 0.0, 3.0
// CASE: remf_bf16 (bf16, bf16) -> bf16: arith.remf %a, %b : bf16 | 7.5, 2.0 | 3.0e38, 0.1 | -1.0, 0.3

// alloc_array tables hold their values exactly: floats with all their
// digits or bits (a NaN's sign and payload), the most negative i64, i1.
// CASE: table_f32 (index) -> f32: %_t = velkir.alloc_array {init_values = dense<[0x3F800001, 0x4CEB79A3, 0x7F7FFFFF, 0x3DCCCCCD, 0xFFC00001, 0x00000001]> : tensor<6xf32>} : <6xf32>; velkir.array_load %_t[%a] : !velkir.array<6xf32> | 0 => 0x3F800001 | 1 => 0x4CEB79A3 | 2 => 0x7F7FFFFF | 3 => 0x3DCCCCCD | 4 => 0xFFC00001 | 5 => 0x00000001
// CASE: table_f32_array (index) -> f32: %_t = velkir.alloc_array {init_values = array<f32: 1.00000012, 123456792.0, 3.40282347e38, 0.1>} : <4xf32>; velkir.array_load %_t[%a] : !velkir.array<4xf32> | 0 => 0x3F800001 | 1 => 0x4CEB79A3 | 2 => 0x7F7FFFFF | 3 => 0x3DCCCCCD
// CASE: table_f16 (index) -> f16: %_t = velkir.alloc_array {init_values = dense<[0x7E01, 0x3C01, 0xFC00]> : tensor<3xf16>} : <3xf16>; velkir.array_load %_t[%a] : !velkir.array<3xf16> | 0 => 0x7E01 | 1 => 0x3C01 | 2 => 0xFC00
// CASE: table_bf16 (index) -> bf16: %_t = velkir.alloc_array {init_values = dense<[0x3DCD, 0xFFC1, 0x0001]> : tensor<3xbf16>} : <3xbf16>; velkir.array_load %_t[%a] : !velkir.array<3xbf16> | 0 => 0x3DCD | 1 => 0xFFC1 | 2 => 0x0001
// CASE: table_i64 (index) -> i64: %_t = velkir.alloc_array {init_values = array<i64: -9223372036854775808, -1>} : <2xi64>; velkir.array_load %_t[%a] : !velkir.array<2xi64> | 0 => -9223372036854775808 | 1 => -1
// CASE: table_i64_dense (index) -> i64: %_t = velkir.alloc_array {init_values = dense<[-9223372036854775808, 7]> : tensor<2xi64>} : <2xi64>; velkir.array_load %_t[%a] : !velkir.array<2xi64> | 0 => -9223372036854775808 | 1 => 7
// CASE: table_i1 (index) -> i1: %_t = velkir.alloc_array {init_values = dense<[true, false]> : tensor<2xi1>} : <2xi1>; velkir.array_load %_t[%a] : !velkir.array<2xi1> | 0 => 1 | 1 => 0

// A basic-form scf.while forwards its values all at once: a swap, and
// (x + 1, x), on each of the four forwards.
// CASE: while_swap (i32, i32) -> i32: %_z = arith.constant 0 : i32; %_c1 = arith.constant 1 : i32; %_c3 = arith.constant 3 : i32; %_r:3 = scf.while (%_x = %a, %_y = %b, %_n = %_z) : (i32, i32, i32) -> (i32, i32, i32) { %_cc = arith.cmpi slt, %_n, %_c3 : i32 scf.condition(%_cc) %_y, %_x, %_n : i32, i32, i32 } do { ^bb0(%_x2: i32, %_y2: i32, %_n2: i32): %_m = arith.addi %_n2, %_c1 : i32 scf.yield %_x2, %_y2, %_m : i32, i32, i32 }; arith.addi %_r#0, %_z : i32 | 1, 2 => 1 | 7, -5 => 7
// CASE: while_shift (i32, i32) -> i32: %_z = arith.constant 0 : i32; %_c1 = arith.constant 1 : i32; %_c3 = arith.constant 3 : i32; %_r:3 = scf.while (%_x = %a, %_y = %b, %_n = %_z) : (i32, i32, i32) -> (i32, i32, i32) { %_cc = arith.cmpi slt, %_n, %_c3 : i32 %_p = arith.addi %_x, %_c1 : i32 scf.condition(%_cc) %_p, %_x, %_n : i32, i32, i32 } do { ^bb0(%_x2: i32, %_y2: i32, %_n2: i32): %_m = arith.addi %_n2, %_c1 : i32 scf.yield %_x2, %_y2, %_m : i32, i32, i32 }; arith.addi %_r#1, %_z : i32 | 10, 0 => 13 | -1, 0 => 2

// Integers to f16 round once, whatever their width and signedness: the
// largest values below and at the overflow tie, a tie between two halves,
// the extremes of 32 and 64 bits (and the 16-bit controls).
// CASE: sitofp_i32_f16 (i32) -> f16: arith.sitofp %a : i32 to f16 | 65519 | 65520 | -65520 | 2049 | 2051 | -2147483648 | 2147483647 | 16777217 | 0
// CASE: uitofp_i32_f16 (i32) -> f16: arith.uitofp %a : i32 to f16 | -1 | 65504 | 65519 | 65520 | 2049 | -2147483648
// CASE: sitofp_i64_f16 (i64) -> f16: arith.sitofp %a : i64 to f16 | -9223372036854775808 | 9223372036854775807 | 65519 | -65520 | 2049 | 16777217 | 4294967297 | -1
// CASE: uitofp_i64_f16 (i64) -> f16: arith.uitofp %a : i64 to f16 | -1 | 65519 | 65520 | 2049 | 4294967297 | -9223372036854775808
// CASE: sitofp_i16_f16 (i16) -> f16: arith.sitofp %a : i16 to f16 | -32768 | 2049 | 32767
// CASE: uitofp_i16_f16 (i16) -> f16: arith.uitofp %a : i16 to f16 | -1 | 2049 | 65504

// A literal shifted right keeps its operation's width: -8 at i64 and index
// shifted by 32 to 63 (and the i32 control).
// CASE: shrsi_i64_literal (i64) -> i64: %_k = arith.constant -8 : i64; arith.shrsi %_k, %a : i64 | 1 | 31 | 32 | 40 | 63
// CASE: shrsi_index_literal (index) -> index: %_k = arith.constant -8 : index; arith.shrsi %_k, %a : index | 32 | 63
// CASE: shrsi_i64_big_literal (i64) -> i64: %_k = arith.constant 1099511627776 : i64; arith.shrsi %_k, %a : i64 | 8 | 40 | 41
// CASE: shrsi_i32_literal (i32) -> i32: %_k = arith.constant -8 : i32; arith.shrsi %_k, %a : i32 | 1 | 31
