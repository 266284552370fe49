//===- LoopPhases.cpp - loops followed phase by phase ---------------------===//

#include "transforms/sync/crosscore/LoopPhases.h"

#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/IntegerValues.h"
#include "transforms/sync/proofs/ResidueForms.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/Support/MathExtras.h"

#include <numeric>

using namespace mlir;
using namespace mlir::velkir;

/// How deep the walks follow operands: a lowered double buffer of 16 slots
/// chooses its counter through two chains of 15 selections (the slot's
/// Buffer id, then the counter of that id) above the residue.
static constexpr unsigned kMaxPhaseDepth = 64;

/// An operation whose result depends on its operands alone.
static bool isPureLeaf(Operation *op) {
  // A block argument has no defining operation, so the null test ends a walk there. An operation
  // without operands, such as a constant, is refused too, since there is nothing below it to
  // follow.
  return op && op->getNumRegions() == 0 && op->getNumOperands() != 0 &&
         isPure(op);
}

// Argument 0 of an `scf.for` body is the induction variable; the arguments after it are the
// iteration arguments, which `matchCarriedResidue` handles.
static bool isInductionVar(Value value) {
  auto argument = dyn_cast<BlockArgument>(value);
  return argument && argument.getArgNumber() == 0 &&
         isa_and_nonnull<scf::ForOp>(argument.getOwner()->getParentOp());
}

//===----------------------------------------------------------------------===//
// LoopPeriods
//===----------------------------------------------------------------------===//

llvm::ArrayRef<Value> LoopPeriods::inductionsOf(Value value, unsigned depth) {
  // Collects, without duplicates, the induction variables that `value` is computed from through
  // pure operations. The returned view points into the memo, so a caller must finish with it
  // before another call can insert an entry.
  auto found = inductions.find(value);
  if (found != inductions.end())
    return found->second;
  llvm::SmallVector<Value, 1> result;
  if (isInductionVar(value)) {
    result.push_back(value);
  } else if (Operation *def = value.getDefiningOp();
             isPureLeaf(def) && depth < kMaxPhaseDepth) {
    for (Value operand : def->getOperands())
      for (Value iv : inductionsOf(operand, depth + 1))
        if (!llvm::is_contained(result, iv))
          result.push_back(iv);
  }
  // An empty answer is stored as well, so a value that depends on no induction variable is not
  // walked again.
  return inductions[value] = std::move(result);
}

// Recognizes an iteration argument that each iteration replaces by (itself + offset) mod m, with
// constant start, lower bound and step. An argument that starts at 0 and yields (x + 1) mod 2
// gives initial 0, offset 1, modulus 2: the slot toggle 0, 1, 0, 1.
std::optional<CarriedResidue> mlir::velkir::matchCarriedResidue(Value value) {
  auto argument = dyn_cast<BlockArgument>(value);
  if (!argument || argument.getArgNumber() == 0)
    return std::nullopt;
  auto loop = dyn_cast_or_null<scf::ForOp>(argument.getOwner()->getParentOp());
  if (!loop || argument.getOwner() != loop.getBody())
    return std::nullopt;
  // Initial values and yield operands do not count the induction variable, so both sit one
  // position below the block argument.
  unsigned index = argument.getArgNumber() - 1;
  if (index >= loop.getInitArgs().size())
    return std::nullopt;
  auto yield = cast<scf::YieldOp>(loop.getBody()->getTerminator());
  // The yielded value is what the argument holds in the next iteration. The match counts only if
  // its base is this same argument; a loop that rotates two arguments through each other is
  // refused below.
  std::optional<ResidueIncrement> step =
      matchResidueIncrement(yield.getOperand(index));
  std::optional<int64_t> initial =
      getConstantIntThroughCasts(loop.getInitArgs()[index]);
  std::optional<int64_t> lower = getConstantIntThroughCasts(loop.getLowerBound());
  std::optional<int64_t> stride = getConstantIntThroughCasts(loop.getStep());
  // The value stays in [0, m) from an initial value there, so a toggle and
  // a remainder of a non-negative sum keep their meaning.
  if (!step || step->base != value || step->modulus < 2 || !initial ||
      *initial < 0 || *initial >= step->modulus || !lower || !stride ||
      *stride <= 0)
    return std::nullopt;
  return CarriedResidue{loop, *initial, step->offset, step->modulus, *lower,
                        *stride};
}

