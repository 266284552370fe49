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
// A store with a run-time `dst_subblock` writes the UB of the sub-block it
// names: a read under a test of the sub-block id against that destination
// reads what the store wrote there, any other read of such a store's
// Tensor finds nothing written for its sub-block.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/insert/InitializationCheck.h"

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/AivParticipation.h"
#include "transforms/sync/proofs/IntegerValues.h"

#include "mlir/Dialect/SCF/IR/SCF.h"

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

/// `value` through `arith.index_cast`, `arith.index_castui`, `arith.extsi`
/// and `arith.extui`, which keep every value a sub-block id can equal.
Value stripWideningCasts(Value value) {
  while (Operation *def = value.getDefiningOp()) {
    if (!isa<arith::IndexCastOp, arith::IndexCastUIOp, arith::ExtSIOp,
             arith::ExtUIOp>(def))
      break;
    value = def->getOperand(0);
  }
  return value;
}

/// Whether `read` runs only where the sub-block id equals the run-time
/// `dst_subblock` of `store`: in the then arm of an `scf.if` on
/// `get_subblock_id == x` (either order), x and the destination the same
/// value through casts. Such a read is written for the sub-block it runs
/// on, by the store for that sub-block.
bool readsOwnDestination(Operation *read, Operation *store) {
  Value destination =
      stripWideningCasts(cast<CubeStoreUBOp>(store).getDstSubblock());
  for (Operation *child = read; child;) {
    Block *block = child->getBlock();
    Operation *parent = block ? block->getParentOp() : nullptr;
    auto branch = dyn_cast_or_null<scf::IfOp>(parent);
    if (branch && block->getParent() == &branch.getThenRegion())
      if (auto test = branch.getCondition().getDefiningOp<arith::CmpIOp>();
          test && test.getPredicate() == arith::CmpIPredicate::eq) {
        Value lhs = stripWideningCasts(test.getLhs());
        Value rhs = stripWideningCasts(test.getRhs());
        if ((isSubblockId(lhs) && rhs == destination) ||
            (isSubblockId(rhs) && lhs == destination))
          return true;
      }
    child = parent;
  }
  return false;
}

} // namespace

bool mlir::velkir::checkInitializationBySubblock(
    Operation *function, llvm::ArrayRef<BufferAccess> accesses) {
  // The resources a store writes for one sub-block alone, with the first
  // such store.
  llvm::DenseMap<Value, Operation *> directed;
  // Per resource, the stores with a run-time destination.
  llvm::DenseMap<Value, llvm::SmallVector<Operation *, 1>> runTimeDirected;
  for (const BufferAccess &access : accesses)
    if (access.writes && isDirectedStore(access.op)) {
      directed.try_emplace(access.resource, access.op);
      if (!constantDestination(access.op))
        runTimeDirected[access.resource].push_back(access.op);
    }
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
                     (mask & (1u << subblock)) != 0 &&
                     llvm::none_of(runTimeDirected.lookup(access.resource),
                                   [&](Operation *store) {
                                     return readsOwnDestination(access.op,
                                                                store);
                                   });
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
