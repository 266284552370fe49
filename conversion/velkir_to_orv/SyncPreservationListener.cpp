//===- SyncPreservationListener.cpp - the lowering's rewrite listener -----===//

#include "conversion/velkir_to_orv/SyncPreservationListener.h"

#include "conversion/velkir_to_orv/dma/CopyOperandView.h"
#include "conversion/velkir_to_orv/TensorGeometry.h"
#include "conversion/velkir_to_orv/TypedAddress.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/PhysicalFormat.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/layout/ViewLayoutResolver.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

/// Beyond this depth two storages are not proved the same.
static constexpr unsigned kMaxStorageDepth = 64;

// Membership in this list decides three things: which operations have their attributes recorded at
// construction, which ones form the per-block event lists, and which ones can bound an interval.
// An operation left out is treated as an ordinary target instruction and judged by its memory
// effects instead.
bool mlir::velkir::isSynchronizationEvent(Operation *op) {
  return isa<orvvec::GetBufOp, orvvec::ReleaseBufOp, orvvec::SyncPipeOp,
             orvvec::SyncAllOp, orvvec::SyncIntraWaitOp,
             orvvec::SyncIntraArriveOp, orvvec::SyncBlockWaitOp,
             orvvec::SyncBlockArriveOp, orvvec::SyncNotifyOp,
             orvvec::SyncWaitOp, orvcube::GetBufOp, orvcube::ReleaseBufOp,
             orvcube::SyncPipeOp, orvcube::SyncAllOp,
             orvcube::SyncIntraWaitOp, orvcube::SyncIntraArriveOp,
             orvcube::SyncBlockWaitOp, orvcube::SyncBlockArriveOp,
             orvcube::CubeSyncNotifyOp, orvcube::CubeSyncWaitOp>(op);
}

static bool isSourceOperation(Operation *op) {
  // `getDialect()` returns null for an operation of an unregistered dialect. Such an operation
  // counts as not being a source operation, so it takes the target-instruction path.
  return isa_and_nonnull<VelkirDialect>(op->getDialect());
}

static bool isBufferValue(Value value) {
  return isa<MemRefType, velkir::TensorType>(value.getType());
}

/// An operand the source effect records describe: an on-chip Tensor or a
/// local memref, neither in GM nor in SSBUF.
static bool isOnChipStorageOperand(Value value) {
  if (auto tensor = dyn_cast<velkir::TensorType>(value.getType())) {
    // A Tensor type without a pointer tells nothing about its memory, so it is treated as not
    // on-chip and gets no effect entry.
    PointerType pointer = tensor.getPointer();
    return pointer && pointer.getMemloc() != MemLoc::gm &&
           pointer.getMemloc() != MemLoc::ssbuf;
  }
  return isLocalMemRefValue(value);
}

// Steps back by a single alias and returns null when `value` is not a known one; `sameStorageAt`
// repeats the step through recursion. Offsets, sizes and element types are ignored, so a subview
// counts as the same storage as its base, and two different windows of one memref compare equal.
Value mlir::velkir::lookThroughStorageAlias(Value value) {
  if (!value)
    return Value();
  if (Operation *def = value.getDefiningOp()) {
    if (isa<memref::CastOp, memref::ViewOp, memref::SubViewOp,
            memref::ReinterpretCastOp, orvscalar::BitcastMemRefOp>(def))
      return def->getOperand(0);
    return Value();
  }
  // A value without a defining operation is a block argument. For both VF operations argument i
  // stands for operand i, so storage is followed out of the region into the surrounding code. An
  // argument numbered past the operands has no counterpart and yields null.
  auto argument = cast<BlockArgument>(value);
  Operation *owner = argument.getOwner()->getParentOp();
  if (isa_and_nonnull<orvvec::VfOp, orvsimt::VfOp>(owner) &&
      argument.getArgNumber() < owner->getNumOperands())
    return owner->getOperand(argument.getArgNumber());
  return Value();
}

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

SyncPreservationListener::SyncPreservationListener(Operation *function,
                                                   KernelLoweringState &state)
    : state(state), function(function) {
  // The attribute on the function switches on the order and effect checks. Without it the tables
  // below stay empty, but the replace and erase notifications still maintain the value tables in
  // `state`, which the lowering needs either way.
  enabled = function->getAttr(attr::kBufferAutoSync) != nullptr;
  if (!enabled)
    return;
  // Numbering starts at 1 in pre-order, so a parent has a smaller ordinal than the operations
  // nested in it. These numbers define the source order that `verifyFinalOrder` compares against.
  uint32_t counter = 0;
  function->walk<WalkOrder::PreOrder>([&](Operation *op) {
    ordinals[op] = ++counter;
    if (isSynchronizationEvent(op))
      events[op] = op->getAttrDictionary();
    if (isSourceOperation(op)) {
      recordSourceEffects(op);
      return;
    }
    // The checks compare target accesses with the source operation they come from. An access that
    // is already a target instruction here has no such source, so it is refused at once; an effect
    // query that fails is treated the same way.
    FailureOr<std::optional<TargetInstructionEffects>> effects =
        getTargetInstructionEffects(op);
    if (failed(effects) || *effects)
      reportFailure(op, "target Buffer access exists before verified Tensor "
                        "lowering");
  });
}