// Merges one more period into the loop's modulus, counted in units of the induction variable. The
// entry starts at 1, the neutral element of lcm: periods 2 and 3 give 6, after which every
// recorded residue repeats together.
void LoopPeriods::addPeriod(Operation *loop, int64_t period) {
  int64_t &modulus = moduli.try_emplace(loop, 1).first->second;
  // 0 marks a cycle too long to follow.
  if (modulus != 0)
    modulus = std::lcm(modulus, period);
  // Once the modulus is 0 it stays 0, because the lcm above is skipped. `cycleOf` then gives no
  // cycle and `hasOverlongCycle` can report it.
  if (modulus > kMaxLoopCycleIterations * kMaxLoopCycleIterations)
    modulus = 0;
}

// Walks down from `root` and records, for each loop met, the period after which the residues under
// `root` repeat. `cycleOf` and `hasOverlongCycle` read what is collected here, so every value of
// interest has to be traced before they are asked.
void LoopPeriods::trace(Value root) {
  llvm::SmallVector<std::pair<Value, unsigned>, 8> work{{root, 0}};
  while (!work.empty()) {
    auto [value, depth] = work.pop_back_val();
    // The depth test comes before the insertion, so a value reached too deep is not marked as
    // traced and can still be followed over a shorter path. Values traced from an earlier root are
    // skipped, their periods being recorded already.
    if (!value || depth > kMaxPhaseDepth || !traced.insert(value).second)
      continue;
    // A value each iteration advances modulo m repeats every m iterations,
    // every m steps of the induction variable.
    if (std::optional<CarriedResidue> carried = matchCarriedResidue(value)) {
      // With modulus 2 and loop step 4 the period is 8: the value at induction variable 0 returns
      // at 8. An offset of 0 leaves the value at its initial one, so it adds no period.
      if (carried->offset != 0)
        addPeriod(carried->loop, carried->modulus * carried->step);
      continue;
    }
    Operation *def = value.getDefiningOp();
    if (!isPureLeaf(def))
      continue;
    if (std::optional<ResidueForm> form = matchResidueForm(value);
        form && form->modulus > 1) {
      // (x / d) mod m follows x modulo d * m.
      int64_t period = form->modulus;
      Value dividend = form->dividend;
      // Each division below the remainder widens the period by its divisor: (iv / 4) mod 2 starts
      // at period 2 and ends at 8, with iv as the dividend.
      while (std::optional<QuotientForm> quotient =
                 matchQuotientForm(dividend)) {
        if (llvm::MulOverflow(period, quotient->divisor, period))
          break;
        dividend = quotient->dividend;
      }
      // A dividend may mix the induction variables of several nested loops; each of those loops
      // gets the period.
      for (Value iv : inductionsOf(dividend, 0))
        addPeriod(cast<BlockArgument>(iv).getOwner()->getParentOp(), period);
    }
    // The operands are followed even after a residue has matched, since a selection or a dividend
    // can hold further residues with other periods.
    for (Value operand : def->getOperands())
      work.push_back({operand, depth + 1});
  }
}

/// The constant lower bound (at least 0) and positive step of `loop`.
static std::optional<std::pair<int64_t, int64_t>> cycleBounds(scf::ForOp loop) {
  std::optional<int64_t> lower = getConstantIntThroughCasts(loop.getLowerBound());
  std::optional<int64_t> step = getConstantIntThroughCasts(loop.getStep());
  // A non-negative start and a positive step keep the induction variable non-negative, so the
  // plain `%` in `cycleOf` yields residues in [0, modulus).
  if (!lower || !step || *lower < 0 || *step <= 0)
    return std::nullopt;
  return std::make_pair(*lower, *step);
}

