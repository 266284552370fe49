// RUN: velkir-opt %s --test-velkir-control-predicates --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// Bounds of the sub-block analysis: a chain of 70 conjunctions exceeds the
// depth limit (undecided, so the mask is 3); a chain of 60 conjunctions
// that each use the previous condition twice is decided quickly (every
// shared sub-condition is evaluated once).

func.func private @sink0()

func.func @deep(%u: i1) {
  %id = velkir.get_subblock_id
  %c0 = arith.constant 0 : i64
  %d0 = arith.cmpi eq, %id, %c0 : i64
  %d1 = arith.andi %d0, %u : i1
  %d2 = arith.andi %d1, %u : i1
  %d3 = arith.andi %d2, %u : i1
  %d4 = arith.andi %d3, %u : i1
  %d5 = arith.andi %d4, %u : i1
  %d6 = arith.andi %d5, %u : i1
  %d7 = arith.andi %d6, %u : i1
  %d8 = arith.andi %d7, %u : i1
  %d9 = arith.andi %d8, %u : i1
  %d10 = arith.andi %d9, %u : i1
  %d11 = arith.andi %d10, %u : i1
  %d12 = arith.andi %d11, %u : i1
  %d13 = arith.andi %d12, %u : i1
  %d14 = arith.andi %d13, %u : i1
  %d15 = arith.andi %d14, %u : i1
  %d16 = arith.andi %d15, %u : i1
  %d17 = arith.andi %d16, %u : i1
  %d18 = arith.andi %d17, %u : i1
  %d19 = arith.andi %d18, %u : i1
  %d20 = arith.andi %d19, %u : i1
  %d21 = arith.andi %d20, %u : i1
  %d22 = arith.andi %d21, %u : i1
  %d23 = arith.andi %d22, %u : i1
  %d24 = arith.andi %d23, %u : i1
  %d25 = arith.andi %d24, %u : i1
  %d26 = arith.andi %d25, %u : i1
  %d27 = arith.andi %d26, %u : i1
  %d28 = arith.andi %d27, %u : i1
  %d29 = arith.andi %d28, %u : i1
  %d30 = arith.andi %d29, %u : i1
  %d31 = arith.andi %d30, %u : i1
  %d32 = arith.andi %d31, %u : i1
  %d33 = arith.andi %d32, %u : i1
  %d34 = arith.andi %d33, %u : i1
  %d35 = arith.andi %d34, %u : i1
  %d36 = arith.andi %d35, %u : i1
  %d37 = arith.andi %d36, %u : i1
  %d38 = arith.andi %d37, %u : i1
  %d39 = arith.andi %d38, %u : i1
  %d40 = arith.andi %d39, %u : i1
  %d41 = arith.andi %d40, %u : i1
  %d42 = arith.andi %d41, %u : i1
  %d43 = arith.andi %d42, %u : i1
  %d44 = arith.andi %d43, %u : i1
  %d45 = arith.andi %d44, %u : i1
  %d46 = arith.andi %d45, %u : i1
  %d47 = arith.andi %d46, %u : i1
  %d48 = arith.andi %d47, %u : i1
  %d49 = arith.andi %d48, %u : i1
  %d50 = arith.andi %d49, %u : i1
  %d51 = arith.andi %d50, %u : i1
  %d52 = arith.andi %d51, %u : i1
  %d53 = arith.andi %d52, %u : i1
  %d54 = arith.andi %d53, %u : i1
  %d55 = arith.andi %d54, %u : i1
  %d56 = arith.andi %d55, %u : i1
  %d57 = arith.andi %d56, %u : i1
  %d58 = arith.andi %d57, %u : i1
  %d59 = arith.andi %d58, %u : i1
  %d60 = arith.andi %d59, %u : i1
  %d61 = arith.andi %d60, %u : i1
  %d62 = arith.andi %d61, %u : i1
  %d63 = arith.andi %d62, %u : i1
  %d64 = arith.andi %d63, %u : i1
  %d65 = arith.andi %d64, %u : i1
  %d66 = arith.andi %d65, %u : i1
  %d67 = arith.andi %d66, %u : i1
  %d68 = arith.andi %d67, %u : i1
  %d69 = arith.andi %d68, %u : i1
  %d70 = arith.andi %d69, %u : i1
  // expected-remark @below {{lanes undecided}}
  %deep = arith.andi %d70, %u {test.lanes} : i1
  scf.if %deep {
    // expected-remark @below {{aiv mask 3, undecided}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  return
}

func.func @shared(%u: i1) {
  %id = velkir.get_subblock_id
  %c0 = arith.constant 0 : i64
  %s0 = arith.cmpi eq, %id, %c0 : i64
  %s1 = arith.andi %s0, %s0 : i1
  %s2 = arith.andi %s1, %s1 : i1
  %s3 = arith.andi %s2, %s2 : i1
  %s4 = arith.andi %s3, %s3 : i1
  %s5 = arith.andi %s4, %s4 : i1
  %s6 = arith.andi %s5, %s5 : i1
  %s7 = arith.andi %s6, %s6 : i1
  %s8 = arith.andi %s7, %s7 : i1
  %s9 = arith.andi %s8, %s8 : i1
  %s10 = arith.andi %s9, %s9 : i1
  %s11 = arith.andi %s10, %s10 : i1
  %s12 = arith.andi %s11, %s11 : i1
  %s13 = arith.andi %s12, %s12 : i1
  %s14 = arith.andi %s13, %s13 : i1
  %s15 = arith.andi %s14, %s14 : i1
  %s16 = arith.andi %s15, %s15 : i1
  %s17 = arith.andi %s16, %s16 : i1
  %s18 = arith.andi %s17, %s17 : i1
  %s19 = arith.andi %s18, %s18 : i1
  %s20 = arith.andi %s19, %s19 : i1
  %s21 = arith.andi %s20, %s20 : i1
  %s22 = arith.andi %s21, %s21 : i1
  %s23 = arith.andi %s22, %s22 : i1
  %s24 = arith.andi %s23, %s23 : i1
  %s25 = arith.andi %s24, %s24 : i1
  %s26 = arith.andi %s25, %s25 : i1
  %s27 = arith.andi %s26, %s26 : i1
  %s28 = arith.andi %s27, %s27 : i1
  %s29 = arith.andi %s28, %s28 : i1
  %s30 = arith.andi %s29, %s29 : i1
  %s31 = arith.andi %s30, %s30 : i1
  %s32 = arith.andi %s31, %s31 : i1
  %s33 = arith.andi %s32, %s32 : i1
  %s34 = arith.andi %s33, %s33 : i1
  %s35 = arith.andi %s34, %s34 : i1
  %s36 = arith.andi %s35, %s35 : i1
  %s37 = arith.andi %s36, %s36 : i1
  %s38 = arith.andi %s37, %s37 : i1
  %s39 = arith.andi %s38, %s38 : i1
  %s40 = arith.andi %s39, %s39 : i1
  %s41 = arith.andi %s40, %s40 : i1
  %s42 = arith.andi %s41, %s41 : i1
  %s43 = arith.andi %s42, %s42 : i1
  %s44 = arith.andi %s43, %s43 : i1
  %s45 = arith.andi %s44, %s44 : i1
  %s46 = arith.andi %s45, %s45 : i1
  %s47 = arith.andi %s46, %s46 : i1
  %s48 = arith.andi %s47, %s47 : i1
  %s49 = arith.andi %s48, %s48 : i1
  %s50 = arith.andi %s49, %s49 : i1
  %s51 = arith.andi %s50, %s50 : i1
  %s52 = arith.andi %s51, %s51 : i1
  %s53 = arith.andi %s52, %s52 : i1
  %s54 = arith.andi %s53, %s53 : i1
  %s55 = arith.andi %s54, %s54 : i1
  %s56 = arith.andi %s55, %s55 : i1
  %s57 = arith.andi %s56, %s56 : i1
  %s58 = arith.andi %s57, %s57 : i1
  %s59 = arith.andi %s58, %s58 : i1
  %s60 = arith.andi %s59, %s59 : i1
  // expected-remark @below {{lanes (1, 0)}}
  %shared = arith.ori %s60, %s60 {test.lanes} : i1
  scf.if %shared {
    // expected-remark @below {{aiv mask 1}}
    func.call @sink0() {test.aiv} : () -> ()
  }
  return
}
