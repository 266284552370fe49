//===- CarriedBufferState.cpp - Buffer state through scf regions ----------===//
//
// Channel cursors and the resource identities of on-chip Tensors stop at
// region boundaries. The rebuilds below recreate an `scf.for`, `scf.if` or
// `scf.while` with the carried state appended to its operands, block
// arguments, yielded values and results (all i64): first the write and read
// cursor of every Channel of the enclosing cursor map, in declaration order,
// then one identity per on-chip Tensor position. On the far side of every
// boundary an on-chip Tensor is re-bound to its carried identity by a
// logical `velkir.make_buf`.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/CarriedBufferState.h"

#include "transforms/kernel/ResourceIdentity.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

using namespace mlir;
using namespace mlir::velkir;

// Positions count within `types` itself, so each one can index operands, block arguments or
// results that share that type list. Anything that is not a Tensor is passed over, as is a Tensor
// in `gm` or `ssbuf`: for an i64, an on-chip Tensor and a `gm` Tensor the answer is {1}.
SmallVector<unsigned, 12>
mlir::velkir::collectOnChipTensorIndices(TypeRange types) {
  SmallVector<unsigned, 12> positions;
  for (auto [index, type] : llvm::enumerate(types)) {
    auto tensor = dyn_cast<velkir::TensorType>(type);
    if (!tensor)
      continue;
    MemLoc memloc = tensor.getPointer().getMemloc();
    if (memloc != MemLoc::gm && memloc != MemLoc::ssbuf)
      positions.push_back(index);
  }
  return positions;
}

// `order` fixes which Channels get slots and in what sequence, while `lookup` supplies their
// current cursors. Keeping the two apart lets a region's own cursor map be read out in the layout
// of the enclosing op. `positions` index into `values`, and `builder` must stand before the op
// that will take the result as operands.
SmallVector<Value, 6> mlir::velkir::collectCarriedBufferState(
    ChannelNormalizationState &state, OpBuilder &builder, ValueRange values,
    const ChannelCursorMap &lookup, ArrayRef<unsigned> positions,
    const ChannelCursorMap &order) {
  SmallVector<Value, 6> carried;
  for (const auto &entry : order) {
    auto it = lookup.find(entry.first);
    if (it == lookup.end()) {
      // A Channel absent from `lookup` still takes its two slots, so that the entries after it
      // keep their offsets.
      carried.push_back(Value());
      carried.push_back(Value());
      continue;
    }
    carried.push_back(it->second.writeCursor);
    carried.push_back(it->second.readCursor);
  }
  for (unsigned position : positions) {
    Value identity =
        resolveTensorResourceIdentity(state, builder, values[position]);
    // An empty list is also the normal answer when there are neither Channels nor positions, so
    // callers test `state.failed` and not the size.
    if (!identity)
      return {};
    carried.push_back(identity);
  }
  return carried;
}

// `first` is the index the first appended argument will get, and `base` is the argument index of
// tensor position 0. Take a for body with the induction variable, two iteration arguments, one
// Channel and on-chip position 1: `base` is 1 and `first` is 3, so the cursors are arguments 3 and
// 4, the identity is argument 5, and the tensor is argument 2.
void mlir::velkir::bindCarriedBlockArguments(ChannelNormalizationState &state,
                                             Block &block, unsigned first,
                                             unsigned base,
                                             ArrayRef<unsigned> positions,
                                             ChannelCursorMap &cursors,
                                             Location loc) {
  Operation *oldFront = block.empty() ? nullptr : &block.front();
  OpBuilder builder(block.getParent()->getContext());
  Type i64 = builder.getI64Type();
  unsigned count = 2 * cursors.size() + positions.size();
  for (unsigned i = 0; i < count; ++i)
    block.addArgument(i64, loc);

  unsigned entry = 0;
  // Only the values of the map change. Its keys must already be those of the enclosing map, since
  // their number and order decide the argument slots.
  for (auto &cursor : cursors) {
    cursor.second.writeCursor = block.getArgument(first + 2 * entry);
    cursor.second.readCursor = block.getArgument(first + 2 * entry + 1);
    ++entry;
  }

  // The logical buffers go ahead of everything the block held before, so that they dominate every
  // use they take over.
  if (oldFront)
    builder.setInsertionPoint(oldFront);
  else
    builder.setInsertionPointToEnd(&block);
  for (auto [j, position] : llvm::enumerate(positions)) {
    BlockArgument tensor = block.getArgument(base + position);
    BlockArgument identity =
        block.getArgument(first + 2 * cursors.size() + j);
    MakeBufOp buffer =
        createMakeBuf(builder, loc, tensor.getType(), tensor, identity);
    buffer->setAttr(attr::kBufferLogical, builder.getUnitAttr());
    state.resourceOf[buffer.getResult()] = identity;
    // The new `make_buf` reads the raw argument itself; without the exception it would become its
    // own operand.
    tensor.replaceAllUsesExcept(buffer.getResult(), buffer.getOperation());
    state.resourceOf[tensor] = identity;
  }
}

