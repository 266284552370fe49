//===- CompletionOrder.h - completion successor graph -----------*- C++ -*-===//
//
// The ordering proof of Buffer accesses follows every execution path from
// an access to the later operations of the function. `buildSuccessorGraph`
// builds the graph it walks: for each operation of the function body, the
// operations that can execute next, with `scf.if`, `scf.for`, `scf.while`
// and `scf.index_switch` unfolded into branches, loop entries, back edges
// and exits. A region-holding operation the graph cannot model (any other
// than those and `velkir.vf`, whose body is never entered) clears
// `straightLineUsable`, which switches the path proof off.
//
// `proveGroupOrderedByPipes` walks that graph forward from each access of
// one resource and proves that every later conflicting access is issued
// only after the hardware has been told to finish the first one: by a pipe
// barrier, by a Buffer lock released after the access and acquired before
// the later one, or by an event notified after the access and waited for
// before the later one. It is a must-analysis: a fact holds at an
// operation only when it holds on every path reaching it.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONORDER_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONORDER_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/SyncEventIndex.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace velkir {

class LaunchBoundsTable;

/// The successor graph of one function body.
struct CompletionGraph {
  explicit CompletionGraph(const LaunchBoundsTable *launchBounds = nullptr)
      : launchBounds(launchBounds) {}

  /// The launch table trip counts are computed with (null: no bounds).
  const LaunchBoundsTable *launchBounds;
  /// The operations that can execute next after each reached operation, in
  /// the order the construction produced the edges (an edge may repeat).
  /// Operations never reached (the body of a loop that never runs) have no
  /// entry; `func.return` has an entry without successors.
  llvm::DenseMap<Operation *, llvm::SmallVector<Operation *, 2>> successors;
  /// Whether the graph models every region of the body.
  bool straightLineUsable = true;
};

/// Adds the edges of every operation of `block`; `next` executes after the
/// block's last operation (null when nothing follows).
void buildSuccessorGraph(CompletionGraph &graph, Block &block,
                         Operation *next);

/// The number of state merges after which `proveGroupOrderedByPipes` gives
/// up (answering "not proved").
inline constexpr unsigned kOrderProofMergeBudget = 4194304;

/// What the ordering proof reads about one function: its own lock model,
/// the successor graph of its body, the lock numbers and the event index.
struct CompletionContext {
  explicit CompletionContext(const LaunchBoundsTable *launchBounds = nullptr)
      : lockModel(launchBounds), graph(launchBounds) {}

  /// The function's lock brackets, verified silently.
  BufferLockScopeModel lockModel;
  /// The successor graph of the function's single body block; its
  /// `straightLineUsable` is the proof's switch.
  CompletionGraph graph;
  /// The lock number of each acquire and release of an unguarded, released
  /// lock scope over a Buffer or mutex resource or an integer constant;
  /// scopes over provably equal resources share a number.
  llvm::DenseMap<Operation *, uint32_t> lockOfAcquire;
  llvm::DenseMap<Operation *, uint32_t> lockOfRelease;
  uint32_t lockCount = 0;
  /// The event numbers of the function's notifies and waits.
  SyncEventMap notifyEventOf;
  SyncEventMap waitEventOf;
};

/// Fills `completion` for `function`: verifies its lock brackets into the
/// context's own model (an invalid model switches the proof off), builds
/// the successor graph when the body is one block (else switches the proof
/// off), numbers the locks, comparing resources with
/// `proveResourceAccessEquality` on `proofContext`, and indexes the events.
void prepareCompletionContext(CompletionContext &completion,
                              SyncProofContext &proofContext,
                              Operation *function);

/// Whether every access of `group` (accesses of one resource, each naming
/// exactly that resource) is ordered before every later conflicting access
/// of the group along every path of the successor graph. False when the
/// proof is switched off, when an access's Tensor does not denote exactly
/// its resource, and after `kOrderProofMergeBudget` state merges.
bool proveGroupOrderedByPipes(const CompletionContext &completion,
                              llvm::ArrayRef<BufferAccess> group);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONORDER_H
