//===- ChannelStateNormalization.cpp - Channels as logical Buffers --------===//
//
// The entry of the normalization, the rewrite of one block (Channel
// declarations, cursor operations, inlined single-block regions, dispatch to
// the control-flow rebuilds of CarriedBufferState.cpp), the clean-up of the
// Channel values and the closing rewrites of loop-carried integers.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/ChannelStateNormalization.h"

#include "transforms/kernel/CarriedBufferState.h"
#include "transforms/kernel/ResourceIdentity.h"

#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/ModularPhases.h"

#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/BuiltinOps.h"

using namespace mlir;
using namespace mlir::velkir;

static constexpr StringLiteral kUnstructuredChannelMessage =
    "Channel state changes require structured sequential for/if/while "
    "control flow";

static bool isChannelStateOp(Operation *op) {
  return isa<MakeChannelOp, ChannelProduceOp, ChannelConsumeOp>(op);
}

static bool isOnChipTensorType(Type type) {
  auto tensor = dyn_cast<velkir::TensorType>(type);
  if (!tensor)
    return false;
  MemLoc memloc = tensor.getPointer().getMemloc();
  return memloc != MemLoc::gm && memloc != MemLoc::ssbuf;
}

/// Whether `op` (or an op nested in it) changes Channel state or produces an
/// on-chip Tensor: only then must control flow carry Buffer state.
static bool needsBufferState(Operation *op) {
  WalkResult result = op->walk([](Operation *nested) {
    if (isChannelStateOp(nested) ||
        llvm::any_of(nested->getResultTypes(), isOnChipTensorType))
      return WalkResult::interrupt();
    return WalkResult::advance();
  });
  return result.wasInterrupted();
}

//===----------------------------------------------------------------------===//
// Handlers of the block rewrite
//===----------------------------------------------------------------------===//

/// A Channel declaration: one logical Buffer per slot, both cursors at 0.
static void declareChannel(ChannelNormalizationState &state,
                           MakeChannelOp channelOp, ChannelCursorMap &cursors) {
  OpBuilder builder(channelOp);
  Location loc = channelOp.getLoc();
  Value channel = channelOp.getResult();
  auto channelType = cast<ChannelType>(channel.getType());
  Type i64 = builder.getI64Type();

  Value zero = builder.create<arith::ConstantOp>(loc, i64,
                                                 builder.getI64IntegerAttr(0));
  cursors[channel] = ChannelCursors{zero, zero};

  auto group = DistinctAttr::create(builder.getUnitAttr());
  UnitAttr crossCore = channelType.getKind() == ChannelKind::cross_core
                           ? builder.getUnitAttr()
                           : UnitAttr();
  SmallVector<Value, 6> &slots = state.channelSlots[channel];
  slots.clear();
  for (auto [index, written] : llvm::enumerate(channelOp->getOperands())) {
    Value slot = written;
    if (auto slotOp = slot.getDefiningOp<ChannelSlotOp>())
      slot = slotOp->getOperand(0);

    // A Tensor is one Buffer however many Channels name it: a slot an
    // earlier Channel made a Buffer of (its uses took that Buffer below)
    // keeps it, so the locks of both Channels order their accesses.
    if (Value resource = state.resourceOf.lookup(slot);
        resource && slot.getDefiningOp<MakeBufOp>()) {
      if (crossCore)
        resource.getDefiningOp<BufferResourceOp>().setCrossCore(true);
      slots.push_back(slot);
      continue;
    }

    // The Buffer stands for the Tensor: every other access of the Tensor,
    // after the Channel, before it or through a view, takes the slot's
    // Buffer and so its lock. It is made at the Channel, or right after the
    // Tensor when a use comes before the Channel.
    // The forwarding `velkir.channel_slot` goes away with the Channel.
    auto isDirectUse = [](OpOperand &use) {
      return !isa<ChannelSlotOp>(use.getOwner());
    };
    OpBuilder slotBuilder = builder;
    if (llvm::any_of(slot.getUses(), [&](OpOperand &use) {
          Operation *at =
              channelOp->getBlock()->findAncestorOpInBlock(*use.getOwner());
          return isDirectUse(use) && (!at || at->isBeforeInBlock(channelOp));
        }))
      slotBuilder.setInsertionPointAfterValue(slot);
    BufferResourceOp resource =
        createBufferResource(slotBuilder, loc, i64, slot, crossCore);
    resource->setAttr(attr::kResourceGroup, group);
    resource->setAttr(attr::kResourceSlot,
                      builder.getI64IntegerAttr(static_cast<int64_t>(index)));
    MakeBufOp buffer = createMakeBuf(slotBuilder, loc, slot.getType(), slot,
                                     resource.getResult());
    buffer->setAttr(attr::kBufferLogical, builder.getUnitAttr());
    state.resourceOf[buffer.getResult()] = resource.getResult();
    if (Operation *def = written.getDefiningOp())
      if (def->getAttr(attr::kBufferExplicitBinding))
        buffer->setAttr(attr::kBufferExplicitBinding, builder.getUnitAttr());
    slot.replaceUsesWithIf(buffer.getResult(), [&](OpOperand &use) {
      Operation *user = use.getOwner();
      return user != resource && user != buffer && isDirectUse(use);
    });
    slots.push_back(buffer.getResult());
  }
}

