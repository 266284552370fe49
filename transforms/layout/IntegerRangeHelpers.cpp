//===- IntegerRangeHelpers.cpp - ranges only the layout side knows --------===//

#include "transforms/layout/IntegerRangeHelpers.h"

#include "transforms/layout/ViewLayoutResolver.h"
#include "transforms/sync/proofs/IntegerEquality.h"

#include "dialect/velkir/LayoutUtils.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/DenseMap.h"

#include <algorithm>
#include <limits>
#include <optional>

using namespace mlir;
using namespace mlir::velkir;

using int128 = __int128;

static constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
static constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Interval ends are combined in 128 bits and pass through this check before they are narrowed, so
// a result that leaves 64 bits is seen instead of wrapping.
static bool fitsInt64(int128 v) { return v >= kInt64Min && v <= kInt64Max; }

/// The signed range of an integer (width 1 to 64) or index type.
static std::optional<std::pair<int128, int128>> getTypeRange(Type type) {
  unsigned width = getIntegerOrIndexWidth(type);
  if (width == 0 || width > 64)
    return std::nullopt;
  // Width 8 gives half = 128 and the range [-128, 127]; width 1 gives [-1, 0], so a true i1 reads
  // as -1 here. The shift is done in 128 bits because width 64 needs the value 2^63.
  int128 half = int128(1) << (width - 1);
  return std::make_pair(-half, half - 1);
}

/// [lo, hi] when it is not empty and lies in the range of `type`.
static IntegerRange fitToType(int128 lo, int128 hi, Type type) {
  if (lo > hi)
    return IntegerRange::none();
  return fitRangeToValueWidth(lo, hi, type);
}

//===----------------------------------------------------------------------===//
// LinearBound
//===----------------------------------------------------------------------===//

LinearBound LinearBound::ofConstant(int64_t c) {
  // A bound describes a value twice: as the interval [lo, hi], and as constant + the sum of
  // coefficient * term + a residue in [residueLo, residueHi]. For a constant the second form is
  // exact, so the residue fields are left alone; 7 gives constant = lo = hi = 7.
  LinearBound b;
  b.constant = c;
  b.lo = b.hi = c;
  b.valid = true;
  return b;
}

// For a value with a known interval but no known linear form: there are no terms, and the whole
// uncertainty goes into the residue. The nonzero residue is also what stops DivU from treating the
// form as exactly divisible.
LinearBound LinearBound::rangeOnly(int64_t lo, int64_t hi) {
  LinearBound b;
  b.lo = b.residueLo = lo;
  b.hi = b.residueHi = hi;
  b.valid = true;
  return b;
}

LinearBound LinearBound::fixedFlag(int64_t flag) { return ofConstant(flag); }

LinearBound LinearBound::unknownFlag() { return rangeOnly(0, 1); }

namespace {

/// Checked signed 128-bit arithmetic: false on overflow.
bool add128(int128 a, int128 b, int128 &out) {
  // The builtin returns true on overflow, hence the negation. It stores the wrapped result in
  // `out` even then, so callers have to drop the value when this returns false.
  return !__builtin_add_overflow(a, b, &out);
}
bool mul128(int128 a, int128 b, int128 &out) {
  return !__builtin_mul_overflow(a, b, &out);
}

/// Evaluates bounds for one top-level query, with the memos that keep it
/// linear in the IR.
class BoundEvaluator {
public:
  // The range context is built on the same engine, so the range queries started from rangeOf and
  // the term merging in mergeTerms work with one engine.
  explicit BoundEvaluator(IntegerEqualityEngine &engine)
      : engine(engine), context(&engine) {}

  LinearBound ofExpr(const ViewExprRef &expr, unsigned depth);
  LinearBound ofValue(Value value, unsigned depth);

private:
  LinearBound computeExpr(const ViewExprRef &expr, unsigned depth);
  LinearBound computeValue(Value value, unsigned depth);
  IntegerRange rangeOf(Value value);
  /// Adds `scale` * each term of `from` into `into`, merging provably equal
  /// values; false on overflow.
  bool mergeTerms(LinearBound &into, const LinearBound &from, int128 scale);

  IntegerEqualityEngine &engine;
  IntegerRangeContext context;
  /// Keyed by node address; the handle keeps the node alive so that the
  /// address is never reused within the query.
  llvm::DenseMap<std::pair<const ViewExpr *, unsigned>,
                 std::pair<ViewExprRef, LinearBound>>
      exprMemo;
  // The depth is part of the key because a deep visit may have given up at the depth limit, and
  // that answer must not serve a shallower visit. rangeMemo needs no depth: rangeOf starts each
  // range walk at depth 0.
  llvm::DenseMap<std::pair<Value, unsigned>, LinearBound> valueMemo;
  llvm::DenseMap<Value, IntegerRange> rangeMemo;
};

} // namespace

// Works in place and stops at the first overflow, which leaves `into` partly updated; callers then
// return an invalid bound. Terms that cancel stay in the list with coefficient 0.
bool BoundEvaluator::mergeTerms(LinearBound &into, const LinearBound &from,
                                int128 scale) {
  for (const auto &[value, coefficient] : from.terms) {
    int128 scaled;
    if (!mul128(coefficient, scale, scaled))
      return false;
    // A plain copy, because a lambda cannot capture a structured binding before C++20.
    Value term = value;
    auto *it = llvm::find_if(into.terms, [&](const auto &existing) {
      return engine.areEqual(existing.first, term, 0);
    });
    if (it == into.terms.end()) {
      into.terms.push_back({value, scaled});
      continue;
    }
    if (!add128(it->second, scaled, it->second))
      return false;
  }
  return true;
}

