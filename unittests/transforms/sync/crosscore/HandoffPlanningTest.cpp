//===- HandoffPlanningTest.cpp - boundaries of cross-core handoffs --------===//
//
// What the test pass cannot reach: a predicate algebra that runs out of
// nodes during the boundary search, and a slot declaration that is a result
// of a boundary's anchor.
//
//===----------------------------------------------------------------------===//

#include "test/lib/CrossCoreTestAccesses.h"
#include "transforms/sync/crosscore/CrossCorePlanner.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/OwnershipVersions.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/IR/Diagnostics.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kHandoffTypes = R"mlir(
!ub = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
)mlir";

class HandoffPlanningTest : public SyncProofTestFixture {
protected:
  HandoffPlanningTest() : SyncProofTestFixture(kHandoffTypes) {
    handler.emplace(&ctx, [this](Diagnostic &diag) {
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        errors.push_back(diag.str());
    });
  }

  /// A plan of the only cross-core group of `f` whose algebra holds at
  /// most `nodeLimit` nodes, after its ownership analysis.
  std::unique_ptr<CrossCoreHandoffPlan> analysedPlan(func::FuncOp f,
                                                     uint32_t nodeLimit) {
    accesses = test::readCrossCoreTestAccesses(f);
    declarations = test::readCrossCoreSlotDeclarations(accesses);
    initializeSyncProofContext(context, f);
    CrossCorePlans plans;
    EXPECT_TRUE(createCrossCorePlans(f, accesses, &declarations, nullptr,
                                     context, plans));
    EXPECT_EQ(plans.plans.size(), 1u);
    if (plans.plans.size() != 1)
      return nullptr;
    group = plans.groups.front();
    auto plan = std::make_unique<CrossCoreHandoffPlan>(f, nodeLimit);
    plan->resources = group;
    plan->accesses = accesses;
    plan->slotDeclarations = &declarations;
    plan->proofContext = &context;
    groupCrossCoreAccesses(*plan);
    EXPECT_TRUE(plan->analyzeOwnershipBoundaries());
    return plan;
  }

  std::optional<ScopedDiagnosticHandler> handler;
  std::vector<std::string> errors;
  SmallVector<BufferAccess> accesses;
  DenseMap<Value, Value> declarations;
  ResourceGroup group;
  SyncProofContext context;
};

// Writes under %c and under not %c and %d, then a read under %e: whether
// the writes publish to the read is first asked by the boundary search.
constexpr llvm::StringLiteral kBranches = R"mlir(
  func.func private @use(!ub)
  func.func @f(%t0: !ub, %c: i1, %d: i1, %e: i1) {
    %r0 = velkir.buffer_resource %t0 : !ub
    %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
    scf.if %c {
      func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
    } else {
      scf.if %d {
        func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
      }
    }
    scf.if %e {
      func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    }
    return
  }
)mlir";

TEST_F(HandoffPlanningTest, NodeLimitReachedByTheBoundarySearch) {
  parse(kBranches);
  std::unique_ptr<CrossCoreHandoffPlan> roomy =
      analysedPlan(function("f"), kDefaultPredicateNodeLimit);
  ASSERT_TRUE(roomy);
  uint32_t analysed = roomy->predicates.getNumNodes();
  ASSERT_TRUE(planOwnershipBoundaries(*roomy));
  ASSERT_GT(roomy->predicates.getNumNodes(), analysed);
  EXPECT_TRUE(errors.empty());

  // Room for the analysis only: the search runs out of nodes and says so
  // instead of planning with answers that read as false.
  std::unique_ptr<CrossCoreHandoffPlan> tight =
      analysedPlan(function("f"), analysed);
  ASSERT_TRUE(tight);
  ASSERT_FALSE(tight->predicates.exhausted());
  EXPECT_FALSE(planOwnershipBoundaries(*tight));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front(), kOwnershipNodeLimitMessage.str());
}

TEST_F(HandoffPlanningTest, DeclarationDefinedByTheAnchor) {
  parse(R"mlir(
    func.func private @next() -> i64
    func.func @f(%a: i64) {
      %d = func.call @next() {test.id = "d"} : () -> i64
      %e = func.call @next() {test.id = "e"} : () -> i64
      return
    }
  )mlir");
  CrossCoreHandoffPlan plan(function("f"));
  Value key = argument(0);
  DenseMap<Value, Value> map{{key, value("d")}};
  plan.slotDeclarations = &map;

  // Endpoints after the defining operation see the declaration, endpoints
  // before it do not.
  EXPECT_EQ(plan.getSlotDeclarationAt(key, op("d"), /*afterAnchor=*/true),
            value("d"));
  EXPECT_FALSE(plan.getSlotDeclarationAt(key, op("d"), /*afterAnchor=*/false));
  EXPECT_EQ(plan.getSlotDeclarationAt(key, op("e"), /*afterAnchor=*/false),
            value("d"));
  // A key without a declaration has none anywhere.
  EXPECT_FALSE(
      plan.getSlotDeclarationAt(value("e"), op("e"), /*afterAnchor=*/true));
}

} // namespace