// The old results must be a prefix of the new ones. With two old results, one Channel and on-chip
// position 1, results 2 and 3 are the cursors and result 4 is the identity of result 1. `cursors`
// is updated in place, so the code after the op continues from the rebuilt op's results.
void mlir::velkir::replaceWithRebuiltResults(ChannelNormalizationState &state,
                                             Operation *oldOp,
                                             Operation *newOp,
                                             ArrayRef<unsigned> positions,
                                             ChannelCursorMap &cursors) {
  unsigned numResults = oldOp->getNumResults();
  unsigned entry = 0;
  for (auto &cursor : cursors) {
    cursor.second.writeCursor = newOp->getResult(numResults + 2 * entry);
    cursor.second.readCursor = newOp->getResult(numResults + 2 * entry + 1);
    ++entry;
  }

  OpBuilder builder(newOp->getContext());
  builder.setInsertionPointAfter(newOp);
  unsigned identityBase = numResults + 2 * cursors.size();
  for (unsigned i = 0; i < numResults; ++i) {
    Value result = newOp->getResult(i);
    const unsigned *slot = llvm::find(positions, i);
    if (slot == positions.end()) {
      oldOp->getResult(i).replaceAllUsesWith(result);
      continue;
    }
    // The offset is the rank within `positions`, not the result number: with positions {0, 2},
    // result 2 uses the second identity.
    Value identity = newOp->getResult(identityBase + (slot - positions.begin()));
    MakeBufOp buffer = createMakeBuf(builder, oldOp->getLoc(),
                                     result.getType(), result, identity);
    buffer->setAttr(attr::kBufferLogical, builder.getUnitAttr());
    state.resourceOf[buffer.getResult()] = identity;
    oldOp->getResult(i).replaceAllUsesWith(buffer.getResult());
  }
  // By now no result of the old op has a use left, and its regions have been moved to `newOp`.
  oldOp->erase();
}

/// Gives `newOp` the discardable attributes of `oldOp`.
static void copyDiscardableAttrs(Operation *oldOp, Operation *newOp) {
  newOp->setDiscardableAttrs(oldOp->getDiscardableAttrDictionary());
}

// One position list serves the init arguments, the yield operands and the results, because
// `scf.for` gives all three the same types. A failure after the body has moved returns with both
// the emptied loop and the rebuilt one in the IR, so a caller has to check `state.failed` before
// going on.
void mlir::velkir::rebuildForWithBufferState(ChannelNormalizationState &state,
                                             scf::ForOp loop,
                                             ChannelCursorMap &cursors,
                                             BlockNormalizer normalizeBlock) {
  SmallVector<unsigned, 12> positions =
      collectOnChipTensorIndices(loop->getResultTypes());
  OpBuilder builder(loop);
  SmallVector<Value, 6> carried = collectCarriedBufferState(
      state, builder, loop.getInitArgs(), cursors, positions, cursors);
  if (state.failed)
    return;

  SmallVector<Value, 8> inits(loop.getInitArgs());
  inits.append(carried.begin(), carried.end());
  auto rebuilt =
      builder.create<scf::ForOp>(loop.getLoc(), loop.getLowerBound(),
                                 loop.getUpperBound(), loop.getStep(), inits);
  copyDiscardableAttrs(loop, rebuilt);
  // The moved body replaces the block the builder made, and so has arguments only for the
  // induction variable and the original iteration arguments; the carried ones are added below.
  rebuilt.getRegion().takeBody(loop.getRegion());

  Block &body = rebuilt.getRegion().front();
  // The body works on a copy because `cursors` still has to supply the slot order for the yield.
  ChannelCursorMap bodyCursors = cursors;
  bindCarriedBlockArguments(state, body, body.getNumArguments(), /*base=*/1,
                            positions, bodyCursors, loop.getLoc());
  normalizeBlock(state, body, bodyCursors);
  if (state.failed)
    return;

  Operation *yield = body.getTerminator();
  OpBuilder beforeYield(yield);
  SmallVector<Value, 6> yielded =
      collectCarriedBufferState(state, beforeYield, yield->getOperands(),
                                bodyCursors, positions, cursors);
  if (state.failed)
    return;
  yield->insertOperands(yield->getNumOperands(), yielded);
  replaceWithRebuiltResults(state, loop, rebuilt, positions, cursors);
}

