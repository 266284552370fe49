//===- CopyTraversal.cpp - copy traversals and symbolic index proofs ------===//

#include "conversion/velkir_to_orv/dma/CopyTraversal.h"

#include "conversion/velkir_to_orv/IndexExprMaterializer.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Support/MathExtras.h"

#include <cstdlib>
#include <limits>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// SymbolicIndexProver
//===----------------------------------------------------------------------===//

// The affine folding computes on plain int64 coefficients; every expression
// keeps its coefficients and constant below this bound (a value that would
// exceed it becomes a symbol), so that a sum or difference of two of them
// never overflows.
static constexpr int64_t kMaxCoefficientBound = int64_t(1) << 61;
// Deeper chains are symbols: the conversion recurses.
static constexpr unsigned kMaxConversionDepth = 64;

/// The bit width of an integer or index type (index counts as 64); 0 for
/// anything else.
static unsigned getIndexLikeWidth(Type type) {
  if (type.isIndex())
    return 64;
  if (auto integer = dyn_cast<IntegerType>(type))
    return integer.getWidth();
  return 0;
}

// The first request for a value takes the next free position and later requests find it again, so
// symbols are numbered densely from 0 and `numSymbols` is also the count that `simplify` must
// pass. Two different values get two symbols, which is why `x*y` and a separately built `y*x` are
// not proved equal.
SymbolicIndexProver::Converted SymbolicIndexProver::symbolFor(Value value) {
  auto [it, inserted] = symbols.try_emplace(value, numSymbols);
  if (inserted)
    ++numSymbols;
  return {getAffineSymbolExpr(it->second, context), 1};
}

// Needed before a divisibility or constant test, because terms may cancel only once flattened:
// `(s0 + 8*s1) - s0` shows its factor 8 after it has become `8*s1`. Build the argument before the
// call reads `numSymbols`, so that each symbol in it is counted.
AffineExpr SymbolicIndexProver::simplify(AffineExpr expr) {
  return simplifyAffineExpr(expr, /*numDims=*/0, numSymbols);
}

