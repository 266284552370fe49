//===- SyncPlanCheckTest.cpp - same-PIPE synchronization plan check -------===//

#include "transforms/sync/verify/SyncPlanCheck.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"

#include <deque>
#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kSyncPlanTypes =
    "!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, "
    "<<(64)>, <(1)>>, identity>\n"
    "!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, "
    "<<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>\n"
    "!l0a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, "
    "<<(16, 32)>, <(32, 1)>>, identity>\n"
    "!l0b = !velkir.tensor<<l0b, f16>, <<(32, 16)>, <(16, 1)>>, "
    "<<(32, 16)>, <(16, 1)>>, identity>\n";

class SyncPlanCheckTest : public SyncProofTestFixture {
protected:
  SyncPlanCheckTest() : SyncProofTestFixture(kSyncPlanTypes) {}

  /// A record of `op` on `resource`, kept alive by the fixture.
  const BufferAccess *makeAccess(Operation *op, Value resource, uint32_t core,
                                 uint32_t pipe, bool reads, bool writes) {
    accesses.push_back(
        BufferAccess{op, resource, resource, core, pipe, reads, writes});
    return &accesses.back();
  }

  /// The `test.id` of `op` without the function's `prefix`.
  static std::string idWithin(Operation *op, llvm::StringRef prefix) {
    return op->getAttrOfType<StringAttr>("test.id")
        .getValue()
        .drop_front(prefix.size())
        .str();
  }

  /// Each record of `state` as "<id><mark>/<path length>", the id without
  /// the function's `prefix`.
  using RecordMark = llvm::function_ref<const char *(const PendingAccess &)>;
  static std::vector<std::string> describeRecords(const PlanState &state,
                                                  llvm::StringRef prefix,
                                                  RecordMark mark) {
    std::vector<std::string> described;
    for (const PendingAccess &record : state)
      described.push_back(idWithin(record.access->op, prefix) + mark(record) +
                          "/" + std::to_string(record.path.size()));
    return described;
  }

  /// Runs the check over the body of @f and collects the errors.
  PlanState run(BufferSyncCoverage &coverage) {
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
      if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
        errors.push_back(diagnostic.str());
      return success();
    });
    coverage.scopedAccesses = &noScopes;
    return checkSyncPlan(coverage, function("f").getBody().front(),
                         PlanState(), ControlFacts(), IterationFacts());
  }

  std::deque<BufferAccess> accesses;
  ScopedAccessIndex noScopes;
  std::vector<std::string> errors;
};

// The decision for one pair of accesses on one queue, by PIPE, operation
// kind and mode.
TEST_F(SyncPlanCheckTest, PairDecisions) {
  parse(R"mlir(
func.func @f(%u: !ub, %w: !ub, %acc: !l0c, %a: !l0a, %b: !l0b, %c: i32) {
  %x1 = arith.addi %c, %c {test.id = "x1"} : i32
  velkir.matmul %acc, %a, %b {test.id = "mm1"} : !l0c, !l0a, !l0b
  velkir.matmul %acc, %a, %b {init = false, test.id = "mm2"} : !l0c, !l0a, !l0b
  %x2 = arith.addi %c, %c {test.id = "x2"} : i32
  return
}
)mlir");
  Value u = argument(0), w = argument(1);
  enum Mode { R, W, RW };
  struct Case {
    const char *name;
    const char *first, *second;
    uint32_t pipe;
    Mode firstMode, secondMode;
    const char *reason; // null: none
    bool barrier;
    uint32_t secondCore = kCubeCore;
    bool otherResource = false;
  } cases[] = {
      {"matmul after another m operation", "x1", "mm1", 3, W, R,
       kRetainSamePipeBarrierReason.data(), true},
      {"matmul after matmul", "mm1", "mm2", 3, W, R,
       kTargetCompletionOrderReason.data(), false},
      {"m operation after matmul", "mm2", "x2", 3, W, R,
       kTargetCompletionOrderReason.data(), false},
      {"m operations", "x1", "x2", 3, W, R,
       kTargetCompletionOrderReason.data(), false},
      {"mte1", "x1", "x2", 4, W, R, kRetainSamePipeBarrierReason.data(), true},
      {"mte2", "x1", "x2", 5, R, W, kRetainSamePipeBarrierReason.data(), true},
      {"mte3", "x1", "x2", 6, RW, W, kRetainSamePipeBarrierReason.data(),
       true},
      {"fixpipe", "x1", "x2", 11, W, RW, kRetainSamePipeBarrierReason.data(),
       true},
      {"mte4 completes in order", "x1", "x2", 7, W, R,
       kTargetCompletionOrderReason.data(), false},
      {"pure writes", "x1", "x2", 5, W, W,
       kUserControlledWriteOrderReason.data(), false},
      {"pure writes on m", "x1", "mm1", 3, W, W,
       kUserControlledWriteOrderReason.data(), false},
      {"two reads", "x1", "x2", 5, R, R, nullptr, false},
      {"scalar pipe is never pending", "x1", "x2", 1, W, R, nullptr, false},
      {"vector pipe is never pending", "x1", "x2", 2, W, R, nullptr, false},
      {"other core", "x1", "x2", 5, W, R, nullptr, false, kVectorCore},
      {"other resource", "x1", "x2", 5, W, R, nullptr, false, kCubeCore,
       true},
  };
  for (const Case &test : cases) {
    BufferSyncCoverage coverage(function("f"));
    Operation *first = op(test.first), *second = op(test.second);
    coverage.accessesOfOp[first].push_back(
        makeAccess(first, u, kCubeCore, test.pipe, test.firstMode != W,
                   test.firstMode != R));
    coverage.accessesOfOp[second].push_back(makeAccess(
        second, test.otherResource ? w : u, test.secondCore, test.pipe,
        test.secondMode != W, test.secondMode != R));
    run(coverage);
    EXPECT_EQ(coverage.barrierOps.contains(second), test.barrier) << test.name;
    EXPECT_EQ(coverage.barrierOpCount, test.barrier ? 1u : 0u) << test.name;
    EXPECT_FALSE(coverage.reasons.count(first)) << test.name;
    if (test.reason) {
      EXPECT_EQ(coverage.reasons[second],
                (llvm::SmallVector<std::string, 3>{test.reason}))
          << test.name;
    } else {
      EXPECT_FALSE(coverage.reasons.count(second)) << test.name;
    }
    EXPECT_TRUE(coverage.ok) << test.name;
  }
  EXPECT_TRUE(errors.empty());
}

