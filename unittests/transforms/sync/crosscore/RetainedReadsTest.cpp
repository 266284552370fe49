//===- RetainedReadsTest.cpp - retained cross-core reads ------------------===//
//
// What the retained-read check leaves in the model (IR remarks show only
// the final verdict) and its stop at the comparison budget, which IR cannot
// lower.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"
#include "transforms/sync/crosscore/OwnershipWalk.h"
#include "transforms/sync/crosscore/RetainedReads.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "unittests/transforms/TransformTestHelpers.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kRetainedReadTypes = R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
)mlir";

/// Two slots published on %k and read through a loop that rotates them:
/// the read after the loop continues the read in it.
constexpr llvm::StringLiteral kRetainedChain = R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %c: !l0c, %g: !gm, %z: i32) {
  %k = velkir.sync_resource {test.id = "counter"}
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
  velkir.cube_store_ub %u0, %c unit_flag %z : !ub, !l0c
  velkir.cube_store_ub %u1, %c unit_flag %z : !ub, !l0c
  orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %u0, %y = %u1) -> (!ub, !ub) {
    orvvec.sync_intra_wait mte3, %k {test.id = "ready"}
    velkir.dma_ub2gm %g, %x l2_cache_ctl %z {test.id = "first"} : !gm, !ub
    scf.yield %y, %x : !ub, !ub
  }
  velkir.dma_ub2gm %g, %l#0 l2_cache_ctl %z {test.id = "last"} : !gm, !ub
  orvvec.sync_intra_arrive mte3, %k {test.id = "free"}
  return
}
)mlir";

class RetainedReadsTest : public SyncProofTestFixture {
public:
  RetainedReadsTest() : SyncProofTestFixture(kRetainedReadTypes) {}
};

/// The accesses of `function` and a model of it the ownership walk filled.
struct WalkedFunction {
  explicit WalkedFunction(Operation *function)
      : collected(context), model(function) {
    initializeSyncProofContext(context, function);
    if (!collected.collect(function) ||
        !model.adoptCrossCoreAccesses(accesses())) {
      model.ok = false;
      return;
    }
    walkFunctionOwnership(model);
  }

  llvm::ArrayRef<BufferAccess> accesses() const {
    return collected.collector.accesses;
  }

  SyncProofContext context;
  FunctionBufferAccesses collected;
  CrossCoreSyncModel model;
};

/// The retained phase held over `op`, if any.
const OwnershipPhase *retainedPhaseAt(CrossCoreSyncModel &model,
                                      Operation *op) {
  for (uint32_t index : lookupAccessList(model.heldPhasesByOp, op))
    if (model.phases[index].retained)
      return &model.phases[index];
  return nullptr;
}

TEST_F(RetainedReadsTest, ChainBecomesRetainedPhases) {
  parse(kRetainedChain);
  Operation *f = function("f");
  std::vector<std::string> errors = collectErrors(ctx, [&] {
    WalkedFunction walked(f);
    ASSERT_TRUE(walked.model.ok);
    CrossCoreSyncModel &model = walked.model;
    verifyRetainedCrossCoreReads(model, f, walked.accesses());
    ASSERT_TRUE(model.ok);

    // Both reads are held by a retained phase from the chain's ready wait
    // to its free arrival, on the reader's queue.
    for (const char *read : {"first", "last"}) {
      const OwnershipPhase *phase = retainedPhaseAt(model, op(read));
      ASSERT_TRUE(phase) << read;
      EXPECT_EQ(phase->acquireOp, op("ready")) << read;
      EXPECT_EQ(phase->firstReleaseOp, op("free")) << read;
      EXPECT_TRUE(phase->endpoint.isWait) << read;
      EXPECT_EQ(phase->releaser, CoreEndpoint(kVectorCore, 6)) << read;
      ASSERT_EQ(phase->releases.size(), 1u) << read;
      EXPECT_EQ(phase->releases.front().op, op("free")) << read;
      EXPECT_TRUE(phase->coversOwnCoreAccess) << read;
    }
    // The chain start took over the phase its ready wait opened in the
    // walk (the cube phase and that one were all the walk made); the
    // later version got a phase of its own.
    EXPECT_EQ(model.phases.size(), 3u);
    for (const OwnershipPhase &phase : model.phases)
      if (phase.acquireOp == op("ready"))
        EXPECT_TRUE(phase.retained);
    // Each retained phase maps both slots to the publication counter.
    for (auto &[index, counters] : model.phaseCounterCache) {
      EXPECT_TRUE(model.phases[index].retained);
      EXPECT_EQ(counters.size(), 2u);
      for (auto &[resource, counter] : counters)
        EXPECT_EQ(counter, value("counter"));
    }
    EXPECT_EQ(model.phaseCounterCache.size(), 2u);
    EXPECT_TRUE(model.retainedResources.contains(argument(0)));
    EXPECT_TRUE(model.retainedResources.contains(argument(1)));
  });
  EXPECT_TRUE(errors.empty());
}

