//===- VfGroups.h - VF scopes and groups of the layout inference -*- C++ -*-===//
//
// Which VF scope and group an operation belongs to, as the layout inference
// and its rules ask while they walk a function.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_VFGROUPS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_VFGROUPS_H

#include "transforms/layout/LayoutInferenceState.h"

#include "mlir/IR/Operation.h"

#include <optional>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// VF scopes and groups
//===----------------------------------------------------------------------===//

/// Whether `op` carries a `velkir.vf_mode` of "simd" or "simt".
bool hasVectorModeAttr(Operation *op);
/// The `velkir.vf_scope_begin` whose scope holds `op` (looking back in each
/// enclosing block, a `velkir.vf_scope_end` closing the search in that
/// block, up to the nearest operation isolated from above), or null.
Operation *enclosingVfScope(LayoutInferenceState &state, Operation *op);
/// Whether `op` runs inside a SIMD or SIMT VF (an open scope of that mode,
/// or a `velkir.vf_mode` of "simd" or "simt" on it or an ancestor).
bool isInVf(LayoutInferenceState &state, Operation *op);
/// The VF group `op` belongs to, if any.
std::optional<int64_t> vfGroupOf(LayoutInferenceState &state, Operation *op);
/// Records `op` as its group's first operation unless one is recorded.
void recordVfGroup(LayoutInferenceState &state, Operation *op);
/// The first operation of `op`'s VF group, or `op` itself.
Operation *vfGroupAnchor(LayoutInferenceState &state, Operation *op);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_VFGROUPS_H
