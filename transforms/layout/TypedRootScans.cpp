//===- TypedRootScans.cpp - effects and typed roots -----------------------===//

#include "transforms/layout/TypedRootScans.h"

#include "transforms/layout/ActualShapes.h"
#include "transforms/layout/CopyShapeRules.h"
#include "transforms/layout/CrossCoreBuffers.h"

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseSet.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Effects
//===----------------------------------------------------------------------===//

AccessEffects mlir::velkir::accessEffects(Operation *op, Value value) {
  // The destination of a matmul is taken as a pure write whatever the effect interface reports,
  // and this holds even if the same value is also an input.
  if (auto matmul = dyn_cast<MatMulOp>(op))
    if (matmul.getDst() == value)
      return {false, true};
  auto iface = dyn_cast<MemoryEffectOpInterface>(op);
  // An operation without the effect interface counts as neither reading nor writing, so callers
  // skip it as an access.
  if (!iface)
    return {};
  SmallVector<MemoryEffects::EffectInstance> effects;
  iface.getEffectsOnValue(value, effects);
  AccessEffects result;
  for (const MemoryEffects::EffectInstance &effect : effects) {
    // Both flags can end up set when several effects are reported on one value; such in-place uses
    // are kept apart from pure writes by the callers.
    if (isa<MemoryEffects::Read>(effect.getEffect()))
      result.reads = true;
    else if (isa<MemoryEffects::Write>(effect.getEffect()))
      result.writes = true;
  }
  return result;
}

//===----------------------------------------------------------------------===//
// Typed roots
//===----------------------------------------------------------------------===//

/// Whether some use of a `velkir.make_memref` result makes it a root
/// candidate: an identity GM to UB tail copy, a UB to UB copy into it, or a
/// partitioned copy with a part into it that is not a UB store.
static bool hasRootMakingCopy(Value value) {
  for (Operation *user : value.getUsers()) {
    // Only the presence of a policy is tested, so a policy of false makes the value a candidate
    // too.
    if (identityGmToUbTailPolicy(user))
      return true;
    auto copy = dyn_cast<MemCopyOp>(user);
    // The remaining rules are about data coming in, so a copy that only reads the value does not
    // count.
    if (!copy || copy.getDst() != value)
      continue;
    velkir::TensorType source = getAccessedTensorType(copy.getSrc());
    velkir::TensorType destination = getAccessedTensorType(value);
    if (source && destination && source.getPointer().getMemloc() == MemLoc::ub &&
        destination.getPointer().getMemloc() == MemLoc::ub)
      return true;
    if (copy.getPartition() && copy.getPartId() && !isUbStoreCopy(user))
      return true;
  }
  return false;
}

// Users of this kind make `collectTypedRoot` drop a root, unless the function declares explicit
// channel cursors.
static bool isViewOp(Operation *op) {
  return isa<MemRefSliceOp, PermuteViewOp, ReshapeViewOp, DTypeViewOp,
             StorageCastOp, ReinterpretViewOp, TileSliceOp, LocalSliceOp>(op);
}

