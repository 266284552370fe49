//===- ModularPhases.cpp - modular recurrences and phases -----------------===//
//
// The step of a modular recurrence is found by walking the yielded value
// back to the iteration argument through `arith.remui (x + c), m`, arms of
// `scf.if` (a bounded conditional advance) and nested loops. Closed forms
// then count the steps taken up to the read: a fixed number when the trip
// count or an iteration fact gives it, else a symbolic term per loop that
// cancels when two selectors of the same loops are compared.
//
// All phase arithmetic is done in signed 128 bits and normalized into
// [0, N). The recursive walks memoize per (value, depth) within one query.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/ModularPhases.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ResidueForms.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace mlir {
namespace velkir {
/// The closed forms of selectors by everything `closedForm` reads besides
/// the IR: the value, the modulus, the depth, the snapshot loops and the
/// facts of the `scf.for` operations around the value's definition.
///
/// Why those facts are all it reads: `closedForm` reads `facts` only at an
/// iteration argument of a loop L, looking up L itself, and L encloses that
/// argument. Every value the walk moves to is defined where the value it
/// comes from can see it: an operand of an operation that uses it (the
/// dividend and addend of an advance, an arm of a select, a loop's initial
/// value) or the then-arm yielded to an `scf.if` result, which is defined
/// in that arm's region or around the `scf.if`. So the loops around each
/// value visited are loops around the start value (an `scf.if` is no
/// loop), and the facts read are facts of loops around the start value.
/// The engine's own answers (ranges, recurrence steps and domains, equal
/// arms, trip counts) read the IR only, which may not change while the
/// range cache lives. Answers at another depth can differ near the depth
/// bounds, and the snapshot loops count as a list, so both are kept whole.
struct ClosedFormMemo {
  using LoopFacts =
      SmallVector<std::pair<Operation *, std::optional<int64_t>>, 2>;
  struct Entry {
    SmallVector<Operation *, 2> snapshotLoops;
    /// Each enclosing `scf.for` with its fact, innermost first.
    LoopFacts facts;
    ClosedFormPhase result;
  };
  llvm::DenseMap<std::tuple<Value, int64_t, unsigned>, SmallVector<Entry, 1>>
      entries;
  size_t size = 0;
  /// Runs of advances `(y + c) mod n` by their first value, n and depth:
  /// the value the run ends at and the sum of its constants modulo n. The
  /// walk of a run reads the IR only (constants, the domain proofs).
  llvm::DenseMap<std::tuple<Value, int64_t, unsigned>,
                 std::pair<Value, int64_t>>
      runEnds;
};
} // namespace velkir
} // namespace mlir

