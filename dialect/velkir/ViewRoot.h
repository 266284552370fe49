//===- ViewRoot.h - the root tensor of a chain of views ---------*- C++ -*-===//
//
// Copies, register loads and the layout passes ask which tensor a view
// ultimately reads: the chain of view operations is walked back to the value
// that is not itself a view of the same element type.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_VIEWROOT_H
#define TOLVERNDSL_DIALECT_VELKIR_VIEWROOT_H

#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Value.h"

namespace mlir {
namespace velkir {

/// Follows `value` back through `velkir.permute_view`, `velkir.tile_slice`,
/// `velkir.local_slice` (operand 0 each) and through a `velkir.reinterpret_view`
/// that keeps its operand's element type, and returns the tensor type of the
/// first value not defined by one of these (the element tensor of a channel),
/// or null. A chain that comes back to a value it has already passed (only
/// possible in IR that has not been checked for dominance yet) answers null.
/// Never emits a diagnostic.
TensorType getViewRootTensorType(Value value);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VIEWROOT_H
