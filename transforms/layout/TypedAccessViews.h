//===- TypedAccessViews.h - views of typed buffers and channels -*- C++ -*-===//
//
// The procedures that give every access of one typed root a view of the
// shape that access really touches. Each walks the root's accesses in
// program order (the post-order of the function), keeps what the last write
// put into the root, and re-points the access to a tail view of that shape
// (`viewForAccess`): the typed buffer procedure for allocations, the channel
// procedure for channel slots and merged tensors, which also follows
// explicit tile-slice reads, copy split plans and loop-carried writes.
//
// Both read the shapes the access-shape rule table recorded for the writers
// and the root scan index built after the matmul tail views. Errors are
// reported on the access, raise the state's `failed` flag and end the
// procedure for the root; nothing is rolled back.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_TYPEDACCESSVIEWS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_TYPEDACCESSVIEWS_H

#include "transforms/layout/LayoutInferenceState.h"

#include "mlir/IR/Dominance.h"

namespace mlir {
namespace velkir {

struct RootScanIndex;

/// Gives the direct accesses of the typed buffer `root` (declared leaves
/// `declared`) their views.
void inferTypedBufferAccessViews(LayoutInferenceState &state,
                                 const RootScanIndex &index,
                                 DominanceInfo &dominance, Value root,
                                 ArrayRef<int64_t> declared);

/// Gives the accesses of the channel slot or merged tensor `root`, direct or
/// through the views the channel procedure follows, their views.
void inferChannelAccessViews(LayoutInferenceState &state,
                             const RootScanIndex &index,
                             DominanceInfo &dominance, Value root,
                             ArrayRef<int64_t> declared);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_TYPEDACCESSVIEWS_H