namespace {
using Int128 = __int128;

/// Depth bounds: counting and decomposition, recurrence steps and domain
/// proofs, closed forms.
constexpr unsigned kCountDepthLimit = 32;
constexpr unsigned kRecurrenceDepthLimit = 48;
constexpr unsigned kClosedFormDepthLimit = 64;

/// `v` as an unsigned residue: `arith.remui` (its divisor as `divisor`
/// knows it, above 0), or `arith.andi` with a mask 2^k - 1, which is
/// `arith.remui` by 2^k (ResidueForms.h).
std::optional<ResidueForm>
matchUnsignedResidue(Value v,
                     llvm::function_ref<std::optional<int64_t>(Value)> divisor) {
  // The callback decides how hard the divisor is looked for: the recurrence walks ask the equality
  // engine, while `decomposeModularPhase` accepts only constants seen through casts. A divisor
  // that stays unknown or is not positive ends the match.
  if (auto rem = v.getDefiningOp<arith::RemUIOp>()) {
    std::optional<int64_t> m = divisor(rem.getRhs());
    if (!m || *m <= 0)
      return std::nullopt;
    return ResidueForm{rem.getLhs(), *m, false};
  }
  std::optional<ResidueForm> form = matchResidueForm(v);
  // A signed remainder is negative for a negative dividend, so it is not a residue in [0, m).
  if (!form || form->signedRemainder)
    return std::nullopt;
  return form;
}

/// x mod n in [0, n), n > 0.
int64_t normalizeMod(Int128 x, int64_t n) {
  // C++ truncates toward zero, so -3 % 8 is -3 here and the correction below makes it 5.
  Int128 r = x % n;
  if (r < 0)
    r += n;
  return int64_t(r);
}

/// The loop-carried position of `v`: the loop and the iteration-argument
/// index i when `v` is result i of an `scf.for` (afterLoop) or its iteration
/// argument i + 1.
struct CarriedPosition {
  scf::ForOp loop;
  unsigned index = 0;
  bool afterLoop = false;
};

std::optional<CarriedPosition> getCarriedPosition(Value v) {
  if (auto result = dyn_cast<OpResult>(v)) {
    auto loop = dyn_cast<scf::ForOp>(result.getOwner());
    // Result numbers and iteration-argument indices coincide for an `scf.for`, so no shift is
    // needed on this path.
    if (!loop || result.getResultNumber() >= loop.getInitArgs().size())
      return std::nullopt;
    return CarriedPosition{loop, result.getResultNumber(), true};
  }
  auto arg = cast<BlockArgument>(v);
  auto loop = dyn_cast_or_null<scf::ForOp>(arg.getOwner()->getParentOp());
  // Argument 0 is the induction variable, which carries no value from one iteration to the next;
  // argument j belongs to index j - 1.
  if (!loop || arg.getOwner() != loop.getBody() || arg.getArgNumber() == 0 ||
      arg.getArgNumber() - 1 >= loop.getInitArgs().size())
    return std::nullopt;
  return CarriedPosition{loop, arg.getArgNumber() - 1, false};
}

/// The iteration argument of `loop` that carries position `index`.
Value getIterationArgument(scf::ForOp loop, unsigned index) {
  Block *body = loop.getBody();
  if (!body || index + 1 >= body->getNumArguments())
    return {};
  return body->getArgument(index + 1);
}

/// Whether `value` fits the signed range of the width of `type`.
bool fitsWidth(Int128 value, Type type) {
  unsigned width = getIntegerOrIndexWidth(type);
  if (width == 0 || width > 64)
    return false;
  // A value in the signed range reads the same as signed and as unsigned when it is not negative.
  // For i8 the limit is 128, so 127 fits and 128 does not.
  Int128 limit = Int128(1) << (width - 1);
  return value >= -limit && value < limit;
}

using StepMemo = llvm::DenseMap<std::pair<Value, unsigned>, RecurrenceStep>;

// Declared ahead because the two functions recurse into each other: this one bounds the depth and
// remembers answers, `computeStep` looks at the operation.
RecurrenceStep analyzeStep(IntegerEqualityEngine &engine, Value v, Value a,
                           scf::ForOp loop, unsigned depth, StepMemo &memo);

RecurrenceStep computeStep(IntegerEqualityEngine &engine, Value v, Value a,
                           scf::ForOp loop, unsigned depth, StepMemo &memo) {
  RecurrenceStep invalid;
  if (v == a)
    return RecurrenceStep{0, 0, false, 0, true};
  Operation *op = v.getDefiningOp();
  if (!op)
    return invalid;

  auto singleton = [&](Value x) { return engine.getConstantOrSingleton(x); };
  if (std::optional<ResidueForm> form = matchUnsignedResidue(v, singleton)) {
    // A run of advances `(x + c) mod m`, one per slot a Channel cursor
    // moves within an iteration, is as long as the body's slot uses: it is
    // walked in a loop and counts as one step of the depth bound, which
    // limits nesting (branches, inner loops, equal arms), not length.
    struct Advance {
      int64_t modulus;
      int64_t constant;
      Type type;
    };
    SmallVector<Advance, 4> advances;
    Value x = v;
    while (form) {
      auto add = form->dividend.getDefiningOp<arith::AddIOp>();
      if (!add || add->getNumOperands() != 2)
        return invalid;
      std::optional<int64_t> c =
          engine.getConstantOrSingleton(add->getOperand(1));
      if (!c || *c < 0)
        return invalid;
      advances.push_back({form->modulus, *c, x.getType()});
      x = add->getOperand(0);
      for (Value collapsed = x ? engine.collapseEqualArms(x) : x;
           collapsed != x; collapsed = engine.collapseEqualArms(x))
        x = collapsed;
      if (!x)
        return invalid;
      form = x != a && x.getDefiningOp() ? matchUnsignedResidue(x, singleton)
                                         : std::nullopt;
    }
    RecurrenceStep r = analyzeStep(engine, x, a, loop, depth + 1, memo);
    for (const Advance &step : llvm::reverse(advances)) {
      if (!r.valid || r.conditional ||
          (r.modulus != step.modulus && r.modulus != 0))
        return invalid;
      if (!fitsWidth(Int128(step.modulus) - 1 + step.constant, step.type))
        return invalid;
      r = RecurrenceStep{normalizeMod(Int128(r.offset) + step.constant,
                                      step.modulus),
                         step.modulus, false, 0, true};
    }
    return r;
  }

  if (auto ifOp = dyn_cast<scf::IfOp>(op)) {
    unsigned index = cast<OpResult>(v).getResultNumber();
    Value thenValue = getYieldOperand(ifOp.getThenRegion(), index);
    Value elseValue = getYieldOperand(ifOp.getElseRegion(), index);
    if (!thenValue || !elseValue)
      return invalid;
    RecurrenceStep t = analyzeStep(engine, thenValue, a, loop, depth + 1, memo);
    RecurrenceStep e = analyzeStep(engine, elseValue, a, loop, depth + 1, memo);
    if (!t.valid || !e.valid)
      return invalid;
    if (t == e)
      return t;
    if (e.offset == 0 && e.modulus == 0 && !e.conditional && !t.conditional) {
      std::optional<int64_t> n =
          engine.countIterationsBelowBound(ifOp.getCondition(), loop, depth);
      if (!n)
        return invalid;
      t.conditional = true;
      t.conditionalCount = *n;
      return t;
    }
    return invalid;
  }

  if (auto inner = dyn_cast<scf::ForOp>(op)) {
    unsigned index = cast<OpResult>(v).getResultNumber();
    if (index >= inner.getInitArgs().size())
      return invalid;
    Value innerArg = getIterationArgument(inner, index);
    Value innerYield = getYieldOperand(inner.getRegion(), index);
    if (!innerArg || !innerYield)
      return invalid;
    RecurrenceStep init = analyzeStep(engine, inner.getInitArgs()[index], a,
                                      loop, depth + 1, memo);
    if (!init.valid || init.conditional)
      return invalid;
    // The inner step is relative to the inner loop's own argument.
    StepMemo innerMemo;
    RecurrenceStep body =
        analyzeStep(engine, innerYield, innerArg, inner, depth + 1, innerMemo);
    std::optional<int64_t> n = getStaticTripCount(engine, inner);
    if (!body.valid || !n)
      return invalid;
    if (init.modulus != 0 && body.modulus != 0 && init.modulus != body.modulus)
      return invalid;
    int64_t k = init.modulus != 0 ? init.modulus : body.modulus;
    if (k == 0)
      return init;
    int64_t count = body.conditional ? body.conditionalCount : *n;
    return RecurrenceStep{
        normalizeMod(Int128(init.offset) + Int128(body.offset) * count, k), k,
        false, 0, true};
  }
  return invalid;
}

RecurrenceStep analyzeStep(IntegerEqualityEngine &engine, Value v, Value a,
                           scf::ForOp loop, unsigned depth, StepMemo &memo) {
  // Each collapse costs one level of depth, so a long chain of equal arms still ends at the limit.
  while (v && depth <= kRecurrenceDepthLimit) {
    Value collapsed = engine.collapseEqualArms(v);
    if (collapsed == v)
      break;
    v = collapsed;
    ++depth;
  }
  if (!v || depth > kRecurrenceDepthLimit)
    return RecurrenceStep();
  // The depth is part of the key because an answer cut short by the limit at a deep level could
  // succeed when asked nearer to the top.
  auto key = std::make_pair(v, depth);
  auto found = memo.find(key);
  if (found != memo.end())
    return found->second;
  RecurrenceStep result = computeStep(engine, v, a, loop, depth, memo);
  // Stored with a new lookup, since `computeStep` may have grown the map and made `found` stale.
  memo[key] = result;
  return result;
}

/// The opaque closed form of `v`.
ClosedFormPhase opaquePhase(Value v, ArrayRef<Operation *> snapshotLoops) {
  ClosedFormPhase result;
  // An unknown value stands for itself with coefficient 1. It cancels later only against the same
  // value or one proven identical, so it never asserts anything about its number.
  result.terms.push_back({v, PhaseTermKind::Opaque, 1});
  Operation *where = v.getDefiningOp();
  if (!where)
    where = cast<BlockArgument>(v).getOwner()->getParentOp();
  // A value defined by or inside a snapshot loop may change from one iteration to the next, so the
  // same SSA value need not mean the same number at both reads. `isAncestor` also holds for the
  // loop itself, which covers its results and arguments.
  result.modeled = llvm::none_of(snapshotLoops, [&](Operation *loop) {
    return loop && where && loop->isAncestor(where);
  });
  return result;
}

ClosedFormPhase closedForm(IntegerEqualityEngine &engine, Value v, int64_t n,
                           const IterationFacts &facts, unsigned depth,
                           ArrayRef<Operation *> snapshotLoops) {
  if (depth > kClosedFormDepthLimit)
    return opaquePhase(v, snapshotLoops);
  Value collapsed = engine.collapseEqualArms(v);
  if (collapsed != v)
    return closedForm(engine, collapsed, n, facts, depth + 1, snapshotLoops);
  if (std::optional<int64_t> h = engine.getConstantOrSingleton(v)) {
    ClosedFormPhase result;
    result.phase = normalizeMod(*h, n);
    result.modeled = true;
    return result;
  }

  if (std::optional<CarriedPosition> position = getCarriedPosition(v)) {
    scf::ForOp loop = position->loop;
    unsigned i = position->index;
    Value arg = getIterationArgument(loop, i);
    Value yielded = getYieldOperand(loop.getRegion(), i);
    Value init = loop.getInitArgs()[i];
    RecurrenceStep step;
    if (arg && yielded)
      step = analyzeModularRecurrence(engine, yielded, arg, loop, depth + 1);
    if (step.valid && (step.modulus == n || step.modulus == 0) &&
        engine.provesRecurrenceInDomain(init, n, depth + 1)) {
      ClosedFormPhase f =
          closedForm(engine, init, n, facts, depth + 1, snapshotLoops);
      if (step.offset == 0)
        return f;
      int64_t occurrences = llvm::count(snapshotLoops, loop.getOperation());
      if (occurrences > 1) {
        ClosedFormPhase unmodeled;
        unmodeled.modeled = false;
        return unmodeled;
      }
      std::optional<int64_t> tripCount = getStaticTripCount(engine, loop);
      // A fixed number of advances, or none for a symbolic term.
      std::optional<Int128> count;
      PhaseTermKind kind = position->afterLoop
                               ? PhaseTermKind::TripCount
                               : PhaseTermKind::CompletedIterations;
      if (position->afterLoop) {
        if (tripCount)
          count = Int128(step.conditional ? step.conditionalCount : *tripCount);
        else if (step.conditional)
          return opaquePhase(v, snapshotLoops);
      } else {
        auto fact = facts.find(loop.getOperation());
        if (fact != facts.end()) {
          Int128 k = Int128(fact->second) - occurrences;
          count =
              step.conditional ? std::min<Int128>(k, step.conditionalCount) : k;
        } else if (step.conditional &&
                   !(tripCount && step.conditionalCount >= *tripCount - 1)) {
          return opaquePhase(v, snapshotLoops);
        }
      }
      if (count) {
        f.phase = normalizeMod(Int128(f.phase) + *count * step.offset, n);
        return f;
      }
      Value key = loop.getInductionVar();
      auto term = llvm::find_if(f.terms, [&](const PhaseTerm &t) {
        return t.key == key && t.kind == kind;
      });
      if (term != f.terms.end())
        term->coefficient =
            normalizeMod(Int128(term->coefficient) + step.offset, n);
      else
        f.terms.push_back({key, kind, normalizeMod(step.offset, n)});
      if (kind == PhaseTermKind::CompletedIterations)
        f.phase = normalizeMod(
            Int128(f.phase) - Int128(occurrences) * step.offset, n);
      return f;
    }
    return opaquePhase(v, snapshotLoops);
  }

  // A run of advances `(y + c) mod n`, one per slot a Channel cursor moves
  // within an iteration, is as long as the body's slot uses: it is walked
  // in a loop and counts as one step of the depth bound, which limits
  // nesting (equal arms, loops), not length.
  auto singleton = [&](Value x) { return engine.getConstantOrSingleton(x); };
  auto advanceOf = [&](Value x) -> std::optional<std::pair<Value, int64_t>> {
    std::optional<ResidueForm> form = matchUnsignedResidue(x, singleton);
    if (!form || form->modulus != n)
      return std::nullopt;
    auto add = form->dividend.getDefiningOp<arith::AddIOp>();
    if (!add || add->getNumOperands() != 2)
      return std::nullopt;
    std::optional<int64_t> c =
        engine.getConstantOrSingleton(add->getOperand(1));
    Value y = add->getOperand(0);
    if (!c || *c < 0 || !fitsWidth(Int128(n) - 1 + *c, x.getType()) ||
        !engine.provesRecurrenceInDomain(y, n, depth))
      return std::nullopt;
    return std::make_pair(y, *c);
  };
  // Every value of a run starts a run of its own that ends where the run
  // ends: with the range cache each one is remembered, so the values of a
  // long run cost one walk, not one walk each. A remembered value passed
  // the checks before `advanceOf` (not equal arms, no constant) when it was
  // walked, so a remembered run is taken before them.
  ClosedFormMemo *memo = engine.getClosedFormMemo();
  auto rememberedRun =
      [&](Value x) -> std::optional<std::pair<Value, int64_t>> {
    if (!memo)
      return std::nullopt;
    auto found = memo->runEnds.find(std::make_tuple(x, n, depth));
    if (found == memo->runEnds.end())
      return std::nullopt;
    return found->second;
  };
  Value y;
  int64_t shift = 0;
  if (std::optional<std::pair<Value, int64_t>> run = rememberedRun(v)) {
    std::tie(y, shift) = *run;
  } else {
    std::optional<std::pair<Value, int64_t>> advance = advanceOf(v);
    if (!advance)
      return opaquePhase(v, snapshotLoops);
    // Further advances are followed here while `closedForm` of them would
    // take this same case first: not equal arms, no constant.
    SmallVector<std::pair<Value, int64_t>, 8> walked;
    Value x = v;
    while (true) {
      walked.push_back({x, advance->second});
      y = advance->first;
      if (!y)
        break;
      if (std::optional<std::pair<Value, int64_t>> run = rememberedRun(y)) {
        std::tie(y, shift) = *run;
        break;
      }
      if (engine.collapseEqualArms(y) != y || engine.getConstantOrSingleton(y))
        break;
      advance = advanceOf(y);
      if (!advance)
        break;
      x = y;
    }
    for (const auto &[head, constant] : llvm::reverse(walked)) {
      shift = normalizeMod(Int128(shift) + constant, n);
      if (memo)
        memo->runEnds[std::make_tuple(head, n, depth)] = {y, shift};
    }
  }
  ClosedFormPhase f = closedForm(engine, y, n, facts, depth + 1, snapshotLoops);
  f.phase = normalizeMod(Int128(f.phase) + shift, n);
  return f;
}
} // namespace

