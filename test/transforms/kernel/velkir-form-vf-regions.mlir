// RUN: split-file %s %t
// RUN: velkir-opt --mlir-print-local-scope %t/form.mlir --velkir-form-vf-regions | FileCheck %t/form.mlir
// RUN: velkir-opt %t/form.mlir --velkir-form-vf-regions | velkir-opt --mlir-print-local-scope | FileCheck %t/form.mlir
// RUN: velkir-opt %t/form.mlir --velkir-form-vf-regions --emit-bytecode | velkir-opt --mlir-print-local-scope | FileCheck %t/form.mlir
// RUN: velkir-opt %t/errors.mlir --split-input-file --verify-diagnostics --velkir-form-vf-regions
// RUN: velkir-opt %t/errors.mlir --split-input-file --verify-diagnostics --velkir-form-vf-regions --verify-each=false
// RUN: not velkir-opt --mlir-print-local-scope %t/errors.mlir --split-input-file --velkir-form-vf-regions --mlir-disable-threading --mlir-print-ir-after-failure 2>&1 | FileCheck %t/errors.mlir --check-prefix=FAILED

//--- form.mlir
!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A run of one group becomes one VF over the values it captures, in the
// order first used; the clones lose their tags.
// CHECK-LABEL: func.func @simd_run
// CHECK-SAME: (%[[A:.*]]: !velkir.tensor<{{.*}}>, %[[B:.*]]: !velkir.tensor<{{.*}}>, %[[I:.*]]: index)
// CHECK-NEXT: velkir.vf(%[[A]], %[[I]], %[[B]] : !velkir.tensor<<ub, f32>, {{.*}}>, index, !velkir.tensor<<ub, f32>, {{.*}}>) {
// CHECK-NEXT: ^bb0(%[[X:.*]]: !velkir.tensor<{{.*}}>, %[[J:.*]]: index, %[[Y:.*]]: !velkir.tensor<{{.*}}>):
// CHECK-NEXT: %[[V:.*]] = velkir.raw_reg.load %[[X]][%[[J]]] : {{.*}}{{$}}
// CHECK-NEXT: %[[M:.*]] = orvvec.create_mask : !orvvec.mask{{$}}
// CHECK-NEXT: velkir.raw_reg.store %[[Y]][%[[J]]], %[[V]], %[[M]] : {{.*}}{{$}}
// CHECK-NEXT: } {velkir.vf_arg_effects = [1 : i8, 0 : i8, 2 : i8], velkir.vf_mode = "simd"}
// CHECK-NEXT: return
func.func @simd_run(%a: !ubf, %b: !ubf, %i: index) {
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 1 : i64, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  %m = orvvec.create_mask {velkir.vf_group = 1 : i64} : !orvvec.mask
  velkir.raw_reg.store %b[%i], %v, %m {velkir.vf_group = 1 : i64} : !ubf, index, <f32>, !orvvec.mask
  return
}

// A pure untagged op between two ops of a group moves before them.
// CHECK-LABEL: func.func @hoist
// CHECK-NEXT: %[[S:.*]] = arith.addi %arg2, %arg2 : index
// CHECK-NEXT: velkir.vf(%arg0, %arg2, %arg1, %[[S]] : {{.*}}) {
// CHECK-NOT: arith.addi
// CHECK: } {unroll = 4 : i64, velkir.vf_arg_effects = [1 : i8, 0 : i8, 2 : i8, 0 : i8], velkir.vf_mode = "simd"}
func.func @hoist(%a: !ubf, %b: !ubf, %i: index) {
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 3 : i64, velkir.vf_mode = "simd", velkir.vf_unroll = 4 : i64} : !ubf, index -> <f32>
  %j = arith.addi %i, %i : index
  %m = orvvec.create_mask {velkir.vf_group = 3 : i64, velkir.vf_unroll = 8 : i64} : !orvvec.mask
  velkir.raw_reg.store %b[%j], %v, %m {velkir.vf_group = 3 : i64} : !ubf, index, <f32>, !orvvec.mask
  return
}

// Without a mode the VF is a user VF; its outputs are kept. An untagged
// copy outside every VF gets one of its own, duplicates kept.
// CHECK-LABEL: func.func @user_and_copy
// CHECK: velkir.vf(%arg0, %arg1 : {{.*}}) {
// CHECK: velkir.ub_copy
// CHECK: } {velkir.user_vf, velkir.user_vf_outputs = [0], velkir.vf_arg_effects = [2 : i8, 1 : i8]}
// CHECK: velkir.vf(%arg1, %arg1 : {{.*}}) {
// CHECK: velkir.ub_copy
// CHECK: } {velkir.vf_arg_effects = [3 : i8, 3 : i8]}
// CHECK-NOT: velkir.user_vf
// CHECK: return
func.func @user_and_copy(%a: !ubf, %b: !ubf) {
  velkir.ub_copy %a, %b {velkir.vf_group = 7 : i64, velkir.vf_outputs = [0]} : !ubf, !ubf
  velkir.ub_copy %b, %b : !ubf, !ubf
  return
}

