//===- OwnershipProofsTest.cpp - cross-core ownership proofs --------------===//
//
// The parts of the cross-core ownership proofs that IR cannot reach through
// the test pass: the boundary analysis of the verification against the
// planner's plan, the bounds of the identity walk and of the predicate
// algebra, and a publication site outside the reader's scope.
//
//===----------------------------------------------------------------------===//

#include "test/lib/CrossCoreTestAccesses.h"
#include "transforms/sync/crosscore/CrossCorePlanner.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/LoopCarriedIdentity.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"
#include "transforms/sync/crosscore/OwnershipContinuations.h"
#include "transforms/sync/crosscore/OwnershipVersions.h"
#include "transforms/sync/crosscore/PublicationSearch.h"
#include "transforms/sync/proofs/ReuseCutCompletion.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "dialect/velkir/VelkirOps.h"
#include "mlir/IR/Diagnostics.h"

#include <chrono>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kOwnershipTypes = R"mlir(
!ub = !velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
)mlir";

class OwnershipProofsTest : public SyncProofTestFixture {
protected:
  OwnershipProofsTest() : SyncProofTestFixture(kOwnershipTypes) {
    handler.emplace(&ctx, [this](Diagnostic &diag) {
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        errors.push_back(diag.str());
    });
  }

  /// The only cross-core plan of `f` over its marked accesses, before
  /// the ownership analysis; null (with a failure) when there is not
  /// exactly one.
  CrossCoreHandoffPlan *onlyPlan(func::FuncOp f) {
    accesses = test::readCrossCoreTestAccesses(f);
    initializeSyncProofContext(context, f);
    bool created =
        createCrossCorePlans(f, accesses, nullptr, nullptr, context, plans);
    EXPECT_TRUE(created);
    EXPECT_EQ(plans.plans.size(), 1u);
    return created && plans.plans.size() == 1 ? plans.plans.front().get()
                                              : nullptr;
  }

  /// A vector-core version of `plan` acquired and released by `op`, over
  /// the plan's selections of `op`'s accesses.
  static OwnershipVersion versionOf(CrossCoreHandoffPlan &plan,
                                    Operation *op) {
    OwnershipVersion version;
    version.core = 0;
    version.acquireOperation = version.releaseOperation = op;
    version.selections.append(plan.accessesByOperation[op].begin(),
                              plan.accessesByOperation[op].end());
    version.tensor = version.selections.front()->tensor;
    return version;
  }

  std::optional<ScopedDiagnosticHandler> handler;
  std::vector<std::string> errors;
  SmallVector<BufferAccess> accesses;
  SyncProofContext context;
  CrossCorePlans plans;
};

// The slots %b0 and %b1 written by the cube, then rotated by a loop whose
// read of %x is continued by the read of the loop's first result.
constexpr llvm::StringLiteral kRotation = R"mlir(
  func.func private @use(!ub)
  func.func @f(%t0: !ub, %t1: !ub) {
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %c4 = arith.constant 4 : index
    %r0 = velkir.buffer_resource %t0 : !ub
    %r1 = velkir.buffer_resource %t1 : !ub
    %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
    %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
    func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
    func.call @use(%b1) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
    %l:2 = scf.for %i = %c0 to %c4 step %c1 iter_args(%x = %b0, %y = %b1) -> (!ub, !ub) {
      func.call @use(%x) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
      scf.yield %y, %x : !ub, !ub
    }
    func.call @use(%l#0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
    return
  }
)mlir";

