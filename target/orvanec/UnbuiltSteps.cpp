//===- UnbuiltSteps.cpp - emitter steps this build does not provide -------===//
//
// Each step the module driver calls but that is not part of this build
// fails loudly: one error on the function concerned, and false, so the
// translation never reports success for text it did not write.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/OrvaneCEmitter.h"

using namespace mlir;
using namespace mlir::orvanec;

bool OrvaneCEmitter::emitMixKernel(func::FuncOp aicKernel,
                                   func::FuncOp aivKernel) {
  (void)aivKernel;
  return reportUnavailable(aicKernel, "mixed kernel groups");
}
