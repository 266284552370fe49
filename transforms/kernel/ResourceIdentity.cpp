//===- ResourceIdentity.cpp - resource identities of carried Tensors ------===//

#include "transforms/kernel/ResourceIdentity.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/SmallPtrSet.h"

using namespace mlir;
using namespace mlir::velkir;

// Finds the i64 naming a Tensor's Buffer resource by walking backwards from the Tensor to whatever
// binds it. Views are followed in a loop, while a selection recurses into its candidates and is
// rebuilt over their identities. When the walk ends at an allocation, a new logical Buffer is
// placed around it and its users are redirected. `state.resourceOf` holds known identities for
// later queries, and `state.failed` records a walk that could not finish.
MakeBufOp mlir::velkir::createMakeBuf(OpBuilder &builder, Location loc,
                                      Type resultType, Value tensor,
                                      Value resource) {
  return builder.create<MakeBufOp>(loc, resultType, tensor, resource);
}

BufferResourceOp mlir::velkir::createBufferResource(OpBuilder &builder,
                                                    Location loc,
                                                    Type resultType,
                                                    Value tensor,
                                                    UnitAttr crossCore) {
  return builder.create<BufferResourceOp>(loc, resultType, tensor, crossCore);
}

static Value failToTrack(ChannelNormalizationState &state, Value value) {
  emitError(value.getLoc(),
            "cannot track the resource identity of a Tensor carried through "
            "control flow");
  state.failed = true;
  return Value();
}

Value mlir::velkir::resolveTensorResourceIdentity(
    ChannelNormalizationState &state, OpBuilder &builder, Value value) {
  // Views forward to their source without building anything, so the chain is
  // followed in a loop; a chain that comes back to a value is untrackable.
  llvm::SmallPtrSet<Value, 8> visited;
  while (true) {
    if (!value)
      return Value();
    // Looked up on each hop, so a recorded identity ends the walk even when it belongs to a view's
    // source.
    if (Value known = state.resourceOf.lookup(value))
      return known;
    // Operand 1 is the resource, in the order `createMakeBuf` passes them.
    if (auto buffer = value.getDefiningOp<MakeBufOp>())
      return buffer->getOperand(1);

    if (auto select = value.getDefiningOp<TensorSelectOp>()) {
      SmallVector<Value, 6> identities;
      // Operand 0 is the selector. Identities keep the candidates' order, so (s, a, b) becomes (s,
      // id(a), id(b)) and the selector picks the matching one.
      for (Value candidate : select->getOperands().drop_front()) {
        Value identity = resolveTensorResourceIdentity(state, builder, candidate);
        if (!identity)
          return Value();
        identities.push_back(identity);
      }
      return builder
          .create<IntSelectOp>(value.getLoc(), builder.getI64Type(),
                               select->getOperand(0), identities)
          .getResult();
    }

    if (auto select = value.getDefiningOp<arith::SelectOp>()) {
      Value onTrue =
          resolveTensorResourceIdentity(state, builder, select.getTrueValue());
      Value onFalse =
          resolveTensorResourceIdentity(state, builder, select.getFalseValue());
      // Both sides are resolved before this test, so each may report its own diagnostic.
      if (!onTrue || !onFalse)
        return Value();
      return builder
          .create<arith::SelectOp>(value.getLoc(), builder.getI64Type(),
                                   select.getCondition(), onTrue, onFalse)
          .getResult();
    }

    if (!visited.insert(value).second)
      return failToTrack(state, value);
    AddressStep step = traceTypedAddressRoot(value);
    if (step.second) {
      value = step.second;
      continue;
    }
    Operation *allocation = value.getDefiningOp();
    // A block argument has no defining operation and ends here too.
    if (step.first != AddressStepKind::Root || !allocation)
      return failToTrack(state, value);

    // An allocation no Buffer wraps yet: bind it to a new logical Buffer
    // right after it, and let every former user go through the Buffer.
    OpBuilder after(allocation->getContext());
    // A separate builder leaves the caller's insertion point alone.
    after.setInsertionPointAfter(allocation);
    Location loc = value.getLoc();
    BufferResourceOp resource = createBufferResource(
        after, loc, after.getI64Type(), value, UnitAttr());
    MakeBufOp buffer =
        createMakeBuf(after, loc, value.getType(), value, resource.getResult());
    buffer->setAttr(attr::kBufferLogical, after.getUnitAttr());
    Value identity = resource.getResult();
    state.resourceOf[buffer.getResult()] = identity;
    // The two new operations must keep the raw allocation; otherwise `make_buf` would take its own
    // result as operand.
    value.replaceUsesWithIf(buffer.getResult(), [&](OpOperand &use) {
      Operation *owner = use.getOwner();
      return owner != resource.getOperation() && owner != buffer.getOperation();
    });
    // Later queries may arrive with the Buffer or the allocation, so both are recorded.
    state.resourceOf[value] = identity;
    return identity;
  }
}
