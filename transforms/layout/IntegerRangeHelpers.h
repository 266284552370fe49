//===- IntegerRangeHelpers.h - ranges only the layout side knows -*- C++
//-*-===//
//
// Two questions of the integer proofs need knowledge of tensor views:
//   - the range of a `velkir.extract_dim` result (one leaf of a tensor's
//     run-time shape), which the view layout resolver derives from the view
//     chain of the tensor;
//   - the range of a value at a program point, refined by the i1 conditions
//     of the `scf.if` branches around that point.
// `computeIntegerRange` calls the first for every `velkir.extract_dim`
// value, `isLoopProvablyEntered` the second for the bounds of an `scf.for`.
//
// Until the view layout resolver provides them, both answer soundly with
// less knowledge: an extracted dimension has no range, and the guarded
// range is the structural range with the guards ignored.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_INTEGERRANGEHELPERS_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_INTEGERRANGEHELPERS_H

#include "transforms/sync/IntegerRanges.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"

namespace mlir {
namespace velkir {

/// The range of the dimension a `velkir.extract_dim` result extracts; no
/// range for re-entrant or too deeply nested requests on this thread.
IntegerRange computeExtractDimRange(Value value);

/// The range of `value` where `point` executes, refined by the conditions of
/// the `scf.if` branches that enclose `point`; no range when no interval is
/// known.
IntegerRange computeGuardedRange(Value value, Operation *point);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_INTEGERRANGEHELPERS_H
