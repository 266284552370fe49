//===- SyncEventIndex.cpp - event numbers and loop ordinals --------------===//

#include "transforms/sync/verify/SyncEventIndex.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "transforms/sync/proofs/ScopeQueries.h"

#include "mlir/Dialect/SCF/IR/SCF.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Both dialects' operations offer the same accessors, so one template serves them; the caller
// supplies `core`, which alone keeps a vector and a cube event with equal pipes and identifier
// apart.
template <typename EventOp>
SyncEventKey makeKey(EventOp op, uint32_t core) {
  return SyncEventKey{core, op.getSrcPipe(), op.getDstPipe(),
                      op.getEventId()};
}

} // namespace

void mlir::velkir::recordSyncEvent(SyncEventKeyTable &keys, Operation *op,
                                   const SyncEventKey &key, bool isNotify,
                                   SyncEventMap &notifyEventOf,
                                   SyncEventMap &waitEventOf) {
  // Taken before the insertion, so the first key gets 0 and the second 1; for a known key
  // `try_emplace` keeps the stored number and `next` goes unused.
  uint32_t next = keys.size();
  uint32_t number = keys.try_emplace(key, next).first->second;
  (isNotify ? notifyEventOf : waitEventOf)[op] = number;
}

// `keys` is not cleared here, so a later call with the same table continues its numbering and
// equal events share a number across roots.
void mlir::velkir::indexSyncEvents(Operation *root, SyncEventKeyTable &keys,
                                   SyncEventMap &notifyEventOf,
                                   SyncEventMap &waitEventOf) {
  root->walk([&](Operation *op) {
    auto record = [&](const SyncEventKey &key, bool isNotify) {
      recordSyncEvent(keys, op, key, isNotify, notifyEventOf, waitEventOf);
    };
    if (auto notify = dyn_cast<orvvec::SyncNotifyOp>(op))
      record(makeKey(notify, kVectorCore), /*isNotify=*/true);
    else if (auto wait = dyn_cast<orvvec::SyncWaitOp>(op))
      record(makeKey(wait, kVectorCore), /*isNotify=*/false);
    else if (auto notify = dyn_cast<orvcube::CubeSyncNotifyOp>(op))
      record(makeKey(notify, kCubeCore), /*isNotify=*/true);
    else if (auto wait = dyn_cast<orvcube::CubeSyncWaitOp>(op))
      record(makeKey(wait, kCubeCore), /*isNotify=*/false);
  });
}

void mlir::velkir::numberLoops(Operation *root, LoopOrderMap &loopOrder) {
  root->walk([&](Operation *op) {
    if (isa<scf::ForOp, scf::WhileOp>(op)) {
      // With an empty map, an inner loop gets 0 and the loop around it 1. Numbering a loop twice
      // would not grow the map, so the next loop would repeat its ordinal.
      uint32_t ordinal = loopOrder.size();
      loopOrder[op] = ordinal;
    }
  });
}

// `exitLoop` sorts loop lists with this, so it must stay strict: a loop never precedes itself.
bool mlir::velkir::isLoopNumberedBefore(const LoopOrderMap &loopOrder,
                                        Operation *first, Operation *second) {
  auto secondIt = loopOrder.find(second);
  if (secondIt == loopOrder.end())
    return false;
  return loopOrder.lookup(first) < secondIt->second;
}
