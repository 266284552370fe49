//===- SlotSelectors.cpp - slot selections rebuilt at a boundary ----------===//

#include "transforms/sync/crosscore/SlotSelectors.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The bound on nested definitions followed by one question.
constexpr unsigned kMaxRebuildDepth = 64;

/// Whether the results of `anchor` can be used at the builder's insertion
/// point: a release boundary builds after its anchor, an acquire boundary
/// before it, where the anchor's own results do not exist yet.
bool anchorPrecedesInsertionPoint(CrossCoreHandoffPlan &plan,
                                  OpBuilder &builder, Operation *anchor) {
  // A builder that was never given an insertion point has a null block; answering false then keeps
  // the anchor's results from being reused.
  Block *block = builder.getInsertionBlock();
  if (!block)
    return false;
  // The end iterator points at no operation, so only a position before an operation can be tested
  // by dominance directly; the two cases at the end of a block follow.
  if (builder.getInsertionPoint() != block->end())
    return plan.dominance.properlyDominates(anchor,
                                            &*builder.getInsertionPoint(),
                                            /*enclosingOpOk=*/false);
  // At the end of the anchor's own block everything in that block comes earlier, the anchor
  // included.
  if (block == anchor->getBlock())
    return true;
  // In another block the anchor has to come before the operation holding that block. A block
  // nested in the anchor itself gives false, since an operation does not properly dominate itself.
  Operation *parent = block->getParentOp();
  return parent && plan.dominance.properlyDominates(anchor, parent,
                                                    /*enclosingOpOk=*/false);
}

Value rematerialize(CrossCoreHandoffPlan &plan, OpBuilder &builder, Value v,
                    Operation *anchor, IRMapping &mapping, unsigned depth) {
  if (!v)
    return {};
  Operation *def = v.getDefiningOp();
  // Tested before dominance because an operation never properly dominates itself, so the next test
  // would refuse the anchor's own results. When the insertion point lies before the anchor, the
  // value falls through and a pure anchor is cloned there.
  if (def && def == anchor &&
      anchorPrecedesInsertionPoint(plan, builder, anchor))
    return v;
  if (plan.dominance.properlyDominates(v, anchor))
    return v;
  // A mapped value: the clone built earlier, or null for a value that
  // could not be rebuilt at this insertion point.
  if (mapping.contains(v))
    return mapping.lookup(v);
  // Records the failure as an entry with a null value. `contains` tells it from a value never
  // asked for, so a later question through the same mapping ends at once, even if the depth bound
  // caused the failure.
  auto fail = [&]() {
    mapping.map(v, Value());
    return Value();
  };
  // A block argument that does not dominate the anchor has no operation to clone. Purity is
  // required because the clone runs at another point, possibly on a path where the original would
  // not run.
  if (depth >= kMaxRebuildDepth || !def || def->getNumRegions() != 0 ||
      !isPure(def))
    return fail();
  for (Value operand : def->getOperands()) {
    Value rebuilt =
        rematerialize(plan, builder, operand, anchor, mapping, depth + 1);
    if (!rebuilt)
      return fail();
    // The clone below takes its operands from the mapping; without this entry it would keep using
    // the original operand.
    mapping.map(operand, rebuilt);
  }
  // Cloning also maps every result of `def`, so an operation with two results is cloned once and a
  // later question about the other result finds it in the mapping.
  Operation *clone = builder.clone(*def, mapping);
  return clone->getResult(cast<OpResult>(v).getResultNumber());
}

/// One slot-selector question. The values built for Tensors met more than
/// once (a selection whose candidates share a Tensor) are reused, so every
/// Tensor is answered once.
struct SlotSelectorBuilder {
  CrossCoreHandoffPlan &plan;
  OpBuilder &builder;
  Operation *anchor;
  IRMapping &mapping;
  // Relates a Tensor to the integer selecting its slot. It stays apart from `mapping`, which
  // relates a value to its own copy: an integer entered there for a Tensor would become a Tensor
  // operand of later clones.
  llvm::DenseMap<Value, Value> built;

  Value rebuild(Value v, unsigned depth) {
    return rematerialize(plan, builder, v, anchor, mapping, depth);
  }

  Value select(Value tensor, unsigned depth) {
    if (!tensor || depth >= kMaxRebuildDepth)
      return {};
    // A declared slot wins over the Tensor's definition and is returned as stored, without
    // cloning.
    if (plan.slotDeclarations) {
      auto declared = plan.slotDeclarations->find(tensor);
      if (declared != plan.slotDeclarations->end())
        return declared->second;
    }
    auto known = built.find(tensor);
    if (known != built.end())
      return known->second;
    Value result = selectByDefinition(tensor, depth);
    // Null is not stored, as it may only mean that the depth ran out on this path.
    if (result)
      built[tensor] = result;
    return result;
  }

  Value selectByDefinition(Value tensor, unsigned depth) {
    Operation *def = tensor.getDefiningOp();
    Location loc = anchor->getLoc();
    if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def))
      return rebuild(makeBuf.getBufId(), depth + 1);
    if (auto choice = dyn_cast_or_null<TensorSelectOp>(def)) {
      Value selector = rebuild(choice.getSelector(), depth + 1);
      SmallVector<Value, 6> candidates;
      // The rebuilt selection reuses the selector, so the slots keep the order and number of the
      // candidates. For candidates A, B, A with slots 3, 5, 3 the list is 3, 5, 3, the last taken
      // from `built`; dropping a failed candidate would shift the later ones.
      for (Value candidate : choice.getCandidates()) {
        Value slot = select(candidate, depth + 1);
        if (!slot)
          return {};
        candidates.push_back(slot);
      }
      if (!selector || candidates.empty())
        return {};
      return builder
          .create<IntSelectOp>(loc, builder.getI64Type(), selector, candidates)
          .getResult();
    }
    if (auto choice = dyn_cast_or_null<arith::SelectOp>(def)) {
      Value condition = rebuild(choice.getCondition(), depth + 1);
      Value whenTrue = select(choice.getTrueValue(), depth + 1);
      Value whenFalse = select(choice.getFalseValue(), depth + 1);
      // `arith.select` needs both arms to have one type, and no cast is inserted, so slots of
      // different integer types give null.
      if (!condition || !whenTrue || !whenFalse ||
          !condition.getType().isInteger(1) ||
          whenTrue.getType() != whenFalse.getType())
        return {};
      return builder.create<arith::SelectOp>(loc, condition, whenTrue,
                                             whenFalse);
    }
    // Any other Tensor is followed one provenance step back; the depth bound ends a chain that
    // leads back to itself.
    Value next = traceTypedAddressRoot(tensor).second;
    return next ? select(next, depth + 1) : Value();
  }
};

} // namespace

Value mlir::velkir::rematerializeValueAt(CrossCoreHandoffPlan &plan,
                                         OpBuilder &builder, Value value,
                                         Operation *anchor,
                                         IRMapping &mapping) {
  return rematerialize(plan, builder, value, anchor, mapping, 0);
}

Value mlir::velkir::materializeSlotSelector(CrossCoreHandoffPlan &plan,
                                            OpBuilder &builder, Value tensor,
                                            Operation *anchor,
                                            IRMapping &mapping) {
  // The table of slots starts empty for each call, while clones recorded in the caller's `mapping`
  // carry over between calls.
  SlotSelectorBuilder selectors{plan, builder, anchor, mapping,
                                DenseMap<Value, Value>()};
  return selectors.select(tensor, 0);
}
