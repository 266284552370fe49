//===- AutoSyncRefusal.cpp - refusal of steps not built yet --------------===//

#include "transforms/sync/AutoSyncRefusal.h"

#include "mlir/IR/Diagnostics.h"

using namespace mlir;

LogicalResult mlir::velkir::refuseAutoSyncedFunction(Operation *function,
                                                     StringRef missingStep) {
  // The error is reported when the temporary diagnostic is destroyed at the end of this statement,
  // so it is emitted before the failure returns.
  function->emitError() << missingStep
                        << " is not implemented yet; this function cannot "
                           "pass this step";
  return failure();
}
