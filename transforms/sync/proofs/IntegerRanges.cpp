//===- IntegerRanges.cpp - ranges and trip counts ------------------------===//
//
// Structural and loop-aware signed ranges, and static trip counts (the
// constants through casts are IntegerValues.cpp's). Every recursion carries
// a depth (at most 32) and every branching recursion is memoized per
// (value, depth) within one query, so a query is linear in the IR even on
// arithmetic DAGs that reuse values.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/ResidueForms.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The deepest nesting of the constant, range and step recursions.
constexpr unsigned kRangeDepthLimit = 32;

using Int128 = __int128;

// Covers both inputs with a single interval, so gaps are lost: [0,3] and [8,9] give [0,9]. An
// unknown input makes the answer unknown, because one unbounded branch leaves the merged value
// unbounded.
IntegerRange hull(IntegerRange a, IntegerRange b) {
  if (!a.valid || !b.valid)
    return IntegerRange::none();
  return IntegerRange::get(std::min(a.low, b.low), std::max(a.high, b.high));
}

/// The then- and else-yielded values of result `index` of an `scf.if`.
std::pair<Value, Value> getIfArms(scf::IfOp ifOp, unsigned index) {
  // Either value may come back null, for instance when a region has no matching yield operand.
  // Callers must test both, or pass them to a function that maps null to no range.
  return {getYieldOperand(ifOp.getThenRegion(), index),
          getYieldOperand(ifOp.getElseRegion(), index)};
}

/// The candidate ranges of a binary operation in 128-bit arithmetic.
IntegerRange rangeOfBinary(Operation *op, IntegerRange x, IntegerRange y,
                           Type type) {
  if (!x.valid || !y.valid)
    return IntegerRange::none();
  // The bounds are 64-bit, so their sums, differences and products are exact in 128 bits. Nothing
  // can wrap before `fitRangeToValueWidth` compares the true result with the width of the type.
  Int128 xl = x.low, xh = x.high, yl = y.low, yh = y.high;
  if (isa<arith::AddIOp>(op))
    return fitRangeToValueWidth(xl + yl, xh + yh, type);
  // The smallest difference pairs the low of x with the high of y: [1,5] - [2,3] gives [-2,3].
  // This treats x and y as independent; subtractions with related operands go through
  // `rangeOfDifference` instead.
  if (isa<arith::SubIOp>(op))
    return fitRangeToValueWidth(xl - yh, xh - yl, type);
  if (isa<arith::MulIOp>(op)) {
    // With mixed signs any corner may be the extreme, so all four are compared: [-2,3] * [-5,4]
    // has corners 10, -8, -15 and 12, giving [-15,12].
    Int128 products[] = {xl * yl, xl * yh, xh * yl, xh * yh};
    return fitRangeToValueWidth(*std::min_element(products, products + 4),
                                *std::max_element(products, products + 4),
                                type);
  }
  // Ranges are signed, and a negative value reads as a huge number in an unsigned comparison. The
  // signed formulas below therefore hold for the unsigned operations only when neither operand can
  // be negative.
  bool unsignedMinMax = isa<arith::MinUIOp, arith::MaxUIOp>(op);
  if (unsignedMinMax && (xl < 0 || yl < 0))
    return IntegerRange::none();
  if (isa<arith::MinSIOp, arith::MinUIOp>(op))
    return fitRangeToValueWidth(std::min(xl, yl), std::min(xh, yh), type);
  if (isa<arith::MaxSIOp, arith::MaxUIOp>(op))
    return fitRangeToValueWidth(std::max(xl, yl), std::max(xh, yh), type);
  if (isa<arith::DivSIOp, arith::DivUIOp>(op)) {
    // With a non-negative dividend and a divisor of at least 1, signed and unsigned division agree
    // and the quotient falls as the divisor grows. The low end is thus xl / yh and the high end xh
    // / yl: [7,20] / [2,5] gives [1,10].
    if (xl < 0 || yl < 1)
      return IntegerRange::none();
    return fitRangeToValueWidth(xl / yh, xh / yl, type);
  }
  return IntegerRange::none();
}

