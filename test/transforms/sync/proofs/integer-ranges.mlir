// RUN: velkir-opt %s --split-input-file --test-velkir-integer-proofs --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Constants through casts, structural ranges (`range`), loop-aware ranges
// (`loop range`) and trip counts. Block arguments are read through
// `arith.addi %v, %c0`.

// index_cast passes only 32-bit signed constants, index_castui only those
// below 2^31; truncation and wide constants keep their own width.
func.func @constants_through_casts() {
  %big = arith.constant 2147483648 : i64
  %max = arith.constant 2147483647 : i64
  %min = arith.constant -2147483648 : i64
  // expected-remark @+1 {{constant none, range [2147483648, 2147483648]}}
  %0 = arith.index_cast %big {test.int} : i64 to index
  // expected-remark @+1 {{constant 2147483647, range [2147483647, 2147483647]}}
  %1 = arith.index_cast %max {test.int} : i64 to index
  // expected-remark @+1 {{constant -2147483648, range}}
  %2 = arith.index_cast %min {test.int} : i64 to index
  // expected-remark @+1 {{constant none, range [2147483648, 2147483648]}}
  %3 = arith.index_castui %big {test.int} : i64 to index
  // expected-remark @+1 {{constant 2147483647, range}}
  %4 = arith.index_castui %max {test.int} : i64 to index
  %c300 = arith.constant 300 : i32
  // expected-remark @+1 {{constant 44, range [44, 44], loop range [44, 44], guarded [44, 44]}}
  %5 = arith.trunci %c300 {test.int} : i32 to i8
  // expected-remark @+1 {{constant -5, range none, loop range none, guarded none}}
  %6 = arith.constant {test.int} -5 : i128
  // expected-remark @+1 {{constant none, range none}}
  %7 = arith.constant {test.int} 1180591620717411303424 : i128
  %8 = velkir.assume_positive %max : i64
  // expected-remark @+1 {{constant 2147483647, range}}
  %9 = arith.extui %8 {test.int} : i64 to i128
  return
}

// Selections: a signed comparison of the two arms makes a minimum or a
// maximum; any other condition the hull.
func.func @select_min_max(%x: i64, %y: i64) {
  %c11 = arith.constant 11 : i64
  %c3 = arith.constant 3 : i64
  %c5 = arith.constant 5 : i64
  %a = arith.remui %x, %c11 : i64
  %r = arith.remui %y, %c3 : i64
  %b = arith.addi %r, %c5 : i64
  %lt = arith.cmpi slt, %a, %b : i64
  // expected-remark @+1 {{constant none, range [0, 7]}}
  %min = arith.select %lt, %a, %b {test.int} : i64
  // expected-remark @+1 {{constant none, range [5, 10]}}
  %max = arith.select %lt, %b, %a {test.int} : i64
  %gt = arith.cmpi sgt, %b, %a : i64
  // expected-remark @+1 {{constant none, range [0, 7]}}
  %swapped = arith.select %gt, %a, %b {test.int} : i64
  %ult = arith.cmpi ult, %a, %b : i64
  // expected-remark @+1 {{constant none, range [0, 10]}}
  %hull = arith.select %ult, %a, %b {test.int} : i64
  return
}

// Differences see through x + k - x; min and max distribute.
func.func @differences(%p: i64, %q: i64) {
  %c101 = arith.constant 101 : i64
  %c2 = arith.constant 2 : i64
  %c1 = arith.constant 1 : i64
  %x = arith.remui %p, %c101 : i64
  %r = arith.remui %q, %c2 : i64
  %k = arith.addi %r, %c1 : i64
  %sum = arith.addi %x, %k : i64
  // expected-remark @+1 {{constant none, range [1, 2]}}
  %d = arith.subi %sum, %x {test.int} : i64
  %sum2 = arith.addi %k, %x : i64
  // expected-remark @+1 {{constant none, range [1, 2]}}
  %d2 = arith.subi %sum2, %x {test.int} : i64
  // expected-remark @+1 {{constant none, range [0, 0]}}
  %zero = arith.subi %x, %x {test.int} : i64
  %m = arith.minsi %sum, %sum2 : i64
  // expected-remark @+1 {{constant none, range [1, 2]}}
  %dm = arith.subi %m, %x {test.int} : i64
  %s = arith.addi %p, %k : i64
  // expected-remark @+1 {{constant none, range none}}
  %unknown = arith.subi %s, %p {test.int} : i64
  return
}

// Results must fit the width: never clamped or wrapped.
func.func @width_fitting(%p: i8, %q: i8, %w: i64) {
  %c21 = arith.constant 21 : i8
  %c100 = arith.constant 100 : i8
  %r0 = arith.remui %p, %c21 : i8
  %r1 = arith.remui %q, %c21 : i8
  // expected-remark @+1 {{constant none, range [100, 120]}}
  %a = arith.addi %r0, %c100 {test.int} : i8
  %b = arith.addi %r1, %c100 : i8
  // expected-remark @+1 {{constant none, range none, loop range none}}
  %sum = arith.addi %a, %b {test.int} : i8
  %c4 = arith.constant 4 : i64
  %c101 = arith.constant 101 : i64
  %x = arith.remui %w, %c101 : i64
  // expected-remark @+1 {{constant none, range [0, 3]}}
  %rs = arith.remsi %x, %c4 {test.int} : i64
  // expected-remark @+1 {{constant none, range [-3, 3]}}
  %ru = arith.remsi %w, %c4 {test.int} : i64
  // expected-remark @+1 {{constant none, range none}}
  %t = arith.trunci %x {test.int} : i64 to i4
  // expected-remark @+1 {{constant none, range [0, 100]}}
  %t8 = arith.trunci %x {test.int} : i64 to i8
  return
}

