//===- CounterEndpoints.h - endpoints of cross-core counters ----*- C++ -*-===//
//
// Automatic synchronization expresses every cross-core handoff as one
// logical counter, the result of a `velkir.sync_resource`, used as the
// sync-ID operand of the lowered `sync_intra_wait` / `sync_intra_arrive`
// operations (the endpoints), each tagged with its protocol role
// (`velkir.sync.role`). Before the counters get hardware sync IDs their
// endpoints are checked here: the role fits the operation and the endpoint
// runs in sequential position; a cube endpoint is paired with the mirror
// endpoint of the second vector sub-core exactly when both sub-cores take
// part (`velkir.sync.banks`); every endpoint denotes provable counters whose
// producer side and consumer side each stay on one core. Endpoints without
// a role are manually numbered counters: the IDs they may use are reserved.
// Finally every used counter must have all four roles on two cores, and the
// Buffer its drain must hold is the lock common to its free waits.
//
// Nothing here changes the IR; the sync-ID assignment uses the results.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTS_H

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncProofContext.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstdint>
#include <optional>

namespace mlir {
namespace velkir {

/// The protocol roles, in the order of their values: the producer waits for
/// a free slot and signals ready data; the consumer waits for ready data and
/// signals a free slot.
enum class CounterRole : uint32_t {
  WaitFree = 0,
  SignalReady = 1,
  WaitReady = 2,
  SignalFree = 3,
};

/// The role named `name` exactly; none for any other string.
std::optional<CounterRole> parseCounterRole(llvm::StringRef name);

/// One recorded endpoint of a counter.
struct CounterEndpoint {
  Operation *op = nullptr;
  CounterRole role = CounterRole::WaitFree;
  uint32_t core = 0;
  uint32_t pipe = 0;
};

/// One `velkir.sync_resource` of the function.
struct LogicalCounter {
  Operation *op = nullptr;
  /// The endpoints that may use the counter, in visiting order.
  llvm::SmallVector<CounterEndpoint, 2> endpoints;
  /// Recorded endpoints per role.
  std::array<uint32_t, 4> roleCount = {0, 0, 0, 0};
  /// Set by the first producer-side (consumer-side) endpoint recorded.
  std::optional<CoreEndpoint> producer;
  std::optional<CoreEndpoint> consumer;
  /// The Buffer the drain holds; null for none.
  Value drainBuffer;
};

/// The core and pipe of an endpoint (`orvvec`/`orvcube` `sync_intra_wait`
/// and `sync_intra_arrive`); none for every other operation.
std::optional<CoreEndpoint> getIntraSyncCoreAndPipe(Operation *op);

/// Every `velkir.resource_boundary` of `function`, in post-order.
llvm::SmallVector<ResourceBoundaryOp>
collectResourceBoundaries(Operation *function);

/// Appends one counter per `velkir.sync_resource` of `function`, in
/// post-order, and maps each result to its counter index.
void collectLogicalCounters(Operation *function,
                            llvm::SmallVectorImpl<LogicalCounter> &counters,
                            llvm::DenseMap<Value, unsigned> &indexOf);

/// Appends to `out` (without repetitions) the counters `value` may denote:
/// a counter itself, the counter plus 16, and `arith.select` /
/// `velkir.int_select` of such. Fails when some alternative is none of
/// these. A worklist with a visited set: linear in the values reached.
LogicalResult
resolveLogicalCounters(Value value,
                       const llvm::DenseMap<Value, unsigned> &indexOf,
                       llvm::SmallVectorImpl<unsigned> &out);

/// The endpoint visit of one run over one function. Every error is emitted
/// on the offending endpoint and sets `hasErrors`; the walk goes on.
class CounterEndpointAnalysis {
public:
  explicit CounterEndpointAnalysis(func::FuncOp function);

  /// Checks and records `op` when it is an endpoint.
  void visit(Operation *op);

  /// Visits every operation of the function in post-order.
  void visitFunction();

  /// Checks that every used counter has all four roles on two cores and
  /// finds the Buffer each drain holds, with `context`'s lock model filled.
  void checkProtocols(SyncProofContext &context);

  func::FuncOp function;
  llvm::SmallVector<LogicalCounter> counters;
  llvm::DenseMap<Value, unsigned> indexOf;
  bool hasErrors = false;
  /// Distinct IDs 0 to 15 taken by manually numbered counters, in the order
  /// met.
  llvm::SmallVector<int64_t, 16> reservedSyncIds;
  /// The endpoints carrying a string role, in visiting order.
  llvm::SmallVector<Operation *> roleOps;
  /// The endpoints recorded on at least one counter, in visiting order.
  llvm::SmallVector<Operation *> endpointOps;

private:
  void visitRoleEndpoint(Operation *op, CoreEndpoint cp, StringAttr role);
  void visitManualEndpoint(Operation *op);
  void fail(Operation *op, llvm::StringRef message);
};

/// Fills the lock model of `context` (a fresh context) for `function`. When
/// the brackets are malformed the model is built once more with reporting
/// on, so that its own diagnostics say why, and false is returned.
bool buildCounterLockModel(SyncProofContext &context, Operation *function);

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COUNTERENDPOINTS_H
