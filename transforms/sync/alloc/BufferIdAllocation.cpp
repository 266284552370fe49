//===- BufferIdAllocation.cpp - physical Buffer IDs of declarations -------===//

#include "transforms/sync/alloc/BufferIdAllocation.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "dialect/velkir/VelkirTypes.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Interfaces/ControlFlowInterfaces.h"
#include "llvm/ADT/STLExtras.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The unit of a Buffer lock, 0 for any other operation.
uint32_t getLockUnit(Operation *op) {
  // Vector locks and cube locks map to different bits, so the units of several locks can be OR-ed
  // into one `coreKinds` mask.
  if (isa<orvvec::GetBufOp, orvvec::ReleaseBufOp>(op))
    return kVectorUnitMask;
  if (isa<orvcube::GetBufOp, orvcube::ReleaseBufOp>(op))
    return kCubeUnitMask;
  // Zero doubles as the test for "not a lock" in `collectDeclarations` and `collectUses`.
  return 0;
}

/// Whether `a` comes strictly before `b` in their common block.
bool isStrictlyBefore(Operation *a, Operation *b) {
  // `isBeforeInBlock` requires both operations in one block, which callers ensure by lifting them
  // to a common block first. A null operand, as from a failed lift, answers false, and so does an
  // operation compared with itself.
  return a && b && a != b && a->isBeforeInBlock(b);
}

/// The ancestors of `a` and `b` in their innermost common block, when `a`
/// strictly precedes `b` there.
bool precedesInCommonBlock(Operation *a, Block *aBlock, Operation *b) {
  if (!a || !b)
    return false;
  // The search starts from `aBlock` instead of the block of `a`, because `isReleasedAt` passes the
  // scope block of a whole declaration.
  Block *common = findCommonAncestorBlock(aBlock, b->getBlock());
  if (!common)
    return false;
  // When both operations sit inside the same operation of the common block, their ancestors there
  // coincide and the answer is false: no order is claimed.
  return isStrictlyBefore(common->findAncestorOpInBlock(*a),
                          common->findAncestorOpInBlock(*b));
}

} // namespace

BufferIdAllocation::BufferIdAllocation(func::FuncOp function)
    : function(function) {}

// Defined here, where `SyncProofContext` is a complete type, as destroying the owned `context`
// requires.
BufferIdAllocation::~BufferIdAllocation() = default;

const BufferIdAllocation::Trace &BufferIdAllocation::trace(Value value) {
  // Each value is traced once. `complete` records whether the trace found every declaration; an
  // incomplete trace still keeps those it reached, and the two callers treat that case
  // differently.
  auto [it, inserted] = traces.try_emplace(value);
  if (inserted)
    it->second.complete =
        collectBufferDeclarations(value, it->second.declarations);
  return it->second;
}

//===----------------------------------------------------------------------===//
// Declarations and their uses
//===----------------------------------------------------------------------===//

bool BufferIdAllocation::collectDeclarations() {
  // The position in `records` identifies a declaration from here on: `assignedIds`,
  // `allocationList` and the active lists hold these indices, so the order of `records` must not
  // change afterwards.
  function->walk([&](Operation *op) {
    if (!isa<BufferResourceOp, SyncMutexResourceOp>(op))
      return;
    BufferDeclInfo record;
    record.op = op;
    // The attribute demands an ID even without a lock; `collectUses` later adds the declarations
    // that a lock uses.
    record.needsId = op->hasAttr(attr::kBufferIdentityRequired);
    // A trace may end at the tensor of a resource instead of at its handle. This map lets
    // `collectUses` count both as uses of one declaration.
    if (auto resource = dyn_cast<BufferResourceOp>(op))
      declarationOfTensor[resource.getBuffer()] = resource.getResult();
    // The index is taken before the push, so the first declaration gets 0.
    indexOfDeclaration[op->getResult(0)] = records.size();
    records.push_back(std::move(record));
  });
  if (records.empty())
    return false;

  // One trace per lock operand; a trace that stops early still names
  // declarations the lock may use, and counting them only adds conflicts.
  function->walk([&](Operation *op) {
    uint32_t unit = getLockUnit(op);
    if (!unit)
      return;
    for (Value operand : op->getOperands())
      for (Value declaration : trace(operand).declarations) {
        // Traced values that are not declarations of this function are ignored.
        auto found = indexOfDeclaration.find(declaration);
        if (found != indexOfDeclaration.end())
          records[found->second].coreKinds |= unit;
      }
  });
  // A declaration that no lock reaches still needs a unit, or its empty mask would conflict with
  // nothing. Its memory decides: `ub` counts as vector, everything else, mutexes included, as
  // cube.
  for (BufferDeclInfo &record : records) {
    if (record.coreKinds)
      continue;
    record.coreKinds = kCubeUnitMask;
    if (auto resource = dyn_cast<BufferResourceOp>(record.op))
      if (resource.getBuffer().getType().getPointer().getMemloc() ==
          MemLoc::ub)
        record.coreKinds = kVectorUnitMask;
  }
  // Declarations that never enter `allocationList` keep this 0, and `rewriteDeclarations` turns
  // them into the constant 0.
  assignedIds.assign(records.size(), 0);
  return true;
}

