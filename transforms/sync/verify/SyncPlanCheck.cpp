//===- SyncPlanCheck.cpp - same-PIPE synchronization plan check -----------===//

#include "transforms/sync/verify/SyncPlanCheck.h"

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/CompletionWalk.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ResourceRelations.h"
#include "transforms/sync/verify/PendingAccess.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/Sequence.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The size of the function body's state at which the walk first looks for
/// interchangeable records.
constexpr size_t kInterchangeableLookSize = 16;

constexpr uint32_t pipeValue(orvenum::Pipe pipe) {
  return static_cast<uint32_t>(pipe);
}

/// `a == b`, comparing from the last record on: the remembered entry
/// states of one block mostly share the records pending from before it and
/// differ in those its own walks made, which come last.
bool areStatesEqual(const PlanState &a, const PlanState &b) {
  if (a.size() != b.size())
    return false;
  for (size_t index = a.size(); index-- > 0;)
    if (a[index] != b[index])
      return false;
  return true;
}

/// A hash of the entry of a block walk: entries `areStatesEqual` calls equal,
/// on equal control paths under equal facts, hash alike. A multiply-xor mix
/// per word: it is taken for every walk of a block inside a loop, and the
/// general hash of LLVM costs several times a comparison of two states. Of
/// a record's path only the length goes in; the facts themselves are left
/// to the comparison (the entries of one block mostly share them).
uint64_t hashWalkEntry(const PlanState &entry,
                       llvm::ArrayRef<ControlFact> control,
                       const IterationFacts &facts) {
  auto mix = [](uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
    return hash ^ (hash >> 29);
  };
  auto mixPointer = [&](uint64_t hash, const void *pointer) {
    return mix(hash, reinterpret_cast<uintptr_t>(pointer));
  };
  auto mixPath = [&](uint64_t hash, llvm::ArrayRef<ControlFact> path) {
    hash = mix(hash, path.size());
    for (const ControlFact &fact : path)
      hash = mix(hash, reinterpret_cast<uintptr_t>(
                           fact.condition.getAsOpaquePointer()) ^
                           static_cast<uint64_t>(fact.polarity));
    return hash;
  };
  uint64_t hash = mixPath(mix(0, entry.size()), control);
  for (const PendingAccess &record : entry) {
    hash = mixPointer(hash, record.access);
    hash = mixPointer(hash, record.handoffAccess);
    hash = mix(hash, (record.accessLoops.size() << 2) |
                         (uint64_t(record.handedOff) << 1) |
                         uint64_t(record.widened));
    hash = mix(hash, record.path.size());
    for (Operation *loop : record.accessLoops)
      hash = mixPointer(hash, loop);
    hash = mix(hash, record.handoffLoops.size());
    for (Operation *loop : record.handoffLoops)
      hash = mixPointer(hash, loop);
  }
  // Equal maps of facts may hold their entries in different orders.
  uint64_t factsHash = 0;
  for (auto [loop, value] : facts)
    factsHash += mix(mixPointer(0, loop), static_cast<uint64_t>(value));
  return mix(mix(hash, facts.size()), factsHash);
}

/// The remembered walk of `block` from `entry` (of hash `key`) on `control`
/// under `facts`, or null.
const PlanMemoEntry *findRememberedWalk(BufferSyncCoverage &coverage,
                                        Block &block, uint64_t key,
                                        const PlanState &entry,
                                        llvm::ArrayRef<ControlFact> control,
                                        const IterationFacts &facts) {
  auto memo = coverage.planMemo.find(&block);
  if (memo == coverage.planMemo.end())
    return nullptr;
  auto positions = memo->second.byKey.find(key);
  if (positions == memo->second.byKey.end())
    return nullptr;
  for (uint32_t position : positions->second) {
    const PlanMemoEntry &remembered = memo->second.entries[position];
    if (areStatesEqual(remembered.inputState, entry) &&
        llvm::ArrayRef<ControlFact>(remembered.control) == control &&
        remembered.facts == facts)
      return &remembered;
  }
  return nullptr;
}

/// Counts the nesting of block walks; the outermost walk starts a fresh
/// visit count.
struct WalkScope {
  explicit WalkScope(BufferSyncCoverage &coverage) : coverage(coverage) {
    if (coverage.walkDepth++ == 0) {
      coverage.operationVisits = 0;
      coverage.budgetExceeded = false;
      coverage.cleanPlanningWalk = false;
    }
  }
  ~WalkScope() { --coverage.walkDepth; }
  BufferSyncCoverage &coverage;
};

/// Counts one operation visit; false (after reporting once) when the
/// outermost walk has exceeded its budget.
bool countVisit(BufferSyncCoverage &coverage) {
  if (coverage.budgetExceeded)
    return false;
  if (++coverage.operationVisits <= coverage.visitBudget)
    return true;
  coverage.budgetExceeded = true;
  coverage.ok = false;
  coverage.function->emitError()
      << "synchronization plan check exceeded its budget of "
      << coverage.visitBudget << " operation visits";
  return false;
}

/// `path` with `fact` in front (the innermost fact first).
ControlFacts withInnerFact(llvm::ArrayRef<ControlFact> path,
                           ControlFact fact) {
  ControlFacts facts;
  facts.push_back(fact);
  facts.append(path.begin(), path.end());
  return facts;
}

/// `first` followed by `second`.
ControlFacts concatFacts(llvm::ArrayRef<ControlFact> first,
                         llvm::ArrayRef<ControlFact> second) {
  ControlFacts facts(first.begin(), first.end());
  facts.append(second.begin(), second.end());
  return facts;
}

void widen(PendingAccess &record) {
  record.path.clear();
  record.accessLoops.clear();
  record.handoffLoops.clear();
  record.handoffAccess = record.access;
  record.handedOff = false;
  record.widened = true;
}

/// Adds `loop` to `loops`, a list sorted by `isLoopNumberedBefore`, unless
/// it is there twice already, keeping it sorted: the loop goes after every
/// loop not numbered after it, where `std::stable_sort` of the list with the
/// loop appended would put it.
void addLoopSorted(const LoopOrderMap &loopOrder,
                   llvm::SmallVectorImpl<Operation *> &loops, Operation *loop) {
  if (llvm::count(loops, loop) > 1)
    return;
  size_t position = loops.size();
  while (position > 0 &&
         isLoopNumberedBefore(loopOrder, loop, loops[position - 1]))
    --position;
  loops.insert(loops.begin() + position, loop);
}

/// Whether the earlier pending access and the access `access` of the
/// current operation are provably different resources.
bool proveDisjointPending(BufferSyncCoverage &coverage,
                          const PendingAccess &pending,
                          const BufferAccess &access,
                          llvm::ArrayRef<ControlFact> control,
                          const IterationFacts &facts) {
  ControlFacts combined = concatFacts(control, pending.path);
  bool allValid = isInvariantInLoops(pending.accessLoops, coverage, pending);
  SyncProofContext &context = coverage.proofContext;
  PreparedAccessProof prepared = prepareResourceAccessProof(
      context, pending.access->tensor, access.tensor, combined, allValid,
      facts, pending.accessLoops);
  return proveResourceRelation(context, pending.access->tensor, access.tensor,
                               prepared.factsA, combined, /*negate=*/true,
                               prepared.sharedFacts, /*depth=*/0);
}