SyncPreservationListener::~SyncPreservationListener() = default;

// Reports on `op` and marks the lowering as failed without stopping it, so several problems can be
// reported in one run. `op` must still be alive; the erase notification meets this because it
// arrives before the operation is destroyed.
void SyncPreservationListener::reportFailure(Operation *op,
                                             const Twine &message) {
  op->emitError(message);
  state.failed = true;
}

//===----------------------------------------------------------------------===//
// Notifications
//===----------------------------------------------------------------------===//

void SyncPreservationListener::notifyOperationInserted(
    Operation *op, OpBuilder::InsertPoint previous) {
  // A moved operation keeps what it had but its place.
  if (previous.isSet())
    order.forget(op);
  // An event entering, leaving or moving in a block changes its events.
  if (isSynchronizationEvent(op)) {
    // The notification arrives after the insertion, so `op->getBlock()` is the destination. A move
    // between blocks changes two event lists, hence the second erase for the block the event left.
    blockEvents.erase(op->getBlock());
    if (previous.isSet())
      blockEvents.erase(previous.getBlock());
  }
  // A moved operation keeps the ordinal it already has. Renumbering it with the current root would
  // hide exactly the reordering that the final walk looks for.
  if (!enabled || !inPattern || previous.isSet())
    return;
  // Whatever a pattern creates inherits the ordinal of its root. If root 7 expands into three
  // instructions, all three carry 7, and the final walk accepts them in sequence because equal
  // ordinals are allowed.
  ordinals[op] = currentOrdinal;
  inserted.push_back(op);
}

void SyncPreservationListener::notifyOperationReplaced(Operation *op,
                                                       Operation *newOp) {
  notifyOperationReplaced(op, newOp->getResults());
}

void SyncPreservationListener::notifyOperationReplaced(Operation *op,
                                                       ValueRange replacement) {
  // Facts about an old result move to its replacement before the old value dies. This part runs
  // even when the checks are disabled, since later patterns look these facts up by value.
  for (auto [from, to] : llvm::zip(op->getResults(), replacement)) {
    if (state.assumedPositive.erase(from))
      state.assumedPositive.insert(to);
    if (!isBufferValue(from))
      continue;
    state.typedAddressCache.replaceValue(from, to);
    state.retypeCacheSpace6.replaceValue(from, to);
    state.retypeCacheOther.replaceValue(from, to);
    auto format = state.physicalFormats.find(from);
    if (format != state.physicalFormats.end()) {
      // The code is copied out before the entry is erased, because the iterator is invalid
      // afterwards and inserting the new key may reorganize the table.
      uint32_t code = format->second;
      state.physicalFormats.erase(format);
      state.physicalFormats[to] = code;
    }
  }
  if (!enabled || !currentSource)
    return;
  // The accesses bound at the start of the pattern may name a result that is being replaced. They
  // are redirected so that the check at the end of the pattern compares against a live value.
  for (TargetAccess &access : currentSource->accesses)
    for (auto [from, to] : llvm::zip(op->getResults(), replacement))
      if (access.resource == from)
        access.resource = to;
}

/// Whether the erased event `op` could have run: it is unreachable only
/// inside a branch a constant condition never takes or a loop of constant
/// bounds that runs zero times.
bool SyncPreservationListener::isErasedEventReachable(Operation *op) {
  // Climbs from the event through its enclosing operations. Conditions or bounds that are not
  // constant leave the event reachable, so uncertainty leads to a report.
  for (Operation *current = op;;) {
    Block *block = current->getBlock();
    Operation *parent = block ? block->getParentOp() : nullptr;
    if (!parent)
      return true;
    if (auto branch = dyn_cast<scf::IfOp>(parent)) {
      std::optional<int64_t> condition =
          getConstantIntThroughCasts(branch.getCondition());
      if (condition) {
        bool inThen = current->getParentRegion() == &branch.getThenRegion();
        // The event is dead when the constant selects the other region. With condition 0 an event
        // in the then region gives true == true, and with condition 1 an event in the else region
        // gives false == false; both return false.
        if (inThen == (*condition == 0))
          return false;
      }
    }
    if (auto loop = dyn_cast<scf::ForOp>(parent)) {
      std::optional<int64_t> lower =
          getConstantIntThroughCasts(loop.getLowerBound());
      std::optional<int64_t> upper =
          getConstantIntThroughCasts(loop.getUpperBound());
      std::optional<int64_t> step = getConstantIntThroughCasts(loop.getStep());
      // The upper bound is exclusive, so bounds 4 and 4 with step 1 give no iteration. A step that
      // is not a known positive constant proves nothing.
      if (lower && upper && step && *step > 0 && *lower >= *upper)
        return false;
    }
    current = parent;
  }
}