SymbolicIndexProver::Converted SymbolicIndexProver::convert(Value value,
                                                            unsigned depth) {
  if (auto it = memo.find(value); it != memo.end())
    return it->second;
  // Each early return inside the lambda yields the result for this one value, so the single store
  // after it memoizes every outcome, including the fallback to a symbol.
  auto computed = [&]() -> Converted {
    if (std::optional<int64_t> c = getConstantIntThroughCasts(value)) {
      // The bound is at least 1 even for the constant 0, so it stays usable as a positive
      // magnitude in the sums and products further up.
      if (*c >= -kMaxCoefficientBound && *c <= kMaxCoefficientBound)
        return {getAffineConstantExpr(*c, context),
                std::max<int64_t>(std::abs(*c), 1)};
      return symbolFor(value);
    }
    // A block argument has no defining operation and is therefore a leaf.
    Operation *def = value.getDefiningOp();
    if (!def || depth >= kMaxConversionDepth)
      return symbolFor(value);
    if (isa<AssumePositiveOp>(def) && def->getNumOperands() == 1)
      return convert(def->getOperand(0), depth + 1);
    if (isa<arith::AddIOp, arith::SubIOp>(def)) {
      Converted lhs = convert(def->getOperand(0), depth + 1);
      Converted rhs = convert(def->getOperand(1), depth + 1);
      // Adding the bounds covers the worst case of like terms joining: `3*s0` (bound 3) plus 5
      // (bound 5) gives bound 8. Each bound is at most 2^61, so this sum itself cannot overflow
      // before it is compared.
      if (lhs.bound + rhs.bound > kMaxCoefficientBound)
        return symbolFor(value);
      AffineExpr expr =
          isa<arith::AddIOp>(def) ? lhs.expr + rhs.expr : lhs.expr - rhs.expr;
      return {expr, lhs.bound + rhs.bound};
    }
    if (isa<arith::MulIOp>(def)) {
      Value lhs = def->getOperand(0), rhs = def->getOperand(1);
      // The constant may stand on either side, the right one being tried first. A product of two
      // non-constants is not affine and becomes one symbol.
      std::optional<int64_t> c = getConstantIntThroughCasts(rhs);
      Value other = lhs;
      if (!c) {
        c = getConstantIntThroughCasts(lhs);
        other = rhs;
      }
      if (!c || *c < -kMaxCoefficientBound || *c > kMaxCoefficientBound)
        return symbolFor(value);
      Converted factor = convert(other, depth + 1);
      // A scale of at least 1 keeps the division in the next check defined when the constant is 0.
      int64_t scale = std::max<int64_t>(std::abs(*c), 1);
      // Dividing the limit avoids forming a product that might overflow. For `(s0 + 3) * 4` the
      // factor's bound is 4 and the scale 4, so the result carries bound 16, which covers its
      // terms 4 and 12.
      if (factor.bound > kMaxCoefficientBound / scale)
        return symbolFor(value);
      return {factor.expr * *c, factor.bound * scale};
    }
    if (isa<arith::DivUIOp>(def)) {
      std::optional<int64_t> c = getConstantIntThroughCasts(def->getOperand(1));
      if (!c || *c <= 0)
        return symbolFor(value);
      Converted dividend = convert(def->getOperand(0), depth + 1);
      AffineExpr simplified = simplify(dividend.expr);
      // Only a division without remainder is opened up: `(8*s0 + 16) / 8` becomes `s0 + 2`, while
      // `(8*s0 + 4) / 8` stays a symbol. The dividend's bound is kept, since dividing by a
      // positive constant does not enlarge a coefficient.
      if (!simplified.isMultipleOf(*c))
        return symbolFor(value);
      return {simplified.floorDiv(*c), dividend.bound};
    }
    if (isa<arith::IndexCastOp>(def)) {
      // Only widening (or same-width) casts keep the value.
      unsigned from = getIndexLikeWidth(def->getOperand(0).getType());
      unsigned to = getIndexLikeWidth(value.getType());
      // A width of 0 marks a type that is neither integer nor index, such as a vector. A cast from
      // i32 to index passes (32 to 64); one from index to i32 may drop bits and falls through to a
      // symbol.
      if (from != 0 && from <= 64 && to >= from)
        return convert(def->getOperand(0), depth + 1);
    }
    return symbolFor(value);
  }();
  // Stored through a fresh lookup, because the recursive conversions above may have grown the map
  // and invalidated an earlier iterator. A value first met at the depth limit stays a symbol for
  // the life of this prover.
  memo[value] = computed;
  return computed;
}

AffineExpr SymbolicIndexProver::toAffine(Value value) {
  return convert(value, 0).expr;
}

// Equality is proved by cancellation, so differently written forms match: `x*4 + 8` and `(x +
// 2)*4` leave the constant 0. False means not proved, and callers must not read it as different. A
// null on either side is false, even for two nulls.
bool SymbolicIndexProver::areProvablyEqual(Value a, Value b) {
  if (!a || !b)
    return false;
  if (a == b)
    return true;
  AffineExpr difference = simplify(toAffine(a) - toAffine(b));
  auto constant = dyn_cast<AffineConstantExpr>(difference);
  return constant && constant.getValue() == 0;
}

// Asks whether every term carries the factor: `8*s0 + 16` is a multiple of 8 but is not proved one
// of 16, since `s0` may be odd. A `k` of zero or less is refused rather than divided by.
bool SymbolicIndexProver::isProvablyMultipleOf(Value value, int64_t k) {
  if (!value || k <= 0)
    return false;
  if (k == 1)
    return true;
  return simplify(toAffine(value)).isMultipleOf(k);
}

// Finds constants that no single operation spells out, for example `(x + 1) - x` for `c` = 1.
bool SymbolicIndexProver::isProvablyConstant(Value value, int64_t c) {
  if (!value)
    return false;
  auto constant = dyn_cast<AffineConstantExpr>(simplify(toAffine(value)));
  return constant && constant.getValue() == c;
}

//===----------------------------------------------------------------------===//
// Index arithmetic with folding
//===----------------------------------------------------------------------===//