/// The same-PIPE check of the access `access` of `op` against `pending`;
/// sets `retain` when nothing covers the pair. The caller leaves out the
/// resources verify mode skips.
void checkSamePipePair(BufferSyncCoverage &coverage, Operation *op,
                       llvm::ArrayRef<const BufferAccess *> accesses,
                       const BufferAccess &access,
                       const PendingAccess &pending,
                       llvm::ArrayRef<ControlFact> control,
                       const IterationFacts &facts, bool &retain) {
  const BufferAccess &earlier = *pending.access;
  if (earlier.resource != access.resource)
    return;
  if (earlier.endpoint() != access.endpoint())
    return;
  bool earlierPureWrite = earlier.writes && !earlier.reads;
  if (earlierPureWrite && access.writes && !access.reads) {
    coverage.addReason(op, kUserControlledWriteOrderReason);
    return;
  }
  if (!earlier.writes && !access.writes)
    return;
  uint32_t pipe = access.pipe;
  if (pipe == pipeValue(orvenum::Pipe::m)) {
    if (!isa<MatMulOp>(op) || isa<MatMulOp>(earlier.op)) {
      coverage.addReason(op, kTargetCompletionOrderReason);
      return;
    }
  } else if (pipe != pipeValue(orvenum::Pipe::mte1) &&
             pipe != pipeValue(orvenum::Pipe::mte2) &&
             pipe != pipeValue(orvenum::Pipe::mte3) &&
             pipe != pipeValue(orvenum::Pipe::fixpipe)) {
    coverage.addReason(op, kTargetCompletionOrderReason);
    return;
  }
  if (arePathsExclusive(coverage.selectionEngine, pending.path, control)) {
    coverage.addReason(op, kExclusivePredicatesReason);
    return;
  }
  if (proveLockHandoffCompletion(coverage, pending, accesses, control,
                                 facts)) {
    coverage.addReason(op, kTransitiveLockHandoffReason);
    return;
  }
  if (!pending.widened &&
      proveDisjointPending(coverage, pending, access, control, facts)) {
    coverage.addReason(op, kDisjointSelectionsProvedReason);
    return;
  }
  coverage.addReason(op, kRetainSamePipeBarrierReason);
  retain = true;
}

/// Whether an access of `accesses` is on the core and locked resource of
/// `pending`'s access and on another PIPE: the accesses `isTakenOverByLock`
/// compares, found without a proof.
bool mayBeTakenOverByLock(BufferSyncCoverage &coverage,
                          const PendingAccess &pending,
                          llvm::ArrayRef<const BufferAccess *> accesses) {
  const BufferAccess &earlier = *pending.access;
  return llvm::any_of(accesses, [&](const BufferAccess *access) {
    return access->core == earlier.core &&
           access->resource == earlier.resource &&
           access->pipe != earlier.pipe &&
           coverage.lockedResources.contains(access->resource);
  });
}

/// Whether some access of `accesses` takes over the lock of `pending` on
/// another PIPE of its core: the same locked resource through the same
/// resource expression.
bool isTakenOverByLock(BufferSyncCoverage &coverage,
                       const PendingAccess &pending,
                       llvm::ArrayRef<const BufferAccess *> accesses,
                       LockQuestionMemo &questions) {
  const BufferAccess &earlier = *pending.access;
  for (const BufferAccess *access : accesses) {
    if (access->core != earlier.core || access->resource != earlier.resource ||
        access->pipe == earlier.pipe ||
        !coverage.lockedResources.contains(access->resource))
      continue;
    if (pending.widened) {
      if (denoteOneSingleDeclaration(coverage, earlier.tensor, access->tensor))
        return true;
      continue;
    }
    if (questions.proveSameResource(earlier.tensor, access->tensor,
                                    pending.accessLoops, pending.path))
      return true;
  }
  return false;
}

/// Whether `op` holds regions the walk does not enter (any but `scf.if`,
/// `scf.for`, `scf.while` and a `velkir.vf`, whose body makes no access of
/// its own) with Buffer accesses inside them.
bool holdsUnfollowedAccesses(BufferSyncCoverage &coverage, Operation &op) {
  if (op.getNumRegions() == 0 || isa<VfOp>(op))
    return false;
  return op
      .walk([&](Operation *nested) {
        return nested != &op && coverage.accessesOfOp.contains(nested)
                   ? WalkResult::interrupt()
                   : WalkResult::advance();
      })
      .wasInterrupted();
}

/// Refuses the plan (in both modes: no barrier can be placed for accesses
/// the walk cannot see) with an error on `op`, once per operation.
void reportUnfollowedRegion(BufferSyncCoverage &coverage, Operation &op) {
  coverage.ok = false;
  if (coverage.reportedOps.insert(&op).second)
    op.emitError() << kUnfollowedRegionMessage;
}

/// The innermost `scf.for` or `scf.while` of `function` that is `op` or
/// holds it, or null.
Operation *getLoopAtOrAround(Operation *op, Operation *function) {
  for (; op && op != function; op = op->getParentOp())
    if (isa<scf::ForOp, scf::WhileOp>(op))
      return op;
  return nullptr;
}

/// The innermost `scf.for` or `scf.while` of `function` around `op`, or
/// null.
Operation *getInnermostLoop(Operation *op, Operation *function) {
  return getLoopAtOrAround(op->getParentOp(), function);
}

/// Whether `block` lies inside a `scf.for` or `scf.while` of `function`:
/// only such a block is walked more than once by one walk of the function
/// (each walk starts with no remembered walks), so only its walks are worth
/// remembering.
bool isInsideLoop(Block &block, Operation *function) {
  return getLoopAtOrAround(block.getParentOp(), function) != nullptr;
}

/// Whether `block` is an arm of an `scf.if` holding no operation with
/// regions.
bool isStraightIfArm(Block &block) {
  return isa_and_nonnull<scf::IfOp>(block.getParentOp()) &&
         llvm::none_of(block, [](Operation &op) {
           return op.getNumRegions() != 0;
         });
}

/// Drops the remembered walks of the blocks inside `loop`, a loop outside
/// every other loop whose walk has just ended: the walk that met it meets it
/// only once (its block is not inside a loop), so none of them can be looked
/// up again. Their pending states grow with everything pending before the
/// loop, so keeping them for every loop of a function would cost memory
/// quadratic in its loops.
void forgetLoopWalks(BufferSyncCoverage &coverage, Operation *loop) {
  if (coverage.planMemo.empty())
    return;
  for (Region &region : loop->getRegions())
    region.walk([&](Block *block) { coverage.planMemo.erase(block); });
}

/// What the branches of an `scf.if` can touch: the resources of their
/// accesses, those of their accesses inside lock scopes recording their
/// Tensors (the only ones a lock handoff completes pending work through),
/// and the queues of their accessing operations (each operation's first
/// access, the queue the lock handoff test compares).
struct BranchFootprint {
  /// A set of resources: every record of the state is looked up in it, and
  /// most branches touch one or two resources, which a short list finds
  /// without hashing.
  struct Resources {
    llvm::SmallDenseSet<Value, 8> set;
    llvm::SmallVector<Value, 4> list;
    void insert(Value resource) {
      if (set.insert(resource).second)
        list.push_back(resource);
    }
    bool contains(Value resource) const {
      if (list.size() > 4)
        return set.contains(resource);
      for (Value listed : list)
        if (listed == resource)
          return true;
      return false;
    }
    bool empty() const { return list.empty(); }
  };
  Resources resources;
  Resources scopedResources;
  llvm::SmallVector<CoreEndpoint, 4> endpoints;
};

/// Whether `access` lies inside a lock scope recording its Tensor.
bool isScopedBufferAccess(BufferSyncCoverage &coverage,
                          const BufferAccess &access) {
  return coverage.scopedAccesses &&
         coverage.scopedAccesses->isScopedAccess(access.op, access.tensor);
}

/// The resources of the accesses of `op` that lie inside lock scopes
/// recording their Tensors, in access order (remembered per operation).
llvm::ArrayRef<Value> getScopedResourcesOfOp(BufferSyncCoverage &coverage,
                                             Operation *op) {
  // (Looked up for most pending records at each straight `scf.if`: the
  // plain lookup first, the insertion only on a miss.)
  auto known = coverage.scopedResourcesOfOp.find(op);
  if (known != coverage.scopedResourcesOfOp.end())
    return known->second;
  auto [found, inserted] = coverage.scopedResourcesOfOp.try_emplace(op);
  if (inserted) {
    auto accesses = coverage.accessesOfOp.find(op);
    if (accesses != coverage.accessesOfOp.end())
      for (const BufferAccess *access : accesses->second)
        if (isScopedBufferAccess(coverage, *access))
          found->second.push_back(access->resource);
  }
  return found->second;
}

