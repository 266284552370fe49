//===- ControlFacts.cpp - evaluation under control and iteration facts ---===//
//
// Integer values are evaluated on a path fixed by iteration facts with the
// wrap-around arithmetic of their width; i1 conditions are decided under
// control facts with three-valued logic. Both evaluations memoize, so a
// value shared by many expressions is evaluated once per query.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/APInt.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The deepest nesting of `resolveUnderFacts`.
constexpr unsigned kResolveDepthLimit = 32;
/// The deepest nesting of condition evaluation.
constexpr unsigned kConditionDepthLimit = 64;

/// The iteration the facts fix for `loop`, if any.
std::optional<int64_t> getIteration(const IterationFacts &facts,
                                    Operation *loop) {
  // A missing entry means the iteration is unknown, not that it is 0.
  auto found = facts.find(loop);
  if (found == facts.end())
    return std::nullopt;
  return found->second;
}

/// Applies an `arith.addi`, `subi`, `muli` or `cmpi` to two numbers taken
/// modulo 2^width.
std::optional<int64_t> applyWrapping(Operation *op, int64_t x, int64_t y,
                                     unsigned width) {
  // Both numbers are cut to the width first, so arithmetic wraps and comparisons see the bits of
  // that width: with width 8, 127 + 1 gives -128, and -1 compares as 255 under `ult`.
  llvm::APInt a =
      llvm::APInt(64, uint64_t(x), /*isSigned=*/true).sextOrTrunc(width);
  llvm::APInt b =
      llvm::APInt(64, uint64_t(y), /*isSigned=*/true).sextOrTrunc(width);
  if (isa<arith::AddIOp>(op))
    return (a + b).getSExtValue();
  if (isa<arith::SubIOp>(op))
    return (a - b).getSExtValue();
  if (isa<arith::MulIOp>(op))
    return (a * b).getSExtValue();
  auto cmp = cast<arith::CmpIOp>(op);
  bool result;
  switch (cmp.getPredicate()) {
  case arith::CmpIPredicate::eq:
    result = a.eq(b);
    break;
  case arith::CmpIPredicate::ne:
    result = a.ne(b);
    break;
  case arith::CmpIPredicate::slt:
    result = a.slt(b);
    break;
  case arith::CmpIPredicate::sle:
    result = a.sle(b);
    break;
  case arith::CmpIPredicate::sgt:
    result = a.sgt(b);
    break;
  case arith::CmpIPredicate::sge:
    result = a.sge(b);
    break;
  case arith::CmpIPredicate::ult:
    result = a.ult(b);
    break;
  case arith::CmpIPredicate::ule:
    result = a.ule(b);
    break;
  case arith::CmpIPredicate::ugt:
    result = a.ugt(b);
    break;
  case arith::CmpIPredicate::uge:
    result = a.uge(b);
    break;
  default:
    return std::nullopt;
  }
  // True is 1 here, while one-bit arithmetic above yields -1 for a set bit; the evaluation of
  // selections therefore tests for nonzero.
  return result ? 1 : 0;
}
} // namespace

std::optional<int64_t>
IntegerEqualityEngine::resolveUnderFacts(Value v, const IterationFacts &facts,
                                         unsigned depth) {
  llvm::DenseMap<std::pair<Value, unsigned>, std::optional<int64_t>> memo;
  return resolveUnderFactsImpl(v, facts, depth, memo);
}