// The conditional count is compared only for conditional steps, where it has a meaning;
// `computeStep` relies on this equality to merge the arms of an `scf.if`.
bool RecurrenceStep::operator==(const RecurrenceStep &other) const {
  return offset == other.offset && modulus == other.modulus &&
         conditional == other.conditional && valid == other.valid &&
         (!conditional || conditionalCount == other.conditionalCount);
}

// Counts the iterations in which `iv + k` is below a constant bound. Bounds, step and trip count
// must all be known; the result lies between 0 and the trip count.
std::optional<int64_t> IntegerEqualityEngine::countIterationsBelowBound(
    Value condition, scf::ForOp loop, unsigned depth) {
  if (!condition || !loop || depth > kCountDepthLimit)
    return std::nullopt;
  auto cmp = condition.getDefiningOp<arith::CmpIOp>();
  if (!cmp || cmp->getNumOperands() != 2)
    return std::nullopt;
  std::optional<int64_t> tripCount = getStaticTripCount(*this, loop);
  std::optional<int64_t> lb = getConstantOrSingleton(loop.getLowerBound());
  std::optional<int64_t> st = getConstantOrSingleton(loop.getStep());
  std::optional<int64_t> t = getConstantOrSingleton(cmp->getOperand(1));
  if (!tripCount || !lb || !st || !t || *st <= 0)
    return std::nullopt;
  Value lhs = cmp->getOperand(0);
  Value iv = loop.getInductionVar();
  int64_t offset = 0;
  if (lhs != iv) {
    auto add = lhs.getDefiningOp<arith::AddIOp>();
    if (!add || add->getNumOperands() != 2 || add->getOperand(0) != iv)
      return std::nullopt;
    std::optional<int64_t> k = getConstantOrSingleton(add->getOperand(1));
    // The sum is used only when the engine has a valid range for it; otherwise its constant part
    // is not trusted to shift the bound.
    if (!k || !getIntegerRange(lhs).valid)
      return std::nullopt;
    offset = *k;
  }
  using P = arith::CmpIPredicate;
  // The step is positive, so a less-than condition, once false, stays false. That is what makes a
  // plain count enough to describe the iterations; other predicates are refused.
  P pred = cmp.getPredicate();
  Int128 bound = *t;
  switch (pred) {
  case P::slt:
  case P::ult:
    break;
  case P::sle:
  case P::ule:
    // Done in 128 bits, so a bound at the maximum of int64_t does not overflow.
    bound += 1;
    break;
  default:
    return std::nullopt;
  }
  // An unsigned comparison agrees with the signed arithmetic below only when the bound, the offset
  // and the lower bound are not negative.
  if ((pred == P::ult || pred == P::ule) && (*t < 0 || offset < 0 || *lb < 0))
    return std::nullopt;
  Int128 c = bound - (Int128(*lb) + offset);
  // Division rounded up. With lower bound 2, step 3, offset 1 and bound 10, c is 7 and the count
  // is 3: the sums 3, 6 and 9 pass, 12 does not.
  Int128 count = c > 0 ? (c + *st - 1) / *st : 0;
  return int64_t(std::min<Int128>(count, *tripCount));
}