// Lists the residues the induction variable takes, in iteration order, until they repeat. No
// answer means no recorded period, a period too long to follow, or bounds that are not usable
// constants.
std::optional<LoopCycle> LoopPeriods::cycleOf(scf::ForOp loop) const {
  auto found = moduli.find(loop);
  if (found == moduli.end() || found->second < 2)
    return std::nullopt;
  std::optional<std::pair<int64_t, int64_t>> bounds = cycleBounds(loop);
  if (!bounds)
    return std::nullopt;
  auto [lower, step] = *bounds;
  LoopCycle cycle;
  cycle.modulus = found->second;
  // The residues repeat after modulus / gcd(step, modulus) iterations. Modulus 8 and step 6 have
  // gcd 2, so 4 iterations: from lower bound 0 the residues are 0, 6, 4, 2.
  int64_t iterations = cycle.modulus / std::gcd(step, cycle.modulus);
  if (iterations > kMaxLoopCycleIterations)
    return std::nullopt;
  for (int64_t k = 0; k < iterations; ++k)
    cycle.residues.push_back(
        (lower % cycle.modulus + k * (step % cycle.modulus)) % cycle.modulus);
  return cycle;
}

// Separates a loop whose cycle is too long from one without a cycle, which `cycleOf` answers
// alike. Bounds that are not usable constants give false here.
bool LoopPeriods::hasOverlongCycle(scf::ForOp loop) const {
  auto found = moduli.find(loop);
  if (found == moduli.end() || found->second == 1)
    return false;
  std::optional<std::pair<int64_t, int64_t>> bounds = cycleBounds(loop);
  if (!bounds)
    return false;
  // A modulus of 0 marks a period too long to keep.
  int64_t modulus = found->second;
  // The test for 0 has to come first: gcd(step, 0) is the step and 0 / step is 0, which would pass
  // for a short cycle.
  return modulus == 0 ||
         modulus / std::gcd(bounds->second, modulus) > kMaxLoopCycleIterations;
}

//===----------------------------------------------------------------------===//
// ScalarFacts
//===----------------------------------------------------------------------===//

void ScalarFacts::setSubBlock(std::optional<int64_t> id) {
  // Without an id the sub-block is undecided, and values that need it stay unknown.
  subBlock = id;
  // Memoized answers, failures included, hold only under the facts they were computed with, so
  // each change of facts drops them all.
  memo.clear();
}

void ScalarFacts::pushResidue(const InductionResidue &residue) {
  residues.push_back(residue);
  memo.clear();
}

// Undoes the latest `pushResidue`; pushes and pops must pair up, as the list may not be empty
// here.
void ScalarFacts::popResidue() {
  residues.pop_back();
  memo.clear();
}

std::optional<int64_t> ScalarFacts::evaluate(Value value) {
  std::optional<Known> result = known(value, 0);
  // A `Known` with modulus 0 is an exact value; any other modulus m says only that the value is
  // congruent to `value` modulo m. Knowing "1 modulo 4" is therefore no answer here.
  if (!result || result->modulus != 0)
    return std::nullopt;
  return result->value;
}

// Follows selections as far as the current facts decide them and returns the value where it had to
// stop. The result may be `value` itself or a selection only partly resolved, never null for a
// non-null input with complete operands.
Value ScalarFacts::chosen(Value value) {
  for (unsigned depth = 0; value && depth < kMaxPhaseDepth; ++depth) {
    Operation *def = value.getDefiningOp();
    if (isa_and_nonnull<IntSelectOp, TensorSelectOp>(def)) {
      std::optional<int64_t> selector = evaluate(def->getOperand(0));
      // Operand 0 is the selector and the candidates follow it. With three candidates, selector 1
      // takes operand 2, while 5 or -1 takes operand 3, the last one.
      unsigned count = def->getNumOperands() - 1;
      if (!selector || count == 0)
        return value;
      // Any other selector picks the last candidate.
      uint64_t index = *selector >= 0 && uint64_t(*selector) < count
                           ? uint64_t(*selector)
                           : count - 1;
      value = def->getOperand(1 + index);
      continue;
    }
    if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
      std::optional<int64_t> condition = evaluate(select.getCondition());
      if (!condition)
        return value;
      value = *condition ? select.getTrueValue() : select.getFalseValue();
      continue;
    }
    return value;
  }
  return value;
}

