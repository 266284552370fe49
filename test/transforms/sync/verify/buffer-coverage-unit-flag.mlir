// RUN: velkir-opt %s --test-velkir-buffer-coverage --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// The L0C unit-flag protocol in the coverage analysis
// (`--test-velkir-buffer-coverage`): an accumulator written only by matmuls
// whose unit flag is 2 or 3 and read only by fixpipe copies whose flag is
// provably 3 needs no completion between them, although the cube core
// reaches it from two PIPEs. Any other accumulator takes the general path:
// the pairwise proof, which finds nothing completing the matmul.

!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>

// expected-remark @below {{coverage true; failed none; unit-flag [arg0]; multi-pipe []; proof []; locked []}}
func.func @flag_property_store_three(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %three = arith.constant 3 : i32
  velkir.matmul %c, %a, %b {unit_flag = 2 : i32} : !l0c, !l0a, !l0b
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %three : !gmc, !l0c
  return
}

// A matmul that accumulates (reads and writes) is a writer only.
// expected-remark @below {{coverage true; failed none; unit-flag [arg0]; multi-pipe []; proof []; locked []}}
func.func @flag_accumulating_matmul(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %three = arith.constant 3 : i32
  velkir.matmul %c, %a, %b {unit_flag = 2 : i32} : !l0c, !l0a, !l0b
  velkir.matmul %c, %a, %b {init = false, unit_flag = 3 : i32} : !l0c, !l0a, !l0b
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %three : !gmc, !l0c
  return
}

// A dynamic matmul flag that is 2 or 3 on every path qualifies, and a store
// flag that is 3 on every path.
// expected-remark @below {{coverage true; failed none; unit-flag [arg0]; multi-pipe []; proof []; locked []}}
func.func @flag_dynamic_operands(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc, %p: i1) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %two = arith.constant 2 : i32
  %three = arith.constant 3 : i32
  %f = arith.select %p, %two, %three : i32
  %s = arith.select %p, %three, %three : i32
  velkir.matmul %c, %a, %b unit_flag_value(%f) : !l0c, !l0a, !l0b
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %s : !gmc, !l0c
  return
}

// A store flag of 0 is no protocol.
// expected-remark @below {{coverage false; failed arg0; unit-flag []; multi-pipe [arg0:1]; proof [arg0]; locked []}}
func.func @flag_store_zero(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.matmul %c, %a, %b {unit_flag = 2 : i32} : !l0c, !l0a, !l0b
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %z : !gmc, !l0c
  return
}

// A store flag that may be 2 is not the reader's 3, although 2 is a valid
// matmul flag.
// expected-remark @below {{coverage false; failed arg0; unit-flag []; multi-pipe [arg0:1]; proof [arg0]; locked []}}
func.func @flag_store_two_or_three(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc, %p: i1) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %two = arith.constant 2 : i32
  %three = arith.constant 3 : i32
  %s = arith.select %p, %two, %three : i32
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.matmul %c, %a, %b {unit_flag = 2 : i32} : !l0c, !l0a, !l0b
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %s : !gmc, !l0c
  return
}

// A matmul flag other than 2 or 3, as a property or as an operand of
// unknown value, is no protocol.
// expected-remark @below {{coverage false; failed arg0; unit-flag []; multi-pipe [arg0:1]; proof [arg0]; locked []}}
func.func @flag_matmul_one(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %three = arith.constant 3 : i32
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.matmul %c, %a, %b {unit_flag = 1 : i32} : !l0c, !l0a, !l0b
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %three : !gmc, !l0c
  return
}
// expected-remark @below {{coverage false; failed arg0; unit-flag []; multi-pipe [arg0:1]; proof [arg0]; locked []}}
func.func @flag_matmul_unknown(%c: !l0c, %a: !l0a, %b: !l0b, %gc: !gmc, %x: i32) attributes {velkir.buffer.auto_sync, test.coverage} {
  %z = arith.constant 0 : i32
  %three = arith.constant 3 : i32
  // expected-note @below {{possibly conflicting predecessor}}
  velkir.matmul %c, %a, %b unit_flag_value(%x) : !l0c, !l0a, !l0b
  // expected-error @below {{uncovered Buffer access: no actual completion path for RAW/WAR/WAW}}
  velkir.cube_store_gm %gc, %c l2_cache_ctl %z unit_flag %three : !gmc, !l0c
  return
}
