//===- IntegerValues.cpp - widths, constants and the range record ---------===//

#include "transforms/sync/proofs/IntegerValues.h"

#include "dialect/velkir/LayoutIRWalks.h"
#include "dialect/velkir/VelkirOps.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {
/// The deepest chain of casts `matchConstantIntThroughCasts` follows.
constexpr unsigned kConstantDepthLimit = 32;
} // namespace

//===----------------------------------------------------------------------===//
// Widths and fitting
//===----------------------------------------------------------------------===//

arith::CmpIPredicate
mlir::velkir::swapCmpIPredicate(arith::CmpIPredicate predicate) {
  using P = arith::CmpIPredicate;
  switch (predicate) {
  case P::eq:
  case P::ne:
    return predicate;
  // Swapping operands is not negation: strictness is kept, so slt becomes sgt, whereas the
  // negation of slt would be sge.
  case P::slt:
    return P::sgt;
  case P::sgt:
    return P::slt;
  case P::sle:
    return P::sge;
  case P::sge:
    return P::sle;
  case P::ult:
    return P::ugt;
  case P::ugt:
    return P::ult;
  case P::ule:
    return P::uge;
  case P::uge:
    return P::ule;
  }
  return predicate;
}

// Callers must rule out 0 before shifting by width - 1. Vector types also give 0, so
// fitRangeToValueWidth accepts no range for them.
unsigned mlir::velkir::getIntegerOrIndexWidth(Type type) {
  if (!type)
    return 0;
  if (type.isIndex())
    return 64;
  if (auto integer = dyn_cast<IntegerType>(type))
    return integer.getWidth();
  return 0;
}

IntegerRange mlir::velkir::fitRangeToValueWidth(__int128 low, __int128 high,
                                                Type type) {
  unsigned width = getIntegerOrIndexWidth(type);
  if (width == 0 || width > 64 || low > high)
    return IntegerRange::none();
  // For i8 the limits are -128 and 127, so [100, 200] is rejected whole and not cut to [100, 127].
  // At width 64 the shifts need the 128-bit type.
  __int128 minimum = -(__int128(1) << (width - 1));
  __int128 maximum = (__int128(1) << (width - 1)) - 1;
  if (low < minimum || high > maximum)
    return IntegerRange::none();
  return IntegerRange::get(int64_t(low), int64_t(high));
}

//===----------------------------------------------------------------------===//
// Constants
//===----------------------------------------------------------------------===//

std::optional<APInt>
mlir::velkir::matchConstantIntThroughCasts(Value v, unsigned depth) {
  if (!v || depth > kConstantDepthLimit)
    return std::nullopt;
  if (std::optional<APInt> constant = getArithConstantAPInt(v))
    return constant;
  Operation *op = v.getDefiningOp();
  if (!op || op->getNumOperands() != 1)
    return std::nullopt;
  // The operand's constant passes through unchanged, with no width adjustment.
  if (isa<AssumePositiveOp>(op))
    return matchConstantIntThroughCasts(op->getOperand(0), depth + 1);
  if (!isa<arith::ExtSIOp, arith::ExtUIOp, arith::TruncIOp, arith::IndexCastOp,
           arith::IndexCastUIOp>(op))
    return std::nullopt;
  std::optional<APInt> c =
      matchConstantIntThroughCasts(op->getOperand(0), depth + 1);
  if (!c)
    return std::nullopt;
  unsigned width = getIntegerOrIndexWidth(v.getType());
  if (width == 0)
    return std::nullopt;
  // The extension kind decides the value: an i8 constant with all bits set becomes 255 here but -1
  // through a sign extension.
  if (isa<arith::ExtUIOp>(op))
    return c->zextOrTrunc(width);
  if (isa<arith::IndexCastUIOp>(op)) {
    if (c->getActiveBits() > 31)
      return std::nullopt;
    return c->zextOrTrunc(width);
  }
  if (isa<arith::IndexCastOp>(op)) {
    // Constants within 32 signed bits mean the same number whether index is 32 or 64 bits wide.
    if (c->getSignificantBits() > 32)
      return std::nullopt;
    return c->sextOrTrunc(width);
  }
  // Only sign extension and truncation reach this line. Truncation drops the high bits, so i32 300
  // becomes i8 44.
  return c->sextOrTrunc(width);
}

std::optional<int64_t> mlir::velkir::getConstantIntThroughCasts(Value v) {
  std::optional<APInt> c = matchConstantIntThroughCasts(v, 0);
  // The test is on the value and not on the type: an i128 constant 5 passes, while 2^64 does not.
  // The result is signed, so an i1 true reads as -1.
  if (!c || c->getSignificantBits() > 64)
    return std::nullopt;
  return c->getSExtValue();
}
