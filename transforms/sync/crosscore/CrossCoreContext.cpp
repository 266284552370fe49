//===- CrossCoreContext.cpp - resource groups and context queries ---------===//

#include "transforms/sync/crosscore/CrossCoreContext.h"

#include "dialect/velkir/AddressProvenance.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Publishing core
//===----------------------------------------------------------------------===//

void PublishingCoreVote::add(const BufferAccess &access) {
  // The core number indexes two-slot arrays below, so a value other than 0 or 1 must leave before
  // it is used.
  if (access.core > 1)
    return;
  writes[access.core] |= access.writes;
  // Only the first access seen per core sets `writeFirst`, so the result depends on accesses being
  // added in order. An access that both reads and writes does not count as writing first.
  if (!seen[access.core]) {
    seen[access.core] = true;
    writeFirst[access.core] = access.writes && !access.reads;
  }
}

// Slot 1 stands for the cube core and slot 0 for the vector core. A core that writes while the
// other only reads wins outright; if both write, the one whose first access is a pure write wins.
// A tie on both tests gives no answer.
std::optional<uint32_t> PublishingCoreVote::result() const {
  if (writes[0] != writes[1])
    return writes[1] ? kCubeCore : kVectorCore;
  if (writeFirst[0] != writeFirst[1])
    return writeFirst[1] ? kCubeCore : kVectorCore;
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// Resource groups
//===----------------------------------------------------------------------===//

std::optional<SmallVector<ResourceGroup, 1>>
mlir::velkir::partitionCrossCoreResources(ArrayRef<BufferAccess> accesses) {
  // Groups are kept in the order they were appended; a merged group is
  // marked dead, so the live groups in this order are the working list.
  // `groupOf` maps every declaration to its live group.
  SmallVector<ResourceGroup, 1> groups;
  // Runs parallel to `groups`. Merged groups are emptied but keep their slot, so the indices held
  // in `groupOf` stay valid.
  SmallVector<bool> alive;
  llvm::DenseMap<Value, unsigned> groupOf;
  // Many accesses go through the same Tensor.
  BufferDeclarationCache declarations;
  for (const BufferAccess &access : accesses) {
    ResourceGroup current;
    // One unresolved Tensor abandons the whole partition, so a caller never receives partial
    // groups.
    if (!declarations.collect(access.tensor, current)) {
      access.op->emitError(kUnresolvedCrossCoreResourceMessage);
      return std::nullopt;
    }
    // Groups are pairwise disjoint, so a member taken over from one group
    // never makes another group overlap: the groups to merge are those
    // holding one of the access's own declarations, in working-list order.
    SmallVector<unsigned, 4> overlapping;
    for (Value declaration : current) {
      auto found = groupOf.find(declaration);
      if (found != groupOf.end())
        overlapping.push_back(found->second);
    }
    // Sorting makes the member order follow the append order of the groups. Duplicates arise when
    // several declarations of this access sit in the same group.
    llvm::sort(overlapping);
    overlapping.erase(std::unique(overlapping.begin(), overlapping.end()),
                      overlapping.end());
    llvm::DenseSet<Value> members(current.begin(), current.end());
    // Example: accesses to A, then B, then one that may reach B or A. The last finds groups 0 and
    // 1, both die, and group 2 holds both declarations.
    for (unsigned index : overlapping) {
      for (Value member : groups[index])
        if (members.insert(member).second)
          current.push_back(member);
      alive[index] = false;
      groups[index].clear();
    }
    unsigned newIndex = groups.size();
    // Members taken over must be remapped too, or later lookups would land on a dead group. This
    // has to happen before `current` is moved from.
    for (Value member : current)
      groupOf[member] = newIndex;
    groups.push_back(std::move(current));
    alive.push_back(true);
  }
  SmallVector<ResourceGroup, 1> result;
  for (auto [group, live] : llvm::zip(groups, alive))
    if (live)
      result.push_back(std::move(group));
  return result;
}

//===----------------------------------------------------------------------===//
// Context queries
//===----------------------------------------------------------------------===//

ControlFacts mlir::velkir::collectEnclosingControlFacts(Operation *op) {
  ControlFacts facts;
  // Facts come out innermost first. Parents other than `scf.if` add none, but the walk continues
  // through them to the outermost operation.
  for (Operation *child = op; child;) {
    Block *block = child->getBlock();
    Operation *parent = block ? block->getParentOp() : nullptr;
    if (auto ifOp = dyn_cast_or_null<scf::IfOp>(parent))
      facts.push_back(
          {ifOp.getCondition(), block->getParent() == &ifOp.getThenRegion()});
    child = parent;
  }
  return facts;
}

// Answers false only when a constant condition rules the region out; anything undecided counts as
// possibly executed. Only the direct parent is examined, not regions further out.
bool mlir::velkir::isRegionPossiblyExecuted(Region &region) {
  Operation *parent = region.getParentOp();
  if (auto ifOp = dyn_cast_or_null<scf::IfOp>(parent)) {
    std::optional<int64_t> c = getConstantIntThroughCasts(ifOp.getCondition());
    if (!c)
      return true;
    return &region == &ifOp.getThenRegion() ? *c != 0 : *c == 0;
  }
  // The before region evaluates the condition, so it runs at least once; only the after region can
  // be ruled out.
  if (auto whileOp = dyn_cast_or_null<scf::WhileOp>(parent)) {
    if (&region != &whileOp.getAfter() || whileOp.getBefore().empty())
      return true;
    auto condition =
        dyn_cast<scf::ConditionOp>(whileOp.getBefore().front().getTerminator());
    if (!condition)
      return true;
    std::optional<int64_t> c =
        getConstantIntThroughCasts(condition.getCondition());
    return !c || *c != 0;
  }
  return true;
}

Value mlir::velkir::getLoopEntryValue(scf::WhileOp whileOp, Value v) {
  if (!v)
    return v;
  if (auto arg = dyn_cast<BlockArgument>(v)) {
    Region &before = whileOp.getBefore();
    if (!before.empty() && arg.getOwner() == &before.front()) {
      // On first entry, argument i of the before region holds init operand i of the loop.
      unsigned index = arg.getArgNumber();
      if (index < whileOp->getNumOperands())
        return whileOp->getOperand(index);
      return Value();
    }
    return v;
  }
  Operation *def = v.getDefiningOp();
  // A value computed inside the loop does not exist at entry, hence null, unless it is a constant,
  // which is the same in every iteration.
  if (whileOp->isProperAncestor(def))
    return getConstantIntThroughCasts(v) ? v : Value();
  return v;
}

Value mlir::velkir::followAddressRoot(Value v) {
  llvm::DenseSet<Value> visited;
  visited.insert(v);
  Value current = v;
  while (true) {
    Value next = traceTypedAddressRoot(current).second;
    if (!next)
      return current;
    // Stops on a cycle: with a -> b -> c -> b, the second visit to b returns b instead of looping
    // forever.
    if (!visited.insert(next).second)
      return next;
    current = next;
  }
}

//===----------------------------------------------------------------------===//
// Lock-scope widening
//===----------------------------------------------------------------------===//

Operation *SyncProofContext::widenToLockScope(Operation *op,
                                              bool towardsAcquire) {
  auto found = lockModel.scopesAroundOp.find(op);
  if (found == lockModel.scopesAroundOp.end())
    return op;
  Block *block = op->getBlock();
  Operation *result = op;
  for (unsigned index : found->second) {
    if (!block || index >= lockModel.lockScopes.size())
      continue;
    const LockScopeRecord &scope = lockModel.lockScopes[index];
    Operation *end =
        towardsAcquire ? scope.acquireOperation : scope.releaseOperation;
    if (!end)
      continue;
    // The lock operation may be nested in a region of this block, so its ancestor here stands in
    // for it. An end outside the block gives null and does not widen.
    Operation *inBlock = block->findAncestorOpInBlock(*end);
    if (!inBlock || inBlock == op)
      continue;
    // Keeps the outermost end: with `op` at position 5 and acquires at 3 and 1, the result is the
    // one at 1. Starting from `op` means an end on the wrong side changes nothing.
    if (towardsAcquire ? inBlock->isBeforeInBlock(result)
                       : result->isBeforeInBlock(inBlock))
      result = inBlock;
  }
  return result;
}