/// Fills `footprint` and returns true when each branch of `ifOp` is a
/// straight line of operations without regions and without barriers.
/// Walking such a branch only erases records, updates them in place and
/// appends new ones, and no walk of it is remembered (`isStraightIfArm`),
/// inside a loop as well: a record from an earlier trip that a branch
/// operation could join or decide is on a resource of the footprint.
bool getStraightBranchFootprint(BufferSyncCoverage &coverage, scf::IfOp ifOp,
                                BranchFootprint &footprint) {
  for (Region *region : {&ifOp.getThenRegion(), &ifOp.getElseRegion()}) {
    if (region->empty())
      continue;
    for (Operation &op : region->front()) {
      if (op.getNumRegions() != 0 || getBarrierPipe(&op, kCubeCore) ||
          getBarrierPipe(&op, kVectorCore))
        return false;
      auto found = coverage.accessesOfOp.find(&op);
      if (found == coverage.accessesOfOp.end() || found->second.empty())
        continue;
      for (const BufferAccess *access : found->second) {
        footprint.resources.insert(access->resource);
        if (isScopedBufferAccess(coverage, *access))
          footprint.scopedResources.insert(access->resource);
      }
      CoreEndpoint endpoint = found->second.front()->endpoint();
      if (!llvm::is_contained(footprint.endpoints, endpoint))
        footprint.endpoints.push_back(endpoint);
    }
  }
  return true;
}

/// Whether an access of the branches may decide something about `record`
/// or change it: one on its resource (a same-PIPE pair, a lock taken over,
/// a join with a new record of its access), one inside a lock scope on a
/// resource that an access of the operation holding its pending work also
/// touches inside a lock scope (a lock handoff completing it, which
/// `proveLockHandoffCompletion` looks for between such accesses only), or,
/// for a handed-off record, one on its handoff queue.
bool mayTouch(BufferSyncCoverage &coverage, const BranchFootprint &footprint,
              const PendingAccess &record) {
  if (footprint.resources.contains(record.access->resource))
    return true;
  if (record.handedOff && llvm::is_contained(footprint.endpoints,
                                             record.handoffAccess->endpoint()))
    return true;
  if (footprint.scopedResources.empty())
    return false;
  return llvm::any_of(getScopedResourcesOfOp(coverage,
                                             record.handoffAccess->op),
                      [&](Value resource) {
                        return footprint.scopedResources.contains(resource);
                      });
}

/// The branches `polarities` of an `scf.if` on `condition` (bit i for
/// `polarities[i]`), whose branch paths are `control` with the fact on
/// `condition` in front, as `getExcludedBranches` compares records with
/// them.
struct BranchExclusion {
  BranchExclusion(IntegerEqualityEngine &engine, Value condition,
                  llvm::ArrayRef<bool> polarities,
                  llvm::ArrayRef<ControlFact> control)
      : condition(condition),
        conditionKey(computeConditionKey(engine, condition)),
        all(uint8_t((1u << polarities.size()) - 1)), control(control) {
    for (auto [i, polarity] : llvm::enumerate(polarities))
      otherBranches[polarity ? 1 : 0] |= uint8_t(1u << i);
  }
  Value condition;
  uint32_t conditionKey;
  uint8_t all;
  /// A fact excludes the branches of the other polarity on an equal
  /// condition: per polarity of the fact (true first), those branches.
  uint8_t otherBranches[2] = {0, 0};
  llvm::ArrayRef<ControlFact> control;
};

/// Which of the branches of `branches` the path of `record` excludes. The
/// same answers as `arePathsExclusive` of the record's path and each branch
/// path, with each fact of the record compared with the branch fact once.
uint8_t getExcludedBranches(BufferSyncCoverage &coverage,
                            const BranchExclusion &branches,
                            const PendingAccess &record) {
  if (record.path.empty())
    return 0;
  IntegerEqualityEngine &engine = coverage.selectionEngine;
  uint8_t excluded = 0;
  for (const ControlFact &fact : record.path) {
    uint8_t bit = branches.otherBranches[fact.polarity ? 0 : 1];
    if ((excluded & bit) == bit)
      continue;
    // A known key other than the condition's rules the fact out at once.
    if (fact.condition != branches.condition && fact.conditionKey != 0 &&
        fact.conditionKey != branches.conditionKey)
      continue;
    if (provesSameCondition(engine, fact, branches.condition,
                            branches.conditionKey))
      excluded |= bit;
  }
  if (excluded != branches.all && !branches.control.empty() &&
      arePathsExclusive(engine, record.path, branches.control))
    excluded = branches.all;
  return excluded;
}

/// Whether a barrier kept on one of `endpoints` retires `record`.
bool isRetiredOnAny(const PendingAccess &record,
                    llvm::ArrayRef<CoreEndpoint> endpoints) {
  return llvm::any_of(endpoints, [&](CoreEndpoint endpoint) {
    return record.access->endpoint() == endpoint ||
           (record.handedOff && record.handoffAccess->endpoint() == endpoint);
  });
}

/// `around` (records passed around the branches, `aroundOrder` their
/// positions before the `scf.if`) merged into the walked `records`: the
/// records still carrying an `entryOrder` lead `records` in that order and
/// go back between the passed ones, the rest follows them all.
PlanState mergeAround(PlanState &&around, llvm::ArrayRef<uint32_t> aroundOrder,
                      PlanState &&records) {
  PlanState merged;
  merged.reserve(around.size() + records.size());
  size_t next = 0, end = records.size();
  for (auto [index, record] : llvm::enumerate(around)) {
    while (next != end && records[next].entryOrder != 0 &&
           records[next].entryOrder - 1 < aroundOrder[index])
      merged.push_back(std::move(records[next++]));
    merged.push_back(std::move(record));
  }
  while (next != end)
    merged.push_back(std::move(records[next++]));
  return merged;
}

