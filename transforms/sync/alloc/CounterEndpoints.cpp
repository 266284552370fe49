//===- CounterEndpoints.cpp - endpoints of logical cross-core counters ----===//

#include "transforms/sync/alloc/CounterEndpoints.h"

#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/crosscore/CounterWaitOrder.h"
#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/HandoffBuilders.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/LockScopes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kInvalidRoleMessage =
    "invalid cross-core endpoint role or unsupported control flow";
constexpr llvm::StringLiteral kMirrorMismatchMessage =
    "counter mirror must match its primary CUBE endpoint";
constexpr llvm::StringLiteral kUnexpectedMirrorMessage =
    "single-AIV counter endpoint must not carry a second-AIV mirror";
constexpr llvm::StringLiteral kMissingMirrorMessage =
    "CUBE counter endpoint is missing its paired AIV mirror";
constexpr llvm::StringLiteral kNoCounterMessage =
    "counter endpoint has no provable logical resource";
constexpr llvm::StringLiteral kSideCoreMessage =
    "counter endpoints disagree on their producer or consumer core";
constexpr llvm::StringLiteral kMissingRoleMessage =
    "logical counter endpoint is missing its protocol role";
constexpr llvm::StringLiteral kUnknownManualMessage =
    "cannot reserve an unknown manual cross-core counter alongside automatic "
    "counters";
constexpr llvm::StringLiteral kIncompleteProtocolMessage =
    "counter requires wait_free, signal_ready, wait_ready and signal_free "
    "endpoints across cores";

/// Manually numbered sync IDs lie in 0 to this value (both sub-cores).
constexpr int64_t kMaxManualSyncId = 31;
/// The hardware sync IDs are these values modulo 16.
constexpr int64_t kSyncIdMask = 15;

bool isWaitRole(CounterRole role) {
  return role == CounterRole::WaitFree || role == CounterRole::WaitReady;
}

// The four roles split in two ways: the producer waits for free and signals ready, the consumer
// waits for ready and signals free. `visitRoleEndpoint` uses this test to pick the side of the
// counter an endpoint belongs to.
bool isProducerRole(CounterRole role) {
  return role == CounterRole::WaitFree || role == CounterRole::SignalReady;
}

/// The nearest operation before (`forward` false) or after `op` in its
/// block that has memory effects; null when the block ends first.
Operation *findEffectfulNeighbour(Operation *op, bool forward) {
  // The search stays in the block of `op`. Effect-free operations, such as the `arith.addi` that
  // computes a mirror's sync ID, may stand between a primary and its mirror without separating
  // them.
  for (Operation *other = forward ? op->getNextNode() : op->getPrevNode();
       other; other = forward ? other->getNextNode() : other->getPrevNode())
    if (!isMemoryEffectFree(other))
      return other;
  return nullptr;
}

/// Whether `op`'s integer attribute `velkir.sync.banks` names one vector
/// sub-core (1 or 2); absent, another kind or another value means both.
bool namesSingleAiv(Operation *op) {
  auto banks = dyn_cast_or_null<IntegerAttr>(op->getAttr(attr::kSyncBanks));
  // The width is tested first because `getSExtValue` requires a value that fits in 64 bits.
  if (!banks || banks.getValue().getSignificantBits() > 64)
    return false;
  int64_t value = banks.getValue().getSExtValue();
  return value == 1 || value == 2;
}