// A lexical scope tags the ops it encloses; the markers go away and the ops
// form one VF. A vector op allowed outside VFs stays as it is.
// CHECK-LABEL: func.func @scope
// CHECK-NOT: velkir.vf_scope
// CHECK: velkir.vf(
// CHECK: velkir.raw_reg.load
// CHECK-NEXT: orvvec.create_mask
// CHECK-NEXT: velkir.raw_reg.store
// CHECK-NEXT: } {velkir.vf_arg_effects = [1 : i8, 0 : i8, 2 : i8], velkir.vf_mode = "simd"}
// CHECK-NEXT: orvvec.copy_gm2ub
func.func @scope(%a: !ubf, %b: !ubf, %i: index, %ub: memref<64xf32, 1>, %gm: memref<64xf32>, %w: i32, %l: i64) {
  velkir.vf_scope_begin {group = 5 : i64, mode = "simd"}
  %v = velkir.raw_reg.load %a[%i] : !ubf, index -> <f32>
  %m = orvvec.create_mask : !orvvec.mask
  velkir.raw_reg.store %b[%i], %v, %m : !ubf, index, <f32>, !orvvec.mask
  velkir.vf_scope_end {group = 5 : i64}
  orvvec.copy_gm2ub %ub[%i], %gm[%i], %w, %w, %l, %w, %w, %w l2_cache_ctl %w : memref<64xf32, 1>, memref<64xf32>
  return
}

// Control flow tagged with a mode belongs to the VF around it: the raw
// register op inside is neither checked nor wrapped on its own; the loop
// variable stays inside, the values from outside come in (nested uses
// first).
// CHECK-LABEL: func.func @tagged_loop
// CHECK: velkir.vf(%arg0, %[[C0:.*]], %arg2, %[[C1:.*]] : !velkir.tensor<{{.*}}>, index, index, index) {
// CHECK: scf.for
// CHECK-NEXT: velkir.raw_reg.load
// CHECK-NEXT: }{{$}}
// CHECK-NEXT: } {velkir.vf_arg_effects = [1 : i8, 0 : i8, 0 : i8, 0 : i8], velkir.vf_mode = "simd"}
func.func @tagged_loop(%a: !ubf, %b: !ubf, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %k = %c0 to %n step %c1 {
    %v = velkir.raw_reg.load %a[%k] : !ubf, index -> <f32>
  } {velkir.vf_group = 2 : i64, velkir.vf_mode = "simd"}
  return
}

// Inside an existing VF tags only go away and copies stay as they are.
// CHECK-LABEL: func.func @existing_vf
// CHECK: velkir.vf(%arg0, %arg1 : {{.*}}) {
// CHECK-NEXT: ^bb0
// CHECK-NEXT: velkir.ub_copy %{{.*}}, %{{.*}} {keep} :
// CHECK-NEXT: velkir.ub_copy %{{.*}}, %{{.*}} :
// CHECK-NEXT: } {velkir.user_vf}
// CHECK-NEXT: return
func.func @existing_vf(%a: !ubf, %b: !ubf) {
  velkir.vf(%a, %b : !ubf, !ubf) {
  ^bb0(%x: !ubf, %y: !ubf):
    velkir.ub_copy %x, %y {keep, velkir.vf_group = 1 : i64, velkir.vf_unroll = 2 : i64} : !ubf, !ubf
    velkir.ub_copy %y, %x : !ubf, !ubf
  } {velkir.user_vf}
  return
}

// A struct field read between the ops of a group moves out of the run.
// CHECK-LABEL: func.func @hoist_struct_read
// CHECK-NEXT: velkir.datastruct_get
// CHECK-NEXT: velkir.vf(
func.func @hoist_struct_read(%a: !ubf, %i: index, %s: !velkir.datastruct<"P", ["n"], [i32], [0], 4, 4>) {
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 3 : i64, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  %n = velkir.datastruct_get %s["n"] : <"P", ["n"], [i32], [0], 4, 4>
  %m = orvvec.create_mask {velkir.vf_group = 3 : i64} : !orvvec.mask
  return
}

//--- errors.mlir


// Not when the run writes the struct.
func.func @struct_read_after_write(%s: !velkir.datastruct<"P", ["n"], [i32], [0], 4, 4>, %k: i32) {
  velkir.datastruct_set %k, %s["n"] {velkir.vf_group = 3 : i64, velkir.vf_mode = "simt", velkir.vf_threads = 32 : i64} : i32, <"P", ["n"], [i32], [0], 4, 4>
  // expected-error @+1 {{'velkir.datastruct_get' op non-pure op between velkir.vf_group 3 ops cannot be hoisted out of the run}}
  %n = velkir.datastruct_get %s["n"] : <"P", ["n"], [i32], [0], 4, 4>
  %j = arith.addi %k, %k {velkir.vf_group = 3 : i64, velkir.vf_mode = "simt"} : i32
  return
}

// -----

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @non_contiguous(%a: !ubf, %i: index) {
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 1 : i64, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  %m = orvvec.create_mask {velkir.vf_group = 2 : i64, velkir.vf_mode = "simd"} : !orvvec.mask
  // expected-error @+1 {{'velkir.raw_reg.load' op velkir.vf_group 1 is non-contiguous within its block; a non-tagged op breaks the run}}
  %w = velkir.raw_reg.load %a[%i] {velkir.vf_group = 1 : i64} : !ubf, index -> <f32>
  return
}

