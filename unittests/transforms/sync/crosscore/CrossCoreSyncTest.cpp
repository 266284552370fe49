//===- CrossCoreSyncTest.cpp - cross-core model and queries ---------------===//
//
// The parts of the cross-core verification that IR remarks cannot reach:
// users detached from the function, and the nesting order of operations.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/CounterEndpointSearch.h"
#include "transforms/sync/crosscore/CounterLifecycle.h"
#include "transforms/sync/crosscore/CounterWaitOrder.h"
#include "transforms/sync/crosscore/CrossCoreModel.h"
#include "transforms/sync/crosscore/CrossCoreQueries.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/crosscore/OwnershipBoundaryAnalysis.h"
#include "transforms/sync/crosscore/OwnershipScopes.h"
#include "transforms/sync/crosscore/OwnershipWalk.h"
#include "transforms/sync/proofs/BufferAccessModel.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "llvm/Support/FormatVariadic.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Alias lines put in front of each parsed body. `!hub`, `!l0c` and `!gm` share one 16 by 16 f32
// layout, so a kernel can store from L0C to UB and copy on to GM without a change of shape; `!ub`
// is a flat tensor of 64 elements for the test that needs a Buffer and no transfer.
constexpr llvm::StringLiteral kCrossCoreTypes = R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!hub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gm = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
)mlir";

/// The cube core stores a UB Buffer that a vector core copies out, on the
/// counter %k.
constexpr llvm::StringLiteral kCubeHalf = R"mlir(
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
      velkir.cube_store_ub %u, %c unit_flag %z : !hub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
)mlir";
// The vector side of the handoff: its wait pairs with the arrival at the end of `kCubeHalf`, and
// its own arrival is the credit for a later cube wait. The text uses `%k`, `%u`, `%g` and `%z`,
// which the enclosing function must define under those names.
constexpr llvm::StringLiteral kVectorHalf = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
      orvvec.sync_intra_arrive mte3, %k
)mlir";
// An arrival that ends no phase. Placed first, it gives the wait that opens `kCubeHalf` its
// credit, since the arrival of `kVectorHalf` comes too late for that wait.
constexpr llvm::StringLiteral kPrime = R"mlir(
      orvvec.sync_intra_arrive mte3, %k
)mlir";
// Takes up the arrival that `kVectorHalf` leaves over once there is a prime. The counts then
// balance: two vector arrivals (prime and half) against two cube waits (half and drain).
constexpr llvm::StringLiteral kDrain = R"mlir(
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
)mlir";
// The prime in the other direction: the cube core, which writes the Buffer, gives the credit.
// `kVectorDrain` is the matching wait on the vector core.
constexpr llvm::StringLiteral kCubePrime = R"mlir(
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
)mlir";
constexpr llvm::StringLiteral kVectorDrain = R"mlir(
      orvvec.sync_intra_wait mte3, %k
)mlir";
/// A vector handoff without an access.
constexpr llvm::StringLiteral kEmptyVectorPair = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      orvvec.sync_intra_arrive mte3, %k
)mlir";

// The helpers below are free functions that take the fixture by reference, so the protected
// members of the base that they need are made public here by the using declarations.
class CrossCoreSyncTest : public SyncProofTestFixture {
public:
  // The base keeps a `StringRef` to the alias text and does not copy it, so the text must outlive
  // the fixture; a constant with static storage does.
  CrossCoreSyncTest() : SyncProofTestFixture(kCrossCoreTypes) {}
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
  // Both operations are looked up while they are attached: `op` searches from the module, which no
  // longer holds `trial` once it is removed.
  Operation *kept = op("kept");
  Operation *trial = op("trial");
  // Two attached resources: no single handle.
  EXPECT_EQ(getResourceHandle(buffer), buffer);
  // `remove` takes the operation out of its block but leaves its operands in place, so `trial` is
  // still in the use list of the Buffer. The query has to tell it from an attached user.
  trial->remove();
  EXPECT_EQ(getResourceHandle(buffer), kept->getResult(0));
  // A removed operation belongs to no block, so nothing else frees it. Destroying it also drops
  // its use of the Buffer, which must not change the answer.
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
  // The depths are 2 for `c`, 1 for `b`, and 0 for `a` and `d`. The null entry stands in the
  // middle of the input, so the test sees it move.
  SmallVector<Operation *> ops = {op("a"), nullptr, op("b"), op("c"), op("d")};
  orderByNestingDepth(ops);
  // `a` and `d` tie and keep their input order, which a sort that is not stable could swap. The
  // null entry goes behind the operations of depth 0.
  SmallVector<Operation *> expected = {op("c"), op("b"), op("a"), op("d"),
                                       nullptr};
  EXPECT_EQ(ops, expected);
}

