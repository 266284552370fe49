//===- IntegerRangeHelpers.cpp - ranges only the layout side knows -------===//
//
// Sound answers with less knowledge, until the view layout resolver derives
// extracted dimensions and guarded ranges: an extracted dimension has no
// range, and the guarded range ignores the guards.
//
//===----------------------------------------------------------------------===//

#include "transforms/layout/IntegerRangeHelpers.h"

using namespace mlir;
using namespace mlir::velkir;

IntegerRange mlir::velkir::computeExtractDimRange(Value value) {
  (void)value;
  return IntegerRange::none();
}

IntegerRange mlir::velkir::computeGuardedRange(Value value, Operation *point) {
  (void)point;
  return computeIntegerRange(value, 0, nullptr);
}