// Verification skips the resources proven elsewhere; planning does not.
TEST_F(SyncPlanCheckTest, SkippedResourcesAndUnitFlags) {
  parse(R"mlir(
func.func @f(%u: !ub, %c: i32) {
  %x1 = arith.addi %c, %c {test.id = "x1"} : i32
  %x2 = arith.addi %c, %c {test.id = "x2"} : i32
  return
}
)mlir");
  Value u = argument(0);
  ResourceSet skipped;
  skipped.insert(u);
  Operation *first = op("x1"), *second = op("x2");
  const BufferAccess *write = makeAccess(first, u, kCubeCore, 5, false, true);
  const BufferAccess *read = makeAccess(second, u, kCubeCore, 5, true, false);
  for (bool verify : {false, true}) {
    BufferSyncCoverage coverage(function("f"));
    coverage.accessesOfOp[first].push_back(write);
    coverage.accessesOfOp[second].push_back(read);
    coverage.verifyMode = verify;
    coverage.skipResources = &skipped;
    run(coverage);
    EXPECT_TRUE(coverage.ok);
    EXPECT_EQ(coverage.barrierOps.contains(second), !verify);
  }
  EXPECT_TRUE(errors.empty());

  // A unit-flag resource gets its reason on every access, pending or not.
  BufferSyncCoverage coverage(function("f"));
  coverage.accessesOfOp[first].push_back(write);
  coverage.unitFlagResources = &skipped;
  run(coverage);
  EXPECT_EQ(coverage.reasons[first],
            (llvm::SmallVector<std::string, 3>{kUnitFlagReason.str()}));
}

// Past its budget the walk stops with one error on the function and clears
// `ok` even while planning; each outermost walk counts afresh.
TEST_F(SyncPlanCheckTest, VisitBudget) {
  parse(R"mlir(
func.func @f(%c: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %k = %c0 to %n step %c1 {
    %x = arith.addi %c, %c : i32
  }
  return
}
)mlir");
  BufferSyncCoverage coverage(function("f"));
  run(coverage);
  uint64_t visits = coverage.operationVisits;
  EXPECT_GT(visits, 4u);
  EXPECT_TRUE(coverage.ok);
  EXPECT_TRUE(errors.empty());

  coverage.planMemo.clear();
  coverage.visitBudget = visits;
  run(coverage);
  EXPECT_TRUE(coverage.ok);
  EXPECT_TRUE(errors.empty());

  coverage.planMemo.clear();
  coverage.visitBudget = visits - 1;
  run(coverage);
  EXPECT_FALSE(coverage.ok);
  EXPECT_EQ(errors, std::vector<std::string>{
                        "synchronization plan check exceeded its budget of " +
                        std::to_string(visits - 1) + " operation visits"});
  EXPECT_EQ(coverage.walkDepth, 0u);
}

// The remembered block walks of a loop nest are dropped once the walk has
// left its outermost loop: nothing is left after the function is walked, and
// a second walk visits as much as the first.
TEST_F(SyncPlanCheckTest, RememberedWalksLastAsLongAsTheirNest) {
  parse(R"mlir(
func.func @f(%c: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    %x = arith.addi %c, %c : i32
    scf.for %j = %c0 to %n step %c1 {
      %y = arith.addi %c, %c : i32
    }
  }
  scf.for %k = %c0 to %n step %c1 {
    %z = arith.addi %c, %c : i32
  }
  return
}
)mlir");
  BufferSyncCoverage coverage(function("f"));
  run(coverage);
  EXPECT_TRUE(coverage.planMemo.empty());
  EXPECT_EQ(coverage.operationVisits, 12u);
  // A second walk of the function finds nothing remembered from the first.
  run(coverage);
  EXPECT_EQ(coverage.operationVisits, 12u);
  EXPECT_TRUE(errors.empty());
}

// Inside a loop, the walks of blocks are remembered, but for the arms of an
// `scf.if` that hold no operation with regions: a loop body of many guarded
// arms would keep copies of its state per arm.
TEST_F(SyncPlanCheckTest, StraightArmsInsideLoopsAreNotRemembered) {
  parse(R"mlir(
func.func @f(%c: i32, %n: index, %p: i1) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    scf.if %p {
      %x = arith.addi %c, %c : i32
    }
    scf.if %p {
      scf.for %j = %c0 to %n step %c1 {
        %y = arith.addi %c, %c : i32
      }
    }
  }
  return
}
)mlir");
  llvm::SmallVector<scf::IfOp, 2> ifs;
  scf::ForOp outer;
  function("f").walk<WalkOrder::PreOrder>([&](Operation *op) {
    if (auto ifOp = dyn_cast<scf::IfOp>(op))
      ifs.push_back(ifOp);
    else if (auto loop = dyn_cast<scf::ForOp>(op); loop && !outer)
      outer = loop;
  });
  ASSERT_EQ(ifs.size(), 2u);
  BufferSyncCoverage coverage(function("f"));
  coverage.scopedAccesses = &noScopes;
  (void)checkSyncPlan(coverage, *outer.getBody(), PlanState(), ControlFacts(),
                      IterationFacts());
  EXPECT_TRUE(coverage.planMemo.contains(outer.getBody()));
  EXPECT_FALSE(coverage.planMemo.contains(&ifs[0].getThenRegion().front()));
  EXPECT_TRUE(coverage.planMemo.contains(&ifs[1].getThenRegion().front()));
}

// Verification after a planning walk on the same coverage walks the function
// again unless the planning walk was a clean one of the whole body: a walk of
// a nested block or one cut off by its budget proves nothing for the body.
TEST_F(SyncPlanCheckTest, VerificationRepeatsAllButACleanPlan) {
  parse(R"mlir(
func.func @f(%u: !ub, %w: !ub, %c: i32, %p: i1) {
  %x1 = arith.addi %c, %c {test.id = "x1"} : i32
  scf.if %p {
    %y = arith.addi %c, %c {test.id = "y"} : i32
  }
  %x2 = arith.addi %c, %c {test.id = "x2"} : i32
  return
}
)mlir");
  Value u = argument(0), w = argument(1);
  std::string uncovered = kUncoveredSamePipeMessage.str();
  std::string outOfBudget =
      "synchronization plan check exceeded its budget of 1 operation visits";
  constexpr uint64_t kDefault = BufferSyncCoverage::kDefaultPlanVisitBudget;
  struct Case {
    const char *name;
    bool dependence;     // x2 reads on mte2 what x1 wrote there
    bool nestedPlan;     // the planning walk covers the scf.if body only
    uint64_t planBudget; // visits allowed to the planning walk
    // Visits allowed to verification (none: any walk would exceed it).
    uint64_t verifyBudget;
    std::vector<std::string> errors;
    bool ok;
  } cases[] = {
      {"clean plan of the body", false, false, kDefault, 0, {}, true},
      {"plan of a nested block", true, true, kDefault, kDefault, {uncovered},
       false},
      {"plan out of budget", false, false, 1, 1, {outOfBudget, outOfBudget},
       false},
  };
  Operation *x1 = op("x1"), *y = op("y"), *x2 = op("x2");
  for (const Case &test : cases) {
    std::vector<std::string> seen;
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
      if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
        seen.push_back(diagnostic.str());
      return success();
    });
    BufferSyncCoverage coverage(function("f"));
    coverage.scopedAccesses = &noScopes;
    coverage.accessesOfOp[x1].push_back(
        makeAccess(x1, u, kVectorCore, 5, false, true));
    coverage.accessesOfOp[y].push_back(
        makeAccess(y, w, kVectorCore, 5, true, false));
    coverage.accessesOfOp[x2].push_back(makeAccess(
        x2, test.dependence ? u : w, kVectorCore, 5, true, false));
    coverage.visitBudget = test.planBudget;
    Block &planned =
        test.nestedPlan ? *y->getBlock() : function("f").getBody().front();
    (void)checkSyncPlan(coverage, planned, PlanState(), ControlFacts(),
                        IterationFacts());
    coverage.visitBudget = test.verifyBudget;
    EXPECT_EQ(coverage.recompute(/*skipResources=*/nullptr), test.ok)
        << test.name;
    EXPECT_EQ(seen, test.errors) << test.name;
  }
}

