//===- UbCopyExpansion.h - UB copies as raw-register loop nests -*- C++ -*-===//
//
// The pieces `velkir-lower-ub-copy` builds a UB-to-UB copy from: the static
// view of a tensor's flat logical layout, the loop nest that walks the
// tensors one vector register at a time (one flat run for packed tensors of
// the same dimension order, else row by row along a common unit-stride
// axis), the aligned element offset of each operand inside that nest, and
// the clean-up that removes everything built for a copy that could not be
// expanded.
//
// Every operation the helpers build is appended to the caller's list of
// generated operations, so that `eraseGeneratedOps` can undo a half-built
// expansion.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_KERNEL_UBCOPYEXPANSION_H
#define TOLVERNDSL_TRANSFORMS_KERNEL_UBCOPYEXPANSION_H

#include "dialect/velkir/LayoutUtils.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <optional>

namespace mlir {
namespace velkir {

/// The loop nest built for one copy and what the operand offsets need.
struct ElementwiseLoopNest {
  /// The outer `scf.for` (over rows, or a single iteration).
  Operation *outerLoop = nullptr;
  /// The inner induction value: the element position within the row or run.
  Value innerIndex;
  /// The tail mask of the current inner iteration.
  Value mask;
  /// The reference tensor's static extents.
  LeafVector shape;
  /// The reference tensor's packed dimension order (empty when not packed).
  SmallVector<unsigned, 6> packedOrder;
  /// Every dimension except the vector axis, ascending.
  SmallVector<unsigned, 6> outerDims;
  /// Per dimension, its index value (row case only).
  SmallVector<Value, 6> indices;
  /// Element offset already built for a tensor value.
  llvm::DenseMap<Value, Value> offsetCache;
  /// The dimension the vector registers walk along.
  unsigned axis = 0;
  /// Whether the tensors are copied as one flat run.
  bool packed = false;
};

/// One entry per dimension of a flat logical layout (a negative entry is
/// dynamic); empty when the tensor's layout is not flat or has no dimension.
LeafVector getStaticLogicalShape(Value tensor);
LeafVector getStaticLogicalStrides(Value tensor);

/// The dimensions of extent other than 1 sorted by ascending stride, when
/// their strides are the running products of the extents before them (the
/// tensor is dense); nothing otherwise.
std::optional<SmallVector<unsigned, 6>>
getPackedDimOrder(ArrayRef<int64_t> shape, ArrayRef<int64_t> strides);

/// Builds the loop nest copying `operands` (all shaped like `reference`) and
/// leaves the builder inside the inner loop, before its yield. Nothing (after
/// a diagnostic at `loc` where a rule is broken) when the tensors cannot be
/// walked together.
std::optional<ElementwiseLoopNest>
expandElementwiseUbCopy(OpBuilder &builder, Location loc,
                        SmallVectorImpl<Operation *> &generated,
                        Value reference, unsigned vectorLength,
                        ArrayRef<Value> operands, unsigned elementBits);

/// The element offset of `tensor` at the nest's current position (an index
/// value), built at the builder's point; failure when the tensor cannot be
/// accessed aligned there.
FailureOr<Value> expandAlignedUbAccess(OpBuilder &builder, Location loc,
                                       SmallVectorImpl<Operation *> &generated,
                                       ElementwiseLoopNest &nest, Value tensor);

/// The extent (else the stride) of dimension `dim` of `tensor` as an i64
/// value: a constant when static, else read from the tensor's layout.
/// Failure when `dim` is beyond the rank.
FailureOr<Value> materializeLayoutDim(OpBuilder &builder, Location loc,
                                      SmallVectorImpl<Operation *> &generated,
                                      Value tensor, unsigned dim, bool extent);

/// Erases the listed operations (one nested in a listed operation goes with
/// it) after dropping every use of their results, and clears the list.
void eraseGeneratedOps(SmallVectorImpl<Operation *> &generated);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_KERNEL_UBCOPYEXPANSION_H
