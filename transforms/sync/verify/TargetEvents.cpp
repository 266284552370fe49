//===- TargetEvents.cpp - events and markers of lowered kernels ----------===//
//
// Event collection walks a function in pre-order and asks the effect model
// about every operation; synchronization instructions are recognised by
// kind. The control path of an event leaves out what constants decide (loops
// of one iteration, the taken branch of a constant condition) and the vector
// function regions; an operation that provably never runs is no event.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/TargetEvents.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvsimt/OrvSimtOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Event collection
//===----------------------------------------------------------------------===//

/// The core of a synchronization instruction, or none when `op` is not one.
/// Notify/wait pairs order accesses as much as barriers do, so they are
/// events too: a late pass that dropped or moved one would otherwise go
/// unnoticed.
static std::optional<uint32_t> getSynchronizationCore(Operation *op) {
  if (isa<orvcube::GetBufOp, orvcube::ReleaseBufOp, orvcube::SyncPipeOp,
          orvcube::SyncAllOp, orvcube::SyncIntraWaitOp,
          orvcube::SyncIntraArriveOp, orvcube::SyncBlockWaitOp,
          orvcube::SyncBlockArriveOp, orvcube::CubeSyncNotifyOp,
          orvcube::CubeSyncWaitOp>(op))
    return kCubeCore;
  if (isa<orvvec::GetBufOp, orvvec::ReleaseBufOp, orvvec::SyncPipeOp,
          orvvec::SyncAllOp, orvvec::SyncIntraWaitOp, orvvec::SyncIntraArriveOp,
          orvvec::SyncBlockWaitOp, orvvec::SyncBlockArriveOp, orvvec::MemBarOp,
          orvvec::SyncNotifyOp, orvvec::SyncWaitOp>(op))
    return kVectorCore;
  return std::nullopt;
}

/// The control path of `op`, innermost first; none when `op` provably never
/// runs (a branch not taken on a constant condition, a loop of no
/// iteration).
static std::optional<SmallVector<TargetPathStep, 3>>
computeControlPath(Operation *op) {
  SmallVector<TargetPathStep, 3> path;
  for (Operation *current = op;;) {
    Region *region = current->getParentRegion();
    Operation *parent = region ? region->getParentOp() : nullptr;
    if (!parent || isa<func::FuncOp>(parent))
      return path;
    uint32_t index = region->getRegionNumber();
    current = parent;
    if (isa<orvvec::VfOp, orvsimt::VfOp>(parent))
      continue;
    if (auto ifOp = dyn_cast<scf::IfOp>(parent)) {
      if (std::optional<int64_t> condition =
              getConstantIntThroughCasts(ifOp.getCondition())) {
        bool taken = *condition != 0 ? index == 0 : index == 1;
        if (!taken)
          return std::nullopt;
        continue;
      }
    } else if (auto forOp = dyn_cast<scf::ForOp>(parent)) {
      std::optional<int64_t> trips = getConstantTripCount(forOp);
      if (trips && *trips == 0)
        return std::nullopt;
      if (trips && *trips == 1)
        continue;
    }
    path.push_back({parent, index});
  }
}

void mlir::velkir::recordTargetSyncEvent(Operation *op,
                                         TargetSyncEventList &events,
                                         bool &anyFailed) {
  FailureOr<std::optional<TargetInstructionEffects>> effects =
      getTargetInstructionEffects(op);
  if (failed(effects)) {
    anyFailed = true;
    return;
  }
  uint32_t core;
  if (*effects) {
    core = (*effects)->core;
  } else if (std::optional<uint32_t> syncCore = getSynchronizationCore(op)) {
    core = *syncCore;
  } else {
    return;
  }
  std::optional<SmallVector<TargetPathStep, 3>> path = computeControlPath(op);
  if (!path)
    return;
  events.push_back({op, core, std::move(*effects), std::move(*path)});
}

FailureOr<TargetSyncEventList>
mlir::velkir::collectTargetSyncEvents(func::FuncOp function) {
  TargetSyncEventList events;
  bool anyFailed = false;
  function->walk<WalkOrder::PreOrder>(
      [&](Operation *op) { recordTargetSyncEvent(op, events, anyFailed); });
  if (anyFailed)
    return failure();
  return events;
}

std::optional<int64_t> mlir::velkir::getConstantTripCount(scf::ForOp loop) {
  std::optional<int64_t> lower =
      getConstantIntThroughCasts(loop.getLowerBound());
  std::optional<int64_t> upper =
      getConstantIntThroughCasts(loop.getUpperBound());
  std::optional<int64_t> step = getConstantIntThroughCasts(loop.getStep());
  if (!lower || !upper || !step || *step <= 0)
    return std::nullopt;
  // The distance needs 65 bits; the rounded-up quotient may not fit 64.
  __int128 distance = static_cast<__int128>(*upper) - *lower;
  if (distance <= 0)
    return 0;
  __int128 trips = (distance + *step - 1) / *step;
  if (trips > INT64_MAX)
    return std::nullopt;
  return static_cast<int64_t>(trips);
}

//===----------------------------------------------------------------------===//
// Markers
//===----------------------------------------------------------------------===//

void mlir::velkir::stampMarkerId(Operation *op, StringRef name,
                                 uint32_t &counter) {
  ++counter;
  op->setAttr(name, IntegerAttr::get(IntegerType::get(op->getContext(), 64),
                                     static_cast<int64_t>(counter)));
}

void mlir::velkir::stampTargetMarkers(
    func::FuncOp function, uint32_t &counter,
    const llvm::DenseSet<Operation *> &eventOps) {
  function->walk<WalkOrder::PostOrder>([&](Operation *op) {
    removeTargetMarkers(op);
    if (isa<memref::AllocOp, memref::AllocaOp, AllocArrayOp>(op)) {
      stampMarkerId(op, attr::kBufferTargetStorage, counter);
      return;
    }
    if (op->getNumResults() != 0 && op->getNumRegions() == 0 &&
        !isMemoryEffectFree(op) && !eventOps.contains(op))
      stampMarkerId(op, attr::kBufferTargetObservation, counter);
  });
}

void mlir::velkir::removeTargetMarkers(Operation *op) {
  // `removeAttr` clears an inherent attribute of that name when the
  // operation's properties define one, and the discardable entry otherwise.
  op->removeAttr(attr::kBufferTargetEvent);
  op->removeAttr(attr::kBufferTargetStorage);
  op->removeAttr(attr::kBufferTargetObservation);
}

void mlir::velkir::stripTargetMarkers(Operation *op) {
  op->walk<WalkOrder::PostOrder>(
      [](Operation *nested) { removeTargetMarkers(nested); });
}