Value mlir::velkir::createOrFoldAdd(Value lhs, Value rhs, Location loc,
                                    OpBuilder &builder) {
  // Folding matters beyond tidiness: a result that folds to a constant can be read back as one by
  // the static checks in the callers.
  return builder.createOrFold<arith::AddIOp>(loc, lhs, rhs);
}

Value mlir::velkir::createOrFoldSub(Value lhs, Value rhs, Location loc,
                                    OpBuilder &builder) {
  return builder.createOrFold<arith::SubIOp>(loc, lhs, rhs);
}

Value mlir::velkir::createOrFoldMul(Value lhs, Value rhs, Location loc,
                                    OpBuilder &builder) {
  return builder.createOrFold<arith::MulIOp>(loc, lhs, rhs);
}

Value mlir::velkir::createOrFoldProduct(Value initial, ArrayRef<Value> factors,
                                        Location loc, OpBuilder &builder) {
  // With no factors `initial` itself comes back. A leading constant 1 does not hinder later
  // proofs, because the prover reads `1*x` as `x`.
  Value product = initial;
  for (Value factor : factors)
    product = createOrFoldMul(product, factor, loc, builder);
  return product;
}

//===----------------------------------------------------------------------===//
// Traversals
//===----------------------------------------------------------------------===//

TensorTraversal mlir::velkir::resolveTensorTraversal(
    ViewLayoutResolver &resolver, Value tensor, bool wantStrides, Location loc,
    OpBuilder &builder) {
  // `valid` starts false, so each early return below hands back an unusable traversal, possibly
  // with some leaves already filled in. Test `valid` before reading anything else.
  TensorTraversal traversal;
  unsigned n = getLogicalLeafCount(tensor);
  ResolveRequest request;
  request.extentAxes.resize(n);
  request.extentAxes.set();
  if (wantStrides) {
    request.strideAxes.resize(n);
    request.strideAxes.set();
  }
  ResolvedView resolved = resolver.resolvePhysicalLayout(tensor, request);
  if (!resolved.valid)
    return traversal;
  IndexExprMaterializer materializer(loc, builder);
  Value one = builder.create<arith::ConstantIndexOp>(loc, 1);
  int64_t staticProduct = 1;
  bool allStatic = true;
  for (unsigned i = 0; i < n; ++i) {
    Value extent = materializer.materializeIndexExpr(resolved.extents.lookup(i));
    // Without requested strides each leaf gets the constant 1 as a placeholder, which keeps both
    // lists the same length but says nothing about the real layout.
    Value stride =
        wantStrides
            ? materializer.materializeIndexExpr(resolved.strides.lookup(i))
            : one;
    if (!extent || !stride)
      return traversal;
    std::optional<int64_t> constant = getConstantIntThroughCasts(extent);
    if (constant && *constant < 0)
      return traversal;
    if (!constant) {
      allStatic = false;
    } else if (allStatic && *constant > 0) {
      // The test divides first so that the multiplication below cannot overflow: with a product of
      // 2^62 and an extent of 4, max / 4 is below 2^62 and the traversal is refused. Zero extents
      // are kept out by the condition above, as they cannot be a divisor.
      if (std::numeric_limits<int64_t>::max() / *constant < staticProduct)
        return traversal;
      staticProduct *= *constant;
    }
    traversal.extents.push_back(extent);
    traversal.strides.push_back(stride);
  }
  traversal.logicalSize =
      createOrFoldProduct(one, traversal.extents, loc, builder);
  traversal.valid = true;
  return traversal;
}

