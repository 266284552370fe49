//===- CopyTraversal.h - copy traversals and symbolic index proofs -*- C++ -*-===//
//
// The copies that must become exactly one DMA instruction (the multi-source
// and the broadcast copies) ask the same questions of their operands: which
// elements does a view walk, do they form one regular sequence of equal
// bursts, are two index values provably equal, is one a multiple of a block,
// what is the exact quotient of two products. The answers are built here.
//
// `SymbolicIndexProver` turns index values into affine expressions over
// symbols (one symbol per value it cannot see through) and asks MLIR's
// affine simplification; a proof that cannot be made is a negative answer.
// A prover, like a traversal, lives for one match of one pattern.
//
// The zero-length guard of a transfer is `buildTransferPositivityGuard` and
// `emitGuarded` (DmaGeometry.h); the divisibility test on view expressions is
// `isViewExprMultipleOf` (IndexExprMaterializer.h).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_CONVERSION_VELKIRTOORV_COPYTRAVERSAL_H
#define TOLVERNDSL_CONVERSION_VELKIRTOORV_COPYTRAVERSAL_H

#include "transforms/layout/ViewLayoutResolver.h"

#include "mlir/IR/AffineExpr.h"
#include "mlir/IR/Builders.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

//===----------------------------------------------------------------------===//
// Symbolic proofs
//===----------------------------------------------------------------------===//

/// Proves equality and divisibility of index values through affine
/// expressions: constants, `velkir.assume_positive`, `arith.addi`/`subi`,
/// products by a constant, exact `arith.divui` by a constant and integer
/// casts of at most 64 bits are seen through; every other value is a
/// symbol. Each value is converted once; its expression is memoized.
class SymbolicIndexProver {
public:
  explicit SymbolicIndexProver(MLIRContext *context) : context(context) {}

  /// The affine expression of `value`.
  AffineExpr toAffine(Value value);
  /// a - b simplifies to the constant 0.
  bool areProvablyEqual(Value a, Value b);
  /// The simplified expression of `value` is a multiple of `k` (> 0).
  bool isProvablyMultipleOf(Value value, int64_t k);
  /// The simplified expression of `value` is the constant `c`.
  bool isProvablyConstant(Value value, int64_t c);

private:
  /// The expression of `value` and a bound on the magnitude of its
  /// coefficients and constant (kept small enough that the affine folding
  /// never overflows).
  struct Converted {
    AffineExpr expr;
    int64_t bound;
  };
  Converted convert(Value value, unsigned depth);
  Converted symbolFor(Value value);
  AffineExpr simplify(AffineExpr expr);

  MLIRContext *context;
  llvm::DenseMap<Value, Converted> memo;
  llvm::DenseMap<Value, unsigned> symbols;
  unsigned numSymbols = 0;
};

//===----------------------------------------------------------------------===//
// Traversals
//===----------------------------------------------------------------------===//

/// The element walk of one Tensor view, outermost leaf first.
struct TensorTraversal {
  SmallVector<Value, 6> extents;
  /// One per leaf; the index constant 1 when strides were not requested.
  SmallVector<Value, 6> strides;
  /// The product of the extents.
  Value logicalSize;
  /// Elements of one contiguous burst (set by classification).
  Value burstLength;
  /// Elements from one burst's start to the next's (set by classification).
  Value burstPitch;
  /// The whole payload is one contiguous burst.
  bool singleBurst = true;
  /// The view could be resolved.
  bool valid = false;
};

/// Resolves the extents (and, when `wantStrides`, the strides) of every
/// logical leaf of `tensor` with `resolver` and materializes them at the
/// builder's insertion point. Invalid when a leaf cannot be resolved or
/// materialized, an extent is a negative constant or the constant extents'
/// product overflows int64.
TensorTraversal resolveTensorTraversal(ViewLayoutResolver &resolver,
                                       Value tensor, bool wantStrides,
                                       Location loc, OpBuilder &builder);

/// Whether the first `size` elements of `traversal` form one regular
/// sequence of equal bursts; fills the burst fields and sets `logicalSize`
/// to `size`. False when a leaf breaks the regular pitch or has a negative
/// constant stride before the size is covered.
bool classifyBurstTraversal(SymbolicIndexProver &prover,
                            TensorTraversal &traversal, Value size,
                            Location loc, OpBuilder &builder);

//===----------------------------------------------------------------------===//
// Products and quotients
//===----------------------------------------------------------------------===//

/// Appends the multiplicative factors of `value`: through `arith.muli` (both
/// operands) and integer casts that fit 64 bits; anything else is one factor.
void collectProductFactors(Value value, SmallVectorImpl<Value> &factors);

/// The product of the constant factors of `value`; none when a constant
/// factor is negative or the product overflows int64.
std::optional<int64_t> getConstantFactorProduct(Value value);

/// dividend / divisor when the divisor's factors divide the dividend's
/// (constants numerically, the others by provable equality); none otherwise.
std::optional<Value> exactQuotient(SymbolicIndexProver &prover, Value dividend,
                                   Value divisor, Location loc,
                                   OpBuilder &builder);

/// Every value is provably equal to the first.
bool allProvablyEqual(SymbolicIndexProver &prover, ArrayRef<Value> values);

//===----------------------------------------------------------------------===//
// Index arithmetic with folding
//===----------------------------------------------------------------------===//

Value createOrFoldAdd(Value lhs, Value rhs, Location loc, OpBuilder &builder);
Value createOrFoldSub(Value lhs, Value rhs, Location loc, OpBuilder &builder);
Value createOrFoldMul(Value lhs, Value rhs, Location loc, OpBuilder &builder);
/// `initial` times every value of `factors`, left to right.
Value createOrFoldProduct(Value initial, ArrayRef<Value> factors, Location loc,
                          OpBuilder &builder);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_CONVERSION_VELKIRTOORV_COPYTRAVERSAL_H