IntegerRange computeRangeUncached(Value v, unsigned depth,
                                  IntegerRangeContext &context);

// Recursive steps go through this wrapper to the memoized entry point, so an operand reached twice
// at the same depth is computed once. A null value becomes an unknown range.
IntegerRange rangeAt(Value v, unsigned depth, IntegerRangeContext &context) {
  if (!v)
    return IntegerRange::none();
  return computeIntegerRange(v, depth, &context);
}

/// Differences already computed within one subtraction, per (x, depth).
using DifferenceMemo = llvm::DenseMap<std::pair<Value, unsigned>, IntegerRange>;

/// The range of x - y given the range `rangeY` of y, refined by the shape of
/// x (x = y, x = y + q, x = min/max of terms).
IntegerRange rangeOfDifference(Value x, Value y, IntegerRange rangeY, Type type,
                               unsigned depth, IntegerRangeContext &context,
                               DifferenceMemo &memo) {
  // The key leaves out y, its range and the type because they stay fixed throughout one
  // subtraction. A memo must therefore not be reused for another subtraction.
  auto key = std::make_pair(x, depth);
  auto found = memo.find(key);
  if (found != memo.end())
    return found->second;
  IntegerRange rangeX = rangeAt(x, depth + 1, context);
  if (!rangeX.valid || !rangeY.valid)
    return IntegerRange::none();
  // The plain interval difference is the fallback answer and also the gate for refinements: if it
  // does not fit the type, the subtraction might wrap and no refinement is tried.
  IntegerRange d = fitRangeToValueWidth(Int128(rangeX.low) - rangeY.high,
                                        Int128(rangeX.high) - rangeY.low, type);
  IntegerRange result = d;
  Operation *def = x.getDefiningOp();
  if (!d.valid) {
    // No refinement of an unknown difference.
  } else if (x == y) {
    // Interval arithmetic alone forgets that both sides are the same value: for x in [0,9] it
    // would give [-9,9] instead of exactly 0.
    result = IntegerRange::get(0, 0);
  } else if (def && def->getNumOperands() == 2 && isa<arith::AddIOp>(def)) {
    Value p = def->getOperand(0), q = def->getOperand(1);
    // For x = p + q with y as one addend, the difference is the other addend, so its range
    // replaces the wider interval. With y in [0,9] and x = y + 4, the plain [-5,13] shrinks to
    // [4,4].
    Value other = p == y ? q : (q == y ? p : Value());
    if (other) {
      IntegerRange r = rangeAt(other, depth + 1, context);
      result = r.valid ? fitRangeToValueWidth(r.low, r.high, type) : r;
    }
  } else if (def && def->getNumOperands() == 2 &&
             isa<arith::MinSIOp, arith::MaxSIOp>(def)) {
    if (depth + 1 > kRangeDepthLimit) {
      result = IntegerRange::none();
    } else {
      // Uses min(a, b) - y = min(a - y, b - y), and likewise for max, so each term can cancel y by
      // itself. For min(y + 4, 10) - y with y in [0,9], the terms give [4,4] and [1,10], and the
      // result is [1,4]. With max it would be [4,10].
      IntegerRange left = rangeOfDifference(def->getOperand(0), y, rangeY, type,
                                            depth + 1, context, memo);
      IntegerRange right = rangeOfDifference(def->getOperand(1), y, rangeY,
                                             type, depth + 1, context, memo);
      if (!left.valid || !right.valid)
        result = IntegerRange::none();
      else if (isa<arith::MinSIOp>(def))
        result = IntegerRange::get(std::min(left.low, right.low),
                                   std::min(left.high, right.high));
      else
        result = IntegerRange::get(std::max(left.low, right.low),
                                   std::max(left.high, right.high));
    }
  }
  memo[key] = result;
  return result;
}