// The regions of `scf.if` have no block arguments, so nothing is bound on entry: each branch uses
// the outer cursors and identities directly, and only the yields and results grow.
void mlir::velkir::rebuildIfWithBufferState(ChannelNormalizationState &state,
                                            scf::IfOp op,
                                            ChannelCursorMap &cursors,
                                            BlockNormalizer normalizeBlock) {
  SmallVector<unsigned, 12> positions =
      collectOnChipTensorIndices(op->getResultTypes());
  OpBuilder builder(op);
  SmallVector<Type, 8> resultTypes(op->getResultTypes());
  resultTypes.append(2 * cursors.size() + positions.size(),
                     builder.getI64Type());

  auto rebuilt = builder.create<scf::IfOp>(op.getLoc(), resultTypes,
                                           op.getCondition(),
                                           /*withElseRegion=*/true);
  copyDiscardableAttrs(op, rebuilt);
  rebuilt.getThenRegion().takeBody(op.getThenRegion());
  // An `scf.if` without an else has no results, but the rebuilt one may return cursors, which both
  // branches must then yield. The added else block gets its yield in the loop below.
  if (!op.getElseRegion().empty())
    rebuilt.getElseRegion().takeBody(op.getElseRegion());
  else if (rebuilt.getElseRegion().empty())
    rebuilt.getElseRegion().push_back(new Block());

  for (Region *region : {&rebuilt.getThenRegion(), &rebuilt.getElseRegion()}) {
    Block &block = region->front();
    if (block.empty()) {
      OpBuilder end = OpBuilder::atBlockEnd(&block);
      end.create<scf::YieldOp>(op.getLoc());
    }
    // Each branch starts from the cursors before the op, so what the then branch does to them does
    // not reach the else branch.
    ChannelCursorMap branchCursors = cursors;
    normalizeBlock(state, block, branchCursors);
    if (state.failed)
      return;
    Operation *yield = block.getTerminator();
    OpBuilder beforeYield(yield);
    SmallVector<Value, 6> yielded =
        collectCarriedBufferState(state, beforeYield, yield->getOperands(),
                                  branchCursors, positions, cursors);
    if (state.failed)
      return;
    yield->insertOperands(yield->getNumOperands(), yielded);
  }
  replaceWithRebuiltResults(state, op, rebuilt, positions, cursors);
}

// The two regions can have different signatures: the before block takes the types of the inits,
// the after block those of the results. Hence two position lists. With inits (i32, T) and result
// (T), T being an on-chip Tensor, they are {1} and {0}.
void mlir::velkir::rebuildWhileWithBufferState(
    ChannelNormalizationState &state, scf::WhileOp loop,
    ChannelCursorMap &cursors, BlockNormalizer normalizeBlock) {
  SmallVector<unsigned, 12> initPositions =
      collectOnChipTensorIndices(loop.getInits().getTypes());
  SmallVector<unsigned, 12> resultPositions =
      collectOnChipTensorIndices(loop->getResultTypes());
  OpBuilder builder(loop);
  SmallVector<Value, 6> carried = collectCarriedBufferState(
      state, builder, loop.getInits(), cursors, initPositions, cursors);
  if (state.failed)
    return;

  SmallVector<Type, 8> resultTypes(loop->getResultTypes());
  resultTypes.append(2 * cursors.size() + resultPositions.size(),
                     builder.getI64Type());
  SmallVector<Value, 8> inits(loop.getInits());
  inits.append(carried.begin(), carried.end());
  OperationState rebuiltState(loop.getLoc(), loop->getName());
  rebuiltState.addOperands(inits);
  rebuiltState.addTypes(resultTypes);
  rebuiltState.addRegion();
  rebuiltState.addRegion();
  auto rebuilt = cast<scf::WhileOp>(builder.create(rebuiltState));
  copyDiscardableAttrs(loop, rebuilt);
  rebuilt.getBefore().takeBody(loop.getBefore());
  rebuilt.getAfter().takeBody(loop.getAfter());

  Block &before = rebuilt.getBefore().front();
  Block &after = rebuilt.getAfter().front();
  ChannelCursorMap beforeCursors = cursors;
  ChannelCursorMap afterCursors = cursors;
  bindCarriedBlockArguments(state, before, loop->getNumOperands(), /*base=*/0,
                            initPositions, beforeCursors, loop.getLoc());
  bindCarriedBlockArguments(state, after, loop->getNumResults(), /*base=*/0,
                            resultPositions, afterCursors, loop.getLoc());

  normalizeBlock(state, before, beforeCursors);
  if (state.failed)
    return;
  auto condition = cast<scf::ConditionOp>(before.getTerminator());
  OpBuilder beforeCondition(condition);
  // `getArgs()` leaves out the i1 condition, so `resultPositions` fit it directly. These values
  // feed both the after block and the loop's results.
  SmallVector<Value, 6> forwarded = collectCarriedBufferState(
      state, beforeCondition, condition.getArgs(), beforeCursors,
      resultPositions, cursors);
  if (state.failed)
    return;
  condition->insertOperands(condition->getNumOperands(), forwarded);

  normalizeBlock(state, after, afterCursors);
  if (state.failed)
    return;
  Operation *yield = after.getTerminator();
  OpBuilder beforeYield(yield);
  // The after block yields back to the before block, so its operands follow the init layout and
  // need `initPositions`.
  SmallVector<Value, 6> yielded =
      collectCarriedBufferState(state, beforeYield, yield->getOperands(),
                                afterCursors, initPositions, cursors);
  if (state.failed)
    return;
  yield->insertOperands(yield->getNumOperands(), yielded);
  // On exit the cursors are those that `scf.condition` forwarded, not those of the after block's
  // yield.
  replaceWithRebuiltResults(state, loop, rebuilt, resultPositions, cursors);
}
