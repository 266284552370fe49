//===- SubblockInitialization.cpp - UB reads per vector sub-block ---------===//
//
// Each vector sub-block has a UB of its own. A `velkir.cube_store_ub` with
// a constant `dst_subblock` writes that sub-block's UB alone; one without
// it writes the UB of every sub-block its cross-core handoff serves
// (`kUbSubblocks`, HandoffMaterialization.cpp), so it initializes the UB of
// every sub-block that reads its version. A resource some store writes for
// one sub-block alone is checked once more per sub-block: the vector reads
// that may run there (`computeAivParticipation`) against the writes that
// reach that sub-block's UB, by the same walk as the initialization check.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/insert/InitializationCheck.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/proofs/IntegerValues.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// The destination sub-block `op` names, when it is a UB store of the cube
/// with a constant one.
std::optional<int64_t> constantDestination(Operation *op) {
  auto store = dyn_cast<CubeStoreUBOp>(op);
  if (!store || !store.getDstSubblock())
    return std::nullopt;
  return getConstantIntThroughCasts(store.getDstSubblock());
}

} // namespace

bool mlir::velkir::checkInitializationBySubblock(
    Operation *function, llvm::ArrayRef<BufferAccess> accesses) {
  // The resources a store writes for one sub-block alone, with the first
  // such store.
  llvm::DenseMap<Value, Operation *> directed;
  for (const BufferAccess &access : accesses)
    if (access.writes && constantDestination(access.op))
      directed.try_emplace(access.resource, access.op);
  if (directed.empty())
    return true;

  bool ok = true;
  for (int64_t subblock : {0, 1}) {
    std::vector<BufferAccess> seen;
    seen.reserve(accesses.size());
    for (const BufferAccess &access : accesses) {
      BufferAccess view = access;
      if (std::optional<int64_t> target = constantDestination(access.op);
          target && *target != subblock)
        view.writes = false;
      if (view.reads) {
        uint32_t mask = computeAivParticipation(access.op);
        view.reads = access.core != kCubeCore &&
                     directed.count(access.resource) &&
                     (mask & (1u << subblock)) != 0;
      }
      if (view.reads || view.writes)
        seen.push_back(view);
    }
    InitializationCheckContext context(function);
    context.indexAccesses(seen);
    context.annotateReport = [&](InFlightDiagnostic &diagnostic,
                                 const BufferAccess &read) {
      Operation *store = directed.lookup(read.resource);
      if (!store)
        return;
      auto destination = constantDestination(store);
      diagnostic.attachNote(store->getLoc())
          << "this store writes the UB of vector sub-block "
          << destination.value_or(-1) << " alone (dst_subblock "
          << destination.value_or(-1) << "); vector sub-block " << subblock
          << " reads the Tensor with nothing written to its UB";
    };
    checkUninitializedReads(context, function->getRegion(0).front(),
                            WrittenResources(), ControlFacts(),
                            FirstIterationLoops(), /*report=*/true);
    ok &= context.ok;
    if (!ok)
      break;
  }
  return ok;
}