/// A produce or consume: the slot Buffer selected by the cursor, then the
/// cursor's advance. False after the diagnostic of an unknown Channel.
static bool rewriteCursorOp(ChannelNormalizationState &state, Operation *op,
                            ChannelCursorMap &cursors) {
  Value channel = op->getOperand(0);
  auto entry = cursors.find(channel);
  if (entry == cursors.end()) {
    op->emitOpError("Channel must be declared in an enclosing sequential "
                    "region; inline helpers before normalization");
    state.failed = true;
    return false;
  }
  bool produces = isa<ChannelProduceOp>(op);
  Value &cursor =
      produces ? entry->second.writeCursor : entry->second.readCursor;

  OpBuilder builder(op);
  Location loc = op->getLoc();
  Type i64 = builder.getI64Type();
  Value result = op->getResult(0);
  auto select = builder.create<TensorSelectOp>(
      loc, result.getType(), cursor, state.channelSlots.lookup(channel));
  int64_t depth = cast<ChannelType>(channel.getType()).getDepth();
  Value one = builder.create<arith::ConstantOp>(loc, i64,
                                                builder.getI64IntegerAttr(1));
  Value depthValue = builder.create<arith::ConstantOp>(
      loc, i64, builder.getI64IntegerAttr(depth));
  Value sum = builder.create<arith::AddIOp>(loc, i64, cursor, one);
  cursor = builder.create<arith::RemUIOp>(loc, i64, sum, depthValue);

  result.replaceAllUsesWith(select.getResult());
  op->erase();
  return true;
}

/// A single-block `scf.execute_region` runs once, in sequence: its block is
/// normalized with the enclosing cursors and inlined. False on failure.
static bool inlineExecuteRegion(ChannelNormalizationState &state,
                                scf::ExecuteRegionOp op,
                                ChannelCursorMap &cursors) {
  Block &block = op.getRegion().front();
  normalizeChannelStateInBlock(state, block, cursors);
  if (state.failed)
    return false;
  Operation *terminator = block.empty() ? nullptr : &block.back();
  if (terminator) {
    unsigned count =
        std::min(op->getNumResults(), terminator->getNumOperands());
    for (unsigned i = 0; i < count; ++i)
      op->getResult(i).replaceAllUsesWith(terminator->getOperand(i));
  }
  while (!block.empty() && &block.front() != terminator)
    block.front().moveBefore(op);
  op->erase();
  return true;
}

/// Channel state inside a region the rewrite cannot follow: reported on
/// every Channel operation there.
static void reportUnstructuredChannelOps(ChannelNormalizationState &state,
                                         Operation *op) {
  op->walk([&](Operation *nested) {
    if (nested != op && isChannelStateOp(nested)) {
      nested->emitOpError(kUnstructuredChannelMessage);
      state.failed = true;
    }
  });
}

