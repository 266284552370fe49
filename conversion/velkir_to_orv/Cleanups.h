//===- Cleanups.h - per-function clean-ups around the lowering --*- C++ -*-===//
//
// Direct IR clean-ups the pass runs outside the pattern driver: buffer
// identifiers read back from the `velkir.make_buf` that set them, selections
// between one Tensor and itself, and the closing of vector-function regions
// after the kernels are lowered.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_CLEANUPS_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_CLEANUPS_H

#include "mlir/IR/Operation.h"
#include "mlir/Support/LogicalResult.h"

namespace mlir {
namespace velkir {

/// Replaces every `velkir.extract_buf_id` that reads, directly or through
/// views, the identifier of a `velkir.make_buf` by that identifier (looking
/// through identifiers that are themselves extracted) and erases it. Always
/// true.
bool forwardExtractedBufferIds(Operation *function);

/// Replaces every used Tensor `arith.select` whose two arms are one value by
/// that value and erases it; a select without uses stays.
void foldIdenticalArmTensorSelects(Operation *function);

/// Closes an `orvvec.vf` or `orvsimt.vf` region: scalar constants that
/// reach the body are cloned into it, every other outer value it uses
/// becomes an operand with a matching entry-block argument. Never fails.
LogicalResult closeVfRegion(Operation *vf);

/// Closes every `orvvec.vf` and `orvsimt.vf` region under `root`, as the
/// lowering does once the kernels are lowered.
LogicalResult closeVfRegions(Operation *root);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_CLEANUPS_H
