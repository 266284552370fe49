//===- CoverageAnalysis.h - Buffer synchronization coverage -----*- C++ -*-===//
//
// `verifyBufferSyncCoverage` is the one judge of the Buffer synchronization
// of a function: every caller (the verification pass, the automatic
// synchronization and its optimizations, the identifier allocation passes,
// the lowering) treats a false answer as its own failure, the diagnostics
// having been emitted already.
//
// A run over a function marked `velkir.buffer.auto_sync` goes through these
// stages in order and ends at the first that fails, so one call reports the
// errors of one stage only:
//   1. the pairing of Buffer acquires and releases into lock scopes (its
//      errors reported);
//   2. the collection of every Buffer access (LockScopes, BufferAccessModel);
//   3. the cross-core verification of the Buffers handed between the cube
//      and the vector cores (CrossCoreVerify);
//   4. resources that may share bytes (overlapping placed roots) become
//      one resource, whose accesses count as locked only when all their
//      lock scopes lock one identity;
//   5. the choice of the resources that need more: the L0C resources that
//      follow the unit-flag protocol need nothing; a resource one core
//      reaches through several pipes outside lock scopes needs the pairwise
//      proof (CoverageProver), which then runs over a second, silent lock
//      model;
//   6. the same-PIPE plan check in verify mode (SyncPlanCheck), which skips
//      the resources the pairwise proof already covered.
// The run uses no launch bounds, so a function pass and a module pass,
// threaded or not, get the same answer.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEANALYSIS_H
#define TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEANALYSIS_H

#include "transforms/sync/proofs/BufferAccess.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/verify/CoverageProver.h"
#include "transforms/sync/verify/CoverageRecords.h"

#include "mlir/IR/Operation.h"
#include "mlir/Pass/AnalysisManager.h"
#include "mlir/Support/LogicalResult.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/ArrayRef.h"

namespace mlir {
namespace velkir {

/// The working sets of one coverage run, in first-access order. A set the
/// run did not reach stays empty.
struct BufferCoverageSets {
  /// The resources exempt through the L0C unit-flag protocol.
  ResourceSet unitFlagResources;
  /// Per resource, the core kinds (cube first) reaching it through more
  /// than one pipe.
  MultiPipeCoreMap multiPipeCores;
  /// The resources that needed the pairwise proof.
  ResourceSet proofResources;
  /// The resources all of whose accesses lie inside a lock scope recording
  /// their Tensor.
  ResourceSet lockedResources;
};

/// Whether the Buffer synchronization of `function` (a `func.func`) is
/// proven. True at once for a function without `velkir.buffer.auto_sync`
/// (nothing is verified) and for a marked function whose body region has
/// no block (nothing to order). When `failedResource` is given it is set to
/// null on entry; after a failed pairwise proof it names the resource of the
/// failing group. When `sets` is given it receives the run's working sets.
bool verifyBufferSyncCoverage(Operation *function,
                              Value *failedResource = nullptr,
                              BufferCoverageSets *sets = nullptr);

/// Whether `op` carries `velkir.buffer.auto_sync` (any value), as an
/// inherent attribute or a discardable one.
bool hasBufferAutoSync(Operation *op);

/// The written multi-queue resources of `usages` whose accesses (among
/// `accesses`) follow the L0C unit-flag protocol (`isL0CUnitFlagResource`),
/// in usage order. Linear in usages and accesses.
ResourceSet selectUnitFlagResources(llvm::ArrayRef<BufferResourceUsage> usages,
                                    llvm::ArrayRef<BufferAccess> accesses);

/// Fills the access-derived members of `coverage` (built for `function`)
/// without changing its mode: the operation index `accessesOfOp`, the loop
/// ordinals, `scopedAccesses`, `unitFlagResources` (may be null), and
/// `lockedResources` (the resources none of whose accesses is outside a
/// lock scope recording its Tensor, in first-access order). `accesses`,
/// `scopedAccesses` and `unitFlagResources` must outlive `coverage`
/// unchanged. Linear in the accesses.
void prepareCoverage(BufferSyncCoverage &coverage, Operation *function,
                     llvm::ArrayRef<BufferAccess> accesses,
                     const ScopedAccessIndex &scopedAccesses,
                     const ResourceSet *unitFlagResources);

//===----------------------------------------------------------------------===//
// Coverage behind the fingerprint (SyncFingerprint.h)
//===----------------------------------------------------------------------===//

/// The entry gate of a pass that rewrites verified synchronization: success
/// when `function` carries a current fingerprint and its coverage still
/// verifies; otherwise failure, the diagnostics emitted.
LogicalResult checkFreshSyncCoverage(Operation *function);

/// `verifyBufferSyncCoverage(function)`, answered by an earlier proof when
/// the fingerprint cached in `analyses` is that of a function proven as it
/// is (the cache's own `coverageProven`, or the table of proven fingerprints
/// of SyncFingerprint.h, which survives the pass adaptors), and recorded in
/// both (beside a cached fingerprint) when it succeeds. Only for a pass
/// that has not changed `function` yet: the cache does not see the changes
/// of the running pass. A failing proof is never kept, so a failing run
/// always reports its diagnostics.
bool verifyUnchangedSyncCoverage(Operation *function, AnalysisManager analyses);

/// `checkFreshSyncCoverage(function)` through the cache of `analyses`, under
/// the same condition as `verifyUnchangedSyncCoverage`.
LogicalResult checkFreshSyncCoverage(Operation *function,
                                     AnalysisManager analyses);

/// For a pass that has just rewritten `function`: proves its coverage and
/// stamps its fresh fingerprint (`stampSyncSnapshot` with the proof
/// recorded), failing like `verifyBufferSyncCoverage` followed by
/// `stampSyncSnapshot`. The proof is taken from the table of proven
/// fingerprints when the rewritten function prints as one proven before.
/// For a function without `velkir.buffer.auto_sync` it is
/// `verifyBufferSyncCoverage`, which accepts at once.
LogicalResult proveAndStampSyncCoverage(Operation *function,
                                        AnalysisManager analyses);

/// The number of coverage runs `verifyBufferSyncCoverage` made in this
/// process over functions marked `velkir.buffer.auto_sync` with a body,
/// whatever their outcome (for tests that check a proof was not repeated).
uint64_t getSyncCoverageRunCount();

} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TRANSFORMS_SYNC_COVERAGEANALYSIS_H
