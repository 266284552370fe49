//===- LoopCarriedIdentity.cpp - identity of loop-carried Tensors ---------===//

#include "transforms/sync/crosscore/LoopCarriedIdentity.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/proofs/BufferDeclarations.h"

#include "mlir/Dialect/Arith/IR/Arith.h"

using namespace mlir;
using namespace mlir::velkir;

// Makes each Tensor iter_arg of an scf.for the root of its own identity (a root maps to itself)
// and points the loop result with the same index at it, so uses inside and after the loop resolve
// to one value. Other operations are ignored.
void mlir::velkir::seedLoopCarriedTensorsOf(Operation *op,
                                            CrossCoreHandoffPlan &plan) {
  auto forOp = dyn_cast<scf::ForOp>(op);
  if (!forOp)
    return;
  for (auto [k, arg] : llvm::enumerate(forOp.getRegionIterArgs())) {
    if (!isVelkirTensor(arg))
      continue;
    plan.tensorIdentity[arg] = arg;
    plan.tensorIdentity[forOp.getResult(k)] = arg;
    // Merge results, including null ones, were computed from the old links, so each change to the
    // links drops them.
    plan.mergedTensorIdentity.clear();
  }
}

// Joins the identity of each Tensor iter_arg to that of its init value. Seeding must come first:
// an init or iter_arg that resolves to null is skipped. For an inner loop whose init is the outer
// iter_arg A, the inner iter_arg B ends up resolving to A.
void mlir::velkir::linkLoopInitsOf(Operation *op, CrossCoreHandoffPlan &plan) {
  auto forOp = dyn_cast<scf::ForOp>(op);
  if (!forOp)
    return;
  for (auto [k, arg] : llvm::enumerate(forOp.getRegionIterArgs())) {
    if (!isVelkirTensor(arg))
      continue;
    Value init = findTensorIdentity(plan, forOp.getInitArgs()[k]);
    Value own = findTensorIdentity(plan, arg);
    if (init && own && init != own) {
      // Relinking the root, not the iter_arg itself, moves everything that already resolves to
      // that root along with it.
      plan.tensorIdentity[own] = init;
      plan.mergedTensorIdentity.clear();
    }
  }
}

void mlir::velkir::seedLoopCarriedTensors(Operation *root,
                                          CrossCoreHandoffPlan &plan) {
  root->walk<WalkOrder::PostOrder>(
      [&](Operation *op) { seedLoopCarriedTensorsOf(op, plan); });
}

void mlir::velkir::linkLoopInits(Operation *root, CrossCoreHandoffPlan &plan) {
  root->walk<WalkOrder::PostOrder>(
      [&](Operation *op) { linkLoopInitsOf(op, plan); });
}

static Value findIdentity(CrossCoreHandoffPlan &plan, Value v,
                          unsigned depth);

/// The identity of a two-way merge `e` (an `scf.if` or `arith.select`
/// result), or null.
static Value findMergedIdentity(CrossCoreHandoffPlan &plan, Value e,
                                unsigned depth) {
  llvm::SmallVector<Value, 2> candidates;
  if (auto result = dyn_cast<OpResult>(e)) {
    Operation *def = result.getOwner();
    if (auto ifOp = dyn_cast<scf::IfOp>(def)) {
      if (ifOp.getElseRegion().empty())
        return nullptr;
      unsigned j = result.getResultNumber();
      candidates.push_back(ifOp.thenYield().getOperand(j));
      candidates.push_back(ifOp.elseYield().getOperand(j));
    } else if (auto select = dyn_cast<arith::SelectOp>(def)) {
      candidates.push_back(select.getTrueValue());
      candidates.push_back(select.getFalseValue());
    }
  }
  if (candidates.empty())
    return nullptr;
  Value chosen;
  llvm::SmallVector<Value, 2> unresolved;
  for (Value c : candidates) {
    Value g = findIdentity(plan, c, depth + 1);
    if (!g) {
      // A side without an identity is not yet a failure; its address root is kept for the
      // comparison with the loop's init below.
      unresolved.push_back(followAddressRoot(c));
      continue;
    }
    if (!chosen)
      chosen = g;
    else if (chosen != g)
      return nullptr;
  }
  if (!chosen || unresolved.empty())
    return chosen;
  // A merge of the carried value with the value it started from keeps the
  // carried value's identity.
  auto arg = dyn_cast<BlockArgument>(chosen);
  // Block argument 0 of an scf.for body is the induction variable, so argument 1 pairs with init
  // operand 0.
  if (!arg || arg.getArgNumber() < 1)
    return nullptr;
  auto forOp = dyn_cast_or_null<scf::ForOp>(arg.getOwner()->getParentOp());
  if (!forOp || arg.getOwner() != forOp.getBody())
    return nullptr;
  Value init =
      followAddressRoot(forOp.getInitArgs()[arg.getArgNumber() - 1]);
  // Example: a select between iter_arg A and the init of A yields A, while a select between A and
  // an unrelated Tensor yields null.
  for (Value root : unresolved)
    if (root != init)
      return nullptr;
  return chosen;
}

static Value findIdentity(CrossCoreHandoffPlan &plan, Value v,
                          unsigned depth) {
  if (!v || depth > kTensorIdentityDepthLimit)
    return nullptr;
  Value e = followAddressRoot(v);
  auto parent = plan.tensorIdentity.find(e);
  if (parent != plan.tensorIdentity.end()) {
    if (parent->second == e)
      return e;
    // Parent chains only grow by one link per loop, so the recursion is
    // bounded by the loop nesting.
    Value r = findIdentity(plan, parent->second, depth);
    // Shortens the chain so that later lookups reach the root in one step; a null result leaves
    // the link as it was.
    if (r)
      plan.tensorIdentity[e] = r;
    return r;
  }
  auto memo = plan.mergedTensorIdentity.find(e);
  if (memo != plan.mergedTensorIdentity.end())
    return memo->second;
  Value merged = findMergedIdentity(plan, e, depth);
  // Null is stored too, so a failed merge is not walked again until the links change.
  plan.mergedTensorIdentity[e] = merged;
  return merged;
}

Value mlir::velkir::findTensorIdentity(CrossCoreHandoffPlan &plan, Value v) {
  return findIdentity(plan, v, 0);
}