// An scf.if whose branches are straight lines passes the records they
// cannot touch around them. The state after it is the one a walk of every
// record gives: a passed record keeps its place, one that a barrier kept in
// the branch retires is gone where that branch is the only one and comes
// back after the rest from the branch that does not run.
TEST_F(SyncPlanCheckTest, RecordsPassedAroundBranches) {
  parse(R"mlir(
func.func @f(%u: !ub, %w: !ub, %c: i32, %p: i1) {
  %t = arith.constant true
  %a = arith.addi %c, %c {test.id = "a"} : i32
  %b = arith.addi %c, %c {test.id = "b"} : i32
  scf.if %p {
    %x = arith.addi %c, %c {test.id = "x"} : i32
    %y = arith.addi %c, %c {test.id = "y"} : i32
  }
  scf.if %t {
    %z = arith.addi %c, %c {test.id = "z"} : i32
    %v = arith.addi %c, %c {test.id = "v"} : i32
  }
  return
}
)mlir");
  Value u = argument(0), w = argument(1);
  constexpr uint32_t mte2 = 5, mte3 = 6;
  enum Mode { R, W };
  struct Access {
    const char *id;
    Value resource;
    uint32_t pipe;
    Mode mode;
  };
  struct Case {
    const char *name;
    std::vector<Access> accesses;
    // The records left, by operation, in order.
    std::vector<const char *> state;
  } cases[] = {
      // b (on w) is passed around and stays between a, walked, and x's new
      // record (a pure write after a's).
      {"passed record keeps its place",
       {{"a", u, mte2, W}, {"b", w, mte3, W}, {"x", u, mte2, W}},
       {"a", "b", "x"}},
      // The barrier kept before y retires every mte2 record in the branch,
      // a among them; the branch may not run, so a follows y.
      {"retired in a branch that may not run",
       {{"a", w, mte2, W}, {"x", u, mte2, W}, {"y", u, mte2, R}},
       {"y", "a"}},
      // b (on u, so walked) is retired there as well: both follow y, in
      // their order.
      {"retired with a walked record in a branch that may not run",
       {{"a", w, mte2, W}, {"b", u, mte2, R}, {"x", u, mte2, W},
        {"y", u, mte2, R}},
       {"y", "a", "b"}},
      // The same under a condition that holds: a is gone.
      {"retired in the only branch",
       {{"a", w, mte2, W}, {"z", u, mte2, W}, {"v", u, mte2, R}},
       {"v"}},
  };
  for (const Case &test : cases) {
    BufferSyncCoverage coverage(function("f"));
    for (const Access &access : test.accesses) {
      Operation *at = op(access.id);
      coverage.accessesOfOp[at].push_back(
          makeAccess(at, access.resource, kVectorCore, access.pipe,
                     access.mode == R, access.mode == W));
    }
    PlanState state = run(coverage);
    std::vector<Operation *> expected, seen;
    for (const char *id : test.state)
      expected.push_back(op(id));
    for (const PendingAccess &record : state)
      seen.push_back(record.access->op);
    EXPECT_EQ(seen, expected) << test.name;
  }
  EXPECT_TRUE(errors.empty());
}

// Inside a loop too, straight branches pass the records they cannot touch
// around them: @f (straight arms) ends in the state, the reasons and the
// barriers of @g, whose arms each hold an empty `scf.if` and so are walked
// with every record.
TEST_F(SyncPlanCheckTest, RecordsPassedAroundBranchesInsideLoops) {
  constexpr llvm::StringLiteral kBody = R"mlir(
  %t = arith.constant true
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %a = arith.addi %c, %c {test.id = "Pa"} : i32
  scf.for %i = %c0 to %n step %c1 {
    scf.if %p {
      %x = arith.addi %c, %c {test.id = "Px"} : i32
      %x2 = arith.addi %c, %c {test.id = "Pv"} : i32
      HOLD
    }
    scf.if %q {
      %y = arith.addi %c, %c {test.id = "Py"} : i32
      HOLD
    } else {
      %e = arith.addi %c, %c {test.id = "Pe"} : i32
      HOLD
    }
    %z = arith.addi %c, %c {test.id = "Pz"} : i32
  }
  return
)mlir";
  auto body = [&](llvm::StringRef prefix, llvm::StringRef hold) {
    std::string text = kBody.str();
    for (auto [from, to] : {std::pair<std::string, std::string>{"HOLD", hold.str()},
                            {"\"P", "\"" + prefix.str()}})
      for (size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
  };
  parse("func.func @f(%u: !ub, %w: !ub, %c: i32, %p: i1, %q: i1, "
        "%n: index) {" +
        body("f", "") +
        "}\nfunc.func @g(%u: !ub, %w: !ub, %c: i32, %p: i1, %q: i1, "
        "%n: index) {" +
        body("g", "scf.if %t {\n}") + "}\n");
  constexpr uint32_t mte2 = 5, mte3 = 6;
  enum Mode { R, W, RW };
  struct Access {
    const char *id;
    unsigned resource; // argument 0 (%u) or 1 (%w)
    uint32_t pipe;
    Mode mode;
  };
  std::vector<std::vector<Access>> cases = {
      {{"a", 0, mte2, W}, {"x", 0, mte2, W}, {"y", 1, mte3, W},
       {"e", 0, mte3, R}, {"z", 1, mte2, R}},
      {{"a", 1, mte2, W}, {"x", 0, mte2, W}, {"v", 1, mte3, R},
       {"y", 0, mte2, R}, {"e", 1, mte3, W}, {"z", 0, mte3, W}},
      {{"a", 0, mte3, W}, {"x", 1, mte3, R}, {"y", 1, mte3, W},
       {"e", 0, mte3, R}, {"z", 0, mte2, RW}},
      {{"a", 0, mte2, RW}, {"v", 1, mte2, W}, {"e", 1, mte2, R},
       {"z", 0, mte2, W}},
  };
  for (auto indexed : llvm::enumerate(cases)) {
    size_t index = indexed.index();
    const auto &test = indexed.value();
    struct Outcome {
      std::vector<std::string> state, reasons, barriers;
    };
    auto runOn = [&](llvm::StringRef name) {
      func::FuncOp function = this->function(name);
      std::string prefix = name.str();
      BufferSyncCoverage coverage(function);
      for (const Access &access : test) {
        Operation *at = op(prefix + access.id);
        coverage.accessesOfOp[at].push_back(makeAccess(
            at, function.getArgument(access.resource), kVectorCore,
            access.pipe, access.mode != W, access.mode != R));
      }
      coverage.scopedAccesses = &noScopes;
      PlanState state = checkSyncPlan(coverage, function.getBody().front(),
                                      PlanState(), ControlFacts(),
                                      IterationFacts());
      Outcome outcome;
      outcome.state =
          describeRecords(state, prefix, [](const PendingAccess &record) {
            return record.widened ? "*" : "";
          });
      for (const Access &access : test) {
        Operation *at = op(prefix + access.id);
        for (const std::string &text : coverage.reasons.lookup(at))
          outcome.reasons.push_back(std::string(access.id) + ": " + text);
        if (coverage.barrierOps.contains(at))
          outcome.barriers.push_back(access.id);
      }
      return outcome;
    };
    Outcome passed = runOn("f"), walked = runOn("g");
    EXPECT_FALSE(walked.state.empty()) << index;
    EXPECT_EQ(passed.state, walked.state) << index;
    EXPECT_EQ(passed.reasons, walked.reasons) << index;
    EXPECT_EQ(passed.barriers, walked.barriers) << index;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(SyncPlanCheckTest, InsertPendingJoinsVariants) {
  parse(R"mlir(
func.func @f(%u: !ub, %p: i1, %q: i1, %r: i1) {
  return
}
)mlir");
  Value u = argument(0), p = argument(1), q = argument(2), r = argument(3);
  Operation *ret = &function("f").getBody().front().back();
  const BufferAccess *a = makeAccess(ret, u, kCubeCore, 5, false, true);
  const BufferAccess *b = makeAccess(ret, u, kCubeCore, 6, true, false);

  PlanState state;
  EXPECT_TRUE(insertPending(state, PendingAccess::create(a, {{p, true}, {q, true}}, a)));
  // A variant keeps the facts both paths share.
  EXPECT_TRUE(insertPending(state, PendingAccess::create(a, {{q, true}, {r, true}}, a)));
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0].path, (ControlFacts{{q, true}}));
  EXPECT_FALSE(insertPending(state, PendingAccess::create(a, {{q, true}}, a)));
  // A record of another access, and one with other loops, are not variants.
  EXPECT_TRUE(insertPending(state, PendingAccess::create(b, {}, b)));
  PendingAccess looped = PendingAccess::create(a, {{p, true}}, a);
  looped.accessLoops.push_back(ret);
  EXPECT_TRUE(insertPending(state, looped));
  ASSERT_EQ(state.size(), 3u);
  // A widened record absorbs every record of its access into the first.
  PendingAccess widened = looped;
  widened.widened = true;
  EXPECT_TRUE(insertPending(state, widened));
  ASSERT_EQ(state.size(), 2u);
  EXPECT_TRUE(state[0].widened);
  EXPECT_EQ(state[0].access, a);
  EXPECT_TRUE(state[0].path.empty() && state[0].accessLoops.empty());
  EXPECT_EQ(state[0].handoffAccess, a);
  EXPECT_EQ(state[1].access, b);
  EXPECT_FALSE(insertPending(state, looped));
  EXPECT_EQ(state.size(), 2u);
}