namespace {
/// `provesRecurrenceInDomain` without its cache.
bool provesDomainByWalk(IntegerEqualityEngine &engine, Value v, int64_t n,
                        unsigned depth) {
  while (v && depth <= kRecurrenceDepthLimit) {
    Value collapsed = engine.collapseEqualArms(v);
    if (collapsed != v) {
      v = collapsed;
      ++depth;
      continue;
    }
    IntegerRange range = engine.getIntegerRange(v);
    if (range.valid)
      return range.low >= 0 && range.high < n;
    std::optional<CarriedPosition> position = getCarriedPosition(v);
    if (!position)
      return false;
    Value arg = getIterationArgument(position->loop, position->index);
    Value yielded =
        getYieldOperand(position->loop.getRegion(), position->index);
    if (!arg || !yielded)
      return false;
    RecurrenceStep step =
        analyzeModularRecurrence(engine, yielded, arg, position->loop, depth);
    if (!step.valid || (step.modulus != n && step.modulus != 0))
      return false;
    v = position->loop.getInitArgs()[position->index];
    ++depth;
  }
  return false;
}
} // namespace

bool IntegerEqualityEngine::provesRecurrenceInDomain(Value v, int64_t n,
                                                     unsigned depth) {
  auto key = std::make_tuple(v, n, depth);
  if (rangeCacheEnabled) {
    auto found = recurrenceDomainCache.find(key);
    if (found != recurrenceDomainCache.end())
      return found->second;
  }
  bool proved = provesDomainByWalk(*this, v, n, depth);
  if (rangeCacheEnabled)
    recurrenceDomainCache[key] = proved;
  return proved;
}