void SyncPreservationListener::notifyBlockErased(Block *block) {
  // The table is keyed by block address, and a later block may be allocated at the same address.
  // The entry has to go with its block.
  blockEvents.erase(block);
}

// Builds the list on first request and keeps it, including the empty list of a block without
// events. The events are in block order, which the binary search in `findInterval` relies on. The
// returned view refers to table storage, so it must not be held across changes to the table.
llvm::ArrayRef<Operation *>
SyncPreservationListener::getBlockEvents(Block *block) {
  auto [entry, inserted] = blockEvents.try_emplace(block);
  if (inserted)
    for (Operation &op : *block)
      if (isSynchronizationEvent(&op))
        entry->second.push_back(&op);
  return entry->second;
}

/// The nearest synchronization events before and after `root` in its block,
/// found by walking the block.
static std::pair<Operation *, Operation *> scanInterval(Operation *root) {
  std::pair<Operation *, Operation *> interval{nullptr, nullptr};
  for (Operation *op = root->getPrevNode(); op; op = op->getPrevNode())
    if (isSynchronizationEvent(op)) {
      interval.first = op;
      break;
    }
  for (Operation *op = root->getNextNode(); op; op = op->getNextNode())
    if (isSynchronizationEvent(op)) {
      interval.second = op;
      break;
    }
  return interval;
}

// Sets the two events that enclose the root in its block, which are the limits for whatever the
// pattern creates. A null boundary means that side is open, so a block without events puts no
// limit on movement.
void SyncPreservationListener::findInterval(Operation *root) {
  Block *block = root->getBlock();
  intervalStart = intervalEnd = nullptr;
  if (getBlockEvents(block).empty())
    return;
  // The folder moves constants to the front of their block without telling
  // the listener, so the position of a constant, and of an operation placed
  // right after one, may be stale; their blocks are walked.
  auto isConstant = [](Operation *op) {
    return op && op->hasTrait<OpTrait::ConstantLike>();
  };
  if (isConstant(root) || isConstant(root->getPrevNode())) {
    std::tie(intervalStart, intervalEnd) = scanInterval(root);
    return;
  }
  for (bool reread : {false, true}) {
    // A list whose events left the block without a notification (a block
    // spliced wholesale) is read again from the block.
    if (reread)
      blockEvents.erase(block);
    llvm::ArrayRef<Operation *> events = getBlockEvents(block);
    bool stale = false;
    // The first event after the root.
    auto after = std::partition_point(
        events.begin(), events.end(), [&](Operation *event) {
          // Position comparisons have meaning only inside one block. An event found elsewhere
          // shows that the list is outdated, so the search result is dropped and the second round
          // rebuilds the list.
          if (event->getBlock() != block) {
            stale = true;
            return false;
          }
          // The root itself counts as "before", so the search lands just past it when the root is
          // an event.
          return event == root || order.isBefore(event, root);
        });
    if (stale && !reread)
      continue;
    auto before = after;
    // When the root is an event it must not become its own lower boundary. For the list [a, root,
    // b] the search ends at b, `before` steps back onto the root, and the interval becomes a to b.
    if (before != events.begin() && *(before - 1) == root)
      --before;
    intervalStart = before == events.begin() ? nullptr : *(before - 1);
    intervalEnd = after == events.end() ? nullptr : *after;
    return;
  }
}

// Removes the operation from the tables keyed by its address. Dropping it from `inserted` matters
// most: a pattern may create and erase an operation within one rewrite, and the end check would
// otherwise follow a dangling pointer.
void SyncPreservationListener::forgetOperation(Operation *op) {
  ordinals.erase(op);
  order.forget(op);
  sourceEffects.erase(op);
  targetAccesses.erase(op);
  inserted.erase(std::remove(inserted.begin(), inserted.end(), op),
                 inserted.end());
}