TEST_F(SyncPlanCheckTest, InsertPendingWidensManyVariants) {
  parse(R"mlir(
func.func @f(%u: !ub, %c: i32) {
  return
}
)mlir");
  Value u = argument(0);
  Operation *ret = &function("f").getBody().front().back();
  const BufferAccess *a = makeAccess(ret, u, kCubeCore, 5, false, true);
  // Distinct fake loop pointers, never dereferenced.
  alignas(8) static char loops[9][8];
  PlanState state;
  for (unsigned i = 0; i < 8; ++i) {
    PendingAccess record = PendingAccess::create(a, {}, a);
    record.accessLoops.push_back(reinterpret_cast<Operation *>(loops[i]));
    EXPECT_TRUE(insertPending(state, record));
  }
  EXPECT_EQ(state.size(), 8u);
  PendingAccess ninth = PendingAccess::create(a, {}, a);
  ninth.accessLoops.push_back(reinterpret_cast<Operation *>(loops[8]));
  EXPECT_TRUE(insertPending(state, ninth));
  ASSERT_EQ(state.size(), 1u);
  EXPECT_TRUE(state[0].widened);
  EXPECT_TRUE(state[0].accessLoops.empty());
}

// One inserter joins a sequence of records into a state exactly as
// inserting them one by one does: the same answers and the same state
// after each record, through variants, widening past eight records and the
// absorption a widened record makes (which renumbers the state).
TEST_F(SyncPlanCheckTest, PendingInserterJoinsAsInsertPending) {
  parse(R"mlir(
func.func @f(%u: !ub, %p: i1, %q: i1) {
  return
}
)mlir");
  Value u = argument(0), p = argument(1), q = argument(2);
  Operation *ret = &function("f").getBody().front().back();
  const BufferAccess *a = makeAccess(ret, u, kCubeCore, 5, false, true);
  const BufferAccess *b = makeAccess(ret, u, kCubeCore, 6, true, false);
  const BufferAccess *c = makeAccess(ret, u, kCubeCore, 7, false, true);
  // Distinct fake loop pointers, never dereferenced.
  alignas(8) static char loops[10][8];
  auto record = [&](const BufferAccess *access, ControlFacts path,
                    int loop = -1, bool widened = false) {
    PendingAccess made = PendingAccess::create(access, path, access);
    if (loop >= 0)
      made.accessLoops.push_back(reinterpret_cast<Operation *>(loops[loop]));
    made.widened = widened;
    return made;
  };
  std::vector<PendingAccess> sequence = {
      record(a, {{p, true}, {q, true}}), record(b, {}),
      record(a, {{q, true}}),            record(c, {{p, false}}, 0),
      record(a, {{p, true}}, 1),         record(b, {{q, true}}, 2),
      record(c, {{p, false}}, 0),        record(b, {}, -1, true),
      record(a, {{q, true}}, 1)};
  for (int loop = 0; loop < 9; ++loop)
    sequence.push_back(record(c, {}, loop));
  sequence.push_back(record(a, {}, 3));
  sequence.push_back(record(b, {{p, true}}, 4));

  PlanState oneByOne;
  PlanState joined;
  PendingInserter inserter(joined);
  // Records handed over to an inserter join the same way.
  PlanState movedIn;
  PendingInserter taker(movedIn);
  for (auto [step, next] : llvm::enumerate(sequence)) {
    SCOPED_TRACE(step);
    PendingAccess handed = next;
    bool changed = insertPending(oneByOne, next);
    EXPECT_EQ(inserter.insert(next), changed);
    EXPECT_EQ(taker.insert(std::move(handed)), changed);
    EXPECT_EQ(joined, oneByOne);
    EXPECT_EQ(movedIn, oneByOne);
  }
  // A record joined with an identical one changes nothing.
  for (size_t index = 0; index < joined.size(); ++index) {
    SCOPED_TRACE(index);
    PlanState before = joined;
    PendingAccess again = joined[index];
    EXPECT_FALSE(inserter.insert(again));
    EXPECT_FALSE(taker.insert(std::move(again)));
    EXPECT_EQ(joined, before);
    EXPECT_EQ(movedIn, before);
  }
  // The nine records of `c` were widened into one.
  EXPECT_EQ(llvm::count_if(joined, [&](const PendingAccess &r) {
              return r.access == c;
            }),
            1);
}