/// The range of a `velkir.get_block_idx` or `velkir.get_block_num` from the
/// launch bounds of the enclosing function.
IntegerRange rangeOfBlockQuery(Operation *op, bool isIndex,
                               IntegerRangeContext &context) {
  // The bounds belong to the enclosing function, so a query outside a `func.func`, or in one
  // without known launch bounds, has no range.
  auto function = op->getParentOfType<func::FuncOp>();
  if (!function)
    return IntegerRange::none();
  std::optional<LaunchBounds> bounds =
      getKernelLaunchBounds(function, context.getLaunchBounds());
  if (!bounds)
    return IntegerRange::none();
  // An index is below the largest possible count, while the count itself lies between both bounds:
  // a launch of 4 to 8 blocks gives index [0,7] and count [4,8].
  if (isIndex)
    return IntegerRange::get(0, bounds->maximum - 1);
  return IntegerRange::get(bounds->minimum, bounds->maximum);
}

IntegerRange rangeOfSelect(arith::SelectOp select, Type type, unsigned depth,
                           IntegerRangeContext &context) {
  if (select->getNumOperands() != 3)
    return IntegerRange::none();
  Value c = select->getOperand(0), t = select->getOperand(1),
        f = select->getOperand(2);
  // Both arms must be known even when the condition looks decisive, since the condition is used
  // only to recognize a min or max and not to choose an arm.
  IntegerRange rt = rangeAt(t, depth + 1, context);
  IntegerRange rf = rangeAt(f, depth + 1, context);
  if (!rt.valid || !rf.valid)
    return IntegerRange::none();
  // These are the ranges the select has if it turns out to be a min or a max. With arms [0,10] and
  // [4,6], the minimum is [0,6] and the maximum [4,10], both tighter than the hull [0,10].
  IntegerRange minimum =
      IntegerRange::get(std::min(rt.low, rf.low), std::min(rt.high, rf.high));
  IntegerRange maximum =
      IntegerRange::get(std::max(rt.low, rf.low), std::max(rt.high, rf.high));
  if (auto cmp = c.getDefiningOp<arith::CmpIOp>();
      cmp && cmp->getNumOperands() == 2) {
    Value l = cmp->getOperand(0), r = cmp->getOperand(1);
    // The comparison must be on the very values being selected. `l < r ? l : r` is a minimum, and
    // so is `l > r ? r : l`; crossing only one of predicate or arms gives a maximum. Equality and
    // unsigned predicates match neither case and fall through to the hull.
    bool direct = l == t && r == f;
    bool swapped = l == f && r == t;
    arith::CmpIPredicate pred = cmp.getPredicate();
    bool less =
        pred == arith::CmpIPredicate::slt || pred == arith::CmpIPredicate::sle;
    bool greater =
        pred == arith::CmpIPredicate::sgt || pred == arith::CmpIPredicate::sge;
    if ((direct && less) || (swapped && greater))
      return fitRangeToValueWidth(minimum.low, minimum.high, type);
    if ((direct && greater) || (swapped && less))
      return fitRangeToValueWidth(maximum.low, maximum.high, type);
  }
  return fitRangeToValueWidth(std::min(rt.low, rf.low),
                              std::max(rt.high, rf.high), type);
}

IntegerRange rangeOfInductionVariable(BlockArgument arg, unsigned depth,
                                      IntegerRangeContext &context) {
  auto loop = dyn_cast_or_null<scf::ForOp>(arg.getOwner()->getParentOp());
  // Argument 0 of the `scf.for` body is the induction variable. Loop-carried arguments get no
  // range here, and `computeLoopAwareIntegerRange` relies on that when it handles them itself.
  if (!loop || arg.getArgNumber() != 0 || arg.getOwner() != loop.getBody())
    return IntegerRange::none();
  IntegerRange lb = rangeAt(loop.getLowerBound(), depth + 1, context);
  IntegerRange ub = rangeAt(loop.getUpperBound(), depth + 1, context);
  IntegerRange step = rangeAt(loop.getStep(), depth + 1, context);
  if (!lb.valid || !ub.valid || !step.valid)
    return IntegerRange::none();
  // A step that may be zero or negative gives no usable bound. If even the smallest lower bound
  // reaches the largest upper bound, the body never runs and there is no interval to report.
  if (step.low <= 0 || lb.low >= ub.high)
    return IntegerRange::none();
  // The last increment must not overflow the induction variable.
  if (!fitRangeToValueWidth(lb.low, Int128(ub.high) + step.high - 1,
                            arg.getType())
           .valid)
    return IntegerRange::none();
  // The upper bound is exclusive, so the variable stays at or below ub.high - 1. Bounds 0 and 10
  // with step 4 give [0,9], although the largest value taken is 8; the step is not used to tighten
  // the end.
  return fitRangeToValueWidth(lb.low, Int128(ub.high) - 1, arg.getType());
}

