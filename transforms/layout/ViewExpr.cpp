//===- ViewExpr.cpp - symbolic index expressions over SSA values ----------===//

#include "transforms/layout/ViewExpr.h"

#include "transforms/sync/proofs/IntegerRanges.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <optional>

using namespace mlir;
using namespace mlir::velkir;

// Builds symbolic index expressions as shared, immutable trees, folding constants on the way, and
// compares two such trees. The named two-operand makers all go through makeBinary, which first
// tries to fold two constants, then applies a few rules for one constant operand, and otherwise
// allocates a plain node through makeNode. Selects, root leaves and byte-offset conversion have
// their own entry points. A new node's fields are filled in before its handle is returned, so
// later users can share it without copying. Comparison walks both trees with a memo that lives for
// one call.
ViewExprRef ViewExpr::constant(int64_t c) {
  ViewExprRef node(new ViewExpr(ViewExprKind::Constant));
  node->constantValue = c;
  return node;
}

ViewExprRef ViewExpr::fromValue(mlir::Value value) {
  // The width check must come first because getSExtValue needs a number that fits 64 signed bits.
  // A wider constant that does not fit stays a Value node. The sign comes from the APInt's own
  // width, so an 8-bit 0xFF becomes -1.
  if (std::optional<llvm::APInt> c = matchConstantIntThroughCasts(value, 0))
    if (c->getSignificantBits() <= 64)
      return constant(c->getSExtValue());
  ViewExprRef node(new ViewExpr(ViewExprKind::Value));
  node->value = value;
  return node;
}

ViewExprRef ViewExpr::makeNode(ViewExprKind kind, ViewExprRef lhs,
                               ViewExprRef rhs, ViewExprRef condition) {
  ViewExprRef node(new ViewExpr(kind));
  node->lhs = std::move(lhs);
  node->rhs = std::move(rhs);
  node->condition = std::move(condition);
  return node;
}

namespace {
/// Folds both-constant operands; nothing when the kind keeps a node.
std::optional<int64_t> foldConstants(ViewExprKind kind, int64_t a, int64_t b) {
  // The unsigned kinds work on these reinterpreted bits, so a negative constant counts as a very
  // large number: MinU of -1 and 7 gives 7, and CmpUgt of -1 and 7 gives 1.
  uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  int64_t result;
  switch (kind) {
  case ViewExprKind::Add:
    // A sum that overflows is not folded. INT64_MAX + 1 keeps its Add node, which leaves the
    // wrapping to the operation made from it. Sub, Mul and StrideMul follow the same rule.
    if (llvm::AddOverflow(a, b, result))
      return std::nullopt;
    return result;
  case ViewExprKind::Sub:
    if (llvm::SubOverflow(a, b, result))
      return std::nullopt;
    return result;
  case ViewExprKind::Mul:
  case ViewExprKind::StrideMul:
    if (llvm::MulOverflow(a, b, result))
      return std::nullopt;
    return result;
  case ViewExprKind::DivU:
    // Division by a constant zero has no value to fold to, and computing it here would be
    // undefined behaviour in the compiler itself, so the node is kept. RemU has the same guard.
    if (ub == 0)
      return std::nullopt;
    return static_cast<int64_t>(ua / ub);
  case ViewExprKind::RemU:
    if (ub == 0)
      return std::nullopt;
    return static_cast<int64_t>(ua % ub);
  case ViewExprKind::MinU:
    return static_cast<int64_t>(std::min(ua, ub));
  case ViewExprKind::CmpUgt:
    return ua > ub ? 1 : 0;
  case ViewExprKind::CmpUle:
    return ua <= ub ? 1 : 0;
  case ViewExprKind::CmpEq:
    return a == b ? 1 : 0;
  case ViewExprKind::And:
    return a != 0 && b != 0 ? 1 : 0;
  default:
    return std::nullopt;
  }
}

bool isBinaryKind(ViewExprKind kind) {
  auto k = static_cast<int32_t>(kind);
  // This range test relies on the enum keeping Add (2) to And (12) contiguous. A two-operand kind
  // numbered outside that range would be refused by makeBinary.
  return k >= static_cast<int32_t>(ViewExprKind::Add) &&
         k <= static_cast<int32_t>(ViewExprKind::And);
}
} // namespace

ViewExprRef ViewExpr::makeBinary(ViewExprKind kind, ViewExprRef lhs,
                                 ViewExprRef rhs) {
  if (!isBinaryKind(kind))
    return nullptr;
  bool lhsConstant = isConstant(lhs), rhsConstant = isConstant(rhs);
  if (lhsConstant && rhsConstant) {
    // An empty result means the operation has no foldable answer, not that building failed, so a
    // node over the two constants is returned instead.
    if (std::optional<int64_t> folded =
            foldConstants(kind, lhs->getConstant(), rhs->getConstant()))
      return constant(*folded);
    return makeNode(kind, std::move(lhs), std::move(rhs));
  }
  if (lhsConstant || rhsConstant) {
    int64_t c = lhsConstant ? lhs->getConstant() : rhs->getConstant();
    ViewExprRef &other = lhsConstant ? rhs : lhs;
    // The constant may stand on either side here, so only rules that hold in both positions belong
    // in this switch. Sub is left out because 0 - x is not x; as a result x - 0 also keeps its
    // node, as does a division by 1.
    switch (kind) {
    case ViewExprKind::Add:
      if (c == 0)
        return std::move(other);
      break;
    case ViewExprKind::Mul:
    case ViewExprKind::StrideMul:
      if (c == 0)
        return constant(0);
      if (c == 1)
        return std::move(other);
      break;
    case ViewExprKind::And:
      if (c == 0)
        return constant(0);
      return std::move(other);
    default:
      break;
    }
  }
  return makeNode(kind, std::move(lhs), std::move(rhs));
}

