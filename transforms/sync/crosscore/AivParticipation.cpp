//===- AivParticipation.cpp - vector sub-blocks that run an operation -----===//

#include "transforms/sync/crosscore/AivParticipation.h"

#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

using namespace mlir;
using namespace mlir::velkir;

// Works out which of the two vector sub-blocks can run an operation, as a mask with bit 0 for
// sub-block 0 and bit 1 for sub-block 1. It climbs the enclosing `scf.if` operations and evaluates
// each condition per sub-block as true, false or either. Tests of the sub-block id use its values
// 0 and 1; tests of an even amount plus the id use parity. A condition that stays undecided ends
// the climb and reports both sub-blocks. One memo serves all queries of a climb.
static constexpr unsigned kMaxSubblockDepth = 64;

// A true operand settles the result even if the other is unknown; otherwise one unknown operand
// makes it unknown.
uint32_t mlir::velkir::laneOr(uint32_t a, uint32_t b) {
  if (a == kLaneTrue || b == kLaneTrue)
    return kLaneTrue;
  return (a != kLaneFalse || b != kLaneFalse) ? kLaneEither : kLaneFalse;
}

uint32_t mlir::velkir::laneAnd(uint32_t a, uint32_t b) {
  if (a == kLaneFalse || b == kLaneFalse)
    return kLaneFalse;
  return (a == kLaneTrue && b == kLaneTrue) ? kLaneTrue : kLaneEither;
}

static uint32_t laneNot(uint32_t a) {
  if (a == kLaneEither)
    return kLaneEither;
  return a == kLaneTrue ? kLaneFalse : kLaneTrue;
}

// These casts keep the lowest bit of their operand, which is what lets the parity reasoning pass
// through them.
bool mlir::velkir::isIntegerCastOp(Operation *op) {
  return isa_and_nonnull<arith::TruncIOp, arith::IndexCastOp, arith::ExtUIOp,
                          arith::ExtSIOp>(op);
}

bool mlir::velkir::isSubblockId(Value value) {
  return value && isa_and_nonnull<GetSubBlockIdOp, orvscalar::GetSubBlockIdOp>(
                      value.getDefiningOp());
}

/// A pure operation without regions (the only kind the parity reasoning
/// looks through).
static bool isPureLeafOp(Operation *op) {
  return op && op->getNumRegions() == 0 && isPure(op);
}

// Searches the operands of pure, region-free operations for the id. False also covers a search
// that stopped at a block argument, at an operation it does not look through or at the depth
// limit, so it means no dependence was found.
bool mlir::velkir::dependsOnSubblockId(Value value, unsigned depth,
                                       SubblockQueryMemo &memo) {
  if (!value || depth > kMaxSubblockDepth)
    return false;
  if (isSubblockId(value))
    return true;
  // The depth is part of the key because the limit cuts the search at different places: the same
  // value may get another answer when reached deeper down.
  auto found = memo.dependsOnId.find({value, depth});
  if (found != memo.dependsOnId.end())
    return found->second;
  Operation *def = value.getDefiningOp();
  bool result = false;
  if (isPureLeafOp(def) && def->getNumOperands() != 0)
    result = llvm::any_of(def->getOperands(), [&](Value operand) {
      return dependsOnSubblockId(operand, depth + 1, memo);
    });
  memo.dependsOnId[{value, depth}] = result;
  return result;
}

static bool isEvenConstant(Value value) {
  std::optional<int64_t> c = getConstantIntThroughCasts(value);
  return c && *c % 2 == 0;
}

