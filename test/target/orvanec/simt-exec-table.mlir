// Operations on SIMT thread-geometry values compute what MLIR computes, on
// every thread of several grids. Each case below becomes a pure-SIMT kernel,
// and a vector kernel calling a SIMT VF per grid, whose threads compute
// every tuple from `arith.constant` operands and their thread id, lane id,
// block size, block id or grid size (the first word of the case's name;
// the text declares these unsigned). The kernels
// are compiled for the host against the executable SIMT stand-in
// (test/orvanec-host-exec/simt_exec.h, which runs each block's threads one
// after the other) under the undefined-behaviour sanitizer, run over grids
// of 3 blocks of 7 and 40 threads, and every thread's result is compared
// bit for bit with MLIR's folding of the same operation on the same
// constants (for `orvsimt.cast`, which has no folder, of the arith text
// after "~"). The emitted text also parses against the stand-in device
// headers.
//
// REQUIRES: orvanec-syntax-check
// RUN: %python %S/Inputs/simt_exec_cases.py generate %s %t
// RUN: velkir-translate --mlir-to-orvanec %t/kernels_s.mlir -o %t/kernels_s.cpp
// RUN: velkir-translate --mlir-to-orvanec %t/kernels_v.mlir -o %t/kernels_v.cpp
// RUN: %orvanec-syntax-check %t/kernels_s.cpp
// RUN: %orvanec-syntax-check %t/kernels_v.cpp
// RUN: velkir-opt --canonicalize %t/expected.mlir -o %t/folded.mlir
// RUN: %python %S/Inputs/scalar_arith_cases.py extract %t/kernels_s.cpp %t/bodies_s.cpp
// RUN: %python %S/Inputs/scalar_arith_cases.py extract %t/kernels_v.cpp %t/bodies_v.cpp
// RUN: cat %t/bodies_s.cpp %t/driver_s.cpp > %t/run_s.cpp
// RUN: cat %t/bodies_v.cpp %t/driver_v.cpp > %t/run_v.cpp
// RUN: %orvanec-host-link -std=c++17 -O1 -ffp-contract=off -fsanitize=undefined -include %S/Inputs/scalar-host-standin.h -include %S/../../orvanec-host-exec/simt_exec.h %t/run_s.cpp -o %t/run_s
// RUN: %orvanec-host-link -std=c++17 -O1 -ffp-contract=off -fsanitize=undefined -include %S/Inputs/scalar-host-standin.h -include %S/../../orvanec-host-exec/simt_exec.h %t/run_v.cpp -o %t/run_v
// RUN: %t/run_s > %t/run.txt 2> %t/run.errors
// RUN: %t/run_v >> %t/run.txt 2>> %t/run.errors
// RUN: %python %S/Inputs/simt_exec_cases.py compare %t/folded.mlir %t/run.txt %t/run.errors | FileCheck %s

// CHECK-NOT: {{MLIR folds to|no result|run error}}
// CHECK: {{^}}[[N:[0-9]+]] of [[N]] results match MLIR's folding

// %b is the geometry value, %a the tuple's constant.
// Signed comparisons, with the constant on either side.
// CASE: tid_cmpi_sgt (i32) -> i1: arith.cmpi sgt, %b, %a : i32 | -1 | 5
// CASE: lane_cmpi_sgt (i32) -> i1: arith.cmpi sgt, %b, %a : i32 | -1 | 3
// CASE: tid_cmpi_slt (i32) -> i1: arith.cmpi slt, %a, %b : i32 | -1 | 5
// CASE: dim_cmpi_sge (i32) -> i1: arith.cmpi sge, %b, %a : i32 | -1 | 8
// CASE: block_cmpi_sle (i32) -> i1: arith.cmpi sle, %b, %a : i32 | -1 | 1
// CASE: blocks_cmpi_slt (i32) -> i1: arith.cmpi slt, %b, %a : i32 | -1 | 4
// CASE: tid64_cmpi_sgt (i64) -> i1: arith.cmpi sgt, %b, %a : i64 | -1 | 20
// CASE: tid_cmpi_eq (i32) -> i1: arith.cmpi eq, %b, %a : i32 | -1 | 3