/// A kernel `@f(%u, %c, %g, %z, %p, %n)` whose body is `parts` after the
/// counter `%k` (a `velkir.sync_resource`, or the constant 3 with
/// `constantCounter`) and the index constants `%c0`, `%c1` and `%c4`.
/// Parses it, walks its cross-core accesses in a fresh model with the pair
/// budget `budget` (the walk must pass) and hands the model, the accesses
/// and the map of every cross-core resource to `%k` to `check`; returns the
/// errors.
std::vector<std::string> checkWalkedKernel(
    CrossCoreSyncTest &test, llvm::ArrayRef<llvm::StringRef> parts,
    bool constantCounter, uint64_t budget,
    llvm::function_ref<void(CrossCoreSyncModel &, llvm::ArrayRef<BufferAccess>,
                            Value, const llvm::MapVector<Value, Value> &)>
        check) {
  // The index constants come before `%k`, which does no harm to the search for the counter below:
  // that search looks for an i64 result and passes over values of type index.
  std::string body = "func.func @f(%u: !hub, %c: !l0c, %g: !gm, %z: i32, "
                     "%p: i1, %n: index) {\n"
                     "  %c0 = arith.constant 0 : index\n"
                     "  %c1 = arith.constant 1 : index\n"
                     "  %c4 = arith.constant 4 : index\n";
  // Both forms give `%k` the type i64, so the same parts parse with either. The choice decides
  // whether the kernel has an allocated counter or a logical one.
  body += constantCounter ? "  %k = arith.constant 3 : i64\n"
                          : "  %k = velkir.sync_resource\n";
  for (llvm::StringRef part : parts)
    body += part.str();
  body += "  return\n}\n";
  test.parse(body);
  Operation *f = test.function("f");
  // The ASSERT macros in the callback return from the callback alone. The caller still gets the
  // errors collected so far, and the test is marked as failed.
  return collectErrors(test.ctx, [&] {
    SyncProofContext context;
    initializeSyncProofContext(context, f);
    FunctionBufferAccesses collected(context);
    ASSERT_TRUE(collected.collect(f));
    // A view into `collected`, which therefore has to stay alive until `check` has returned.
    llvm::ArrayRef<BufferAccess> accesses = collected.collector.accesses;
    CrossCoreSyncModel model(f);
    // Set before the accesses are adopted and walked. Even a budget of 0 has to get through both
    // steps, as the assertions below demand, so that a test can see the verification after them
    // run out.
    model.setPairBudget(budget);
    ASSERT_TRUE(model.adoptCrossCoreAccesses(accesses));
    walkFunctionOwnership(model);
    ASSERT_TRUE(model.ok);
    Value counter;
    // Takes the first operation with a single i64 result. `%k` stands before the parts, so an i64
    // value defined in a part cannot replace it.
    f->walk([&](Operation *op) {
      if (!counter && op->getNumResults() == 1 &&
          op->getResult(0).getType().isInteger(64))
        counter = op->getResult(0);
    });
    // The kernel has one counter, so each cross-core resource is mapped to it. The map keeps
    // insertion order, which makes a traversal of it follow `crossCoreResources`.
    llvm::MapVector<Value, Value> resourceCounters;
    for (Value resource : model.crossCoreResources)
      resourceCounters[resource] = counter;
    check(model, accesses, counter, resourceCounters);
  });
}

/// Gathers the lists of the counter 3 of the kernel of `parts` as the
/// counter lifecycle does and returns the errors of `verifyCounterCredits`.
std::vector<std::string> checkCredits(CrossCoreSyncTest &test,
                                      llvm::ArrayRef<llvm::StringRef> parts,
                                      uint64_t budget = kCrossCorePairBudget) {
  // Credits belong to allocated counters, hence the constant `%k`; with a logical counter the
  // lifecycle has no credits to check.
  return checkWalkedKernel(
      test, parts, /*constantCounter=*/true, budget,
      [&](CrossCoreSyncModel &model, llvm::ArrayRef<BufferAccess> accesses,
          Value counter,
          const llvm::MapVector<Value, Value> &resourceCounters) {
        Operation *f = model.getFunction();
        llvm::DenseSet<Operation *> released;
        SmallVector<Operation *> drains;
        SmallVector<uint32_t> releasedPhases;
        llvm::DenseSet<uint32_t> protectedPhases;
        // Sorts the phases by whether their wait is followed by a release. For `kPrime`,
        // `kCubeHalf`, `kVectorHalf`, `kDrain` this gives one drain and two released phases, both
        // protected, and the arrival left over is the prime.
        for (auto [index, phase] : llvm::enumerate(model.phases)) {
          for (const PhaseRelease &release : phase.releases)
            released.insert(release.op);
          // A wait without any release opens no handoff and counts as a drain. It is left out of
          // `releasedPhases`, so no credit has to enclose it.
          if (!phase.firstReleaseOp) {
            drains.push_back(phase.acquireOp);
            continue;
          }
          // Phases are named by their index in `model.phases`. Such a phase is protected if its
          // own core accesses a Buffer in it; the pair of `kEmptyVectorPair`, for example, is
          // released but holds no access.
          releasedPhases.push_back(index);
          if (phase.coversOwnCoreAccess)
            protectedPhases.insert(index);
        }
        SmallVector<Operation *> primes;
        // Runs after the loop over the phases because `released` has to hold the releases of all
        // phases first; otherwise the arrival that ends a later phase would be taken for a prime.
        // Operations that are no sync endpoint decode to nothing and are skipped.
        f->walk([&](Operation *op) {
          std::optional<SyncEndpoint> endpoint = decodeSyncEndpoint(op);
          if (endpoint && !endpoint->isWait && !released.contains(op))
            primes.push_back(op);
        });
        verifyCounterCredits(model, counter, primes, drains, releasedPhases,
                             protectedPhases, accesses, resourceCounters);
      });
}

