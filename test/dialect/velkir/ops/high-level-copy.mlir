// RUN: velkir-opt --mlir-print-local-scope %s | FileCheck %s
// RUN: velkir-opt %s | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=5 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --emit-bytecode --emit-bytecode-version=6 | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt %s --mlir-print-op-generic | velkir-opt --mlir-print-local-scope | FileCheck %s
// RUN: velkir-opt --mlir-print-local-scope %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC
// RUN: velkir-opt --mlir-print-local-scope %s --canonicalize | FileCheck %s --check-prefix=CANON

// The forms of the high-level copies. Fixed-type operands carry no type,
// the trailing single tensors print stripped and every other type in full;
// `atomic_add` and `layout_transform` are printed only when they are not
// their defaults. Each form survives text, bytecode (versions 5 and 6,
// properties included) and the generic form, and no copy is ever removed.

!gm16 = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub16 = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l116 = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmfull = !velkir.tensor<<gm, f16>, <<(32, 16)>, <(16, 1)>>, <<(32, 16)>, <(16, 1)>>, identity>
!gmrow = !velkir.tensor<<gm, f16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, identity>
!ubrow = !velkir.tensor<<ub, f16>, <<(18)>, <(1)>>, <<(18)>, <(1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1d = !velkir.tensor<<l1, f8E4M3FN>, <<(64, 256)>, <(256, 1)>>, <<(8, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!l1s = !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, dn2nz>
!l0a = !velkir.tensor<<l0a, f8E4M3FN>, <<(64, 256)>, <(256, 1)>>, <<(8, 4, 16, 32)>, <(2048, 512, 32, 1)>>, nd2nz>
!split = !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16>
!part = !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>

// CHECK-LABEL: func.func @mem_copy
// GENERIC-LABEL: sym_name = "mem_copy"
// CANON-LABEL: func.func @mem_copy
func.func @mem_copy(%ub: !ub16, %gm: !gm16, %full: !gmfull, %row: !gmrow,
                    %padded: !ubrow, %l0c: !l0c, %data: !l1d, %scale: !l1s,
                    %l0a: !l0a, %e: !split, %p: !part, %i: i64, %f: i1,
                    %h: f16, %q: f32) {
  %z = arith.constant 0 : i32
  %one = arith.constant 1 : i32
  %u = arith.constant 0 : i32
  // CHECK: velkir.mem_copy %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} unit_flag %{{.*}} : <<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, <<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  // GENERIC: "velkir.mem_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %2, %0) <{atomic_add = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0>}>
  // CANON-COUNT-5: velkir.mem_copy
  velkir.mem_copy %ub, %gm l2_cache_ctl %z unit_flag %u : !ub16, !gm16
  // CHECK: velkir.mem_copy %{{.*}}, %{{.*}} using %{{.*}} : !velkir.copy_engine<identity, split_axis = 0, split_alignment = 16> partition(%{{.*}} : !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16> part_id %{{.*}}) atomic_add(%{{.*}}) l2_cache_ctl %{{.*}} unit_flag %{{.*}} {atomic_add = true} : <<gm, f16>, <<(32, 16)>
  // GENERIC: "velkir.mem_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %0, %0, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{atomic_add = true, operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0>}>
  velkir.mem_copy %full, %ub using %e : !split partition(%p : !part part_id %i) atomic_add(%f) l2_cache_ctl %z unit_flag %z {atomic_add = true} : !gmfull, !ub16
  // CHECK: velkir.mem_copy %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} unit_flag %{{.*}} pad_value(%{{.*}} : f16) left_padding(%[[ONE:.*]]) right_padding(%[[ONE]]) : <<ub, f16>, <<(18)>
  // GENERIC: "velkir.mem_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %0, %0, %arg{{[0-9]+}}, %1, %1) <{atomic_add = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1>}>
  velkir.mem_copy %padded, %row l2_cache_ctl %z unit_flag %z pad_value(%h : f16) left_padding(%one) right_padding(%one) : !ubrow, !gmrow
  // CHECK: velkir.mem_copy %{{.*}}, %{{.*}} deq_scale(%{{.*}} : f32) dst_subblock %{{.*}} l2_cache_ctl %{{.*}} unit_flag %{{.*}} : <<ub, f16>
  // GENERIC: "velkir.mem_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %0, %0, %arg{{[0-9]+}}, %1) <{atomic_add = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0>}>
  velkir.mem_copy %ub, %l0c deq_scale(%q : f32) dst_subblock %one l2_cache_ctl %z unit_flag %z : !ub16, !l0c
  // CHECK: velkir.mem_copy %{{.*}}, %{{.*}} mx_scale(%{{.*}} : !velkir.tensor<<l1, !velkir.fp8_e8m0>, <<(64, 8)>, <(8, 1)>>, <<(2, 1, 16, 32)>, <(512, 512, 32, 1)>>, dn2nz>) l2_cache_ctl
  // GENERIC: "velkir.mem_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %0, %0, %arg{{[0-9]+}}) <{atomic_add = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0>}>
  velkir.mem_copy %l0a, %data mx_scale(%scale : !l1s) l2_cache_ctl %z unit_flag %z : !l0a, !l1d
  return
}

// CHECK-LABEL: func.func @dma_and_multi
// GENERIC-LABEL: sym_name = "dma_and_multi"
// CANON-LABEL: func.func @dma_and_multi
func.func @dma_and_multi(%ub: !ub16, %gm: !gm16, %l1: !l116,
                         %e: !velkir.copy_engine<identity>, %p: !part,
                         %i: i64, %f: i1, %h: f16, %c: i32) {
  // CHECK: velkir.dma_gm2l1 %{{.*}}, %{{.*}} using %{{.*}} : !velkir.copy_engine<identity> l2_cache_ctl %{{.*}} pad_value(%{{.*}} : f16) left_padding(%{{.*}}) right_padding(%{{.*}}, %{{.*}}) : <<l1, f16>
  // GENERIC: "velkir.dma_gm2l1"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 2>}>
  // CANON: velkir.dma_gm2l1
  velkir.dma_gm2l1 %l1, %gm using %e : !velkir.copy_engine<identity> l2_cache_ctl %c pad_value(%h : f16) left_padding(%c) right_padding(%c, %c) : !l116, !gm16
  // CHECK: velkir.dma_gm2ub %{{.*}}, %{{.*}} partition(%{{.*}} : !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16> part_id %{{.*}}) l2_cache_ctl %{{.*}} : <<ub, f16>
  // GENERIC: "velkir.dma_gm2ub"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{operandSegmentSizes = array<i32: 1, 1, 1, 0, 1, 1, 0, 0, 0>}>
  // CANON: velkir.dma_gm2ub
  velkir.dma_gm2ub %ub, %gm partition(%p : !part part_id %i) l2_cache_ctl %c : !ub16, !gm16
  // CHECK: velkir.dma_ub2gm %{{.*}}, %{{.*}} atomic_add(%{{.*}}) l2_cache_ctl %{{.*}} : <<gm, f16>
  // GENERIC: "velkir.dma_ub2gm"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{atomic_add = false, operandSegmentSizes = array<i32: 1, 1, 1, 0, 0, 1>}>
  // CANON: velkir.dma_ub2gm
  velkir.dma_ub2gm %gm, %ub atomic_add(%f) l2_cache_ctl %c : !gm16, !ub16
  // CHECK: velkir.dma_ub2gm %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} {atomic_add = true} : <<gm, f16>
  // GENERIC: "velkir.dma_ub2gm"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{atomic_add = true, operandSegmentSizes = array<i32: 1, 1, 1, 0, 0, 0>}>
  velkir.dma_ub2gm %gm, %ub l2_cache_ctl %c {atomic_add = true} : !gm16, !ub16
  // CHECK: velkir.dma_ub2l1 %{{.*}}, %{{.*}} : <<l1, f16>
  // GENERIC: "velkir.dma_ub2l1"(%arg{{[0-9]+}}, %arg{{[0-9]+}}) <{layout_transform = 0 : i32, operandSegmentSizes = array<i32: 1, 1, 0, 0>}>
  // CANON: velkir.dma_ub2l1
  velkir.dma_ub2l1 %l1, %ub : !l116, !ub16
  // CHECK: velkir.dma_ub2l1 %{{.*}}, %{{.*}} partition(%{{.*}} : !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>) {layout_transform = 1 : i32} : <<l1, f16>
  // GENERIC: "velkir.dma_ub2l1"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{layout_transform = 1 : i32, operandSegmentSizes = array<i32: 1, 1, 1, 0>}>
  velkir.dma_ub2l1 %l1, %ub partition(%p : !part) {layout_transform = 1 : i32} : !l116, !ub16
  // CHECK: velkir.multi_dst_copy[%{{.*}}, %{{.*}}], %{{.*}} using %{{.*}} : !velkir.copy_engine<identity> l2_cache_ctl %{{.*}} : !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, <<gm, f16>
  // GENERIC: "velkir.multi_dst_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{operandSegmentSizes = array<i32: 2, 1, 1, 1>}>
  // CANON: velkir.multi_dst_copy
  velkir.multi_dst_copy[%ub, %ub], %gm using %e : !velkir.copy_engine<identity> l2_cache_ctl %c : !ub16, !ub16, !gm16
  // CHECK: velkir.multi_src_copy %{{.*}}, [%{{.*}}, %{{.*}}] l2_cache_ctl %{{.*}} : <<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, !velkir.tensor<<gm, f16>
  // GENERIC: "velkir.multi_src_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}, %arg{{[0-9]+}}) <{operandSegmentSizes = array<i32: 1, 1, 2, 0>}>
  // CANON: velkir.multi_src_copy
  velkir.multi_src_copy %l1, [%gm, %gm] l2_cache_ctl %c : !l116, !gm16, !gm16
  // CHECK: velkir.ub_copy %{{.*}}, %{{.*}} : <<ub, f16>
  // GENERIC: "velkir.ub_copy"(%arg{{[0-9]+}}, %arg{{[0-9]+}}) : (
  // CANON: velkir.ub_copy
  velkir.ub_copy %ub, %ub : !ub16, !ub16
  return
}

// A keyword group without its operand contributes an empty group and is not
// printed back; a trailing type may be written in full.
// CHECK-LABEL: func.func @empty_groups
func.func @empty_groups(%ub: !ub16, %gm: !gm16, %p: !part, %c: i32) {
  // CHECK: velkir.dma_ub2gm %{{.*}}, %{{.*}} partition(%{{.*}} : !velkir.partition_tiler<[32, 16], axis = 0, parts = 2, alignment = 16>) l2_cache_ctl %{{.*}} : <<gm, f16>
  // GENERIC: "velkir.dma_ub2gm"({{.*}}) <{atomic_add = false, operandSegmentSizes = array<i32: 1, 1, 1, 1, 0, 0>}>
  velkir.dma_ub2gm %gm, %ub partition(%p : !part part_id) atomic_add() l2_cache_ctl %c : !gm16, !ub16
  // CHECK: velkir.dma_gm2ub %{{.*}}, %{{.*}} l2_cache_ctl %{{.*}} : <<ub, f16>
  // GENERIC: "velkir.dma_gm2ub"({{.*}}) <{operandSegmentSizes = array<i32: 1, 1, 1, 0, 0, 0, 0, 0, 0>}>
  velkir.dma_gm2ub %ub, %gm l2_cache_ctl %c left_padding() right_padding() : !ub16, !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
  return
}
