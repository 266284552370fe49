// RUN: not velkir-opt %s --convert-velkir-to-orv --mlir-print-ir-after-failure 2>&1 | FileCheck %s

// A kernel with GM-to-UB copies sets the copy pad value once, first in its
// entry block; the copies themselves are not lowered yet and survive as
// data operations.

!gm = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>

// CHECK:       error: VELKIR data op survived convert-velkir-to-orv
// CHECK:       error: VELKIR data op survived convert-velkir-to-orv
// CHECK-LABEL: func.func @pads
// CHECK-NEXT:    %[[ZERO:.*]] = arith.constant 0 : i32
// CHECK-NEXT:    orvvec.set_copy_pad_val %[[ZERO]]
// CHECK-NOT:     orvvec.set_copy_pad_val
// CHECK:         velkir.dma_gm2ub
// CHECK:         velkir.dma_gm2ub
func.func @pads(%u: !ub, %g: !gm, %c: i32) attributes {velkir.device} {
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
  velkir.dma_gm2ub %u, %g l2_cache_ctl %c : !ub, !gm
  return
}