std::optional<RecurrenceStep> IntegerEqualityEngine::lookupCachedRecurrenceStep(
    Value v, Value argument, Operation *loop, unsigned depth) const {
  if (!rangeCacheEnabled)
    return std::nullopt;
  auto found =
      recurrenceStepCache.find(std::make_tuple(v, argument, loop, depth));
  if (found == recurrenceStepCache.end())
    return std::nullopt;
  return found->second;
}

void IntegerEqualityEngine::cacheRecurrenceStep(Value v, Value argument,
                                                Operation *loop,
                                                unsigned depth,
                                                RecurrenceStep step) {
  if (rangeCacheEnabled)
    recurrenceStepCache[std::make_tuple(v, argument, loop, depth)] = step;
}

RecurrenceStep
mlir::velkir::analyzeModularRecurrence(IntegerEqualityEngine &engine, Value v,
                                       Value argument, scf::ForOp loop,
                                       unsigned depth) {
  if (std::optional<RecurrenceStep> cached = engine.lookupCachedRecurrenceStep(
          v, argument, loop, depth))
    return *cached;
  StepMemo memo;
  RecurrenceStep step = analyzeStep(engine, v, argument, loop, depth, memo);
  engine.cacheRecurrenceStep(v, argument, loop, depth, step);
  return step;
}

