//===- CrossCoreSyncTest.cpp - cross-core model and queries ---------------===//
//
// The parts of the cross-core verification that IR remarks cannot reach:
// users detached from the function, and the nesting order of operations.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/BufferAccessModel.h"
#include "transforms/sync/CounterLifecycle.h"
#include "transforms/sync/CounterWaitOrder.h"
#include "transforms/sync/CrossCoreModel.h"
#include "transforms/sync/CrossCoreQueries.h"
#include "transforms/sync/DisjointSelections.h"
#include "transforms/sync/OwnershipWalk.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Parses small kernels in which the cube core stores a UB buffer and the vector core copies it
// out, then calls the queries and verifiers directly and compares the exact error messages. The
// text constants below are fragments that share the names `%u`, `%c`, `%g`, `%z` and `%k`, so a
// test builds a kernel by listing them in program order. The credit check collects the accesses,
// fills a model, walks the ownership and sorts the resulting phases into the lists that the
// verifier takes. The wait order check skips those steps and hands over a bare model with a
// counter map made by hand.
constexpr llvm::StringLiteral kTypes = R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!hub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
)mlir";

/// The cube core stores a UB Buffer that a vector core copies out, on the
/// allocated counter 3.
constexpr llvm::StringLiteral kCubeHalf = R"mlir(
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !hub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
)mlir";
constexpr llvm::StringLiteral kVectorHalf = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
      orvvec.sync_intra_arrive mte3, %k
)mlir";
// An arrival with no wait of its own before it, so `checkCredits` lists it as a prime. It runs on
// the vector core, the reader of the buffer, which is the side the cases accept a first credit
// from.
constexpr llvm::StringLiteral kPrime = R"mlir(
      orvvec.sync_intra_arrive mte3, %k
)mlir";
// A wait with no arrival of the same core after it. Its phase therefore has no release, and
// `checkCredits` lists it as a drain.
constexpr llvm::StringLiteral kDrain = R"mlir(
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
)mlir";
// The same kind of leading arrival as `kPrime`, but issued by the cube core, which writes the
// buffer. The cases use it to provoke the wrong receiver message.
constexpr llvm::StringLiteral kCubePrime = R"mlir(
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
)mlir";
constexpr llvm::StringLiteral kVectorDrain = R"mlir(
      orvvec.sync_intra_wait mte3, %k
)mlir";

class CrossCoreSyncTest : public SyncProofTestFixture {
public:
  // The fixture keeps a StringRef to the prefix and not a copy, so the text has to outlive the
  // test, as this constant does. The using declarations make protected members public, because the
  // free helper functions below use them through a reference.
  CrossCoreSyncTest() : SyncProofTestFixture(kTypes) {}
  using SyncProofTestFixture::ctx;
  using SyncProofTestFixture::function;
  using SyncProofTestFixture::parse;
};

// A trial rewrite may detach a second `velkir.buffer_resource` over the same
// Buffer; the detached one is not a user the handle is chosen from.
TEST_F(CrossCoreSyncTest, ResourceHandleSkipsDetachedUsers) {
  parse(R"mlir(
    func.func @f(%u: !ub) {
      %r = velkir.buffer_resource %u {test.id = "kept"} : !ub
      %s = velkir.buffer_resource %u {test.id = "trial"} : !ub
      return
    }
  )mlir");
  Value buffer = argument(0);
  Operation *kept = op("kept");
  Operation *trial = op("trial");
  // Two attached resources: no single handle.
  EXPECT_EQ(getResourceHandle(buffer), buffer);
  // `remove` unlinks the operation from its block but keeps its operands, so the buffer still has
  // two users here. The handle must be found by ignoring the one without a parent block. Nothing
  // owns the operation from now on, hence the explicit `destroy` below.
  trial->remove();
  EXPECT_EQ(getResourceHandle(buffer), kept->getResult(0));
  trial->destroy();
  EXPECT_EQ(getResourceHandle(buffer), kept->getResult(0));
}