// Induction variables and trip counts.
func.func @loops(%n: index) {
  %c0 = arith.constant 0 : index
  %c3 = arith.constant 3 : index
  %c10 = arith.constant 10 : index
  // expected-remark @+1 {{trip count 4, entered true}}
  scf.for %i = %c0 to %c10 step %c3 {
    // expected-remark @+1 {{constant none, range [0, 9]}}
    %v = arith.addi %i, %c0 {test.int} : index
  } {test.loop}
  // expected-remark @+1 {{trip count 0, entered false}}
  scf.for %i = %c10 to %c0 step %c3 {
  } {test.loop}
  // expected-remark @+1 {{trip count none, entered false}}
  scf.for %i = %c0 to %c10 step %n {
  } {test.loop}
  %l0 = arith.constant 0 : i8
  %l127 = arith.constant 127 : i8
  %l100 = arith.constant 100 : i8
  // The induction variable would reach 200 after the last iteration.
  // expected-remark @+1 {{trip count none, entered true}}
  scf.for %i = %l0 to %l127 step %l100 : i8 {
    %z = arith.constant 0 : i8
    // expected-remark @+1 {{constant none, range none}}
    %v = arith.addi %i, %z {test.int} : i8
  } {test.loop}
  return
}

// An iteration argument has only a loop-aware range: its initial value
// joined with one step of what the body yields.
func.func @iteration_argument_ranges() {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %c10 = arith.constant 10 : index
  %r = scf.for %i = %c0 to %c10 step %c1 iter_args(%slot = %c0) -> (index) {
    // expected-remark @+1 {{constant none, range none, loop range [0, 3]}}
    %v = arith.addi %slot, %c0 {test.int} : index
    %next = arith.addi %slot, %c1 : index
    %wrapped = arith.remui %next, %c4 : index
    scf.yield %wrapped : index
  }
  %s = scf.for %i = %c0 to %c10 step %c1 iter_args(%acc = %c0) -> (index) {
    // The step is evaluated once, not to a fixed point: no range.
    // expected-remark @+1 {{constant none, range none, loop range none}}
    %v = arith.addi %acc, %c0 {test.int} : index
    %next = arith.addi %acc, %c1 : index
    scf.yield %next : index
  }
  return
}

// A chain in which every value adds the previous one to itself: each value
// is evaluated once per depth, so the query ends at once.
func.func @shared_operand_chain(%x: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %c10 = arith.constant 10 : index
  scf.for %i = %c0 to %c10 step %c1 iter_args(%slot = %c0) -> (index) {
    %a0 = arith.addi %slot, %slot : index
    %a1 = arith.addi %a0, %a0 : index
    %a2 = arith.addi %a1, %a1 : index
    %a3 = arith.addi %a2, %a2 : index
    %a4 = arith.addi %a3, %a3 : index
    %a5 = arith.addi %a4, %a4 : index
    %a6 = arith.addi %a5, %a5 : index
    %a7 = arith.addi %a6, %a6 : index
    %a8 = arith.addi %a7, %a7 : index
    %a9 = arith.addi %a8, %a8 : index
    %a10 = arith.addi %a9, %a9 : index
    %a11 = arith.addi %a10, %a10 : index
    %a12 = arith.addi %a11, %a11 : index
    %a13 = arith.addi %a12, %a12 : index
    %a14 = arith.addi %a13, %a13 : index
    %a15 = arith.addi %a14, %a14 : index
    %a16 = arith.addi %a15, %a15 : index
    %a17 = arith.addi %a16, %a16 : index
    %a18 = arith.addi %a17, %a17 : index
    %a19 = arith.addi %a18, %a18 : index
    %a20 = arith.addi %a19, %a19 : index
    %a21 = arith.addi %a20, %a20 : index
    %a22 = arith.addi %a21, %a21 : index
    %a23 = arith.addi %a22, %a22 : index
    %a24 = arith.addi %a23, %a23 : index
    %a25 = arith.addi %a24, %a24 : index
    %a26 = arith.addi %a25, %a25 : index
    %a27 = arith.addi %a26, %a26 : index
    %a28 = arith.addi %a27, %a27 : index
    %a29 = arith.addi %a28, %a28 : index
    %a30 = arith.addi %a29, %a29 : index
    // expected-remark @+1 {{constant none, range none, loop range none}}
    %a31 = arith.addi %a30, %a30 {test.int} : index
    %next = arith.addi %slot, %c1 : index
    %wrapped = arith.remui %next, %c4 : index
    scf.yield %wrapped : index
  }
  return
}

// -----

// Block indices are bounded by the constant block counts of the launches.
func.func @kernel() {
  // expected-remark @+1 {{constant none, range [0, 15], loop range [0, 15], guarded none}}
  %idx = velkir.get_block_idx {test.int}
  // expected-remark @+1 {{constant none, range [8, 16], loop range [8, 16]}}
  %num = velkir.get_block_num {test.int}
  return
}

func.func @host() {
  %c8 = arith.constant 8 : i64
  %c16 = arith.constant 16 : i64
  velkir.kernel_launch @kernel(%c8) []
  velkir.kernel_launch @kernel(%c16) []
  return
}

// -----

// A launch with a count that is not a constant leaves no bounds.
func.func @kernel() {
  // expected-remark @+1 {{constant none, range none}}
  %idx = velkir.get_block_idx {test.int}
  // expected-remark @+1 {{constant none, range none}}
  %num = velkir.get_block_num {test.int}
  return
}

func.func @host(%n: i64) {
  %c8 = arith.constant 8 : i64
  %c16 = arith.constant 16 : i64
  velkir.kernel_launch @kernel(%c8) []
  velkir.kernel_launch @kernel(%c16) []
  velkir.kernel_launch @kernel(%n) []
  return
}