TEST_F(RetainedReadsTest, PublicationScanStopsAtTheBudget) {
  parse(kRetainedChain);
  Operation *f = function("f");
  std::vector<std::string> errors = collectErrors(ctx, [&] {
    WalkedFunction walked(f);
    ASSERT_TRUE(walked.model.ok);
    CrossCoreSyncModel &model = walked.model;
    model.setPairBudget(1);
    verifyRetainedCrossCoreReads(model, f, walked.accesses());
    EXPECT_FALSE(model.ok);
    EXPECT_TRUE(model.retainedResources.empty());
  });
  EXPECT_EQ(errors, std::vector<std::string>{kPairBudgetMessage.str()});
}

/// The stages of one verification read one boundary analysis per resource
/// group: the analysis the retained-read check built is kept, a later
/// stage gets it, and its results are those of an analysis of its own.
TEST_F(RetainedReadsTest, StagesShareTheBoundaryAnalysis) {
  parse(kRetainedChain);
  Operation *f = function("f");
  std::vector<std::string> errors = collectErrors(ctx, [&] {
    WalkedFunction walked(f);
    ASSERT_TRUE(walked.model.ok);
    OwnershipBoundaryAnalyses analyses;
    verifyRetainedCrossCoreReads(walked.model, f, walked.accesses(),
                                 &analyses);
    ASSERT_TRUE(walked.model.ok);
    std::optional<llvm::SmallVector<ResourceGroup, 1>> groups =
        partitionCrossCoreResources(walked.accesses());
    ASSERT_TRUE(groups);
    unsigned checked = 0;
    for (const ResourceGroup &group : *groups) {
      if (llvm::none_of(group, [&](Value resource) {
            return walked.model.crossCoreResources.contains(resource);
          }))
        continue;
      OwnershipBoundaryAnalysis *shared = analyses.lookup(group);
      ASSERT_TRUE(shared);
      EXPECT_EQ(analyses.get(f, group, walked.accesses()), shared);

      OwnershipBoundaryAnalysis own(f, group, walked.accesses());
      ASSERT_TRUE(own.run());
      ASSERT_EQ(shared->versions.size(), own.versions.size());
      for (auto [a, b] : llvm::zip(shared->versions, own.versions)) {
        EXPECT_EQ(a.core, b.core);
        EXPECT_EQ(a.accesses, b.accesses);
        EXPECT_EQ(a.firstReadOp, b.firstReadOp);
        EXPECT_EQ(a.lastReadOp, b.lastReadOp);
      }
      EXPECT_EQ(shared->predecessors, own.predecessors);
      EXPECT_EQ(shared->successors, own.successors);
      ++checked;
    }
    EXPECT_EQ(checked, 1u);
  });
  EXPECT_TRUE(errors.empty());
}

} // namespace