/// `walkIf` for an `scf.if` of `getStraightBranchFootprint`: the records
/// no branch can touch and no branch path excludes are passed around the
/// branches, which walk and join only the others. The result is the state
/// the walk of every record gives, in the same order: a passed record keeps
/// its place between the walked records that stay in place, and records
/// made or joined in follow them all. Where a barrier kept in the first of
/// two branches retires passed records (the join brings them back from the
/// second branch, after the rest), the two branch states are rebuilt whole
/// and joined as `walkIf` joins them.
PlanState walkIfAround(BufferSyncCoverage &coverage, scf::IfOp ifOp,
                       PlanState state, llvm::ArrayRef<ControlFact> control,
                       const IterationFacts &facts,
                       std::optional<bool> decided,
                       const BranchFootprint &footprint) {
  Value condition = ifOp.getCondition();
  llvm::SmallVector<bool, 2> polarities;
  for (bool polarity : {true, false})
    if (!decided || *decided == polarity)
      polarities.push_back(polarity);
  llvm::SmallVector<ControlFacts, 2> branches;
  for (bool polarity : polarities)
    branches.push_back(withInnerFact(control, {condition, polarity}));

  // Per record: bit i set when branch i cannot reach it, bit 2 when the
  // branches walk it.
  // Records of one access may join each other (in the join of the
  // branches as well): all records of an access with more than one are
  // walked.
  // (The first record of each access is found through the coverage's
  // table, which keeps its entries from walk to walk.)
  constexpr uint8_t kWalked = 4;
  llvm::SmallVector<uint8_t, 16> marks(state.size(), 0);
  uint32_t serial = ++coverage.branchWalkSerial;
  BranchExclusion exclusion(coverage.selectionEngine, condition, polarities,
                            control);
  bool sharedAccess = false;
  for (auto [index, record] : llvm::enumerate(state)) {
    uint8_t mark = getExcludedBranches(coverage, exclusion, record);
    if (mark != 0 || mayTouch(coverage, footprint, record))
      mark |= kWalked;
    // (The plain lookup first: the table keeps its entries from walk to
    // walk, so most accesses are found.)
    auto first = coverage.firstRecordOfAccess.find(record.access);
    if (first == coverage.firstRecordOfAccess.end()) {
      coverage.firstRecordOfAccess.try_emplace(record.access, serial,
                                               uint32_t(index));
    } else {
      if (first->second.first != serial) {
        first->second = {serial, uint32_t(index)};
      } else {
        mark |= kWalked;
        marks[first->second.second] |= kWalked;
        sharedAccess = true;
      }
    }
    marks[index] = mark;
  }

  // The walked records go to the branches from their slots in `state`
  // (the first of two copies them, the last takes them); the passed ones
  // stay in their slots.
  llvm::SmallVector<uint32_t, 16> walkedSlots;
  for (auto [index, record] : llvm::enumerate(state))
    if (marks[index] & kWalked) {
      record.entryOrder = index + 1;
      walkedSlots.push_back(index);
    }

  llvm::SmallVector<PlanState, 2> results;
  llvm::SmallVector<llvm::SmallVector<CoreEndpoint, 2>, 2> retired;
  // An empty second branch returns its entry: its records stay in their
  // slots until the join takes them (`secondInSlots`, `results[1]` empty).
  bool secondInSlots = false;
  auto takeSecondEntry = [&](PlanState &into) {
    for (uint32_t index : walkedSlots)
      if (!(marks[index] & 2))
        into.push_back(std::move(state[index]));
  };
  for (auto [i, polarity] : llvm::enumerate(polarities)) {
    bool last = i + 1 == polarities.size();
    Region &region = polarity ? ifOp.getThenRegion() : ifOp.getElseRegion();
    retired.emplace_back();
    if (i == 1 && region.empty()) {
      secondInSlots = true;
      results.emplace_back();
      continue;
    }
    PlanState entry;
    entry.reserve(walkedSlots.size());
    for (uint32_t index : walkedSlots)
      if (!(marks[index] & (1u << i)))
        entry.push_back(last ? std::move(state[index]) : state[index]);
    if (region.empty()) {
      results.push_back(std::move(entry));
      continue;
    }
    llvm::SmallVectorImpl<CoreEndpoint> *outer = coverage.retiredEndpoints;
    coverage.retiredEndpoints = &retired.back();
    results.push_back(checkSyncPlan(coverage, region.front(),
                                    std::move(entry), branches[i], facts));
    coverage.retiredEndpoints = outer;
  }

  auto isPassed = [&](size_t index) { return !(marks[index] & kWalked); };
  bool retiredFirst =
      !retired.front().empty() &&
      llvm::any_of(llvm::seq<size_t>(0, state.size()), [&](size_t index) {
        return isPassed(index) &&
               isRetiredOnAny(state[index], retired.front());
      });
  if (retiredFirst && results.size() == 2) {
    // Rebuild both branch states whole and join them as `walkIf` does.
    if (secondInSlots)
      takeSecondEntry(results[1]);
    llvm::SmallVector<PlanState, 2> whole;
    for (auto [i, result] : llvm::enumerate(results)) {
      PlanState passed;
      llvm::SmallVector<uint32_t, 16> order;
      for (auto [index, record] : llvm::enumerate(state))
        if (isPassed(index) && !isRetiredOnAny(record, retired[i])) {
          passed.push_back(record);
          order.push_back(index);
        }
      whole.push_back(mergeAround(std::move(passed), order, std::move(result)));
    }
    PlanState joined;
    joined.reserve(whole[0].size());
    PendingInserter joiner(joined, whole[0].size() + whole[1].size());
    for (PlanState &branchState : whole)
      for (PendingAccess &record : branchState)
        joiner.insert(std::move(record));
    return joined;
  }

  size_t expected = 0;
  for (const PlanState &result : results)
    expected += result.size();
  if (secondInSlots)
    expected += llvm::count_if(walkedSlots, [&](uint32_t index) {
      return !(marks[index] & 2);
    });
  PlanState joined;
  joined.reserve(expected);
  PendingInserter joiner(joined, expected);
  // The records of an empty second branch are records of `state`, one per
  // access when no access has two. Where no record of the first branch's
  // result has the access of one of them, each meets no record of its
  // access in the join, which appends it as it is. (The table of first
  // records is this walk's still: a straight branch holds no `scf.if`.)
  bool appendSecond =
      secondInSlots && !sharedAccess &&
      llvm::none_of(results.front(), [&](const PendingAccess &record) {
        auto found = coverage.firstRecordOfAccess.find(record.access);
        if (found == coverage.firstRecordOfAccess.end() ||
            found->second.first != serial)
          return false;
        uint8_t mark = marks[found->second.second];
        return (mark & kWalked) && !(mark & 2);
      });
  for (PendingAccess &record : results.front())
    joiner.insert(std::move(record));
  // Records of the second branch joined in follow everything.
  auto joinSecond = [&](PendingAccess &record) {
    record.entryOrder = 0;
    if (appendSecond)
      joined.push_back(std::move(record));
    else
      joiner.insert(std::move(record));
  };
  if (secondInSlots) {
    for (uint32_t index : walkedSlots)
      if (!(marks[index] & 2))
        joinSecond(state[index]);
  } else if (results.size() == 2) {
    for (PendingAccess &record : results[1])
      joinSecond(record);
  }
  // Each walked record still carrying its `entryOrder` goes back to its
  // slot, in order; the slots of the others close up. Passed records
  // retired in the only branch are gone (in the second of two they come
  // back from the first).
  bool dropRetired = results.size() == 1 && !retired.front().empty();
  size_t kept = 0, next = 0, end = joined.size();
  for (size_t index = 0, size = state.size(); index != size; ++index) {
    PendingAccess *record = &state[index];
    if (!isPassed(index)) {
      if (next == end || joined[next].entryOrder != index + 1)
        continue;
      record = &joined[next++];
    } else if (dropRetired && isRetiredOnAny(*record, retired.front())) {
      continue;
    }
    if (record != &state[kept])
      state[kept] = std::move(*record);
    ++kept;
  }
  state.truncate(kept);
  for (; next != end; ++next)
    state.push_back(std::move(joined[next]));
  return state;
}

PlanState walkIf(BufferSyncCoverage &coverage, scf::IfOp ifOp,
                 PlanState state, llvm::ArrayRef<ControlFact> control,
                 const IterationFacts &facts) {
  Value condition = ifOp.getCondition();
  std::optional<bool> decided;
  if (std::optional<int64_t> value =
          coverage.conditionEngine.resolveUnderFacts(condition, facts, 0))
    decided = *value != 0;
  else
    decided = evaluateUnderControlFacts(coverage.selectionEngine, condition,
                                        control, 0, nullptr);
  BranchFootprint footprint;
  if (getStraightBranchFootprint(coverage, ifOp, footprint))
    return walkIfAround(coverage, ifOp, std::move(state), control, facts,
                        decided, footprint);
  PlanState joined;
  joined.reserve(state.size());
  // Both branches' records go through the joiner: size its index for them
  // up front.
  PendingInserter joiner(joined, decided ? state.size() : 2 * state.size());
  for (bool polarity : {true, false}) {
    if (decided && *decided != polarity)
      continue;
    // The last branch walked takes the state itself; the first copies only
    // the records its path can reach.
    bool last = !polarity || decided;
    ControlFacts branch = withInnerFact(control, {condition, polarity});
    auto unreachable = [&](const PendingAccess &record) {
      return arePathsExclusive(coverage.selectionEngine, record.path, branch);
    };
    PlanState entry;
    if (last) {
      entry = std::move(state);
      llvm::erase_if(entry, unreachable);
    } else {
      entry.reserve(state.size());
      for (const PendingAccess &record : state)
        if (!unreachable(record))
          entry.push_back(record);
    }
    Region &region = polarity ? ifOp.getThenRegion() : ifOp.getElseRegion();
    PlanState result =
        region.empty() ? std::move(entry)
                       : checkSyncPlan(coverage, region.front(),
                                       std::move(entry), branch, facts);
    for (PendingAccess &record : result)
      joiner.insert(std::move(record));
  }
  return joined;
}

