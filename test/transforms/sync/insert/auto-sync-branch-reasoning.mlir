// RUN: timeout 120 velkir-opt %s --test-velkir-auto-sync-resources --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The branch and loop-bound reasoning of the uninitialized read check, on
// markers (`--test-velkir-auto-sync-resources`): `test.linear` shows the
// linear form of operand 0 (constant, number of terms) and whether it
// equals operand 1's; `test.condition` the truth of operand 0 under the
// enclosing `scf.if` branches; `test.first` puts the enclosing loops in
// their first iteration.

// Linear forms: constants fold, equal atoms merge, products are atoms, and
// the arithmetic wraps at the value's width.
func.func @linear(%n: index, %m: index, %k: i32) {
  %c4 = arith.constant 4 : index
  %c2 = arith.constant 2 : index
  %a = arith.addi %n, %c4 : index
  %b = arith.subi %a, %c4 : index
  // expected-remark @below {{constant 0, terms 1; equal true}}
  %t0 = arith.cmpi eq, %b, %n {test.linear} : index
  %twice = arith.muli %n, %c2 : index
  %sum = arith.addi %n, %n : index
  // expected-remark @below {{constant 0, terms 1; equal false}}
  %t1 = arith.cmpi eq, %twice, %sum {test.linear} : index
  %nm = arith.addi %n, %m : index
  %mn = arith.addi %m, %n : index
  // expected-remark @below {{constant 0, terms 2; equal true}}
  %t2 = arith.cmpi eq, %nm, %mn {test.linear} : index
  %d = arith.subi %n, %n : index
  %z = arith.constant 0 : index
  // expected-remark @below {{constant 0, terms 0; equal true}}
  %t3 = arith.cmpi eq, %d, %z {test.linear} : index
  %h32 = arith.constant -2147483648 : i32
  %w32 = arith.addi %h32, %h32 : i32
  %z32 = arith.constant 0 : i32
  // expected-remark @below {{constant 0, terms 0; equal true}}
  %t4 = arith.cmpi eq, %w32, %z32 {test.linear} : i32
  %h64 = arith.constant 2147483648 : index
  %w64 = arith.addi %h64, %h64 : index
  // expected-remark @below {{constant 4294967296, terms 0; equal false}}
  %t5 = arith.cmpi eq, %w64, %z {test.linear} : index
  %m5 = arith.constant -5 : i32
  %k5 = arith.addi %k, %m5 : i32
  // expected-remark @below {{constant -5, terms 1; equal true}}
  %t6 = arith.addi %k5, %k5 {test.linear} : i32
  return
}

// Conditions: comparisons of provably equal operands, the facts of the
// enclosing branches (also for a condition proven equal to a fact's),
// selections between constants.
func.func @conditions(%n: index, %c: i1, %x: i32, %y: i32) {
  %true = arith.constant true
  %false = arith.constant false
  %lt = arith.cmpi slt, %n, %n : index
  // expected-remark @below {{condition false}}
  %tlt = arith.andi %lt, %lt {test.condition} : i1
  %ge = arith.cmpi uge, %n, %n : index
  // expected-remark @below {{condition true}}
  %tge = arith.andi %ge, %ge {test.condition} : i1
  // expected-remark @below {{condition unknown}}
  %u = arith.andi %c, %c {test.condition} : i1
  %e1 = arith.cmpi eq, %x, %y : i32
  %e2 = arith.cmpi eq, %x, %y : i32
  scf.if %c {
    // expected-remark @below {{condition true}}
    %t = arith.andi %c, %c {test.condition} : i1
    %s = arith.select %c, %true, %false : i1
    // expected-remark @below {{condition true}}
    %ts = arith.andi %s, %s {test.condition} : i1
    %ns = arith.select %c, %false, %true : i1
    // expected-remark @below {{condition false}}
    %tn = arith.andi %ns, %ns {test.condition} : i1
  } else {
    // expected-remark @below {{condition false}}
    %f = arith.andi %c, %c {test.condition} : i1
  }
  scf.if %e1 {
  } else {
    // expected-remark @below {{condition false}}
    %f = arith.andi %e2, %e2 {test.condition} : i1
  }
  return
}

// In the first iteration of a loop its induction variable is the lower
// bound; in any iteration it stands for itself.
func.func @first_iteration(%n: index, %l: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %l to %n step %c1 {
    %f = arith.cmpi eq, %i, %l : index
    // expected-remark @below {{condition true}}
    %tf = arith.andi %f, %f {test.condition, test.first} : i1
    // expected-remark @below {{condition unknown}}
    %ta = arith.andi %f, %f {test.condition} : i1
    // expected-remark @below {{constant 0, terms 1; equal true}}
    %g = arith.cmpi eq, %i, %l {test.linear, test.first} : index
    // expected-remark @below {{constant 0, terms 1; equal false}}
    %h = arith.cmpi eq, %i, %l {test.linear} : index
  }
  return
}

