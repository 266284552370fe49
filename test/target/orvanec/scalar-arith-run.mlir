// Scalar arith operations of device kernels compute what MLIR computes. Each
// case below becomes two kernels: one takes the operands as scalar
// arguments, one computes every tuple from `arith.constant` operands (the
// emitter's literal folding). Their scalar bodies are compiled for the host
// against a stand-in of the device's scalar types, under the
// undefined-behaviour sanitizer (each report fails the test), and every result
// is compared bit for bit with MLIR's folding of the same operation on the
// same constants (velkir-opt --canonicalize; each must fold). The emitted
// text also parses against the stand-in device headers.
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
// RUN: %python %S/Inputs/scalar_arith_cases.py compare %t/folded.mlir %t/run.txt %t/run.errors | FileCheck %s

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