bool mlir::velkir::provesSelectorInDomain(IntegerEqualityEngine &engine,
                                          Value v, int64_t n) {
  return engine.provesRecurrenceInDomain(v, n, 0);
}

void IntegerEqualityEngine::ClosedFormMemoDeleter::operator()(
    ClosedFormMemo *memo) const {
  delete memo;
}

ClosedFormMemo *IntegerEqualityEngine::getClosedFormMemo() {
  if (!rangeCacheEnabled)
    return nullptr;
  if (!closedFormMemo)
    closedFormMemo.reset(new ClosedFormMemo());
  return closedFormMemo.get();
}

size_t mlir::velkir::countRememberedClosedForms(IntegerEqualityEngine &engine) {
  ClosedFormMemo *memo = engine.getClosedFormMemo();
  return memo ? memo->size : 0;
}

namespace {
/// The facts of the `scf.for` operations around the definition of `v`,
/// innermost first: the part of `facts` a closed form of `v` reads.
ClosedFormMemo::LoopFacts enclosingLoopFacts(Value v,
                                             const IterationFacts &facts) {
  ClosedFormMemo::LoopFacts result;
  Operation *scope = nullptr;
  if (Operation *def = v.getDefiningOp())
    scope = def->getParentOp();
  else
    scope = cast<BlockArgument>(v).getOwner()->getParentOp();
  for (Operation *op = scope; op; op = op->getParentOp()) {
    if (!isa<scf::ForOp>(op))
      continue;
    auto fact = facts.find(op);
    result.push_back(
        {op, fact == facts.end() ? std::nullopt
                                 : std::optional<int64_t>(fact->second)});
  }
  return result;
}
} // namespace