LinearBound BoundEvaluator::ofExpr(const ViewExprRef &expr, unsigned depth) {
  // A null expression yields an invalid bound, so callers such as computeExtractDimRange can pass
  // on a failed extent lookup unchecked. The depth limit ends the mutual recursion between
  // expressions and values.
  if (!expr || depth >= 65)
    return LinearBound::invalid();
  auto key = std::make_pair(expr.get(), depth);
  if (auto it = exprMemo.find(key); it != exprMemo.end())
    return it->second.second;
  LinearBound bound = computeExpr(expr, depth);
  // Indexed afresh after the computation: the recursion inserts into the same map and may rehash
  // it, so an iterator taken before would be stale.
  exprMemo[key] = {expr, bound};
  return bound;
}

LinearBound BoundEvaluator::computeExpr(const ViewExprRef &expr,
                                        unsigned depth) {
  // The kinds without two operands to evaluate are settled first, together with those that get no
  // bound at all; everything past this switch reads both lhs and rhs.
  switch (expr->getKind()) {
  case ViewExprKind::Constant:
    return LinearBound::ofConstant(expr->getConstant());
  case ViewExprKind::Value:
    return ofValue(expr->getValue(), depth + 1);
  case ViewExprKind::RemU:
  case ViewExprKind::RootExtent:
  case ViewExprKind::RootStride:
    return LinearBound::invalid();
  default:
    break;
  }

  // Both operands must have a bound for all remaining kinds. This holds for Select too, whose arms
  // are the two operands: an arm without a bound makes the result invalid even if the condition
  // would pick the other one.
  LinearBound a = ofExpr(expr->getLhs(), depth + 1);
  if (!a.valid)
    return a;
  LinearBound b = ofExpr(expr->getRhs(), depth + 1);
  if (!b.valid)
    return b;

  switch (expr->getKind()) {
  case ViewExprKind::Add:
  case ViewExprKind::Sub: {
    bool sub = expr->getKind() == ViewExprKind::Sub;
    // Subtraction pairs opposite ends: a in [2, 5] minus b in [1, 3] lies in [2 - 3, 5 - 1] = [-1,
    // 4]. The residues follow the same rule.
    int128 lo = sub ? int128(a.lo) - b.hi : int128(a.lo) + b.lo;
    int128 hi = sub ? int128(a.hi) - b.lo : int128(a.hi) + b.hi;
    int128 rlo = sub ? int128(a.residueLo) - b.residueHi
                     : int128(a.residueLo) + b.residueLo;
    int128 rhi = sub ? int128(a.residueHi) - b.residueLo
                     : int128(a.residueHi) + b.residueHi;
    if (!fitsInt64(lo) || !fitsInt64(hi) || !fitsInt64(rlo) || !fitsInt64(rhi))
      return LinearBound::invalid();
    // Starting from a copy of `a` keeps its terms, and those of `b` are merged in with factor 1 or
    // -1. With x in [0, 10], (x + 4) - x ends with coefficient 0 for x and constant 4, while the
    // interval, which does not see the cancellation, is [-6, 14].
    LinearBound r = a;
    r.lo = lo;
    r.hi = hi;
    r.residueLo = rlo;
    r.residueHi = rhi;
    if (!add128(a.constant, sub ? -b.constant : b.constant, r.constant) ||
        !mergeTerms(r, b, sub ? -1 : 1))
      return LinearBound::invalid();
    return r;
  }
  case ViewExprKind::Mul:
  case ViewExprKind::StrideMul: {
    // With signs unknown, the extremes can sit at any pair of ends, so all four are tried: [-2, 3]
    // times [4, 5] gives -8, -10, 12 and 15, hence [-10, 15]. Products of 64-bit ends fit in 128
    // bits.
    int128 products[] = {int128(a.lo) * b.lo, int128(a.lo) * b.hi,
                         int128(a.hi) * b.lo, int128(a.hi) * b.hi};
    int128 lo = *std::min_element(std::begin(products), std::end(products));
    int128 hi = *std::max_element(std::begin(products), std::end(products));
    if (!fitsInt64(lo) || !fitsInt64(hi))
      return LinearBound::invalid();
    // A product of two unknowns is not linear, so its terms are given up and the interval alone
    // survives. With one constant factor the linear form is kept and scaled below.
    if (!a.isConstant() && !b.isConstant())
      return LinearBound::rangeOnly(lo, hi);
    const LinearBound &k = a.isConstant() ? a : b;
    const LinearBound &x = a.isConstant() ? b : a;
    LinearBound r;
    r.valid = true;
    r.lo = lo;
    r.hi = hi;
    if (!mul128(x.constant, k.constant, r.constant) ||
        !mergeTerms(r, x, k.constant))
      return LinearBound::invalid();
    int128 r1, r2;
    if (!mul128(x.residueLo, k.constant, r1) ||
        !mul128(x.residueHi, k.constant, r2) || !fitsInt64(r1) ||
        !fitsInt64(r2))
      return LinearBound::invalid();
    // A negative factor swaps the ends: a residue of [0, 3] times -2 gives 0 and -6, stored as
    // [-6, 0].
    r.residueLo = std::min(r1, r2);
    r.residueHi = std::max(r1, r2);
    return r;
  }
  case ViewExprKind::DivU: {
    // Ordinary signed arithmetic matches an unsigned division here because the dividend is known
    // to be non-negative and the divisor is a positive constant; without either there is no bound.
    if (a.lo < 0 || !b.isConstant() || b.constant <= 0)
      return LinearBound::invalid();
    int128 k = b.constant;
    // The form can be divided term by term when the constant and the coefficients are multiples of
    // k and there is no residue: (8x + 4) / 4 becomes 2x + 1. For 8x + 6 the rounding depends on
    // the remainder, so the interval is divided and the terms are dropped.
    bool exact = a.residueLo == 0 && a.residueHi == 0 && a.constant % k == 0 &&
                 llvm::all_of(a.terms, [&](const auto &term) {
                   return term.second % k == 0;
                 });
    if (!exact)
      return LinearBound::rangeOnly(int128(a.lo) / k, int128(a.hi) / k);
    LinearBound r = a;
    r.constant = a.constant / k;
    for (auto &term : r.terms)
      term.second /= k;
    r.lo = int128(a.lo) / k;
    r.hi = int128(a.hi) / k;
    return r;
  }
  case ViewExprKind::MinU: {
    // An unsigned minimum on signed ranges: negative numbers are the
    // largest unsigned values.
    if (a.lo < 0 && b.lo < 0)
      return LinearBound::invalid();
    if (a.lo >= 0 && b.lo >= 0)
      return LinearBound::rangeOnly(std::min(a.lo, b.lo), std::min(a.hi, b.hi));
    // From here exactly one operand is known to be non-negative; the other may be negative.
    const LinearBound &nonNegative = a.lo >= 0 ? a : b;
    const LinearBound &other = a.lo >= 0 ? b : a;
    // If the other operand is negative throughout, it is the larger one as an unsigned number, and
    // the minimum is the non-negative operand. If it straddles zero, its non-negative values can
    // pull the minimum down to 0 while its negative ones lose: [4, 9] against [-3, 6] gives [0,
    // 9].
    if (other.hi < 0)
      return LinearBound::rangeOnly(nonNegative.lo, nonNegative.hi);
    return LinearBound::rangeOnly(0, nonNegative.hi);
  }
  case ViewExprKind::CmpEq:
  case ViewExprKind::CmpUgt:
  case ViewExprKind::CmpUle: {
    // Signed ends order unsigned values correctly when both sides are non-negative. Otherwise the
    // answer is left open as [0, 1], which is still a valid bound that a Select can use.
    if (a.lo < 0 || b.lo < 0)
      return LinearBound::unknownFlag();
    if (expr->getKind() == ViewExprKind::CmpEq) {
      if (a.hi < b.lo || b.hi < a.lo)
        return LinearBound::fixedFlag(0);
      // Disjoint intervals were handled above, so two single-value intervals that get here hold
      // the same number.
      if (a.lo == a.hi && b.lo == b.hi)
        return LinearBound::fixedFlag(1);
      return LinearBound::unknownFlag();
    }
    bool ugt = expr->getKind() == ViewExprKind::CmpUgt;
    if (b.hi < a.lo)
      return LinearBound::fixedFlag(ugt ? 1 : 0);
    // Touching ends are enough: with a in [0, 4] and b in [4, 9], a > b is false even when both
    // are 4. The opposite case above needs a strict gap.
    if (a.hi <= b.lo)
      return LinearBound::fixedFlag(ugt ? 0 : 1);
    return LinearBound::unknownFlag();
  }
  case ViewExprKind::And:
    if (a.hi == 0 || b.hi == 0)
      return LinearBound::fixedFlag(0);
    // The operands count as truth values, so two intervals above zero give 1 whatever their
    // numbers are.
    if (a.lo > 0 && b.lo > 0)
      return LinearBound::fixedFlag(1);
    return LinearBound::unknownFlag();
  case ViewExprKind::Select: {
    // A decided condition returns the chosen arm's whole bound, terms included. A condition
    // without a bound is not an error; the arms are then joined as for an undecided one.
    LinearBound c = ofExpr(expr->getCondition(), depth + 1);
    if (c.valid && c.lo == c.hi)
      return c.lo != 0 ? a : b;
    int64_t lo = std::min(a.lo, b.lo), hi = std::max(a.hi, b.hi);
    // Arms with the same constant and the same terms in the same order differ in their residue
    // alone, so the linear form survives with the residues joined: [0, 1] and [3, 5] become [0,
    // 5]. The size comparison has to come first because zip_equal requires equal lengths.
    bool sameLinear =
        a.constant == b.constant && a.terms.size() == b.terms.size() &&
        llvm::all_of(llvm::zip_equal(a.terms, b.terms), [](auto pair) {
          return std::get<0>(pair) == std::get<1>(pair);
        });
    if (!sameLinear)
      return LinearBound::rangeOnly(lo, hi);
    LinearBound r = a;
    r.lo = lo;
    r.hi = hi;
    r.residueLo = std::min(a.residueLo, b.residueLo);
    r.residueHi = std::max(a.residueHi, b.residueHi);
    return r;
  }
  default:
    return LinearBound::invalid();
  }
}