// Computes what the current facts say about `value`, memoized. Carried residues are tried before
// plain block arguments because an iteration argument is a block argument too, and only the first
// test relates it to the induction variable.
std::optional<ScalarFacts::Known> ScalarFacts::known(Value value,
                                                    unsigned depth) {
  if (!value || depth > kMaxPhaseDepth)
    return std::nullopt;
  auto found = memo.find(value);
  if (found != memo.end())
    return found->second;
  std::optional<Known> result;
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(value)) {
    // An i1 true reads as -1 through casts.
    int64_t v = value.getType().isInteger(1) ? (*constant != 0) : *constant;
    result = Known{v, 0, v >= 0};
  } else if (std::optional<CarriedResidue> carried =
                 matchCarriedResidue(value)) {
    result = knownCarried(*carried);
  } else if (isa<BlockArgument>(value)) {
    // The loop does not stop at a match, so the residue pushed last for an induction variable
    // wins. It is entered as non-negative, which holds for cycles from `cycleOf`, since that
    // demands a lower bound of at least 0 and a positive step.
    for (const InductionResidue &residue : residues)
      if (residue.inductionVar == value)
        result = Known{residue.residue, residue.modulus, true};
  } else {
    result = knownDefinition(value, depth);
  }
  memo[value] = result;
  return result;
}

/// `v` reduced into [0, modulus).
static int64_t reduce(int64_t v, int64_t modulus) {
  // `%` takes the sign of the dividend: -3 % 8 is -3, which becomes 5.
  int64_t r = v % modulus;
  return r < 0 ? r + modulus : r;
}

std::optional<ScalarFacts::Known>
ScalarFacts::knownCarried(const CarriedResidue &carried) {
  if (carried.offset == 0)
    return Known{carried.initial, 0, true};
  // The iteration number t = (iv - lb) / step modulo m follows from the
  // induction variable modulo a multiple of m * step.
  int64_t period = carried.modulus * carried.step;
  // Take lower bound 2, step 4, modulus 2, offset 1 and initial 0, so the period is 8. An
  // induction variable of 6 modulo 8 is 4 past the bound, which is iteration 1, and the value is
  // 1. A residue whose modulus is no multiple of 8 would leave the iteration open and is passed
  // over.
  for (const InductionResidue &residue : residues) {
    scf::ForOp loop = carried.loop;
    if (residue.inductionVar != loop.getInductionVar() ||
        residue.modulus % period != 0)
      continue;
    int64_t since = reduce(residue.residue - carried.lower, period);
    // The induction variable only takes values a whole number of steps from the lower bound, so
    // such a residue matches no iteration.
    if (since % carried.step != 0)
      return std::nullopt;
    int64_t iteration = since / carried.step;
    return Known{reduce(carried.initial + carried.offset * iteration,
                        carried.modulus),
                 0, true};
  }
  return std::nullopt;
}