/// Whether the mirror endpoint `op` (on core and pipe `cp`, role `role`)
/// copies its primary cube endpoint: its sync ID is `arith.addi` of the
/// primary's sync ID and a constant 16, and the nearest effectful
/// operation before it is that primary.
bool isMatchingMirror(Operation *op, CoreEndpoint cp, StringAttr role) {
  if (cp.getCore() != kCubeCore)
    return false;
  // The constant is accepted only as the right operand: `addi(id, 16)` matches, `addi(16, id)`
  // does not.
  auto add = op->getOperand(0).getDefiningOp<arith::AddIOp>();
  APInt offset;
  if (!add || !matchPattern(add.getRhs(), m_ConstantInt(&offset)) ||
      offset.getSignificantBits() > 64 ||
      offset.getSExtValue() != kSecondAivCounterOffset)
    return false;
  Operation *primary = findEffectfulNeighbour(op, /*forward=*/false);
  // The neighbour must not be a mirror itself, so a second mirror after the first one is refused.
  if (!primary || primary->getName() != op->getName() ||
      primary->getAttr(attr::kSyncMirror))
    return false;
  auto primaryRole =
      dyn_cast_or_null<StringAttr>(primary->getAttr(attr::kSyncRole));
  std::optional<CoreEndpoint> primaryCp = getIntraSyncCoreAndPipe(primary);
  // The sync IDs are compared as SSA values. Two separate computations of the same number do not
  // match.
  return primaryRole && primaryRole.getValue() == role.getValue() &&
         primary->getOperand(0) == add.getLhs() && primaryCp &&
         primaryCp->getPipe() == cp.getPipe();
}

} // namespace

std::optional<CounterRole> mlir::velkir::parseCounterRole(StringRef name) {
  if (name == kRoleWaitFree)
    return CounterRole::WaitFree;
  if (name == kRoleSignalReady)
    return CounterRole::SignalReady;
  if (name == kRoleWaitReady)
    return CounterRole::WaitReady;
  if (name == kRoleSignalFree)
    return CounterRole::SignalFree;
  return std::nullopt;
}

std::optional<CoreEndpoint>
mlir::velkir::getIntraSyncCoreAndPipe(Operation *op) {
  if (std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op))
    return endpoint->queue();
  return std::nullopt;
}

llvm::SmallVector<ResourceBoundaryOp>
mlir::velkir::collectResourceBoundaries(Operation *function) {
  llvm::SmallVector<ResourceBoundaryOp> boundaries;
  function->walk<WalkOrder::PostOrder>(
      [&](ResourceBoundaryOp boundary) { boundaries.push_back(boundary); });
  return boundaries;
}

void mlir::velkir::collectLogicalCounters(
    Operation *function, llvm::SmallVectorImpl<LogicalCounter> &counters,
    llvm::DenseMap<Value, unsigned> &indexOf) {
  function->walk<WalkOrder::PostOrder>([&](SyncResourceOp resource) {
    // The index is taken before the push, so it is the position the new counter gets in
    // `counters`. The two containers must keep growing together for later lookups to hold.
    indexOf[resource.getResult()] = counters.size();
    LogicalCounter counter;
    counter.op = resource;
    counters.push_back(std::move(counter));
  });
}

// On success `out` holds each reachable counter once, in the order first met. On failure it may
// already hold some of them, so callers must not use it then.
LogicalResult mlir::velkir::resolveLogicalCounters(
    Value value, const llvm::DenseMap<Value, unsigned> &indexOf,
    llvm::SmallVectorImpl<unsigned> &out) {
  // Depth first, alternatives in operand order, as the nesting of the
  // selections reads.
  llvm::SmallVector<Value, 8> stack = {value};
  // Selections can share operands, and the set keeps a shared value from being expanded again.
  llvm::DenseSet<Value> visited;
  while (!stack.empty()) {
    Value current = stack.pop_back_val();
    if (!current || !visited.insert(current).second)
      continue;
    // The offset is stripped so that the ID for the second sub-core resolves to the same counter
    // as the plain ID.
    auto [stripped, hadOffset] = stripSecondAivOffset(current);
    if (hadOffset) {
      stack.push_back(stripped);
      continue;
    }
    auto found = indexOf.find(current);
    if (found != indexOf.end()) {
      if (!llvm::is_contained(out, found->second))
        out.push_back(found->second);
      continue;
    }
    if (auto select = current.getDefiningOp<arith::SelectOp>()) {
      // The stack pops the last entry first, so the false value is pushed before the true one to
      // visit the true one first. The reversed candidates below serve the same end.
      stack.push_back(select.getFalseValue());
      stack.push_back(select.getTrueValue());
      continue;
    }
    if (auto select = current.getDefiningOp<IntSelectOp>()) {
      for (Value candidate : llvm::reverse(select.getCandidates()))
        stack.push_back(candidate);
      continue;
    }
    // A single origin that is neither a counter nor a selection fails the whole value, even when
    // its other alternatives are known.
    return failure();
  }
  return success();
}