// False means not proved even, not odd. Sums need two even terms; a product needs one even
// constant or two even factors.
bool mlir::velkir::isProvablyEven(Value value, unsigned depth,
                                  SubblockQueryMemo &memo) {
  if (!value || depth > kMaxSubblockDepth)
    return false;
  if (std::optional<int64_t> c = getConstantIntThroughCasts(value))
    return *c % 2 == 0;
  auto found = memo.even.find({value, depth});
  if (found != memo.even.end())
    return found->second;
  Operation *def = value.getDefiningOp();
  bool result = false;
  if (!isPureLeafOp(def)) {
    result = false;
  } else if (auto add = dyn_cast<arith::AddIOp>(def)) {
    result = isProvablyEven(add.getLhs(), depth + 1, memo) &&
             isProvablyEven(add.getRhs(), depth + 1, memo);
  } else if (auto mul = dyn_cast<arith::MulIOp>(def)) {
    result = isEvenConstant(mul.getRhs()) || isEvenConstant(mul.getLhs()) ||
             (isProvablyEven(mul.getLhs(), depth + 1, memo) &&
              isProvablyEven(mul.getRhs(), depth + 1, memo));
  } else if (isIntegerCastOp(def)) {
    result = isProvablyEven(def->getOperand(0), depth + 1, memo);
  }
  memo.even[{value, depth}] = result;
  return result;
}

// Splits a value into coefficient * id + remainder and tracks only whether the remainder is even.
// For `id + 2 * k`, the id gives {1, true, true} and `2 * k` gives {0, true, true}, so the sum is
// {1, true, true}. Products with a non-constant factor and coefficients that overflow give an
// invalid form.
SubblockAffineForm
mlir::velkir::decomposeSubblockAffine(Value value, unsigned depth,
                                      SubblockQueryMemo &memo) {
  SubblockAffineForm invalid;
  if (!value || depth > kMaxSubblockDepth)
    return invalid;
  if (isSubblockId(value))
    return {1, true, true};
  // Without the id the whole value is remainder, so the coefficient is 0.
  if (!dependsOnSubblockId(value, 0, memo))
    return {0, isProvablyEven(value, 0, memo), true};
  auto found = memo.affine.find({value, depth});
  if (found != memo.affine.end())
    return found->second;
  Operation *def = value.getDefiningOp();
  SubblockAffineForm result;
  if (!isPureLeafOp(def)) {
    result = invalid;
  } else if (auto add = dyn_cast<arith::AddIOp>(def)) {
    SubblockAffineForm a = decomposeSubblockAffine(add.getLhs(), depth + 1, memo);
    SubblockAffineForm b = decomposeSubblockAffine(add.getRhs(), depth + 1, memo);
    int64_t sum;
    if (a.valid && b.valid &&
        !__builtin_add_overflow(a.coefficient, b.coefficient, &sum))
      result = {sum, a.remainderEven && b.remainderEven, true};
  } else if (auto mul = dyn_cast<arith::MulIOp>(def)) {
    Value other;
    std::optional<int64_t> factor = getConstantIntThroughCasts(mul.getRhs());
    if (factor) {
      other = mul.getLhs();
    } else if ((factor = getConstantIntThroughCasts(mul.getLhs()))) {
      other = mul.getRhs();
    }
    if (other) {
      SubblockAffineForm form = decomposeSubblockAffine(other, depth + 1, memo);
      int64_t product;
      // The factor scales both parts, and an even factor makes any remainder even: `2 * (id + n)`
      // has coefficient 2 and an even remainder, whatever n is.
      if (form.valid &&
          !__builtin_mul_overflow(form.coefficient, *factor, &product))
        result = {product, form.remainderEven || *factor % 2 == 0, true};
    }
  } else if (isIntegerCastOp(def)) {
    result = decomposeSubblockAffine(def->getOperand(0), depth + 1, memo);
  }
  memo.affine[{value, depth}] = result;
  return result;
}

// Compares 2k + id with the constant g. An empty result means the two sub-blocks may disagree in a
// way the lanes do not express.
std::optional<SubblockLanes>
mlir::velkir::evaluateParityComparison(arith::CmpIPredicate predicate,
                                       int64_t g) {
  using P = arith::CmpIPredicate;
  // Compared with 0 rather than 1, because the remainder of a negative odd number is -1.
  bool odd = g % 2 != 0;
  switch (predicate) {
  case P::sle:
  case P::sgt:
  case P::ule:
  case P::ugt:
    // For the same k, 2k and 2k + 1 fall on the same side of an odd bound: with g = 5, both 4 and
    // 5 pass `<= 5` and both 6 and 7 fail. With g = 4 the pair 4 and 5 would be split.
    if (odd)
      return SubblockLanes(kLaneEither, kLaneEither);
    return std::nullopt;
  case P::slt:
  case P::sge:
  case P::ult:
  case P::uge:
    // A strict bound splits no pair if it is even: 2 and 3 are both below 4, while 4 and 5 are
    // both not.
    if (!odd)
      return SubblockLanes(kLaneEither, kLaneEither);
    return std::nullopt;
  case P::eq:
    // The compared value is even on sub-block 0, so it never equals an odd
    // constant there; on sub-block 1 it may.
    if (odd)
      return SubblockLanes(kLaneFalse, kLaneEither);
    return std::nullopt;
  case P::ne:
    if (odd)
      return SubblockLanes(kLaneTrue, kLaneEither);
    return std::nullopt;
  }
  return std::nullopt;
}