TEST_F(OwnershipProofsTest, BoundaryAnalysisMatchesThePlan) {
  parse(kRotation);
  func::FuncOp f = function("f");
  CrossCoreHandoffPlan *found = onlyPlan(f);
  ASSERT_TRUE(found);
  CrossCoreHandoffPlan &plan = *found;
  ASSERT_TRUE(plan.analyzeOwnershipBoundaries());
  ASSERT_EQ(plan.versions.size(), 4u);

  OwnershipBoundaryAnalysis analysis(f, plan.resources, accesses);
  ASSERT_TRUE(analysis.run());
  ASSERT_EQ(analysis.versions.size(), plan.versions.size());
  for (auto [i, version] : llvm::enumerate(plan.versions)) {
    const BoundaryVersion &record = analysis.versions[i];
    EXPECT_EQ(record.core, version.core) << i;
    EXPECT_EQ(record.firstReadOp, version.selections.front()->op) << i;
    EXPECT_EQ(record.lastReadOp, version.selections.back()->op) << i;
    EXPECT_EQ(record.uses.size(), version.sites.size()) << i;
    for (unsigned k : record.accesses)
      EXPECT_EQ(accesses[k].op, version.selections.front()->op) << i;
  }
  EXPECT_EQ(analysis.predecessors, plan.presetAcquireBoundaries);
  EXPECT_EQ(analysis.successors, plan.presetReleaseBoundaries);
  EXPECT_EQ(analysis.successors[2], (SmallVector<unsigned, 12>{3}));
  EXPECT_EQ(analysis.versionOfOp, plan.lastVersionOfSelection);
  EXPECT_EQ(analysis.precedingLoops, plan.loopsEnteredBeforeOwner);
  // The reads consume the writes' publications; the writes none.
  EXPECT_TRUE(analysis.versions[0].publications.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(OwnershipProofsTest, BoundaryAnalysisReportsUnprovedSelections) {
  parse(R"mlir(
    func.func private @use(!ub)
    func.func private @pair(!ub, !ub)
    func.func @f(%t0: !ub, %t1: !ub, %p: i64, %q: i64) {
      %r0 = velkir.buffer_resource %t0 : !ub
      %r1 = velkir.buffer_resource %t1 : !ub
      %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
      %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical} : !ub
      %s0 = velkir.tensor_select %p, %b0, %b1 : !ub
      %s1 = velkir.tensor_select %q, %b0, %b1 : !ub
      func.call @use(%s0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
      func.call @pair(%s0, %s1) {test.access = "r", test.endpoint = [0, 2], test.operand = [0, 1]} : (!ub, !ub) -> ()
      return
    }
  )mlir");
  func::FuncOp f = function("f");
  accesses = test::readCrossCoreTestAccesses(f);
  std::optional<SmallVector<ResourceGroup, 1>> groups =
      partitionCrossCoreResources(accesses);
  ASSERT_TRUE(groups && groups->size() == 1);
  OwnershipBoundaryAnalysis analysis(f, groups->front(), accesses);
  EXPECT_FALSE(analysis.run());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front(), kNoOwnershipBoundaryMessage);
}

/// A loop-carried Tensor merged with itself `depth` times in a chain whose
/// every link uses the previous one twice.
std::string mergeChain(unsigned depth) {
  std::string text = R"mlir(
    func.func private @use(!ub)
    func.func @f(%t0: !ub, %c: i1, %n: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %r0 = velkir.buffer_resource %t0 : !ub
      %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
      %l = scf.for %i = %c0 to %n step %c1 iter_args(%m0 = %b0) -> (!ub) {
)mlir";
  for (unsigned k = 1; k <= depth; ++k)
    text += "        %m" + std::to_string(k) + " = arith.select %c, %m" +
            std::to_string(k - 1) + ", %m" + std::to_string(k - 1) +
            " : !ub\n";
  text += "        func.call @use(%m" + std::to_string(depth) +
          ") {test.id = \"top\"} : (!ub) -> ()\n"
          "        scf.yield %m0 : !ub\n      }\n      return\n    }\n";
  return text;
}

TEST_F(OwnershipProofsTest, MergedIdentityIsMemoizedAndBounded) {
  for (auto [depth, found] : {std::pair<unsigned, bool>{48, true},
                              std::pair<unsigned, bool>{80, false}}) {
    parse(mergeChain(depth));
    func::FuncOp f = function("f");
    CrossCoreHandoffPlan plan(f);
    seedLoopCarriedTensors(f, plan);
    linkLoopInits(f, plan);
    auto start = std::chrono::steady_clock::now();
    Value identity = findTensorIdentity(plan, op("top")->getOperand(0));
    auto seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start)
                       .count();
    EXPECT_LT(seconds, 5.0) << depth;
    auto forOp = *f.getOps<scf::ForOp>().begin();
    EXPECT_EQ(identity, found ? forOp.getRegionIterArgs()[0] : Value())
        << depth;
  }
}

TEST_F(OwnershipProofsTest, ExhaustedPredicatesFailTheAnalysis) {
  parse(R"mlir(
    func.func private @use(!ub)
    func.func @f(%t0: !ub, %c: i1, %d: i1) {
      %r0 = velkir.buffer_resource %t0 : !ub
      %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
      scf.if %c {
        func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
      }
      scf.if %d {
        func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
      }
      return
    }
  )mlir");
  func::FuncOp f = function("f");
  CrossCoreHandoffPlan *found = onlyPlan(f);
  ASSERT_TRUE(found);
  // Room for the terminals only: the first condition exhausts the table.
  CrossCoreHandoffPlan plan(f, /*nodeLimit=*/2);
  plan.resources = found->resources;
  plan.accesses = accesses;
  groupCrossCoreAccesses(plan);
  EXPECT_FALSE(plan.analyzeOwnershipBoundaries());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front(), kOwnershipNodeLimitMessage);
}