void SyncPreservationListener::notifyOperationErased(Operation *op) {
  state.cubeLoadProducers.erase(op);
  // The operation may be recreated at the same address; its report does
  // not carry over.
  state.reportedOps.erase(op);
  for (Value result : op->getResults()) {
    state.assumedPositive.erase(result);
    state.physicalFormats.erase(result);
    // Only buffers are cached, but no table may keep an erased value,
    // whatever its type.
    state.typedAddressCache.forget(result);
    state.retypeCacheSpace6.forget(result);
    state.retypeCacheOther.forget(result);
  }
  if (!enabled)
    return;
  // No record may keep a value of an erased operation.
  auto isResultOfOp = [op](Value value) {
    return value && value.getDefiningOp() == op;
  };
  // Once an access is removed it can no longer justify a target instruction. A later access to
  // that storage is then reported unless another source access covers it.
  if (currentSource)
    llvm::erase_if(currentSource->accesses, [&](const TargetAccess &access) {
      return isResultOfOp(access.resource);
    });
  // The MMAD record is useful only as a whole, so losing one of its values discards it. A target
  // MMAD checked afterwards is reported as having no source instruction.
  if (sourceMmad &&
      llvm::any_of(std::initializer_list<Value>{sourceMmad->m, sourceMmad->n,
                                                sourceMmad->k,
                                                sourceMmad->initCondition,
                                                sourceMmad->biasStorage},
                   isResultOfOp))
    sourceMmad.reset();
  if (isSynchronizationEvent(op))
    blockEvents.erase(op->getBlock());
  // `events` holds the events recorded at construction, so erasing one that was created later is
  // not reported here. The reachability test climbs through the parents of `op` and therefore has
  // to run while it is still in its block.
  if (events.erase(op) && isErasedEventReachable(op))
    reportFailure(op, "Tensor lowering erased a reachable source "
                      "synchronization event");
  forgetOperation(op);
  if (op == intervalStart || op == intervalEnd) {
    reportFailure(op, "Tensor lowering erased a synchronization interval "
                      "boundary");
    // The boundary is gone; no later check may look at it.
    if (op == intervalStart)
      intervalStart = nullptr;
    if (op == intervalEnd)
      intervalEnd = nullptr;
  }
  // The block dies together with its parent operation. With `currentBlock` null,
  // `checkTargetAccess` finds no anchor and reports the access as escaped.
  if (currentBlock && currentBlock->getParentOp() == op)
    currentBlock = nullptr;
}

// Takes a snapshot before the pattern changes anything: the ordinal, block and interval of the
// root, and the accesses it is allowed to make. `checkPatternRewrite` measures the created
// operations against it, so the snapshot cannot be taken later, when the root may be gone.
void SyncPreservationListener::notifyPatternBegin(const Pattern &,
                                                  Operation *root) {
  if (!enabled)
    return;
  inPattern = true;
  inserted.clear();
  currentSource.reset();
  sourceMmad.reset();
  currentOrdinal = ordinals.lookup(root);
  currentBlock = root->getBlock();
  findInterval(root);
  if (isSourceOperation(root)) {
    currentSource = bindSourceEffects(root);
    if (isa<MatMulOp>(root))
      captureSourceMmad(root);
    return;
  }
  FailureOr<std::optional<TargetInstructionEffects>> effects =
      getTargetInstructionEffects(root);
  if (failed(effects)) {
    state.failed = true;
    return;
  }
  // A root that is already a target instruction is limited by its own effects. If it has none,
  // `currentSource` stays empty and a target access created by the pattern is reported.
  currentSource = *effects;
}

void SyncPreservationListener::notifyPatternEnd(const Pattern &,
                                                LogicalResult result) {
  if (!enabled)
    return;
  inPattern = false;
  // A pattern that did not match is not checked. What it left in the snapshot is cleared when the
  // next pattern begins.
  if (succeeded(result))
    checkPatternRewrite();
}

//===----------------------------------------------------------------------===//
// Pattern checks
//===----------------------------------------------------------------------===//