// Leaving a loop records it for a Tensor chosen per iteration and drops the
// facts that vary with it.
TEST_F(SyncPlanCheckTest, ExitLoop) {
  parse(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %c: i32, %p: i1) {
  scf.for %i = %c to %c step %c : i32 {
    %odd = arith.trunci %i {test.id = "odd"} : i32 to i1
    %t = arith.select %odd, %u0, %u1 {test.id = "t"} : !ub
    %x1 = arith.addi %c, %c {test.id = "chosen"} : i32
    %x2 = arith.addi %c, %c {test.id = "fixed"} : i32
  } {test.id = "loop"}
  %x3 = arith.addi %c, %c {test.id = "after"} : i32
  return
}
)mlir");
  Operation *loop = op("loop");
  Value p = argument(3), odd = value("odd");
  BufferSyncCoverage coverage(function("f"));
  numberLoops(function("f"), coverage.loopOrder);
  const BufferAccess *chosen =
      makeAccess(op("chosen"), argument(0), kCubeCore, 5, false, true);
  accesses.back().tensor = value("t");
  const BufferAccess *fixed =
      makeAccess(op("fixed"), argument(0), kCubeCore, 6, true, false);
  const BufferAccess *after =
      makeAccess(op("after"), argument(0), kCubeCore, 6, true, false);
  coverage.accessesOfOp[op("chosen")].push_back(chosen);
  PlanState state = {
      PendingAccess::create(chosen, {{odd, true}, {p, false}}, chosen),
      PendingAccess::create(fixed, {{p, true}}, fixed)};
  PendingAccess handed = PendingAccess::create(after, {}, after);
  handed.handedOff = true;
  handed.handoffAccess = chosen;
  state.push_back(handed);
  exitLoop(coverage, state, loop);
  ASSERT_EQ(state.size(), 3u);
  EXPECT_EQ(state[0].accessLoops, (llvm::SmallVector<Operation *, 4>{loop}));
  EXPECT_EQ(state[0].path, (ControlFacts{{p, false}}));
  EXPECT_TRUE(state[1].accessLoops.empty());
  EXPECT_EQ(state[1].path, (ControlFacts{{p, true}}));
  // The access after the loop was handed to one inside it.
  EXPECT_TRUE(state[2].accessLoops.empty());
  EXPECT_EQ(state[2].handoffLoops, (llvm::SmallVector<Operation *, 4>{loop}));
  // A loop enters each list at most twice.
  for (int i = 0; i < 3; ++i)
    exitLoop(coverage, state, loop);
  EXPECT_EQ(state[0].accessLoops.size(), 2u);
}

// Leaving the loops of a nest keeps each record's loop lists in loop
// order (inner loops first), each loop at most twice, whatever the order
// the loops are left in.
TEST_F(SyncPlanCheckTest, ExitLoopKeepsLoopListsInOrder) {
  parse(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %c: i32) {
  scf.for %i = %c to %c step %c : i32 {
    scf.for %j = %c to %c step %c : i32 {
      %s = arith.addi %i, %j {test.id = "s"} : i32
      %odd = arith.trunci %s {test.id = "odd"} : i32 to i1
      %t = arith.select %odd, %u0, %u1 {test.id = "t"} : !ub
      %x = arith.addi %c, %c {test.id = "x"} : i32
    } {test.id = "inner"}
  } {test.id = "outer"}
  return
}
)mlir");
  Operation *inner = op("inner"), *outer = op("outer");
  BufferSyncCoverage coverage(function("f"));
  numberLoops(function("f"), coverage.loopOrder);
  const BufferAccess *x =
      makeAccess(op("x"), argument(0), kCubeCore, 5, false, true);
  accesses.back().tensor = value("t");
  coverage.accessesOfOp[op("x")].push_back(x);
  using Loops = llvm::SmallVector<Operation *, 4>;
  struct Step {
    Operation *left;
    Loops loops; // of the record afterwards
  } steps[] = {
      {inner, {inner}},
      {outer, {inner, outer}},
      {inner, {inner, inner, outer}},
      {inner, {inner, inner, outer}},
      {outer, {inner, inner, outer, outer}},
      {outer, {inner, inner, outer, outer}},
  };
  PlanState state = {PendingAccess::create(x, {}, x)};
  for (auto [index, step] : llvm::enumerate(steps)) {
    exitLoop(coverage, state, step.left);
    ASSERT_EQ(state.size(), 1u) << index;
    EXPECT_EQ(state[0].accessLoops, step.loops) << index;
    EXPECT_EQ(state[0].handoffLoops, step.loops) << index;
  }
}

