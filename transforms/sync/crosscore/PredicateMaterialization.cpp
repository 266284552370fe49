//===- PredicateMaterialization.cpp - predicates rebuilt as i1 values -----===//

#include "transforms/sync/crosscore/PredicateMaterialization.h"

#include "transforms/sync/crosscore/SlotSelectors.h"
#include "transforms/sync/crosscore/ValueAvailability.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/SmallVector.h"

#include <optional>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The walk over one diagram. `enter` answers a predicate at once when it
/// can (memo, existing realization, terminal, single literal) and otherwise
/// opens a frame for a node whose branches are still to be built.
struct PredicateWalk {
  PredicateMaterializationContext &context;

  struct Frame {
    PredicateId predicate;
    Value condition;
    /// 0: the false branch is next, 1: the true branch, 2: both are built.
    unsigned stage;
  };
  llvm::SmallVector<Frame> stack;

  Value remember(PredicateId p, Value v) {
    if (v)
      context.memo[p] = v;
    return v;
  }

  /// The constant of a terminal, built once per context.
  Value terminal(PredicateId p) {
    auto found = context.memo.find(p);
    if (found != context.memo.end() && found->second)
      return found->second;
    Value constant = context.builder.create<arith::ConstantIntOp>(
        context.location, p == kTruePredicate ? 1 : 0, /*width=*/1);
    return remember(p, constant);
  }

  Value negation(Value v) {
    if (!v)
      return {};
    Value one = terminal(kTruePredicate);
    return context.builder.create<arith::XOrIOp>(context.location, v, one);
  }

  /// The i1 value of the atom `index` at the insertion point.
  Value atomCondition(uint32_t index) {
    const ConditionAtom atom = context.algebra.getAtom(index);
    if (!atom.isComparison())
      return context.mapOperand(atom.condition, Value());
    Value rhs = context.mapOperand(atom.rhs, Value());
    if (!rhs)
      return {};
    Value lhs = context.mapOperand(atom.lhs, Value());
    if (!lhs || lhs.getType() != rhs.getType())
      return {};
    return context.builder.create<arith::CmpIOp>(
        context.location, arith::CmpIPredicate::slt, lhs, rhs);
  }

  /// The value of `p` when it needs no branch walk (a null value on
  /// failure), or none after a frame for `p` was opened.
  std::optional<Value> enter(PredicateId p) {
    auto found = context.memo.find(p);
    if (found != context.memo.end() && found->second)
      return found->second;
    llvm::SmallVector<RealizedValue, 3> existing(
        context.algebra.getRealizedValues(p));
    for (const RealizedValue &realized : existing) {
      auto [usable, hint] = context.acceptExisting(realized.value);
      if (!usable)
        continue;
      Value v = context.mapOperand(realized.value, hint);
      if (v && realized.negated)
        v = negation(v);
      return remember(p, v);
    }
    if (context.algebra.isTerminal(p))
      return terminal(p);
    const PredicateNode node = context.algebra.getNode(p);
    Value condition = atomCondition(node.atom);
    if (!condition)
      return Value();
    if (node.whenTrue == kTruePredicate && node.whenFalse == kFalsePredicate)
      return remember(p, condition);
    if (node.whenTrue == kFalsePredicate && node.whenFalse == kTruePredicate)
      return remember(p, negation(condition));
    stack.push_back({p, condition, 0});
    return std::nullopt;
  }

  Value run(PredicateId root) {
    if (std::optional<Value> answer = enter(root))
      return *answer;
    while (!stack.empty()) {
      Frame &frame = stack.back();
      const PredicateNode node = context.algebra.getNode(frame.predicate);
      if (frame.stage == 2) {
        Value whenTrue = context.memo.lookup(node.whenTrue);
        Value whenFalse = context.memo.lookup(node.whenFalse);
        Value joined = context.builder.create<arith::SelectOp>(
            context.location, frame.condition, whenTrue, whenFalse);
        remember(frame.predicate, joined);
        stack.pop_back();
        continue;
      }
      PredicateId branch = frame.stage == 0 ? node.whenFalse : node.whenTrue;
      ++frame.stage;
      // `frame` may dangle once `enter` opens a frame of its own.
      std::optional<Value> answer = enter(branch);
      if (answer && !*answer)
        return {};
    }
    return context.memo.lookup(root);
  }
};

} // namespace

Value mlir::velkir::materializeOwnershipPredicate(
    PredicateMaterializationContext &context, PredicateId p) {
  PredicateWalk walk{context, {}};
  return walk.run(p);
}

Value mlir::velkir::materializePredicateAt(CrossCoreHandoffPlan &plan,
                                           OpBuilder &builder, PredicateId p,
                                           Operation *anchor,
                                           IRMapping &mapping) {
  AvailabilityMemo available;
  ValueRematerializer rebuild(plan, builder, anchor, mapping);
  auto acceptExisting = [&](Value v) -> std::pair<bool, Value> {
    return {isValueAvailableAt(plan.dominance, v, anchor, available), v};
  };
  auto mapOperand = [&](Value v, Value hint) {
    return rebuild(hint ? hint : v);
  };
  PredicateMaterializationContext context(
      plan.predicates, builder, anchor->getLoc(), acceptExisting, mapOperand);
  return materializeOwnershipPredicate(context, p);
}
