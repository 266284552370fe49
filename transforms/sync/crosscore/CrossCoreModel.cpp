//===- CrossCoreModel.cpp - model of cross-core counter ownership ---------===//

#include "transforms/sync/crosscore/CrossCoreModel.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/IntegerRanges.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "llvm/ADT/STLExtras.h"

#include <algorithm>

using namespace mlir;
using namespace mlir::velkir;

//===----------------------------------------------------------------------===//
// Endpoints
//===----------------------------------------------------------------------===//

namespace {

// Tests `op` against one concrete operation type, so `decodeSyncEndpoint` can try its four types
// in turn. The core unit and the direction follow from the type, which is why the caller passes
// them in.
template <typename OpTy>
std::optional<SyncEndpoint> decodeAs(Operation *op, uint32_t coreUnit,
                                     bool isWait) {
  auto endpointOp = dyn_cast<OpTy>(op);
  if (!endpointOp)
    return std::nullopt;
  SyncEndpoint endpoint;
  endpoint.coreUnit = coreUnit;
  endpoint.pipe = uint32_t(endpointOp.getPipe());
  endpoint.counterOperand = op->getOperand(0);
  // An endpoint written on `c + 16` gets `counter` c, the same value as its partner on plain c,
  // while `counterOperand` still tells the two apart.
  endpoint.counter = stripSecondAivOffset(endpoint.counterOperand).first;
  endpoint.isWait = isWait;
  return endpoint;
}

} // namespace

std::optional<SyncEndpoint> mlir::velkir::decodeSyncEndpoint(Operation *op) {
  // `dyn_cast` does not accept null, so a null operation must leave before the first `decodeAs`.
  if (!op)
    return std::nullopt;
  if (auto endpoint = decodeAs<orvcube::SyncIntraWaitOp>(op, kCubeCore, true))
    return endpoint;
  if (auto endpoint =
          decodeAs<orvcube::SyncIntraArriveOp>(op, kCubeCore, false))
    return endpoint;
  if (auto endpoint = decodeAs<orvvec::SyncIntraWaitOp>(op, kVectorCore, true))
    return endpoint;
  return decodeAs<orvvec::SyncIntraArriveOp>(op, kVectorCore, false);
}

// Removes at most one offset: `(c + 16) + 16` gives `c + 16` with the flag set. The match needs an
// `arith.addi`, so a plain constant 19 comes back unchanged with the flag clear, as does a null
// value.
std::pair<Value, bool> mlir::velkir::stripSecondAivOffset(Value value) {
  auto add = value ? value.getDefiningOp<arith::AddIOp>() : arith::AddIOp();
  if (!add)
    return {value, false};
  if (getConstantIntThroughCasts(add.getRhs()) == kSecondAivCounterOffset)
    return {add.getLhs(), true};
  if (getConstantIntThroughCasts(add.getLhs()) == kSecondAivCounterOffset)
    return {add.getRhs(), true};
  return {value, false};
}

// Accumulates into `sum` across the recursion: `(a + 3) + (b + 4)` ends with total 7 and terms a,
// b, and a repeated term is kept twice. After a false answer `sum` may hold part of the value, so
// the caller must discard it.
bool mlir::velkir::flattenIntegerSum(Value value, IntegerSum &sum,
                                     unsigned depth) {
  if (depth >= 65 || !value)
    return false;
  if (std::optional<int64_t> constant = getConstantIntThroughCasts(value)) {
    int64_t total;
    if (llvm::AddOverflow(sum.total, *constant, total))
      return false;
    sum.total = total;
    return true;
  }
  if (auto add = value.getDefiningOp<arith::AddIOp>())
    return flattenIntegerSum(add.getLhs(), sum, depth + 1) &&
           flattenIntegerSum(add.getRhs(), sum, depth + 1);
  sum.terms.push_back(value);
  return true;
}

Operation *mlir::velkir::findAdjacentEffectfulOp(Operation *op, bool forward) {
  if (!op || !op->getBlock())
    return nullptr;
  for (Operation *x = forward ? op->getNextNode() : op->getPrevNode(); x;
       x = forward ? x->getNextNode() : x->getPrevNode())
    if (x->getNumRegions() != 0 || !isMemoryEffectFree(x))
      return x;
  return nullptr;
}

void mlir::velkir::orderByNestingDepth(llvm::SmallVectorImpl<Operation *> &ops) {
  auto depthOf = [](Operation *op) {
    unsigned depth = 0;
    for (Operation *x = op; x;) {
      ++depth;
      Block *block = x->getBlock();
      // A detached operation has no block, which ends the climb here. An operation without a
      // parent has depth 1, and each enclosing operation adds one.
      x = block ? block->getParentOp() : nullptr;
    }
    return depth;
  };
  llvm::SmallVector<std::pair<unsigned, Operation *>> keyed;
  keyed.reserve(ops.size());
  for (Operation *op : ops)
    keyed.push_back({depthOf(op), op});
  // Depths are computed once beforehand, so the comparison stays cheap. Operations of equal depth
  // keep their incoming order, and null entries end up last.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto &a, const auto &b) { return a.first > b.first; });
  for (auto [index, entry] : llvm::enumerate(keyed))
    ops[index] = entry.second;
}