// Appends `op` to `state.typedRootOps` if its first result passes each filter in turn: kind of
// producer, tensor type, memory and users. Channel style marks count only if they are set before
// this call.
void mlir::velkir::collectTypedRoot(LayoutInferenceState &state,
                                    Operation *op, Operation *function) {
  if (op->getNumResults() == 0)
    return;
  Value root = op->getResult(0);
  bool candidate = isa<MakeBufOp, MakeMemRefOp>(op) ||
                   isMergedTensorValue(root) ||
                   op->getAttr(attr::kDeclaredSlotLayout);
  if (!candidate)
    return;
  if (isa<MakeMemRefOp>(op) && !hasRootMakingCopy(root))
    return;
  velkir::TensorType tensor = getAccessedTensorType(root);
  if (!tensor)
    return;
  switch (tensor.getPointer().getMemloc()) {
  // A bias root is accepted only if every writer is a `MemCopyOp`, or a `UBCopyOp` with more than
  // one operand; a single other writer rejects it.
  case MemLoc::bias:
    for (Operation *user : root.getUsers()) {
      if (!accessEffects(user, root).writes)
        continue;
      bool copiesIn = isa<MemCopyOp>(user) ||
                      (isa<UBCopyOp>(user) && user->getNumOperands() > 1);
      if (!copiesIn)
        return;
    }
    [[fallthrough]];
  case MemLoc::ub:
  case MemLoc::l1:
  case MemLoc::l0a:
  case MemLoc::l0b:
  case MemLoc::l0c:
    break;
  default:
    return;
  }
  // A marked root is kept even without a direct writer, since its data may arrive through views.
  // Any other root needs at least one user that writes it.
  bool keep = state.channelStyleRoots.contains(root);
  // `function` may be null, which counts as having no explicit cursors.
  bool explicitCursors =
      function && function->hasAttr(attr::kExplicitChannelCursors);
  for (Operation *user : root.getUsers()) {
    if (isViewOp(user)) {
      // One view among the users rejects the whole root, even if a direct write was seen before
      // it.
      if (!explicitCursors)
        return;
      continue;
    }
    if (accessEffects(user, root).writes)
      keep = true;
  }
  if (keep)
    state.typedRootOps.push_back(op);
}

/// A split L0C to UB copy along axis 1 into cross-core buffers only.
static bool isCrossCoreColumnSplitInto(Operation *op, Value value,
                                       Value slot) {
  auto copy = dyn_cast<MemCopyOp>(op);
  if (!copy || copy.getDst() != value || !copy.getPartition())
    return false;
  auto tiler = dyn_cast<PartitionTilerType>(copy.getPartition().getType());
  // The axis and the kind of copy alone are not enough: the slot must also denote nothing but
  // cross-core buffers, or the copy is handled as an ordinary write.
  return tiler && tiler.getAxis() == 1 && isSplitL0CToUBCopy(op) &&
         denotesOnlyCrossCoreBuffers(slot);
}

bool mlir::velkir::markChannelStyleRoots(LayoutInferenceState &state,
                                         Operation *function) {
  // One walk records, per operation, the roots it marks unconditionally,
  // the roots it reads and those it writes; the marks then spread along
  // "reads a marked root -> marks every root it writes" with a worklist,
  // which reaches the fixpoint of repeated walks in linear time.
  struct OperationRoots {
    SmallVector<Value, 2> writes;
  };
  SmallVector<OperationRoots> operations;
  // Maps a root to the positions in `operations` of those that read it. Positions are used because
  // `operations` can move its elements while it grows.
  llvm::DenseMap<Value, SmallVector<unsigned, 2>> readers;
  // Marks from earlier calls are queued as well, so they spread along reads and writes that have
  // appeared since.
  SmallVector<Value> worklist(state.channelStyleRoots.begin(),
                              state.channelStyleRoots.end());
  bool changed = false;
  auto mark = [&](Value root) {
    // Only the first insertion queues a root. That bounds the worklist loop, also when roots feed
    // each other in a cycle.
    if (state.channelStyleRoots.insert(root).second) {
      changed = true;
      worklist.push_back(root);
    }
  };
  function->walk([&](Operation *op) {
    OperationRoots entry;
    SmallVector<Value, 2> reads;
    for (Value operand : op->getOperands()) {
      Value slot = declaredSlotValue(state, operand);
      if (!slot)
        continue;
      AccessEffects effects = accessEffects(op, operand);
      if (effects.writes) {
        // These writes mark the slot at once, even through a view. They are also kept in `writes`,
        // so the operation still counts as a writer of that slot.
        if (isCrossCorePartitionedCopyInto(op, operand, slot) ||
            isCrossCoreColumnSplitInto(op, operand, slot)) {
          mark(slot);
          entry.writes.push_back(slot);
          continue;
        }
        // A partitioned UB store must not make its destination inherit a mark, so the operand is
        // left out of both lists.
        if (isPartitionedCopyInto(op, operand) && isUbStoreCopy(op))
          continue;
      }
      // Apart from the cross-core case above, accesses through views do not carry marks.
      if (isSlotView(operand))
        continue;
      if (effects.reads)
        reads.push_back(slot);
      if (effects.writes)
        entry.writes.push_back(slot);
    }
    // An operation that writes no slot cannot pass a mark on, so its reads are not stored.
    if (entry.writes.empty())
      return;
    unsigned index = operations.size();
    operations.push_back(std::move(entry));
    for (Value read : reads) {
      // An operation may read the same root through several operands. Positions only grow, so
      // comparing with the last entry is enough to avoid duplicates.
      SmallVector<unsigned, 2> &list = readers[read];
      if (list.empty() || list.back() != index)
        list.push_back(index);
    }
  });
  // Example: one operation reads A and writes B, another reads B and writes C. With A marked,
  // taking A from the list marks B, and taking B marks C, whatever their order in the function.
  while (!worklist.empty()) {
    Value root = worklist.pop_back_val();
    auto it = readers.find(root);
    if (it == readers.end())
      continue;
    for (unsigned index : it->second)
      for (Value written : operations[index].writes)
        mark(written);
  }
  // True only if this call added a root; marks that were already there do not count.
  return changed;
}