IntegerRange computeRangeUncached(Value v, unsigned depth,
                                  IntegerRangeContext &context) {
  if (depth > kRangeDepthLimit)
    return IntegerRange::none();
  Type type = v.getType();
  // Constants are tried before any operation is examined, so a constant behind casts yields a
  // singleton without walking the casts below.
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(v))
    return fitRangeToValueWidth(*constant, *constant, type);

  // Block arguments have no defining operation, so they must leave here; the `isa` tests below
  // need a non-null `op`.
  if (auto arg = dyn_cast<BlockArgument>(v))
    return rangeOfInductionVariable(arg, depth, context);

  Operation *op = v.getDefiningOp();
  if (isa<ExtractDimOp>(op))
    return computeExtractDimRange(v);
  // Only the operand's range is passed on, fitted to the result type. The operation adds no bound
  // of its own here.
  if (isa<AssumePositiveOp>(op)) {
    if (op->getNumOperands() != 1)
      return IntegerRange::none();
    IntegerRange r = rangeAt(op->getOperand(0), depth + 1, context);
    return r.valid ? fitRangeToValueWidth(r.low, r.high, type) : r;
  }
  if (isa<GetBlockIdxOp>(op))
    return rangeOfBlockQuery(op, /*isIndex=*/true, context);
  if (isa<GetBlockNumOp>(op))
    return rangeOfBlockQuery(op, /*isIndex=*/false, context);
  if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
    auto [thenValue, elseValue] =
        getIfArms(ifOp, cast<OpResult>(v).getResultNumber());
    if (!thenValue || !elseValue)
      return IntegerRange::none();
    // The condition is ignored, so both arms count as reachable and both must have a known range.
    IntegerRange r = hull(rangeAt(thenValue, depth + 1, context),
                          rangeAt(elseValue, depth + 1, context));
    return r.valid ? fitRangeToValueWidth(r.low, r.high, type) : r;
  }
  if (std::optional<ResidueForm> form = matchResidueForm(v)) {
    int64_t m = form->modulus;
    if (!form->signedRemainder)
      return fitRangeToValueWidth(0, Int128(m) - 1, type);
    // A signed remainder takes the sign of its dividend, so the dividend's range decides which
    // half is possible. For modulus 8, an unknown dividend gives [-7,7], a dividend in [3,20]
    // gives [0,7], and one in [-9,0] gives [-7,0].
    IntegerRange x = rangeAt(form->dividend, depth + 1, context);
    if (!x.valid)
      return fitRangeToValueWidth(1 - Int128(m), Int128(m) - 1, type);
    Int128 low = x.low >= 0 ? 0 : 1 - Int128(m);
    Int128 high = x.high < 1 ? 0 : Int128(m) - 1;
    return fitRangeToValueWidth(low, high, type);
  }
  // Remainders that `matchResidueForm` did not accept end here without a range.
  if (isa<arith::RemUIOp, arith::RemSIOp>(op))
    return IntegerRange::none();
  if (isa<arith::ShRUIOp, arith::ShRSIOp>(op)) {
    // A shift by a constant is a quotient by a power of two, of a
    // non-negative value.
    std::optional<QuotientForm> quotient = matchQuotientForm(v);
    IntegerRange x = quotient ? rangeAt(quotient->dividend, depth + 1, context)
                              : IntegerRange::none();
    if (!x.valid || x.low < 0)
      return IntegerRange::none();
    // Dividing both ends keeps their order because the divisor is positive: [8,20] shifted right
    // by 2 becomes [2,5].
    return fitRangeToValueWidth(x.low / quotient->divisor,
                                x.high / quotient->divisor, type);
  }
  if (isa<arith::IndexCastOp, arith::IndexCastUIOp, arith::ExtSIOp,
          arith::ExtUIOp, arith::TruncIOp>(op)) {
    if (op->getNumOperands() != 1)
      return IntegerRange::none();
    IntegerRange r = rangeAt(op->getOperand(0), depth + 1, context);
    if (!r.valid)
      return r;
    // Zero extension turns a negative source into a large positive value (an i8 holding -1 becomes
    // 255), so the signed range carries over only when it has no negative part.
    if (isa<arith::IndexCastUIOp, arith::ExtUIOp>(op) && r.low < 0)
      return IntegerRange::none();
    // For a truncation this check rejects wrapping: a source range of [0,300] does not fit i8, so
    // the result is unknown rather than clipped.
    return fitRangeToValueWidth(r.low, r.high, type);
  }
  if (auto select = dyn_cast<arith::SelectOp>(op))
    return rangeOfSelect(select, type, depth, context);
  if (isa<arith::AddIOp, arith::SubIOp, arith::MulIOp, arith::MinSIOp,
          arith::MaxSIOp, arith::MinUIOp, arith::MaxUIOp, arith::DivSIOp,
          arith::DivUIOp>(op)) {
    if (op->getNumOperands() != 2)
      return IntegerRange::none();
    Value x = op->getOperand(0), y = op->getOperand(1);
    // The range of y is computed first because a subtraction hands it down unchanged to every term
    // that `rangeOfDifference` visits.
    IntegerRange ry = rangeAt(y, depth + 1, context);
    if (isa<arith::SubIOp>(op)) {
      DifferenceMemo memo;
      return ry.valid ? rangeOfDifference(x, y, ry, type, depth, context, memo)
                      : IntegerRange::none();
    }
    IntegerRange rx = rangeAt(x, depth + 1, context);
    return rangeOfBinary(op, rx, ry, type);
  }
  return IntegerRange::none();
}

