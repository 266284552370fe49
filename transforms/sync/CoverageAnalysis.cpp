//===- CoverageAnalysis.cpp - Buffer synchronization coverage ------------===//
//
// The gate of the coverage analysis. A function without
// `velkir.buffer.auto_sync` passes unverified; a marked declaration has no
// body whose accesses could conflict and passes as well. The proof itself
// (lock pairing, access collection, cross-core verification, pairwise
// proofs and the same-PIPE plan check) is not built yet, so a marked
// function with a body is refused.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/CoverageAnalysis.h"

#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/AutoSyncRefusal.h"

using namespace mlir;

bool mlir::velkir::hasBufferAutoSync(Operation *op) {
  return op && op->getAttr(attr::kBufferAutoSync) != nullptr;
}

bool mlir::velkir::verifyBufferSyncCoverage(Operation *function,
                                            Value *failedResource) {
  if (failedResource)
    *failedResource = Value();
  if (!hasBufferAutoSync(function))
    return true;
  // A declaration has no entry block to walk and no access to order.
  if (function->getNumRegions() == 0 || function->getRegion(0).empty())
    return true;
  (void)refuseAutoSyncedFunction(
      function, "the Buffer synchronization coverage proof of "
                "velkir.buffer.auto_sync functions");
  return false;
}