// Signed division, remainder, minimum and maximum, rounded divisions, the
// arithmetic shift and the loop bound.
// CASE: tid_divsi (i32) -> i32: arith.divsi %b, %a : i32 | -2 | 3 | -1
// CASE: dim_divsi_lhs (i32) -> i32: arith.divsi %a, %b : i32 | -100 | 100
// CASE: tid64_divsi (i64) -> i64: arith.divsi %b, %a : i64 | -2 | 3
// CASE: lane_remsi (i32) -> i32: arith.remsi %b, %a : i32 | -3 | 5
// CASE: blocks_remsi_lhs (i32) -> i32: arith.remsi %a, %b : i32 | -7 | 7
// CASE: tid_minsi (i32) -> i32: arith.minsi %b, %a : i32 | -1 | 10
// CASE: lane_maxsi (i32) -> i32: arith.maxsi %b, %a : i32 | -1 | 10
// CASE: block_minsi (i32) -> i32: arith.minsi %a, %b : i32 | -5 | 1
// CASE: tid_ceildivsi (i32) -> i32: arith.ceildivsi %b, %a : i32 | -2 | 3
// CASE: dim_ceildivsi_lhs (i32) -> i32: arith.ceildivsi %a, %b : i32 | -50 | 50
// CASE: block_floordivsi (i32) -> i32: arith.floordivsi %b, %a : i32 | -2 | 2
// CASE: blocks_floordivsi_lhs (i32) -> i32: arith.floordivsi %a, %b : i32 | -7 | 7
// CASE: lane_shrsi (i32) -> i32: arith.shrsi %a, %b : i32 | -8 | 1000
// CASE: tid64_shrsi (i64) -> i64: arith.shrsi %a, %b : i64 | -8 | 1099511627776
// CASE: tid_extsi (i32) -> i64: %_s = arith.subi %b, %a : i32; arith.extsi %_s : i32 to i64 | 20
// CASE: lane_sitofp (i32) -> f32: arith.sitofp %b : i32 to f32 | 0
// CASE: tid_for_trips (i32) -> i32: %_z = arith.constant 0 : i32; %_c1 = arith.constant 1 : i32; %_r = scf.for %_i = %a to %b step %_c1 iter_args(%_n = %_z) -> (i32) : i32 { %_m = arith.addi %_n, %_c1 : i32 scf.yield %_m : i32 }; arith.addi %_r, %_z : i32 ~ %_z = arith.constant 0 : i32; %_d = arith.subi %b, %a : i32; arith.maxsi %_d, %_z : i32 | -3 | 5

// Their unsigned twins.
// CASE: tid_divui (i32) -> i32: arith.divui %b, %a : i32 | 3 | -1
// CASE: lane_remui (i32) -> i32: arith.remui %b, %a : i32 | 5 | -3
// CASE: tid_minui (i32) -> i32: arith.minui %b, %a : i32 | 10 | -1
// CASE: lane_maxui (i32) -> i32: arith.maxui %b, %a : i32 | 3 | -1
// CASE: tid_cmpi_ult (i32) -> i1: arith.cmpi ult, %b, %a : i32 | 5 | -1
// CASE: dim_cmpi_ugt (i32) -> i1: arith.cmpi ugt, %a, %b : i32 | -1 | 8
// CASE: block_ceildivui (i32) -> i32: arith.ceildivui %b, %a : i32 | 2 | -1
// CASE: lane_shrui (i32) -> i32: arith.shrui %a, %b : i32 | -8 | 1000
// CASE: tid_uitofp (i32) -> f32: %_s = arith.addi %b, %a : i32; arith.uitofp %_s : i32 to f32 | -40 | 1

// Casts: to i1 the truncated value's bit 0; integers to f16 and bf16 round
// once.
// CASE: tid_cast_i1 (i32) -> i1: %_s = arith.addi %b, %a : i32; "orvsimt.cast"(%_s) <{rounding = 0 : i32, saturate = false}> : (i32) -> i1 ~ %_s = arith.addi %b, %a : i32; arith.trunci %_s : i32 to i1 | 0 | 2
// CASE: tid_cast_f32_i1 (f32) -> i1: %_f = arith.uitofp %b : i32 to f32; %_h = arith.mulf %_f, %a : f32; "orvsimt.cast"(%_h) <{rounding = 4 : i32, saturate = false}> : (f32) -> i1 ~ %_f = arith.uitofp %b : i32 to f32; %_h = arith.mulf %_f, %a : f32; %_i = arith.fptosi %_h : f32 to i32; arith.trunci %_i : i32 to i1 | 0.5 | -0.25 | 1.5
// CASE: tid_cast_f16 (i32) -> f16: %_m = arith.muli %b, %a : i32; "orvsimt.cast"(%_m) <{rounding = 0 : i32, saturate = false}> : (i32) -> f16 ~ %_m = arith.muli %b, %a : i32; arith.sitofp %_m : i32 to f16 | 2049 | -1000000
// CASE: tid64_cast_f16 (i64) -> f16: %_m = arith.muli %b, %a : i64; "orvsimt.cast"(%_m) <{rounding = 0 : i32, saturate = false}> : (i64) -> f16 ~ %_m = arith.muli %b, %a : i64; arith.sitofp %_m : i64 to f16 | 2049 | -1099511627777
// CASE: tid_sitofp_f16 (i32) -> f16: %_m = arith.muli %b, %a : i32; arith.sitofp %_m : i32 to f16 | 2049 | -55000000 | 1680
// CASE: lane_uitofp_f16 (i32) -> f16: %_m = arith.muli %b, %a : i32; arith.uitofp %_m : i32 to f16 | 2049 | -1
// CASE: tid64_sitofp_f16 (i64) -> f16: %_m = arith.muli %b, %a : i64; arith.sitofp %_m : i64 to f16 | 2049 | -9223372036854775807
// CASE: tid64_uitofp_f16 (i64) -> f16: %_m = arith.muli %b, %a : i64; arith.uitofp %_m : i64 to f16 | 2049 | -1
// CASE: tid_sitofp_bf16 (i32) -> bf16: %_m = arith.muli %b, %a : i32; arith.sitofp %_m : i32 to bf16 | 257 | -16842753