//===----------------------------------------------------------------------===//
// The model
//===----------------------------------------------------------------------===//

CrossCoreSyncModel::CrossCoreSyncModel(Operation *function,
                                       const LaunchBoundsTable *launchBounds,
                                       uint32_t nodeLimit)
    : proofState(launchBounds), context(launchBounds),
      conditions(function, nodeLimit), function(function) {
  initializeSyncProofContext(context, function);
  // Loop-variance answers and the decisions of selections on no facts
  // depend only on the IR, which the verification never changes.
  proofState.varianceMemoEnabled = true;
  proofState.decisionMemoEnabled = true;
}

// Filters by `crossCoreResources`, so that set must be filled first. Passing the same list twice
// records its accesses twice.
void CrossCoreSyncModel::addCrossCoreAccesses(
    llvm::ArrayRef<BufferAccess> accesses) {
  for (const BufferAccess &access : accesses)
    if (crossCoreResources.contains(access.resource))
      accessesByOp[access.op].push_back(access);
}

bool CrossCoreSyncModel::adoptCrossCoreAccesses(
    llvm::ArrayRef<BufferAccess> accesses) {
  SmallVector<Value, 4> resources = selectCrossCoreResources(accesses);
  // The resources must be in the set before the next call filters by it. The set keeps those of
  // earlier calls, whose accesses in this list are therefore added too, even when the answer is
  // false.
  crossCoreResources.insert(resources.begin(), resources.end());
  addCrossCoreAccesses(accesses);
  return !resources.empty();
}

uint32_t CrossCoreSyncModel::addPhase(OwnershipPhase phase) {
  phases.push_back(std::move(phase));
  return uint32_t(phases.size() - 1);
}

PredicateId CrossCoreSyncModel::heldCondition(Operation *op,
                                              uint32_t index) const {
  auto conditions = phaseConditionsByOp.find(op);
  // Looks up without inserting. For a known operation but an absent index, `lookup` yields a
  // default-constructed id, so "not held" relies on that default being `kFalsePredicate`.
  if (conditions == phaseConditionsByOp.end())
    return kFalsePredicate;
  return conditions->second.lookup(index);
}

InFlightDiagnostic CrossCoreSyncModel::reportError(Operation *op,
                                                   llvm::StringRef message) {
  // Cleared before the diagnostic is handed back, so the model is marked failed whatever the
  // caller does with it, such as attaching a note.
  ok = false;
  return op->emitError(message);
}

bool CrossCoreSyncModel::consumePairStep() {
  // With a budget of 2, two calls answer true and the third reports. The count then stays at the
  // budget, so later calls also fail, but silently.
  if (pairSteps < pairBudget) {
    ++pairSteps;
    return true;
  }
  if (!budgetReported) {
    budgetReported = true;
    reportError(function, kPairBudgetMessage);
  }
  return false;
}

bool CrossCoreSyncModel::checkConditionLimit() {
  if (!conditions.exhausted())
    return true;
  // The flag limits only the report: each further call still answers false while the table is
  // exhausted.
  if (!conditionLimitReported) {
    conditionLimitReported = true;
    reportError(function, kConditionLimitMessage).attachNote()
        << kConditionLimitNote;
  }
  return false;
}

void mlir::velkir::reportCrossCoreError(CrossCoreSyncModel &model,
                                        Operation *op,
                                        llvm::StringRef message) {
  model.reportError(op, message);
}

llvm::SmallVector<Value, 4>
mlir::velkir::selectCrossCoreResources(llvm::ArrayRef<BufferAccess> accesses) {
  // Each access adds its bits to its resource. A cube read (1) and a vector write (2 + 4) reach 7
  // and qualify; a resource the cube alone writes stops at 5. The write may come from either core.
  enum : unsigned { kOnCube = 1, kOnVector = 2, kWritten = 4, kAll = 7 };
  llvm::MapVector<Value, unsigned> seen;
  for (const BufferAccess &access : accesses) {
    unsigned &bits = seen[access.resource];
    if (access.core == kCubeCore)
      bits |= kOnCube;
    else if (access.core == kVectorCore)
      bits |= kOnVector;
    if (access.writes)
      bits |= kWritten;
  }
  llvm::SmallVector<Value, 4> resources;
  // `MapVector` iterates in insertion order, which keeps the result, and whatever is derived from
  // its order, the same from run to run.
  for (auto [resource, bits] : seen)
    if (bits == kAll)
      resources.push_back(resource);
  return resources;
}