void SyncPreservationListener::checkTargetAccess(
    Operation *op, const TargetInstructionEffects &effects) {
  // Core and pipe have to match exactly, because the surrounding synchronization events were
  // placed for that pair. After a mismatch the access is not entered in `targetAccesses`, so the
  // final walk reports it again if it remains.
  if (!currentSource || effects.core != currentSource->core ||
      effects.pipe != currentSource->pipe) {
    reportFailure(op, "target Buffer access changes the verified execution "
                      "core or PIPE");
    return;
  }
  for (const TargetAccess &access : effects.accesses) {
    // An effect the target does not have counts as covered from the start. The rest may be covered
    // by several source accesses together: a target that reads and writes x is accepted when one
    // source entry reads x and another writes it.
    bool readCovered = !access.reads;
    bool writeCovered = !access.writes;
    for (const TargetAccess &source : currentSource->accesses) {
      if (!matchStorage(access.resource, source))
        continue;
      readCovered |= source.reads;
      writeCovered |= source.writes;
    }
    if (readCovered && writeCovered)
      continue;
    state.failed = true;
    InFlightDiagnostic diag = op->emitError(
        "target Buffer access adds an undeclared resource or read/write "
        "effect");
    diag.attachNote() << "unmatched target storage: " << access.resource;
    for (const TargetAccess &source : currentSource->accesses)
      diag.attachNote() << "source storage (read="
                        << static_cast<unsigned>(source.reads)
                        << ", write=" << static_cast<unsigned>(source.writes)
                        << "): " << source.resource;
  }
  // The access may sit inside a loop or branch the pattern created, so it is represented by its
  // ancestor in the root's block. That ancestor must lie strictly between the two boundary events;
  // no ancestor means the access left the block.
  Operation *anchor =
      currentBlock ? currentBlock->findAncestorOpInBlock(*op) : nullptr;
  if (!anchor || (intervalStart && !order.isBefore(intervalStart, anchor)) ||
      (intervalEnd && !order.isBefore(anchor, intervalEnd)))
    reportFailure(op, "target Buffer access escaped its source control or "
                      "synchronization interval");
  // A created source operation is not recorded here because it still has to be lowered. Its own
  // pattern will record the instructions that replace it.
  if (!isSourceOperation(op))
    targetAccesses[op] = currentOrdinal;
}

void SyncPreservationListener::checkPatternRewrite() {
  // Each check may erase nothing, but a created operation may already be
  // gone; iterate over a copy.
  SmallVector<Operation *, 6> created(inserted);
  for (Operation *op : created) {
    if (isa<orvcube::MmadOp>(op))
      checkTargetMmad(op);
    std::optional<TargetInstructionEffects> effects;
    if (isSourceOperation(op)) {
      // A pattern may lower a source operation into other source operations. Recording their
      // effects now serves this check and also the later pattern rooted at them. Each step is
      // compared with the one before, so a chain of rewrites cannot gain effects along the way.
      recordSourceEffects(op);
      effects = bindSourceEffects(op);
    } else {
      FailureOr<std::optional<TargetInstructionEffects>> target =
          getTargetInstructionEffects(op);
      if (failed(target)) {
        state.failed = true;
        continue;
      }
      effects = *target;
    }
    if (effects)
      checkTargetAccess(op, *effects);
  }
  inserted.clear();
  currentSource.reset();
}

// Walks the finished function once and requires ordinals that do not decrease across events and
// target accesses. This catches movement between patterns, which the check of a single pattern
// cannot see. Source operations that remain are skipped.
bool SyncPreservationListener::verifyFinalOrder() {
  if (!enabled)
    return !state.failed;
  uint32_t last = 0;
  function->walk<WalkOrder::PreOrder>([&](Operation *op) {
    if (isSourceOperation(op))
      return;
    if (isSynchronizationEvent(op)) {
      // An event without an entry was added during the lowering. Attribute dictionaries are
      // uniqued by the context, so the comparison is a cheap identity test that notices a change
      // to any attribute.
      auto recorded = events.find(op);
      if (recorded == events.end() ||
          recorded->second != op->getAttrDictionary())
        reportFailure(op, "Tensor lowering added or changed a source "
                          "synchronization event");
      uint32_t ordinal = ordinals.lookup(op);
      if (ordinal < last)
        reportFailure(op, "Tensor lowering reordered source synchronization "
                          "and Buffer accesses");
      last = ordinal;
      return;
    }
    FailureOr<std::optional<TargetInstructionEffects>> effects =
        getTargetInstructionEffects(op);
    if (failed(effects)) {
      state.failed = true;
      return;
    }
    if (!*effects)
      return;
    auto access = targetAccesses.find(op);
    if (access == targetAccesses.end()) {
      reportFailure(op, "target Buffer access has no verified source effect");
      return;
    }
    // For example, an access with ordinal 5 found after an event with ordinal 8 has crossed that
    // event. Equal ordinals pass, since instructions made from one root share its number.
    if (access->second < last)
      reportFailure(op, "Tensor lowering reordered verified Buffer accesses");
    last = access->second;
  });
  return !state.failed;
}

//===----------------------------------------------------------------------===//
// Source effect records
//===----------------------------------------------------------------------===//

