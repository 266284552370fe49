//===- ValueAvailability.cpp - values computable at a program point -------===//

#include "transforms/sync/crosscore/ValueAvailability.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCorePlan.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseSet.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The answer of the rules that need no operand, or none when `v` is
/// recomputable and its operands decide.
std::optional<bool> answerWithoutOperands(DominanceInfo &dominance, Value v,
                                          Operation *at,
                                          AvailabilityMemo &memo) {
  // These answers are never entered in the memo; it holds only values whose operands had to be
  // examined.
  Operation *def = v.getDefiningOp();
  if (def == at || dominance.properlyDominates(v, at))
    return true;
  auto found = memo.find(v);
  if (found != memo.end())
    return found->second;
  // These are the conditions under which `rematerialize` clones a definition, so a change to one
  // belongs in the other too.
  if (!def || def->getNumRegions() != 0 || !isPure(def))
    return false;
  // Returned only when `def` exists, which lets the walk below use the definition of every stacked
  // value without a null check.
  return std::nullopt;
}

} // namespace

bool mlir::velkir::isValueAvailableAt(DominanceInfo &dominance, Value v,
                                      Operation *at, AvailabilityMemo &memo) {
  if (std::optional<bool> answer = answerWithoutOperands(dominance, v, at, memo))
    return *answer;
  // Depth-first over the operands of recomputable definitions; a frame
  // holds a value and the index of its next operand. A value met again
  // while it is still open (a definition cycle) counts as unavailable.
  struct Frame {
    Value value;
    unsigned nextOperand;
  };
  // With `v` an addition of a dominating value and a constant defined after `at`, the first
  // operand is answered directly and the constant is pushed. Having no operands, it finishes as
  // true; `v` resumes at index 2, equal to its operand count, and is true.
  SmallVector<Frame> stack;
  llvm::DenseSet<Value> open;
  stack.push_back({v, 0});
  open.insert(v);
  // Carries the answer of the frame just popped to its parent; empty on the first round and after
  // a push.
  std::optional<bool> childAnswer;
  while (!stack.empty()) {
    Frame &frame = stack.back();
    Operation *def = frame.value.getDefiningOp();
    bool done = false, answer = true;
    // One unavailable operand settles the parent, so its remaining operands are not looked at.
    // After a true answer the scan resumes at `nextOperand`, already moved past that child.
    if (childAnswer && !*childAnswer) {
      done = true;
      answer = false;
    }
    childAnswer.reset();
    while (!done) {
      if (frame.nextOperand == def->getNumOperands()) {
        done = true;
        break;
      }
      Value operand = def->getOperand(frame.nextOperand++);
      // An open value has no memo entry yet, so without this test a cycle would push it again
      // without end.
      if (open.contains(operand)) {
        done = true;
        answer = false;
        break;
      }
      std::optional<bool> known =
          answerWithoutOperands(dominance, operand, at, memo);
      if (!known) {
        // Growing the stack can move its storage and leave `frame` dangling, so the loop is left
        // without touching it again.
        stack.push_back({operand, 0});
        open.insert(operand);
        break;
      }
      if (!*known) {
        done = true;
        answer = false;
      }
    }
    if (!done)
      continue;
    Value finished = stack.back().value;
    memo[finished] = answer;
    open.erase(finished);
    stack.pop_back();
    childAnswer = answer;
  }
  // The frame of `v` is the first pushed and the last popped, so its answer has been stored by
  // now.
  return memo.lookup(v);
}

bool mlir::velkir::isPredicateAvailableAt(ControlPredicateAlgebra &algebra,
                                          PredicateId p, Operation *at) {
  // The answers hold for one `at` only, so the memo must not outlive this question.
  AvailabilityMemo memo;
  DominanceInfo &dominance = algebra.getDominance();
  return algebra.forEachRealizedValue(p, [&](Value v) {
    return isValueAvailableAt(dominance, v, at, memo);
  });
}

bool CrossCoreHandoffPlan::isPredicateAvailableAt(PredicateId p,
                                                  Operation *at) {
  // The qualified name is needed: inside the member, the unqualified name finds the member itself
  // and hides the free function.
  return mlir::velkir::isPredicateAvailableAt(predicates, p, at);
}

bool CrossCoreHandoffPlan::isResourceValueAvailableAt(Value r, Operation *at) {
  return isResourceValueAvailableAt(r, at, 0);
}

/// The resource rules recurse through selections and provenance steps; the
/// depth bound (64) ends a provenance cycle.
bool CrossCoreHandoffPlan::isResourceValueAvailableAt(Value r, Operation *at,
                                                      unsigned depth) {
  // With a single resource there is nothing to select, so any value passes, even a null one; this
  // test has to stay ahead of the null check.
  if (resources.size() == 1)
    return true;
  if (!r || depth > 64)
    return false;
  Operation *def = r.getDefiningOp();
  if (def == at || dominance.properlyDominates(r, at))
    return true;
  if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def)) {
    // Guards the access to operand 1, the only operand whose availability counts here.
    if (makeBuf->getNumOperands() < 2)
      return false;
    AvailabilityMemo memo;
    return isValueAvailableAt(dominance, makeBuf->getOperand(1), at, memo);
  }
  if (auto select = dyn_cast_or_null<TensorSelectOp>(def)) {
    AvailabilityMemo memo;
    if (!isValueAvailableAt(dominance, select.getSelector(), at, memo))
      return false;
    // Which candidate is chosen is known only at run time, so each must be available, not just
    // one.
    return llvm::all_of(select.getCandidates(), [&](Value candidate) {
      return isResourceValueAvailableAt(candidate, at, depth + 1);
    });
  }
  if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
    AvailabilityMemo memo;
    return isValueAvailableAt(dominance, select.getCondition(), at, memo) &&
           isResourceValueAvailableAt(select.getTrueValue(), at, depth + 1) &&
           isResourceValueAvailableAt(select.getFalseValue(), at, depth + 1);
  }
  // Without an earlier provenance step the answer is false.
  Value next = traceTypedAddressRoot(r).second;
  return next && isResourceValueAvailableAt(next, at, depth + 1);
}