/// `rangeOfLoopCarriedStep` with the memo of one top-level call.
IntegerRange
rangeOfStep(Value argument, IntegerRange argumentRange, Value u, unsigned depth,
            IntegerRangeContext &context,
            llvm::DenseMap<std::pair<Value, unsigned>, IntegerRange> &memo) {
  if (!u || depth > kRangeDepthLimit)
    return IntegerRange::none();
  // `argumentRange` is used only where the argument is passed on unchanged. Callers depend on
  // this: since no arithmetic is applied to it, one pass over the yielded value covers any number
  // of iterations.
  if (u == argument)
    return argumentRange;
  auto key = std::make_pair(u, depth);
  auto found = memo.find(key);
  if (found != memo.end())
    return found->second;
  IntegerRange result;
  Operation *op = u.getDefiningOp();
  std::optional<ResidueForm> form = matchResidueForm(u);
  if (form && !form->signedRemainder) {
    // An unsigned residue is bounded whatever its dividend, so a dividend that depends on the
    // argument does no harm: yielding (argument + 1) mod 8 gives [0,7].
    result = IntegerRange::get(0, form->modulus - 1);
  } else if (op && isa<arith::RemUIOp>(op)) {
    result = IntegerRange::none();
  } else if (auto ifOp = dyn_cast_or_null<scf::IfOp>(op)) {
    auto [thenValue, elseValue] =
        getIfArms(ifOp, cast<OpResult>(u).getResultNumber());
    result = hull(rangeOfStep(argument, argumentRange, thenValue, depth + 1,
                              context, memo),
                  rangeOfStep(argument, argumentRange, elseValue, depth + 1,
                              context, memo));
  } else if (auto select = dyn_cast_or_null<arith::SelectOp>(op)) {
    result =
        select->getNumOperands() != 3
            ? IntegerRange::none()
            : hull(rangeOfStep(argument, argumentRange, select->getOperand(1),
                               depth + 1, context, memo),
                   rangeOfStep(argument, argumentRange, select->getOperand(2),
                               depth + 1, context, memo));
  } else {
    // Other expressions get the plain range, starting again from depth 0 and without
    // `argumentRange`. For a loop-carried argument, yielding argument + 1 is therefore unknown, as
    // it must be, since the value grows with each iteration.
    result = computeIntegerRange(u, 0, &context);
  }
  memo[key] = result;
  return result;
}
} // namespace