// -----

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @impure_between(%a: !ubf, %b: !ubf, %i: index) {
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 3 : i64, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  // expected-error @+1 {{'velkir.ub_copy' op non-pure op between velkir.vf_group 3 ops cannot be hoisted out of the run}}
  velkir.ub_copy %a, %b : !ubf, !ubf
  %m = orvvec.create_mask {velkir.vf_group = 3 : i64} : !orvvec.mask
  return
}

// -----

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @dependent_between(%a: !ubf, %i: index) {
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 3 : i64, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  %m = orvvec.create_mask {velkir.vf_group = 3 : i64} : !orvvec.mask
  // expected-error @+1 {{'orvvec.add' op op depends on a value defined inside velkir.vf_group 3; cannot hoist out of the run}}
  %w = orvvec.add %v, %v, %m : <f32>
  %n = orvvec.create_mask {velkir.vf_group = 3 : i64} : !orvvec.mask
  return
}

// -----

func.func @nested_scopes() {
  velkir.vf_scope_begin {group = 5 : i64, mode = "simd"}
  // expected-error @+1 {{'velkir.vf_scope_begin' op nested VF lexical scopes are not allowed}}
  velkir.vf_scope_begin {group = 6 : i64, mode = "simd"}
  velkir.vf_scope_end {group = 6 : i64}
  velkir.vf_scope_end {group = 5 : i64}
  return
}

// -----

// Both blocks report their scope errors before the pass fails.
func.func @unclosed_scope(%c: i1) {
  scf.if %c {
    // expected-error @+1 {{'velkir.vf_scope_end' op VF lexical scope end does not match its begin}}
    velkir.vf_scope_end {group = 6 : i64}
  }
  // expected-error @+1 {{VF lexical scope has no matching end}}
  velkir.vf_scope_begin {group = 5 : i64, mode = "simd"}
  return
}

// -----

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @unenclosed(%a: !ubf, %i: index) {
  // expected-error @+1 {{'velkir.raw_reg.load' op raw register op must be enclosed in `with tolverndsl.vf(mode='simd'):`}}
  %v = velkir.raw_reg.load %a[%i] : !ubf, index -> <f32>
  return
}

// -----

func.func @tagged_scalar(%i: index) {
  // expected-error @+1 {{'arith.addi' op velkir.vf_group tag on non-vector op is not allowed}}
  %j = arith.addi %i, %i {velkir.vf_group = 1 : i64} : index
  return
}

// -----

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A run whose result is used after it cannot become a VF (a VF has no
// results): the block is left as it was.
// FAILED-LABEL: func.func @result_used_after_run
// FAILED-NEXT: arith.addi
// FAILED-NEXT: velkir.raw_reg.load {{.*}}velkir.vf_group = 4
// FAILED-NEXT: orvvec.create_mask {velkir.vf_group = 4
// FAILED-NEXT: arith.addi
// FAILED-NEXT: orvvec.add
func.func @result_used_after_run(%a: !ubf, %i: index) {
  %j = arith.addi %i, %i : index
  // expected-error @+1 {{'velkir.raw_reg.load' op result is used outside its velkir.vf_group 4 run; a VF region has no results}}
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 4 : i64, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  %m = orvvec.create_mask {velkir.vf_group = 4 : i64} : !orvvec.mask
  %k = arith.addi %j, %j : index
  %w = orvvec.add %v, %v, %m : <f32>
  return
}

// -----

// The blocks of a region op formed into a VF are gone with it and are not
// visited afterwards. (A SIMT body may not hold the region op: the pass
// fails with the VF verifier's message rather than leave the VF invalid.)
func.func @erased_region_blocks(%i: index) {
  // expected-error @+1 {{is not allowed inside a velkir.vf with velkir.vf_mode = "simt"; no velkir.vf admits it, whatever its velkir.vf_mode}}
  scf.execute_region {
    %j = arith.addi %i, %i {velkir.vf_group = 2 : i64} : index
    scf.yield
  } {velkir.vf_group = 1 : i64, velkir.vf_mode = "simt", velkir.vf_threads = 32 : i64}
  return
}

// -----

!ubf = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

// A group number beyond 64 bits is no tag.
func.func @wide_group(%a: !ubf, %i: index) {
  // expected-error @+1 {{raw register op must be enclosed in `with tolverndsl.vf(mode='simd'):`}}
  %v = velkir.raw_reg.load %a[%i] {velkir.vf_group = 18446744073709551616 : i128, velkir.vf_mode = "simd"} : !ubf, index -> <f32>
  return
}

// -----

// A terminator stays in its block.
func.func @tagged_terminator(%n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %k = %c0 to %n step %c1 {
    // expected-error @+1 {{'scf.yield' op terminator cannot be moved into the velkir.vf_group 1 region}}
    scf.yield {velkir.vf_group = 1 : i64, velkir.vf_mode = "simt", velkir.vf_threads = 32 : i64}
  }
  return
}