TEST_F(CrossCoreSyncTest, CounterCredits) {
  using Errors = std::vector<std::string>;
  // `errors` is compared as a whole vector, so the number and the order of the messages matter as
  // well as their text.
  struct Case {
    const char *name;
    SmallVector<llvm::StringRef> parts;
    Errors errors;
  };
  // A handoff has a cube phase and a vector phase, and each needs a credit around it. Without a
  // credit the "not enclosed" message therefore comes twice; with the drain between the halves,
  // the cube phase is enclosed and the message comes once, for the vector phase. A prime or drain
  // without its partner adds its own message and encloses nothing.
  Case cases[] = {
      {"enclosed, primed by the reader",
       {kPrime, kCubeHalf, kVectorHalf, kDrain},
       {}},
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
  // Each case parses a new module into the same fixture and replaces the previous one, so no
  // operation or value may be carried over from one case to the next.
  for (const Case &testCase : cases)
    EXPECT_EQ(checkCredits(*this, testCase.parts), testCase.errors)
        << testCase.name;
}

TEST_F(CrossCoreSyncTest, CreditPairingStopsAtTheBudget) {
  using Errors = std::vector<std::string>;
  // The same kernel has no errors under the default budget, as the first case of `CounterCredits`
  // shows, so the one error expected here comes from the budget.
  Errors errors = checkCredits(*this, {kPrime, kCubeHalf, kVectorHalf, kDrain},
                               /*budget=*/0);
  EXPECT_EQ(errors, Errors{kPairBudgetMessage.str()});
}

/// Runs the ownership scopes and then the counter lifecycle, with the pair
/// budget `budget`, on the walked kernel of `parts` (the scopes must pass);
/// returns the errors of the lifecycle.
std::vector<std::string>
checkLifecycle(CrossCoreSyncTest &test, llvm::ArrayRef<llvm::StringRef> parts,
               bool constantCounter = false,
               std::optional<uint64_t> budget = std::nullopt) {
  // The walk and the scopes run with the full budget. A smaller `budget` takes effect after them,
  // which ties an error about the budget to the lifecycle.
  return checkWalkedKernel(
      test, parts, constantCounter, kCrossCorePairBudget,
      [&](CrossCoreSyncModel &model, llvm::ArrayRef<BufferAccess> accesses,
          Value, const llvm::MapVector<Value, Value> &resourceCounters) {
        Operation *f = model.getFunction();
        // The scopes are verified on the same model first, and a failure there ends the callback:
        // the lifecycle is tested on a model whose scopes hold.
        verifyCrossCoreOwnershipScopes(model, f, accesses, resourceCounters);
        ASSERT_TRUE(model.ok);
        // Tests whether a budget was given, not its value, so a budget of 0 is set too. Without
        // one the model goes on with the budget it has.
        if (budget)
          model.setPairBudget(*budget);
        verifyCrossCoreCounterLifecycle(model, f, accesses, resourceCounters);
      });
}

TEST_F(CrossCoreSyncTest, CounterLifecycle) {
  using Errors = std::vector<std::string>;
  // The vector core waits before the cube core's wait, and arrives after
  // it.
  constexpr llvm::StringLiteral kCrossedPair = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      orvcube.sync_intra_wait fixpipe, %k {velkir.sync.banks = 1 : i32}
      orvvec.sync_intra_arrive mte3, %k
      velkir.cube_store_ub %u, %c unit_flag %z : !hub, !l0c
      orvcube.sync_intra_arrive fixpipe, %k {velkir.sync.banks = 1 : i32}
  )mlir";
  // The wait and the arrival run on both paths, the read when `%p` holds. With `%p` false the
  // handoff is empty, which is accepted if the cube core has published before the wait.
  constexpr llvm::StringLiteral kBranchRead = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      scf.if %p {
        velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
      }
      orvvec.sync_intra_arrive mte3, %k
  )mlir";
  // With `%p` false the wait has run but no arrival follows, so the phase stays open on that path.
  constexpr llvm::StringLiteral kReleasedInBranch = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      scf.if %p {
        velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
        orvvec.sync_intra_arrive mte3, %k
      }
  )mlir";
  // The read runs in the first iteration only: lifted out of the loop, it
  // runs whenever the wait does.
  constexpr llvm::StringLiteral kFirstIterationRead = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      scf.for %i = %c0 to %c4 step %c1 {
        %first = arith.cmpi eq, %i, %c0 : index
        scf.if %first {
          velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
        }
      }
      orvvec.sync_intra_arrive mte3, %k
  )mlir";
  // The upper bound is the argument `%n`. For `%n` = 0 the body does not run and the read is
  // skipped, unlike the loop from 0 to 4 above, whose first iteration is certain.
  constexpr llvm::StringLiteral kMaybeNoIteration = R"mlir(
      orvvec.sync_intra_wait mte3, %k
      scf.for %i = %c0 to %n step %c1 {
        velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
      }
      orvvec.sync_intra_arrive mte3, %k
  )mlir";
  // One arrival without a wait of its own. Added after a complete handoff, it leaves the counter
  // with one arrival too many.
  constexpr llvm::StringLiteral kExtraArrival =
      "orvvec.sync_intra_arrive mte3, %k\n";
  // One wait with no arrival after it, the opposite imbalance to `kExtraArrival`.
  constexpr llvm::StringLiteral kExtraWait =
      "orvvec.sync_intra_wait mte3, %k\n";
  struct Case {
    const char *name;
    SmallVector<llvm::StringRef> parts;
    Errors errors;
  };
  // The counter is a `velkir.sync_resource`, so a plain handoff passes without prime or drain. An
  // empty vector pair still needs a cube phase to meet: alone after the handoff it has no peer,
  // and a second `kCubeHalf` behind it supplies one. For a read in one branch the order of the
  // parts decides, since the cube core must have published before the vector wait.
  Case cases[] = {
      {"plain handoff", {kCubeHalf, kVectorHalf}, {}},
      {"empty pair after the handoff",
       {kCubeHalf, kVectorHalf, kEmptyVectorPair},
       {kNoRendezvousPeerMessage.str()}},
      {"empty pair, then a cube phase released after it",
       {kCubeHalf, kVectorHalf, kEmptyVectorPair, kCubeHalf},
       {}},
      {"empty pair released after the cube phase's wait",
       {kCubeHalf, kVectorHalf, kCrossedPair},
       {kIncompleteRendezvousMessage.str()}},
      {"second arrival",
       {kCubeHalf, kVectorHalf, kExtraArrival},
       {kLogicalUnmatchedArrivalMessage.str()}},
      {"trailing wait",
       {kCubeHalf, kVectorHalf, kExtraWait},
       {kLogicalUnmatchedWaitMessage.str()}},
      {"released in one branch only",
       {kCubeHalf, kReleasedInBranch},
       {kUnreleasedAcquireMessage.str()}},
      // The cube core published before the wait on every path on which the
      // read is skipped.
      {"read in one branch after the publication",
       {kCubeHalf, kBranchRead},
       {}},
      // Only the phases before the wait can have published for it.
      {"read in one branch, published before and after",
       {kCubeHalf, kBranchRead, kCubeHalf},
       {}},
      {"read in one branch, nothing published before",
       {kBranchRead, kCubeHalf},
       {kEmptyHandoffPathMessage.str()}},
      {"read in the first iteration", {kFirstIterationRead, kCubeHalf}, {}},
      {"loop that may not run",
       {kMaybeNoIteration, kCubeHalf},
       {kEmptyHandoffPathMessage.str()}},
  };
  for (const Case &testCase : cases)
    EXPECT_EQ(checkLifecycle(*this, testCase.parts), testCase.errors)
        << testCase.name;
}

