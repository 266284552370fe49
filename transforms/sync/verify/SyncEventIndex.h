//===- SyncEventIndex.h - event numbers and loop ordinals -------*- C++ -*-===//
//
// Two indexes the coverage proofs consult while they walk a function. Every
// `sync_notify` and `sync_wait` of the vector and cube dialects gets a dense
// event number: operations with the same core kind, source pipe,
// destination pipe and event identifier share it, so a wait is matched with
// the notifies that can satisfy it by comparing two integers. Every
// `scf.for` and `scf.while` gets an ordinal in post-order (an inner loop
// before the loop around it, an earlier sibling before a later one).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_SYNCEVENTINDEX_H
#define TOLVERNDSL_TRANSFORMS_SYNC_SYNCEVENTINDEX_H

#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseMapInfo.h"

#include <cstdint>

namespace mlir {
namespace velkir {

/// The identity of an event: core kind (0 `orvvec`, 1 `orvcube`) and the
/// "src_pipe", "dst_pipe" and "event_id" attributes.
struct SyncEventKey {
  uint32_t core = 0;
  uint32_t srcPipe = 0;
  uint32_t dstPipe = 0;
  uint32_t eventId = 0;

  bool operator==(const SyncEventKey &other) const {
    return core == other.core && srcPipe == other.srcPipe &&
           dstPipe == other.dstPipe && eventId == other.eventId;
  }
};

} // namespace velkir
} // namespace mlir

namespace llvm {
/// The reserved keys use core kinds no operation has (only 0 and 1 occur),
/// so no attribute value the IR spells can collide with them.
template <> struct DenseMapInfo<mlir::velkir::SyncEventKey> {
  static mlir::velkir::SyncEventKey getEmptyKey() { return {2, 0, 0, 0}; }
  static mlir::velkir::SyncEventKey getTombstoneKey() { return {3, 0, 0, 0}; }
  static unsigned getHashValue(const mlir::velkir::SyncEventKey &key) {
    return llvm::hash_combine(key.core, key.srcPipe, key.dstPipe,
                              key.eventId);
  }
  static bool isEqual(const mlir::velkir::SyncEventKey &lhs,
                      const mlir::velkir::SyncEventKey &rhs) {
    return lhs == rhs;
  }
};
} // namespace llvm

namespace mlir {
namespace velkir {

using SyncEventKeyTable = llvm::DenseMap<SyncEventKey, uint32_t>;
using SyncEventMap = llvm::DenseMap<Operation *, uint32_t>;
using LoopOrderMap = llvm::DenseMap<Operation *, uint32_t>;

/// Numbers every event operation nested in `root` (and `root` itself) in
/// post-order into `notifyEventOf` and `waitEventOf`.
void indexSyncEvents(Operation *root, SyncEventKeyTable &keys,
                     SyncEventMap &notifyEventOf, SyncEventMap &waitEventOf);

/// Gives `op` the number of `key` (a new key takes the next number) in
/// `notifyEventOf` when `isNotify`, else in `waitEventOf`.
void recordSyncEvent(SyncEventKeyTable &keys, Operation *op,
                     const SyncEventKey &key, bool isNotify,
                     SyncEventMap &notifyEventOf, SyncEventMap &waitEventOf);

/// Gives every `scf.for` and `scf.while` nested in `root` its post-order
/// ordinal in `loopOrder`.
void numberLoops(Operation *root, LoopOrderMap &loopOrder);

/// Whether `second` is numbered and the ordinal of `first` (0 when it has
/// none) is smaller than that of `second`.
bool isLoopNumberedBefore(const LoopOrderMap &loopOrder, Operation *first,
                          Operation *second);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_SYNCEVENTINDEX_H
