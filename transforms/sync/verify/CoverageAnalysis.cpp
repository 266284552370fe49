//===- CoverageAnalysis.cpp - Buffer synchronization coverage ------------===//
//
// The driver of the coverage analysis and the verify-mode entry of the
// same-PIPE plan check (`BufferSyncCoverage::recompute`).
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/CoverageAnalysis.h"

#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/crosscore/CrossCoreVerify.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/SyncEventIndex.h"
#include "transforms/sync/verify/SyncPlanCheck.h"
#include "transforms/sync/verify/UnitFlag.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"

#include <atomic>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Unscopes the accesses of every group of resources sharing bytes (named
/// by its first resource in `accesses`) whose lock scopes do not all lock
/// one identity: locks on two identities leave the group's accesses
/// unordered, so those accesses must go through the pairwise proof.
void unscopeSplitGroupLocks(const SharedByteGroups &groups,
                            llvm::ArrayRef<BufferAccess> accesses,
                            ScopedAccessIndex &scoped) {
  llvm::DenseSet<Value> firsts;
  for (auto [member, first] : groups)
    firsts.insert(first);
  // Per group, the identities its lock scopes lock; a lock whose identity
  // cannot be traced counts as a second one.
  llvm::DenseMap<Value, llvm::SmallVector<Value, 2>> locked;
  llvm::DenseSet<Value> split;
  auto scopesHolding = [&](const BufferAccess &access) {
    llvm::SmallVector<uint32_t, 4> positions;
    auto it = scoped.scopesOfOp.find(access.op);
    if (it == scoped.scopesOfOp.end())
      return positions;
    for (uint32_t position : it->second)
      if (llvm::is_contained(scoped.scopes[position].tensors, access.tensor))
        positions.push_back(position);
    return positions;
  };
  for (const BufferAccess &access : accesses) {
    if (!firsts.contains(access.resource))
      continue;
    for (uint32_t position : scopesHolding(access)) {
      llvm::SmallVector<Value, 2> identities;
      llvm::SmallVector<Value, 2> &seen = locked[access.resource];
      if (!collectBufferDeclarations(scoped.scopes[position].resource,
                                     identities)) {
        split.insert(access.resource);
        continue;
      }
      for (Value identity : identities)
        if (!llvm::is_contained(seen, identity))
          seen.push_back(identity);
      if (seen.size() > 1)
        split.insert(access.resource);
    }
  }
  if (split.empty())
    return;
  for (const BufferAccess &access : accesses) {
    if (!split.contains(access.resource))
      continue;
    for (uint32_t position : scopesHolding(access))
      llvm::erase(scoped.scopes[position].tensors, access.tensor);
  }
}

} // namespace

bool mlir::velkir::hasBufferAutoSync(Operation *op) {
  return op && op->getAttr(attr::kBufferAutoSync) != nullptr;
}

ResourceSet mlir::velkir::selectUnitFlagResources(
    llvm::ArrayRef<BufferResourceUsage> usages,
    llvm::ArrayRef<BufferAccess> accesses) {
  ResourceSet unitFlagResources;
  bool anyCandidate = llvm::any_of(usages, [](const BufferResourceUsage &u) {
    return u.written && u.corePipes.size() > 1;
  });
  if (!anyCandidate)
    return unitFlagResources;
  ResourceAccessLists byResource = groupAccessesByResource(accesses);
  for (const BufferResourceUsage &usage : usages) {
    if (!usage.written || usage.corePipes.size() <= 1)
      continue;
    auto found = byResource.find(usage.resource);
    if (found == byResource.end())
      continue;
    if (isL0CUnitFlagResource(usage.resource, found->second))
      unitFlagResources.insert(usage.resource);
  }
  return unitFlagResources;
}

void mlir::velkir::prepareCoverage(BufferSyncCoverage &coverage,
                                   Operation *function,
                                   llvm::ArrayRef<BufferAccess> accesses,
                                   const ScopedAccessIndex &scopedAccesses,
                                   const ResourceSet *unitFlagResources) {
  coverage.function = function;
  coverage.scopedAccesses = &scopedAccesses;
  coverage.unitFlagResources = unitFlagResources;
  numberLoops(function, coverage.loopOrder);
  llvm::DenseSet<Value> unscoped;
  for (const BufferAccess &access : accesses) {
    coverage.accessesOfOp[access.op].push_back(&access);
    if (!scopedAccesses.isScopedAccess(access.op, access.tensor))
      unscoped.insert(access.resource);
  }
  for (const BufferAccess &access : accesses)
    if (!unscoped.contains(access.resource))
      coverage.lockedResources.insert(access.resource);
}

bool BufferSyncCoverage::recompute(const ResourceSet *skip) {
  // A verify walk that would repeat a clean planning walk of the same IR
  // decides the same and reports nothing.
  bool repeatsCleanPlan = cleanPlanningWalk && (!skip || skip->empty());
  cleanPlanningWalk = false;
  planMemo.clear();
  verifyMode = true;
  skipResources = skip;
  // A declaration has no entry block: nothing is pending and nothing can
  // be uncovered.
  Block *entry = getBodyEntryBlock(function);
  if (entry && !repeatsCleanPlan)
    (void)checkSyncPlan(*this, *entry, PlanState(), ControlFacts(),
                        IterationFacts());
  for (auto &[op, texts] : reasons) {
    if (texts.empty())
      continue;
    Builder builder(op->getContext());
    llvm::SmallVector<Attribute, 3> items;
    for (const std::string &text : texts)
      items.push_back(builder.getStringAttr(text));
    op->setAttr(attr::kBufferSyncReasons, builder.getArrayAttr(items));
  }
  return ok;
}

