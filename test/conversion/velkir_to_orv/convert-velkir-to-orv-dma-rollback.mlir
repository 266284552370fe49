// RUN: not velkir-opt %s --convert-velkir-to-orv --mlir-print-ir-after-failure 2>&1 | FileCheck %s

// A copy that fails after it has built part of its lowering (its addresses
// and the unpartitioned geometry) leaves none of it behind: the copy stays
// as it was.

!gm = !velkir.tensor<<gm, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(8, 16)>, <(16, 1)>>, <<(8, 16)>, <(16, 1)>>, identity>
!part = !velkir.partition_tiler<[8, 16], axis = 0, parts = 2, alignment = 4>

// CHECK-COUNT-1: error: cannot resolve requested partition actual extent
// CHECK-NOT:     error:
// CHECK-LABEL:   func.func @foreign_partition
// CHECK-NOT:       memref.alloc
// CHECK-NOT:       arith.index_cast
// CHECK-NOT:       arith.muli
// CHECK:           velkir.dma_gm2ub
// CHECK-NOT:       orvvec.copy_gm2ub
func.func @foreign_partition(%x: !gm, %t: !part, %i: i64) attributes {velkir.device} {
  %a = arith.constant 0 : i64
  %s = velkir.make_shape() : <(8, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(8, 16)>, <(16, 1)> -> <<(8, 16)>, <(16, 1)>>
  %p = velkir.make_pointer %a : <ub, f16>
  %u = velkir.make_memref %p, %l : <ub, f16>, <<(8, 16)>, <(16, 1)>> -> !ub
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u, %x partition(%t : !part part_id %i) l2_cache_ctl %c : !ub, !gm
  return
}
