//===- Cleanups.cpp - per-function clean-ups around the lowering ----------===//

#include "conversion/velkir_to_orv/Cleanups.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "llvm/ADT/SmallPtrSet.h"

using namespace mlir;
using namespace mlir::velkir;

/// Follows the views an identifier may be read through back to their
/// source; the `velkir.make_buf` reached, or null.
static MakeBufOp findMakeBuf(Value value) {
  llvm::SmallPtrSet<Value, 16> visited;
  // A block argument has no defining operation and ends the search with null; `visited` ends it
  // when the operands form a cycle.
  while (value && visited.insert(value).second) {
    Operation *def = value.getDefiningOp();
    if (auto makeBuf = dyn_cast_or_null<MakeBufOp>(def))
      return makeBuf;
    if (!isa_and_nonnull<LocalSliceOp, TileSliceOp, ReshapeViewOp, DTypeViewOp,
                         StorageCastOp>(def) ||
        def->getNumOperands() == 0)
      return MakeBufOp();
    value = def->getOperand(0);
  }
  return MakeBufOp();
}

bool mlir::velkir::forwardExtractedBufferIds(Operation *function) {
  SmallVector<std::pair<Operation *, Value>, 8> forwarded;
  function->walk([&](ExtractBufIdOp extract) {
    MakeBufOp makeBuf = findMakeBuf(extract->getOperand(0));
    if (!makeBuf)
      return;
    Value id = makeBuf.getBufId();
    llvm::SmallPtrSet<Operation *, 8> seen;
    // The identifier may itself be extracted from another buffer, so follow it until it is no
    // longer traceable; `seen` stops a cycle.
    while (auto inner = id.getDefiningOp<ExtractBufIdOp>()) {
      if (!seen.insert(inner).second)
        break;
      MakeBufOp next = findMakeBuf(inner->getOperand(0));
      if (!next)
        break;
      id = next.getBufId();
    }
    forwarded.push_back({extract, id});
  });
  // Rewriting waits until the walk is done, so each recorded identifier was traced through
  // unmodified IR. On a type mismatch the extract keeps its uses.
  for (auto [extract, id] : forwarded)
    if (extract->getResult(0).getType() == id.getType())
      extract->getResult(0).replaceAllUsesWith(id);
  // Erasing comes after all replacements because one extract may feed the `velkir.make_buf`
  // another reads; those still used stay.
  for (auto [extract, id] : forwarded)
    if (extract->use_empty())
      extract->erase();
  return true;
}

void mlir::velkir::foldIdenticalArmTensorSelects(Operation *function) {
  SmallVector<arith::SelectOp, 8> selects;
  function->walk([&](arith::SelectOp select) {
    if (isa<velkir::TensorType>(select.getType()) &&
        select.getTrueValue() == select.getFalseValue())
      selects.push_back(select);
  });
  for (arith::SelectOp select : selects) {
    if (select->use_empty())
      continue;
    // The arm is read now, not when collected: with b = select(c, a, a) and a = select(c, t, t),
    // replacing a first makes b's arms t, so b also folds to t.
    select.getResult().replaceAllUsesWith(select.getTrueValue());
    select->erase();
  }
}