// An allocated counter has its credits checked; a logical one has none.
TEST_F(CrossCoreSyncTest, CounterLifecycleChecksCreditsOfAllocatedCounters) {
  using Errors = std::vector<std::string>;
  // The kernel of the "plain handoff" case above, which has no errors on a logical counter. On the
  // constant 3 both of its phases lack a credit.
  EXPECT_EQ(checkLifecycle(*this, {kCubeHalf, kVectorHalf},
                           /*constantCounter=*/true),
            (Errors{kNotEnclosedByCreditMessage.str(),
                    kNotEnclosedByCreditMessage.str()}));
  EXPECT_EQ(checkLifecycle(*this, {kPrime, kCubeHalf, kVectorHalf, kDrain},
                           /*constantCounter=*/true),
            Errors{});
  // On a logical counter the prime and the drain are no credit but two endpoints without a
  // partner: an arrival that no wait takes and a wait that no arrival serves.
  EXPECT_EQ(checkLifecycle(*this, {kPrime, kCubeHalf, kVectorHalf, kDrain}),
            (Errors{kLogicalUnmatchedArrivalMessage.str(),
                    kLogicalUnmatchedWaitMessage.str()}));
}

TEST_F(CrossCoreSyncTest, CounterLifecycleStopsAtTheBudget) {
  using Errors = std::vector<std::string>;
  // With the full budget this kernel is refused because the empty pair has no peer. With a budget
  // of 0 the search stops before it can tell, and the budget is the one thing reported.
  EXPECT_EQ(checkLifecycle(*this, {kCubeHalf, kVectorHalf, kEmptyVectorPair},
                           /*constantCounter=*/false, /*budget=*/0),
            Errors{kPairBudgetMessage.str()});
}