static std::optional<SubblockLanes>
evaluateComparison(arith::CmpIOp cmp, SubblockQueryMemo &memo) {
  Value lhs = cmp.getLhs(), rhs = cmp.getRhs();
  arith::CmpIPredicate predicate = cmp.getPredicate();
  Value x = lhs, other = rhs;
  std::optional<int64_t> g = getConstantIntThroughCasts(rhs);
  if (!g) {
    x = rhs;
    other = lhs;
    g = getConstantIntThroughCasts(lhs);
    // The constant stands on the left: compare x against it with the
    // mirrored predicate.
    predicate = swapCmpIPredicate(predicate);
  }
  Operation *xDef = x.getDefiningOp();
  if (isSubblockId(x) ||
      (isIntegerCastOp(xDef) && isSubblockId(xDef->getOperand(0)))) {
    // Against a non-constant, the id's two values do not settle the test.
    if (!g)
      return std::nullopt;
    // Every spelling of a test of the id against a constant (`== 0`,
    // `!= 0`, `ugt 0`, `sgt 0`, `uge 1`, ...) is decided per sub-block by
    // its predicate on the id's two values, at the width compared.
    unsigned width = getIntegerOrIndexWidth(x.getType());
    if (width == 0 || width > 64)
      return std::nullopt;
    // Both sides are cut to the compared width because the outcome can depend on it: as i1, the id
    // 1 reads as -1 when signed, so `sgt 0` is false on sub-block 1, although it is true at i32.
    llvm::APInt constant =
        llvm::APInt(64, uint64_t(*g), /*isSigned=*/true).trunc(width);
    auto lane = [&](uint64_t id) {
      return uint32_t(arith::applyCmpPredicate(
          predicate, llvm::APInt(64, id).trunc(width), constant));
    };
    return SubblockLanes(lane(0), lane(1));
  }
  if (dependsOnSubblockId(other, 0, memo))
    return std::nullopt;
  if (dependsOnSubblockId(x, 0, memo)) {
    if (!g)
      return std::nullopt;
    SubblockAffineForm form = decomposeSubblockAffine(x, 0, memo);
    // The coefficient must be exactly 1, so that the sub-blocks hold neighbouring values. With 3 *
    // id the values are 0 and 3, and `<= 1` would split them even though 1 is odd.
    if (!form.valid || form.coefficient != 1 || !form.remainderEven)
      return std::nullopt;
    return evaluateParityComparison(predicate, *g);
  }
  return SubblockLanes(kLaneEither, kLaneEither);
}

/// Whether `value` is the i1 constant true or the integer constant 1.
static bool isTrueConstant(Value value) {
  std::optional<int64_t> c = getConstantIntThroughCasts(value);
  if (!c)
    return false;
  // An i1 true reads as -1 when sign-extended, so -1 counts only at that width.
  return *c == 1 || (*c == -1 && value.getType().isInteger(1));
}

