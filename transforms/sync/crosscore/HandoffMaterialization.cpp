//===- HandoffMaterialization.cpp - cross-core handoffs built as IR -------===//
//
// The materialization runs in four stages: the AIV masks of the versions
// are completed and checked against their neighbours (nothing is built
// before that check passes), the counter resources and PIPE mutexes are
// created at the top of the function, the endpoints of every boundary are
// built, and finally every endpoint is connected to the accesses of its
// version on other PIPEs.
//
// The last stage asks one completion question per (endpoint, access) pair.
// All questions share one proof context, rebuilt only after a dependency
// pair was inserted, so the cost of the whole-function lock verification is
// paid per inserted pair instead of per question.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/HandoffMaterialization.h"

#include "dialect/orvenum/OrvEnums.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/HandoffBuilders.h"
#include "transforms/sync/crosscore/HandoffDrains.h"
#include "transforms/sync/crosscore/LoopPhases.h"
#include "transforms/sync/crosscore/OwnershipVersions.h"
#include "transforms/sync/crosscore/PredicateMaterialization.h"
#include "transforms/sync/crosscore/SlotSelectors.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/IRMapping.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include <map>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The counter of vector sub-block 1 lies this far after the primary one.
constexpr int64_t kSubblockOneCounterOffset = 16;

class HandoffMaterializer {
public:
  explicit HandoffMaterializer(CrossCoreHandoffPlan &plan)
      : plan(plan), function(plan.function) {}

  bool run() {
    if (!checkDeclarationsExist())
      return false;
    if (plan.versions.empty())
      return true;
    if (!computeMasks())
      return false;
    markStoreDestinations();
    producer = plan.findProducerCore().value_or(plan.versions.front().core);
    createCounters();
    createMutexes();
    if (!buildDrains())
      return false;
    size_t firstRecord = plan.handoffRecords ? plan.handoffRecords->size() : 0;
    llvm::SmallVector<HandoffRecord, 1> records;
    for (unsigned v = 0, e = plan.versions.size(); v != e; ++v) {
      HandoffRecord record;
      if (!buildVersion(v, record))
        return false;
      records.push_back(std::move(record));
    }
    if (!plan.handoffRecords)
      return connectAccesses(records);
    for (HandoffRecord &record : records)
      plan.handoffRecords->push_back(std::move(record));
    return connectAccesses(llvm::ArrayRef<HandoffRecord>(*plan.handoffRecords)
                               .drop_front(firstRecord));
  }

private:
  //===--------------------------------------------------------------------===//
  // Declarations and AIV masks
  //===--------------------------------------------------------------------===//

  /// Every resource key needs a slot declaration, also in a plan with no
  /// version (its accesses never run); a plan whose versions got no
  /// boundary was never checked by the planner.
  bool checkDeclarationsExist() {
    for (Value key : plan.resources)
      if (!plan.slotDeclarations || !plan.slotDeclarations->lookup(key)) {
        function->emitError() << kSlotDeclarationDominanceMessage;
        return false;
      }
    return true;
  }

  /// Whether an access of version `k` and one of version `v` reach the same
  /// resource through selections not proved disjoint. Over several slots an
  /// access records one of the slots its selection may take.
  bool shareSelection(const OwnershipVersion &k, const OwnershipVersion &v) {
    bool severalSlots = plan.resources.size() > 1;
    for (const BufferAccess *a : k.selections)
      for (const BufferAccess *b : v.selections)
        if ((severalSlots || a->resource == b->resource) &&
            !plan.proveSelectionsDisjoint(a->tensor, b->tensor))
          return true;
    return false;
  }