// Handoffs under independent guards: each access may follow any earlier one,
// but one of another version under none of its phases shares no scope with
// it, so the comparison does not walk back to it.
TEST_F(CrossCoreSyncTest, OwnershipScopesSkipAccessesOfOtherScopes) {
  using Errors = std::vector<std::string>;
  // Also serves as the smaller budget below, so changing it changes the size of the kernel and the
  // limit together.
  constexpr unsigned kBranches = 12;
  std::vector<std::string> branches;
  for (unsigned k = 0; k < kBranches; ++k)
    branches.push_back(llvm::formatv(R"mlir(
      %ck{0} = arith.constant {0} : index
      %q{0} = arith.cmpi slt, %ck{0}, %n : index
      scf.if %q{0} {{
      {1}{2}      }
)mlir",
                                     k, kCubeHalf, kVectorHalf)
                           .str());
  // `parts` holds views into the strings of `branches`. It is filled once `branches` is complete,
  // because growing that vector could move the strings.
  llvm::SmallVector<llvm::StringRef> parts{kPrime};
  parts.append(branches.begin(), branches.end());
  parts.push_back(kDrain);
  // Every pair of one core's accesses is a pair step of a walk that goes
  // all the way back: 2 * 12 * 11 / 2 of them.
  for (uint64_t budget : {uint64_t(kBranches), kCrossCorePairBudget})
    EXPECT_EQ(
        checkWalkedKernel(
            *this, parts, /*constantCounter=*/false, budget,
            [&](CrossCoreSyncModel &model,
                llvm::ArrayRef<BufferAccess> accesses, Value,
                const llvm::MapVector<Value, Value> &resourceCounters) {
              // A walk all the way back would take 132 steps, far above the smaller budget of 12.
              // An empty error list under that budget shows that accesses of other scopes are
              // skipped; the run with the default budget shows that the kernel is accepted in
              // itself.
              verifyCrossCoreOwnershipScopes(model, model.getFunction(),
                                             accesses, resourceCounters);
            }),
        Errors{})
        << budget;
}

/// Two vector phases on one counter, on v and on mte3, with `between`
/// between them; returns the errors of `verifyCounterWaitOrder`.
std::vector<std::string> checkWaitOrder(CrossCoreSyncTest &test,
                                        llvm::StringRef between) {
  // One cube phase stores both Buffers and publishes them with a single arrival. Two vector phases
  // then wait on the same counter, one on v for `%u1` and one on mte3 for `%u2`, so the order of
  // these two waits has to come from something between them.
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
  // Goes between the arrival on v and the wait on mte3. An empty string leaves the two phases with
  // nothing between them.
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
    // This model is not filled with accesses or walked: the check gets the function and a map of
    // resources to counters built by hand.
    CrossCoreSyncModel model(f);
    Value counter;
    f->walk([&](SyncResourceOp op) { counter = op; });
    auto function = cast<func::FuncOp>(f);
    llvm::MapVector<Value, Value> resourceCounters;
    // Arguments 0 and 1 are `%u1` and `%u2`. Both map to the one counter, which puts the two
    // vector phases on the same counter.
    resourceCounters[function.getArgument(0)] = counter;
    resourceCounters[function.getArgument(1)] = counter;
    bool ordered = verifyCounterWaitOrder(model, f, resourceCounters);
    // The result and the state of the model have to agree: a refusal must also clear `model.ok`,
    // which the other checks here read.
    EXPECT_EQ(ordered, model.ok);
  });
}

// With a node table too small for the branch conditions, the walk's false
// nodes mean nothing: the function is refused instead of trusted.
TEST_F(CrossCoreSyncTest, WalkRefusesExhaustedConditions) {
  // Both branches on `%p` wait, so a wait runs on either path, yet the walk has to join two
  // conditions to see that. The read under `%q` adds an unrelated condition, and together they
  // need more nodes than the small table below can hold.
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
  // Repeats the whole collection and walk with a fresh context and model for each limit, so
  // nothing from one run reaches the next. The flag and the errors are returned together because
  // the refusal must show in both.
  auto walk = [&](uint32_t nodeLimit) {
    bool ok = true;
    std::vector<std::string> errors = collectErrors(ctx, [&] {
      SyncProofContext context;
      initializeSyncProofContext(context, f);
      FunctionBufferAccesses collected(context);
      ASSERT_TRUE(collected.collect(f));
      const BufferAccessCollector &collector = collected.collector;
      CrossCoreSyncModel model(f, nullptr, nodeLimit);
      model.adoptCrossCoreAccesses(collector.accesses);
      walkFunctionOwnership(model);
      ok = model.ok;
    });
    return std::make_pair(ok, errors);
  };
  // The control run: with the default limit the kernel is accepted, so the refusal below is due to
  // the small table and not to the kernel.
  EXPECT_EQ(walk(kDefaultPredicateNodeLimit),
            std::make_pair(true, std::vector<std::string>{}));
  EXPECT_EQ(walk(3), std::make_pair(false, std::vector<std::string>{
                                               kConditionLimitMessage.str()}));
  // The refusal says what the kernel can be written as instead.
  std::vector<std::string> notes;
  {
    // `collectErrors` gives the error texts without their notes, so this run installs its own
    // handler and reads the notes from the diagnostic. The handler is active until the end of the
    // enclosing block.
    ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diagnostic) {
      if (diagnostic.str() == kConditionLimitMessage)
        for (Diagnostic &note : diagnostic.getNotes())
          notes.push_back(note.str());
      // Success marks the diagnostic as handled, so it is not passed on to another handler.
      return success();
    });
    SyncProofContext context;
    initializeSyncProofContext(context, f);
    FunctionBufferAccesses collected(context);
    ASSERT_TRUE(collected.collect(f));
    CrossCoreSyncModel model(f, nullptr, /*nodeLimit=*/3);
    model.adoptCrossCoreAccesses(collected.collector.accesses);
    walkFunctionOwnership(model);
  }
  EXPECT_TRUE(llvm::is_contained(notes, kConditionLimitNote.str()));
}