TEST_F(CrossCoreSyncTest, OrderByNestingDepthIsStableDeepestFirst) {
  parse(R"mlir(
    func.func @f(%p: i1) {
      %a = arith.constant {test.id = "a"} 0 : i64
      scf.if %p {
        scf.if %p {
          %c = arith.constant {test.id = "c"} 2 : i64
        }
        %b = arith.constant {test.id = "b"} 1 : i64
      }
      %d = arith.constant {test.id = "d"} 3 : i64
      return
    }
  )mlir");
  SmallVector<Operation *> ops = {op("a"), nullptr, op("b"), op("c"),
                                  op("d")};
  orderByNestingDepth(ops);
  // `c` sits inside two `scf.if`, `b` inside one, and `a` and `d` directly in the function. The
  // last two have equal depth and keep their input order, and the null entry moves from second
  // place to the end.
  SmallVector<Operation *> expected = {op("c"), op("b"), op("a"), op("d"),
                                       nullptr};
  EXPECT_EQ(ops, expected);
}

/// Walks the function `@f`, gathers the lists of the counter 3 as the
/// counter lifecycle does (every UB access maps to the counter) and
/// returns the errors of `verifyCounterCredits`.
std::vector<std::string> checkCredits(CrossCoreSyncTest &test,
                                      llvm::ArrayRef<llvm::StringRef> parts,
                                      uint64_t budget = kCrossCorePairBudget) {
  std::string body = "func.func @f(%u: !hub, %c: !l0c, %g: !gm, %z: i32) {\n"
                     "  %k = arith.constant 3 : i64\n";
  for (llvm::StringRef part : parts)
    body += part.str();
  body += "  return\n}\n";
  test.parse(body);
  Operation *f = test.function("f");
  return collectErrors(test.ctx, [&] {
    SyncProofContext context;
    initializeSyncProofContext(context, f);
    bool failed = false;
    ScopedAccessIndex scoped;
    BufferAccessCollector collector(failed, context, scoped);
    collectFunctionBufferAccesses(collector, f);
    // A failing ASSERT returns from the enclosing function, which must return void. That works
    // inside this lambda but would not compile directly in the helper, which returns a vector.
    ASSERT_FALSE(failed);
    CrossCoreSyncModel model(f);
    // The budget is set before the walk, so a test that passes 0 also needs the walk to succeed
    // with 0, or the assertion on `model.ok` below fails first.
    model.setPairBudget(budget);
    for (Value resource : selectCrossCoreResources(collector.accesses))
      model.crossCoreResources.insert(resource);
    model.addCrossCoreAccesses(collector.accesses);
    walkFunctionOwnership(model);
    ASSERT_TRUE(model.ok);
    Value counter;
    // The last constant visited wins. The kernel has exactly one, `%k`, so a fragment that brings
    // another `arith.constant` would silently replace the counter.
    f->walk([&](arith::ConstantOp constant) { counter = constant; });
    llvm::MapVector<Value, Value> resourceCounters;
    for (Value resource : model.crossCoreResources)
      resourceCounters[resource] = counter;
    llvm::DenseSet<Operation *> released;
    SmallVector<Operation *> drains;
    SmallVector<uint32_t> releasedPhases;
    llvm::DenseSet<uint32_t> protectedPhases;
    // Sorts the phases found by the walk. One without a release is a drain, represented by its
    // acquiring wait. The others are recorded by their index in `model.phases`, so that list must
    // not change before the verifier has run, and those that cover an access of their own core
    // also count as protected.
    for (auto [index, phase] : llvm::enumerate(model.phases)) {
      for (const PhaseRelease &release : phase.releases)
        released.insert(release.op);
      if (!phase.firstReleaseOp) {
        drains.push_back(phase.acquireOp);
        continue;
      }
      releasedPhases.push_back(index);
      if (phase.coversOwnCoreAccess)
        protectedPhases.insert(index);
    }
    SmallVector<Operation *> primes;
    // An arrival that releases no phase is a prime. This has to follow the loop above, because
    // `released` must hold the releases of every phase before an arrival can be judged a leftover.
    // Operations that are not sync endpoints decode to an empty optional and are skipped.
    f->walk([&](Operation *op) {
      std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op);
      if (endpoint && !endpoint->isWait && !released.contains(op))
        primes.push_back(op);
    });
    verifyCounterCredits(model, counter, primes, drains, releasedPhases,
                         protectedPhases, collector.accesses,
                         resourceCounters);
  });
}