/// The number of leading records of `state`, up to `limit`, of which none is
/// equivalent to an earlier record of its access or follows
/// `maxPerAccess - 1` of them.
size_t countDistinctLeadingRecords(const PlanState &state,
                                   unsigned maxPerAccess,
                                   size_t limit = ~size_t(0)) {
  constexpr uint32_t kNone = ~0u;
  llvm::ArrayRef<PendingAccess> records =
      llvm::ArrayRef(state).take_front(std::min(limit, state.size()));
  // The last record of each access so far, and for each record the one of
  // its access before it.
  llvm::SmallDenseMap<const BufferAccess *, uint32_t, 16> lastOfAccess;
  lastOfAccess.reserve(records.size());
  llvm::SmallVector<uint32_t, 32> previousOfAccess(records.size(), kNone);
  for (auto [index, record] : llvm::enumerate(records)) {
    auto [last, inserted] = lastOfAccess.try_emplace(record.access, index);
    if (inserted)
      continue;
    previousOfAccess[index] = last->second;
    last->second = index;
    unsigned earlier = 0;
    for (uint32_t other = previousOfAccess[index]; other != kNone;
         other = previousOfAccess[other]) {
      if (++earlier >= maxPerAccess ||
          isEquivalentPending(state[other], record))
        return index;
    }
  }
  return records.size();
}

/// Whether no record of `state` is equivalent to an earlier record of its
/// access, and no access has more than `maxPerAccess` records.
bool hasNoEquivalentRecords(const PlanState &state, unsigned maxPerAccess) {
  return countDistinctLeadingRecords(state, maxPerAccess) == state.size();
}

PlanState walkFor(BufferSyncCoverage &coverage, scf::ForOp loop,
                  const PlanState &state, llvm::ArrayRef<ControlFact> control,
                  const IterationFacts &facts) {
  std::optional<int64_t> trips =
      getStaticTripCount(coverage.conditionEngine, loop);
  if (trips && *trips == 0)
    return state;
  Block &body = *loop.getBody();
  // Facts no proof can read are left out, so that walks differing only in
  // them are one remembered walk.
  bool factsMatter = coverage.factRelevance.mayMatter(loop);
  IterationFacts firstFacts = facts;
  if (factsMatter)
    firstFacts[loop] = 0;
  PlanState first = checkSyncPlan(coverage, body, state, control, firstFacts);
  if (trips && *trips == 1) {
    exitLoop(coverage, first, loop);
    return first;
  }
  // The first trip's own state is joined in again only when the trip count
  // is unknown.
  PlanState head = trips ? std::move(first) : first;
  exitLoop(coverage, head, loop);
  while (!coverage.budgetExceeded) {
    PlanState again = checkSyncPlan(coverage, body, head, control, facts);
    exitLoop(coverage, again, loop);
    if (again.empty() || !insertAllPending(head, again))
      break;
  }
  IterationFacts lastFacts = facts;
  if (trips && factsMatter)
    lastFacts[loop] = *trips - 1;
  PlanState result =
      checkSyncPlan(coverage, body, std::move(head), control, lastFacts);
  if (!trips)
    insertAllPending(result, first);
  // Whether the loop is entered depends on the IR alone; the nest asks it
  // once per walk of the block around the loop.
  auto [entered, inserted] =
      coverage.proofContext.loopEnteredMemo.try_emplace(loop, false);
  if (inserted)
    entered->second = isLoopProvablyEntered(loop);
  if (!entered->second)
    insertAllPending(result, state);
  exitLoop(coverage, result, loop);
  return result;
}

PlanState walkWhile(BufferSyncCoverage &coverage, scf::WhileOp loop,
                    const PlanState &state,
                    llvm::ArrayRef<ControlFact> control,
                    const IterationFacts &facts) {
  Block &before = loop.getBefore().front();
  Block &after = loop.getAfter().front();
  PlanState head = state;
  while (!coverage.budgetExceeded) {
    PlanState tested = checkSyncPlan(coverage, before, head, control, facts);
    PlanState again =
        checkSyncPlan(coverage, after, std::move(tested), control, facts);
    exitLoop(coverage, again, loop);
    if (again.empty() || !insertAllPending(head, again))
      break;
  }
  PlanState result =
      checkSyncPlan(coverage, before, std::move(head), control, facts);
  exitLoop(coverage, result, loop);
  return result;
}

/// Whether the accesses `a` and `b` look alike to every question the walk
/// asks of an access: the same resource through the same Tensor, on the
/// same queue, in the same direction, by the same kind of operation, and
/// inside a lock scope recording its Tensor alike.
bool areAccessesAlike(BufferSyncCoverage &coverage, const BufferAccess &a,
                      const BufferAccess &b) {
  if (a.resource != b.resource || a.tensor != b.tensor || a.core != b.core ||
      a.pipe != b.pipe || a.reads != b.reads || a.writes != b.writes ||
      a.op->getName() != b.op->getName())
    return false;
  return !coverage.scopedAccesses ||
         coverage.scopedAccesses->isScopedAccess(a.op, a.tensor) ==
             coverage.scopedAccesses->isScopedAccess(b.op, b.tensor);
}

/// Whether the operations `a` and `b` make alike accesses, in order.
bool areOperationsAlike(BufferSyncCoverage &coverage, Operation *a,
                        Operation *b) {
  if (a == b)
    return true;
  auto accessesA = coverage.accessesOfOp.find(a);
  auto accessesB = coverage.accessesOfOp.find(b);
  if (accessesA == coverage.accessesOfOp.end() ||
      accessesB == coverage.accessesOfOp.end())
    return false;
  return llvm::equal(accessesA->second, accessesB->second,
                     [&](const BufferAccess *x, const BufferAccess *y) {
                       return areAccessesAlike(coverage, *x, *y);
                     });
}

/// Fills `lone` with the conditions of the `scf.if` operations of the
/// function that no other `scf.if` of it has a condition possibly equal to,
/// when the Tensor of every access of the function reaches its Buffer root
/// without a two-way choice; leaves it empty otherwise.
///
/// A path fact is read in two ways: compared with the facts of the walk's
/// control path (which come from `scf.if` conditions) for exclusion, and by
/// the resource proofs, which decide the choices on the way from a Tensor
/// to its root under the facts. Without such choices there is nothing for a
/// proof to decide (two roots decide a relation alone), and a fact on a
/// lone condition can only ever be compared with its own `scf.if`, which
/// the walk has passed once the fact is on a record of the function body:
/// no question reads it.
void collectLoneConditions(BufferSyncCoverage &coverage,
                           llvm::DenseSet<Value> &lone) {
  lone.clear();
  // The proofs relate the Tensors of two accesses, in declaration mode when
  // both are `velkir` Tensors.
  llvm::SetVector<Value> tensors;
  for (const auto &[op, accesses] : coverage.accessesOfOp)
    for (const BufferAccess *access : accesses)
      tensors.insert(access->tensor);
  bool allVelkir = llvm::all_of(tensors, isVelkirTensor);
  for (Value tensor : tensors)
    for (bool declarationMode : {false, true})
      if ((declarationMode || !allVelkir) &&
          !reachesBufferRootWithoutChoice(coverage.proofContext, tensor,
                                          declarationMode))
        return;
  // Per key of possibly equal values: the one condition with the key (null
  // once a second one has it) and the number of `scf.if` on it.
  llvm::DenseMap<size_t, std::pair<Value, unsigned>> byKey;
  coverage.function->walk([&](scf::IfOp ifOp) {
    Value condition = ifOp.getCondition();
    auto [found, inserted] = byKey.try_emplace(
        size_t(coverage.selectionEngine.fingerprintOf(condition)),
        condition, 0u);
    if (found->second.first != condition)
      found->second.first = Value();
    ++found->second.second;
  });
  for (const auto &[key, entry] : byKey)
    if (entry.first && entry.second == 1)
      lone.insert(entry.first);
}

/// Fills `unread` with the `lone` conditions whose facts stay unread inside
/// loops as well: those of an `scf.if` outside every loop, and those that
/// vary with the innermost loop around their `scf.if`. Leaving that loop
/// drops such a fact from every record (`exitLoop`) before a later trip
/// reaches the `scf.if` again, the one place its fact is compared with a
/// path; a loop-invariant condition keeps its fact on the records that
/// reach the next trip's `scf.if`, which tells them apart.
void collectUnreadLoopConditions(BufferSyncCoverage &coverage,
                                 const llvm::DenseSet<Value> &lone,
                                 llvm::DenseSet<Value> &unread) {
  unread.clear();
  if (lone.empty())
    return;
  coverage.function->walk([&](scf::IfOp ifOp) {
    Value condition = ifOp.getCondition();
    if (!lone.contains(condition))
      return;
    Operation *loop = getInnermostLoop(ifOp, coverage.function);
    if (!loop || coverage.proofContext.variesWithLoop(condition, loop))
      unread.insert(condition);
  });
}