void BufferIdAllocation::collectUses(bool &failed) {
  function->walk([&](Operation *op) {
    // Operations nested in a `VfOp` are skipped; the `VfOp` itself is not, since `getParentOfType`
    // looks at proper ancestors only.
    if (op->getParentOfType<VfOp>())
      return;
    bool isLock = getLockUnit(op) != 0;
    // Only locks and operations with a known core and pipe count as uses.
    if (!isLock && !getOpCoreAndPipe(op))
      return;
    // Reads the numbering that `assignIds` must have filled before this call.
    uint32_t number = order.lookup(op);
    for (Value operand : op->getOperands()) {
      if (!isLock && !isVelkirTensor(operand))
        continue;
      const Trace &traced = trace(operand);
      // An incomplete trace is an error for a lock, whose ID would otherwise be chosen without
      // knowing all its declarations. For other operations the operand is passed over. The walk
      // goes on after an error, so one run reports every such lock.
      if (!traced.complete) {
        if (!isLock)
          continue;
        op->emitError() << kUntracedBufferLockMessage;
        failed = true;
        continue;
      }
      for (Value declaration : traced.declarations) {
        if (Value ofTensor = declarationOfTensor.lookup(declaration))
          declaration = ofTensor;
        auto found = indexOfDeclaration.find(declaration);
        if (found == indexOfDeclaration.end())
          continue;
        BufferDeclInfo &record = records[found->second];
        // One lock use is enough to require an ID; other uses only extend the range over which the
        // declaration is live.
        record.needsId |= isLock;
        record.uses.push_back(op);
        record.firstUseOrder = std::min(record.firstUseOrder, number);
      }
    }
  });
}

void BufferIdAllocation::computeScopes() {
  for (auto [index, record] : llvm::enumerate(records)) {
    // Without a common sequential scope, all three fields stay null. The rules below read that as
    // "order unknown" and refuse to release or share the ID.
    SequentialScope scope = findCommonSequentialScope(function, record.uses);
    record.scopeBlock = scope.common;
    record.firstInScope = scope.common ? scope.earliest : nullptr;
    record.lastInScope = scope.common ? scope.latest : nullptr;
    if (record.needsId)
      allocationList.push_back(index);
  }
  // IDs are handed out in order of first use. The sort is stable, so declarations first used by
  // the same operation keep their declaration order and the result is deterministic.
  llvm::stable_sort(allocationList, [&](unsigned a, unsigned b) {
    return records[a].firstUseOrder < records[b].firstUseOrder;
  });
}

LogicalResult BufferIdAllocation::assignIds(bool autoSyncMode) {
  autoSync = autoSyncMode;
  uint32_t next = 0;
  // Pre-order gives an operation a smaller number than anything nested in it. `collectUses` and
  // the boundary cursor of `chooseIds` both compare these numbers.
  function->walk<WalkOrder::PreOrder>(
      [&](Operation *op) { order[op] = next++; });
  // The same walk order makes the `order` numbers of `boundaries` ascend, which the forward-only
  // cursor of `chooseIds` relies on. A boundary without a sequential scope is dropped and releases
  // nothing.
  function->walk<WalkOrder::PreOrder>([&](ResourceBoundaryOp boundary) {
    if (findCommonSequentialScope(function, {boundary.getOperation()}).common)
      boundaries.push_back(boundary);
  });

  bool failed = false;
  collectUses(failed);
  // Stops before any proof or ID choice; nothing has been rewritten at this point.
  if (failed)
    return failure();

  computeScopes();
  // The context must exist before `chooseIds`, since the proof rules and the budget read its memo
  // tables.
  context = std::make_unique<SyncProofContext>();
  initializeSyncProofContext(*context, function, /*reportFailures=*/false);
  return success(chooseIds());
}

//===----------------------------------------------------------------------===//
// Proof rules
//===----------------------------------------------------------------------===//

