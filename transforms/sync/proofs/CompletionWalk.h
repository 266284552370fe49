//===- CompletionWalk.h - follow an access's pipe work to completion -*- C++ -*-===//
//
// Before a Buffer is reused behind a reuse cut, the work an access put on
// its hardware pipe must have completed. The completion walk goes forward
// from the access in program order, through structured control flow, and
// watches for two kinds of evidence: a barrier on the core of a pending
// pipe, and a chain of Buffer lock handoffs (a release on one pipe followed
// by an acquire of the same resource identity on another pipe) that makes
// further pipes wait for the access. The reuse-cut proofs
// (ReuseCutCompletion.h) build the query, drive the walk outward from the
// access and meet the states of joining paths.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONWALK_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONWALK_H

#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"


namespace mlir {
namespace velkir {

/// What the walk has learnt on one path.
struct CompletionState {
  /// Queues whose barrier completes the proof; starts with the access's own.
  llvm::SmallVector<CoreEndpoint, 6> pendingPipes;
  /// Completion is proven; the walk stops.
  bool completed = false;
  /// The walk has passed the latest release of the access's lock scopes;
  /// only after it do acquisitions of the cut's identities count.
  bool latestReleasePassed = false;
  /// Identities released on a handoff pipe.
  llvm::SmallVector<Value, 6> handoffReleases;
  /// Queues that acquired a resource released after the access.
  llvm::SmallVector<CoreEndpoint, 6> handoffPipes;
  /// Identities released without a guard on the access's own queue (local
  /// queries only).
  llvm::SmallVector<Value, 6> ownReleases;
};

/// The question of one completion proof.
struct CompletionQuery {
  /// The queue of the operation that reuses the resource.
  CoreEndpoint destination;
  /// The destination runs on the access's core and only same-core ordering
  /// may be used.
  bool localQuery = false;
  /// Handed to the walk's access-equality proofs.
  IterationFacts iterationFacts;
};

struct CompletionWalkQuery;

/// The walk's signature: the operations of `from`'s block from `from` up to
/// (excluding) `to`, or to the end of the block.
using CompletionWalkFn = llvm::function_ref<CompletionState(
    CompletionWalkQuery &, Operation *, Operation *, CompletionState)>;

/// Everything the walks of one proof share.
struct CompletionWalkQuery {
  CompletionWalkQuery(SyncProofContext &context, const CompletionQuery &query)
      : context(context), query(query) {}

  SyncProofContext &context;
  const CompletionQuery &query;
  /// The latest release of the access's lock scopes, or null.
  Operation *latestRelease = nullptr;
  /// The identities of the access's lock scopes (the cut's identities).
  llvm::ArrayRef<Value> cutIdentities;
  /// The shared-facts flag of the identity comparisons: owned by the
  /// caller, which may clear it between walks; read at each use.
  const bool *sharedFacts = nullptr;
  /// The control facts of the identity comparisons.
  llvm::ArrayRef<ControlFact> facts;
  /// The access's own queue.
  CoreEndpoint accessEndpoint;
  /// The walk, called for nested blocks.
  CompletionWalkFn walk;
  /// The loop whose re-entry is the cut, or null.
  scf::ForOp reentryLoop;

  /// Whether some value of `values` is the resource `target` under the
  /// query's access-equality parameters (`findEqualResourceAccess`). Every
  /// (value, target, shared flag) comparison is made once per query.
  bool containsEqualResource(llvm::ArrayRef<Value> values, Value target);

private:
  AccessComparisonMemo comparisons;
};

/// The pipe of a barrier of the core `core` (`orvcube` for the cube core,
/// `orvvec` otherwise): `all` for its `sync_all`, the pipe of its
/// `sync_pipe`; none for any other operation.
std::optional<uint32_t> getBarrierPipe(Operation *op, uint32_t core);

/// Whether `op` forces completion of the earlier work of `endpoint`'s pipe:
/// a `sync_all` of the endpoint's core (`orvcube` for the cube core,
/// `orvvec` otherwise), or a `sync_pipe` of that core whose pipe is all or
/// the endpoint's pipe.
bool completesPipe(Operation *op, CoreEndpoint endpoint);

/// The state that holds on both of two joining paths: a completed side
/// contributes nothing; otherwise each list keeps `a`'s entries that `b`
/// holds too, in `a`'s order.
CompletionState meetCompletionStates(const CompletionState &a,
                                     const CompletionState &b);

/// Walks the operations of `from`'s block from `from` up to (excluding)
/// `to`, or to the end of the block, and returns the final state.
CompletionState walkCompletion(CompletionWalkQuery &query, Operation *from,
                               Operation *to, CompletionState state);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COMPLETIONWALK_H
