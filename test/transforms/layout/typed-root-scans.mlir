// RUN: velkir-opt %s --split-input-file --test-velkir-layout-inference --mlir-print-op-on-diagnostic=false -verify-diagnostics -o /dev/null

// VF groups: an open SIMD scope gives its group to everything up to its end,
// regions nested after it included; after the end nothing; a SIMD mode
// without a group puts an operation in a VF without a group; a group on an
// ancestor with a vector mode is inherited; a scope of another mode counts
// for nothing.

func.func @vf(%x: i64) {
  velkir.vf_scope_begin {group = 3 : i64, mode = "simd"}
  // expected-remark @+1 {{vf true; group 3}}
  %a = arith.addi %x, %x {test.vf} : i64
  scf.execute_region {
    // expected-remark @+1 {{vf true; group 3}}
    %n = arith.addi %x, %x {test.vf} : i64
    scf.yield
  }
  velkir.vf_scope_end {group = 3 : i64}
  // expected-remark @+1 {{vf false; group none}}
  %b = arith.addi %x, %x {test.vf} : i64
  // expected-remark @+1 {{vf true; group none}}
  %c = arith.addi %x, %x {test.vf, velkir.vf_mode = "simd"} : i64
  scf.execute_region {
    // expected-remark @+1 {{vf true; group 7}}
    %n = arith.addi %x, %x {test.vf} : i64
    scf.yield
  } {velkir.vf_mode = "simt", velkir.vf_group = 7 : i64}
  velkir.vf_scope_begin {group = 5 : i64, mode = "user"}
  // expected-remark @+1 {{vf false; group none}}
  %d = arith.addi %x, %x {test.vf} : i64
  velkir.vf_scope_end {group = 5 : i64}
  return
}

// -----

!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A matmul's destination is written and not read, whatever the matmul
// declares; its operands are read.
func.func @effects(%c: !l0c, %a: !l0a, %b: !l0b) {
  // expected-remark @+1 {{reads false, writes true}}
  velkir.matmul %c, %a, %b {init = false, test.effects = 0} : !l0c, !l0a, !l0b
  // expected-remark @+1 {{reads true, writes false}}
  velkir.matmul %c, %a, %b {test.effects = 1} : !l0c, !l0a, !l0b
  // expected-remark @+1 {{reads false, writes false}}
  %x = arith.constant {test.effects = 0} 1 : i64
  return
}

// -----

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!lay = !velkir.layout<<(16, 16)>, <(16, 1)>>
!id = !velkir.copy_engine<identity>
!nd = !velkir.copy_engine<identity, kind = nddma>

// An allocation written by an identity GM to UB copy on the automatic engine
// is a typed root; one written only by an NDDMA copy is not.
// expected-remark @+1 {{roots [a]; marked []; order [a]}}
func.func @memref_roots(%g: !gm, %l: !lay) attributes {test.roots} {
  %z = arith.constant 0 : i32
  %k = arith.constant 0 : i64
  %pa = velkir.make_pointer %k : <ub, f16>
  %a = velkir.make_memref %pa, %l {test.name = "a"} : <ub, f16>, !lay -> !ub
  %pb = velkir.make_pointer %k : <ub, f16>
  %b = velkir.make_memref %pb, %l {test.name = "b"} : <ub, f16>, !lay -> !ub
  %e = velkir.make_copy_engine : !id
  %n = velkir.make_copy_engine : !nd
  velkir.mem_copy %a, %g using %e : !id l2_cache_ctl %z unit_flag %z : !ub, !gm
  velkir.mem_copy %b, %g using %n : !nd l2_cache_ctl %z unit_flag %z : !ub, !gm
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A root is ordered after the roots its writers read; two roots that feed
// each other are both ordered once, the first collected finishing last. A
// mark spreads from a marked root an operation reads to the roots it
// writes, transitively.
// expected-remark @+1 {{roots [y, x, w, v, z]; marked [v, w, x, y]; order [x, y, v, w, z]}}
func.func @order(%s: !ub, %id: i64) attributes {test.roots} {
  %y = velkir.make_buf %s, %id {test.name = "y", velkir.declared_slot_layout} : !ub
  %x = velkir.make_buf %s, %id {test.name = "x", test.mark, velkir.declared_slot_layout} : !ub
  %w = velkir.make_buf %s, %id {test.name = "w", velkir.declared_slot_layout} : !ub
  %v = velkir.make_buf %s, %id {test.name = "v", velkir.declared_slot_layout} : !ub
  %z = velkir.make_buf %s, %id {test.name = "z", velkir.declared_slot_layout} : !ub
  velkir.ub_copy %y, %x : !ub, !ub
  velkir.ub_copy %v, %x : !ub, !ub
  velkir.ub_copy %w, %v : !ub, !ub
  velkir.ub_copy %v, %w : !ub, !ub
  velkir.ub_copy %z, %s : !ub, !ub
  return
}

// -----

!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// A buffer sliced by a view is a root only in a function with explicit
// channel cursors.
// expected-remark @+1 {{roots []; marked []; order []}}
func.func @sliced(%s: !ub, %id: i64, %u: !ub) attributes {test.roots} {
  %y = velkir.make_buf %s, %id {test.name = "y"} : !ub
  velkir.ub_copy %y, %u : !ub, !ub
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %y, %t, %c : !ub, <(16, 16)>, <(0, 0)>
  return
}

// expected-remark @+1 {{roots [y]; marked []; order [y]}}
func.func @sliced_cursors(%s: !ub, %id: i64, %u: !ub) attributes {test.roots, velkir.explicit_channel_cursors} {
  %y = velkir.make_buf %s, %id {test.name = "y"} : !ub
  velkir.ub_copy %y, %u : !ub, !ub
  %t = velkir.make_tile() : <(16, 16)>
  %c = velkir.make_coord() : <(0, 0)>
  %v = velkir.tile_slice %y, %t, %c : !ub, <(16, 16)>, <(0, 0)>
  return
}