//===----------------------------------------------------------------------===//
// The endpoint visit
//===----------------------------------------------------------------------===//

CounterEndpointAnalysis::CounterEndpointAnalysis(func::FuncOp function)
    : function(function) {
  // The counters are collected up front because the visit resolves sync IDs through `indexOf`. A
  // counter created after construction would not be found.
  collectLogicalCounters(function, counters, indexOf);
}

void CounterEndpointAnalysis::fail(Operation *op, StringRef message) {
  op->emitError(message);
  // The error is only recorded and the walk goes on, so one run can report several endpoints.
  hasErrors = true;
}

void CounterEndpointAnalysis::visitFunction() {
  function->walk<WalkOrder::PostOrder>([&](Operation *op) { visit(op); });
}

void CounterEndpointAnalysis::visit(Operation *op) {
  std::optional<CoreEndpoint> cp = getIntraSyncCoreAndPipe(op);
  if (!cp)
    return;
  // The role attribute separates endpoints of logical counters from those with a manually chosen
  // sync ID.
  if (auto role = dyn_cast_or_null<StringAttr>(op->getAttr(attr::kSyncRole)))
    visitRoleEndpoint(op, *cp, role);
  else
    visitManualEndpoint(op);
}

void CounterEndpointAnalysis::visitRoleEndpoint(Operation *op, CoreEndpoint cp,
                                                StringAttr roleAttr) {
  // `roleOps` takes every operation with a role, including mirrors and rejected ones.
  // `endpointOps` below takes only primaries whose sync ID resolves to counters.
  roleOps.push_back(op);
  std::optional<CounterRole> role = parseCounterRole(roleAttr.getValue());
  // The role must agree with the direction of the operation: `WaitFree` on a signalling operation
  // is refused. Dereferencing the decoded endpoint is valid because `visit` has already obtained
  // `cp` from the same decoding.
  if (!role || isWaitRole(*role) != decodeSyncEndpoint(op)->isWait ||
      !findCommonSequentialScope(function, {op}).common)
    return fail(op, kInvalidRoleMessage);

  // A mirror is only checked against its primary. It is not added to the counter, so a primary and
  // its mirror count as one endpoint.
  if (op->getAttr(attr::kSyncMirror)) {
    if (!isMatchingMirror(op, cp, roleAttr))
      fail(op, kMirrorMismatchMessage);
    return;
  }

  // A cube endpoint that names one sub-core must stand alone, and one that serves both must be
  // followed by its mirror. A mismatch is reported without returning, so the endpoint still counts
  // towards its protocol and causes no further error about a missing role.
  if (cp.getCore() == kCubeCore) {
    bool singleAiv = namesSingleAiv(op);
    Operation *candidate = findEffectfulNeighbour(op, /*forward=*/true);
    bool mirrorFollows = candidate && candidate->getAttr(attr::kSyncMirror);
    if (mirrorFollows && singleAiv)
      fail(op, kUnexpectedMirrorMessage);
    else if (!mirrorFollows && !singleAiv)
      fail(op, kMissingMirrorMessage);
  }

  llvm::SmallVector<unsigned, 4> indices;
  if (failed(resolveLogicalCounters(op->getOperand(0), indexOf, indices)) ||
      indices.empty())
    return fail(op, kNoCounterMessage);

  endpointOps.push_back(op);
  bool producerSide = isProducerRole(*role);
  // A selected sync ID counts for each counter it may name: a `WaitFree` on a selection between
  // two counters raises the `WaitFree` count of both.
  for (unsigned index : indices) {
    LogicalCounter &counter = counters[index];
    std::optional<CoreEndpoint> &side =
        producerSide ? counter.producer : counter.consumer;
    // The first endpoint of a side fixes its core and pipe. Later ones must agree on the core
    // only, and their own pipe is kept in `endpoints`.
    if (!side) {
      side = cp;
    } else if (side->getCore() != cp.getCore()) {
      fail(op, kSideCoreMessage);
      // An endpoint on the wrong core is left out of the counts, so `checkProtocols` may report
      // the counter as incomplete as well.
      continue;
    }
    ++counter.roleCount[uint32_t(*role)];
    counter.endpoints.push_back({op, *role, cp.getCore(), cp.getPipe()});
  }
}