  bool computeMasks() {
    unsigned count = plan.versions.size();
    llvm::SmallVector<uint32_t> structural;
    for (const OwnershipVersion &version : plan.versions) {
      uint32_t mask = computeAivParticipation(version.acquireOperation);
      structural.push_back(mask == 0 ? 3 : mask);
    }
    masks.assign(plan.aivMasks.begin(), plan.aivMasks.end());
    masks.resize(count, 0);
    for (unsigned v = 0; v != count; ++v)
      if (plan.versions[v].core == kVectorCore && masks[v] == 0)
        masks[v] = 3;

    // A cube version takes the mask of the vector versions it may meet on
    // the same slot, when they agree; otherwise it serves both sub-blocks.
    // The answer depends on the version's structural mask and on the
    // resources and Tensors of its selections alone (the vector masks are
    // fixed by now, disjointness is asked without facts), so cube versions
    // that select alike (the tiles of one Buffer) share it.
    bool severalSlots = plan.resources.size() > 1;
    std::map<llvm::SmallVector<const void *, 8>, uint32_t> maskOfSelections;
    for (unsigned k = 0; k != count; ++k) {
      if (plan.versions[k].core != kCubeCore || masks[k] != 0)
        continue;
      llvm::SmallVector<const void *, 8> key{
          reinterpret_cast<const void *>(uintptr_t(structural[k]))};
      for (const BufferAccess *a : plan.versions[k].selections) {
        key.push_back(severalSlots ? nullptr
                                   : a->resource.getAsOpaquePointer());
        key.push_back(a->tensor.getAsOpaquePointer());
      }
      auto [known, inserted] = maskOfSelections.try_emplace(key, 0);
      if (!inserted) {
        masks[k] = known->second;
        continue;
      }
      std::optional<uint32_t> common;
      bool agree = true;
      for (unsigned v = 0; v != count; ++v) {
        if (plan.versions[v].core != kVectorCore ||
            (structural[k] & masks[v]) == 0 ||
            !shareSelection(plan.versions[k], plan.versions[v]))
          continue;
        agree &= !common || *common == masks[v];
        common = masks[v];
      }
      masks[k] = common && agree ? *common : 3;
      known->second = masks[k];
    }

    for (unsigned k = 0; k + 1 < count; ++k) {
      const OwnershipVersion &peer = plan.versions[k];
      const OwnershipVersion &self = plan.versions[k + 1];
      Value undecided;
      if (peer.core == self.core || masks[k] == masks[k + 1] ||
          (masks[k] & masks[k + 1]) == 0 ||
          servedPerSubblock(peer, masks[k], self, masks[k + 1], &undecided))
        continue;
      InFlightDiagnostic diag = self.acquireOperation->emitError()
                                << kAivParticipationMismatchMessage;
      diag.attachNote(peer.acquireOperation->getLoc())
          << "peer phase participates on AIV mask " << masks[k]
          << ", this phase on mask " << masks[k + 1];
      if (Operation *test = undecided ? undecided.getDefiningOp() : nullptr)
        diag.attachNote(test->getLoc())
            << "not planned per vector sub-block: a cube access under this "
               "test of the sub-block id, or this test not decided per "
               "sub-block";
      return false;
    }
    return true;
  }

  /// A UB store of the cube that names no destination sub-block writes the
  /// UB of every vector sub-block its version is handed to: the sub-blocks
  /// of its mask, recorded on the store for its lowering.
  void markStoreDestinations() {
    for (auto [v, version] : llvm::enumerate(plan.versions)) {
      if (version.core != kCubeCore)
        continue;
      for (const BufferAccess *access : version.selections) {
        auto store = dyn_cast<CubeStoreUBOp>(access->op);
        if (!store || store.getDstSubblock() || !access->writes)
          continue;
        uint32_t mask = masks[v];
        if (auto old = store->getAttrOfType<IntegerAttr>(attr::kUbSubblocks))
          mask |= old.getInt();
        store->setAttr(attr::kUbSubblocks,
                       IntegerAttr::get(IntegerType::get(store.getContext(), 32),
                                        mask));
      }
    }
  }

  //===--------------------------------------------------------------------===//
  // Resources
  //===--------------------------------------------------------------------===//