// Derives the result of an operation from its operands. The order matters: the sub-block id,
// casts, selections and comparisons come first, because they can be decided with an operand
// unknown or need not have two; the rest are binary operations that need both sides known.
std::optional<ScalarFacts::Known>
ScalarFacts::knownDefinition(Value value, unsigned depth) {
  Operation *def = value.getDefiningOp();
  if (isSubblockId(value)) {
    if (!subBlock)
      return std::nullopt;
    return Known{*subBlock, 0, true};
  }
  if (isa<arith::IndexCastOp, arith::IndexCastUIOp, arith::ExtSIOp,
          arith::ExtUIOp, arith::TruncIOp>(def)) {
    std::optional<Known> operand = known(def->getOperand(0), depth + 1);
    if (!operand)
      return std::nullopt;
    // A value known modulo its modulus keeps it only when the cast keeps
    // the value.
    if (operand->modulus != 0 && (!operand->nonNegative ||
                                  isa<arith::TruncIOp>(def)))
      return std::nullopt;
    // An index is taken as 64 bits wide, the width all the arithmetic here is done in.
    unsigned width = value.getType().isIndex()
                         ? 64
                         : value.getType().getIntOrFloatBitWidth();
    // A truncation to i1 keeps the low bit, a condition (the sub-block id
    // as a test of sub-block 1).
    if (operand->modulus == 0 && width == 1 && isa<arith::TruncIOp>(def))
      return Known{operand->value & 1, 0, true};
    // An exact value must fit the result type, or the cast would change it: 300 cut to i8 is left
    // unknown. The unsigned casts also accept the unsigned range, so 40000 passes an
    // `index_castui` to i16.
    if (operand->modulus == 0 && width < 64 &&
        !llvm::isIntN(width, operand->value) &&
        !(isa<arith::ExtUIOp, arith::IndexCastUIOp>(def) &&
          llvm::isUIntN(width, operand->value)))
      return std::nullopt;
    return operand;
  }
  if (auto select = dyn_cast<arith::SelectOp>(def)) {
    // Only the condition and the arm it picks must be known; the other arm may be anything.
    std::optional<int64_t> condition = evaluate(select.getCondition());
    if (!condition)
      return std::nullopt;
    return known(*condition ? select.getTrueValue() : select.getFalseValue(),
                 depth + 1);
  }
  if (isa<IntSelectOp>(def)) {
    Value picked = chosen(value);
    // `chosen` hands back the same value when the selector is undecided. Going on would ask for
    // that value again and again down to the depth limit.
    if (picked == value)
      return std::nullopt;
    return known(picked, depth + 1);
  }
  if (isa<arith::CmpIOp>(def))
    return compare(def, depth);
  if (def->getNumOperands() != 2 || def->getNumResults() != 1)
    return std::nullopt;
  std::optional<Known> lhs = known(def->getOperand(0), depth + 1);
  if (!lhs)
    return std::nullopt;
  std::optional<Known> rhs = known(def->getOperand(1), depth + 1);
  if (!rhs)
    return std::nullopt;

  if (std::optional<ResidueForm> form = matchResidueForm(value)) {
    // A value known modulo m has a residue modulo d only when d divides m;
    // a remainder, signed or not, of a non-negative value, a mask of any.
    std::optional<Known> x = known(form->dividend, depth + 1);
    // In two's complement a mask gives the non-negative residue even of a negative value: -3 & 7
    // is 5, the same as `reduce(-3, 8)`. A signed remainder would give -3, hence the sign test for
    // the other forms.
    bool masked = isa<arith::AndIOp>(def);
    if (!x || (!masked && !x->nonNegative) ||
        (x->modulus != 0 && x->modulus % form->modulus != 0))
      return std::nullopt;
    // The result is exact although x may be known only modulo m: x = 5 modulo 8 gives exactly 1
    // for x mod 4, while x mod 6 stays open because 6 does not divide 8.
    return Known{reduce(x->value, form->modulus), 0, true};
  }
  // A quotient by a constant (a division or a shift, ResidueForms.h) or
  // by a divisor the facts decide.
  std::optional<int64_t> divisor;
  if (std::optional<QuotientForm> quotient = matchQuotientForm(value))
    divisor = quotient->divisor;
  else if (isa<arith::DivUIOp, arith::DivSIOp>(def) && rhs->modulus == 0)
    divisor = rhs->value;
  if (divisor) {
    // x = q * m + r with d dividing m: x / d = q * (m / d) + r / d, for a
    // non-negative x.
    if (*divisor <= 0 || !lhs->nonNegative ||
        (lhs->modulus != 0 && lhs->modulus % *divisor != 0))
      return std::nullopt;
    // For x = 5 modulo 8 and divisor 4 the result is 1 modulo 2: x = 13 gives 3, which is odd. An
    // exact x keeps modulus 0 and gives an exact quotient.
    return Known{lhs->value / *divisor,
                 lhs->modulus == 0 ? 0 : lhs->modulus / *divisor, true};
  }
  if (isa<arith::RemUIOp, arith::RemSIOp>(def)) {
    // A divisor the facts decide.
    if (rhs->modulus != 0 || rhs->value <= 0 || !lhs->nonNegative ||
        (lhs->modulus != 0 && lhs->modulus % rhs->value != 0))
      return std::nullopt;
    // As with a constant divisor, the remainder is exact once the divisor divides the known
    // modulus: 7 modulo 12 by 6 gives 1.
    return Known{lhs->value % rhs->value, 0, true};
  }
  bool add = isa<arith::AddIOp>(def), sub = isa<arith::SubIOp>(def),
       mul = isa<arith::MulIOp>(def);
  // Two exact sides give an exact result. A sum, difference or product that overflows 64 bits is
  // given up, and so is an operation other than the six handled here.
  if (lhs->modulus == 0 && rhs->modulus == 0) {
    int64_t result;
    if (add ? llvm::AddOverflow(lhs->value, rhs->value, result)
        : sub ? llvm::SubOverflow(lhs->value, rhs->value, result)
        : mul ? llvm::MulOverflow(lhs->value, rhs->value, result)
              : false)
      return std::nullopt;
    if (isa<arith::AndIOp>(def))
      result = lhs->value & rhs->value;
    else if (isa<arith::OrIOp>(def))
      result = lhs->value | rhs->value;
    else if (isa<arith::XOrIOp>(def))
      result = lhs->value ^ rhs->value;
    else if (!add && !sub && !mul)
      return std::nullopt;
    return Known{result, 0, result >= 0};
  }
  // Bitwise operations do not respect congruence modulo an arbitrary m, so only sums, differences
  // and products go on with partial knowledge.
  if (!add && !sub && !mul)
    return std::nullopt;
  // At least one side is known modulo m only: so is the result.
  int64_t modulus = std::gcd(lhs->modulus, rhs->modulus);
  // An exact side has modulus 0 and gcd(0, m) is m, so it costs nothing: 3 modulo 4 plus exactly 5
  // is 0 modulo 4. Two partial sides keep their common divisor: 1 modulo 6 plus 3 modulo 4 is 0
  // modulo 2.
  int64_t a = reduce(lhs->value, modulus), b = reduce(rhs->value, modulus);
  int64_t result = add ? a + b : sub ? a - b : a * b;
  // A difference may fall below zero even when both sides are non-negative. Clearing the flag
  // stops later quotients and remainders from relying on its residue.
  bool nonNegative = !sub && lhs->nonNegative && rhs->nonNegative;
  return Known{reduce(result, modulus), modulus, nonNegative};
}