void mlir::velkir::normalizeChannelStateInBlock(
    ChannelNormalizationState &state, Block &block,
    ChannelCursorMap &cursors) {
  for (Operation *op = block.empty() ? nullptr : &block.front(); op;) {
    Operation *next = op->getNextNode();
    if (state.failed)
      return;
    if (isa<scf::ForOp, scf::IfOp, scf::WhileOp>(op) &&
        !needsBufferState(op)) {
      op = next;
      continue;
    }

    if (auto channelOp = dyn_cast<MakeChannelOp>(op)) {
      declareChannel(state, channelOp, cursors);
    } else if (isa<ChannelProduceOp, ChannelConsumeOp>(op)) {
      if (!rewriteCursorOp(state, op, cursors))
        return;
    } else if (auto loop = dyn_cast<scf::ForOp>(op)) {
      rebuildForWithBufferState(state, loop, cursors,
                                normalizeChannelStateInBlock);
    } else if (auto branch = dyn_cast<scf::IfOp>(op)) {
      rebuildIfWithBufferState(state, branch, cursors,
                               normalizeChannelStateInBlock);
    } else if (auto loop = dyn_cast<scf::WhileOp>(op)) {
      rebuildWhileWithBufferState(state, loop, cursors,
                                  normalizeChannelStateInBlock);
    } else if (auto region = dyn_cast<scf::ExecuteRegionOp>(op);
               region && region.getRegion().hasOneBlock()) {
      if (!inlineExecuteRegion(state, region, cursors))
        return;
    } else if (op->getNumRegions() != 0) {
      reportUnstructuredChannelOps(state, op);
    }
    op = next;
  }
}

//===----------------------------------------------------------------------===//
// Clean-up and closing rewrites
//===----------------------------------------------------------------------===//

/// Replaces every Channel by the Buffer of its slot 0 and removes the
/// forwarding and unused Channel operations. False when the block rewrite
/// never reached a Channel operation (outside the first block of the body):
/// such a Channel has no slot Buffers, and such a cursor operation would be
/// left with a Tensor operand.
static bool cleanUpChannels(func::FuncOp function,
                            ChannelNormalizationState &state) {
  SmallVector<MakeChannelOp, 4> channels;
  bool ok = true;
  function->walk([&](Operation *op) {
    if (auto channel = dyn_cast<MakeChannelOp>(op)) {
      channels.push_back(channel);
      auto it = state.channelSlots.find(channel.getResult());
      if (it != state.channelSlots.end() && !it->second.empty())
        return;
    } else if (!isa<ChannelProduceOp, ChannelConsumeOp>(op)) {
      return;
    }
    op->emitOpError(kUnstructuredChannelMessage);
    ok = false;
  });
  if (!ok)
    return false;

  for (MakeChannelOp op : channels) {
    Value channel = op.getResult();
    Value firstSlot = state.channelSlots.lookup(channel).front();
    for (OpOperand &use : channel.getUses()) {
      Operation *user = use.getOwner();
      if (!user->getAttr(attr::kChannelDeclaredLayout))
        continue;
      if (user->getNumResults() != 0)
        if (auto viewType = dyn_cast<ChannelType>(user->getResult(0).getType()))
          user->getResult(0).setType(viewType.getElement());
      user->removeAttr(attr::kChannelDeclaredLayout);
    }
    channel.replaceAllUsesWith(firstSlot);
    op->erase();
  }

  SmallVector<ChannelSlotOp, 4> slots;
  function->walk([&](ChannelSlotOp op) { slots.push_back(op); });
  for (ChannelSlotOp op : slots) {
    op->getResult(0).replaceAllUsesWith(op->getOperand(0));
    op->erase();
  }

  SmallVector<ChannelResourceOp, 4> resources;
  function->walk([&](ChannelResourceOp op) { resources.push_back(op); });
  for (ChannelResourceOp op : resources)
    if (op->use_empty())
      op->erase();
  return true;
}