void SyncPreservationListener::recordSourceEffects(Operation *op) {
  // Stores where the operation executes and which operands it reads or writes. Without a known
  // core and pipe there is no record, and `bindSourceEffects` then returns nullopt. An operation
  // in a SIMT context is assigned to the vector core and its V pipe, whatever the general query
  // answered.
  std::optional<CoreEndpoint> endpoint = getOpCoreAndPipe(op);
  if (isSimtExecutionContext(op))
    endpoint = CoreEndpoint(kVectorCore, kPipeV);
  if (!endpoint)
    return;
  SourceEffectRecord record;
  record.core = endpoint->getCore();
  record.pipe = endpoint->getPipe();
  auto argEffects = isa<VfOp>(op) ? op->getAttrOfType<ArrayAttr>(
                                        attr::kVfArgEffects)
                                  : ArrayAttr();
  auto memoryEffects = dyn_cast<MemoryEffectOpInterface>(op);
  for (OpOperand &operand : op->getOpOperands()) {
    Value value = operand.get();
    if (!isOnChipStorageOperand(value))
      continue;
    bool reads = false, writes = false;
    if (isa<VfOp>(op)) {
      if (!argEffects)
        continue;
      // The attribute has one integer per operand position, with bit 1 for read and bit 2 for
      // write. A value passed twice gets the union of its positions: with 1 at position 0 and 2 at
      // position 2, both entries become read and write. Positions past the end of the array add
      // nothing.
      for (auto [position, other] : llvm::enumerate(op->getOperands())) {
        if (other != value || position >= argEffects.size())
          continue;
        auto bits = dyn_cast<IntegerAttr>(argEffects[position]);
        if (!bits)
          continue;
        reads |= (bits.getInt() & 1) != 0;
        writes |= (bits.getInt() & 2) != 0;
      }
    } else if (memoryEffects) {
      SmallVector<MemoryEffects::EffectInstance, 4> effects;
      memoryEffects.getEffects(effects);
      for (const MemoryEffects::EffectInstance &effect : effects) {
        // Effects are matched by value, so an effect the operation declares without naming a value
        // adds nothing to any operand.
        if (effect.getValue() != value)
          continue;
        reads |= isa<MemoryEffects::Read>(effect.getEffect());
        writes |= isa<MemoryEffects::Write>(effect.getEffect());
      }
    }
    // The entry keeps the operand number and not the value. Operands may be replaced before the
    // operation is lowered, and binding then reads whatever the operand is at that time.
    if (reads || writes)
      record.entries.push_back(
          {static_cast<uint8_t>(writes), static_cast<uint8_t>(reads),
           operand.getOperandNumber()});
  }
  sourceEffects[op] = std::move(record);
}

// Turns the stored operand numbers into target addresses, materialized just before `op` so that
// they dominate the code that replaces it. A record without entries still yields the core and
// pipe. An operand that cannot be bound is reported and left out, and the remaining ones are still
// processed.
std::optional<TargetInstructionEffects>
SyncPreservationListener::bindSourceEffects(Operation *op) {
  auto found = sourceEffects.find(op);
  if (found == sourceEffects.end())
    return std::nullopt;
  // Copied: binding may materialize addresses, which never reach this
  // listener, but the table must not be read through a stale reference.
  SourceEffectRecord record = found->second;
  TargetInstructionEffects bound;
  bound.core = record.core;
  bound.pipe = record.pipe;
  OpBuilder builder(op->getContext());
  builder.setInsertionPoint(op);
  for (const SourceEffectEntry &entry : record.entries) {
    Value operand = op->getOperand(entry.operandIndex);
    Value root = findTypedAddressRoot(operand);
    Value address =
        root ? materializeTypedAddress(root, op->getLoc(), builder, state)
             : Value();
    if (!address) {
      reportFailure(op, "cannot bind source Buffer effect to target SSA "
                        "storage");
      continue;
    }
    bound.accesses.push_back({address, entry.read != 0, entry.write != 0});
  }
  return bound;
}

//===----------------------------------------------------------------------===//
// Storage identity
//===----------------------------------------------------------------------===//

bool SyncPreservationListener::sameStorage(Value lhs, Value rhs) {
  // The engine and the memo live for one query. Rewrites between queries change the IR, so answers
  // from an earlier query could be outdated.
  IntegerEqualityEngine engine;
  StorageMemo memo;
  return sameStorageAt(lhs, rhs, 1, engine, memo);
}