// Decides a comparison in one of two ways: by number when both sides are exact, or, for equality
// and inequality only, by which value each side selects.
std::optional<ScalarFacts::Known> ScalarFacts::compare(Operation *op,
                                                      unsigned depth) {
  auto cmp = cast<arith::CmpIOp>(op);
  arith::CmpIPredicate predicate = cmp.getPredicate();
  std::optional<Known> lhs = known(cmp.getLhs(), depth + 1);
  std::optional<Known> rhs = known(cmp.getRhs(), depth + 1);
  if (lhs && rhs && lhs->modulus == 0 && rhs->modulus == 0) {
    bool result = arith::applyCmpPredicate(
        predicate, llvm::APInt(64, lhs->value, /*isSigned=*/true),
        llvm::APInt(64, rhs->value, /*isSigned=*/true));
    return Known{result, 0, true};
  }
  if (predicate != arith::CmpIPredicate::eq &&
      predicate != arith::CmpIPredicate::ne)
    return std::nullopt;
  // Selected identities: the same value, or two Buffer identities.
  Value a = chosen(cmp.getLhs()), b = chosen(cmp.getRhs());
  // Stays empty when neither case below applies: two different SSA values may still be equal at
  // run time, so being distinct proves nothing.
  std::optional<bool> same;
  auto identityA = a.getDefiningOp<BufferResourceOp>();
  auto identityB = b.getDefiningOp<BufferResourceOp>();
  if (a == b)
    same = true;
  else if (identityA && identityB)
    same = identityA.getBuffer() == identityB.getBuffer();
  if (!same)
    return std::nullopt;
  bool result = predicate == arith::CmpIPredicate::eq ? *same : !*same;
  return Known{result, 0, true};
}