// Evaluates `v` on the path the iteration facts fix; none means unknown. Selections follow just
// the chosen side, so the other may be unknown. The growing depth also ends cycles of values.
std::optional<int64_t> IntegerEqualityEngine::resolveUnderFactsImpl(
    Value v, const IterationFacts &facts, unsigned depth,
    llvm::DenseMap<std::pair<Value, unsigned>, std::optional<int64_t>> &memo) {
  if (!v || depth > kResolveDepthLimit)
    return std::nullopt;
  // The depth belongs to the key: a none caused by the limit deep in an expression must not answer
  // for the same value met nearer the top, where more nesting is left.
  auto key = std::make_pair(v, depth);
  auto found = memo.find(key);
  if (found != memo.end())
    return found->second;

  auto resolve = [&](Value x) {
    return resolveUnderFactsImpl(x, facts, depth + 1, memo);
  };
  std::optional<int64_t> result = getConstantOrSingleton(v);
  if (!result) {
    if (auto arg = dyn_cast<BlockArgument>(v)) {
      Block *block = arg.getOwner();
      Operation *parent = block->getParentOp();
      unsigned k = arg.getArgNumber();
      if (auto loop = dyn_cast_or_null<scf::ForOp>(parent)) {
        std::optional<int64_t> iteration = getIteration(facts, loop);
        if (iteration && block == loop.getBody()) {
          // Argument 0 is the induction variable, so argument k carries init k - 1. It is resolved
          // at iteration 0 alone; later iterations would need the value yielded before.
          if (k >= 1 && *iteration == 0 && k - 1 < loop.getInitArgs().size()) {
            result = resolve(loop.getInitArgs()[k - 1]);
          } else if (k == 0) {
            // The induction variable is lower bound + step * iteration: bound 4, step 2 and
            // iteration 3 give 10. An overflow leaves the result unknown instead of wrapped.
            std::optional<int64_t> lb =
                getConstantOrSingleton(loop.getLowerBound());
            std::optional<int64_t> st = getConstantOrSingleton(loop.getStep());
            int64_t product, sum;
            if (lb && st && !llvm::MulOverflow(*st, *iteration, product) &&
                !llvm::AddOverflow(*lb, product, sum))
              result = sum;
          }
        }
      } else if (auto loop = dyn_cast_or_null<scf::WhileOp>(parent)) {
        std::optional<int64_t> iteration = getIteration(facts, loop);
        // In the first iteration the `before` block receives the inits, and the `after` block
        // receives what `scf.condition` forwards, which is resolved under the same facts. Later
        // iterations stay unknown.
        if (iteration && *iteration == 0) {
          Region &before = loop.getBefore();
          Region &after = loop.getAfter();
          if (!before.empty() && block == &before.front()) {
            if (k < loop.getInits().size())
              result = resolve(loop.getInits()[k]);
          } else if (!after.empty() && block == &after.front() &&
                     !before.empty() && !before.front().empty()) {
            auto condition = dyn_cast<scf::ConditionOp>(before.front().back());
            if (condition && k < condition.getArgs().size())
              result = resolve(condition.getArgs()[k]);
          }
        }
      }
    } else {
      Operation *op = v.getDefiningOp();
      if (auto select = dyn_cast<arith::SelectOp>(op)) {
        if (select->getNumOperands() == 3)
          if (std::optional<int64_t> c = resolve(select->getOperand(0)))
            result = resolve(select->getOperand(*c != 0 ? 1 : 2));
      } else if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
        if (std::optional<int64_t> c = resolve(ifOp.getCondition())) {
          unsigned index = cast<OpResult>(v).getResultNumber();
          Value chosen = getYieldOperand(
              *c != 0 ? ifOp.getThenRegion() : ifOp.getElseRegion(), index);
          result = resolve(chosen);
        }
      } else if (isa<arith::AddIOp, arith::SubIOp, arith::MulIOp,
                     arith::CmpIOp>(op) &&
                 op->getNumOperands() == 2) {
        std::optional<int64_t> x = resolve(op->getOperand(0));
        std::optional<int64_t> y = resolve(op->getOperand(1));
        // The width is taken from an operand because the result of a comparison is i1 whatever it
        // compares. Widths beyond 64 do not fit the `int64_t` used here and stay unknown.
        unsigned width = getIntegerOrIndexWidth(op->getOperand(0).getType());
        if (x && y && width >= 1 && width <= 64)
          result = applyWrapping(op, *x, *y, width);
      }
    }
  }
  memo[key] = result;
  return result;
}

// Different keys rule a match out, equal keys prove nothing. A fingerprint of 0x100000000 is cut
// to 0 and therefore returned as 1.
uint32_t mlir::velkir::computeConditionKey(IntegerEqualityEngine &engine,
                                           Value condition) {
  // 0 marks an unknown key; a fingerprint cut to 0 shares key 1 with others
  // (keys only rule pairs out).
  uint32_t key = uint32_t(size_t(engine.fingerprintOf(condition)));
  return key == 0 ? 1 : key;
}

// Checks run from cheap to costly: identity, keys, `mayBeEqual`, then a full proof. `conditionKey`
// must come from `computeConditionKey` for the same condition and engine, or an equal condition
// may be rejected.
bool mlir::velkir::provesSameCondition(IntegerEqualityEngine &engine,
                                       const ControlFact &fact,
                                       Value condition, uint32_t conditionKey) {
  if (fact.condition == condition)
    return true;
  if (getConditionKey(engine, fact) != conditionKey ||
      !engine.mayBeEqual(fact.condition, condition))
    return false;
  engine.resetMemo();
  return engine.areEqual(fact.condition, condition, 0);
}

