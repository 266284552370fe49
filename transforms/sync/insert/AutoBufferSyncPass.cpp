//===- AutoBufferSyncPass.cpp - automatic Buffer synchronization ----------===//
//
// `velkir-auto-buffer-sync` makes one kernel function safe against
// conflicting accesses to on-chip Buffers and proves it. It collects every
// Buffer access, refuses what it cannot model, checks that no local Tensor
// is read before it is written, gives the resources several PIPEs or both
// core kinds touch a run-time identity, wraps their accessing operations in
// lock scopes on their own PIPE, lets the cross-core planner build the
// handoffs between the cores, places the same-PIPE barriers the plan asks
// for, wraps the new identities in logical Buffers, optionally shares
// readonly UB accesses, and finally proves the result with the coverage
// analysis and stamps the synchronization fingerprint (computed without
// launch bounds).
//
// Refusals before the function is marked `velkir.buffer.sync_analyzed`
// leave it unchanged (apart from `velkir.buffer.auto_sync` and channel
// state normalization); from the mark on, a refusal leaves the function
// partly materialized and marked, so that a rerun reports that the
// synchronization was already materialized.
//
//===----------------------------------------------------------------------===//

#include "transforms/kernel/ChannelStateNormalization.h"
#include "transforms/kernel/Passes.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CrossCorePlanner.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/insert/AutoSyncAccesses.h"
#include "transforms/sync/insert/CompletionBarriers.h"
#include "transforms/sync/insert/CubeOperandCoverage.h"
#include "transforms/sync/insert/InitializationCheck.h"
#include "transforms/sync/insert/LockScopePlanning.h"
#include "transforms/sync/insert/ReadSharing.h"
#include "transforms/sync/insert/ResourceIdentities.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/verify/CoverageAnalysis.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"

namespace mlir {
namespace velkir {
#define GEN_PASS_DEF_AUTOBUFFERSYNCPASS
#include "transforms/kernel/Passes.h.inc"
} // namespace velkir
} // namespace mlir

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kCursorsNeedSyncMessage =
    "produce/consume kernels require automatic Buffer synchronization; "
    "TOLVERNDSL_AUTO_BUFFER_SYNC cannot be disabled";
constexpr llvm::StringLiteral kAlreadyMaterializedMessage =
    "Buffer synchronization has already been materialized; recompile from "
    "the pre-synchronization IR after changing accesses";
constexpr llvm::StringLiteral kManualLockMessage =
    "physical bufid/manual lock has no proven isolation from automatic "
    "Buffer resources; use declaration-bound resources, or explicitly "
    "disable automatic synchronization for a fully manual kernel";
constexpr llvm::StringLiteral kChannelsRemainMessage =
    "run velkir-normalize-channel-state before automatic Buffer "
    "synchronization";
constexpr llvm::StringLiteral kNoAllocationRootMessage =
    "cannot prove a local Buffer alias in a kernel with logical Buffer "
    "resources";

/// A physical Buffer ID (`velkir.make_buf` without the logical mark) or a
/// lock operation the automatic synchronization did not generate.
bool isManualBufferLock(Operation *op) {
  if (isa<MakeBufOp>(op))
    return !op->hasAttr(attr::kBufferLogical);
  if (isa<orvvec::GetBufOp, orvvec::ReleaseBufOp, orvcube::GetBufOp,
          orvcube::ReleaseBufOp>(op))
    return !op->hasAttr(attr::kBufferGeneratedSync);
  return false;
}

struct AutoBufferSyncPass
    : public velkir::impl::AutoBufferSyncPassBase<AutoBufferSyncPass> {
  using AutoBufferSyncPassBase::AutoBufferSyncPassBase;

  void runOnOperation() override;
  /// Steps 12 on: the function is marked and may change.
  LogicalResult materialize(func::FuncOp function,
                            AutoSyncCollector &collector);
};

} // namespace