// Looks in the engine's cache when it is enabled, then in this query's memo, and stores a new
// result in both places. Failed ranges are remembered as well, so a value without a range is not
// walked again.
IntegerRange BoundEvaluator::rangeOf(Value value) {
  if (engine.isRangeCacheEnabled())
    if (std::optional<IntegerRange> cached = engine.lookupCachedRange(value))
      return *cached;
  auto it = rangeMemo.find(value);
  if (it != rangeMemo.end())
    return it->second;
  IntegerRange range = computeLoopCarriedRange(value, 0, &context);
  rangeMemo[value] = range;
  if (engine.isRangeCacheEnabled())
    engine.cacheRange(value, range);
  return range;
}

LinearBound BoundEvaluator::ofValue(Value value, unsigned depth) {
  auto key = std::make_pair(value, depth);
  if (auto it = valueMemo.find(key); it != valueMemo.end())
    return it->second;
  LinearBound bound = computeValue(value, depth);
  valueMemo[key] = bound;
  return bound;
}

LinearBound BoundEvaluator::computeValue(Value value, unsigned depth) {
  if (!value)
    return LinearBound::invalid();
  // A value without a range is given up here, before its defining operation is looked at; the
  // rules below therefore refine a known range and do not replace a missing one.
  IntegerRange r = rangeOf(value);
  if (depth >= 65 || !r.valid)
    return LinearBound::invalid();
  // A single possible value becomes a plain constant instead of a term, which lets Mul keep its
  // linear form and lets DivU accept it as a divisor.
  if (r.low == r.high)
    return LinearBound::ofConstant(r.low);
  Operation *def = value.getDefiningOp();
  // Takes the bound of the operand, so the term recorded is the value before the conversion and
  // mergeTerms can combine it with other uses of that value.
  if (isa_and_nonnull<AssumePositiveOp, arith::IndexCastOp,
                      arith::IndexCastUIOp, arith::ExtSIOp, arith::ExtUIOp,
                      arith::TruncIOp>(def) &&
      def->getNumOperands() == 1)
    return ofValue(def->getOperand(0), depth + 1);
  std::optional<ViewExprKind> kind;
  if (isa_and_nonnull<arith::AddIOp>(def))
    kind = ViewExprKind::Add;
  else if (isa_and_nonnull<arith::SubIOp>(def))
    kind = ViewExprKind::Sub;
  else if (isa_and_nonnull<arith::MulIOp>(def))
    kind = ViewExprKind::Mul;
  // Rebuilds the operation as an expression so that computeExpr does the arithmetic for both
  // forms. The new node would die with this call, but exprMemo keeps a handle to it. The interval
  // comes from the operands; r served as a gate.
  if (kind)
    return ofExpr(ViewExpr::makeBinary(*kind,
                                       ViewExpr::fromValue(def->getOperand(0)),
                                       ViewExpr::fromValue(def->getOperand(1))),
                  depth + 1);
  // Anything else is an unknown of its own: one term with coefficient 1, constant 0 and the
  // interval found above.
  LinearBound b;
  b.valid = true;
  b.terms.push_back({value, 1});
  b.lo = r.low;
  b.hi = r.high;
  return b;
}