// Needs `state.typedRootOps` to be filled, as only those roots get user and dependency lists. The
// lists hold plain operation pointers, so the index no longer matches once such operations are
// erased or added.
RootScanIndex mlir::velkir::buildRootScanIndex(LayoutInferenceState &state,
                                               Operation *function) {
  RootScanIndex index;
  llvm::DenseMap<Value, Operation *> rootOps;
  for (Operation *op : state.typedRootOps)
    rootOps.try_emplace(op->getResult(0), op);
  auto appendOnce = [](SmallVector<Operation *, 4> &list, Operation *op) {
    if (!llvm::is_contained(list, op))
      list.push_back(op);
  };
  function->walk([&](Operation *op) {
    unsigned count = op->getNumOperands();
    SmallVector<Value, 4> keys;
    SmallVector<AccessEffects, 4> effects;
    for (Value operand : op->getOperands()) {
      Value slot = declaredSlotValue(state, operand);
      // An operand that does not resolve to a slot stands for itself, so plain buffers and slots
      // can be looked up the same way in the dependency step.
      keys.push_back(slot ? slot : operand);
      effects.push_back(accessEffects(op, operand));
      if (rootOps.count(operand)) {
        SmallVector<Operation *, 4> &users = index.users[operand];
        // The walk handles all operands of one operation together, so a repeated use can only be
        // the last entry. Lists therefore stay in walk order without duplicates.
        if (users.empty() || users.back() != op)
          users.push_back(op);
      }
      if (slot && rootOps.count(slot)) {
        SmallVector<Operation *, 4> &users = index.slotUsers[slot];
        if (users.empty() || users.back() != op)
          users.push_back(op);
      }
      // Recorded for any slot, root or not, and only for writes that do not also read, since an
      // in-place update is no source of fresh data.
      if (slot && effects.back().writes && !effects.back().reads)
        appendOnce(index.blindWriters[slot], op);
    }
    for (unsigned i = 0; i < count; ++i) {
      Value written = op->getOperand(i);
      Value root = keys[i];
      if (!effects[i].writes || !rootOps.count(root))
        continue;
      // A write through a view gives the root no dependency, except for the cross-core partitioned
      // copy that the channel procedure also accepts as a write.
      if (isSlotView(written) &&
          !isCrossCorePartitionedCopyInto(op, written, root))
        continue;
      for (unsigned j = 0; j < count; ++j) {
        Value read = op->getOperand(j);
        // A root depends on the other roots read by the operations that write it. For a copy from
        // A into B, with both as roots, A is added to the list of B.
        if (j == i || read == root || !effects[j].reads)
          continue;
        if (Operation *dependency = rootOps.lookup(keys[j]))
          appendOnce(index.dependencies[root], dependency);
      }
    }
  });
  return index;
}

// Gives an empty list for a root without an entry. The result points into `index`, so it is valid
// only while the index is alive and unchanged.
ArrayRef<Operation *> mlir::velkir::rootDependencies(const RootScanIndex &index,
                                                    Value root) {
  auto it = index.dependencies.find(root);
  return it == index.dependencies.end() ? ArrayRef<Operation *>()
                                        : ArrayRef<Operation *>(it->second);
}