// Proves that two values denote the same storage; false means "not proved", not "different".
// Aliases are peeled off first, then selects are resolved or compared arm by arm.
bool SyncPreservationListener::sameStorageAt(Value lhs, Value rhs,
                                             unsigned depth,
                                             IntegerEqualityEngine &engine,
                                             StorageMemo &memo) {
  if (!lhs || depth > kMaxStorageDepth || !rhs)
    return false;
  if (lhs == rhs)
    return true;
  auto key = std::make_pair(lhs, rhs);
  auto known = memo.find(key);
  if (known != memo.end())
    return known->second;
  auto same = [&](Value a, Value b) {
    return sameStorageAt(a, b, depth + 1, engine, memo);
  };
  auto decide = [&](arith::SelectOp select) {
    return evaluateUnderControlFacts(engine, select.getCondition(), {}, 0,
                                     nullptr);
  };
  auto result = [&]() -> bool {
    if (Value alias = lookThroughStorageAlias(lhs))
      return same(alias, rhs);
    if (Value alias = lookThroughStorageAlias(rhs))
      return same(lhs, alias);
    auto lhsSelect = lhs.getDefiningOp<arith::SelectOp>();
    auto rhsSelect = rhs.getDefiningOp<arith::SelectOp>();
    if (lhsSelect) {
      if (std::optional<bool> taken = decide(lhsSelect))
        return same(*taken ? lhsSelect.getTrueValue()
                           : lhsSelect.getFalseValue(),
                    rhs);
      // With an undecided select on one side, both arms must match the other value. `select(c, a,
      // a)` therefore matches a, while `select(c, a, b)` matches it only if b is proved to be the
      // same storage.
      if (!rhsSelect)
        return same(lhsSelect.getTrueValue(), rhs) &&
               same(lhsSelect.getFalseValue(), rhs);
    }
    if (!rhsSelect)
      return false;
    if (std::optional<bool> taken = decide(rhsSelect))
      return same(lhs, *taken ? rhsSelect.getTrueValue()
                              : rhsSelect.getFalseValue());
    // Two undecided selects match when their conditions are proved identical and their arms agree
    // pairwise. Equal arms under unrelated conditions would not be enough, because the two could
    // pick different storages at run time.
    if (lhsSelect)
      return engine
                 .proveResourceIdentity(lhsSelect.getCondition(),
                                        rhsSelect.getCondition())
                 .proved &&
             same(lhsSelect.getTrueValue(), rhsSelect.getTrueValue()) &&
             same(lhsSelect.getFalseValue(), rhsSelect.getFalseValue());
    return same(lhs, rhsSelect.getTrueValue()) &&
           same(lhs, rhsSelect.getFalseValue());
  }();
  memo[key] = result;
  return result;
}

// Accepts a target that is the source storage or a retyped form of it. The retype caches map a
// buffer to its retyped value, so the source is compared with the key and the target with the
// cached value, not the other way round.
bool SyncPreservationListener::matchStorage(Value target,
                                            const TargetAccess &source) {
  if (sameStorage(target, source.resource))
    return true;
  for (const ValueCache *cache :
       {&state.retypeCacheSpace6, &state.retypeCacheOther})
    for (const auto &[key, retyped] : cache->entries())
      if (sameStorage(source.resource, key) && sameStorage(target, retyped))
        return true;
  return false;
}

//===----------------------------------------------------------------------===//
// MMAD checks
//===----------------------------------------------------------------------===//

Value SyncPreservationListener::resolveSourceExtent(Value value, int64_t axis,
                                                    Operation *anchor) {
  auto tensor = value ? dyn_cast<velkir::TensorType>(value.getType())
                      : velkir::TensorType();
  // An axis outside the logical leaves has no extent to resolve. The null result passes up to
  // `captureSourceMmad`, which reports it.
  if (!tensor || axis < 0 ||
      axis >= static_cast<int64_t>(getLogicalLeafCount(value)))
    return Value();
  Type elementType =
      tensor.getPointer() ? tensor.getPointer().getDtype() : Type();
  ViewLayoutResolver resolver(getResolverElementBits(elementType),
                              anchor->getLoc(),
                              "verified MMAD instruction extent",
                              /*reportFailures=*/true);
  ResolveRequest request;
  // Asks for one extent only. Axis 2, for instance, gives a vector of three bits with just the
  // last one set.
  request.extentAxes.resize(axis + 1);
  request.extentAxes.set(axis);
  ResolvedView resolution = resolver.resolvePhysicalLayout(value, request);
  if (!resolution.valid)
    return Value();
  OpBuilder builder(anchor->getContext());
  builder.setInsertionPoint(anchor);
  CopyOperandView view = resolveCopyOperandView(resolver, resolution, builder);
  Value extent = CopyOperandView::lookup(view.extents, axis);
  return extent ? castToI32(extent, anchor->getLoc(), builder) : Value();
}