/// Whether `record`, pending inside a loop body, stays as its operation
/// made it for every question that can tell records apart: not widened,
/// not handed off, held by its own operation, without loops, and carrying
/// every fact a question can read of the `scf.if` operations around its
/// operation, none of which a loop around the operation drops.
///
/// Every record of such an access is made on that same path and loses only
/// unread facts, so a new record of the access made on a later trip reads
/// as the record would have: dropping the record in favour of an
/// interchangeable one loses nothing the later record would have joined.
bool isSteadyRecord(BufferSyncCoverage &coverage,
                    const llvm::DenseSet<Value> &unread,
                    const PendingAccess &record) {
  if (record.widened || record.handedOff ||
      record.handoffAccess->op != record.access->op ||
      !record.accessLoops.empty() || !record.handoffLoops.empty())
    return false;
  Operation *op = record.access->op, *function = coverage.function;
  for (const ControlFact &fact : collectEnclosingControlFacts(op)) {
    if (unread.contains(fact.condition))
      continue;
    if (!llvm::is_contained(record.path, fact))
      return false;
    for (Operation *loop = getInnermostLoop(op, function); loop;
         loop = getInnermostLoop(loop, function))
      if (coverage.proofContext.variesWithLoop(fact.condition, loop))
        return false;
  }
  return true;
}

/// The facts of `record`'s path a question can read: all but those on the
/// `lone` conditions of `collectLoneConditions`.
auto readablePathFacts(const llvm::DenseSet<Value> &lone,
                       const PendingAccess &record) {
  return llvm::make_filter_range(record.path, [&](const ControlFact &fact) {
    return !lone.contains(fact.condition);
  });
}

/// A hash of what `areRecordsInterchangeable` compares but the lock-scope
/// status of the accesses, so that records alike in all else rarely share
/// one (each look compares the records of one hash with each other).
llvm::hash_code hashInterchangeable(BufferSyncCoverage &coverage,
                                    const llvm::DenseSet<Value> &lone,
                                    const PendingAccess &record) {
  auto hashAccess = [](const BufferAccess &access) {
    return llvm::hash_combine(access.resource.getAsOpaquePointer(),
                              access.tensor.getAsOpaquePointer(), access.core,
                              access.pipe, access.reads, access.writes,
                              access.op->getName().getAsOpaquePointer());
  };
  auto hashOperation = [&](Operation *op) {
    llvm::hash_code hash = llvm::hash_value(0);
    auto accesses = coverage.accessesOfOp.find(op);
    if (accesses != coverage.accessesOfOp.end())
      for (const BufferAccess *access : accesses->second)
        hash = llvm::hash_combine(hash, hashAccess(*access));
    return hash;
  };
  llvm::hash_code hash = llvm::hash_combine(
      hashAccess(*record.access), hashAccess(*record.handoffAccess),
      hashOperation(record.access->op),
      hashOperation(record.handoffAccess->op), record.handedOff,
      record.widened,
      llvm::hash_combine_range(record.accessLoops.begin(),
                               record.accessLoops.end()),
      llvm::hash_combine_range(record.handoffLoops.begin(),
                               record.handoffLoops.end()));
  for (const ControlFact &fact : readablePathFacts(lone, record))
    hash = llvm::hash_combine(hash, fact.condition.getAsOpaquePointer(),
                              fact.polarity);
  return hash;
}

/// Whether `a` and `b`, records of two accesses whose operations the walk
/// of the function body has passed for good, get the same answer to every
/// question the rest of the walk can ask: alike accesses and holders (their
/// operations alike too), the same readable path facts, loops and handoff
/// state. What the walk decides of a record reads only these; the
/// operations themselves matter only for a loop the walk leaves around
/// them, and for records of the same access joining, and neither can happen
/// again.
bool areRecordsInterchangeable(BufferSyncCoverage &coverage,
                               const llvm::DenseSet<Value> &lone,
                               const PendingAccess &a,
                               const PendingAccess &b) {
  return a.access != b.access &&
         llvm::equal(readablePathFacts(lone, a), readablePathFacts(lone, b)) &&
         a.accessLoops == b.accessLoops && a.handoffLoops == b.handoffLoops &&
         a.handedOff == b.handedOff && a.widened == b.widened &&
         areAccessesAlike(coverage, *a.access, *b.access) &&
         areAccessesAlike(coverage, *a.handoffAccess, *b.handoffAccess) &&
         areOperationsAlike(coverage, a.access->op, b.access->op) &&
         areOperationsAlike(coverage, a.handoffAccess->op,
                            b.handoffAccess->op);
}

/// Erases from `state`, the state between two operations of the function
/// body (or, with `insideLoop`, of a loop body inside such a walk, `lone`
/// then being the conditions of `collectUnreadLoopConditions`), every
/// record interchangeable with an earlier one (keeping the order of the
/// rest). Each such record is decided as the earlier one is, wherever it is
/// met after it, so it adds no reason, no barrier and no refusal: a run of
/// sequential loops over the same buffers, each leaving its accesses
/// pending on the path that skips it, keeps one record per kind of access
/// instead of one per loop, and so does a loop body of many guarded tiles.
void dropInterchangeableRecords(BufferSyncCoverage &coverage,
                                const llvm::DenseSet<Value> &lone,
                                PlanState &state, bool insideLoop) {
  llvm::DenseMap<unsigned, llvm::SmallVector<uint32_t, 1>> byHash;
  byHash.reserve(state.size());
  llvm::SmallVector<bool, 16> dropped(state.size(), false);
  // Inside a loop only steady records take part (`isSteadyRecord`), and
  // only those of accesses without another record in the state: the
  // records of one access join each other, and are widened when they are
  // many, which a dropped record no longer takes part in.
  llvm::SmallDenseMap<const BufferAccess *, unsigned, 16> recordsOfAccess;
  if (insideLoop)
    for (const PendingAccess &record : state)
      ++recordsOfAccess[record.access];
  bool any = false;
  for (uint32_t index = 0, end = state.size(); index != end; ++index) {
    const PendingAccess &record = state[index];
    if (insideLoop && (recordsOfAccess.lookup(record.access) != 1 ||
                       !isSteadyRecord(coverage, lone, record)))
      continue;
    llvm::SmallVector<uint32_t, 1> &kept =
        byHash[unsigned(hashInterchangeable(coverage, lone, record))];
    if (llvm::any_of(kept, [&](uint32_t earlier) {
          return areRecordsInterchangeable(coverage, lone, state[earlier],
                                           record);
        })) {
      dropped[index] = true;
      any = true;
      continue;
    }
    kept.push_back(index);
  }
  if (!any)
    return;
  size_t index = 0;
  llvm::erase_if(state, [&](const PendingAccess &) { return dropped[index++]; });
}

} // namespace

/// Joins `record` into `state` as `insertPending` does, given the positions
/// in `state` of the records of its access, in order. Sets `erased` when
/// records of the access were erased (the positions are stale then). An
/// appended record is moved from `movable` when that is given (it is
/// `record` then).
static bool joinPending(PlanState &state, llvm::ArrayRef<unsigned> records,
                        const PendingAccess &record, bool &erased,
                        PendingAccess *movable = nullptr) {
  // The first equivalent record of the access is the variant the record
  // joins.
  const unsigned *variant = llvm::find_if(records, [&](unsigned index) {
    return isEquivalentPending(state[index], record);
  });
  if (variant != records.end()) {
    size_t keptIndex = *variant;
    PendingAccess &kept = state[keptIndex];
    // The same path on both sides (the common join of a record with
    // itself) is kept as it is.
    if (!kept.widened && !record.widened && kept.path == record.path)
      return false;
    ControlFacts shared;
    for (const ControlFact &fact : kept.path)
      if (llvm::is_contained(record.path, fact))
        shared.push_back(fact);
    if (!kept.widened && !record.widened) {
      bool changed = shared.size() != kept.path.size();
      kept.path = std::move(shared);
      return changed;
    }
    PendingAccess before = kept;
    widen(kept);
    bool changed = kept != before;
    if (records.size() == 1)
      return changed;
    // The widened record absorbs every other record of its access.
    size_t index = 0;
    llvm::erase_if(state, [&](const PendingAccess &existing) {
      return index++ != keptIndex && existing.access == record.access;
    });
    erased = true;
    return true;
  }
  if (records.size() > 7) {
    PendingAccess widened = record;
    widened.widened = true;
    return joinPending(state, records, widened, erased);
  }
  if (movable)
    state.push_back(std::move(*movable));
  else
    state.push_back(record);
  return true;
}