// The records straight branches cannot touch pass around them, but for
// records of one access (which go through together and join there), those
// that the path of the walk excludes (which no branch reaches), and those
// whose holder a lock handed over in a branch completes: each case's entry
// state ends, with the same reasons, as after arms that hold an `scf.if`
// (and so are walked with every record), after each of two straight
// branches in turn.
TEST_F(SyncPlanCheckTest, StraightBranchesWalkTheRecordsTheyMayChange) {
  constexpr llvm::StringLiteral kBody = R"mlir(
  %a = arith.addi %c, %c {test.id = "Pa"} : i32
  %b = arith.addi %c, %c {test.id = "Pb"} : i32
  scf.if %r {
    %x = arith.addi %c, %c {test.id = "Px"} : i32
    HOLD
  }
  scf.if %r {
    %y = arith.addi %c, %c {test.id = "Py"} : i32
    HOLD
  } else {
    HOLD
  }
  return
)mlir";
  auto body = [&](llvm::StringRef prefix, llvm::StringRef hold) {
    std::string text = kBody.str();
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"HOLD", hold.str()},
          {"\"P", "\"" + prefix.str()}})
      for (size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
  };
  const char *signature =
      "(%u: !ub, %w: !ub, %c: i32, %p: i1, %q: i1, %r: i1) {";
  parse(std::string("func.func @f") + signature + body("f", "") +
        "}\nfunc.func @g" + signature + body("g", "scf.if %p {\n}") + "}\n");
  constexpr uint32_t mte2 = 5, mte3 = 6;
  // The entry records, by the operation whose access (on %w) they are and
  // their path; the branches write %u.
  struct Record {
    const char *id;
    int path; // 0: none, 1: p, 2: q
  };
  struct Case {
    std::vector<Record> records;
    // The walk's path: p false, or none.
    bool underNotP = false;
    // Whether a also reads %u and the branches write it inside one lock
    // scope with that read.
    bool locked = false;
    // The records left (operation / number of path facts, `>` for a
    // handed-off record).
    std::vector<std::string> expected;
  } cases[] = {
      // The two records of a join into one without facts.
      {{{"a", 1}, {"a", 2}}, false, false, {"a/0", "x/1", "y/1"}},
      {{{"a", 1}, {"b", 2}, {"a", 2}},
       false,
       false,
       {"a/0", "b/1", "x/1", "y/1"}},
      {{{"b", 0}, {"a", 1}, {"b", 1}, {"a", 2}},
       false,
       false,
       {"b/0", "a/0", "x/1", "y/1"}},
      {{{"a", 1}, {"b", 2}}, false, false, {"a/1", "b/1", "x/1", "y/1"}},
      // a (on p) cannot run on the walk's path.
      {{{"a", 1}, {"b", 2}}, true, false, {"b/1", "x/2", "y/2"}},
      // x and y take the lock of a's read of %u over: the records a holds
      // (the entry's and a's own two) are handed to them where the branch
      // runs.
      {{{"a", 0}, {"b", 0}},
       false,
       true,
       {"a>/0", "b/0", "a>/0", "x/1", "y/1", "a>/0", "a>/0", "a/0", "a/0"}},
  };
  for (auto indexed : llvm::enumerate(cases)) {
    size_t index = indexed.index();
    const auto &test = indexed.value();
    struct Outcome {
      std::vector<std::string> state, reasons;
    };
    auto runOn = [&](llvm::StringRef name) {
      func::FuncOp function = this->function(name);
      std::string prefix = name.str();
      Value u = function.getArgument(0), w = function.getArgument(1);
      BufferSyncCoverage coverage(function);
      ScopedAccessIndex scopes;
      scopes.scopes.emplace_back();
      scopes.scopes.back().tensors.push_back(u);
      llvm::DenseMap<Operation *, const BufferAccess *> accessOf;
      // (The accesses of the entry records are not the operations' own
      // but for the locked read: the walk makes no records of them.)
      for (const char *id : {"a", "b"}) {
        Operation *at = op(prefix + id);
        accessOf[at] = makeAccess(at, w, kVectorCore, mte2, true, false);
      }
      if (test.locked) {
        Operation *a = op(prefix + "a");
        coverage.accessesOfOp[a].push_back(accessOf[a]);
        coverage.accessesOfOp[a].push_back(
            makeAccess(a, u, kVectorCore, mte2, true, false));
        scopes.scopesOfOp[a].push_back(0);
      }
      for (const char *id : {"x", "y"}) {
        Operation *at = op(prefix + id);
        coverage.accessesOfOp[at].push_back(
            makeAccess(at, u, kVectorCore, mte3, false, true));
        if (test.locked)
          scopes.scopesOfOp[at].push_back(0);
      }
      ControlFacts control;
      if (test.underNotP)
        control.push_back({function.getArgument(3), false});
      PlanState entry;
      for (const Record &record : test.records) {
        const BufferAccess *access = accessOf[op(prefix + record.id)];
        ControlFacts path;
        if (record.path != 0)
          path.push_back({function.getArgument(record.path + 2), true});
        entry.push_back(PendingAccess::create(access, path, access));
      }
      coverage.scopedAccesses = &scopes;
      PlanState state =
          checkSyncPlan(coverage, function.getBody().front(),
                        std::move(entry), control, IterationFacts());
      Outcome outcome;
      outcome.state =
          describeRecords(state, prefix, [](const PendingAccess &record) {
            return record.handedOff ? ">" : "";
          });
      for (const char *id : {"a", "b", "x", "y"})
        for (const std::string &text :
             coverage.reasons.lookup(op(prefix + id)))
          outcome.reasons.push_back(std::string(id) + ": " + text);
      return outcome;
    };
    Outcome passed = runOn("f"), walked = runOn("g");
    EXPECT_EQ(passed.state, walked.state) << index;
    EXPECT_EQ(passed.reasons, walked.reasons) << index;
    EXPECT_EQ(walked.state, test.expected) << index;
  }
  EXPECT_TRUE(errors.empty());
}

// The join after straight branches: the records of an empty else branch
// are appended as they are only when none meets a record of its access;
// the general walk (@g*, whose then branch holds an empty `scf.if`) ends in
// the same state.
TEST_F(SyncPlanCheckTest, StraightBranchJoinsMeetRecordsOfOneAccess) {
  // @f0/@g0 without an else branch, @f1/@g1 with one.
  std::string text;
  for (const char *kind : {"f", "g"})
    for (const char *withElse : {"0", "1"}) {
      std::string prefix = std::string(kind) + withElse;
      auto id = [&](const char *name) {
        return "{test.id = \"" + prefix + name + "\"} : i32\n";
      };
      text += "func.func @" + prefix +
              "(%u: !ub, %w: !ub, %c: i32, %p: i1, %r: i1) {\n"
              "  %a = arith.addi %c, %c " + id("a") +
              "  %b = arith.addi %c, %c " + id("b") +
              "  scf.if %r {\n"
              "    %x = arith.addi %c, %c " + id("x") +
              (*kind == 'g' ? "    scf.if %p {\n    }\n" : "") + "  }" +
              (*withElse == '1'
                   ? " else {\n    %e = arith.addi %c, %c " + id("e") + "  }"
                   : std::string()) +
              "\n  return\n}\n";
    }
  parse(text);
  constexpr uint32_t mte2 = 5, mte3 = 6;
  struct Record {
    const char *id;
    bool onU;      // on %u (the branches' resource) rather than %w
    int path;      // 0: none, 1: not r, 2: not r and p
  };
  struct Case {
    const char *name;
    std::vector<Record> records;
    // Whether the `scf.if` has an else branch, whose e makes records of
    // x's access.
    bool elseAsX;
    std::vector<std::string> expected;
  } cases[] = {
      {"an else-only record is appended", {{"a", false, 1}}, false,
       {"x/1", "a/1"}},
      {"two else-only records of one access join",
       {{"a", false, 1}, {"a", false, 2}}, false, {"x/1", "a/1"}},
      {"a record kept by both branches joins itself", {{"b", true, 0}},
       false, {"b/0", "x/1"}},
      {"records of one access from both branches join", {}, true,
       {"x/0"}},
  };
  for (const Case &test : cases) {
    auto runOn = [&](const char *kind) {
      std::string prefix = kind + std::string(test.elseAsX ? "1" : "0");
      func::FuncOp function = this->function(prefix);
      Value u = function.getArgument(0), w = function.getArgument(1);
      BufferSyncCoverage coverage(function);
      coverage.scopedAccesses = &noScopes;
      Operation *xOp = op(prefix + "x");
      const BufferAccess *x = makeAccess(xOp, u, kVectorCore, mte3, false, true);
      coverage.accessesOfOp[xOp].push_back(x);
      if (test.elseAsX)
        coverage.accessesOfOp[op(prefix + "e")].push_back(x);
      // (The entry records' accesses make no records of their own.)
      llvm::DenseMap<Operation *, const BufferAccess *> accessOf;
      PlanState entry;
      for (const Record &record : test.records) {
        Operation *at = op(prefix + record.id);
        const BufferAccess *&access = accessOf[at];
        if (!access)
          access = makeAccess(at, record.onU ? u : w, kVectorCore, mte2,
                              true, false);
        ControlFacts path;
        if (record.path != 0)
          path.push_back({function.getArgument(4), false});
        if (record.path == 2)
          path.push_back({function.getArgument(3), true});
        entry.push_back(PendingAccess::create(access, path, access));
      }
      PlanState state =
          checkSyncPlan(coverage, function.getBody().front(),
                        std::move(entry), ControlFacts(), IterationFacts());
      return describeRecords(state, prefix,
                             [](const PendingAccess &) { return ""; });
    };
    std::vector<std::string> straight = runOn("f");
    EXPECT_EQ(straight, runOn("g")) << test.name;
    EXPECT_EQ(straight, test.expected) << test.name;
  }
  EXPECT_TRUE(errors.empty());
}