bool BufferIdAllocation::withinBudget() const {
  // The budget counts the remembered answers of both kinds and grows with the number of
  // declarations. Once it is spent, new questions are answered "not proved", which can only cost
  // shared IDs, not create an unproved reuse.
  uint64_t asked = context->plainReuseCutMemo.size() +
                   context->loopReentryReuseCutMemo.size();
  return asked < kProofQuestionsPerDeclaration * records.size();
}

bool BufferIdAllocation::proveCut(Operation *use, Operation *cut,
                                  bool loopReentry) {
  // A use without a synchronization endpoint cannot be proved here; `usesCompleteBefore` settles
  // such a use by position instead.
  std::optional<CoreEndpoint> endpoint = getSynchronizationUseEndpoint(use);
  if (!endpoint || !cut)
    return false;
  auto &memo = loopReentry ? context->loopReentryReuseCutMemo
                           : context->plainReuseCutMemo;
  ReuseCutKey key(*endpoint, cut, use);
  // The lookup precedes the budget check, so answers already found stay available after the budget
  // is spent.
  if (auto it = memo.find(key); it != memo.end())
    return it->second;
  if (!withinBudget())
    return false;
  CompletionQuery query;
  query.destination = *endpoint;
  bool proved = proveReuseCutCompletion(*context, use, *endpoint, cut,
                                        loopReentry, {}, query)
                    .proved;
  // Stored by key, not through the earlier iterator, because the proof works on the same context
  // and may have changed the table.
  memo[key] = proved;
  return proved;
}

bool BufferIdAllocation::usesCompleteBefore(ArrayRef<Operation *> uses,
                                            Operation *cut) {
  // No uses means no evidence, so the answer is false and not vacuously true.
  if (uses.empty() || !cut)
    return false;
  for (Operation *use : uses) {
    // Program order is not enough for a use with an endpoint: its completion at the cut must be
    // proved. For the rest, preceding the cut in a common block suffices.
    if (getSynchronizationUseEndpoint(use)) {
      if (!proveCut(use, cut, /*loopReentry=*/false))
        return false;
      continue;
    }
    if (!precedesInCommonBlock(use, use->getBlock(), cut))
      return false;
  }
  return true;
}

bool BufferIdAllocation::completeBeforeLoopReentry(ArrayRef<Operation *> uses,
                                                   Operation *anchor,
                                                   Operation *stop) {
  // Shares the budget of `proveCut`, so this query is refused as well once too many questions were
  // asked.
  if (!withinBudget())
    return false;
  return proveCompletionBeforeLoopReentry(*context, uses, anchor, stop);
}

bool BufferIdAllocation::isReleasedAt(unsigned oldIndex, Operation *boundary,
                                      unsigned curIndex) {
  const BufferDeclInfo &old = records[oldIndex];
  const BufferDeclInfo &cur = records[curIndex];
  // A mutex keeps its ID to the end of the function.
  if (isa<SyncMutexResourceOp>(old.op))
    return false;
  // Without automatic synchronization, position alone decides: the last use must come before the
  // boundary.
  if (!autoSync)
    return old.scopeBlock &&
           precedesInCommonBlock(old.lastInScope, old.scopeBlock, boundary);
  // Completion before the boundary covers one pass through the code. In a loop, the old
  // declaration runs again after the current one, so the current uses must also complete before
  // that re-entry.
  return cur.firstInScope && usesCompleteBefore(old.uses, boundary) &&
         completeBeforeLoopReentry(cur.uses, cur.firstInScope,
                                   old.firstInScope);
}

