// RUN: velkir-opt %s --convert-velkir-to-orv | FileCheck %s

// A kernel with GM-to-UB copies sets the copy pad value once, in its entry
// block before the copies, which lower to burst copies.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK-LABEL: func.func @pads
// CHECK-DAG:     %[[ZERO:.*]] = arith.constant 0 : i32
// CHECK:         orvvec.set_copy_pad_val %[[ZERO]]
// CHECK-NOT:     orvvec.set_copy_pad_val
// CHECK:         orvvec.copy_gm2ub
// CHECK-NOT:     orvvec.set_copy_pad_val
// CHECK:         orvvec.copy_gm2ub
// CHECK-NOT:     orvvec.set_copy_pad_val
// CHECK-NOT:     velkir.dma_gm2ub
func.func @pads(%u: !ub, %g: !gm, %c: i32) attributes {velkir.device} {
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
  return
}