// Lists operations that take `root` itself as an operand, in contrast to `slotUsersOf`, which also
// includes those that reach it through a view of the slot.
ArrayRef<Operation *> mlir::velkir::usersOf(const RootScanIndex &index,
                                           Value root) {
  auto it = index.users.find(root);
  return it == index.users.end() ? ArrayRef<Operation *>()
                                 : ArrayRef<Operation *>(it->second);
}

ArrayRef<Operation *> mlir::velkir::slotUsersOf(const RootScanIndex &index,
                                               Value root) {
  auto it = index.slotUsers.find(root);
  return it == index.slotUsers.end() ? ArrayRef<Operation *>()
                                     : ArrayRef<Operation *>(it->second);
}

bool mlir::velkir::writesSlotElsewhere(const RootScanIndex &index, Value root,
                                       Operation *excluded,
                                       Operation *within) {
  auto it = index.blindWriters.find(root);
  if (it == index.blindWriters.end())
    return false;
  return llvm::any_of(it->second, [&](Operation *op) {
    // A null `within` accepts writers anywhere in the scanned function. Otherwise the writer must
    // be nested inside it, and `within` itself does not count.
    return op != excluded && (!within || within->isProperAncestor(op));
  });
}

// Depth-first post-order: a root is emitted after the roots it depends on, so their shapes are
// known first. If B depends on A and the scan starts at B, the order is A, B.
SmallVector<Operation *>
mlir::velkir::orderRoots(const LayoutInferenceState &state,
                         const RootScanIndex &index) {
  enum class Mark { Visiting, Done };
  llvm::DenseMap<Operation *, Mark> marks;
  SmallVector<Operation *> order;
  // An explicit stack of (root operation, next dependency) keeps deep
  // dependency chains off the call stack.
  SmallVector<std::pair<Operation *, unsigned>> stack;
  for (Operation *start : state.typedRootOps) {
    if (marks.count(start))
      continue;
    marks[start] = Mark::Visiting;
    stack.push_back({start, 0});
    while (!stack.empty()) {
      // `op` and `next` refer into `stack`, and a push may move its storage. `next` is therefore
      // advanced before the push, and neither is used after it in that pass.
      auto &[op, next] = stack.back();
      ArrayRef<Operation *> dependencies =
          rootDependencies(index, op->getResult(0));
      if (next < dependencies.size()) {
        Operation *dependency = dependencies[next++];
        // Roots still being visited are skipped like finished ones. This cuts cycles, so inside a
        // cycle the order depends on which root is reached first.
        if (marks.count(dependency))
          continue;
        marks[dependency] = Mark::Visiting;
        stack.push_back({dependency, 0});
        continue;
      }
      marks[op] = Mark::Done;
      order.push_back(op);
      stack.pop_back();
    }
  }
  return order;
}

bool mlir::velkir::isChannelAccess(LayoutInferenceState &state, Operation *op,
                                   Value root) {
  bool layoutRead = isa<ExtractLayoutOp, ExtractPhysicalLayoutOp>(op) &&
                    isInVf(state, op);
  for (Value operand : op->getOperands()) {
    if (declaredSlotValue(state, operand) != root)
      continue;
    bool view = isSlotView(operand);
    // A layout read in a VF is judged only by whether it names the slot directly; its memory
    // effects are not consulted.
    if (layoutRead) {
      if (!view)
        return true;
      continue;
    }
    AccessEffects effects = accessEffects(op, operand);
    if (effects.reads && !view)
      return true;
    // Pure reads through a view count in two cases: a `TileSliceOp` outside a VF, or a
    // `LocalSliceOp` on a root marked as channel style.
    if (effects.reads && !effects.writes && view) {
      if (!isInVf(state, op) && operand.getDefiningOp<TileSliceOp>())
        return true;
      if (operand.getDefiningOp<LocalSliceOp>() &&
          state.channelStyleRoots.contains(root))
        return true;
    }
    // As in `runChannel`, a write through a view is followed only for a cross-core partitioned
    // copy.
    if (effects.writes &&
        (!view || isCrossCorePartitionedCopyInto(op, operand, root)))
      return true;
  }
  return false;
}