LinearBound mlir::velkir::boundOfExpr(IntegerEqualityEngine &engine,
                                      const ViewExprRef &expr, unsigned depth) {
  return BoundEvaluator(engine).ofExpr(expr, depth);
}

LinearBound mlir::velkir::boundOfValue(IntegerEqualityEngine &engine,
                                       Value value, unsigned depth) {
  return BoundEvaluator(engine).ofValue(value, depth);
}

//===----------------------------------------------------------------------===//
// Loop-carried ranges
//===----------------------------------------------------------------------===//

namespace {
/// The memo of a range walk: `get` answers each (value, depth) once, from
/// the walk's own `compute`.
template <typename Walk>
class MemoizedRangeWalk {
public:
  // There is no mark for values still being computed, so a cycle in the IR ends through the depth
  // limit in `compute`, not here. Derived walks must therefore pass a larger depth on each
  // recursive call.
  IntegerRange get(Value value, unsigned depth) {
    auto key = std::make_pair(value, depth);
    if (auto it = memo.find(key); it != memo.end())
      return it->second;
    IntegerRange range = static_cast<Walk *>(this)->compute(value, depth);
    memo[key] = range;
    return range;
  }

private:
  llvm::DenseMap<std::pair<Value, unsigned>, IntegerRange> memo;
};

class LoopCarriedRanges : public MemoizedRangeWalk<LoopCarriedRanges> {
public:
  explicit LoopCarriedRanges(IntegerRangeContext *context) : context(context) {}

private:
  // The base class calls `compute`, which is private here.
  friend class MemoizedRangeWalk<LoopCarriedRanges>;
  IntegerRange compute(Value value, unsigned depth);

  IntegerRangeContext *context;
};
} // namespace