void CounterEndpointAnalysis::visitManualEndpoint(Operation *op) {
  Value syncId = op->getOperand(0);
  llvm::SmallVector<unsigned, 4> indices;
  // Success is the error here: the ID comes from logical counters alone, so the endpoint should
  // have carried a role.
  if (succeeded(resolveLogicalCounters(syncId, indexOf, indices)))
    return fail(op, kMissingRoleMessage);
  IntegerRange range = computeIntegerRange(syncId, 0, nullptr);
  // Without a known range inside 0 to 31, the IDs to keep away from the automatic counters cannot
  // be listed.
  if (!range.isValid() || range.low < 0 || range.high > kMaxManualSyncId)
    return fail(op, kUnknownManualMessage);
  // Each ID of the inclusive range is reserved modulo 16, even if only some occur. A range of 14
  // to 17 reserves 14, 15, 0 and 1, and IDs 3 and 19 share the entry 3.
  for (int64_t id = range.low; id <= range.high; ++id)
    if (!llvm::is_contained(reservedSyncIds, id & kSyncIdMask))
      reservedSyncIds.push_back(id & kSyncIdMask);
}

void CounterEndpointAnalysis::checkProtocols(SyncProofContext &context) {
  for (LogicalCounter &counter : counters) {
    // A counter without uses has no endpoints to check and needs no protocol.
    if (counter.op->use_empty())
      continue;
    // Each role must occur at least once, but the counts need not be equal. The two sides are
    // tested for presence before their cores are compared.
    bool complete =
        llvm::all_of(counter.roleCount, [](uint32_t n) { return n != 0; }) &&
        counter.producer && counter.consumer &&
        counter.producer->getCore() != counter.consumer->getCore();
    if (!complete)
      fail(counter.op, kIncompleteProtocolMessage);
    // Only the `WaitFree` endpoints are searched for a common lock resource. The lookup reads
    // `context.lockModel`, so the context must be initialized before this method runs, as
    // `buildCounterLockModel` does.
    llvm::SmallVector<CounterWaitRef, 4> sites;
    for (const CounterEndpoint &endpoint : counter.endpoints)
      if (endpoint.role == CounterRole::WaitFree)
        sites.push_back({endpoint.op, endpoint.core, endpoint.pipe});
    counter.drainBuffer =
        findCommonLockResource(context.lockModel, context, sites);
  }
}

bool mlir::velkir::buildCounterLockModel(SyncProofContext &context,
                                         Operation *function) {
  initializeSyncProofContext(context, function, /*reportFailures=*/false);
  if (context.lockModel.valid)
    return true;
  // The silent model only says that the brackets are malformed; a second
  // model with reporting on tells where and why.
  BufferLockScopeModel reporting;
  reporting.reportFailures = true;
  (void)verifyFunctionBufferAcquireRelease(reporting, function);
  return false;
}
