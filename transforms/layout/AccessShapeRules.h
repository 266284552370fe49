//===- AccessShapeRules.h - what writes of typed roots write -*- C++ -*-===//
//
// The single place where the layout inference decides which actual shape an
// operation writes into a typed root. One pre-order visit of the function
// classifies how each operation touches the typed roots and gives every
// write the shape of the first matching rule: VF and store writes keep the
// shape reaching them, raw cube loads and convolution movers write their
// destination's access shape, in-place updates keep the reaching shape,
// copies follow their form (assembled and partitioned parts, block-mapped
// loads, L1 to UB, everything else from the source) adjusted by the copy
// shape rules, and a matmul writes (M, N) of its operands. The results go
// to the state's `writerAccessShapes`, `writerSourceShapes` and
// `matmulTailRequests`, which the access-view procedures read.
//
// The first error ends the visit: it is reported on the writer and raises
// the state's `failed` flag; what was recorded so far stays.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_ACCESSSHAPERULES_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_ACCESSSHAPERULES_H

#include "transforms/layout/LayoutInferenceState.h"

#include "mlir/IR/Operation.h"

namespace mlir {
namespace velkir {

class MatmulMAxisScanner;

/// Runs the rule table over `function` for the roots in `typedRootOps`.
/// `scanner` answers the matmul M and N axes from the fills before each
/// matmul.
LogicalResult applyAccessShapeRules(LayoutInferenceState &state,
                                    MatmulMAxisScanner &scanner,
                                    Operation *function);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_ACCESSSHAPERULES_H