// With an engine attached, its table is used and the context's own `launchBounds` field is
// ignored.
const LaunchBoundsTable *IntegerRangeContext::getLaunchBounds() const {
  return engine ? engine->getLaunchBounds() : launchBounds;
}

//===----------------------------------------------------------------------===//
// Ranges
//===----------------------------------------------------------------------===//

IntegerRange mlir::velkir::computeIntegerRange(Value v, unsigned depth,
                                               IntegerRangeContext *context) {
  if (!v)
    return IntegerRange::none();
  // Without a context, one is created for this call, so memoized results are shared within the
  // query but dropped afterwards.
  if (!context) {
    IntegerRangeContext fresh;
    return computeIntegerRange(v, depth, &fresh);
  }
  // Depth is part of the key because a value met near the depth limit may come out unknown merely
  // for lack of depth. Keyed by value alone, that answer would also be returned to shallower
  // queries that could do better.
  auto key = std::make_pair(v, depth);
  auto found = context->memo.find(key);
  if (found != context->memo.end())
    return found->second;
  IntegerRange result = computeRangeUncached(v, depth, *context);
  // Stored through a fresh lookup, not the earlier iterator, since the recursion may have grown
  // the map and invalidated it.
  context->memo[key] = result;
  return result;
}

IntegerRange
mlir::velkir::rangeOfLoopCarriedStep(Value argument, IntegerRange argumentRange,
                                     Value yielded, unsigned depth,
                                     IntegerRangeContext *context) {
  IntegerRangeContext fresh;
  // This memo lives for one call because its entries depend on `argument` and `argumentRange`,
  // which are not in the key.
  llvm::DenseMap<std::pair<Value, unsigned>, IntegerRange> memo;
  return rangeOfStep(argument, argumentRange, yielded, depth,
                     context ? *context : fresh, memo);
}

IntegerRange
mlir::velkir::computeLoopAwareIntegerRange(Value v, unsigned depth,
                                           IntegerRangeContext &context) {
  if (!v || depth > kRangeDepthLimit)
    return IntegerRange::none();
  auto key = std::make_pair(v, depth);
  auto found = context.loopAwareMemo.find(key);
  if (found != context.loopAwareMemo.end())
    return found->second;

  // The plain range is tried first; the loop-aware rules below run only when it fails.
  IntegerRange result = computeIntegerRange(v, 0, &context);
  if (!result.valid) {
    Operation *op = v.getDefiningOp();
    if (auto arg = dyn_cast<BlockArgument>(v)) {
      auto loop = dyn_cast_or_null<scf::ForOp>(arg.getOwner()->getParentOp());
      unsigned k = arg.getArgNumber();
      // Body argument 0 is the induction variable, so argument k pairs with initial value k - 1
      // and yield operand k - 1.
      if (loop && arg.getOwner() == loop.getBody() && k >= 1 &&
          k - 1 < loop.getInitArgs().size()) {
        IntegerRange init = computeLoopAwareIntegerRange(
            loop.getInitArgs()[k - 1], depth + 1, context);
        Value yielded = getYieldOperand(loop.getRegion(), k - 1);
        if (init.valid && yielded) {
          llvm::DenseMap<std::pair<Value, unsigned>, IntegerRange> memo;
          // The argument holds its initial value or something yielded, so the hull of both covers
          // it on every iteration. An initial 0 with a yielded select between the argument and 5
          // gives [0,5].
          result =
              hull(init, rangeOfStep(arg, init, yielded, 0, context, memo));
        }
      }
    } else if (std::optional<ResidueForm> form = matchResidueForm(v)) {
      if (!form->signedRemainder)
        result = IntegerRange::get(0, form->modulus - 1);
    } else if (isa<arith::AddIOp, arith::SubIOp, arith::MulIOp>(op) &&
               op->getNumOperands() == 2) {
      // Repeats the interval arithmetic with loop-aware operands, which the plain range cannot see
      // through. If a carried argument has range [0,7], argument + 3 becomes [3,10].
      IntegerRange x =
          computeLoopAwareIntegerRange(op->getOperand(0), depth + 1, context);
      IntegerRange y =
          computeLoopAwareIntegerRange(op->getOperand(1), depth + 1, context);
      result = rangeOfBinary(op, x, y, v.getType());
    }
  }
  context.loopAwareMemo[key] = result;
  return result;
}

