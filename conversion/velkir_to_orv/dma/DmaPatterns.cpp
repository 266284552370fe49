//===- DmaPatterns.cpp - GM, UB and L1 DMA patterns -----------------------===//
//
// The GM<->UB copies, the debug printing and tensor dump operations and the
// UB->L1 copy, registered in this order; the GM->L1 copy belongs to the
// cube set.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/dma/DmaPatterns.h"
#include "conversion/velkir_to_orv/Patterns.h"

void mlir::velkir::populateDmaPatterns(RewritePatternSet &patterns,
                                       KernelLoweringState &state) {
  patterns.add<LowerDmaGm2Ub>(patterns.getContext(), &state);
  patterns.add<LowerDmaUb2Gm>(patterns.getContext(), &state);
  patterns.add<LowerDebugPrint>(patterns.getContext(), &state);
  patterns.add<LowerDumpTensor>(patterns.getContext(), &state);
  patterns.add<LowerDebugPrintScalar>(patterns.getContext(), &state);
  patterns.add<LowerDmaUb2L1>(patterns.getContext(), &state);
}