TEST_F(CrossCoreSyncTest, CounterWaitOrder) {
  using Errors = std::vector<std::string>;
  // The two phases run on different PIPEs, and with nothing between them neither wait is known to
  // come first.
  EXPECT_EQ(checkWaitOrder(*this, ""),
            Errors{kUnorderedCounterWaitsMessage.str()});
  // A barrier over all PIPEs between the phases orders the waits, and the same kernel is accepted.
  EXPECT_EQ(checkWaitOrder(*this, "orvvec.sync_pipe all\n"), Errors{});
}

// Versions 0 <- 1 <- 2 continue each other, 3 <-> 4 form a cycle.
TEST_F(CrossCoreSyncTest, NearestMarkedVersion) {
  // The constants are there to give three distinct operations that can serve as marks. Their place
  // in the function has no part in the version graph, which is set by hand.
  parse(R"mlir(
    func.func @f() {
      %a = arith.constant {test.id = "a"} 0 : i64
      %b = arith.constant {test.id = "b"} 1 : i64
      %c = arith.constant {test.id = "c"} 2 : i64
      return
    }
  )mlir");
  Operation *f = function("f");
  OwnershipBoundaryAnalysis analysis(f, {}, {});
  // The graph is written directly into the analysis. The two lists must mirror each other: the
  // step from 0 to 1 stands in `successors[0]` and in `predecessors[1]`, and the cycle has 3 and 4
  // in each other's entries of both.
  analysis.versions.resize(5);
  analysis.predecessors = {{}, {0}, {1}, {4}, {3}};
  analysis.successors = {{1}, {2}, {}, {4}, {3}};
  Operation *a = op("a"), *b = op("b"), *c = op("c");
  // `marks` holds a pair of operations per version, by index, and may be shorter than the list of
  // versions. `first` picks the half of the pair and the direction: true looks for the first mark
  // through the predecessors, false for the second through the successors.
  struct Case {
    const char *name;
    SmallVector<std::pair<Operation *, Operation *>> marks;
    unsigned start;
    bool first;
    Operation *expected;
  };
  // From version 2 the first mark is found at version 0 by way of 1. From version 1 its own mark
  // `c` wins over the `a` of version 0. A second mark does not answer a search for the first one,
  // and a start of 9, beyond the five versions, gives null.
  Case cases[] = {
      {"own mark counts",
       {{a, b}, {c, nullptr}, {nullptr, nullptr}},
       1,
       true,
       c},
      {"through predecessors", {{a, b}, {}, {}}, 2, true, a},
      {"through successors",
       {{nullptr, nullptr}, {}, {nullptr, b}},
       0,
       false,
       b},
      {"the other mark only", {{nullptr, b}}, 2, true, nullptr},
      {"cycle without marks", {}, 3, true, nullptr},
      {"out of the table", {{a, a}}, 9, true, nullptr},
  };
  for (const Case &testCase : cases) {
    VersionMarkTable table{analysis, testCase.marks};
    EXPECT_EQ(findNearestMarkedNode(table, testCase.start, testCase.first),
              testCase.expected)
        << testCase.name;
  }
}

/// A function whose vector core copies out the UB Buffer the cube core
/// stored, on the counter `%k` (a `velkir.sync_resource`, or the constant 3
/// with `constantCounter`), with `vector` as the vector side and `prologue`
/// before both halves. The read to
/// bound is the `velkir.dma_ub2gm` marked "read".
std::string retainedKernel(llvm::StringRef vector, bool constantCounter = false,
                           llvm::StringRef prologue = "") {
  std::string body =
      "func.func @f(%u: !hub, %c: !l0c, %g: !gm, %z: i32, %p: i1) {\n";
  body += constantCounter ? "  %k = arith.constant 3 : i64\n"
                          : "  %k = velkir.sync_resource\n";
  // Must stay behind `%k`: `RetainedFixture` takes the first constant as the counter when `%k` is
  // a constant. The vector parts use `%i` as the id of a lock and as the other input of a select.
  body += "  %i = arith.constant 7 : i64\n";
  body += prologue.str();
  body += kCubeHalf.str();
  body += vector.str();
  body += "  return\n}\n";
  return body;
}