  void createCounters() {
    Block &entry = function->getRegion(0).front();
    OpBuilder builder = OpBuilder::atBlockBegin(&entry);
    for (Value key : plan.resources) {
      auto counter =
          builder.create<SyncResourceOp>(key.getLoc(), builder.getI64Type());
      if (Operation *def = key.getDefiningOp())
        for (llvm::StringRef name : {attr::kResourceGroup, attr::kResourceSlot})
          if (Attribute value = def->getAttr(name))
            counter->setAttr(name, value);
      if (Operation *declaration =
              plan.slotDeclarations->lookup(key).getDefiningOp())
        declaration->setAttr(attr::kBufferIdentityRequired,
                             builder.getUnitAttr());
      counters.push_back(counter.getResult());
    }
  }

  void createMutexes() {
    llvm::SmallDenseSet<uint32_t, 4> pipes[2];
    for (CoreEndpoint endpoint : plan.acquireEndpoints)
      if (endpoint.getCore() <= kCubeCore)
        pipes[endpoint.getCore()].insert(endpoint.getPipe());
    Block &entry = function->getRegion(0).front();
    OpBuilder builder = OpBuilder::atBlockBegin(&entry);
    for (uint32_t core : {kCubeCore, kVectorCore})
      if (pipes[core].size() > 1)
        mutexes[core] = builder.create<SyncMutexResourceOp>(
            function->getLoc(), builder.getI64Type());
  }

  //===--------------------------------------------------------------------===//
  // Endpoints
  //===--------------------------------------------------------------------===//

  /// Whether `v` can be used at the endpoints of a boundary at `anchor`:
  /// before it only when it properly dominates it, after it also when it is
  /// a result of it.
  bool reaches(Value v, Operation *anchor, bool afterAnchor) {
    return (afterAnchor && v.getDefiningOp() == anchor) ||
           plan.dominance.properlyDominates(v, anchor);
  }

  /// The counter of the slot the boundary's Tensor selects, built at the
  /// builder's insertion point unless the version already built one that
  /// reaches it. Sets `slot`; null counter after an error.
  Value buildCounter(OpBuilder &builder, const OwnershipBoundary &boundary,
                     bool acquire, IRMapping &mapping, Value &slot) {
    Operation *anchor = boundary.anchor;
    for (auto [cachedSlot, counter] : selectionCache)
      if (reaches(cachedSlot, anchor, !acquire) &&
          reaches(counter, anchor, !acquire)) {
        slot = cachedSlot;
        return counter;
      }
    Value counter = selectCounter(builder, boundary.tensor, anchor,
                                  /*afterAnchor=*/!acquire, mapping, slot);
    if (counter)
      selectionCache.push_back({slot, counter});
    return counter;
  }