bool BufferIdAllocation::areDisjoint(unsigned curIndex, unsigned oldIndex) {
  const BufferDeclInfo &cur = records[curIndex];
  const BufferDeclInfo &old = records[oldIndex];
  if (!autoSync) {
    if (!cur.scopeBlock || !old.scopeBlock)
      return false;
    // First and last uses are both tested, so the two whole ranges have to lie in exclusive
    // regions.
    if (insideMutuallyExclusiveRegions(cur.firstInScope, old.firstInScope) &&
        insideMutuallyExclusiveRegions(cur.lastInScope, old.lastInScope))
      return true;
    Block *common = findCommonAncestorBlock(cur.scopeBlock, old.scopeBlock);
    if (!common)
      return false;
    Operation *curFirst = common->findAncestorOpInBlock(*cur.firstInScope);
    Operation *curLast = common->findAncestorOpInBlock(*cur.lastInScope);
    Operation *oldFirst = common->findAncestorOpInBlock(*old.firstInScope);
    Operation *oldLast = common->findAncestorOpInBlock(*old.lastInScope);
    if (!curFirst || !curLast || !oldFirst || !oldLast)
      return false;
    // With the ranges lifted to one block, either may come first: old uses at positions 3 to 5 and
    // current ones at 8 to 9 are disjoint, while 3 to 8 and 8 to 9 share an operation and are not.
    return isStrictlyBefore(curLast, oldFirst) ||
           isStrictlyBefore(oldLast, curFirst);
  }
  // The earlier declaration completes before the later one starts, and the
  // later one before its loops run the earlier one again.
  if (cur.firstInScope && usesCompleteBefore(old.uses, cur.firstInScope) &&
      completeBeforeLoopReentry(cur.uses, cur.firstInScope,
                                old.firstInScope))
    return true;
  // Exclusive branches, each complete before the loops around both re-enter.
  if (!old.firstInScope || !cur.firstInScope)
    return false;
  // Exclusive branches can still follow each other across iterations, one taken in the first and
  // the other in the second. That is why completion before re-entry is required in both
  // directions.
  return insideMutuallyExclusiveRegions(old.firstInScope, cur.firstInScope) &&
         insideMutuallyExclusiveRegions(old.lastInScope, cur.lastInScope) &&
         completeBeforeLoopReentry(old.uses, old.firstInScope,
                                   cur.firstInScope) &&
         completeBeforeLoopReentry(cur.uses, cur.firstInScope,
                                   old.firstInScope);
}

bool BufferIdAllocation::conflicts(unsigned curIndex, unsigned oldIndex) {
  const BufferDeclInfo &cur = records[curIndex];
  const BufferDeclInfo &old = records[oldIndex];
  // The units number their Buffers separately, so a vector-only and a cube-only declaration may
  // hold the same ID. One locked by both units conflicts on either side.
  if ((cur.coreKinds & old.coreKinds) == 0)
    return false;
  if (isa<SyncMutexResourceOp>(cur.op) || isa<SyncMutexResourceOp>(old.op))
    return true;
  return !areDisjoint(curIndex, oldIndex);
}

//===----------------------------------------------------------------------===//
// Allocation
//===----------------------------------------------------------------------===//

bool BufferIdAllocation::chooseIds() {
  // Each unit rotates through its own IDs, which delays the reuse of an ID just given out.
  unsigned cubeCursor = 0, vectorCursor = 0;
  unsigned nextBoundary = 0;
  // The active declarations in the order they took their IDs, and the same
  // declarations by ID.
  SmallVector<unsigned> active;
  // One ID can have several holders at once, as long as they were found not to conflict.
  SmallVector<unsigned> holders[kBufferIdsPerUnit];
  for (unsigned cur : allocationList) {
    BufferDeclInfo &record = records[cur];
    // The cursor only moves forward: each boundary prunes the active list
    // once.
    size_t activeBefore = active.size();
    // Handles the boundaries before the first use of `cur`. With boundaries numbered 12 and 25 and
    // a first use at 20, only the first is handled now; the second waits for a declaration first
    // used after 25.
    while (nextBoundary < boundaries.size() &&
           order.lookup(boundaries[nextBoundary]) < record.firstUseOrder) {
      Operation *at = boundaries[nextBoundary++];
      // A declaration not released here stays active but may still share its ID, if `conflicts`
      // later finds the two disjoint.
      llvm::erase_if(active,
                     [&](unsigned old) { return isReleasedAt(old, at, cur); });
    }
    // Pruning only removes entries, so an equal size means an unchanged list. Otherwise the lists
    // by ID are rebuilt from `active`, which keeps the oldest holder first.
    if (active.size() != activeBefore) {
      for (SmallVector<unsigned> &list : holders)
        list.clear();
      for (unsigned old : active)
        holders[assignedIds[old]].push_back(old);
    }

    // The first ID from the cursor on that no conflicting declaration
    // holds. IDs are tried in that order and one conflict excludes an ID,
    // so only the holders of the IDs tried are asked about, latest first;
    // the full conflict list is built only for the report.
    unsigned &cursor =
        record.coreKinds == kVectorUnitMask ? vectorCursor : cubeCursor;
    std::optional<unsigned> chosen;
    for (unsigned step = 0; step < kBufferIdsPerUnit && !chosen; ++step) {
      // Wraps around: from the last ID, the next one tried is 0, and every ID is tried once.
      unsigned id = (cursor + step) % kBufferIdsPerUnit;
      if (llvm::none_of(llvm::reverse(holders[id]),
                        [&](unsigned old) { return conflicts(cur, old); }))
        chosen = id;
    }
    if (!chosen) {
      SmallVector<unsigned> conflictList;
      for (unsigned old : active)
        if (conflicts(cur, old))
          conflictList.push_back(old);
      reportExhaustion(cur, conflictList);
      return false;
    }
    assignedIds[cur] = *chosen;
    // The next search in this unit starts after the ID just taken: after ID 3 it starts at 4, even
    // if 3 could be shared.
    cursor = (*chosen + 1) % kBufferIdsPerUnit;
    active.push_back(cur);
    holders[*chosen].push_back(cur);
  }
  return true;
}