namespace {
std::atomic<uint64_t> coverageRunCount{0};
} // namespace

uint64_t mlir::velkir::getSyncCoverageRunCount() {
  return coverageRunCount.load(std::memory_order_relaxed);
}

bool mlir::velkir::verifyBufferSyncCoverage(Operation *function,
                                            Value *failedResource,
                                            BufferCoverageSets *sets) {
  if (failedResource)
    *failedResource = Value();
  if (sets)
    *sets = BufferCoverageSets();
  if (!hasBufferAutoSync(function))
    return true;
  // A declaration has no access to order and no entry block to walk.
  if (!getBodyEntryBlock(function))
    return true;
  coverageRunCount.fetch_add(1, std::memory_order_relaxed);
  // The proof reads the function and changes nothing under it: the
  // canonical make_buf of each declaration is found by one walk.
  BufferDeclarationIndexScope declarationIndex(function);

  // Lock scopes, their pairing errors reported.
  SyncProofContext context;
  initializeSyncProofContext(context, function, /*reportFailures=*/true);
  if (!context.mutexBracketsValid)
    return false;

  // Every Buffer access.
  FunctionBufferAccesses collected(context);
  if (!collected.collect(function))
    return false;
  const BufferAccessCollector &collector = collected.collector;
  llvm::ArrayRef<BufferAccess> accesses = collector.accesses;
  llvm::ArrayRef<BufferResourceUsage> usages = collector.usages;

  // Buffers handed between the cube and the vector cores.
  if (!verifyCrossCoreSync(function, accesses, /*launchBounds=*/nullptr))
    return false;

  // Resources that may share bytes are one resource from here on, and
  // their accesses count as locked only under one common identity.
  SharedByteGroups sharedByteGroups = groupSharedByteResources(usages);
  SharedByteResources grouped(sharedByteGroups, usages, accesses);
  usages = grouped.usages;
  accesses = grouped.accesses;
  if (!sharedByteGroups.empty())
    unscopeSplitGroupLocks(sharedByteGroups, accesses, collected.scoped);

  // The resources the unit-flag protocol covers, and those that need the
  // pairwise proof.
  ResourceSet unitFlagResources = selectUnitFlagResources(usages, accesses);
  MultiPipeCoreMap multiPipeCores;
  ResourceSet proofResources =
      selectProofResources(usages, accesses, collected.scoped,
                           &unitFlagResources, &multiPipeCores);
  if (sets) {
    sets->unitFlagResources = unitFlagResources;
    sets->multiPipeCores = multiPipeCores;
    sets->proofResources = proofResources;
  }

  if (!proofResources.empty()) {
    // The prover's lock model is a second, silent one: the pairing errors
    // were reported above.
    SyncProofContext proverContext;
    initializeSyncProofContext(proverContext, function);
    if (!proveBufferCoverage(proverContext, function, accesses, proofResources,
                             failedResource))
      return false;
  }

  BufferSyncCoverage coverage(function);
  prepareCoverage(coverage, function, accesses, collected.scoped,
                  &unitFlagResources);
  if (sets)
    sets->lockedResources = coverage.lockedResources;
  return coverage.recompute(&proofResources);
}

//===----------------------------------------------------------------------===//
// Coverage behind the fingerprint
//===----------------------------------------------------------------------===//

LogicalResult mlir::velkir::checkFreshSyncCoverage(Operation *function) {
  if (failed(checkSyncSnapshotCurrent(function)) ||
      !verifyBufferSyncCoverage(function))
    return failure();
  return success();
}

bool mlir::velkir::verifyUnchangedSyncCoverage(Operation *function,
                                               AnalysisManager analyses) {
  SyncSnapshotAnalysis *cached = getCachedSyncSnapshot(analyses);
  if (cached && (cached->coverageProven ||
                 isProvenSyncSnapshot(function, cached->snapshot))) {
    cached->coverageProven = true;
    return true;
  }
  if (!verifyBufferSyncCoverage(function))
    return false;
  if (cached) {
    cached->coverageProven = true;
    recordProvenSyncSnapshot(function, cached->snapshot);
  }
  return true;
}

LogicalResult mlir::velkir::checkFreshSyncCoverage(Operation *function,
                                                   AnalysisManager analyses) {
  if (failed(checkSyncSnapshotCurrent(function, analyses)) ||
      !verifyUnchangedSyncCoverage(function, analyses))
    return failure();
  return success();
}

LogicalResult
mlir::velkir::proveAndStampSyncCoverage(Operation *function,
                                        AnalysisManager analyses) {
  // Without a fingerprint to look up, the proof runs first, so that its
  // diagnostics come before the refusal to stamp.
  if (!hasBufferAutoSync(function) || !isSyncSnapshotPrintable(function)) {
    if (!verifyBufferSyncCoverage(function))
      return failure();
    return stampSyncSnapshot(function, analyses, /*coverageProven=*/true);
  }
  // The proof reads the function and changes nothing, so the fingerprint
  // taken before it is that of the function it proves.
  std::string snapshot = computeSyncSnapshot(function);
  if (!isProvenSyncSnapshot(function, snapshot) &&
      !verifyBufferSyncCoverage(function))
    return failure();
  stampProvenSyncSnapshot(function, analyses, std::move(snapshot));
  return success();
}
