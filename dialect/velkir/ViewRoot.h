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

#include <optional>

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

/// The view root's tensor type (`getViewRootTensorType`), or the value's own
/// tensor type where it has none.
TensorType getViewRootOrOwnTensorType(Value value);

/// The axis of the view root (as found by `getViewRootTensorType`) that axis
/// `axis` of `value` reads: the same axis, except where the walk passes a
/// `velkir.permute_view`, which maps it through its `dims`. None where the
/// walk finds no root, a permutation does not name the axis, or a
/// `velkir.reinterpret_view` changes the logical strides (its axes are not
/// its operand's).
std::optional<uint64_t> getViewRootAxis(Value value, uint64_t axis);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_DIALECT_VELKIR_VIEWROOT_H