IntegerRange LoopCarriedRanges::compute(Value value, unsigned depth) {
  if (!value || depth >= 33)
    return IntegerRange::none();
  // The general range analysis is asked first. The rules below serve the values it cannot bound:
  // loop-carried arguments, remainders, and arithmetic over either.
  IntegerRange structural = computeIntegerRange(value, 0, context);
  if (structural.valid)
    return structural;

  if (auto arg = dyn_cast<BlockArgument>(value)) {
    auto loop = dyn_cast_or_null<scf::ForOp>(arg.getOwner()->getParentOp());
    // Argument 0 of the loop body is the induction variable, so body argument n matches init
    // operand n - 1 and yield operand n - 1.
    unsigned n = arg.getArgNumber();
    if (!loop || n == 0 || arg.getOwner() != loop.getBody() ||
        n - 1 >= loop.getInitArgs().size())
      return IntegerRange::none();
    IntegerRange initial = get(loop.getInitArgs()[n - 1], depth + 1);
    if (!initial.valid)
      return IntegerRange::none();
    auto yield = dyn_cast<scf::YieldOp>(loop.getBody()->getTerminator());
    if (!yield || n - 1 >= yield.getNumOperands())
      return IntegerRange::none();
    IntegerRange step = rangeOfLoopCarriedStep(
        arg, initial, yield.getOperand(n - 1), 0, context);
    if (!step.valid)
      return IntegerRange::none();
    // The argument holds the initial value on entry and a yielded value later, so the result must
    // cover both: an initial [0, 0] and a step range of [1, 8] give [0, 8].
    return IntegerRange::get(std::min(initial.low, step.low),
                             std::max(initial.high, step.high));
  }

  Operation *def = value.getDefiningOp();
  if (auto rem = dyn_cast_or_null<arith::RemUIOp>(def)) {
    std::optional<int64_t> c = getConstantIntThroughCasts(rem.getRhs());
    // The dividend does not matter: a remainder by 16 lies in [0, 15] even if nothing is known
    // about the left side. A zero or negative constant gives no range.
    if (c && *c >= 1)
      return IntegerRange::get(0, *c - 1);
    return IntegerRange::none();
  }
  if (isa_and_nonnull<arith::AddIOp, arith::SubIOp, arith::MulIOp>(def)) {
    IntegerRange x = get(def->getOperand(0), depth + 1);
    if (!x.valid)
      return x;
    IntegerRange y = get(def->getOperand(1), depth + 1);
    if (!y.valid)
      return y;
    if (isa<arith::AddIOp>(def))
      return fitToType(int128(x.low) + y.low, int128(x.high) + y.high,
                       value.getType());
    if (isa<arith::SubIOp>(def))
      return fitToType(int128(x.low) - y.high, int128(x.high) - y.low,
                       value.getType());
    int128 p[] = {int128(x.low) * y.low, int128(x.low) * y.high,
                  int128(x.high) * y.low, int128(x.high) * y.high};
    return fitToType(*std::min_element(std::begin(p), std::end(p)),
                     *std::max_element(std::begin(p), std::end(p)),
                     value.getType());
  }
  return IntegerRange::none();
}

IntegerRange
mlir::velkir::computeLoopCarriedRange(Value value, unsigned depth,
                                      IntegerRangeContext *context) {
  return LoopCarriedRanges(context).get(value, depth);
}

//===----------------------------------------------------------------------===//
// Extract_dim extents
//===----------------------------------------------------------------------===//

ViewExprRef mlir::velkir::getExtractDimExtent(Value value) {
  // Accepts null. Each failure returns a null expression, which boundOfExpr turns into an invalid
  // bound and peelExtentAliases takes as the end of a chain.
  auto extract = value ? value.getDefiningOp<ExtractDimOp>() : ExtractDimOp();
  if (!extract || extract->getNumOperands() != 1)
    return nullptr;
  Value shape = extract.getSource();
  auto shapeType = dyn_cast<ShapeType>(shape.getType());
  if (!shapeType)
    return nullptr;
  int64_t b = extract.getIndex();
  SmallVector<int64_t> leaves;
  collectShapeLeaves(shapeType, leaves);
  if (b < 0 || b >= static_cast<int64_t>(leaves.size()))
    return nullptr;
  // A non-negative leaf is a static extent; a negative one marks a dynamic extent, whose value
  // must be traced through the operations that built the shape.
  if (leaves[b] >= 0)
    return ViewExpr::constant(leaves[b]);

  if (auto extractShape = shape.getDefiningOp<ExtractShapeOp>()) {
    Value layout = extractShape.getLayout();
    if (auto extractLayout = layout.getDefiningOp<ExtractLayoutOp>()) {
      Value tensorValue = extractLayout.getSource();
      velkir::TensorType tensor =
          getUnderlyingTensorType(tensorValue.getType());
      if (!tensor || !tensor.getPointer())
        return nullptr;
      // The shape was read off a tensor, so the view chain behind that tensor has to be resolved.
      // The request sets the one axis wanted, and failure reports are off because an unknown
      // extent is an ordinary outcome of a query, not an error in the IR.
      ViewLayoutResolver resolver(
          getElementBitWidth(tensor.getPointer().getDtype()), extract.getLoc(),
          "Buffer scalar view extent",
          /*reportFailures=*/false);
      ResolveRequest request;
      request.extentAxes.resize(leaves.size());
      request.extentAxes.set(b);
      ResolvedView view = resolver.resolvePhysicalLayout(tensorValue, request);
      if (!view.valid)
        return nullptr;
      return view.extents.lookup(b);
    }
    // extract_shape of a make_layout is the shape operand given to it, so the search continues
    // from there. Any other layout leaves `shape` unchanged, and the match below then fails.
    if (auto makeLayout = layout.getDefiningOp<MakeLayoutOp>())
      shape = makeLayout.getShape();
  }
  if (auto makeShape = shape.getDefiningOp<MakeShapeOp>()) {
    // make_shape takes operands for the dynamic leaves alone, so the position is the number of
    // dynamic leaves before b. For leaves [-1, 16, -1] and b = 2, one dynamic leaf precedes it and
    // the extent is operand 1.
    size_t n = llvm::count_if(ArrayRef<int64_t>(leaves).take_front(b),
                              [](int64_t leaf) { return leaf < 0; });
    if (n < makeShape->getNumOperands())
      return ViewExpr::fromValue(makeShape->getOperand(n));
  }
  return nullptr;
}