namespace {
std::optional<bool> evaluateCondition(IntegerEqualityEngine &engine, Value c,
                                      ArrayRef<ControlFact> facts,
                                      unsigned depth, ConditionMemo &memo);

/// The answer for `c` before memoization.
std::optional<bool> computeCondition(IntegerEqualityEngine &engine, Value c,
                                     ArrayRef<ControlFact> facts,
                                     unsigned depth, ConditionMemo &memo) {
  // A fact whose fingerprint differs cannot be proved equal; a path through
  // a chain of selections carries one fact per selection, most of them
  // about other conditions. The facts' keys rule most of them out without
  // a lookup.
  uint32_t key = facts.empty() ? 0 : computeConditionKey(engine, c);
  // Facts come before structure, so a known `a && b` is answered without knowing `a` or `b`. The
  // first match decides.
  for (const ControlFact &fact : facts)
    if (provesSameCondition(engine, fact, c, key))
      return fact.polarity;

  Operation *op = c.getDefiningOp();
  if (op && c.getType().isInteger(1) && op->getNumOperands() == 2 &&
      isa<arith::AndIOp, arith::OrIOp, arith::XOrIOp>(op)) {
    std::optional<bool> l =
        evaluateCondition(engine, op->getOperand(0), facts, depth + 1, memo);
    std::optional<bool> r =
        evaluateCondition(engine, op->getOperand(1), facts, depth + 1, memo);
    // One false side settles a conjunction even when the other is unknown; true with unknown stays
    // unknown. The disjunction below mirrors this with true, and exclusive or needs both sides.
    if (isa<arith::AndIOp>(op)) {
      if ((l && !*l) || (r && !*r))
        return false;
      if (l && r)
        return true;
      return std::nullopt;
    }
    if (isa<arith::OrIOp>(op)) {
      if ((l && *l) || (r && *r))
        return true;
      if (l && r)
        return false;
      return std::nullopt;
    }
    if (l && r)
      return *l != *r;
    return std::nullopt;
  }

  IntegerRange range = engine.getIntegerRange(c);
  if (range.isSingleton())
    return range.low != 0;

  auto cmp = dyn_cast_or_null<arith::CmpIOp>(op);
  if (!cmp || cmp->getNumOperands() != 2)
    return std::nullopt;
  Value lhs = cmp->getOperand(0), rhs = cmp->getOperand(1);
  IntegerRange left = engine.getIntegerRange(lhs);
  IntegerRange right = engine.getIntegerRange(rhs);
  if (!left.valid || !right.valid)
    return std::nullopt;
  // The left operand lies in [d, e] and the right one in [f, g], both ends included.
  int64_t d = left.low, e = left.high, f = right.low, g = right.high;
  using P = arith::CmpIPredicate;
  P pred = cmp.getPredicate();
  bool isUnsigned =
      pred == P::ult || pred == P::ule || pred == P::ugt || pred == P::uge;
  // Nonnegative values order alike in signed and unsigned readings, but a negative one is large
  // when read as unsigned, so the signed bounds would mislead.
  if (isUnsigned && (d < 0 || f < 0))
    return std::nullopt;
  bool disjoint = e < f || g < d;
  switch (pred) {
  // Disjoint ranges such as [0, 3] and [4, 7] refute equality. Overlap proves nothing, so equality
  // then needs an identity proof; without it the answer is unknown.
  case P::eq:
    if (disjoint)
      return false;
    if (engine.proveResourceIdentity(lhs, rhs).proved)
      return true;
    return std::nullopt;
  case P::ne:
    if (disjoint)
      return true;
    if (engine.proveResourceIdentity(lhs, rhs).proved)
      return false;
    return std::nullopt;
  // With a right range of [4, 7], a left range of [0, 3] is true by 3 < 4, [7, 9] is false by 7 >=
  // 7, and [0, 5] is undecided.
  case P::slt:
  case P::ult:
    if (e < f)
      return true;
    if (d >= g)
      return false;
    return std::nullopt;
  // Touching ranges suffice here: [0, 4] against [4, 7] is true by 4 <= 4.
  case P::sle:
  case P::ule:
    if (e <= f)
      return true;
    if (d > g)
      return false;
    return std::nullopt;
  case P::sgt:
  case P::ugt:
    if (d > g)
      return true;
    if (e <= f)
      return false;
    return std::nullopt;
  // [7, 9] against [4, 7] is true here by 7 >= 7, where the strict comparison above stays
  // undecided.
  case P::sge:
  case P::uge:
    if (d >= g)
      return true;
    if (e < f)
      return false;
    return std::nullopt;
  }
  return std::nullopt;
}

// The memo is keyed by the value alone, so one stored answer serves at all depths; the none
// returned at the limit is not stored for `c`. The limit also bounds the recursion through
// `computeCondition`.
std::optional<bool> evaluateCondition(IntegerEqualityEngine &engine, Value c,
                                      ArrayRef<ControlFact> facts,
                                      unsigned depth, ConditionMemo &memo) {
  if (!c || depth > kConditionDepthLimit)
    return std::nullopt;
  auto found = memo.find(c);
  if (found != memo.end())
    return found->second;
  std::optional<bool> result = computeCondition(engine, c, facts, depth, memo);
  memo[c] = result;
  return result;
}
} // namespace

std::optional<bool> mlir::velkir::evaluateUnderControlFacts(
    IntegerEqualityEngine &engine, Value condition, ArrayRef<ControlFact> facts,
    unsigned depth, ConditionMemo *memo) {
  // Without a caller's memo the given depth is ignored and evaluation starts at 0. A caller that
  // passes a memo must keep the engine and the facts the same while it is in use, since its
  // entries record neither.
  if (!memo) {
    ConditionMemo fresh;
    return evaluateCondition(engine, condition, facts, 0, fresh);
  }
  return evaluateCondition(engine, condition, facts, depth, *memo);
}