// Separates two kinds of not knowing: an either lane says the condition may go both ways on that
// sub-block, while an empty result says the dependence on the id could not be resolved.
std::optional<SubblockLanes>
mlir::velkir::evaluatePerSubblock(Value cond, unsigned depth,
                                  SubblockQueryMemo &memo) {
  if (!cond || depth > kMaxSubblockDepth)
    return std::nullopt;
  if (isSubblockId(cond) || isa<BlockArgument>(cond))
    return SubblockLanes(kLaneEither, kLaneEither);
  // The id cast to i1 (`arith.trunci`): its low bit, set on sub-block 1.
  if (Operation *cast = cond.getDefiningOp();
      isIntegerCastOp(cast) && isSubblockId(cast->getOperand(0)))
    return SubblockLanes(kLaneFalse, kLaneTrue);
  if (std::optional<int64_t> c = getConstantIntThroughCasts(cond))
    return *c != 0 ? SubblockLanes(kLaneTrue, kLaneTrue)
                   : SubblockLanes(kLaneFalse, kLaneFalse);
  auto found = memo.lanes.find({cond, depth});
  if (found != memo.lanes.end())
    return found->second;
  // Never null here, since block arguments have returned above.
  Operation *def = cond.getDefiningOp();
  std::optional<SubblockLanes> result;
  // Both operands must be decided: an `and` with one false side still stays undecided if the other
  // side is.
  auto combine = [&](Value a, Value b, uint32_t (*lane)(uint32_t, uint32_t)) {
    std::optional<SubblockLanes> l = evaluatePerSubblock(a, depth + 1, memo);
    if (!l)
      return;
    std::optional<SubblockLanes> r = evaluatePerSubblock(b, depth + 1, memo);
    if (!r)
      return;
    result = SubblockLanes(lane(l->lane0(), r->lane0()),
                           lane(l->lane1(), r->lane1()));
  };
  if (auto cmp = dyn_cast<arith::CmpIOp>(def)) {
    result = evaluateComparison(cmp, memo);
  } else if (auto andOp = dyn_cast<arith::AndIOp>(def)) {
    combine(andOp.getLhs(), andOp.getRhs(), laneAnd);
  } else if (auto orOp = dyn_cast<arith::OrIOp>(def)) {
    combine(orOp.getLhs(), orOp.getRhs(), laneOr);
  } else if (auto xorOp = dyn_cast<arith::XOrIOp>(def)) {
    // Xor with true is negation and flips each lane. Any other xor stays undecided.
    if (isTrueConstant(xorOp.getRhs()))
      if (std::optional<SubblockLanes> a =
              evaluatePerSubblock(xorOp.getLhs(), depth + 1, memo))
        result = SubblockLanes(laneNot(a->lane0()), laneNot(a->lane1()));
  } else if (!dependsOnSubblockId(cond, 0, memo)) {
    result = SubblockLanes(kLaneEither, kLaneEither);
  }
  memo.lanes[{cond, depth}] = result;
  return result;
}

// Starts with both sub-blocks and removes one when a branch around `op` cannot be taken there.
// Inside the then region of `if (id == 0)` the lanes are true and false, giving 1; inside its else
// region the result is 2. Contradictory nested conditions give 0.
uint32_t mlir::velkir::computeAivParticipation(Operation *op,
                                               Value *undecidedCondition) {
  SubblockQueryMemo memo;
  bool aiv0 = true, aiv1 = true;
  for (Operation *child = op; child;) {
    Block *block = child->getBlock();
    Operation *parent = block ? block->getParentOp() : nullptr;
    if (auto ifOp = dyn_cast_or_null<scf::IfOp>(parent)) {
      std::optional<SubblockLanes> lanes =
          evaluatePerSubblock(ifOp.getCondition(), 0, memo);
      if (!lanes) {
        if (undecidedCondition)
          *undecidedCondition = ifOp.getCondition();
        // Gives up what inner conditions had already excluded and reports both. The condition is
        // handed out only on this path, so the caller's value is otherwise left untouched.
        return 3;
      }
      if (block->getParent() == &ifOp.getThenRegion()) {
        aiv0 = aiv0 && lanes->lane0() != kLaneFalse;
        aiv1 = aiv1 && lanes->lane1() != kLaneFalse;
      } else {
        // The else region runs when the condition is false, so only a lane that is surely true
        // rules its sub-block out; an either lane keeps it.
        aiv0 = aiv0 && lanes->lane0() != kLaneTrue;
        aiv1 = aiv1 && lanes->lane1() != kLaneTrue;
      }
    }
    child = parent;
  }
  return uint32_t(aiv0) + 2 * uint32_t(aiv1);
}