// A remembered walk answers only an entry state equal to its own in every
// record: walks of one loop body from states differing in any one record
// each end in their own state.
TEST_F(SyncPlanCheckTest, RememberedWalksMatchWholeEntryStates) {
  parse(R"mlir(
func.func @f(%u: !ub, %c: i32, %p: i1, %q: i1) {
  scf.for %i = %c to %c step %c : i32 {
    %x = arith.addi %c, %c {test.id = "x"} : i32
  } {test.id = "loop"}
  %a = arith.addi %c, %c {test.id = "a"} : i32
  return
}
)mlir");
  Block &body = *cast<scf::ForOp>(op("loop")).getBody();
  BufferSyncCoverage coverage(function("f"));
  coverage.scopedAccesses = &noScopes;
  // Three records of accesses no operation of the body makes; the table
  // gives each one's path (0: none, 1: p, 2: q).
  const BufferAccess *records[3];
  for (const BufferAccess *&record : records)
    record = makeAccess(op("a"), argument(0), kVectorCore, 5, true, false);
  std::vector<std::vector<int>> entries = {
      {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
      {0, 0, 2}, {0, 0},    {0, 0, 0}, {1, 0, 0},
  };
  for (auto [index, paths] : llvm::enumerate(entries)) {
    PlanState entry;
    for (auto [slot, path] : llvm::enumerate(paths)) {
      ControlFacts facts;
      if (path != 0)
        facts.push_back({argument(path + 1), true});
      entry.push_back(PendingAccess::create(records[slot], facts,
                                            records[slot]));
    }
    PlanState state = checkSyncPlan(coverage, body, entry, ControlFacts(),
                                    IterationFacts());
    EXPECT_EQ(state, entry) << index;
  }
  // The last two repeat the first two; the rest are remembered each.
  EXPECT_EQ(coverage.planMemo.lookup(&body).size(), entries.size() - 2);
  EXPECT_TRUE(errors.empty());
}

// A remembered walk answers an entry equal to its own whether the walk that
// was remembered took its entry over or its caller kept it, and whatever
// the layout of the map of induction facts: equal maps may list their facts
// in different orders.
TEST_F(SyncPlanCheckTest, RememberedWalksAnswerEqualEntries) {
  parse(R"mlir(
func.func @f(%u: !ub, %w: !ub, %c: i32) {
  scf.for %i = %c to %c step %c : i32 {
    %x = arith.addi %c, %c {test.id = "x"} : i32
  } {test.id = "loop"}
  %a0 = arith.addi %c, %c {test.id = "a0"} : i32
  %a1 = arith.addi %c, %c {test.id = "a1"} : i32
  %a2 = arith.addi %c, %c {test.id = "a2"} : i32
  %a3 = arith.addi %c, %c {test.id = "a3"} : i32
  %a4 = arith.addi %c, %c {test.id = "a4"} : i32
  %a5 = arith.addi %c, %c {test.id = "a5"} : i32
  return
}
)mlir");
  Block &body = *cast<scf::ForOp>(op("loop")).getBody();
  const BufferAccess *pending =
      makeAccess(op("a0"), argument(0), kVectorCore, 5, true, false);
  const BufferAccess *made =
      makeAccess(op("x"), argument(1), kVectorCore, 5, false, true);
  // Two maps of the same facts, one sized far beyond its facts and filled
  // the other way round, so that the two list their facts in different
  // orders.
  llvm::SmallVector<Operation *, 6> keys;
  for (const char *id : {"a0", "a1", "a2", "a3", "a4", "a5"})
    keys.push_back(op(id));
  IterationFacts facts;
  for (auto [index, key] : llvm::enumerate(keys))
    facts[key] = index;
  auto order = [](const IterationFacts &map) {
    std::vector<Operation *> listed;
    for (auto [key, value] : map)
      listed.push_back(key);
    return listed;
  };
  IterationFacts relaid;
  for (unsigned buckets = 128; buckets <= (1u << 16); buckets *= 2) {
    relaid = IterationFacts(buckets);
    for (Operation *key : llvm::reverse(keys))
      relaid[key] = facts.lookup(key);
    if (order(relaid) != order(facts))
      break;
  }
  ASSERT_EQ(relaid, facts);
  ASSERT_NE(order(relaid), order(facts));

  for (bool ownedFirst : {true, false}) {
    BufferSyncCoverage coverage(function("f"));
    coverage.scopedAccesses = &noScopes;
    coverage.accessesOfOp[op("x")].push_back(made);
    PlanState entry;
    entry.push_back(PendingAccess::create(pending, ControlFacts(), pending));
    auto walk = [&](bool owned, const IterationFacts &with) {
      return owned ? checkSyncPlan(coverage, body, PlanState(entry),
                                   ControlFacts(), with)
                   : checkSyncPlan(coverage, body, entry, ControlFacts(),
                                   with);
    };
    PlanState first = walk(ownedFirst, facts);
    uint64_t visits = coverage.operationVisits;
    PlanState second = walk(!ownedFirst, relaid);
    EXPECT_EQ(first.size(), 2u) << ownedFirst;
    EXPECT_EQ(second, first) << ownedFirst;
    // The second walk visited nothing: the first one answered it.
    EXPECT_GT(visits, 0u) << ownedFirst;
    EXPECT_EQ(coverage.operationVisits, 0u) << ownedFirst;
    EXPECT_EQ(coverage.planMemo.lookup(&body).size(), 1u) << ownedFirst;
  }
  EXPECT_TRUE(errors.empty());
}

// After a loop that surely runs, the records its body retires stay retired
// (the state before the loop does not come back), on the first walk of the
// loop as on later ones; after a loop that may run no trip they come back.
TEST_F(SyncPlanCheckTest, RecordsRetiredInALoopThatRuns) {
  parse(R"mlir(
func.func @f(%u: !ub, %w: !ub, %c: i32, %n: index) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c4 = arith.constant 4 : index
  %a = arith.addi %c, %c {test.id = "a"} : i32
  scf.for %i = %c0 to %c4 step %c1 {
    %x = arith.addi %c, %c {test.id = "x"} : i32
  }
  %b = arith.addi %c, %c {test.id = "b"} : i32
  scf.for %j = %c0 to %n step %c1 {
    %y = arith.addi %c, %c {test.id = "y"} : i32
  }
  return
}
)mlir");
  BufferSyncCoverage coverage(function("f"));
  coverage.accessesOfOp[op("a")].push_back(
      makeAccess(op("a"), argument(0), kVectorCore, 5, true, false));
  coverage.accessesOfOp[op("b")].push_back(
      makeAccess(op("b"), argument(0), kVectorCore, 6, true, false));
  // `x` and `y` keep barriers on their queues: each retires what is
  // pending there.
  coverage.accessesOfOp[op("x")].push_back(
      makeAccess(op("x"), argument(1), kVectorCore, 5, false, true));
  coverage.accessesOfOp[op("y")].push_back(
      makeAccess(op("y"), argument(1), kVectorCore, 6, false, true));
  coverage.barrierOps.insert(op("x"));
  coverage.barrierOps.insert(op("y"));
  auto none = [](const PendingAccess &) { return ""; };
  // `a` is gone after the first loop; `b` comes back after the second.
  std::vector<std::string> expected = {"x/0", "y/0", "b/0"};
  for (int walk = 0; walk < 2; ++walk)
    EXPECT_EQ(describeRecords(run(coverage), "", none), expected) << walk;
  EXPECT_TRUE(errors.empty());
}

