//===- IndexExprMaterializer.h - view expressions as arith ops --*- C++ -*-===//
//
// The view layout resolver describes offsets, extents and strides as shared
// view expressions; a lowering pattern needs them as SSA values at its
// insertion point. `IndexExprMaterializer` builds the `arith` operations of
// an expression tree, once per node (a shared subtree is built once), either
// as index values or evaluated on 64-bit integers. A materializer lives for
// one view of one rewrite; two materializers build two sets of operations.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_INDEXEXPRMATERIALIZER_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_INDEXEXPRMATERIALIZER_H

#include "transforms/layout/ViewExpr.h"

#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"

#include <optional>

namespace mlir {
namespace velkir {

/// `value` as an index (an `arith.index_cast` unless it already is one);
/// null for a value that is neither an integer nor an index.
Value castToIndex(Value value, Location loc, OpBuilder &builder);

class IndexExprMaterializer {
public:
  IndexExprMaterializer(Location loc, OpBuilder &builder)
      : loc(loc), builder(&builder) {}

  /// The index (or i1, for conditions) value of `expr`; null for an empty
  /// handle or a node that cannot be built.
  Value materializeIndexExpr(const ViewExprRef &expr);
  /// The same evaluated on 64-bit integers (i64, or i1 for conditions).
  Value materializeIndexExprNode(const ViewExprRef &expr);

  /// Leaf `leaf` of the logical shape (or stride) of the Tensor `tensor` as
  /// an i64 `velkir.extract_dim`; the extracted layout, shape and stride are
  /// shared per Tensor, every call builds a new `velkir.extract_dim`.
  Value extractLayoutLeaf(Value tensor, int64_t leaf, bool stride);

private:
  Value buildIndex(const ViewExpr &node);
  Value buildWide(const ViewExpr &node);
  /// The node kinds both evaluations build alike: one `arith` operation
  /// for `kind` over the two operands of `node`, evaluated by `evaluate`
  /// (the second operand first), or a selection between them on a condition
  /// of the index evaluation; null when an operand fails or the operand
  /// types differ. None for the other kinds.
  std::optional<Value>
  buildSharedArithmetic(ViewExprKind kind, const ViewExpr &node,
                        Value (IndexExprMaterializer::*evaluate)(
                            const ViewExprRef &));
  /// Looks `expr` up in `cache`; on a miss builds it with `build` and
  /// remembers the result (and keeps the node alive).
  Value materializeCached(llvm::DenseMap<const ViewExpr *, Value> &cache,
                          const ViewExprRef &expr,
                          Value (IndexExprMaterializer::*build)(
                              const ViewExpr &));
  /// Materializes the operands of `expr` (and theirs) before `expr`, from a
  /// loop, in the order the builds would recurse into them (the second
  /// operand, the first, then a selection's condition), so that building
  /// `expr` finds each operand cached: an expression as deep as a long
  /// chain of views nests no calls.
  void materializeOperandsFirst(const ViewExprRef &expr, bool wide);

  Location loc;
  OpBuilder *builder;
  // The caches are keyed by node identity; `cachedNodes` keeps every cached
  // node alive so that its address is not reused by a later node.
  SmallVector<ViewExprRef, 16> cachedNodes;
  llvm::DenseMap<const ViewExpr *, Value> indexCache;
  llvm::DenseMap<const ViewExpr *, Value> wideCache;
  llvm::DenseMap<Value, Value> layoutCache;
  llvm::DenseMap<Value, Value> shapeCache;
  llvm::DenseMap<Value, Value> strideCache;
};

/// A conservative proof that `expr` is a multiple of `k`: false for k <= 0
/// or no expression, true for k = 1; constants by their value; sums,
/// differences and selections when both operands are; products when either
/// factor is; every other node is not proved.
bool isViewExprMultipleOf(const ViewExprRef &expr, int64_t k);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_INDEXEXPRMATERIALIZER_H