ViewExprRef ViewExpr::makeAdd(ViewExprRef lhs, ViewExprRef rhs) {
  return makeBinary(ViewExprKind::Add, std::move(lhs), std::move(rhs));
}
ViewExprRef ViewExpr::makeSub(ViewExprRef lhs, ViewExprRef rhs) {
  return makeBinary(ViewExprKind::Sub, std::move(lhs), std::move(rhs));
}
ViewExprRef ViewExpr::makeMul(ViewExprRef lhs, ViewExprRef rhs) {
  return makeBinary(ViewExprKind::Mul, std::move(lhs), std::move(rhs));
}
ViewExprRef ViewExpr::makeDivU(ViewExprRef lhs, ViewExprRef rhs) {
  return makeBinary(ViewExprKind::DivU, std::move(lhs), std::move(rhs));
}
ViewExprRef ViewExpr::makeMinU(ViewExprRef lhs, ViewExprRef rhs) {
  return makeBinary(ViewExprKind::MinU, std::move(lhs), std::move(rhs));
}
ViewExprRef ViewExpr::makeCmpUgt(ViewExprRef lhs, ViewExprRef rhs) {
  return makeBinary(ViewExprKind::CmpUgt, std::move(lhs), std::move(rhs));
}
ViewExprRef ViewExpr::makeCmpEq(ViewExprRef lhs, ViewExprRef rhs) {
  return makeBinary(ViewExprKind::CmpEq, std::move(lhs), std::move(rhs));
}

ViewExprRef ViewExpr::makeSelect(ViewExprRef condition, ViewExprRef whenTrue,
                                 ViewExprRef whenFalse) {
  // The branch not chosen is dropped together with its handle, so nothing of it remains in the
  // resulting tree.
  if (isConstant(condition))
    return condition->getConstant() != 0 ? std::move(whenTrue)
                                         : std::move(whenFalse);
  if (isConstant(whenTrue) && isConstant(whenFalse) &&
      whenTrue->getConstant() == whenFalse->getConstant())
    return constant(whenTrue->getConstant());
  // The true branch goes into lhs and the false branch into rhs. Swapping them would invert every
  // select, since readers rely on that placement.
  return makeNode(ViewExprKind::Select, std::move(whenTrue),
                  std::move(whenFalse), std::move(condition));
}

ViewExprRef ViewExpr::rootExtent(mlir::Value value, int64_t axis) {
  // Each call allocates a separate node, so two requests for the same value and axis differ by
  // address and match only through sameViewExpr.
  ViewExprRef node(new ViewExpr(ViewExprKind::RootExtent));
  node->value = value;
  node->axis = axis;
  return node;
}

ViewExprRef ViewExpr::rootStride(mlir::Value value, int64_t axis) {
  ViewExprRef node(new ViewExpr(ViewExprKind::RootStride));
  node->value = value;
  node->axis = axis;
  return node;
}

ViewExprRef ViewExpr::byteOffsetToElements(ViewExprRef byteOffset,
                                           int64_t elementBytes) {
  // Requiring a positive element size also protects the unsigned remainder below from a zero
  // divisor and from a negative size turning into a huge one.
  if (!byteOffset || elementBytes <= 0)
    return nullptr;
  // A run-time byte offset is converted exactly: rounding it to coarser
  // units would silently address other elements.
  if (isConstant(byteOffset) &&
      static_cast<uint64_t>(byteOffset->getConstant()) %
              static_cast<uint64_t>(elementBytes) !=
          0)
    return nullptr;
  // With 8-byte elements a constant offset of 24 folds to 3, while 20 leaves a remainder of 4 and
  // has already been rejected above.
  return makeDivU(std::move(byteOffset), constant(elementBytes));
}

//===----------------------------------------------------------------------===//
// Structural equality
//===----------------------------------------------------------------------===//

namespace {
/// One structural comparison; remembers the answer of every node pair.
class ViewExprComparator {
public:
  bool equal(const ViewExpr *lhs, const ViewExpr *rhs) {
    // Shared subtrees end here at once by address. This also covers two empty operands, so leaves
    // need no special case below.
    if (lhs == rhs)
      return true;
    if (!lhs || !rhs)
      return false;
    auto key = std::make_pair(lhs, rhs);
    auto known = memo.find(key);
    if (known != memo.end())
      return known->second;
    // A pair under comparison counts as equal while its operands are
    // compared; expressions are trees, so no pair is met again on its own
    // path.
    memo[key] = true;
    // The cheap fields are tested first and the chain stops at the first difference. Operands are
    // matched by position, so a + b and b + a are different, and so are Mul and StrideMul over the
    // same operands.
    bool same = lhs->getKind() == rhs->getKind() &&
                lhs->getConstant() == rhs->getConstant() &&
                lhs->getValue() == rhs->getValue() &&
                lhs->getAxis() == rhs->getAxis() &&
                equal(lhs->getLhs().get(), rhs->getLhs().get()) &&
                equal(lhs->getRhs().get(), rhs->getRhs().get()) &&
                equal(lhs->getCondition().get(), rhs->getCondition().get());
    // The entry is looked up again because the recursive calls may have grown the map, which
    // invalidates earlier iterators and references.
    memo[key] = same;
    return same;
  }

private:
  llvm::DenseMap<std::pair<const ViewExpr *, const ViewExpr *>, bool> memo;
};
} // namespace

bool mlir::velkir::sameViewExpr(const ViewExprRef &lhs,
                                const ViewExprRef &rhs) {
  // The memo is keyed by raw node addresses, so it must not outlive the call: the caller's handles
  // keep those nodes alive only while they are held.
  ViewExprComparator comparator;
  return comparator.equal(lhs.get(), rhs.get());
}