IntegerRange mlir::velkir::computeExtractDimRange(Value value) {
  // The values whose extent range this thread is computing: a request that
  // comes back to one of them (through the range queries of the bound)
  // gives up instead of recursing.
  static thread_local llvm::DenseSet<Value> inProgress;
  if (inProgress.size() > 32 || inProgress.contains(value))
    return IntegerRange::none();
  // The matching erase below must be reached on each path. A return added in between would leave
  // the value marked on this thread, and later queries for it would give no range.
  inProgress.insert(value);
  ViewExprRef extent = getExtractDimExtent(value);
  IntegerEqualityEngine engine;
  LinearBound bound = boundOfExpr(engine, extent, 0);
  inProgress.erase(value);
  if (!bound.valid)
    return IntegerRange::none();
  return IntegerRange::get(bound.lo, bound.hi);
}

//===----------------------------------------------------------------------===//
// Guarded ranges
//===----------------------------------------------------------------------===//

Value mlir::velkir::peelExtentAliases(Value value) {
  // Follows an extent to the value that supplied it: extract_dim of make_shape(n) becomes n, so
  // both names compare equal afterwards. A constant or computed extent ends the walk with the
  // extract_dim itself. The step limit bounds long chains.
  for (int step = 0; step < 16 && value; ++step) {
    ViewExprRef extent = getExtractDimExtent(value);
    if (!extent || extent->getKind() != ViewExprKind::Value ||
        extent->getValue() == value)
      break;
    value = extent->getValue();
  }
  return value;
}

static bool isConstantInt(Value value, int64_t c) {
  std::optional<int64_t> v = getConstantIntThroughCasts(value);
  return v && *v == c;
}

// Recognizes (x + k - 1) / k and returns x with its aliases peeled, or null if the form or the
// ranges do not fit. For k = 16 that is (x + 15) / 16. Callers that compare the result must peel
// their own value first.
Value mlir::velkir::matchCeilDivBy(GuardedRangeEvaluator evaluator, Value value,
                                   int64_t k, unsigned depth) {
  Value peeled = peelExtentAliases(value);
  Operation *div = peeled ? peeled.getDefiningOp() : nullptr;
  if (!isa_and_nonnull<arith::DivSIOp, arith::DivUIOp>(div) ||
      !isConstantInt(div->getOperand(1), k))
    return {};
  Value dividend = peelExtentAliases(div->getOperand(0));
  auto add =
      dividend ? dividend.getDefiningOp<arith::AddIOp>() : arith::AddIOp();
  Value x;
  if (!add) {
    // For k = 1 the added k - 1 is zero and may be absent, so a plain x / 1 is accepted too.
    if (k != 1)
      return {};
    x = dividend;
  } else if (isConstantInt(add.getRhs(), k - 1)) {
    x = peelExtentAliases(add.getLhs());
  } else if (isConstantInt(add.getLhs(), k - 1)) {
    x = peelExtentAliases(add.getRhs());
  } else {
    return {};
  }
  IntegerRange range = evaluator(x, depth + 1);
  // The form rounds up for non-negative x only: with x = -20 and k = 16 a signed division gives -5
  // / 16 = 0, while the rounded-up quotient is -1.
  if (!range.valid || range.low < 0)
    return {};
  Type type = peeled.getType();
  unsigned width;
  if (type.isIndex())
    width = 64;
  else if (auto integer = dyn_cast<IntegerType>(type);
           integer && integer.getWidth() >= 1 && integer.getWidth() <= 64)
    width = integer.getWidth();
  else
    return {};
  // A signed division loses one bit to the sign. For i8 and k = 16 the limit is 128, so x may
  // reach 112: 112 + 15 = 127 still fits.
  if (isa<arith::DivSIOp>(div))
    --width;
  // x + k - 1 must not overflow the (signed or unsigned) width.
  if (int128(range.high) + k <= (int128(1) << width))
    return x;
  return {};
}

void mlir::velkir::addGuardFact(GuardFacts &facts, Value value, bool polarity) {
  // Refused facts are dropped silently, which costs precision but not correctness. The cap and the
  // duplicate test below also make the closure loop in computeGuardedRange end.
  if (facts.known.size() >= GuardFacts::kMaxFacts || !value ||
      !value.getType().isInteger(1))
    return;
  if (!facts.known.insert({value, polarity ? 1u : 0u}).second)
    return;
  facts.worklist.push_back({value, polarity});
}

/// The truth of a constant, when `value` is one (at most 64 bits).
static std::optional<bool> getConstantTruth(Value value) {
  std::optional<llvm::APInt> c = matchConstantIntThroughCasts(value, 0);
  if (!c || c->getSignificantBits() > 64)
    return std::nullopt;
  return !c->isZero();
}