/// The accesses of `f`, its cross-core resources and a model filled with
/// them.
struct RetainedFixture {
  // Collects the accesses and fills the model but does not walk the ownership, unlike
  // `checkWalkedKernel`; the tests using it supply the versions themselves.
  explicit RetainedFixture(Operation *f) : scoped(), model(f) {
    initializeSyncProofContext(context, f);
    BufferAccessCollector collector(failed, context, scoped);
    collectFunctionBufferAccesses(collector, f);
    // Copied, because the collector ends with this constructor while the tests read the accesses
    // later.
    accesses = collector.accesses;
    resources = selectCrossCoreResources(accesses);
    for (Value resource : resources)
      model.crossCoreResources.insert(resource);
    model.addCrossCoreAccesses(accesses);
    // A `velkir.sync_resource` is taken wherever it stands, a constant if no counter has been
    // found yet. With a constant `%k` this picks the 3 and passes over the 7 of `%i`, which comes
    // after it.
    f->walk([&](Operation *op) {
      if (op->getName().getStringRef() == "velkir.sync_resource" ||
          (isa<arith::ConstantOp>(op) && !counter))
        counter = op->getResult(0);
    });
    for (Value resource : resources)
      publicationCounters[resource] = counter;
  }

  // Handed to the collector; the tests assert that it is still false before they use the other
  // members.
  bool failed = false;
  SyncProofContext context;
  ScopedAccessIndex scoped;
  SmallVector<BufferAccess> accesses;
  SmallVector<Value, 4> resources;
  CrossCoreSyncModel model;
  Value counter;
  llvm::MapVector<Value, Value> publicationCounters;
};

TEST_F(CrossCoreSyncTest, BoundingEndpoint) {
  constexpr llvm::StringLiteral kRead =
      "velkir.dma_ub2gm %g, %u l2_cache_ctl %z {test.id = \"read\"} : !gm, "
      "!hub\n";
  // Copies the same Buffer as `kRead` but has no id, so it is another access to the group and not
  // the read whose bounds are sought.
  constexpr llvm::StringLiteral kOtherRead =
      "velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub\n";
  constexpr llvm::StringLiteral kWait =
      "orvvec.sync_intra_wait mte3, %k {test.id = \"wait\"}\n";
  constexpr llvm::StringLiteral kArrive =
      "orvvec.sync_intra_arrive mte3, %k {test.id = \"arrive\"}\n";
  // Does nothing when run. It is there as an operation with regions, which the search does not
  // look past.
  constexpr llvm::StringLiteral kBranch = "scf.if %p {\n}\n";
  constexpr llvm::StringLiteral kOtherPipeWait =
      "orvvec.sync_intra_wait v, %k\n";
  // The select may be %k, but which counter it is for the read is unknown.
  constexpr llvm::StringLiteral kSelectedWait =
      "%s = arith.select %p, %k, %i : i64\n"
      "orvvec.sync_intra_wait mte3, %s\n";
  // Opens a lock scope on mte3 with `%i` as its id; `kRelease` closes it.
  constexpr llvm::StringLiteral kAcquire = "orvvec.get_buf mte3, %i, 0\n";
  constexpr llvm::StringLiteral kRelease = "orvvec.release_buf mte3, %i, 0\n";
  struct Case {
    const char *name;
    SmallVector<llvm::StringRef> vector;
    // The ids of the expected ready wait and free arrival ("" for none).
    const char *wait;
    const char *arrive;
  };
  // The nearest candidate decides: a wait on another PIPE or on an unresolved counter gives no
  // ready wait, although `kWait` stands right before it. Another access to the Buffer stops the
  // search backward, a branch the search forward. Inside a lock scope the same branch does no
  // harm, because the search leaves the scope before it looks for an endpoint.
  Case cases[] = {
      {"adjacent", {kWait, kRead, kArrive}, "wait", "arrive"},
      {"nearest candidate on another PIPE",
       {kWait, kOtherPipeWait, kRead, kArrive},
       "",
       "arrive"},
      {"nearest candidate on an unresolved counter",
       {kWait, kSelectedWait, kRead, kArrive},
       "",
       "arrive"},
      {"operation with regions first",
       {kWait, kRead, kBranch, kArrive},
       "wait",
       ""},
      {"access to the group first",
       {kWait, kOtherRead, kRead, kArrive},
       "",
       "arrive"},
      {"lock scope left first",
       {kWait, kAcquire, kBranch, kRead, kBranch, kRelease, kArrive},
       "wait",
       "arrive"},
      {"no endpoint", {kRead}, "", ""},
  };
  for (const Case &testCase : cases) {
    std::string vector;
    for (llvm::StringRef line : testCase.vector)
      vector += line.str();
    parse(retainedKernel(vector));
    Operation *f = function("f");
    Operation *read = op("read");
    // An endpoint without an id becomes "unnamed" and not the empty string, so finding a wrong
    // endpoint cannot pass for finding none.
    auto idOf = [](Operation *found) -> std::string {
      if (!found)
        return "";
      auto id = found->getAttrOfType<StringAttr>("test.id");
      return id ? id.str() : "unnamed";
    };
    std::vector<std::string> errors = collectErrors(ctx, [&] {
      RetainedFixture fixture(f);
      ASSERT_FALSE(fixture.failed);
      ASSERT_EQ(fixture.resources.size(), 1u);
      BoundaryVersion version;
      version.core = kVectorCore;
      // Operand 0 of the copy is `%g`, its destination, and operand 1 is `%u`, the Buffer handed
      // over. The version consists of this single use.
      version.uses.push_back(VersionUse{read, read, read->getOperand(1)});
      BoundingEndpointSearch search{fixture.model, fixture.publicationCounters,
                                    CoreEndpoint(kVectorCore, 6),
                                    fixture.resources};
      // The last argument picks the side: false looks back from the read for the ready wait, true
      // looks ahead for the free arrival.
      EXPECT_EQ(idOf(findBoundingEndpoint(search, version, false)),
                testCase.wait)
          << testCase.name;
      EXPECT_EQ(idOf(findBoundingEndpoint(search, version, true)),
                testCase.arrive)
          << testCase.name;
    });
    // Finding no endpoint is an ordinary result of the search and must not be reported as an
    // error.
    EXPECT_TRUE(errors.empty()) << testCase.name;
  }
}

