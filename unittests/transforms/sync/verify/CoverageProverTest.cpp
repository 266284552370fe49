//===- CoverageProverTest.cpp - the pairwise access limit -----------------===//

#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "transforms/sync/verify/CoverageProver.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/IR/Diagnostics.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kCoverageProverTypes = R"mlir(
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
)mlir";

class CoverageProverTest : public SyncProofTestFixture {
protected:
  CoverageProverTest() : SyncProofTestFixture(kCoverageProverTypes) {}

  /// `writes` writes of one UB Buffer on mte2, then a read on v, behind a
  /// region the completion graph cannot model (so every pair is examined).
  void parseWritesThenRead(unsigned writes) {
    std::string body = "func.func @f(%u: !ub, %x: !gm, %c: i32) {\n"
                       "  scf.execute_region {\n    scf.yield\n  }\n";
    for (unsigned i = 0; i < writes; ++i)
      body += "  velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm\n";
    body += "  velkir.vf(%u : !ub) {\n  ^bb0(%a: !ub):\n"
            "    velkir.vf_yield\n"
            "  } {velkir.vf_arg_effects = [1 : i8]}\n  return\n}\n";
    parse(body);
  }

  /// Runs the prover over the function's multi-pipe resources (or over
  /// every accessed resource with `allResources`) and returns the errors it
  /// reported.
  std::vector<std::string> prove(Value &failed, bool allResources = false) {
    std::vector<std::string> errors;
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
      if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
        errors.push_back(diagnostic.str());
      return success();
    });
    Operation *f = function("f");
    SyncProofContext context;
    initializeSyncProofContext(context, f);
    FunctionBufferAccesses collected(context);
    EXPECT_TRUE(collected.collect(f));
    BufferAccessCollector &collector = collected.collector;
    ScopedAccessIndex &scoped = collected.scoped;
    ResourceSet resources = selectProofResources(
        collector.usages, collector.accesses, scoped, /*exempt=*/nullptr);
    if (allResources)
      for (const BufferAccess &access : collector.accesses)
        resources.insert(access.resource);
    EXPECT_EQ(resources.size(), 1u);
    SyncProofContext proverContext;
    initializeSyncProofContext(proverContext, f);
    bool proved = proveBufferCoverage(proverContext, f, collector.accesses,
                                      resources, &failed);
    EXPECT_EQ(proved, errors.empty());
    return errors;
  }
};

// A group of 4096 accesses is examined pair by pair (and its unordered
// read reported); one more access is refused before any pair is examined.
TEST_F(CoverageProverTest, PairwiseAccessLimit) {
  Value failed;
  parseWritesThenRead(4095);
  std::vector<std::string> errors = prove(failed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], kNoCompletionPathMessage.str());
  EXPECT_EQ(failed, function("f").getArgument(0));

  parseWritesThenRead(4096);
  errors = prove(failed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], kTooManyPairwiseAccessesMessage.str());
  EXPECT_EQ(failed, function("f").getArgument(0));
}

// An access the completion-path proof cannot order and whose path leaves
// `scf.if` nesting is refused even when it is the only one of its group.
TEST_F(CoverageProverTest, SingleAccessUnderLoop) {
  parse(R"mlir(
    func.func @f(%u: !ub, %x: !gm, %n: index, %c: i32) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      scf.execute_region {
        scf.yield
      }
      scf.for %i = %c0 to %n step %c1 {
        velkir.dma_gm2ub %u, %x l2_cache_ctl %c : !ub, !gm
      }
      return
    }
  )mlir");
  Value failed;
  std::vector<std::string> errors = prove(failed, /*allResources=*/true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], kUnstructuredCompletionMessage.str());
  EXPECT_EQ(failed, function("f").getArgument(0));
}

} // namespace