/// Derives the facts that follow from one fact.
static void closeFact(GuardFacts &facts, Value a, bool polarity) {
  Operation *def = a.getDefiningOp();
  if (!def)
    return;
  // A true conjunction makes both operands true. A false one does not tell which operand is false,
  // so it yields nothing; the disjunction below is the mirror case.
  if (polarity && isa<arith::AndIOp>(def)) {
    addGuardFact(facts, def->getOperand(0), true);
    addGuardFact(facts, def->getOperand(1), true);
    return;
  }
  if (!polarity && isa<arith::OrIOp>(def)) {
    addGuardFact(facts, def->getOperand(0), false);
    addGuardFact(facts, def->getOperand(1), false);
    return;
  }
  if (isa<arith::XOrIOp>(def)) {
    for (unsigned i = 0; i < 2; ++i)
      if (std::optional<bool> c = getConstantTruth(def->getOperand(i)))
        addGuardFact(facts, def->getOperand(1 - i), *c != polarity);
    return;
  }
  // scf.if results and arith.select are brought to one form, condition q with arms t and e, so the
  // rules below serve both.
  Value q, t, e;
  if (auto ifOp = dyn_cast<scf::IfOp>(def)) {
    unsigned r = cast<OpResult>(a).getResultNumber();
    if (ifOp.getElseRegion().empty())
      return;
    auto thenYield = ifOp.thenYield();
    auto elseYield = ifOp.elseYield();
    if (r >= thenYield.getNumOperands() || r >= elseYield.getNumOperands())
      return;
    q = ifOp.getCondition();
    t = thenYield.getOperand(r);
    e = elseYield.getOperand(r);
  } else if (auto select = dyn_cast<arith::SelectOp>(def)) {
    q = select.getCondition();
    t = select.getTrueValue();
    e = select.getFalseValue();
  } else {
    return;
  }
  if (std::optional<bool> chosen = getConstantTruth(q)) {
    addGuardFact(facts, *chosen ? t : e, polarity);
    return;
  }
  // A constant arm that contradicts the fact was not taken.
  if (std::optional<bool> ec = getConstantTruth(e); ec && *ec != polarity) {
    // With a constant false else arm and a result known to be true, the then arm was taken: q is
    // true, and t carries the fact on. This unfolds a short-circuit "and" written as an if; the
    // next rule does the same for a constant then arm.
    addGuardFact(facts, q, true);
    addGuardFact(facts, t, polarity);
  }
  if (std::optional<bool> tc = getConstantTruth(t); tc && *tc != polarity) {
    addGuardFact(facts, q, false);
    addGuardFact(facts, e, polarity);
  }
}

namespace {
class GuardedRanges : public MemoizedRangeWalk<GuardedRanges> {
public:
  explicit GuardedRanges(const GuardFacts &facts) : facts(facts) {}

private:
  friend class MemoizedRangeWalk<GuardedRanges>;
  IntegerRange compute(Value value, unsigned depth);
  std::optional<IntegerRange> fromFacts(Value value, int128 lo, int128 hi,
                                        int128 typeLo, int128 typeHi);

  const GuardFacts &facts;
};
} // namespace

/// The predicate that holds when `predicate` does not.
static arith::CmpIPredicate negate(arith::CmpIPredicate predicate) {
  return arith::invertPredicate(predicate);
}

// No value means that no fact bears on `value` and the search may go on; an invalid range means
// that the facts contradict each other. `value` must already be peeled, since both sides of each
// comparison are peeled before they are matched.
std::optional<IntegerRange> GuardedRanges::fromFacts(Value value, int128 lo,
                                                     int128 hi, int128 typeLo,
                                                     int128 typeHi) {
  using P = arith::CmpIPredicate;
  bool applied = false;
  for (const auto &[condition, polarity] : facts.worklist) {
    auto cmp = condition.getDefiningOp<arith::CmpIOp>();
    if (!cmp)
      continue;
    // A condition known to be false states the inverse comparison: `x < 8` known false becomes x
    // >= 8.
    P predicate = polarity ? cmp.getPredicate() : negate(cmp.getPredicate());
    Value lhs = peelExtentAliases(cmp.getLhs());
    Value rhs = peelExtentAliases(cmp.getRhs());
    // Puts `value` on the left, so 5 < x is read as x > 5 and one switch covers both spellings.
    if (rhs == value && lhs != value) {
      // Predicates the ranges below do not use are skipped there.
      predicate = swapCmpIPredicate(predicate);
      std::swap(lhs, rhs);
    }
    if (lhs != value)
      continue;
    std::optional<int64_t> c = getConstantIntThroughCasts(rhs);
    if (!c)
      continue;
    switch (predicate) {
    case P::eq:
      lo = std::max<int128>(lo, *c);
      hi = std::min<int128>(hi, *c);
      break;
    case P::slt:
      // Widened before the subtraction so that the smallest 64-bit constant does not overflow; sgt
      // does the same at the other end.
      hi = std::min<int128>(hi, int128(*c) - 1);
      break;
    case P::sle:
      hi = std::min<int128>(hi, *c);
      break;
    case P::sgt:
      lo = std::max<int128>(lo, int128(*c) + 1);
      break;
    case P::sge:
      lo = std::max<int128>(lo, *c);
      break;
    default:
      // Continues the fact loop, which also skips `applied`: unsigned comparisons and `ne`
      // contribute nothing.
      continue;
    }
    applied = true;
    // x < 3 together with x > 5 leaves lo = 6 and hi = 2, which is no range at all.
    if (lo > hi || lo < typeLo || hi > typeHi)
      return IntegerRange::none();
  }
  if (!applied)
    return std::nullopt;
  return IntegerRange::get(static_cast<int64_t>(lo), static_cast<int64_t>(hi));
}