TEST_F(CrossCoreSyncTest, RetainedVersionEndpoints) {
  using Errors = std::vector<std::string>;
  const Errors extra = {kRetainedExtraEndpointMessage.str()};
  // Both endpoints carry the same id on purpose. They are gathered by a walk below as the set of
  // matched bounds, whereas the extra endpoints have no id and so stay outside that set.
  constexpr llvm::StringLiteral kBounded = R"mlir(
      orvvec.sync_intra_wait mte3, %k {test.id = "matched"}
      velkir.dma_ub2gm %g, %u l2_cache_ctl %z : !gm, !hub
      orvvec.sync_intra_arrive mte3, %k {test.id = "matched"}
  )mlir";
  constexpr llvm::StringLiteral kExtraWait =
      "orvvec.sync_intra_wait mte3, %k\n";
  constexpr llvm::StringLiteral kExtraArrive =
      "orvvec.sync_intra_arrive mte3, %k\n";
  struct Case {
    const char *name;
    // `prologue` goes before the cube half, `before` between the cube half and the bounded read,
    // and `after` behind the read.
    llvm::StringRef prologue, before, after;
    bool constantCounter;
    bool retained;
    Errors errors;
  };
  // An extra wait is refused whether or not a version is retained. For a free arrival the place
  // and the counter matter: ahead of the versions it is accepted on a constant counter and refused
  // on a logical one, and on a constant it is refused between or after retained versions. After
  // the reads with nothing retained it is accepted.
  Case cases[] = {
      {"matched bounds only", "", "", "", false, true, {}},
      {"extra ready wait", "", kExtraWait, "", false, true, extra},
      {"extra ready wait, no retained version", "", "", kExtraWait, true, false,
       extra},
      {"early release on an allocated counter", kExtraArrive, "", "", false,
       true, extra},
      {"free arrival on a constant before the versions",
       kExtraArrive,
       "",
       "",
       true,
       true,
       {}},
      {"free arrival on a constant between the versions", "", kExtraArrive, "",
       true, true, extra},
      {"free arrival on a constant after the reads", "", "", kExtraArrive, true,
       true, extra},
      {"free arrival after the reads, nothing retained",
       "",
       "",
       kExtraArrive,
       true,
       false,
       {}},
  };
  for (const Case &testCase : cases) {
    std::string vector =
        testCase.before.str() + kBounded.str() + testCase.after.str();
    parse(retainedKernel(vector, testCase.constantCounter, testCase.prologue));
    Operation *f = function("f");
    Errors errors = collectErrors(ctx, [&] {
      RetainedFixture fixture(f);
      ASSERT_FALSE(fixture.failed);
      OwnershipBoundaryAnalysis analysis(f, fixture.resources,
                                         fixture.accesses);
      // One version per access, the later continuing the earlier.
      for (auto [index, access] : llvm::enumerate(fixture.accesses)) {
        BoundaryVersion version;
        version.core = access.core;
        // Versions refer to accesses by their index in `fixture.accesses`, the list the analysis
        // was built with.
        version.accesses.push_back(index);
        analysis.versions.push_back(version);
      }
      // Sized after all versions are in place, so that each version has an entry, left empty when
      // nothing is retained.
      analysis.predecessors.resize(analysis.versions.size());
      analysis.successors.resize(analysis.versions.size());
      if (testCase.retained)
        for (unsigned index = 1; index < analysis.versions.size(); ++index) {
          // Links neighbours in both directions. With three versions, `predecessors` becomes {},
          // {0}, {1} and `successors` {1}, {2}, {}. The loop starts at 1 because version 0 has
          // nothing before it.
          analysis.predecessors[index].push_back(index - 1);
          analysis.successors[index - 1].push_back(index);
        }
      llvm::DenseSet<Operation *> matched;
      f->walk([&](Operation *op) {
        auto id = op->getAttrOfType<StringAttr>("test.id");
        if (id && id.getValue() == "matched")
          matched.insert(op);
      });
      DominanceInfo dominance(f);
      RetainedEndpointCheck check{kCubeCore,     fixture.publicationCounters,
                                  fixture.model, matched,
                                  analysis,      dominance};
      checkRetainedVersionEndpoints(check, f);
      // The check returns no result that is read here, so its verdict is taken from the model: it
      // has to stay ok exactly when no error is expected.
      EXPECT_EQ(fixture.model.ok, testCase.errors.empty());
    });
    EXPECT_EQ(errors, testCase.errors) << testCase.name;
  }
}

} // namespace