// Leaving a loop inserts the records of an access again only as far as
// that changes them: records the loop makes equivalent join, an access
// with more than eight records is widened to one, and records that neither
// touches stay as they were, in order.
TEST_F(SyncPlanCheckTest, ExitLoopJoinsOnlyWhatItChanges) {
  parse(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %c: i32, %p: i1) {
  scf.for %i = %c to %c step %c : i32 {
    %odd = arith.trunci %i {test.id = "odd"} : i32 to i1
    %t = arith.select %odd, %u0, %u1 {test.id = "t"} : !ub
    %x = arith.addi %c, %c {test.id = "x"} : i32
  } {test.id = "loop"}
  %y = arith.addi %c, %c {test.id = "y"} : i32
  return
}
)mlir");
  Operation *loop = op("loop");
  Value p = argument(3);
  BufferSyncCoverage coverage(function("f"));
  numberLoops(function("f"), coverage.loopOrder);
  // `x`'s Tensor varies with the loop; `y` lies after it.
  const BufferAccess *x =
      makeAccess(op("x"), argument(0), kCubeCore, 5, false, true);
  accesses.back().tensor = value("t");
  coverage.accessesOfOp[op("x")].push_back(x);
  const BufferAccess *y =
      makeAccess(op("y"), argument(0), kCubeCore, 5, true, false);
  // Holders after the loop: records handed to different ones are never
  // equivalent, and the loop changes none of them.
  std::vector<const BufferAccess *> holders;
  for (int i = 0; i < 9; ++i)
    holders.push_back(
        makeAccess(op("y"), argument(1), kCubeCore, 6, true, false));
  auto handed = [&](int holder) {
    PendingAccess record = PendingAccess::create(y, {}, holders[holder]);
    record.handedOff = true;
    return record;
  };
  // `x` handed to the first holder, after leaving the loop `times` times.
  auto handedX = [&](unsigned times) {
    PendingAccess record = PendingAccess::create(x, {}, holders[0]);
    record.handedOff = true;
    record.accessLoops.assign(times, loop);
    return record;
  };
  auto inLoops = [&](unsigned times, bool polarity) {
    PendingAccess record = PendingAccess::create(x, {{p, polarity}}, x);
    record.accessLoops.assign(times, loop);
    record.handoffLoops.assign(2, loop);
    return record;
  };
  struct Case {
    PlanState entry;
    PlanState expected;
  } cases[] = {
      // Once and twice in the loop: both twice afterwards, joined.
      {{inLoops(1, true), handed(0), inLoops(2, false)},
       {[&] {
          PendingAccess joined = inLoops(2, true);
          joined.path.clear();
          return joined;
        }(),
        handed(0)}},
      // A record joins an equivalent one of its access past another, and
      // the records after it are inserted again too: the second record
      // handed to the same holder joins the first.
      {{handed(1), inLoops(1, true), handedX(0), handed(0), inLoops(2, false),
        handed(0), handed(2)},
       {handed(1),
        [&] {
          PendingAccess joined = inLoops(2, true);
          joined.path.clear();
          return joined;
        }(),
        handedX(1), handed(0), handed(2)}},
      // Eight records of one access stay; a ninth widens them to one.
      {{handed(0), handed(1), handed(2), handed(3), handed(4), handed(5),
        handed(6), handed(7), inLoops(2, true)},
       {handed(0), handed(1), handed(2), handed(3), handed(4), handed(5),
        handed(6), handed(7), inLoops(2, true)}},
      {{handed(0), handed(1), handed(2), handed(3), handed(4), handed(5),
        handed(6), handed(7), handed(8)},
       {[&] {
         PendingAccess widened = handed(0);
         widened.handoffAccess = y;
         widened.handedOff = false;
         widened.widened = true;
         return widened;
       }()}},
  };
  for (auto [index, test] : llvm::enumerate(cases)) {
    PlanState state = test.entry;
    exitLoop(coverage, state, loop);
    EXPECT_EQ(state, test.expected) << index;
  }
}

// Inserting a state into another (the loop walks' joins) changes it as
// inserting its records one by one would; a state inserted into itself is
// left as it is only when no record meets an equivalent earlier one of its
// access and no widened record would be widened further.
TEST_F(SyncPlanCheckTest, InsertAllPendingJoinsAsOneByOne) {
  parse(R"mlir(
func.func @f(%u: !ub, %c: i32, %p: i1) {
  %x = arith.addi %c, %c {test.id = "x"} : i32
  %y = arith.addi %c, %c {test.id = "y"} : i32
  return
}
)mlir");
  Value p = argument(2);
  const BufferAccess *x =
      makeAccess(op("x"), argument(0), kVectorCore, 5, true, false);
  const BufferAccess *y =
      makeAccess(op("y"), argument(0), kVectorCore, 6, true, false);
  auto on = [&](const BufferAccess *access, ControlFacts path) {
    return PendingAccess::create(access, path, access);
  };
  PendingAccess handedWidened = on(x, {});
  handedWidened.widened = true;
  handedWidened.handedOff = true;
  handedWidened.handoffAccess = y;
  PendingAccess widened = on(x, {});
  widened.widened = true;
  struct Case {
    PlanState into, from;
  } cases[] = {
      {{on(x, {{p, true}}), on(y, {})}, {on(x, {{p, true}}), on(y, {})}},
      {{on(x, {{p, true}}), on(x, {{p, false}})},
       {on(x, {{p, true}}), on(x, {{p, false}})}},
      {{handedWidened, on(y, {})}, {handedWidened, on(y, {})}},
      {{widened, on(y, {})}, {widened, on(y, {})}},
      {{on(x, {{p, true}})}, {on(x, {{p, false}})}},
      // States alike in front, then apart: the records in front change
      // nothing unless one of them is widened or follows an equivalent
      // record of its access.
      {{on(y, {}), on(x, {{p, true}})}, {on(y, {}), on(x, {{p, false}})}},
      {{on(x, {{p, true}}), on(x, {{p, false}})},
       {on(x, {{p, true}}), on(x, {{p, false}}), on(y, {})}},
      {{handedWidened, on(y, {})}, {handedWidened, on(y, {}), on(y, {})}},
      {{on(y, {}), on(x, {{p, true}}), on(y, {{p, false}})},
       {on(y, {}), on(x, {{p, true}}), on(y, {{p, true}})}},
  };
  bool changedAny = false, keptAny = false;
  for (auto [index, test] : llvm::enumerate(cases)) {
    PlanState expected = test.into;
    PendingInserter inserter(expected, test.from.size());
    bool expectedChange = false;
    for (const PendingAccess &record : test.from)
      expectedChange |= inserter.insert(record);
    PlanState state = test.into;
    EXPECT_EQ(insertAllPending(state, test.from), expectedChange) << index;
    EXPECT_EQ(state, expected) << index;
    (expectedChange ? changedAny : keptAny) = true;
  }
  EXPECT_TRUE(changedAny && keptAny);
}

} // namespace