TEST_F(CrossCoreSyncTest, CounterCredits) {
  using Errors = std::vector<std::string>;
  struct Case {
    const char *name;
    SmallVector<llvm::StringRef> parts;
    // Compared as a whole vector, so the order and the number of repeated messages matter as much
    // as their text.
    Errors errors;
  };
  // A handoff outside a credit is reported once per released phase. Without any credit the cube
  // half and the vector half give two messages, while with the drain between them the cube half is
  // enclosed and the vector half alone is reported. A prime or drain without its partner adds its
  // own message in front and leaves both halves unenclosed.
  Case cases[] = {
      {"enclosed, primed by the reader", {kPrime, kCubeHalf, kVectorHalf, kDrain}, {}},
      {"no credit at all",
       {kCubeHalf, kVectorHalf},
       {kNotEnclosedByCreditMessage.str(), kNotEnclosedByCreditMessage.str()}},
      {"primed by the writer",
       {kCubePrime, kCubeHalf, kVectorHalf, kVectorDrain},
       {kWrongCreditReceiverMessage.str()}},
      {"prime without drain",
       {kPrime, kCubeHalf, kVectorHalf},
       {kPrimeWithoutDrainMessage.str(), kNotEnclosedByCreditMessage.str(),
        kNotEnclosedByCreditMessage.str()}},
      {"drain without prime",
       {kCubeHalf, kVectorHalf, kDrain},
       {kDrainWithoutPrimeMessage.str(), kNotEnclosedByCreditMessage.str(),
        kNotEnclosedByCreditMessage.str()}},
      {"handoff after the drain",
       {kPrime, kCubeHalf, kDrain, kVectorHalf},
       {kNotEnclosedByCreditMessage.str()}},
      // The second pair encloses nothing, so it protects no handoff, and
      // its prime comes from the writer.
      {"two credits around one handoff",
       {kPrime, kCubePrime, kCubeHalf, kVectorHalf, kDrain, kVectorDrain},
       {kOverlappingCreditsMessage.str(), kOverlappingCreditsMessage.str(),
        kNoProtectedHandoffMessage.str(), kWrongCreditReceiverMessage.str()}},
      {"empty credit",
       {kCubeHalf, kVectorHalf, kPrime, kDrain},
       {kNotEnclosedByCreditMessage.str(), kNotEnclosedByCreditMessage.str(),
        kNoProtectedHandoffMessage.str()}},
  };
  for (const Case &testCase : cases)
    EXPECT_EQ(checkCredits(*this, testCase.parts), testCase.errors)
        << testCase.name;
}

TEST_F(CrossCoreSyncTest, CreditPairingStopsAtTheBudget) {
  using Errors = std::vector<std::string>;
  // With the default budget these parts give no error, as the first case of `CounterCredits`
  // shows. The single message expected here thus comes from the budget alone, and no credit error
  // may follow it.
  Errors errors = checkCredits(*this, {kPrime, kCubeHalf, kVectorHalf, kDrain},
                               /*budget=*/0);
  EXPECT_EQ(errors, Errors{kPairBudgetMessage.str()});
}

