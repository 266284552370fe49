// RUN: velkir-opt %s -split-input-file -verify-diagnostics

// Forms, generated checks and copy-engine rules of the high-level copies.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @engine_without_type(%d: !ub16, %s: !gm16, %e: !velkir.copy_engine<identity>, %c: i32) {
  // expected-error @+1 {{1 operands present, but expected 0}}
  velkir.mem_copy %d, %s using %e : l2_cache_ctl %c unit_flag %c : !ub16, !gm16
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @engine_type_without_operand(%d: !ub16, %s: !gm16, %c: i32) {
  // expected-error @+1 {{0 operands present, but expected 1}}
  velkir.mem_copy %d, %s using : !velkir.copy_engine<identity> l2_cache_ctl %c unit_flag %c : !ub16, !gm16
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @atomic_add_not_bool(%d: !ub16, %s: !gm16, %c: i32) {
  // expected-error @+1 {{'velkir.mem_copy' op attribute 'atomic_add' failed to satisfy constraint: bool attribute}}
  velkir.mem_copy %d, %s l2_cache_ctl %c unit_flag %c {atomic_add = 1 : i32} : !ub16, !gm16
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>

func.func @keywords_out_of_order(%d: !ub16, %s: !gm16, %p: !part, %e: !velkir.copy_engine<identity>, %c: i32) {
  // expected-error @+1 {{expected 'l2_cache_ctl'}}
  velkir.dma_gm2ub %d, %s partition(%p : !part) using %e : !velkir.copy_engine<identity> l2_cache_ctl %c : !ub16, !gm16
  return
}

// -----

!l116 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @layout_transform_out_of_range(%d: !l116, %s: !ub16) {
  // expected-error @+1 {{'velkir.dma_ub2l1' op attribute 'layout_transform' failed to satisfy constraint: Address/layout transform selected by CopyEngine}}
  velkir.dma_ub2l1 %d, %s {layout_transform = 2 : i32} : !l116, !ub16
  return
}

// -----

!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @trailing_type_not_a_tensor(%d: !ub16, %s: !ub16) {
  // expected-error @+1 {{invalid kind of Type specified}}
  velkir.ub_copy %d, %s : !ub16, !velkir.copy_engine<identity>
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// The empty destination list reads (`: , <T>`); the verifier rejects it.
func.func @no_destinations(%s: !gm16, %c: i32) {
  // expected-error @+1 {{'velkir.multi_dst_copy' op requires at least one destination}}
  velkir.multi_dst_copy[], %s l2_cache_ctl %c : , !gm16
  return
}

// -----

//===----------------------------------------------------------------------===//
// Generated checks
//===----------------------------------------------------------------------===//

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>

func.func @two_partitions(%d: !ub16, %s: !gm16, %c: i32, %p: !part) {
  // expected-error @+1 {{operand group starting at #4 requires 0 or 1 element, but found 2}}
  "velkir.mem_copy"(%d, %s, %c, %c, %p, %p) <{operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0>}> : (!ub16, !gm16, i32, i32, !part, !part) -> ()
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @f16_deq_scale(%d: !ub16, %s: !gm16, %c: i32, %h: f16) {
  // expected-error @+1 {{operand #4 must be 32-bit float or VELKIR Tensor type, but got 'f16'}}
  "velkir.mem_copy"(%d, %s, %c, %c, %h) <{operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0>}> : (!ub16, !gm16, i32, i32, f16) -> ()
  return
}

// -----

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @three_operands(%d: !ub16, %s: !gm16, %c: i32) {
  // expected-error @+1 {{expected 4 or more operands, but found 3}}
  "velkir.mem_copy"(%d, %s, %c) <{operandSegmentSizes = array<i32: 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0>}> : (!ub16, !gm16, i32) -> ()
  return
}

// -----

!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

func.func @ub_copy_three_operands(%d: !ub16) {
  // expected-error @+1 {{expected 2 operands, but found 3}}
  "velkir.ub_copy"(%d, %d, %d) : (!ub16, !ub16, !ub16) -> ()
  return
}

// -----

//===----------------------------------------------------------------------===//
// Copy engines
//===----------------------------------------------------------------------===//

func.func @engines() {
  // Axis 0 may carry an alignment; tail alignment ub is judged before the
  // automatic format is resolved.
  %a = velkir.make_copy_engine : <identity, split_axis = 0, split_alignment = 32>
  %b = velkir.make_copy_engine : <auto, tail_alignment = ub>
  // expected-error @+1 {{invalid split_axis/split_alignment}}
  %c = velkir.make_copy_engine : <nd2nz, split_axis = 1, split_alignment = 2>
  return
}

// -----

func.func @engine_tail_alignment() {
  // expected-error @+1 {{tail_alignment=ub requires kind=auto, format=identity, and no copy-layout transform}}
  %e = velkir.make_copy_engine : <nd2nz, tail_alignment = ub>
  return
}

// -----

func.func @engine_block_mapping_first() {
  // The shape of the mapping is judged before its combinations.
  // expected-error @+1 {{block_mapping requires positive block shape/repeats and non-negative coordinate steps}}
  %e = velkir.make_copy_engine : <nd2nz, split_axis = 1, block_mapping = [16, 16, 0, 0, 0, 0, 0]>
  return
}

// -----

func.func @engine_block_mapping_combined() {
  // expected-error @+1 {{block_mapping cannot be combined with split/layout/NDDMA/activation/SmallC0 options}}
  %e = velkir.make_copy_engine : <nd2nz, relu = true, block_mapping = [16, 16, 1, 0, 0, 0, 0]>
  return
}

// -----

func.func @engine_smallc0() {
  // expected-error @+1 {{smallc0 requires format=dn2nz}}
  %e = velkir.make_copy_engine : <nd2nz, smallc0 = true>
  return
}

// -----

func.func @engine_stack_m() {
  // expected-error @+1 {{dst_nd_arrangement=stack_m requires format=nd2nz}}
  %e = velkir.make_copy_engine : <dn2nz, dst_nd_arrangement = stack_m>
  return
}

// -----

func.func @engine_layout_transform() {
  // expected-error @+1 {{copy layout transform requires identity format}}
  %e = velkir.make_copy_engine : <nd2nz, layout = nz_fold_n_to_m>
  return
}

// -----

func.func @engine_nddma() {
  // expected-error @+1 {{NDDMA requires identity format and no copy-layout transform}}
  %e = velkir.make_copy_engine : <nd2nz, kind = nddma>
  return
}