  /// The counter of the slot `tensor` selects, built at the builder's
  /// insertion point for an endpoint before `anchor` (after it, with
  /// `afterAnchor`). Sets `slot`; null counter after an error.
  Value selectCounter(OpBuilder &builder, Value tensor, Operation *anchor,
                      bool afterAnchor, IRMapping &mapping, Value &slot) {
    slot = materializeSlotSelector(plan, builder, tensor, anchor, mapping);
    if (!slot) {
      anchor->emitError() << kUnavailableSlotSelectionMessage;
      return Value();
    }
    Value counter = counters.front();
    for (unsigned k = 1, e = plan.resources.size(); k != e; ++k) {
      Value declaration =
          plan.getSlotDeclarationAt(plan.resources[k], anchor, afterAnchor);
      if (!declaration) {
        anchor->emitError() << kSlotDeclarationDominanceMessage;
        return Value();
      }
      if (declaration.getType() != slot.getType()) {
        anchor->emitError() << kUnavailableSlotSelectionMessage;
        return Value();
      }
      Location loc = anchor->getLoc();
      Value same = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::eq,
                                                 slot, declaration);
      counter =
          builder.create<arith::SelectOp>(loc, same, counters[k], counter);
    }
    return counter;
  }

  /// The counter of vector sub-block 1: `counter` plus 16.
  Value subblockOneCounter(OpBuilder &builder, Location loc, Value counter) {
    Value offset = builder.create<arith::ConstantOp>(
        loc, builder.getI64IntegerAttr(kSubblockOneCounterOffset));
    return builder.create<arith::AddIOp>(loc, counter, offset);
  }

  void buildLock(OpBuilder &builder, Location loc, CoreEndpoint endpoint,
                 Value mutex, bool acquire) {
    auto pipe = orvenum::PipeAttr::get(builder.getContext(),
                                       orvenum::Pipe(endpoint.getPipe()));
    IntegerAttr mode = builder.getI32IntegerAttr(0);
    bool cube = endpoint.getCore() == kCubeCore;
    if (acquire)
      cube ? createOrvcubeGetBufOp(builder, loc, pipe, mutex, mode)
           : createOrvvecGetBufOp(builder, loc, pipe, mutex, mode);
    else
      cube ? createOrvcubeReleaseBufOp(builder, loc, pipe, mutex, mode)
           : createOrvvecReleaseBufOp(builder, loc, pipe, mutex, mode);
  }

  /// Builds the wait (`acquire`) or arrival endpoint(s) of a side of core
  /// `core` whose AIV mask is `mask` at the builder's insertion point, a
  /// wait bracketed by the core's PIPE mutex; returns the primary endpoint.
  Operation *buildEndpoints(OpBuilder &builder, Location loc,
                            CoreEndpoint endpoint, uint32_t core,
                            uint32_t mask, Value counter, bool acquire,
                            llvm::StringRef role, bool drain = false) {
    Value mutex = core <= kCubeCore ? mutexes[core] : Value();
    if (acquire && mutex)
      buildLock(builder, loc, endpoint, mutex, /*acquire=*/true);

    Operation *primary = nullptr;
    CounterEndpointRequest request(builder, loc);
    request.core = endpoint.getCore();
    request.waits = acquire;
    request.pipe = orvenum::PipeAttr::get(builder.getContext(),
                                          orvenum::Pipe(endpoint.getPipe()));
    request.role = role;
    request.aivMask = mask;
    request.slot = &primary;
    request.drain = drain;
    if (request.core != kCubeCore) {
      buildCounterEndpoint(request, counter, /*mirror=*/false);
    } else if (mask == 2) {
      buildCounterEndpoint(request, subblockOneCounter(builder, loc, counter),
                           /*mirror=*/false);
    } else {
      buildCounterEndpoint(request, counter, /*mirror=*/false);
      if (mask == 3)
        buildCounterEndpoint(request, subblockOneCounter(builder, loc, counter),
                             /*mirror=*/true);
    }

    if (acquire && mutex)
      buildLock(builder, loc, endpoint, mutex, /*acquire=*/false);
    return primary;
  }

  /// Starts a guard on `condition` at the builder's insertion point and
  /// moves the builder into it (nothing for an unconditional one); false
  /// after an error diagnostic.
  bool guardOn(OpBuilder &builder, PredicateId condition, Operation *anchor,
               IRMapping &mapping) {
    if (condition == kTruePredicate)
      return true;
    Value value =
        materializePredicateAt(plan, builder, condition, anchor, mapping);
    if (!value) {
      anchor->emitError() << kUnavailableBoundaryMessage;
      return false;
    }
    auto guard = builder.create<scf::IfOp>(anchor->getLoc(), value,
                                           /*withElseRegion=*/false);
    builder.setInsertionPointToStart(&guard.getThenRegion().front());
    return true;
  }

  /// Builds the drains of the plan: the draining side waits, then hands
  /// the Buffer back, before the drain's anchor, on the counter of its slot
  /// (of the slot its Tensor selects there). A drain that serves one vector
  /// sub-block runs on the vector core under a test of the sub-block id,
  /// and on the cube on that sub-block's counter.
  bool buildDrains() {
    for (const HandoffDrain &planned : plan.drains) {
      llvm::SmallVector<HandoffDrain, 2> placed;
      if (planned.endpoint.getCore() != kCubeCore)
        placed.push_back(planned);
      else if (!placeCubeDrain(planned, placed))
        return false;
      for (const HandoffDrain &drain : placed)
        if (!buildDrain(drain))
          return false;
    }
    return true;
  }

  /// The drains that complete `drain`, a cube drain, on the cube: the cube
  /// reads one sub-block id whichever sub-block it serves, so a drain for
  /// sub-block k goes before the outermost test of the sub-block id around
  /// its anchor, on k's counter, under its condition and those of the tests
  /// it leaves with the sub-block terms decided for k (one drain per
  /// sub-block where the two differ). False after an error diagnostic.
  bool placeCubeDrain(const HandoffDrain &drain,
                      llvm::SmallVectorImpl<HandoffDrain> &placed) {
    SubblockQueryMemo memo;
    Operation *outermost = nullptr;
    for (Operation *parent = drain.anchor->getParentOp();
         parent && parent != function; parent = parent->getParentOp())
      if (auto test = dyn_cast<scf::IfOp>(parent);
          test && dependsOnSubblockId(test.getCondition(), 0, memo))
        outermost = parent;
    if (!outermost) {
      placed.push_back(drain);
      return true;
    }
    auto refuse = [&](Operation *at, const llvm::Twine &why) {
      InFlightDiagnostic diag = drain.anchor->emitError()
                                << kUnguardableWaitMessage;
      diag.attachNote(at->getLoc()) << why;
      return false;
    };
    PredicateId condition = drain.condition;
    for (Operation *child = drain.anchor; child != outermost;) {
      Operation *parent = child->getParentOp();
      auto test = dyn_cast<scf::IfOp>(parent);
      if (!test)
        return refuse(outermost,
                      "the cube's drain for one vector sub-block must leave "
                      "this test of the sub-block id, which its loop or "
                      "region lies in");
      PredicateId taken = plan.predicates.conditionOf(test.getCondition());
      if (child->getParentRegion() != &test.getThenRegion())
        taken = plan.predicates.negate(taken);
      condition = plan.predicates.conjoin(condition, taken);
      child = parent;
    }
    KnownConditions known(plan.predicates);
    PredicateId perLane[2] = {kFalsePredicate, kFalsePredicate};
    for (unsigned lane : {0u, 1u})
      if (drain.lanes & (1u << lane))
        perLane[lane] = known.on(condition, lane);
    for (unsigned lane : {0u, 1u}) {
      if (perLane[lane] == kFalsePredicate)
        continue;
      if (!plan.isPredicateAvailableAt(perLane[lane], outermost))
        return refuse(outermost,
                      "the cube's drain for one vector sub-block must leave "
                      "this test of the sub-block id, and its condition "
                      "cannot be rebuilt before it");
      HandoffDrain hoisted = drain;
      hoisted.anchor = outermost;
      hoisted.condition = perLane[lane];
      hoisted.lanes = 1u << lane;
      if (lane == 0 && perLane[1] == perLane[0]) {
        hoisted.lanes = 3;
        placed.push_back(hoisted);
        return true;
      }
      placed.push_back(hoisted);
    }
    return true;
  }

  /// Builds one drain; false after an error diagnostic.
  bool buildDrain(const HandoffDrain &drain) {
    {
      OpBuilder builder(drain.anchor);
      IRMapping mapping;
      if (!guardOn(builder, drain.condition, drain.anchor, mapping))
        return false;
      Location loc = drain.anchor->getLoc();
      uint32_t core = drain.endpoint.getCore();
      if (core != kCubeCore && drain.lanes != 3)
        guardOnSubblock(builder, loc, drain.lanes == 1 ? 0 : 1);
      Value counter;
      if (drain.tensor) {
        Value slot;
        counter = selectCounter(builder, drain.tensor, drain.anchor,
                                /*afterAnchor=*/false, mapping, slot);
        if (!counter)
          return false;
      } else if (drain.slot < counters.size()) {
        counter = counters[drain.slot];
      } else {
        drain.anchor->emitError()
            << "cross-core drain names slot " << drain.slot
            << " of a plan with " << counters.size() << " counters";
        return false;
      }
      buildEndpoints(builder, loc, drain.endpoint, core, drain.lanes, counter,
                     /*acquire=*/true,
                     drain.producing ? kRoleWaitFree : kRoleWaitReady,
                     /*drain=*/true);
      buildEndpoints(builder, loc, drain.endpoint, core, drain.lanes, counter,
                     /*acquire=*/false,
                     drain.producing ? kRoleSignalReady : kRoleSignalFree,
                     /*drain=*/true);
    }
    return true;
  }

  /// Starts a guard `velkir.get_subblock_id == subblock` at the builder's
  /// insertion point and moves the builder into it.
  void guardOnSubblock(OpBuilder &builder, Location loc, int64_t subblock) {
    Value id = builder.create<GetSubBlockIdOp>(loc);
    Value expected = builder.create<arith::ConstantOp>(
        loc, builder.getIntegerAttr(id.getType(), subblock));
    Value same = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::eq,
                                               id, expected);
    auto guard = builder.create<scf::IfOp>(loc, same, /*withElseRegion=*/false);
    builder.setInsertionPointToStart(&guard.getThenRegion().front());
  }

  /// Builds the endpoint(s) of one boundary of version `v`; false after an
  /// error diagnostic.
  bool buildBoundary(unsigned v, const OwnershipBoundary &boundary,
                     bool acquire, llvm::StringRef role,
                     HandoffEndpointRecord &record) {
    Operation *anchor = boundary.anchor;
    Location loc = anchor->getLoc();
    OpBuilder builder(anchor->getContext());
    if (acquire)
      builder.setInsertionPoint(anchor);
    else
      builder.setInsertionPointAfter(anchor);
    IRMapping mapping;
    if (!guardOn(builder, boundary.condition, anchor, mapping))
      return false;

    Value slot;
    Value counter = buildCounter(builder, boundary, acquire, mapping, slot);
    if (!counter)
      return false;

    Operation *primary = buildEndpoints(builder, loc, boundary.endpoint,
                                        plan.versions[v].core, masks[v],
                                        counter, acquire, role);

    record.operation = primary;
    record.endpoint = boundary.endpoint;
    record.facts = collectEnclosingControlFacts(primary);
    record.slot = slot;
    return true;
  }

  bool buildVersion(unsigned v, HandoffRecord &record) {
    const OwnershipVersion &version = plan.versions[v];
    for (const BufferAccess *access : version.selections)
      record.selections.push_back(
          {access->op, access->endpoint(), access->tensor});
    if (v >= plan.versionBoundaries.size())
      return true;
    bool producing = version.core == producer;
    selectionCache.clear();
    const VersionBoundaries &boundaries = plan.versionBoundaries[v];
    for (const OwnershipBoundary &boundary : boundaries.acquire) {
      HandoffEndpointRecord endpoint;
      if (!buildBoundary(v, boundary, /*acquire=*/true,
                         producing ? kRoleWaitFree : kRoleWaitReady, endpoint))
        return false;
      record.acquireEndpoints.push_back(std::move(endpoint));
    }
    for (const OwnershipBoundary &boundary : boundaries.release) {
      HandoffEndpointRecord endpoint;
      if (!buildBoundary(v, boundary, /*acquire=*/false,
                         producing ? kRoleSignalReady : kRoleSignalFree,
                         endpoint))
        return false;
      record.releaseEndpoints.push_back(std::move(endpoint));
    }
    return true;
  }

  //===--------------------------------------------------------------------===//
  // Local completion dependencies
  //===--------------------------------------------------------------------===//

  /// The proof context of the function as it stands now.
  SyncProofContext &currentContext() {
    if (contextStale) {
      initializeSyncProofContext(context, function);
      contextStale = false;
    }
    return context;
  }

  bool proveOrdered(bool acquire, const HandoffEndpointRecord &endpoint,
                    const HandoffSelection &access,
                    llvm::ArrayRef<ControlFact> facts) {
    return proveHandoffReuseCompletion(
        currentContext(), /*accessFirst=*/acquire, endpoint.operation,
        endpoint.endpoint, access.operation, access.endpoint, facts);
  }

  /// The anchor of a dependency pair on the endpoint's side: the end of the
  /// lock scope around it away from the access, or, for a cube wait outside
  /// any scope, its mirror when one follows.
  Operation *endpointPairAnchor(bool acquire,
                                const HandoffEndpointRecord &endpoint) {
    Operation *anchor = currentContext().widenToLockScope(
        endpoint.operation, /*towardsAcquire=*/!acquire);
    if (!acquire || endpoint.endpoint.getCore() != kCubeCore ||
        anchor != endpoint.operation)
      return anchor;
    for (Operation *next = anchor->getNextNode(); next;
         next = next->getNextNode()) {
      if (isMemoryEffectFree(next))
        continue;
      return next->hasAttr(attr::kSyncMirror) ? next : anchor;
    }
    return anchor;
  }

  /// Ties `endpoint` to `access`; false after an error diagnostic.
  bool connect(ControlPredicateAlgebra &algebra, bool acquire,
               const HandoffEndpointRecord &endpoint,
               const HandoffSelection &access) {
    if (access.endpoint == endpoint.endpoint)
      return true;
    PredicateId together =
        algebra.conjoin(algebra.activationPredicateOf(endpoint.operation),
                        algebra.activationPredicateOf(access.operation));
    if (algebra.exhausted()) {
      function->emitError() << kOwnershipNodeLimitMessage;
      return false;
    }
    if (together == kFalsePredicate)
      return true;
    ControlFacts facts(endpoint.facts.begin(), endpoint.facts.end());
    ControlFacts accessFacts = collectEnclosingControlFacts(access.operation);
    facts.append(accessFacts.begin(), accessFacts.end());
    if (proveOrdered(acquire, endpoint, access, facts))
      return true;

    // A ticket on the endpoint's side, over the endpoint's slot.
    if (endpoint.slot) {
      Operation *anchor = endpointPairAnchor(acquire, endpoint);
      buildHandoffDependencyPair(anchor, /*insertBefore=*/!acquire,
                                 endpoint.endpoint, endpoint.slot);
      contextStale = true;
      if (proveOrdered(acquire, endpoint, access, facts))
        return true;
    }

    // A ticket on the access's side, over the slot the access selects.
    if (access.tensor) {
      Operation *anchor =
          currentContext().widenToLockScope(access.operation, acquire);
      OpBuilder builder(anchor);
      IRMapping mapping;
      if (Value slot = materializeSlotSelector(plan, builder, access.tensor,
                                               anchor, mapping)) {
        buildHandoffDependencyPair(anchor, /*insertBefore=*/acquire,
                                   access.endpoint, slot);
        contextStale = true;
        if (proveOrdered(acquire, endpoint, access, facts))
          return true;
      }
    }

    InFlightDiagnostic diag = access.operation->emitError()
                              << kMissingCompletionDependencyMessage;
    diag.attachNote(endpoint.operation->getLoc())
        << (acquire ? "acquire boundary" : "release boundary")
        << " must be connected to this access by an actual resource ticket";
    return false;
  }

  bool connectAccesses(llvm::ArrayRef<HandoffRecord> records) {
    ControlPredicateAlgebra algebra(function);
    for (const HandoffRecord &record : records)
      for (bool acquire : {true, false})
        for (const HandoffEndpointRecord &endpoint :
             acquire ? record.acquireEndpoints : record.releaseEndpoints)
          for (const HandoffSelection &access : record.selections)
            if (!connect(algebra, acquire, endpoint, access))
              return false;
    return true;
  }

  CrossCoreHandoffPlan &plan;
  Operation *function;
  uint32_t producer = kCubeCore;
  /// The working AIV masks, one per version.
  llvm::SmallVector<uint32_t> masks;
  /// One counter per resource key, in the plan's order.
  llvm::SmallVector<Value, 6> counters;
  /// The PIPE mutex of the vector and of the cube core (null: none).
  Value mutexes[2];
  /// (selected slot, counter) pairs built for the current version.
  llvm::SmallVector<std::pair<Value, Value>, 3> selectionCache;
  SyncProofContext context;
  bool contextStale = true;
};

} // namespace

bool mlir::velkir::materializeCrossCoreHandoff(CrossCoreHandoffPlan &plan) {
  return HandoffMaterializer(plan).run();
}
