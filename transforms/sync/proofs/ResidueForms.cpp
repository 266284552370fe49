//===- ResidueForms.cpp - the spellings of a residue ----------------------===//

#include "transforms/sync/proofs/ResidueForms.h"

#include "transforms/sync/proofs/IntegerValues.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace mlir::velkir;

// Matches the defining operation of a value against a few arith patterns and returns a normal
// form, or nothing when no pattern fits. Constants are read through casts, and the increment
// matcher builds on the residue matcher, so a mask and a remainder reach it in one shape. The
// matchers prove nothing about ranges: a condition they cannot see is handed back as a flag for
// the caller to discharge.
std::optional<ResidueForm> mlir::velkir::matchResidueForm(Value value) {
  Operation *def = value ? value.getDefiningOp() : nullptr;
  // Checked before any operand is read; a null value or a block argument has no defining operation
  // and ends here too.
  if (!def || def->getNumOperands() != 2 || def->getNumResults() != 1)
    return std::nullopt;
  if (isa<arith::RemUIOp, arith::RemSIOp>(def)) {
    std::optional<int64_t> m = getConstantIntThroughCasts(def->getOperand(1));
    // A modulus of at least 1 also keeps the later `*c % form->modulus` from dividing by zero.
    if (!m || *m < 1)
      return std::nullopt;
    return ResidueForm{def->getOperand(0), *m, isa<arith::RemSIOp>(def)};
  }
  if (isa<arith::AndIOp>(def)) {
    for (unsigned side : {1u, 0u}) {
      // A mask of 7 gives modulus 8 and 0 gives modulus 1, while 5 fails because 6 is no power of
      // two. Excluding INT64_MAX keeps `*mask + 1` from overflowing.
      std::optional<int64_t> mask =
          getConstantIntThroughCasts(def->getOperand(side));
      // x & (2^k - 1) is x modulo 2^k for every bit pattern of x.
      if (mask && *mask >= 0 && *mask < INT64_MAX &&
          llvm::isPowerOf2_64(uint64_t(*mask) + 1))
        return ResidueForm{def->getOperand(1 - side), *mask + 1, false};
    }
  }
  return std::nullopt;
}

std::optional<QuotientForm> mlir::velkir::matchQuotientForm(Value value) {
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (!def || def->getNumOperands() != 2 || def->getNumResults() != 1)
    return std::nullopt;
  // Only the right operand counts, since neither division nor shift commutes.
  std::optional<int64_t> c = getConstantIntThroughCasts(def->getOperand(1));
  if (!c)
    return std::nullopt;
  if (isa<arith::DivUIOp, arith::DivSIOp>(def) && *c >= 1)
    return QuotientForm{def->getOperand(0), *c, isa<arith::DivSIOp>(def)};
  // A shift by k is a division by 2^k; 2^k stays a positive int64_t.
  if (isa<arith::ShRUIOp, arith::ShRSIOp>(def) && *c >= 0 && *c <= 62)
    return QuotientForm{def->getOperand(0), int64_t(1) << *c,
                        isa<arith::ShRSIOp>(def)};
  return std::nullopt;
}

std::optional<ResidueIncrement>
mlir::velkir::matchResidueIncrement(Value value) {
  // A residue form is settled inside this block and never falls through to the toggles.
  if (std::optional<ResidueForm> form = matchResidueForm(value)) {
    auto add = form->dividend.getDefiningOp<arith::AddIOp>();
    if (!add)
      return std::nullopt;
    for (unsigned side : {1u, 0u}) {
      std::optional<int64_t> c = getConstantIntThroughCasts(add->getOperand(side));
      // With y + 10 modulo 8 the offset is reduced to 2.
      if (c && *c >= 0)
        return ResidueIncrement{add->getOperand(1 - side), *c % form->modulus,
                                form->modulus, form->signedRemainder, false};
    }
    return std::nullopt;
  }
  Operation *def = value ? value.getDefiningOp() : nullptr;
  if (!def || def->getNumOperands() != 2)
    return std::nullopt;
  if (auto sub = dyn_cast<arith::SubIOp>(def)) {
    // 1 - y swaps 0 and 1, but y = 3 gives -2, hence `needsDomain`.
    if (getConstantIntThroughCasts(sub.getLhs()) == 1)
      return ResidueIncrement{sub.getRhs(), 1, 2, false, true};
    return std::nullopt;
  }
  if (isa<arith::XOrIOp>(def) && !def->getResult(0).getType().isInteger(1))
    for (unsigned side : {1u, 0u})
      if (getConstantIntThroughCasts(def->getOperand(side)) == 1)
        return ResidueIncrement{def->getOperand(1 - side), 1, 2, false, true};
  return std::nullopt;
}