// Each value combines the previous one with itself: the reasoning
// remembers its answers, so 70 levels cost 70 steps, not 2^64. (The
// coefficient of the atom at the depth limit wraps to 0.)
func.func @doubling_chains(%n: index, %c: i1) {
  %x0 = arith.addi %n, %n : index
  %x1 = arith.addi %x0, %x0 : index
  %x2 = arith.addi %x1, %x1 : index
  %x3 = arith.addi %x2, %x2 : index
  %x4 = arith.addi %x3, %x3 : index
  %x5 = arith.addi %x4, %x4 : index
  %x6 = arith.addi %x5, %x5 : index
  %x7 = arith.addi %x6, %x6 : index
  %x8 = arith.addi %x7, %x7 : index
  %x9 = arith.addi %x8, %x8 : index
  %x10 = arith.addi %x9, %x9 : index
  %x11 = arith.addi %x10, %x10 : index
  %x12 = arith.addi %x11, %x11 : index
  %x13 = arith.addi %x12, %x12 : index
  %x14 = arith.addi %x13, %x13 : index
  %x15 = arith.addi %x14, %x14 : index
  %x16 = arith.addi %x15, %x15 : index
  %x17 = arith.addi %x16, %x16 : index
  %x18 = arith.addi %x17, %x17 : index
  %x19 = arith.addi %x18, %x18 : index
  %x20 = arith.addi %x19, %x19 : index
  %x21 = arith.addi %x20, %x20 : index
  %x22 = arith.addi %x21, %x21 : index
  %x23 = arith.addi %x22, %x22 : index
  %x24 = arith.addi %x23, %x23 : index
  %x25 = arith.addi %x24, %x24 : index
  %x26 = arith.addi %x25, %x25 : index
  %x27 = arith.addi %x26, %x26 : index
  %x28 = arith.addi %x27, %x27 : index
  %x29 = arith.addi %x28, %x28 : index
  %x30 = arith.addi %x29, %x29 : index
  %x31 = arith.addi %x30, %x30 : index
  %x32 = arith.addi %x31, %x31 : index
  %x33 = arith.addi %x32, %x32 : index
  %x34 = arith.addi %x33, %x33 : index
  %x35 = arith.addi %x34, %x34 : index
  %x36 = arith.addi %x35, %x35 : index
  %x37 = arith.addi %x36, %x36 : index
  %x38 = arith.addi %x37, %x37 : index
  %x39 = arith.addi %x38, %x38 : index
  %x40 = arith.addi %x39, %x39 : index
  %x41 = arith.addi %x40, %x40 : index
  %x42 = arith.addi %x41, %x41 : index
  %x43 = arith.addi %x42, %x42 : index
  %x44 = arith.addi %x43, %x43 : index
  %x45 = arith.addi %x44, %x44 : index
  %x46 = arith.addi %x45, %x45 : index
  %x47 = arith.addi %x46, %x46 : index
  %x48 = arith.addi %x47, %x47 : index
  %x49 = arith.addi %x48, %x48 : index
  %x50 = arith.addi %x49, %x49 : index
  %x51 = arith.addi %x50, %x50 : index
  %x52 = arith.addi %x51, %x51 : index
  %x53 = arith.addi %x52, %x52 : index
  %x54 = arith.addi %x53, %x53 : index
  %x55 = arith.addi %x54, %x54 : index
  %x56 = arith.addi %x55, %x55 : index
  %x57 = arith.addi %x56, %x56 : index
  %x58 = arith.addi %x57, %x57 : index
  %x59 = arith.addi %x58, %x58 : index
  %x60 = arith.addi %x59, %x59 : index
  %x61 = arith.addi %x60, %x60 : index
  %x62 = arith.addi %x61, %x61 : index
  %x63 = arith.addi %x62, %x62 : index
  %x64 = arith.addi %x63, %x63 : index
  %x65 = arith.addi %x64, %x64 : index
  %x66 = arith.addi %x65, %x65 : index
  %x67 = arith.addi %x66, %x66 : index
  %x68 = arith.addi %x67, %x67 : index
  %x69 = arith.addi %x68, %x68 : index
  // expected-remark @below {{constant 0, terms 0; equal true}}
  %tl = arith.cmpi eq, %x69, %x69 {test.linear} : index
  %s0 = arith.select %c, %c, %c : i1
  %s1 = arith.select %c, %s0, %s0 : i1
  %s2 = arith.select %c, %s1, %s1 : i1
  %s3 = arith.select %c, %s2, %s2 : i1
  %s4 = arith.select %c, %s3, %s3 : i1
  %s5 = arith.select %c, %s4, %s4 : i1
  %s6 = arith.select %c, %s5, %s5 : i1
  %s7 = arith.select %c, %s6, %s6 : i1
  %s8 = arith.select %c, %s7, %s7 : i1
  %s9 = arith.select %c, %s8, %s8 : i1
  %s10 = arith.select %c, %s9, %s9 : i1
  %s11 = arith.select %c, %s10, %s10 : i1
  %s12 = arith.select %c, %s11, %s11 : i1
  %s13 = arith.select %c, %s12, %s12 : i1
  %s14 = arith.select %c, %s13, %s13 : i1
  %s15 = arith.select %c, %s14, %s14 : i1
  %s16 = arith.select %c, %s15, %s15 : i1
  %s17 = arith.select %c, %s16, %s16 : i1
  %s18 = arith.select %c, %s17, %s17 : i1
  %s19 = arith.select %c, %s18, %s18 : i1
  %s20 = arith.select %c, %s19, %s19 : i1
  %s21 = arith.select %c, %s20, %s20 : i1
  %s22 = arith.select %c, %s21, %s21 : i1
  %s23 = arith.select %c, %s22, %s22 : i1
  %s24 = arith.select %c, %s23, %s23 : i1
  %s25 = arith.select %c, %s24, %s24 : i1
  %s26 = arith.select %c, %s25, %s25 : i1
  %s27 = arith.select %c, %s26, %s26 : i1
  %s28 = arith.select %c, %s27, %s27 : i1
  %s29 = arith.select %c, %s28, %s28 : i1
  %s30 = arith.select %c, %s29, %s29 : i1
  %s31 = arith.select %c, %s30, %s30 : i1
  %s32 = arith.select %c, %s31, %s31 : i1
  %s33 = arith.select %c, %s32, %s32 : i1
  %s34 = arith.select %c, %s33, %s33 : i1
  %s35 = arith.select %c, %s34, %s34 : i1
  %s36 = arith.select %c, %s35, %s35 : i1
  %s37 = arith.select %c, %s36, %s36 : i1
  %s38 = arith.select %c, %s37, %s37 : i1
  %s39 = arith.select %c, %s38, %s38 : i1
  %s40 = arith.select %c, %s39, %s39 : i1
  %s41 = arith.select %c, %s40, %s40 : i1
  %s42 = arith.select %c, %s41, %s41 : i1
  %s43 = arith.select %c, %s42, %s42 : i1
  %s44 = arith.select %c, %s43, %s43 : i1
  %s45 = arith.select %c, %s44, %s44 : i1
  %s46 = arith.select %c, %s45, %s45 : i1
  %s47 = arith.select %c, %s46, %s46 : i1
  %s48 = arith.select %c, %s47, %s47 : i1
  %s49 = arith.select %c, %s48, %s48 : i1
  %s50 = arith.select %c, %s49, %s49 : i1
  %s51 = arith.select %c, %s50, %s50 : i1
  %s52 = arith.select %c, %s51, %s51 : i1
  %s53 = arith.select %c, %s52, %s52 : i1
  %s54 = arith.select %c, %s53, %s53 : i1
  %s55 = arith.select %c, %s54, %s54 : i1
  %s56 = arith.select %c, %s55, %s55 : i1
  %s57 = arith.select %c, %s56, %s56 : i1
  %s58 = arith.select %c, %s57, %s57 : i1
  %s59 = arith.select %c, %s58, %s58 : i1
  %s60 = arith.select %c, %s59, %s59 : i1
  %s61 = arith.select %c, %s60, %s60 : i1
  %s62 = arith.select %c, %s61, %s61 : i1
  %s63 = arith.select %c, %s62, %s62 : i1
  %s64 = arith.select %c, %s63, %s63 : i1
  %s65 = arith.select %c, %s64, %s64 : i1
  %s66 = arith.select %c, %s65, %s65 : i1
  %s67 = arith.select %c, %s66, %s66 : i1
  %s68 = arith.select %c, %s67, %s67 : i1
  %s69 = arith.select %c, %s68, %s68 : i1
  // expected-remark @below {{condition unknown}}
  %tc = arith.andi %s69, %s69 {test.condition} : i1
  return
}