bool mlir::velkir::insertPending(PlanState &state,
                                 const PendingAccess &record) {
  llvm::SmallVector<unsigned, 8> records;
  for (auto [index, existing] : llvm::enumerate(state))
    if (existing.access == record.access)
      records.push_back(index);
  bool erased = false;
  return joinPending(state, records, record, erased);
}

bool mlir::velkir::insertAllPending(PlanState &into, const PlanState &from) {
  // A state inserted into itself joins each record with itself, which
  // changes nothing, unless a record meets an equivalent earlier one of its
  // access first, or a widened record is widened further (a lock handoff
  // may have moved it since).
  if (areStatesEqual(into, from) &&
      hasNoEquivalentRecords(into, /*maxPerAccess=*/~0u) &&
      llvm::all_of(into, [](const PendingAccess &record) {
        if (!record.widened)
          return true;
        PendingAccess widened = record;
        widen(widened);
        return widened == record;
      }))
    return false;
  // A record equal to the one at its place in `into`, and not widened,
  // joins that one and changes nothing, when none of the records before it
  // in `into` is equivalent to an earlier one of its access (the first
  // equivalent record of its access is then the one at its place): the
  // loop walks join states that share the records pending from before the
  // loop, in front.
  size_t same = 0;
  for (size_t end = std::min(into.size(), from.size());
       same != end && !from[same].widened && from[same] == into[same];)
    ++same;
  if (same != 0)
    same = countDistinctLeadingRecords(into, /*maxPerAccess=*/~0u, same);
  PendingInserter inserter(into, from.size() - same);
  bool changed = false;
  for (const PendingAccess &record : llvm::ArrayRef(from).drop_front(same))
    changed |= inserter.insert(record);
  return changed;
}

mlir::velkir::PendingInserter::PendingInserter(PlanState &state,
                                               size_t expectedRecords)
    : state(state) {
  byAccess.reserve(state.size() + expectedRecords);
  reindex();
}

void mlir::velkir::PendingInserter::reindex() {
  byAccess.clear();
  for (auto [index, record] : llvm::enumerate(state))
    byAccess[record.access].push_back(index);
}

bool mlir::velkir::PendingInserter::insert(const PendingAccess &record) {
  return insertRecord(record, nullptr);
}

bool mlir::velkir::PendingInserter::insert(PendingAccess &&record) {
  return insertRecord(record, &record);
}

bool mlir::velkir::PendingInserter::insertRecord(const PendingAccess &record,
                                                 PendingAccess *movable) {
  llvm::SmallVector<unsigned, 2> &records = byAccess[record.access];
  size_t sizeBefore = state.size();
  bool erased = false;
  bool changed = joinPending(state, records, record, erased, movable);
  if (erased)
    reindex();
  else if (state.size() != sizeBefore)
    records.push_back(sizeBefore);
  return changed;
}

void mlir::velkir::retireByLockHandoff(BufferSyncCoverage &coverage,
                                       PlanState &state, Operation *op,
                                       llvm::ArrayRef<ControlFact> control,
                                       const IterationFacts &facts) {
  auto found = coverage.accessesOfOp.find(op);
  if (found == coverage.accessesOfOp.end() || found->second.empty())
    return;
  llvm::ArrayRef<const BufferAccess *> accesses = found->second;
  const BufferAccess *first = accesses.front();
  // Only the accesses on locked resources can take a lock over: the test
  // per record then looks at them alone (none, usually, on most operations).
  llvm::SmallVector<const BufferAccess *, 6> lockingAccesses;
  for (const BufferAccess *access : accesses)
    if (coverage.lockedResources.contains(access->resource))
      lockingAccesses.push_back(access);
  // The takeover and handoff tests of the records ask about the same pairs
  // of Tensors under the operation's path and facts.
  LockQuestionMemo questions(coverage, accesses, control, facts);
  // Compacts the kept records in place, in order.
  size_t kept = 0;
  for (size_t index = 0, end = state.size(); index != end; ++index) {
    PendingAccess &record = state[index];
    questions.startRecordsOf(record.access->op);
    if (!lockingAccesses.empty() &&
        mayBeTakenOverByLock(coverage, record, lockingAccesses) &&
        !arePathsExclusive(coverage.selectionEngine, record.path, control) &&
        isTakenOverByLock(coverage, record, accesses, questions))
      continue;
    if (proveLockHandoffCompletion(coverage, record, accesses, control, facts,
                                   &questions)) {
      coverage.addReason(op, kExactLockHandoffReason);
      if (record.access->endpoint() == first->endpoint())
        continue;
      record.handedOff = true;
      record.handoffLoops.clear();
      record.handoffAccess = first;
    }
    if (kept != index)
      state[kept] = std::move(record);
    ++kept;
  }
  state.truncate(kept);
}

void mlir::velkir::exitLoop(BufferSyncCoverage &coverage, PlanState &state,
                            Operation *loop) {
  SyncProofContext &context = coverage.proofContext;
  // Whether an operation lies inside the loop depends on its block only;
  // the records' operations sit in few blocks, and the records of one block
  // mostly next to each other.
  llvm::SmallDenseMap<Block *, bool, 8> insideByBlock;
  Block *lastBlock = nullptr;
  bool lastInside = false;
  auto liesInLoop = [&](Operation *op) {
    Block *block = op->getBlock();
    if (block == lastBlock)
      return lastInside;
    auto [found, inserted] = insideByBlock.try_emplace(block, false);
    if (inserted)
      found->second = loop->isProperAncestor(op);
    lastBlock = block;
    lastInside = found->second;
    return lastInside;
  };
  // The records of one access, and those held by one operation, ask the
  // same variance questions; only operations inside the loop can vary in
  // it, and most records pending at the exit come from before the loop.
  llvm::SmallDenseMap<const BufferAccess *, bool, 8> accessVaries;
  auto variesInLoop = [&](const BufferAccess *access) {
    if (!liesInLoop(access->op))
      return false;
    auto [found, inserted] = accessVaries.try_emplace(access, false);
    if (inserted)
      found->second = context.variesWithLoop(access->tensor, loop);
    return found->second;
  };
  llvm::SmallDenseMap<Operation *, bool, 8> holderVaries;
  auto holderVariesInLoop = [&](Operation *holder) {
    if (!liesInLoop(holder))
      return false;
    auto [found, inserted] = holderVaries.try_emplace(holder, false);
    if (inserted) {
      auto holderAccesses = coverage.accessesOfOp.find(holder);
      found->second =
          holderAccesses != coverage.accessesOfOp.end() &&
          llvm::any_of(holderAccesses->second, [&](const BufferAccess *a) {
            return context.variesWithLoop(a->tensor, loop);
          });
    }
    return found->second;
  };
  // The loop lists stay sorted by loop ordinal: the loop goes in at its
  // place.
  for (PendingAccess &record : state) {
    if (record.widened)
      continue;
    if (variesInLoop(record.access))
      addLoopSorted(coverage.loopOrder, record.accessLoops, loop);
    if (holderVariesInLoop(record.handoffAccess->op))
      addLoopSorted(coverage.loopOrder, record.handoffLoops, loop);
    llvm::erase_if(record.path, [&](const ControlFact &fact) {
      return context.variesWithLoop(fact.condition, loop);
    });
  }
  // Records merge again only within one access. Inserted again in order, a
  // record is appended as it is unless an earlier record of its access is
  // equivalent to it or eight of them are there already (`joinPending`):
  // the records before the first that meets either stay as they are, in
  // order, and only those from it on are inserted again.
  size_t kept = countDistinctLeadingRecords(state, /*maxPerAccess=*/8);
  if (kept == state.size())
    return;
  PlanState rest(std::make_move_iterator(state.begin() + kept),
                 std::make_move_iterator(state.end()));
  state.truncate(kept);
  PendingInserter inserter(state, rest.size());
  for (PendingAccess &record : rest)
    inserter.insert(std::move(record));
}