ClosedFormPhase
mlir::velkir::computeClosedFormPhase(IntegerEqualityEngine &engine, Value v,
                                     int64_t n, const IterationFacts &facts,
                                     unsigned depth,
                                     ArrayRef<Operation *> snapshotLoops) {
  if (!v || n <= 0) {
    // No modular arithmetic without a positive modulus.
    ClosedFormPhase unmodeled;
    unmodeled.modeled = false;
    return unmodeled;
  }
  ClosedFormMemo *memo = engine.getClosedFormMemo();
  if (!memo)
    return closedForm(engine, v, n, facts, depth, snapshotLoops);
  auto readFacts = enclosingLoopFacts(v, facts);
  auto key = std::make_tuple(v, n, depth);
  auto found = memo->entries.find(key);
  if (found != memo->entries.end())
    for (const ClosedFormMemo::Entry &entry : found->second)
      if (llvm::equal(entry.snapshotLoops, snapshotLoops) &&
          entry.facts == readFacts)
        return entry.result;
  ClosedFormPhase result =
      closedForm(engine, v, n, facts, depth, snapshotLoops);
  memo->entries[key].push_back(
      {SmallVector<Operation *, 2>(snapshotLoops.begin(), snapshotLoops.end()),
       std::move(readFacts), result});
  ++memo->size;
  return result;
}

ModularPhase mlir::velkir::decomposeModularPhase(SyncProofState &state, Value v,
                                                 int64_t n, unsigned depth) {
  if (!v || n <= 0 || depth > kCountDepthLimit)
    return {v, 0};
  // A constant has no base, only a phase, so two constants can be compared without any identity
  // proof. A negative constant is not taken here.
  if (std::optional<int64_t> c = getConstantIntThroughCasts(v); c && *c >= 0)
    return {Value(), normalizeMod(*c, n)};
  std::optional<ResidueForm> form = matchUnsignedResidue(
      v, [](Value x) { return getConstantIntThroughCasts(x); });
  if (!form)
    return {v, 0};
  std::optional<int64_t> m = form->modulus;
  Value x = form->dividend;
  if (!m || *m != n)
    return {v, 0};
  // The dividend must be known as nonnegative for the unsigned residue to agree with the
  // arithmetic on its parts; otherwise `v` stays whole as its own base with phase 0.
  IntegerRange range = state.firstEngine.getIntegerRange(x);
  if (!range.valid || range.low < 0)
    return {v, 0};
  if (auto add = x.getDefiningOp<arith::AddIOp>();
      add && add->getNumOperands() == 2) {
    for (unsigned constantSide : {1u, 0u}) {
      std::optional<int64_t> f =
          getConstantIntThroughCasts(add->getOperand(constantSide));
      if (!f)
        continue;
      ModularPhase inner = decomposeModularPhase(
          state, add->getOperand(1 - constantSide), n, depth + 1);
      // The addend may be negative: for -3 and n = 8 the added amount is -3 + 8 = 5. Nested
      // residues accumulate, so `((y + 2) % 8 + 5) % 8` has base y and phase 7, provided the
      // dividends have nonnegative ranges.
      inner.phase = normalizeMod(Int128(inner.phase) + Int128(*f) % n + n, n);
      return inner;
    }
  }
  // Without a constant addend the residue can be dropped, because x % n and x have the same phase
  // modulo n.
  return decomposeModularPhase(state, x, n, depth + 1);
}