//===----------------------------------------------------------------------===//
// Matmul axes and clean-up
//===----------------------------------------------------------------------===//

void mlir::velkir::applyLhsMAxisSeed(LayoutInferenceState &state,
                                     Operation *op) {
  auto matmul = dyn_cast<MatMulOp>(op);
  // An axis already set on the matmul wins over the seed.
  if (!matmul || matmul.getLhsMAxis())
    return;
  // The seed must sit on the left operand itself; no views are followed here, unlike in
  // `lhsMAxisThroughViews`.
  auto seed = state.lhsMAxisSeeds.find(matmul.getLhs());
  if (seed == state.lhsMAxisSeeds.end())
    return;
  Builder builder(op->getContext());
  matmul.setLhsMAxisAttr(builder.getI64IntegerAttr(seed->second));
}

static std::optional<int64_t>
axisThroughViews(LayoutInferenceState &state, Value value,
                 llvm::DenseSet<Value> &visited) {
  // A value met a second time gives no axis, which bounds the recursion.
  if (!value || !visited.insert(value).second)
    return std::nullopt;
  auto seed = state.lhsMAxisSeeds.find(value);
  // The seed closest to the starting value wins, so one on a view takes precedence over one on its
  // base.
  if (seed != state.lhsMAxisSeeds.end())
    return seed->second;
  Operation *def = value.getDefiningOp();
  if (!def)
    return std::nullopt;
  if (auto slice = dyn_cast<LocalSliceOp>(def))
    return axisThroughViews(state, slice.getSource(), visited);
  if (auto slice = dyn_cast<MemRefSliceOp>(def))
    return axisThroughViews(state, slice.getMemref(), visited);
  if (auto reshape = dyn_cast<ReshapeViewOp>(def))
    return axisThroughViews(state, reshape.getSource(), visited);
  // These operations carry the axis over from operand 0. The operand count is tested because an
  // operation without operands has nothing to follow.
  if (isa<TileSliceOp, PermuteViewOp, ChannelSlotOp, MakeBufOp>(def) &&
      def->getNumOperands() > 0)
    return axisThroughViews(state, def->getOperand(0), visited);
  // All choices must agree: axes 0 and 0 give 0, while 0 and 1, or 0 and an unknown one, give
  // none. An empty list gives none as well.
  auto common = [&](ValueRange choices) -> std::optional<int64_t> {
    std::optional<int64_t> axis;
    for (Value choice : choices) {
      std::optional<int64_t> each = axisThroughViews(state, choice, visited);
      if (!each || (axis && *axis != *each))
        return std::nullopt;
      axis = each;
    }
    return axis;
  };
  if (auto select = dyn_cast<TensorSelectOp>(def))
    return common(select.getCandidates());
  // `arith.select` also works on plain scalars, so it is followed only for values that have an
  // accessed tensor type.
  if (auto select = dyn_cast<arith::SelectOp>(def))
    if (getAccessedTensorType(value))
      return common({select.getTrueValue(), select.getFalseValue()});
  return std::nullopt;
}

std::optional<int64_t>
mlir::velkir::lhsMAxisThroughViews(LayoutInferenceState &state, Value value) {
  llvm::DenseSet<Value> visited;
  return axisThroughViews(state, value, visited);
}

void mlir::velkir::eraseCopySplitMarker(Operation *copy) {
  // Other operations are left untouched, so the function can be called on any operation in a walk.
  if (isa<MemCopyOp>(copy))
    copy->removeAttr(attr::kCopySplitInferActual);
}

bool mlir::velkir::isVfMetadataRead(Operation *op) {
  // Relies on the vector mode attribute of the operation itself and so needs no inference state,
  // unlike the `isInVf` tests above.
  return isa<ExtractPhysicalLayoutOp, ExtractLayoutOp, ExtractShapeOp,
             ExtractStrideOp, ExtractDimOp>(op) &&
         hasVectorModeAttr(op);
}
