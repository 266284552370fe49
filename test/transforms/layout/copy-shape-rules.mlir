// RUN: velkir-opt %s --split-input-file --test-velkir-layout-inference --mlir-print-op-on-diagnostic=false -verify-diagnostics | FileCheck %s

// GM to L1 alignment padding grows the innermost of two extents by both
// paddings; constants fold, anything else becomes an addi chain on i64.

!gm = !velkir.tensor<<gm, f16>, <<(16, 30)>, <(30, 1)>>, <<(16, 30)>, <(30, 1)>>, identity>
!gm3 = !velkir.tensor<<gm, f16>, <<(4, 16, 30)>, <(480, 30, 1)>>, <<(4, 16, 30)>, <(480, 30, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>

// CHECK-LABEL: func.func @gm_to_l1
func.func @gm_to_l1(%d: !l1, %s: !gm, %s3: !gm3, %r: i32) {
  %z = arith.constant 0 : i32
  %c1 = arith.constant 1 : i32
  %c2 = arith.constant 2 : i32
  // expected-remark @+1 {{rule [16, 33]}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%c1) right_padding(%c2) {test.rule = "gm_to_l1_padding"} : !l1, !gm
  // CHECK: velkir.mem_copy {{.*}}right_padding(%[[R:[a-z0-9]+]])
  // CHECK-NEXT: %[[K:.*]] = arith.constant 30 : i64
  // CHECK-NEXT: %[[L:.*]] = arith.extsi %{{.*}} : i32 to i64
  // CHECK-NEXT: %[[A:.*]] = arith.addi %[[K]], %[[L]] : i64
  // CHECK-NEXT: %[[E:.*]] = arith.extsi %[[R]] : i32 to i64
  // CHECK-NEXT: arith.addi %[[A]], %[[E]] : i64
  // expected-remark @+1 {{rule [16, arith.addi]}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%c1) right_padding(%r) {test.rule = "gm_to_l1_padding"} : !l1, !gm
  // expected-error @+2 {{'velkir.mem_copy' op GM-to-L1 alignment padding requires a rank-2 source access}}
  // expected-remark @+1 {{rule failed}}
  velkir.mem_copy %d, %s3 l2_cache_ctl %z unit_flag %z left_padding(%c1) right_padding(%c2) {test.rule = "gm_to_l1_padding"} : !l1, !gm3
  // One padding per axis is what the NDDMA rule needs.
  // expected-error @+2 {{'velkir.mem_copy' op NDDMA padding rank must match the source access rank}}
  // expected-remark @+1 {{rule failed}}
  velkir.mem_copy %d, %s l2_cache_ctl %z unit_flag %z left_padding(%c1) right_padding(%c2) {test.rule = "nddma_padding"} : !l1, !gm
  return
}

// -----

// NDDMA padding grows every leaf; with only one side constant each leaf is
// still computed at run time.

!gm = !velkir.tensor<<gm, f16>, <<(16, 30)>, <(30, 1)>>, <<(16, 30)>, <(30, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(19, 33)>, <(33, 1)>>, <<(19, 33)>, <(33, 1)>>, identity>
!ubl = !velkir.tensor<<ub, f16>, <<(17, 32)>, <(32, 1)>>, <<(17, 32)>, <(32, 1)>>, identity>
!nd = !velkir.copy_engine<identity, kind = nddma>

// CHECK-LABEL: func.func @nddma
func.func @nddma(%d: !ub, %dl: !ubl, %s: !gm) {
  %z = arith.constant 0 : i32
  %c1 = arith.constant 1 : i32
  %c2 = arith.constant 2 : i32
  %e = velkir.make_copy_engine : !nd
  // expected-remark @+1 {{rule [19, 33]}}
  velkir.mem_copy %d, %s using %e : !nd l2_cache_ctl %z unit_flag %z left_padding(%c1, %c1) right_padding(%c2, %c2) {test.rule = "nddma_padding"} : !ub, !gm
  // CHECK: velkir.mem_copy {{.*}}left_padding({{[^)]*}}) {test.rule
  // CHECK-NEXT: arith.constant 16 : i64
  // CHECK-NEXT: arith.extsi
  // CHECK-NEXT: arith.addi
  // CHECK-NEXT: arith.constant 30 : i64
  // CHECK-NEXT: arith.extsi
  // CHECK-NEXT: arith.addi
  // expected-remark @+1 {{rule [arith.addi, arith.addi]}}
  velkir.mem_copy %dl, %s using %e : !nd l2_cache_ctl %z unit_flag %z left_padding(%c1, %c2) {test.rule = "nddma_padding"} : !ubl, !gm
  return
}

// -----

// stack_m folds the batch of a (b, m, k) source into M of a rank-2
// destination.

!gm3 = !velkir.tensor<<gm, f16>, <<(4, 16, 32)>, <(512, 32, 1)>>, <<(4, 16, 32)>, <(512, 32, 1)>>, identity>
!gm2 = !velkir.tensor<<gm, f16>, <<(64, 32)>, <(32, 1)>>, <<(64, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!st = !velkir.copy_engine<nd2nz, dst_nd_arrangement = stack_m>

func.func @stack_m(%d: !l1, %s: !gm3, %s2: !gm2) {
  %z = arith.constant 0 : i32
  %e = velkir.make_copy_engine : !st
  // expected-remark @+1 {{rule [64, 32]}}
  velkir.mem_copy %d, %s using %e : !st l2_cache_ctl %z unit_flag %z {test.rule = "stack_m"} : !l1, !gm3
  // expected-error @+2 {{dst_nd_arrangement='stack_m' requires a rank-3 (b, m, k) source}}
  // expected-remark @+1 {{rule failed}}
  velkir.mem_copy %d, %s2 using %e : !st l2_cache_ctl %z unit_flag %z {test.rule = "stack_m"} : !l1, !gm2
  return
}

// -----

// Packed K groups fold the trailing lane axis of an MX scale source into K;
// a source of the destination's rank is left alone for the plain formats and
// rejected for the packed ones.

!sa = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, dn2nz>
!sb = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(2, 16)>, <(16, 1)>>, <<(1, 1, 16, 2)>, <(32, 32, 2, 1)>>, nd2nz>
!g_mk = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 2)>, <(2, 1)>>, <<(16, 2)>, <(2, 1)>>, identity>
!g_m12 = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(16, 1, 2)>, <(2, 2, 1)>>, <<(16, 1, 2)>, <(2, 2, 1)>>, identity>
!g_1m2 = !velkir.tensor<<gm, !velkir.fp8_e8m0>, <<(1, 16, 2)>, <(32, 2, 1)>>, <<(1, 16, 2)>, <(32, 2, 1)>>, identity>

func.func @packed(%sa: !sa, %sb: !sb, %mk: !g_mk, %m12: !g_m12, %x1m2: !g_1m2) {
  %z = arith.constant 0 : i32
  %bnd = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_bnd>
  %and = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_and>
  %a = velkir.make_copy_engine : !velkir.copy_engine<mx_scale_a>
  // expected-remark @+1 {{rule [2, 16]}}
  velkir.mem_copy %sb, %x1m2 using %bnd : !velkir.copy_engine<mx_scale_bnd> l2_cache_ctl %z unit_flag %z {test.rule = "packed_k_groups"} : !sb, !g_1m2
  // expected-remark @+1 {{rule [16, 2]}}
  velkir.mem_copy %sa, %m12 using %and : !velkir.copy_engine<mx_scale_and> l2_cache_ctl %z unit_flag %z {test.rule = "packed_k_groups"} : !sa, !g_m12
  // expected-remark @+1 {{rule [16, 2]}}
  velkir.mem_copy %sa, %mk using %a : !velkir.copy_engine<mx_scale_a> l2_cache_ctl %z unit_flag %z {test.rule = "packed_k_groups"} : !sa, !g_mk
  // expected-error @+2 {{mx_scale_and requires a packed (M, Ks/2, 2) source}}
  // expected-remark @+1 {{rule failed}}
  velkir.mem_copy %sa, %mk using %and : !velkir.copy_engine<mx_scale_and> l2_cache_ctl %z unit_flag %z {test.rule = "packed_k_groups"} : !sa, !g_mk
  return
}

// -----

// MX scale K rounds up to 64, but never past a smaller static destination
// extent.

!gm = !velkir.tensor<<gm, f16>, <<(16, 40)>, <(40, 1)>>, <<(16, 40)>, <(40, 1)>>, identity>
!l48 = !velkir.tensor<<l1, f16>, <<(16, 48)>, <(48, 1)>>, <<(16, 48)>, <(48, 1)>>, identity>
!l32 = !velkir.tensor<<l1, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!l128 = !velkir.tensor<<l1, f16>, <<(16, 128)>, <(128, 1)>>, <<(16, 128)>, <(128, 1)>>, identity>

func.func @mx_k(%s: !gm, %d48: !l48, %d32: !l32, %d128: !l128) {
  %z = arith.constant 0 : i32
  // expected-remark @+1 {{rule [16, 48]}}
  velkir.mem_copy %d48, %s l2_cache_ctl %z unit_flag %z {test.rule = "mx_scale_k"} : !l48, !gm
  // expected-remark @+1 {{rule [16, 32]}}
  velkir.mem_copy %d32, %s l2_cache_ctl %z unit_flag %z {test.rule = "mx_scale_k"} : !l32, !gm
  // expected-remark @+1 {{rule [16, 64]}}
  velkir.mem_copy %d128, %s l2_cache_ctl %z unit_flag %z {test.rule = "mx_scale_k"} : !l128, !gm
  return
}

// -----

// A partitioned L0C to UB copy keeps the current sub-block's part: the
// partition axis takes the part's valid extent, the other leaf the tiler's
// extent.

!l0c = !velkir.tensor<<l0c, f32>, <<(64, 32)>, <(32, 1)>>, <<(2, 4, 16, 16)>, <(1024, 256, 16, 1)>>, nd2nz>
!ub = !velkir.tensor<<ub, f32>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!part = !velkir.partition_tiler<[64, 32], axis = 0, parts = 2, alignment = 16>
!split = !velkir.copy_engine<nz2nd, split_axis = 0, split_alignment = 16>

// CHECK-LABEL: func.func @split
func.func @split(%d: !ub, %s: !l0c, %rows: i64, %i: i64) {
  %z = arith.constant 0 : i32
  %sh = velkir.make_shape(%rows) : <(-1, 32)>
  %p = velkir.make_partition_tiler %sh : <(-1, 32)> -> !part
  %e = velkir.make_copy_engine : !split
  // CHECK: velkir.mem_copy
  // CHECK-NEXT: velkir.get_subblock_id
  // expected-remark @+1 {{partitioned false; split l0c true; tail none; ub store false; transposed false; rule [arith.select, arith.constant]}}
  velkir.mem_copy %d, %s using %e : !split partition(%p : !part) l2_cache_ctl %z unit_flag %z {test.copy, test.rule = "l0c_to_ub_split"} : !ub, !l0c
  return
}

// -----

// The copy predicates.

!gm = !velkir.tensor<<gm, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!ub = !velkir.tensor<<ub, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!l1zn = !velkir.tensor<<l1, i8>, <<(32, 32)>, <(32, 1)>>, <<(1, 2, 16, 32)>, <(1024, 512, 32, 1)>>, dn2nz>
!l0a = !velkir.tensor<<l0a, i8>, <<(32, 32)>, <(32, 1)>>, <<(32, 32)>, <(32, 1)>>, identity>
!tail = !velkir.copy_engine<auto, tail_alignment = ub>

func.func @predicates(%g: !gm, %u: !ub, %l1: !l1zn, %a: !l0a) {
  %z = arith.constant 0 : i32
  %id = velkir.make_copy_engine : !velkir.copy_engine<identity>
  %ub = velkir.make_copy_engine : !tail
  // expected-remark @+1 {{partitioned false; split l0c false; tail true; ub store false; transposed false}}
  velkir.mem_copy %u, %g using %id : !velkir.copy_engine<identity> l2_cache_ctl %z unit_flag %z {test.copy} : !ub, !gm
  // expected-remark @+1 {{partitioned false; split l0c false; tail false; ub store false; transposed false}}
  velkir.mem_copy %u, %g using %ub : !tail l2_cache_ctl %z unit_flag %z {test.copy} : !ub, !gm
  // expected-remark @+1 {{partitioned false; split l0c false; tail none; ub store false; transposed false}}
  velkir.mem_copy %u, %g l2_cache_ctl %z unit_flag %z {test.copy} : !ub, !gm
  // expected-remark @+1 {{partitioned false; split l0c false; tail none; ub store true; transposed false}}
  velkir.mem_copy %g, %u l2_cache_ctl %z unit_flag %z {test.copy} : !gm, !ub
  // expected-remark @+1 {{partitioned false; split l0c false; tail none; ub store false; transposed true}}
  velkir.mem_copy %a, %l1 l2_cache_ctl %z unit_flag %z {test.copy} : !l0a, !l1zn
  return
}
