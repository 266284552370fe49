//===- DmaPatterns.cpp - GM, UB and L1 DMA patterns -----------------------===//
//
// The GM<->UB copies are lowered here; the GM->L1 copy belongs to the cube
// set. The debug printing and tensor dump operations and the UB->L1 copy
// have no pattern yet: they survive the kernel driver and the pass's
// survivor checks report them.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/DmaPatterns.h"
#include "conversion/velkir_to_orv/Patterns.h"

void mlir::velkir::populateDmaPatterns(RewritePatternSet &patterns,
                                       KernelLoweringState &state) {
  patterns.add<LowerDmaGm2Ub>(patterns.getContext(), &state);
  patterns.add<LowerDmaUb2Gm>(patterns.getContext(), &state);
}