/// A loop-carried integer that returns to itself modulo m in every
/// iteration and starts in [0, m) never changes: its uses take the initial
/// value.
static void foldFullTurnIterationArguments(scf::ForOp loop) {
  // No launch bounds: a function pass never reads its sibling functions, and
  // the answers are then the same whether or not passes run in parallel.
  IntegerEqualityEngine engine;
  Block *body = loop.getBody();
  auto yield = cast<scf::YieldOp>(body->getTerminator());
  unsigned count = body->getNumArguments() - 1;
  for (unsigned i = 0; i < count; ++i) {
    if (i >= loop.getInitArgs().size() || i >= yield->getNumOperands())
      break;
    Value init = loop.getInitArgs()[i];
    if (!init.getType().isIntOrIndex())
      continue;
    Value argument = body->getArgument(i + 1);
    RecurrenceStep step = analyzeModularRecurrence(
        engine, yield->getOperand(i), argument, loop, /*depth=*/0);
    if (!step.valid || step.modulus == 0 || step.offset != 0)
      continue;
    if (!engine.provesRecurrenceInDomain(init, step.modulus, /*depth=*/0))
      continue;
    argument.replaceAllUsesWith(init);
    loop->getResult(i).replaceAllUsesWith(init);
  }
}

/// Iteration arguments proved equal to an earlier one hand their uses (and
/// those of their results) to the earliest.
static void mergeEqualIterationArguments(scf::ForOp loop) {
  Block *body = loop.getBody();
  unsigned count = std::min<unsigned>(body->getNumArguments() - 1,
                                      loop->getNumResults());
  for (unsigned i = 1; i < count; ++i) {
    Value argument = body->getArgument(i + 1);
    for (unsigned j = 0; j < i; ++j) {
      Value earlier = body->getArgument(j + 1);
      IntegerEqualityEngine engine;
      if (!engine.areEqual(argument, earlier, /*depth=*/0))
        continue;
      argument.replaceAllUsesWith(earlier);
      loop->getResult(i).replaceAllUsesWith(loop->getResult(j));
      break;
    }
  }
}

/// The rewrite of `function` in place. False after a diagnostic; the
/// function may then be partially rewritten.
static bool normalizeInPlace(func::FuncOp function) {
  ChannelNormalizationState state;
  ChannelCursorMap cursors;
  normalizeChannelStateInBlock(state, function.getBody().front(), cursors);
  if (state.failed)
    return false;
  if (!cleanUpChannels(function, state))
    return false;
  function->walk([](scf::ForOp loop) { foldFullTurnIterationArguments(loop); });
  function->walk([](scf::ForOp loop) { mergeEqualIterationArguments(loop); });
  return true;
}

bool mlir::velkir::checkChannelStateInput(func::FuncOp function) {
  bool ok = true;
  function->walk([&](Operation *op) {
    bool channelOperandsAllowed =
        isa<ChannelProduceOp, ChannelConsumeOp, ExtractLayoutOp,
            ExtractPhysicalLayoutOp>(op) ||
        op->getAttr(attr::kChannelDeclaredLayout);
    for (Value operand : op->getOperands()) {
      if (!isa<ChannelType>(operand.getType()) || channelOperandsAllowed)
        continue;
      op->emitError("explicit Channel kernels require Tensor data operands "
                    "and views; call produce()/consume() first");
      ok = false;
    }
    if (op->getNumSuccessors() != 0) {
      op->emitError("explicit Channel cursors require structured control "
                    "flow");
      ok = false;
    }
  });
  return ok;
}

bool mlir::velkir::normalizeBufferChannelState(func::FuncOp function) {
  if (function.getBody().empty())
    return true;
  if (function->getAttr(attr::kBufferTensorState))
    return true;
  // The rewrite replaces each Channel by a Buffer: an operation that takes a
  // Channel any other way would be left with operands of the wrong type.
  if (!checkChannelStateInput(function))
    return false;

  // The rewrite works on a detached copy and takes its body only on
  // success, so a failure leaves the function exactly as it was (the
  // rebuilds move regions between operations and cannot be undone midway).
  OwningOpRef<func::FuncOp> copy(function.clone());
  if (!normalizeInPlace(*copy))
    return false;
  function.getBody().takeBody(copy->getBody());
  function->setAttr(attr::kBufferTensorState,
                    UnitAttr::get(function.getContext()));
  return true;
}