TEST_F(OwnershipProofsTest, PublicationSiteOutsideTheReaderScope) {
  parse(R"mlir(
    func.func private @use(!ub)
    func.func @f(%t0: !ub, %n: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %r0 = velkir.buffer_resource %t0 : !ub
      %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
      func.call @use(%b0) {test.id = "outside"} : (!ub) -> ()
      scf.for %i = %c0 to %n step %c1 {
        func.call @use(%b0) {test.id = "write"} : (!ub) -> ()
        func.call @use(%b0) {test.id = "read"} : (!ub) -> ()
      }
      return
    }
  )mlir");
  func::FuncOp f = function("f");
  Value b0 = op("write")->getOperand(0);
  Value r0 = (*f.getBody().getOps<BufferResourceOp>().begin())->getResult(0);
  accesses.resize(2);
  accesses[0] = {op("write"), r0, b0, 1, 11, false, true};
  accesses[1] = {op("read"), r0, b0, 0, 2, true, false};
  CrossCoreHandoffPlan plan(f);
  SmallVector<Value> resources{r0};
  plan.resources = resources;
  plan.accesses = accesses;

  // A publication whose release lies in the reader's block but whose site
  // was recorded outside the loop.
  OwnershipVersion write;
  write.core = 1;
  write.tensor = b0;
  write.acquireOperation = write.releaseOperation = op("write");
  write.selections.push_back(&accesses[0]);
  OwnershipAccessSite site;
  site.acquireOperation = site.releaseOperation = op("outside");
  site.tensor = b0;
  write.sites.push_back(site);
  OwnershipVersion read;
  read.core = 0;
  read.tensor = b0;
  read.acquireOperation = read.releaseOperation = op("read");
  read.selections.push_back(&accesses[1]);
  site.acquireOperation = site.releaseOperation = op("read");
  read.sites.push_back(site);
  plan.predecessors[op("write")];
  plan.predecessors[op("read")];

  EXPECT_FALSE(findPrecedingPublication(plan, {write}, {read}, op("read"),
                                        kTruePredicate));
  EXPECT_EQ(plan.boundaryReason,
            "preceding publication and reader have different structured "
            "scopes");
  // With the site in place the publication is found.
  write.sites.front().acquireOperation = op("write");
  EXPECT_TRUE(findPrecedingPublication(plan, {write}, {read}, op("read"),
                                       kTruePredicate));
}


