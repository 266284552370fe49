//===- DmaPatterns.cpp - GM, UB and L1 DMA patterns -----------------------===//
//
// The GM<->UB copies and the formatted GM->L1 copies are lowered here. The
// debug printing and tensor dump operations, the UB->L1 copy and the GM->L1
// copies that move data unchanged have no pattern yet: they survive the
// kernel driver and the pass's survivor checks report them.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/DmaPatterns.h"
#include "conversion/velkir_to_orv/Patterns.h"

void mlir::velkir::populateDmaPatterns(RewritePatternSet &patterns,
                                       KernelLoweringState &state) {
  patterns.add<LowerDmaGm2Ub>(patterns.getContext(), &state);
  patterns.add<LowerDmaUb2Gm>(patterns.getContext(), &state);
  patterns.add<LowerDmaGm2L1>(patterns.getContext(), &state);
}