IntegerRange IntegerEqualityEngine::getIntegerRange(Value v) {
  // A cached answer is returned only when the engine's range cache is enabled. Otherwise each call
  // starts with a new context and computes the range again.
  if (std::optional<IntegerRange> cached = lookupCachedRange(v))
    return *cached;
  IntegerRangeContext context(this);
  IntegerRange result = computeLoopAwareIntegerRange(v, 0, context);
  cacheRange(v, result);
  return result;
}

std::optional<int64_t> IntegerEqualityEngine::getConstantOrSingleton(Value v) {
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(v))
    return constant;
  // Reached only when no constant was found; a range such as [4,4] still pins the value down.
  IntegerRange range = getIntegerRange(v);
  if (range.isSingleton())
    return range.low;
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// Trip counts
//===----------------------------------------------------------------------===//

/// `getStaticTripCount` computed afresh.
static std::optional<int64_t> computeStaticTripCount(
    IntegerEqualityEngine &engine, scf::ForOp loop) {
  auto known = [&](Value v) -> std::optional<int64_t> {
    if (std::optional<int64_t> constant = getConstantIntThroughCasts(v))
      return constant;
    IntegerRange range = engine.getIntegerRange(v);
    if (range.isSingleton())
      return range.low;
    return std::nullopt;
  };
  std::optional<int64_t> lb = known(loop.getLowerBound());
  std::optional<int64_t> ub = known(loop.getUpperBound());
  std::optional<int64_t> st = known(loop.getStep());
  // All three values must be known exactly, and a zero or negative step is refused before it is
  // used as a divisor below.
  if (!lb || !ub || !st || *st <= 0)
    return std::nullopt;
  Int128 n = 0;
  if (*lb < *ub) {
    // Rounds the quotient up so that a partial last step counts: 0 to 10 by 4 gives (10 + 3) / 4 =
    // 3, for the values 0, 4 and 8. The distance between two 64-bit bounds can exceed `INT64_MAX`,
    // hence the wide type and the check.
    n = (Int128(*ub) - *lb + *st - 1) / *st;
    if (n > INT64_MAX)
      return std::nullopt;
  }
  unsigned width = getIntegerOrIndexWidth(loop.getInductionVar().getType());
  if (width == 0 || width > 64)
    return std::nullopt;
  if (n == 0)
    return 0;
  // The value after the last iteration must also fit the signed type, or the variable would wrap
  // instead of ending the loop. For i8 from 0 to 127 by 2, n is 64 and the final value 128 exceeds
  // 127, so no count is given.
  if (Int128(*lb) + Int128(*st) * n >= (Int128(1) << (width - 1)))
    return std::nullopt;
  return int64_t(n);
}

std::optional<int64_t>
mlir::velkir::getStaticTripCount(IntegerEqualityEngine &engine,
                                 scf::ForOp loop) {
  if (!loop)
    return std::nullopt;
  // Asked once per loop-carried step of every phase proof: with the range
  // cache (whose answers it reads) the answer is kept per loop.
  if (std::optional<std::optional<int64_t>> cached =
          engine.lookupCachedTripCount(loop))
    return *cached;
  std::optional<int64_t> trips = computeStaticTripCount(engine, loop);
  engine.cacheTripCount(loop, trips);
  return trips;
}