bool mlir::velkir::classifyBurstTraversal(SymbolicIndexProver &prover,
                                          TensorTraversal &traversal,
                                          Value size, Location loc,
                                          OpBuilder &builder) {
  Value one = builder.create<arith::ConstantIndexOp>(loc, 1);
  // The walk goes from the innermost leaf outwards and keeps `covered` = `burstLen` * `count`.
  // Extents 2, 3, 8 with strides 48, 16, 1 and size 48: leaf 8 makes the burst 8, leaf 3 opens
  // pitch 16 with count 3, and leaf 2 has stride 48 = 16*3, so count becomes 6 and 48 elements are
  // covered.
  Value burstLen = one, count = one, covered = one, pitch;
  bool contiguous = true;
  std::optional<int64_t> staticSize = getConstantIntThroughCasts(size);
  for (size_t i = traversal.extents.size(); i-- > 0;) {
    std::optional<int64_t> staticCovered = getConstantIntThroughCasts(covered);
    // Once the requested elements are covered the outer leaves are not stepped, so their strides
    // must not cause a refusal.
    if (prover.areProvablyEqual(covered, size) ||
        (staticCovered && staticSize && *staticSize <= *staticCovered))
      break;
    Value extent = traversal.extents[i];
    Value stride = traversal.strides[i];
    // The stride of a unit extent is never applied, so any value is acceptable there.
    if (prover.isProvablyConstant(extent, 1))
      continue;
    std::optional<int64_t> staticStride = getConstantIntThroughCasts(stride);
    if (staticStride && *staticStride < 0)
      return false;
    if (contiguous) {
      // A leaf extends the burst only if its stride equals the elements gathered so far. The first
      // one that does not opens the repeated level, and from then on the burst length is fixed.
      if (prover.areProvablyEqual(stride, burstLen)) {
        burstLen = createOrFoldMul(burstLen, extent, loc, builder);
      } else {
        contiguous = false;
        pitch = stride;
        count = extent;
      }
    } else {
      // A further leaf keeps the sequence regular only if it starts exactly where the next burst
      // would have come: pitch times the bursts counted so far.
      Value expected = createOrFoldMul(pitch, count, loc, builder);
      if (!prover.areProvablyEqual(stride, expected))
        return false;
      count = createOrFoldMul(count, extent, loc, builder);
    }
    covered = createOrFoldMul(burstLen, count, loc, builder);
  }
  std::optional<int64_t> staticBurst = getConstantIntThroughCasts(burstLen);
  // `pitch` is still null if no leaf opened a repeated level, so the single-burst case uses the
  // size as its pitch. The burst fields are written only from here on; a refusal leaves the
  // traversal as it was.
  if (contiguous || prover.areProvablyEqual(burstLen, size) ||
      (staticBurst && staticSize && *staticSize <= *staticBurst)) {
    traversal.singleBurst = true;
    traversal.burstLength = size;
    traversal.burstPitch = size;
  } else {
    traversal.singleBurst = false;
    traversal.burstLength = burstLen;
    traversal.burstPitch = pitch;
  }
  traversal.logicalSize = size;
  return true;
}

//===----------------------------------------------------------------------===//
// Products and quotients
//===----------------------------------------------------------------------===//

void mlir::velkir::collectProductFactors(Value value,
                                         SmallVectorImpl<Value> &factors) {
  // A product met again (a shared subterm) is kept as one factor: the list
  // still multiplies to the value, and the walk stays linear.
  llvm::SmallPtrSet<Operation *, 8> expanded;
  // The right operand is pushed first so that the left one is popped first: `(a*b)*c` yields a, b,
  // c.
  SmallVector<Value, 8> stack{value};
  while (!stack.empty()) {
    Value current = stack.pop_back_val();
    Operation *def = current ? current.getDefiningOp() : nullptr;
    // With `x = a*b`, the product `x*x` yields a, b, x: the second visit to `x` is not opened
    // again and is recorded whole.
    if (def && isa<arith::MulIOp>(def) && expanded.insert(def).second) {
      stack.push_back(def->getOperand(1));
      stack.push_back(def->getOperand(0));
      continue;
    }
    // Casts are opened under the prover's rule: integer or index on both sides, no narrowing, at
    // most 64 bits. A factor may therefore have a type other than that of the original value.
    if (def && isa<arith::IndexCastOp>(def) &&
        getIndexLikeWidth(current.getType()) <= 64 &&
        getIndexLikeWidth(current.getType()) >=
            getIndexLikeWidth(def->getOperand(0).getType()) &&
        getIndexLikeWidth(def->getOperand(0).getType()) != 0 &&
        expanded.insert(def).second) {
      stack.push_back(def->getOperand(0));
      continue;
    }
    factors.push_back(current);
  }
}