void AutoBufferSyncPass::runOnOperation() {
  func::FuncOp function = getOperation();
  if (function.getBody().empty())
    return;

  bool unexpanded = false;
  function.walk([&](ConvLoad3DOp op) {
    op.emitOpError("requires velkir-expand-buffer-accesses before Buffer "
                   "synchronization");
    unexpanded = true;
  });
  if (unexpanded)
    return signalPassFailure();

  bool cursors = function->hasAttr(attr::kExplicitChannelCursors);
  if (logicalOnly) {
    if (cursors) {
      function.emitError(kCursorsNeedSyncMessage);
      return signalPassFailure();
    }
    function->removeAttr(attr::kBufferAutoSync);
    return;
  }
  if (!cursors && function->hasAttr(attr::kHost)) {
    function->removeAttr(attr::kBufferAutoSync);
    return;
  }
  function->setAttr(attr::kBufferAutoSync, UnitAttr::get(&getContext()));
  if (!normalizeBufferChannelState(function))
    return signalPassFailure();

  if (function->hasAttr(attr::kBufferSyncAnalyzed)) {
    function.emitError(kAlreadyMaterializedMessage);
    return signalPassFailure();
  }

  llvm::SmallVector<Operation *> manualLocks;
  bool channelsRemain = false;
  function.walk([&](Operation *op) {
    if (isManualBufferLock(op))
      manualLocks.push_back(op);
    channelsRemain |=
        isa<MakeChannelOp, ChannelProduceOp, ChannelConsumeOp>(op);
  });
  if (!manualLocks.empty()) {
    for (Operation *op : manualLocks)
      op->emitError(kManualLockMessage);
    return signalPassFailure();
  }
  if (channelsRemain) {
    function.emitError(kChannelsRemainMessage);
    return signalPassFailure();
  }

  AutoSyncCollector collector;
  collector.hasBufferResource = containsBufferResource(function);
  collectFunctionAutoSyncAccesses(collector, function);
  if (collector.failed)
    return signalPassFailure();
  if (collector.noAllocationRoot) {
    function.emitError(kNoAllocationRootMessage);
    return signalPassFailure();
  }
  if (verifyInitialization &&
      (!runInitializationCheck(function, collector.accesses) ||
       !checkCubeOperandCoverage(function, collector.accesses)))
    return signalPassFailure();

  if (failed(materialize(function, collector)))
    return signalPassFailure();
  markAnalysesPreserved<SyncSnapshotAnalysis>();
}

LogicalResult AutoBufferSyncPass::materialize(func::FuncOp function,
                                              AutoSyncCollector &collector) {
  UnitAttr unit = UnitAttr::get(&getContext());
  function->setAttr(attr::kBufferSyncAnalyzed, unit);

  ResourceClasses classes;
  classifyResources(collector.usages, collector.accesses, classes);
  if (failed(refuseArgumentResources(function, classes)) ||
      failed(refuseCrossCoreSharedBytes(collector.usages, classes)))
    return failure();
  llvm::DenseMap<Value, Value> resourceIdentities;
  createResourceIdentities(collector.usages, classes, resourceIdentities);

  ScopedAccessIndex plannedScopes;
  planLockScopes(collector.accesses, classes.cubeMultiPipeResources,
                 classes.vectorMultiPipeResources, plannedScopes);
  if (failed(materializePlannedScopes(collector.accessOps, plannedScopes,
                                      resourceIdentities)))
    return failure();

  // The planner reads the lock scopes just built from the IR; its handoff
  // records are not needed here.
  llvm::SmallVector<HandoffRecord, 1> handoffRecords;
  if (!planCrossCoreHandoffs(function, collector.accesses.data(),
                             collector.accesses.size(), resourceIdentities,
                             handoffRecords))
    return failure();

  // The plan check sees each group of resources sharing bytes as one
  // resource, as the final proof does.
  SharedByteResources grouped(classes.sharedByteGroups, collector.usages,
                              collector.accesses);
  // The unit-flag set in usage order, so the plan check sees it in a fixed
  // order.
  ResourceSet unitFlagResources;
  for (const BufferResourceUsage &usage : grouped.usages)
    if (classes.unitFlagResources.contains(usage.resource))
      unitFlagResources.insert(usage.resource);
  llvm::DenseSet<Operation *> barrierOps;
  {
    BufferSyncCoverage coverage(function);
    prepareCoverage(coverage, function, grouped.accesses, plannedScopes,
                    &unitFlagResources);
    barrierOps = collectPlannedBarrierOps(coverage);
    if (!coverage.recompute(/*skipResources=*/nullptr))
      return failure();
  }

  {
    SyncProofContext proofContext;
    initializeSyncProofContext(proofContext, function);
    placeCompletionBarriers(collector.accessOps, barrierOps, proofContext);
  }

  wrapLogicalBuffers(collector.usages, resourceIdentities);
  function->setAttr(attr::kBufferSyncAnalyzed, unit);

  if (optimizeReadSharing)
    lowerPendingReads(function);

  return proveAndStampSyncCoverage(function, getAnalysisManager());
}
