//===- CrossCoreQueries.h - counter and resource queries --------*- C++ -*-===//
//
// The cross-core checks compare the SSA values that name counters and
// Buffer resources: whether two endpoints hold the same counter, which
// counter a select chain picks for the Tensor an access goes through,
// whether a counter expression may be a given counter, whether two operands
// denote one resource, and whether one operation completes before another
// on possibly different PIPEs.
//
// Every query takes the `CrossCoreSyncModel` for its proof state and
// answers conservatively (not proved, no counter) instead of failing;
// recursions are bounded (64 levels for structural comparisons and
// resources, 65 for counter resolution).
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREQUERIES_H
#define TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREQUERIES_H

#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

namespace mlir {
namespace velkir {

/// Whether `a` and `b` provably name the same counter: the resource
/// equality proof, else a structural comparison of `arith` definitions.
bool proveSameCounter(CrossCoreSyncModel &model, Value a, Value b);

/// Whether no entry of `values` is `proveSameCounter` with `value`.
bool lacksSameCounter(CrossCoreSyncModel &model, llvm::ArrayRef<Value> values,
                      Value value);

/// The counters of `resourceCounters` without repeats: a counter is listed
/// when no counter listed before it is `proveSameCounter` with it.
llvm::SmallVector<Value, 4>
collectDistinctCounters(CrossCoreSyncModel &model,
                        const llvm::MapVector<Value, Value> &resourceCounters);

/// The identity a Buffer value is locked by: the identity operand of a
/// `velkir.make_buf`, the one `velkir.buffer_resource` over the value, else
/// the value itself.
Value getResourceHandle(Value value);

/// Whether the resource value `resource` and the selector value `selector`
/// provably denote the same Buffer resource.
bool proveSameResource(CrossCoreSyncModel &model, Value resource,
                       Value selector, unsigned depth);

/// The counter the expression `counter` selects for an access to `tensor`
/// of `resource`, or null.
Value resolveCounterForTensor(CrossCoreSyncModel &model, Value counter,
                              Value tensor, Value resource, unsigned depth);

/// The counter phase `index` holds for `access`: the one a retained phase
/// recorded for the access's resource (null when it recorded none), else
/// the counter its endpoint selects for the access's Tensor (possibly null).
Value resolvePhaseCounterForAccess(CrossCoreSyncModel &model, uint32_t index,
                                   const BufferAccess &access);

/// Whether the expression `counter` can be the counter `candidate`.
bool mayCounterBe(CrossCoreSyncModel &model, Value counter, Value candidate);

/// Whether the endpoint's counter may be one of the counters of `counters`.
template <typename Map>
bool anyCounterMayBe(const Map &counters, CrossCoreSyncModel &model,
                     const SyncEndpoint &endpoint) {
  for (const auto &entry : counters)
    if (entry.second && mayCounterBe(model, endpoint.counter, entry.second))
      return true;
  return false;
}

/// Whether `a`, issued on `aQueue`, completes before `b` starts on
/// `bQueue`: program order on one queue, else the reuse-cut completion
/// proof under the branch facts of both operations.
bool provesCompletesBefore(CrossCoreSyncModel &model, Operation *a,
                           CoreEndpoint aQueue, Operation *b,
                           CoreEndpoint bQueue);

/// Whether the resource root of `value` may vary inside `op`: a block
/// argument of a region at or below `op`, or a result of an operation
/// inside it that has regions or effects or varying operands; false for a
/// Buffer resource root and for a root defined outside `op`. Asked in the
/// Tensor mode when `value` is a Tensor, and remembered per (value, op,
/// mode) while the state's variance memo is on.
bool isRootVaryingInsideMemo(SyncProofState &state, Value value, Operation *op);

/// Whether `second` is `first` plus 16: both split into constant totals and
/// terms, the totals differ by 16 and the terms pair up with
/// `proveSameCounter`.
bool isSecondAivCounterPair(CrossCoreSyncModel &model, Value first,
                            Value second);

/// Whether the endpoint `op` (decoded as `endpoint`) is the second-AIV copy
/// of the endpoint just before it.
bool isSecondAivTwin(CrossCoreSyncModel &model, Operation *op,
                     const SyncEndpoint &endpoint);

/// Two marks per ownership version of an analysis (the retained-read check
/// stores the matched ready wait and free arrival of each version).
struct VersionMarkTable {
  const OwnershipBoundaryAnalysis &analysis;
  /// Indexed by version; a missing entry has no marks.
  llvm::ArrayRef<std::pair<Operation *, Operation *>> marks;
};

/// The nearest mark from version `start` (its own mark included): the first
/// marks through the versions it continues (`first` set) or the second marks
/// through those that continue it; depth first, neighbours in list order.
/// Null when no reachable version is marked.
Operation *findNearestMarkedNode(const VersionMarkTable &table, unsigned start,
                                 bool first);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_CROSSCOREQUERIES_H
