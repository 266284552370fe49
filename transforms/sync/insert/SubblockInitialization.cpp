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

/// Whether `op` is a UB store of the cube that names its destination
/// sub-block.
bool isDirectedStore(Operation *op) {
  auto store = dyn_cast<CubeStoreUBOp>(op);
  return store && store.getDstSubblock();
}

/// The destination sub-block a directed store names, when it is a
/// constant; a run-time one is proved to write neither sub-block's UB.
std::optional<int64_t> constantDestination(Operation *op) {
  if (!isDirectedStore(op))
    return std::nullopt;
  return getConstantIntThroughCasts(cast<CubeStoreUBOp>(op).getDstSubblock());
}

} // namespace

bool mlir::velkir::checkInitializationBySubblock(
    Operation *function, llvm::ArrayRef<BufferAccess> accesses) {
  // The resources a store writes for one sub-block alone, with the first
  // such store.
  llvm::DenseMap<Value, Operation *> directed;
  for (const BufferAccess &access : accesses)
    if (access.writes && isDirectedStore(access.op))
      directed.try_emplace(access.resource, access.op);
  if (directed.empty())
    return true;

  bool ok = true;
  for (int64_t subblock : {0, 1}) {
    std::vector<BufferAccess> seen;
    seen.reserve(accesses.size());
    for (const BufferAccess &access : accesses) {
      BufferAccess view = access;
      if (isDirectedStore(access.op) &&
          constantDestination(access.op) != subblock)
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
      std::optional<int64_t> destination = constantDestination(store);
      Diagnostic &note = diagnostic.attachNote(store->getLoc());
      if (destination)
        note << "this store writes the UB of vector sub-block " << *destination
             << " alone (dst_subblock " << *destination << ")";
      else
        note << "this store writes the UB of the one vector sub-block its "
                "run-time dst_subblock names";
      note << "; vector sub-block " << subblock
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
