//===- LayoutArithmeticPatterns.h - layout math lowering -----*- C++ -*-===//
//
// The rewrites that turn layout-algebra operations whose values are only
// partly known at compile time into 64-bit integer arithmetic on extents
// read with `velkir.extract_dim`: `velkir.idx2crd` into divisions and
// remainders by row-major strides, `velkir.ceil_div` into (x + t - 1) / t
// leaf by leaf. Used by `velkir-simplify-layout` after its static folds.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_LAYOUTARITHMETICPATTERNS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_LAYOUTARITHMETICPATTERNS_H

#include "mlir/IR/PatternMatch.h"

namespace mlir {
namespace velkir {

/// Adds `LowerDynamicIdx2Crd` and `LowerCeilDivOp`, benefit 1, in this
/// order.
void populateLayoutArithmeticPatterns(RewritePatternSet &patterns);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_LAYOUTARITHMETICPATTERNS_H
