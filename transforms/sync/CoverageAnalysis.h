//===- CoverageAnalysis.h - Buffer synchronization coverage -----*- C++ -*-===//
//
// `verifyBufferSyncCoverage` is the one judge of the Buffer synchronization
// of a function: every caller (the verification pass, the automatic
// synchronization and its optimizations, the identifier allocation passes,
// the lowering) treats a false answer as its own failure, the diagnostics
// having been emitted already.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEANALYSIS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEANALYSIS_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"

namespace mlir {
namespace velkir {

/// Whether the Buffer synchronization of `function` (a `func.func`) is
/// proven. True at once for a function without `velkir.buffer.auto_sync`
/// (nothing is verified) and for a marked declaration without a body (there
/// is nothing to verify). A marked function with a body is refused (see
/// AutoSyncRefusal.h): false with an error on the function. When
/// `failedResource` is given it is set to null on entry; it names the
/// resource whose pairwise proof failed.
bool verifyBufferSyncCoverage(Operation *function,
                              Value *failedResource = nullptr);

/// Whether `op` carries `velkir.buffer.auto_sync` (any value), as an
/// inherent attribute or a discardable one.
bool hasBufferAutoSync(Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEANALYSIS_H
