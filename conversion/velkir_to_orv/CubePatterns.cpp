//===- CubePatterns.cpp - cube patterns ===//
//
// No pattern of this set is built yet: the operations it lowers survive the
// kernel driver and are reported by the pass's survivor checks.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/Patterns.h"

void mlir::velkir::populateCubePatterns(RewritePatternSet &patterns,
                                        KernelLoweringState &state) {}
