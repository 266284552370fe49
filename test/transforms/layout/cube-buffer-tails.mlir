// RUN: velkir-opt --mlir-print-local-scope %s --split-input-file --test-velkir-layout-inference --mlir-print-op-on-diagnostic=false -verify-diagnostics | FileCheck %s

// L1 to BIAS tails: a bias copy out of an L1 slot row that an earlier copy
// of the same block filled with 40 of its 64 elements reads a 40-element
// view that keeps the slot's stride; a full write or a write in another
// block leaves the bias copy alone.

!l1 = !velkir.tensor<<l1, f32>, <<(128)>, <(1)>>, <<(128)>, <(1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(40)>, <(1)>>, <<(40)>, <(1)>>, identity>
!gm64 = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!bias = !velkir.tensor<<bias, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// CHECK-LABEL: func.func @tails
// CHECK: %[[ROW:.*]] = velkir.tile_slice
// CHECK: velkir.mem_copy %[[ROW]], %arg1
// CHECK-NEXT: %[[T:.*]] = velkir.make_tile() : <(40)>
// CHECK-NEXT: %[[V:.*]] = velkir.local_slice %[[ROW]], %[[T]] {user_stride = [1]}
// CHECK-NEXT: velkir.mem_copy %arg2, %[[V]]
// CHECK-NOT: velkir.local_slice
// CHECK: return
func.func @tails(%l: !l1, %g: !gm, %b: !bias, %g64: !gm64, %flag: i1) attributes {test.cube_tails} {
  %z = arith.constant 0 : i32
  %t64 = velkir.make_tile() : <(64)>
  %slot = velkir.local_slice %l, %t64 {velkir.declared_slot_layout} : !l1, <(64)>
  %c0 = velkir.make_coord() : <(0)>
  %row = velkir.tile_slice %slot, %t64, %c0 : !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, <(64)>, <(0)>
  velkir.mem_copy %row, %g l2_cache_ctl %z unit_flag %z : !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, !gm
  velkir.mem_copy %b, %row l2_cache_ctl %z unit_flag %z : !bias, !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  velkir.mem_copy %row, %g64 l2_cache_ctl %z unit_flag %z : !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, !gm64
  velkir.mem_copy %b, %row l2_cache_ctl %z unit_flag %z : !bias, !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  scf.if %flag {
    velkir.mem_copy %row, %g l2_cache_ctl %z unit_flag %z : !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>, !gm
  }
  velkir.mem_copy %b, %row l2_cache_ctl %z unit_flag %z : !bias, !velkir.tensor<<l1, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  return
}

// -----

// The access shape of a tile of a slot view: the part of the tile inside the
// view's actual extent, static when it can be, else min(max(F - c*t, 0), t)
// computed at run time.

!ub = !velkir.tensor<<ub, f16>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!s40 = !velkir.tensor<<ub, f16>, <<(40)>, <(1)>>, <<(48)>, <(1)>>, identity>
!s48 = !velkir.tensor<<ub, f16>, <<(48)>, <(1)>>, <<(48)>, <(1)>>, identity>
!sdyn = !velkir.tensor<<ub, f16>, <<(-1)>, <(1)>>, <<(-1)>, <(1)>>, identity>

// CHECK-LABEL: func.func @tile_access
func.func @tile_access(%u: !ub, %n: i64, %i: i64) {
  %t40 = velkir.make_tile() : <(40)>
  %s40 = velkir.local_slice %u, %t40 : !ub, <(40)>
  %t48 = velkir.make_tile() : <(48)>
  %s48 = velkir.local_slice %u, %t48 : !ub, <(48)>
  %tn = velkir.make_tile(%n) : <(-1)>
  %sn = velkir.local_slice %u, %tn : !ub, <(-1)>
  %t16 = velkir.make_tile() : <(16)>
  %c2 = velkir.make_coord() : <(2)>
  %ci = velkir.make_coord(%i) : <(-1)>
  // expected-remark @+1 {{tile access [8]}}
  %a = velkir.tile_slice %s40, %t16, %c2 {test.tile_access} : !s40, <(16)>, <(2)>
  // expected-remark @+1 {{tile access [16]}}
  %c = velkir.tile_slice %s48, %t16, %ci {test.tile_access} : !s48, <(16)>, <(-1)>
  // CHECK: velkir.tile_slice {{.*}}test.tile_access} : <<ub, f16>, <<(-1)>
  // CHECK-NEXT: %[[T:.*]] = arith.constant 16 : i64
  // CHECK-NEXT: %[[S:.*]] = arith.muli %arg2, %[[T]] : i64
  // CHECK-NEXT: %[[R:.*]] = arith.subi %arg1, %[[S]] : i64
  // CHECK-NEXT: %[[Z:.*]] = arith.constant 0 : i64
  // CHECK-NEXT: %[[T2:.*]] = arith.constant 16 : i64
  // CHECK-NEXT: %[[N:.*]] = arith.cmpi slt, %[[R]], %[[Z]] : i64
  // CHECK-NEXT: %[[NN:.*]] = arith.select %[[N]], %[[Z]], %[[R]] : i64
  // CHECK-NEXT: %[[O:.*]] = arith.cmpi sgt, %[[NN]], %[[T2]] : i64
  // CHECK-NEXT: arith.select %[[O]], %[[T2]], %[[NN]] : i64
  // expected-remark @+1 {{tile access [arith.select]}}
  %d = velkir.tile_slice %sn, %t16, %ci {test.tile_access} : !sdyn, <(16)>, <(-1)>
  return
}

// -----

// SmallC0: a copy asking for it retypes the allocation behind its
// destination (and the buffer handles over it) to the compact layout when
// the allocation asks for its layout to be inferred; an allocation with an
// explicit layout of its own is a conflict.

!gm = !velkir.tensor<<gm, f16>, <<(2, 32)>, <(32, 1)>>, <<(2, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!lay = !velkir.layout<<(2, 32)>, <(32, 1)>>
!sc = !velkir.copy_engine<dn2nz, smallc0 = true>

// CHECK-LABEL: func.func @smallc0
// CHECK: %[[M:.*]] = velkir.make_memref {{.*}} -> <<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 8, 4, 4)>, <(128, 16, 4, 1)>>, dn2nz>
// CHECK: velkir.make_buf %[[M]], %{{.*}} : <<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 8, 4, 4)>, <(128, 16, 4, 1)>>, dn2nz>
// CHECK: velkir.tile_slice {{.*}} : <<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 8, 4, 4)>, <(128, 16, 4, 1)>>, dn2nz>
func.func @smallc0(%g: !gm, %id: i64, %l: !lay) attributes {test.cube_tails} {
  %z = arith.constant 0 : i32
  %k = arith.constant 0 : i64
  %p = velkir.make_pointer %k : <l1, f16>
  %m = velkir.make_memref %p, %l {velkir.infer_physical_layout} : <l1, f16>, !lay -> !l1
  %b = velkir.make_buf %m, %id : !l1
  %e = velkir.make_copy_engine : !sc
  velkir.mem_copy %b, %g using %e : !sc l2_cache_ctl %z unit_flag %z : !l1, !gm
  %t = velkir.make_tile() : <(2, 16)>
  %c = velkir.make_coord() : <(0, 1)>
  %v = velkir.tile_slice %b, %t, %c : !l1, <(2, 16)>, <(0, 1)>
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 32)>, <(32, 1)>>, <<(2, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!lay = !velkir.layout<<(2, 32)>, <(32, 1)>>
!sc = !velkir.copy_engine<dn2nz, smallc0 = true>

func.func @conflict(%g: !gm, %l: !lay) attributes {test.cube_tails} {
  %z = arith.constant 0 : i32
  %k = arith.constant 0 : i64
  %p = velkir.make_pointer %k : <l1, f16>
  %m = velkir.make_memref %p, %l : <l1, f16>, !lay -> !l1
  %e = velkir.make_copy_engine : !sc
  // expected-error @+1 {{'velkir.mem_copy' op SmallC0 conflicts with an explicit destination layout or window; declare the compact physical layout on the tensor}}
  velkir.mem_copy %m, %g using %e : !sc l2_cache_ctl %z unit_flag %z : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 32)>, <(32, 1)>>, <<(2, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!lay = !velkir.layout<<(2, 32)>, <(32, 1)>>
!sc = !velkir.copy_engine<dn2nz, smallc0 = true>

// Retyping a tensor that a terminator carries would break the terminator's
// types: reported, nothing retyped.
// CHECK-LABEL: func.func @carried
// CHECK: velkir.make_memref {{.*}} -> <<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
func.func @carried(%g: !gm, %l: !lay) -> !l1 attributes {test.cube_tails} {
  %z = arith.constant 0 : i32
  %k = arith.constant 0 : i64
  %p = velkir.make_pointer %k : <l1, f16>
  %m = velkir.make_memref %p, %l {velkir.infer_physical_layout} : <l1, f16>, !lay -> !l1
  %e = velkir.make_copy_engine : !sc
  // expected-error @+1 {{'velkir.mem_copy' op SmallC0 cannot retype a tensor that 'func.return' carries; declare the compact physical layout on the tensor}}
  velkir.mem_copy %m, %g using %e : !sc l2_cache_ctl %z unit_flag %z : !l1, !gm
  return %m : !l1
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 32)>, <(32, 1)>>, <<(2, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!lay = !velkir.layout<<(2, 32)>, <(32, 1)>>
!sc = !velkir.copy_engine<dn2nz, smallc0 = true>

// Every candidate of a selection is retyped, and the selection with them;
// one candidate with an explicit layout makes it a conflict.
// CHECK-LABEL: func.func @select
// CHECK-COUNT-2: velkir.make_memref {{.*}} -> <<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 8, 4, 4)>, <(128, 16, 4, 1)>>, dn2nz>
// CHECK: velkir.tensor_select {{.*}} : !velkir.tensor<<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 8, 4, 4)>, <(128, 16, 4, 1)>>, dn2nz>
func.func @select(%g: !gm, %l: !lay, %i: i64) attributes {test.cube_tails} {
  %z = arith.constant 0 : i32
  %k = arith.constant 0 : i64
  %p = velkir.make_pointer %k : <l1, f16>
  %m = velkir.make_memref %p, %l {velkir.infer_physical_layout} : <l1, f16>, !lay -> !l1
  %n = velkir.make_memref %p, %l {velkir.infer_physical_layout} : <l1, f16>, !lay -> !l1
  %s = velkir.tensor_select %i, %m, %n : !l1
  %e = velkir.make_copy_engine : !sc
  velkir.mem_copy %s, %g using %e : !sc l2_cache_ctl %z unit_flag %z : !l1, !gm
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(2, 32)>, <(32, 1)>>, <<(2, 32)>, <(32, 1)>>, identity>
!l1 = !velkir.tensor<<l1, f16>, <<(2, 32)>, <(32, 1)>>, <<(1, 2, 16, 16)>, <(512, 256, 16, 1)>>, dn2nz>
!lay = !velkir.layout<<(2, 32)>, <(32, 1)>>
!sc = !velkir.copy_engine<dn2nz, smallc0 = true>

func.func @select_conflict(%g: !gm, %l: !lay, %i: i64) attributes {test.cube_tails} {
  %z = arith.constant 0 : i32
  %k = arith.constant 0 : i64
  %p = velkir.make_pointer %k : <l1, f16>
  %m = velkir.make_memref %p, %l {velkir.infer_physical_layout} : <l1, f16>, !lay -> !l1
  %n = velkir.make_memref %p, %l : <l1, f16>, !lay -> !l1
  %s = velkir.tensor_select %i, %m, %n : !l1
  %e = velkir.make_copy_engine : !sc
  // expected-error @+1 {{'velkir.mem_copy' op SmallC0 conflicts with an explicit destination layout or window; declare the compact physical layout on the tensor}}
  velkir.mem_copy %s, %g using %e : !sc l2_cache_ctl %z unit_flag %z : !l1, !gm
  return
}