/// Two vector phases on one counter, on v and on mte3, with `between`
/// between them; returns the errors of `verifyCounterWaitOrder`.
std::vector<std::string> checkWaitOrder(CrossCoreSyncTest &test,
                                        llvm::StringRef between) {
  // The cube core fills `%u1` and `%u2` in one phase, then the vector core uses `%u1` on v and
  // `%u2` on mte3. The text is cut in two so that `between` lands after the arrival on v and
  // before the wait on mte3.
  std::string body = R"mlir(
    func.func @f(%u1: !hub, %u2: !hub, %c: !l0c, %g: !gm, %z: i32) {
      %k = velkir.sync_resource
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
      velkir.cube_store_ub %u1, %c unit_flag %z : !hub, !l0c
      velkir.cube_store_ub %u2, %c unit_flag %z : !hub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
      orvvec.sync_intra_wait v, %k
      velkir.vf(%u1 : !hub) {
      ^bb0(%x: !hub):
        velkir.vf_yield
      } {velkir.vf_arg_effects = [1 : i8]}
      orvvec.sync_intra_arrive v, %k
  )mlir";
  body += between.str();
  body += R"mlir(
      orvvec.sync_intra_wait mte3, %k
      velkir.dma_ub2gm %g, %u2 l2_cache_ctl %z : !gm, !hub
      orvvec.sync_intra_arrive mte3, %k
      return
    }
  )mlir";
  test.parse(body);
  Operation *f = test.function("f");
  return collectErrors(test.ctx, [&] {
    CrossCoreSyncModel model(f);
    Value counter;
    f->walk([&](SyncResourceOp op) { counter = op; });
    auto function = cast<func::FuncOp>(f);
    llvm::MapVector<Value, Value> resourceCounters;
    // Arguments 0 and 1 are `%u1` and `%u2`. Both are mapped to the one counter by hand, since
    // this check runs without collecting accesses or walking the ownership.
    resourceCounters[function.getArgument(0)] = counter;
    resourceCounters[function.getArgument(1)] = counter;
    bool ordered = verifyCounterWaitOrder(model, f, resourceCounters);
    // The returned flag and the model state must agree in the failing case as well as in the
    // passing one.
    EXPECT_EQ(ordered, model.ok);
  });
}

// With a node table too small for the branch conditions, the walk's false
// nodes mean nothing: the function is refused instead of trusted.
TEST_F(CrossCoreSyncTest, WalkRefusesExhaustedConditions) {
  parse(R"mlir(
    func.func @f(%u: !hub, %c: !l0c, %g: !gm, %z: i32, %p: i1, %q: i1) {
      %k = velkir.sync_resource
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !hub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
      scf.if %p {
        orvvec.sync_intra_wait mte3, %k
      } else {
        orvvec.sync_intra_wait mte3, %k
      }
      scf.if %q {
        velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
      }
      orvvec.sync_intra_arrive mte3, %k
      return
    }
  )mlir");
  Operation *f = function("f");
  // Returns the model state together with the errors, so that a refusal without a message, or a
  // message without a refusal, also fails the comparison. The model is built anew for each limit.
  auto walk = [&](uint32_t nodeLimit) {
    bool ok = true;
    std::vector<std::string> errors = collectErrors(ctx, [&] {
      SyncProofContext context;
      initializeSyncProofContext(context, f);
      bool failed = false;
      ScopedAccessIndex scoped;
      BufferAccessCollector collector(failed, context, scoped);
      collectFunctionBufferAccesses(collector, f);
      ASSERT_FALSE(failed);
      CrossCoreSyncModel model(f, nullptr, nodeLimit);
      for (Value resource : selectCrossCoreResources(collector.accesses))
        model.crossCoreResources.insert(resource);
      model.addCrossCoreAccesses(collector.accesses);
      walkFunctionOwnership(model);
      ok = model.ok;
    });
    return std::make_pair(ok, errors);
  };
  // The default limit accepts this kernel without errors, which shows that the refusal with a
  // limit of 3 is due to the table size and not to the handoff itself.
  EXPECT_EQ(walk(kDefaultPredicateNodeLimit),
            std::make_pair(true, std::vector<std::string>{}));
  EXPECT_EQ(walk(3), std::make_pair(false, std::vector<std::string>{
                                               kConditionLimitMessage.str()}));
}

TEST_F(CrossCoreSyncTest, CounterWaitOrder) {
  using Errors = std::vector<std::string>;
  EXPECT_EQ(checkWaitOrder(*this, ""),
            Errors{kUnorderedCounterWaitsMessage.str()});
  // The kernel is the same as in the failing call except for this one barrier, so the barrier is
  // what orders the two waits.
  EXPECT_EQ(checkWaitOrder(*this, "orvvec.sync_pipe all\n"), Errors{});
}

} // namespace
