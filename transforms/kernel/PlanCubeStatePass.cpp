//===- PlanCubeStatePass.cpp - check managed cube control state ----------===//
//
// A kernel names how its cube state is managed with
// `velkir.cube_state_mode`: 0 (unmanaged) allows no setter and no MMAD
// snapshot; 1 (explicit) requires setters and checks, along every
// control-flow path, that each `orvcube.mmad` runs under exactly the state
// its snapshot names. Directly repeated setters are dropped on the way.
// A checked function is stamped `velkir.cube_state_planned` and never
// looked at again. The pass inserts nothing, so the synchronization
// snapshot captured before lowering stays valid whatever the outcome.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/CubeControlState.h"
#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/verify/TargetSync.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_PLANCUBESTATEPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {
enum class CubeStateMode { Unmanaged, Explicit };

bool isCandidate(func::FuncOp func) {
  if (func->getAttr(attr::kCubeStateMode))
    return true;
  WalkResult found = func.walk([](Operation *op) {
    auto mmad = dyn_cast<orvcube::MmadOp>(op);
    if (isCubeSetter(op) || (mmad && isManagedMmad(mmad)))
      return WalkResult::interrupt();
    return WalkResult::advance();
  });
  return found.wasInterrupted();
}

/// The mode; only the integers 0 and 1 are modes (no truncation: a wide
/// value that happens to end in 0 or 1 is as invalid as 2).
FailureOr<CubeStateMode> readMode(func::FuncOp func) {
  auto mode = dyn_cast_or_null<IntegerAttr>(func->getAttr(attr::kCubeStateMode));
  if (!mode)
    return func.emitOpError("requires velkir.cube_state_mode");
  const APInt &value = mode.getValue();
  if (value.isZero())
    return CubeStateMode::Unmanaged;
  if (value.isOne())
    return CubeStateMode::Explicit;
  return func.emitOpError("has invalid velkir.cube_state_mode");
}

/// The block-level sweep of an explicitly managed function body: entry and
/// exit states per block until nothing changes, then one checking pass over
/// every block (unreachable ones with the all-Unknown state they keep).
LogicalResult checkExplicitBody(Region &body) {
  CubeStateChecker checker;
  llvm::DenseMap<Block *, CubeControlState> entryStates, exitStates;
  llvm::DenseSet<Block *> processed;
  Block *first = &body.front();
  for (Block &block : body) {
    entryStates[&block] = &block == first ? CubeControlState::initial()
                                          : CubeControlState::unknown();
    exitStates[&block] = CubeControlState::unknown();
  }

  // Entry states only fall (a known code becomes Unknown, at most four
  // times a block after it is first reached), which bounds the sweeps.
  size_t maxSweeps = 5 * entryStates.size() + 2;
  bool changed = true;
  for (size_t sweep = 0; changed; ++sweep) {
    if (sweep == maxSweeps)
      return body.getParentOp()->emitOpError(
          "Cube control state did not settle");
    changed = false;
    for (Block &block : body) {
      std::optional<CubeControlState> incoming;
      if (&block == first) {
        incoming = CubeControlState::initial();
      } else {
        for (Block *predecessor : block.getPredecessors()) {
          if (predecessor->getParent() != &body ||
              !processed.contains(predecessor))
            continue;
          CubeControlState exit = exitStates[predecessor];
          incoming = incoming ? incoming->meet(exit) : exit;
        }
      }
      if (!incoming)
        continue;
      bool ignored = false;
      CubeControlState outgoing = checker.checkCubeStateSnapshots(
          block, *incoming, /*check=*/false, ignored);
      if (processed.contains(&block) && entryStates[&block] == *incoming &&
          exitStates[&block] == outgoing)
        continue;
      entryStates[&block] = *incoming;
      exitStates[&block] = outgoing;
      processed.insert(&block);
      changed = true;
    }
  }

  bool error = false;
  for (Block &block : body)
    (void)checker.checkCubeStateSnapshots(block, entryStates[&block],
                                          /*check=*/true, error);
  return failure(error);
}

LogicalResult planCubeState(func::FuncOp func) {
  if (func->getAttr(attr::kCubeStatePlanned))
    return success();
  FailureOr<CubeStateMode> mode = readMode(func);
  if (failed(mode))
    return failure();
  bool hasSetter = false, hasManagedMmad = false;
  func.walk([&](Operation *op) {
    hasSetter |= isCubeSetter(op);
    if (auto mmad = dyn_cast<orvcube::MmadOp>(op))
      hasManagedMmad |= isManagedMmad(mmad);
  });

  if (*mode == CubeStateMode::Unmanaged) {
    if (hasSetter || hasManagedMmad)
      return func.emitOpError("UNMANAGED Cube state mode cannot contain "
                              "setters or managed MMAD attributes");
  } else {
    if (!hasSetter)
      return func.emitOpError(
          "EXPLICIT Cube state mode requires at least one Cube setter");
    Region &body = func.getBody();
    removeRedundantCubeSetters(body);
    if (!body.empty() && failed(checkExplicitBody(body)))
      return failure();
  }
  func->setAttr(attr::kCubeStatePlanned, UnitAttr::get(func.getContext()));
  return success();
}

struct PlanCubeStatePass
    : public velkir::impl::PlanCubeStatePassBase<PlanCubeStatePass> {
  using PlanCubeStatePassBase::PlanCubeStatePassBase;

  void runOnOperation() override {
    bool failedAny = false, planned = false;
    getOperation()->walk<WalkOrder::PostOrder>([&](func::FuncOp func) {
      if (!isCandidate(func))
        return;
      // A function planned before is left as it is.
      planned |= !func->getAttr(attr::kCubeStatePlanned);
      if (failed(planCubeState(func)))
        failedAny = true;
    });
    if (failedAny)
      signalPassFailure();
    else if (!planned)
      return markAllAnalysesPreserved();
    markAnalysesPreserved<TargetBufferSyncVerification>();
  }
};
} // namespace