// Two vector reads after a loop that carries cube and vector traffic and
// may run more than once: with independent conditions the loop separates
// them (status 1, the loop as witness); with exclusive conditions it does
// not.
TEST_F(OwnershipProofsTest, RepeatingPeerLoopSeparatesContinuations) {
  for (bool exclusive : {false, true}) {
    std::string text = R"mlir(
      func.func private @use(!ub)
      func.func @f(%t0: !ub, %c: i1, %d: i1, %n: index) {
        %c0 = arith.constant 0 : index
        %c1 = arith.constant 1 : index
        %true = arith.constant true
        %nc = arith.xori %c, %true : i1
        %r0 = velkir.buffer_resource %t0 : !ub
        %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
        scf.for %i = %c0 to %n step %c1 {
          func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
          func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
        } {test.id = "loop"}
        scf.if %c {
          func.call @use(%b0) {test.id = "x", test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
        }
        scf.if COND {
          func.call @use(%b0) {test.id = "y", test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
        }
        return
      }
    )mlir";
    text.replace(text.find("COND"), 4, exclusive ? "%nc" : "%d");
    parse(text);
    CrossCoreHandoffPlan *plan = onlyPlan(function("f"));
    ASSERT_TRUE(plan);
    plan->analyzeOwnershipBoundaries();
    ContinuationResult result = findConsumptionContinuation(
        *plan, versionOf(*plan, op("x")), versionOf(*plan, op("y")));
    EXPECT_EQ(result.status, exclusive ? 0 : 1) << exclusive;
    EXPECT_EQ(result.witness, exclusive ? nullptr : op("loop")) << exclusive;
    plans.plans.clear();
    plans.groups.clear();
  }
}

// Where the loop lies against the two vector reads `x` and `y` decides
// their continuation: a loop above the block holding both does not
// separate them, a loop inside a branch before them does, and a cube
// write that runs whenever `x` runs shadows the loop, in the block of the
// reads or inside the branch of `x`.
TEST_F(OwnershipProofsTest, LoopPeerDecidedFromTheCommonScope) {
  constexpr llvm::StringLiteral kLoop = R"mlir(
        scf.for %i = %c0 to %n step %c1 {
          func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
          func.call @use(%b0) {test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
        } {test.id = "loop"}
  )mlir";
  constexpr llvm::StringLiteral kX = R"mlir(
          func.call @use(%b0) {test.id = "x", test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  )mlir";
  constexpr llvm::StringLiteral kY = R"mlir(
          func.call @use(%b0) {test.id = "y", test.access = "r", test.endpoint = [0, 2]} : (!ub) -> ()
  )mlir";
  constexpr llvm::StringLiteral kWrite = R"mlir(
          func.call @use(%b0) {test.access = "w", test.endpoint = [1, 11]} : (!ub) -> ()
  )mlir";
  struct Row {
    const char *name;
    std::string body;
    int32_t status;
  };
  auto under = [](llvm::StringRef condition, llvm::StringRef body) {
    return ("scf.if " + condition + " {\n" + body + "}\n").str();
  };
  std::string loop = kLoop.str(), x = kX.str(), y = kY.str(),
              write = kWrite.str();
  const Row rows[] = {
      {"reads in one branch after the loop", loop + under("%c", x + y), 0},
      {"loop in a branch before the reads",
       under("%e", loop) + under("%c", x) + under("%d", y), 1},
      {"write under another condition than x",
       loop + under("%e", write) + under("%c", x) + under("%d", y), 1},
      {"write under the condition of x",
       loop + under("%c", write) + under("%c", x) + under("%d", y), 0},
      {"write beside x in its branch",
       loop + under("%c", write + x) + under("%d", y), 0},
  };
  for (const Row &row : rows) {
    std::string text = R"mlir(
      func.func private @use(!ub)
      func.func @f(%t0: !ub, %c: i1, %d: i1, %e: i1, %n: index) {
        %c0 = arith.constant 0 : index
        %c1 = arith.constant 1 : index
        %r0 = velkir.buffer_resource %t0 : !ub
        %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical} : !ub
        BODY
        return
      }
    )mlir";
    text.replace(text.find("BODY"), 4, row.body);
    parse(text);
    CrossCoreHandoffPlan *plan = onlyPlan(function("f"));
    ASSERT_TRUE(plan) << row.name;
    plan->analyzeOwnershipBoundaries();
    ContinuationResult result = findConsumptionContinuation(
        *plan, versionOf(*plan, op("x")), versionOf(*plan, op("y")));
    EXPECT_EQ(result.status, row.status) << row.name;
    EXPECT_EQ(result.witness, row.status ? op("loop") : nullptr) << row.name;
    plans.plans.clear();
    plans.groups.clear();
  }
}

// The completion question of a handoff: the scalar load completes before
// the later local operation, not the other way round; the flag tells
// which side is the access.
TEST_F(OwnershipProofsTest, HandoffReuseCompletion) {
  parse(R"mlir(
    !u1 = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
    func.func @f(%u: !u1) {
      %co = velkir.make_coord() : <(3)>
      %e = velkir.memref_load %u, %co {test.id = "load"} : !u1, !velkir.coord<(3)>
      %z = arith.addf %e, %e {test.id = "use"} : f32
      return
    }
  )mlir");
  std::optional<CoreEndpoint> endpoint =
      getSynchronizationUseEndpoint(op("load"));
  ASSERT_TRUE(endpoint);
  CoreEndpoint destination(kVectorCore, 2);
  EXPECT_TRUE(proveHandoffReuseCompletion(function("f"), true, op("load"),
                                          *endpoint, op("use"), destination,
                                          {}));
  // The flag names the access side: here the use, which comes after the
  // load it would have to complete before.
  EXPECT_FALSE(proveHandoffReuseCompletion(function("f"), false, op("load"),
                                           *endpoint, op("use"), destination,
                                           {}));
  EXPECT_TRUE(proveHandoffReuseCompletion(function("f"), false, op("use"),
                                          destination, op("load"), *endpoint,
                                          {}));
}

} // namespace