// Captures the dimensions, initialization and bias while the source operands still exist;
// `checkTargetMmad` compares the created instruction with them. The helper arithmetic is inserted
// before `op` by a separate builder, so it does not appear among the operations the pattern
// created.
void SyncPreservationListener::captureSourceMmad(Operation *op) {
  auto matmul = cast<MatMulOp>(op);
  int64_t mAxis = matmul.getLhsMAxis() ? int64_t(*matmul.getLhsMAxis()) : 0;
  // The left operand has axes 0 and 1 for m and k, so k takes whichever one m does not use.
  int64_t kAxis = 1 - mAxis;
  int64_t nAxis;
  if (std::optional<uint64_t> axis = matmul.getRhsNAxis())
    nAxis = static_cast<int64_t>(*axis);
  else
    nAxis = getPhysicalFormat(state, matmul.getRhs()) ==
                    static_cast<uint32_t>(PhysicalFormat::zn)
                ? 1
                : 0;
  // Each extent is resolved only if the previous one succeeded, so testing k alone covers all
  // three.
  Value m = resolveSourceExtent(matmul.getLhs(), mAxis, op);
  Value n = m ? resolveSourceExtent(matmul.getRhs(), nAxis, op) : Value();
  Value k = n ? resolveSourceExtent(matmul.getLhs(), kAxis, op) : Value();
  if (!k) {
    reportFailure(op, "cannot reconstruct actual source MMAD dimensions");
    return;
  }
  OpBuilder builder(op->getContext());
  builder.setInsertionPoint(op);
  Location loc = op->getLoc();
  // In MX mode k is compared after rounding up to a multiple of 64. For k = 65 the sum is 128 and
  // the mask keeps 128; for k = 64 the sum is 127 and the mask gives 64.
  if (std::optional<bool> mx = matmul.getMxMode(); mx && *mx) {
    Value bias = builder.create<arith::ConstantIntOp>(loc, 63, 32);
    Value mask = builder.create<arith::ConstantIntOp>(loc, -64, 32);
    Value sum = builder.create<arith::AddIOp>(loc, k, bias);
    k = builder.create<arith::AndIOp>(loc, sum, mask);
  }
  SourceMmadRecord record;
  record.m = m;
  record.n = n;
  record.k = k;
  record.initCondition = matmul.getInitValue();
  if (Value bias = matmul.getBias()) {
    Value root = findTypedAddressRoot(bias);
    record.biasStorage =
        root ? materializeTypedAddress(root, loc, builder, state) : Value();
  }
  record.init = matmul.getInit();
  sourceMmad = record;
}

void SyncPreservationListener::checkTargetMmad(Operation *op) {
  if (!sourceMmad) {
    reportFailure(op, "target MMAD has no verified source instruction");
    return;
  }
  auto mmad = cast<orvcube::MmadOp>(op);
  const SourceMmadRecord &record = *sourceMmad;
  IntegerEqualityEngine engine;
  engine.resetMemo();
  bool dimensionsKept = engine.areEqual(record.m, mmad.getM(), 0);
  if (dimensionsKept) {
    engine.resetMemo();
    dimensionsKept = engine.areEqual(record.n, mmad.getN(), 0);
  }
  // k is compared with the stronger identity proof and not the plain equality used for m and n.
  // The chain stops at the first dimension that fails.
  if (dimensionsKept)
    dimensionsKept =
        engine.proveResourceIdentity(record.k, mmad.getK()).proved;
  if (!dimensionsKept)
    reportFailure(op, "target MMAD dimensions differ from actual source "
                      "operand views");

  // Collects the conditions known to hold where the instruction sits, from its own branch up to
  // the root's block. An instruction in the else region of `scf.if %c` adds the fact that %c is
  // false. Climbing stops at the first parent that is not an `scf.if`.
  ControlFacts facts;
  for (Operation *current = op;
       current->getBlock() && current->getBlock() != currentBlock;) {
    auto branch = dyn_cast_or_null<scf::IfOp>(current->getParentOp());
    if (!branch)
      break;
    facts.push_back({branch.getCondition(),
                     current->getParentRegion() == &branch.getThenRegion()});
    current = branch;
  }
  static constexpr llvm::StringLiteral kInitMessage =
      "target MMAD initialization does not preserve source init/Bias "
      "semantics";
  bool initialize = record.init;
  // A runtime condition takes precedence over the static flag. The target instruction fixes its
  // choice statically, so the facts must decide the condition at this point; a pattern can achieve
  // that by creating one instruction in each branch.
  if (record.initCondition) {
    std::optional<bool> decided = evaluateUnderControlFacts(
        engine, record.initCondition, facts, 0, nullptr);
    if (!decided) {
      reportFailure(op, kInitMessage);
      return;
    }
    initialize = *decided;
  }
  bool sourceBias = static_cast<bool>(record.biasStorage);
  bool targetBias = static_cast<bool>(mmad.getBias());
  // Three outcomes are accepted. When initializing without a bias, the init flag is set and there
  // is no bias operand. When initializing with a bias, the flag is clear and the operand is the
  // source's bias storage. When accumulating, both are absent, even if the source has a bias.
  if (mmad.getCMatrixInitVal() != (initialize && !sourceBias) ||
      targetBias != (initialize && sourceBias) ||
      (targetBias && !sameStorage(mmad.getBias(), record.biasStorage)))
    reportFailure(op, kInitMessage);
}