/// Multiplies the constant factors of `factors` into `product`, removing
/// them from the list; false for a negative factor or an int64 overflow.
static bool takeConstantFactors(SmallVectorImpl<Value> &factors,
                                int64_t &product) {
  // For the factors 4, x, 2 the product becomes 8 and the list x. On failure the list is untouched
  // but `product` holds a partial result, so callers must drop it.
  product = 1;
  SmallVector<Value, 8> rest;
  for (Value factor : factors) {
    std::optional<int64_t> c = getConstantIntThroughCasts(factor);
    if (!c) {
      rest.push_back(factor);
      continue;
    }
    if (*c < 0 || llvm::MulOverflow(product, *c, product))
      return false;
  }
  factors.assign(rest.begin(), rest.end());
  return true;
}

// Looks only through products and casts: `x*4*y*2` gives 8, a value without constant factors gives
// 1, and `x*4 + 8` also gives 1 because the sum is a single factor.
std::optional<int64_t> mlir::velkir::getConstantFactorProduct(Value value) {
  SmallVector<Value, 8> factors;
  collectProductFactors(value, factors);
  int64_t product;
  if (!takeConstantFactors(factors, product))
    return std::nullopt;
  return product;
}

std::optional<Value> mlir::velkir::exactQuotient(SymbolicIndexProver &prover,
                                                 Value dividend, Value divisor,
                                                 Location loc,
                                                 OpBuilder &builder) {
  if (!dividend || !divisor)
    return std::nullopt;
  // Catches equal sums, which the factor matching below would see as one opaque factor each and
  // could not split.
  if (prover.areProvablyEqual(dividend, divisor))
    return builder.create<arith::ConstantIndexOp>(loc, 1).getResult();
  SmallVector<Value, 8> dividendFactors, divisorFactors;
  collectProductFactors(dividend, dividendFactors);
  collectProductFactors(divisor, divisorFactors);
  int64_t staticDividend, staticDivisor;
  if (!takeConstantFactors(dividendFactors, staticDividend) ||
      !takeConstantFactors(divisorFactors, staticDivisor))
    return std::nullopt;
  // Traced on `12*n*m` over `4*n`: 12 is divisible by 4, `n` is matched and removed, and the
  // result is `3*m`.
  if (staticDivisor == 0 || staticDividend % staticDivisor != 0)
    return std::nullopt;
  for (Value factor : divisorFactors) {
    auto match = llvm::find_if(dividendFactors, [&](Value candidate) {
      return prover.areProvablyEqual(candidate, factor);
    });
    if (match == dividendFactors.end())
      return std::nullopt;
    // Each divisor factor uses up one dividend factor, so `n*n / n` leaves `n`, and `n / (n*n)`
    // fails for lack of a second match.
    dividendFactors.erase(match);
  }
  // A unit static quotient is left out of the product.
  int64_t staticQuotient = staticDividend / staticDivisor;
  Value result;
  if (staticQuotient != 1 || dividendFactors.empty())
    result = builder.create<arith::ConstantIndexOp>(loc, staticQuotient);
  for (Value factor : dividendFactors) {
    Value index = factor;
    // The factors were collected through casts, so one may be an i32; it is brought to index so
    // that all operands of the product share a type.
    if (!index.getType().isIndex())
      index = builder.create<arith::IndexCastOp>(loc, builder.getIndexType(),
                                                 factor);
    result = result ? createOrFoldMul(result, index, loc, builder) : index;
  }
  return result;
}

// Comparing with the first value is enough, as equality is transitive. An empty list holds
// trivially, but a list with a null in it does not.
bool mlir::velkir::allProvablyEqual(SymbolicIndexProver &prover,
                                    ArrayRef<Value> values) {
  if (values.empty())
    return true;
  return llvm::all_of(values, [&](Value value) {
    return prover.areProvablyEqual(values.front(), value);
  });
}