//===----------------------------------------------------------------------===//
// KnownConditions
//===----------------------------------------------------------------------===//

/// The value of the integer `value` on sub-block `subblock`: a constant, or
/// the sub-block id through integer casts.
static std::optional<int64_t> integerOnSubblock(Value value,
                                                unsigned subblock) {
  if (std::optional<int64_t> c = getConstantIntThroughCasts(value))
    return c;
  // Only integer casts are looked through; any arithmetic on the sub-block id ends the search
  // without an answer.
  for (unsigned depth = 0; value && depth <= kMaxPhaseDepth; ++depth) {
    if (isSubblockId(value))
      return int64_t(subblock);
    Operation *def = value.getDefiningOp();
    if (!isIntegerCastOp(def))
      return std::nullopt;
    value = def->getOperand(0);
  }
  return std::nullopt;
}

// Decides one atom of a predicate for one sub-block. Undecided answers are cached too, and each
// sub-block has its own cache because the same atom can differ between them.
std::optional<bool> KnownConditions::atomOn(uint32_t index,
                                            unsigned subblock) {
  auto found = atomValues[subblock].find(index);
  if (found != atomValues[subblock].end())
    return found->second;
  const ConditionAtom &atom = algebra.getAtom(index);
  std::optional<bool> value;
  if (!atom.isComparison()) {
    if (std::optional<SubblockLanes> lanes =
            evaluatePerSubblock(atom.condition, 0, memo)) {
      // The evaluation covers both sub-blocks at once; the lane of the requested one is read, and
      // a lane that may go either way leaves the atom undecided.
      uint32_t lane = subblock == 0 ? lanes->lane0() : lanes->lane1();
      if (lane != kLaneEither)
        value = lane == kLaneTrue;
    }
  } else if (dependsOnSubblockId(atom.lhs, 0, memo) ||
             dependsOnSubblockId(atom.rhs, 0, memo)) {
    // A comparison atom stands for lhs < rhs. With the sub-block id on the left and 1 on the right
    // it is true on sub-block 0 and false on sub-block 1. Comparisons that do not involve the id
    // are not evaluated at all.
    std::optional<int64_t> lhs = integerOnSubblock(atom.lhs, subblock);
    std::optional<int64_t> rhs = integerOnSubblock(atom.rhs, subblock);
    if (lhs && rhs)
      value = *lhs < *rhs;
  }
  atomValues[subblock][index] = value;
  return value;
}

// Restates `p` for one sub-block with the atom values `atomOn` can decide. The cache is per
// sub-block, since one predicate may reduce to different results on the two.
PredicateId KnownConditions::on(PredicateId p, unsigned subblock) {
  return algebra.assign(
      p, [&](uint32_t atom) { return atomOn(atom, subblock); },
      assigned[subblock]);
}

// Tells whether `p` mentions a value that exists only inside `op`, and so could not be used at a
// point outside it.
bool mlir::velkir::namesValueDefinedIn(ControlPredicateAlgebra &algebra,
                                       PredicateId p, Operation *op) {
  auto inside = [&](Value v) {
    if (!v)
      return false;
    // The two tests differ on purpose: a block argument of `op` itself, such as its induction
    // variable, lies inside it, whereas a result of `op` is visible outside, so only operations
    // nested in `op` count for results.
    if (auto argument = dyn_cast<BlockArgument>(v))
      return op->isAncestor(argument.getOwner()->getParentOp());
    return op->isProperAncestor(v.getDefiningOp());
  };
  for (uint32_t index : algebra.atomsOf(p)) {
    const ConditionAtom &atom = algebra.getAtom(index);
    if (inside(atom.condition) || inside(atom.lhs) || inside(atom.rhs))
      return true;
  }
  return false;
}
