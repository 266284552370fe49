//===- BufferIdFolding.cpp - folding of decided Buffer ID tests -----------===//

#include "transforms/sync/alloc/BufferIdFolding.h"

#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/proofs/BufferDeclarations.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Transforms/FoldUtils.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The unsigned comparison `predicate` of `lhs` and `rhs`; none for a
/// signed predicate.
std::optional<bool> compareUnsigned(arith::CmpIPredicate predicate,
                                    unsigned lhs, unsigned rhs) {
  switch (predicate) {
  case arith::CmpIPredicate::eq:
    return lhs == rhs;
  case arith::CmpIPredicate::ne:
    return lhs != rhs;
  case arith::CmpIPredicate::ult:
    return lhs < rhs;
  case arith::CmpIPredicate::ule:
    return lhs <= rhs;
  case arith::CmpIPredicate::ugt:
    return lhs > rhs;
  case arith::CmpIPredicate::uge:
    return lhs >= rhs;
  // A signed predicate gets no answer, so `decideComparison` gives up on its first pair and the
  // comparison is left to MLIR's constant folder.
  default:
    return std::nullopt;
  }
}

/// The outcome of `cmp` when it is the same for every pair of possible IDs.
std::optional<bool> decideComparison(arith::CmpIOp cmp) {
  PossibleBufferIds lhs = computePossibleBufferIds(cmp.getLhs());
  if (!lhs.determined)
    return std::nullopt;
  PossibleBufferIds rhs = computePossibleBufferIds(cmp.getRhs());
  if (!rhs.determined)
    return std::nullopt;
  // Both masks are non-empty here, so at least one pair sets the outcome. With `eq`, IDs {3}
  // against {5, 7} give false twice and fold to false, while {3} against {3, 5} give true, then
  // false, and stay undecided. The operands are treated as independent, even when they are the
  // same value.
  std::optional<bool> outcome;
  for (unsigned i = 0; i < 32; ++i) {
    if (!(lhs.mask & (1u << i)))
      continue;
    for (unsigned j = 0; j < 32; ++j) {
      if (!(rhs.mask & (1u << j)))
        continue;
      std::optional<bool> pair = compareUnsigned(cmp.getPredicate(), i, j);
      if (!pair || (outcome && *outcome != *pair))
        return std::nullopt;
      outcome = pair;
    }
  }
  return outcome;
}

/// Whether `ifOp` guards only generated synchronization and has a constant
/// condition, which is returned.
std::optional<bool> matchGeneratedSyncGuard(scf::IfOp ifOp) {
  // Without results and an else region, the `scf.if` can go without a value to replace or other
  // code to keep.
  if (ifOp.getNumResults() != 0 || !ifOp.getElseRegion().empty() ||
      ifOp.getThenRegion().empty())
    return std::nullopt;
  for (Operation &op : ifOp.getThenRegion().front().without_terminator())
    if (!op.hasAttr(attr::kBufferGeneratedSync))
      return std::nullopt;
  APInt condition;
  if (!matchPattern(ifOp.getCondition(), m_ConstantInt(&condition)))
    return std::nullopt;
  return !condition.isZero();
}

} // namespace

PossibleBufferIds mlir::velkir::computePossibleBufferIds(Value value) {
  std::optional<SmallVector<int64_t, 4>> constants =
      collectPossibleConstants(value);
  if (!constants)
    return {};
  PossibleBufferIds ids;
  for (int64_t constant : *constants) {
    // One constant outside 0 to 31 makes the whole answer undetermined, which also keeps the shift
    // below within the 32 bits of the mask.
    if (constant < 0 || constant >= 32)
      return {};
    ids.mask |= 1u << constant;
  }
  ids.determined = ids.mask != 0;
  return ids;
}

void mlir::velkir::foldBufferIdComparisons(Operation *function) {
  // The list is taken before anything folds.
  SmallVector<Operation *> arithOps;
  // Pre-order lists an operation ahead of the later ones in its block, so a result folded early is
  // already constant when its users are tried.
  function->walk<WalkOrder::PreOrder>([&](Operation *op) {
    if (isa_and_nonnull<arith::ArithDialect>(op->getDialect()) &&
        !op->hasTrait<OpTrait::ConstantLike>())
      arithOps.push_back(op);
  });

  OperationFolder folder(function->getContext());
  for (Operation *op : arithOps) {
    if (auto cmp = dyn_cast<arith::CmpIOp>(op))
      if (std::optional<bool> outcome = decideComparison(cmp)) {
        OpBuilder builder(cmp);
        Value constant = builder.create<arith::ConstantOp>(
            cmp.getLoc(), builder.getBoolAttr(*outcome));
        // The uses move to the constant first, because an operation must have no uses left when it
        // is erased.
        cmp.getResult().replaceAllUsesWith(constant);
        cmp.erase();
        continue;
      }
    (void)folder.tryToFold(op);
  }

  // Guards are gathered after the folding that makes their conditions constant. The default
  // post-order walk lists an inner guard before the one around it, so erasing an outer guard
  // cannot leave a dangling inner entry behind.
  SmallVector<std::pair<scf::IfOp, bool>> guards;
  function->walk([&](scf::IfOp ifOp) {
    if (std::optional<bool> taken = matchGeneratedSyncGuard(ifOp))
      guards.emplace_back(ifOp, *taken);
  });
  for (auto [ifOp, taken] : guards) {
    // A true guard hands its operations over in order, and the iterator advances before each move
    // unlinks one. Under a false guard they stay inside and go with the `scf.if`.
    if (taken)
      for (Operation &op : llvm::make_early_inc_range(
               ifOp.getThenRegion().front().without_terminator()))
        op.moveBefore(ifOp);
    ifOp.erase();
  }
}