IntegerRange GuardedRanges::compute(Value value, unsigned depth) {
  if (depth > 32 || !value)
    return IntegerRange::none();
  // Peeled before anything else so that the facts, the patterns and the arithmetic below see the
  // value that supplied the extent.
  value = peelExtentAliases(value);
  std::optional<std::pair<int128, int128>> typeRange =
      getTypeRange(value.getType());
  if (!typeRange)
    return IntegerRange::none();
  // A range found from the operations alone ends the search; the facts are consulted for values
  // that have none.
  IntegerRange structural = computeIntegerRange(value, 0, nullptr);
  if (structural.valid)
    return structural;
  if (std::optional<IntegerRange> guarded =
          fromFacts(value, typeRange->first, typeRange->second,
                    typeRange->first, typeRange->second))
    return *guarded;

  auto evaluator = [this](Value v, unsigned d) { return get(v, d); };
  Operation *def = value.getDefiningOp();
  Type type = value.getType();

  if (isa_and_nonnull<arith::DivSIOp, arith::DivUIOp>(def)) {
    std::optional<int64_t> k = getConstantIntThroughCasts(def->getOperand(1));
    if (k && *k >= 1) {
      // Division by a positive constant is handled in its rounding-up form and does not fall
      // through to the general rule. With x in [1, 33] and k = 16 the result is [16 / 16, 48 / 16]
      // = [1, 3].
      Value x = matchCeilDivBy(evaluator, value, *k, depth);
      if (!x)
        return IntegerRange::none();
      IntegerRange r = get(x, depth + 1);
      if (!r.valid)
        return r;
      return fitToType((int128(r.low) + *k - 1) / *k,
                       (int128(r.high) + *k - 1) / *k, type);
    }
  }

  if (auto sub = dyn_cast_or_null<arith::SubIOp>(def)) {
    // x - c * i inside a loop over i in [0, ceil(x / c)): at least one
    // element remains.
    Value y = peelExtentAliases(sub.getRhs());
    if (auto mul = y ? y.getDefiningOp<arith::MulIOp>() : arith::MulIOp()) {
      // The constant may be on either side of the multiplication; the other side must be the
      // induction variable, which is body argument 0.
      for (unsigned side = 0; side < 2; ++side) {
        std::optional<int64_t> c =
            getConstantIntThroughCasts(mul->getOperand(side));
        auto iv = dyn_cast<BlockArgument>(mul->getOperand(1 - side));
        if (!c || *c <= 0 || !iv || iv.getArgNumber() != 0)
          continue;
        auto loop = dyn_cast_or_null<scf::ForOp>(iv.getOwner()->getParentOp());
        if (!loop || iv.getOwner() != loop.getBody() ||
            !isConstantInt(loop.getLowerBound(), 0) ||
            !isConstantInt(loop.getStep(), 1))
          continue;
        Value x = peelExtentAliases(sub.getLhs());
        // The loop bound must be rounded up from the same x that is subtracted from. With x = 33
        // and c = 16 the bound is 3, i reaches 2, and 33 - 32 = 1 element remains.
        if (matchCeilDivBy(evaluator, loop.getUpperBound(), *c, depth) != x)
          continue;
        IntegerRange r = get(x, depth + 1);
        // c * i is at least 0 because the loop starts at 0, so x.high stays the upper limit. A
        // high of 0 would make [1, 0] empty.
        if (r.valid && r.low >= 0 && r.high > 0)
          return fitToType(1, r.high, type);
      }
    }
  }

  if (isa_and_nonnull<arith::AddIOp, arith::SubIOp, arith::MinSIOp,
                      arith::MaxSIOp, arith::DivSIOp, arith::DivUIOp>(def)) {
    IntegerRange a = get(def->getOperand(0), depth + 1);
    if (!a.valid)
      return a;
    IntegerRange b = get(def->getOperand(1), depth + 1);
    if (!b.valid)
      return b;
    if (isa<arith::AddIOp>(def))
      return fitToType(int128(a.low) + b.low, int128(a.high) + b.high, type);
    if (isa<arith::SubIOp>(def))
      return fitToType(int128(a.low) - b.high, int128(a.high) - b.low, type);
    if (isa<arith::MinSIOp>(def))
      return fitToType(std::min(a.low, b.low), std::min(a.high, b.high), type);
    if (isa<arith::MaxSIOp>(def))
      return fitToType(std::max(a.low, b.low), std::max(a.high, b.high), type);
    // The smallest quotient takes the largest divisor: [10, 20] / [2, 5] gives [2, 10]. With these
    // signs the signed and unsigned divisions agree; other signs get no range.
    if (a.low >= 0 && b.low >= 1)
      return fitToType(a.low / b.high, a.high / b.low, type);
    return IntegerRange::none();
  }
  return IntegerRange::none();
}

// Uses the facts as they are. Consequences have to be derived beforehand, as computeGuardedRange
// does with closeFact.
IntegerRange mlir::velkir::evaluateGuardedRange(const GuardFacts &facts,
                                                Value value, unsigned depth) {
  return GuardedRanges(facts).get(value, depth);
}

IntegerRange mlir::velkir::computeGuardedRange(Value value, Operation *point) {
  GuardFacts facts;
  // Climbs from `point` to the outermost operation and takes a fact from each scf.if on the way:
  // the condition is true when the path runs through the then region and false through the else
  // region. A null point yields no facts.
  for (Operation *current = point; current;) {
    Block *block = current->getBlock();
    Operation *parent = block ? block->getParentOp() : nullptr;
    if (auto ifOp = dyn_cast_or_null<scf::IfOp>(parent))
      if (ifOp.getCondition().getType().isInteger(1))
        addGuardFact(facts, ifOp.getCondition(),
                     block->getParent() == &ifOp.getThenRegion());
    current = parent;
  }
  // closeFact appends to the worklist while it is being walked, so the loop uses an index, rereads
  // the size and copies the entry; a reference or iterator could dangle after the list grows. The
  // inner `value` hides the parameter, which is the one evaluated after the loop.
  for (size_t i = 0; i < facts.worklist.size(); ++i) {
    auto [value, polarity] = facts.worklist[i];
    closeFact(facts, value, polarity);
  }
  return evaluateGuardedRange(facts, value, 0);
}
