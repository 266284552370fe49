//===- ViewExpr.h - symbolic index expressions over SSA values --*- C++ -*-===//
//
// A view expression is a small, immutable integer expression over SSA
// values: the view layout resolver describes every offset, stride, extent,
// origin and residual offset of a tensor view as one, and the lowering builds
// further ones (bounds, rounded extents, address terms) before its index
// materializer turns them into `arith` operations.
//
// Expressions fold while they are built: whatever is static becomes a
// constant at construction time, so a static layout materializes as constants
// only. Folding looks at the two immediate operands and nothing else (no
// reassociation, no rule for equal operands).
//
// Nodes are shared through reference-counted handles (`ViewExprRef`, atomic
// counts); copying a handle never copies a node. Identity is the node's
// address and there is no hashing, so a consumer that caches per expression
// keys its cache by the node's address; `sameViewExpr` compares two trees
// structurally.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWEXPR_H
#define TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWEXPR_H

#include "mlir/IR/Value.h"
#include "llvm/ADT/IntrusiveRefCntPtr.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// The kinds of nodes. The numbering is fixed: consumers switch on it.
enum class ViewExprKind : int32_t {
  /// The signed 64-bit `constant`.
  Constant = 0,
  /// The SSA integer or index value `value`, used as an index.
  Value = 1,
  /// lhs + rhs, wrapping (`arith.addi`).
  Add = 2,
  /// lhs - rhs, wrapping (`arith.subi`).
  Sub = 3,
  /// lhs * rhs, wrapping (`arith.muli`).
  Mul = 4,
  /// lhs * rhs: an index times a stride in an offset sum; behaves exactly
  /// like `Mul` under a kind of its own.
  StrideMul = 5,
  /// Unsigned quotient (`arith.divui`).
  DivU = 6,
  /// Unsigned remainder (`arith.remui`).
  RemU = 7,
  /// Unsigned minimum (`arith.minui`).
  MinU = 8,
  /// 1 when lhs > rhs unsigned, else 0.
  CmpUgt = 9,
  /// 1 when lhs <= rhs unsigned, else 0.
  CmpUle = 10,
  /// 1 when lhs == rhs, else 0.
  CmpEq = 11,
  /// 1 when both conditions are non-zero, else 0.
  And = 12,
  /// lhs when `condition` is non-zero, else rhs.
  Select = 13,
  /// The run-time extent leaf `axis` of the layout of the tensor `value`.
  RootExtent = 14,
  /// The run-time stride leaf `axis` of the layout of the tensor `value`.
  RootStride = 15,
};

class ViewExpr;

/// A shared handle to an immutable node; empty means "no expression".
using ViewExprRef = llvm::IntrusiveRefCntPtr<ViewExpr>;

class ViewExpr : public llvm::ThreadSafeRefCountedBase<ViewExpr> {
public:
  ViewExprKind getKind() const { return kind; }
  /// The value of a `Constant` node; 0 otherwise.
  int64_t getConstant() const { return constantValue; }
  /// The SSA value of a `Value`, `RootExtent` or `RootStride` node.
  mlir::Value getValue() const { return value; }
  /// The axis of a `RootExtent` or `RootStride` node; -1 otherwise.
  int64_t getAxis() const { return axis; }
  /// First operand; the true branch of a `Select`.
  const ViewExprRef &getLhs() const { return lhs; }
  /// Second operand; the false branch of a `Select`.
  const ViewExprRef &getRhs() const { return rhs; }
  /// The condition of a `Select`; empty otherwise.
  const ViewExprRef &getCondition() const { return condition; }

  bool isConstant() const { return kind == ViewExprKind::Constant; }

  /// True when `expr` is a non-empty `Constant` node.
  static bool isConstant(const ViewExprRef &expr) {
    return expr && expr->isConstant();
  }
  /// True when `expr` is the constant `c`.
  static bool isConstantValue(const ViewExprRef &expr, int64_t c) {
    return isConstant(expr) && expr->getConstant() == c;
  }

  /// A new `Constant` node.
  static ViewExprRef constant(int64_t c);

  /// The constant an integer value holds through casts (when it fits a
  /// signed 64-bit number, read with the sign of its own width), else a new
  /// `Value` node for it.
  static ViewExprRef fromValue(mlir::Value value);

  /// The builder of the two-operand kinds `Add` to `And`, folding constants
  /// (see ViewExpr.cpp for the exact rules). Any other kind gives an empty
  /// handle.
  static ViewExprRef makeBinary(ViewExprKind kind, ViewExprRef lhs,
                                ViewExprRef rhs);
  static ViewExprRef makeAdd(ViewExprRef lhs, ViewExprRef rhs);
  static ViewExprRef makeSub(ViewExprRef lhs, ViewExprRef rhs);
  static ViewExprRef makeMul(ViewExprRef lhs, ViewExprRef rhs);
  static ViewExprRef makeDivU(ViewExprRef lhs, ViewExprRef rhs);
  static ViewExprRef makeMinU(ViewExprRef lhs, ViewExprRef rhs);
  static ViewExprRef makeCmpUgt(ViewExprRef lhs, ViewExprRef rhs);
  static ViewExprRef makeCmpEq(ViewExprRef lhs, ViewExprRef rhs);

  /// A constant condition picks a branch (the branch itself); two constant
  /// branches of one value give a new constant; otherwise a `Select` node.
  static ViewExprRef makeSelect(ViewExprRef condition, ViewExprRef whenTrue,
                                ViewExprRef whenFalse);

  /// New `RootExtent` / `RootStride` nodes; never folded.
  static ViewExprRef rootExtent(mlir::Value value, int64_t axis);
  static ViewExprRef rootStride(mlir::Value value, int64_t axis);

  /// The element offset of the byte offset `byteOffset` for elements of
  /// `elementBytes` bytes: `DivU`(byteOffset, elementBytes), exactly. Empty
  /// for an empty offset, an element size of 0 or less, and a constant
  /// offset that is not a whole number of elements (callers report that as
  /// a misaligned offset).
  static ViewExprRef byteOffsetToElements(ViewExprRef byteOffset,
                                          int64_t elementBytes);

private:
  explicit ViewExpr(ViewExprKind kind) : kind(kind) {}

  /// A new node of `kind` over the given operands, without folding.
  static ViewExprRef makeNode(ViewExprKind kind, ViewExprRef lhs,
                              ViewExprRef rhs, ViewExprRef condition = nullptr);

  ViewExprKind kind;
  int64_t constantValue = 0;
  mlir::Value value;
  int64_t axis = -1;
  ViewExprRef lhs;
  ViewExprRef rhs;
  ViewExprRef condition;
};

/// Structural equality: both empty, or nodes of one kind with equal
/// constants, values and axes and structurally equal operands. Each pair of
/// nodes is compared once per call, so shared subtrees cost linear time.
bool sameViewExpr(const ViewExprRef &lhs, const ViewExprRef &rhs);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_LAYOUT_VIEWEXPR_H