/// The walk of `block` from `entry`; `owned` is `&entry` when the walk may
/// take the state over, null when the caller keeps it (the entry is then
/// copied only when no remembered walk answers it).
static PlanState walkBlock(BufferSyncCoverage &coverage, Block &block,
                           const PlanState &entry, PlanState *owned,
                           llvm::ArrayRef<ControlFact> control,
                           const IterationFacts &facts) {
  // The entry as the walk's own state: moved when owned (a conditional
  // expression of the two would copy it either way).
  auto takeEntry = [&]() -> PlanState {
    if (owned)
      return std::move(*owned);
    return entry;
  };
  WalkScope scope(coverage);
  if (coverage.budgetExceeded)
    return takeEntry();
  // Only the walks of blocks inside loops are remembered (and looked up),
  // and of those not the straight-line arms of an `scf.if`: walking one
  // again costs about what remembering it costs (a copy of its entry and
  // exit states), and a loop body of many guarded arms would keep a copy of
  // its state per arm.
  bool remember = isInsideLoop(block, coverage.function) &&
                  !isStraightIfArm(block);
  uint64_t key = 0;
  if (remember) {
    key = hashWalkEntry(entry, control, facts);
    if (const PlanMemoEntry *remembered =
            findRememberedWalk(coverage, block, key, entry, control, facts))
      return remembered->outputState;
  }

  uint32_t barriersBefore = coverage.barrierOpCount;
  // Whether this is a planning walk of the whole function body from an
  // empty state (see `cleanPlanningWalk`).
  bool bodyBlock = entry.empty() && control.empty() &&
                   getBodyEntryBlock(coverage.function) == &block;
  bool wholeBodyPlan = bodyBlock && coverage.walkDepth == 1 &&
                       !coverage.verifyMode && facts.empty();
  // An owned entry is taken over by the walk: what is remembered is a copy.
  PlanState input;
  if (remember && owned)
    input = entry;
  // Between two operations of a walk of the function body from an empty
  // state (every record then comes from an operation the walk has passed),
  // records interchangeable with earlier ones are dropped whenever the
  // state has doubled since the last look (so that looking costs time
  // linear in the records made). The walks of loop bodies inside such a
  // walk do the same with the records that stay as their operations made
  // them. The facts a look takes for unread are those on the lone
  // conditions in the function body and on the conditions of
  // `collectUnreadLoopConditions` in a loop body; other blocks have no
  // looks.
  llvm::DenseSet<Value> loneConditions, unreadLoopConditions;
  const llvm::DenseSet<Value> *outerUnread = coverage.unreadLoopConditions;
  const llvm::DenseSet<Value> *unreadForLooks =
      isa_and_nonnull<scf::ForOp, scf::WhileOp>(block.getParentOp())
          ? outerUnread
          : nullptr;
  if (bodyBlock) {
    collectLoneConditions(coverage, loneConditions);
    collectUnreadLoopConditions(coverage, loneConditions, unreadLoopConditions);
    coverage.unreadLoopConditions = &unreadLoopConditions;
    unreadForLooks = &loneConditions;
  }
  auto restoreUnread = llvm::make_scope_exit(
      [&] { coverage.unreadLoopConditions = outerUnread; });
  PlanState state = takeEntry();
  size_t lookAtSize = kInterchangeableLookSize;
  for (Operation &op : block) {
    if (!countVisit(coverage))
      return state;
    if (unreadForLooks && state.size() >= lookAtSize) {
      dropInterchangeableRecords(coverage, *unreadForLooks, state,
                                 /*insideLoop=*/!bodyBlock);
      lookAtSize = std::max(kInterchangeableLookSize, 2 * state.size());
    }
    if (getBarrierPipe(&op, kCubeCore) || getBarrierPipe(&op, kVectorCore))
      retireCompletedPending(state, &op);
    if (auto ifOp = dyn_cast<scf::IfOp>(op))
      state = walkIf(coverage, ifOp, std::move(state), control, facts);
    else if (auto forOp = dyn_cast<scf::ForOp>(op)) {
      state = walkFor(coverage, forOp, state, control, facts);
      if (!remember)
        forgetLoopWalks(coverage, &op);
    } else if (auto whileOp = dyn_cast<scf::WhileOp>(op)) {
      state = walkWhile(coverage, whileOp, state, control, facts);
      if (!remember)
        forgetLoopWalks(coverage, &op);
    } else if (holdsUnfollowedAccesses(coverage, op))
      reportUnfollowedRegion(coverage, op);

    auto found = coverage.accessesOfOp.find(&op);
    if (found == coverage.accessesOfOp.end() || found->second.empty())
      continue;
    llvm::ArrayRef<const BufferAccess *> accesses = found->second;
    const BufferAccess *first = accesses.front();
    CoreEndpoint endpoint = first->endpoint();
    if (coverage.barrierOps.contains(&op)) {
      retirePendingOnPipe(state, endpoint);
      if (coverage.retiredEndpoints)
        coverage.retiredEndpoints->push_back(endpoint);
    }

    bool retain = false;
    for (const BufferAccess *access : accesses) {
      if (coverage.verifyMode && coverage.skipResources &&
          coverage.skipResources->contains(access->resource))
        continue;
      for (const PendingAccess &pending : state)
        if (pending.access->resource == access->resource)
          checkSamePipePair(coverage, &op, accesses, *access, pending,
                            control, facts, retain);
    }
    if (retain) {
      if (coverage.verifyMode) {
        if (coverage.reportedOps.insert(&op).second)
          op.emitError() << kUncoveredSamePipeMessage;
        coverage.ok = false;
      } else if (coverage.barrierOps.insert(&op).second) {
        coverage.planMemo.clear();
        ++coverage.barrierOpCount;
      }
      retirePendingOnPipe(state, endpoint);
      if (coverage.retiredEndpoints)
        coverage.retiredEndpoints->push_back(endpoint);
    }

    retireByLockHandoff(coverage, state, &op, control, facts);

    if (coverage.unitFlagResources)
      for (const BufferAccess *access : accesses)
        if (coverage.unitFlagResources->contains(access->resource))
          coverage.addReason(&op, kUnitFlagReason);

    if (endpoint.getPipe() == pipeValue(orvenum::Pipe::s) ||
        endpoint.getPipe() == pipeValue(orvenum::Pipe::v))
      continue;
    for (const BufferAccess *access : accesses)
      insertPending(state, PendingAccess::create(access, control, first));
  }

  if (remember && coverage.barrierOpCount == barriersBefore &&
      !coverage.budgetExceeded) {
    PlanMemoWalks &walks = coverage.planMemo[&block];
    walks.byKey[key].push_back(walks.entries.size());
    if (!owned)
      input = entry;
    walks.entries.push_back(
        {std::move(input), state, ControlFacts(control), facts});
  }
  if (wholeBodyPlan)
    coverage.cleanPlanningWalk = coverage.ok && !coverage.budgetExceeded &&
                                 coverage.barrierOps.empty();
  return state;
}

PlanState mlir::velkir::checkSyncPlan(BufferSyncCoverage &coverage,
                                      Block &block, const PlanState &entry,
                                      llvm::ArrayRef<ControlFact> control,
                                      const IterationFacts &facts) {
  return walkBlock(coverage, block, entry, /*owned=*/nullptr, control, facts);
}

PlanState mlir::velkir::checkSyncPlan(BufferSyncCoverage &coverage,
                                      Block &block, PlanState &&entry,
                                      llvm::ArrayRef<ControlFact> control,
                                      const IterationFacts &facts) {
  return walkBlock(coverage, block, entry, &entry, control, facts);
}