ProofResult mlir::velkir::proveDistinctSelectionPhases(SyncProofState &state,
                                                       Value a, Value b,
                                                       int64_t n) {
  if (n <= 1)
    return {false, kSelectionDomainTooSmallReason};
  IntegerRange ra = state.firstEngine.getIntegerRange(a);
  IntegerRange rb = state.firstEngine.getIntegerRange(b);
  // Both selectors must lie in [0, n); only then do different residues mean different selected
  // elements and not just different numbers.
  if (!ra.valid || !rb.valid || ra.low < 0 || rb.low < 0 || ra.high >= n ||
      rb.high >= n)
    return {false, kSelectionBoundsUnprovenReason};
  ModularPhase pa = decomposeModularPhase(state, a, n, 0);
  ModularPhase pb = decomposeModularPhase(state, b, n, 0);
  // Phases are comparable only over the same base: both constant, or two bases proven identical.
  // For n = 4, `i` and `(i + 1) % 4` share base i and have phases 0 and 1, hence differ.
  bool basesRelated =
      (!pa.base && !pb.base) ||
      (pa.base && pb.base &&
       state.firstEngine.proveResourceIdentity(pa.base, pb.base).proved);
  if (!basesRelated || pa.phase == pb.phase)
    return {false, kPhasesUnrelatedReason};
  return {true, kDistinctPhasesReason};
}

ProofResult mlir::velkir::proveDistinctRecurrencePhases(
    IntegerEqualityEngine &engine, Value a, Value b, int64_t n,
    bool wantDistinct, const IterationFacts &facts,
    ArrayRef<Operation *> snapshotLoops) {
  if (n <= 0 || !provesSelectorInDomain(engine, a, n) ||
      !provesSelectorInDomain(engine, b, n))
    return {false, kRecurrenceDomainUnprovenReason};
  ClosedFormPhase pa =
      computeClosedFormPhase(engine, a, n, facts, 0, snapshotLoops);
  // Only `a` is read at the snapshot; `b` is read at the current iteration and gets no snapshot
  // loops.
  ClosedFormPhase pb = computeClosedFormPhase(engine, b, n, facts, 0, {});
  if (!pa.modeled || !pb.modeled)
    return {false, kUnmodeledSnapshotReason};
  int64_t difference = normalizeMod(Int128(pa.phase) - pb.phase, n);
  // Subtracts the terms of `b` from those of `a` in place. A term found only in `b` is added with
  // its negated coefficient, so nothing is lost from the difference.
  for (const PhaseTerm &term : pb.terms) {
    int64_t negated = normalizeMod(-Int128(term.coefficient), n);
    auto match = llvm::find_if(pa.terms, [&](const PhaseTerm &other) {
      if (other.kind != term.kind)
        return false;
      if (other.key == term.key)
        return true;
      // Opaque terms may also cancel through an identity proof; loop terms need the very same
      // induction variable.
      return term.kind == PhaseTermKind::Opaque &&
             engine.proveResourceIdentity(other.key, term.key).proved;
    });
    if (match != pa.terms.end())
      match->coefficient =
          normalizeMod(Int128(match->coefficient) + negated, n);
    else
      pa.terms.push_back({term.key, term.kind, negated});
  }
  // A remaining coefficient leaves the difference dependent on an unknown count or value, so
  // neither equality nor distinctness follows.
  if (llvm::any_of(pa.terms,
                   [](const PhaseTerm &term) { return term.coefficient != 0; }))
    return {false, kUnrelatedRecurrencePhasesReason};
  // With n = 2, a selector that advances by 1 and its snapshot from the previous iteration have
  // equal loop terms and constants 0 and 1; the difference is 1, so they are distinct. The same
  // reason is returned when the closed forms decide against the request.
  bool proved = wantDistinct ? difference != 0 : difference == 0;
  return {proved, kClosedFormInductionReason};
}