void BufferIdAllocation::reportExhaustion(unsigned curIndex,
                                          ArrayRef<unsigned> conflictList) {
  // Explains a failed choice by asking the proof questions again. Answers come from the memo where
  // present; new questions still fall under the budget, so a note says "not proven", not
  // "incomplete".
  const BufferDeclInfo &cur = records[curIndex];
  InFlightDiagnostic diag =
      cur.op->emitError()
      << (cur.coreKinds == kVectorUnitMask ? "VEC buf_id" : "CUBE buf_id")
      << kBufferIdExhaustedMessage;
  // A type nested too deeply to print stays unprinted: the operation name
  // names the declaration then.
  bool printable = isSyncSnapshotPrintable(function);
  OpPrintingFlags flags;
  // Keeps nested regions out of the printed declaration.
  flags.skipRegions();
  for (unsigned oldIndex : conflictList) {
    const BufferDeclInfo &old = records[oldIndex];
    Diagnostic &note = diag.attachNote(old.op->getLoc());
    note << "conflicting Buffer resource: ";
    if (printable)
      note.appendOp(*old.op, flags);
    else
      note << old.op->getName();
    // Without a first use in a common scope there is no cut to ask about, so only the conflicting
    // declaration is named.
    if (!cur.firstInScope)
      continue;
    for (Operation *use : old.uses) {
      if (!getSynchronizationUseEndpoint(use) ||
          proveCut(use, cur.firstInScope, /*loopReentry=*/false))
        continue;
      diag.attachNote(use->getLoc())
          << "completion not proven before reuse for " << use->getName();
      // One unproved use per conflicting declaration is enough.
      break;
    }
  }
  if (!cur.firstInScope)
    return;
  Operation *first = cur.firstInScope;
  // Walks outward from the first use, so notes for inner loops come before those for outer ones.
  for (Operation *loop = first->getParentOp();
       loop && loop != function.getOperation(); loop = loop->getParentOp()) {
    if (!isa<scf::ForOp, scf::WhileOp>(loop))
      continue;
    // The cut is the last operation of the loop's own block that contains the first use, the point
    // reached just before the next iteration.
    Operation *cut = nullptr;
    for (Region &region : loop->getRegions())
      if (Block *block = region.findAncestorBlockInRegion(*first->getBlock()))
        if (!block->empty())
          cut = &block->back();
    for (Operation *use : cur.uses) {
      if (!getSynchronizationUseEndpoint(use) ||
          proveCut(use, cut, /*loopReentry=*/true))
        continue;
      diag.attachNote(use->getLoc())
          << "completion not proven before loop re-entry for "
          << use->getName();
      diag.attachNote(loop->getLoc())
          << "loop requiring completion before re-entry";
      break;
    }
  }
}

//===----------------------------------------------------------------------===//
// Rewriting
//===----------------------------------------------------------------------===//

void BufferIdAllocation::rewriteDeclarations() {
  OpBuilder builder(function.getContext());
  for (auto [index, record] : llvm::enumerate(records)) {
    Value declaration = record.op->getResult(0);
    // Must run before the uses are replaced, as the users are found through the declaration. Two
    // declarations given the same ID become equal constants; the index, say 0 and 4, still tells
    // their buffers apart.
    for (Operation *user : declaration.getUsers())
      if (auto makeBuf = dyn_cast<MakeBufOp>(user);
          makeBuf && makeBuf.getBufId() == declaration)
        makeBuf->setAttr(attr::kBufferDeclaration,
                         builder.getI64IntegerAttr(int64_t(index)));
    builder.setInsertionPoint(record.op);
    Value id = builder.create<arith::ConstantOp>(
        record.op->getLoc(), builder.getI64IntegerAttr(assignedIds[index]));
    declaration.replaceAllUsesWith(id);
    record.op->erase();
    // The operation is gone, so the queries that read `record.op`, such as `conflicts`, must not
    // run after this.
    record.op = nullptr;
  }
}
