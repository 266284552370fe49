//===- PendingAccessTest.cpp - operations on pending Buffer accesses ------===//

#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/PendingAccess.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include <memory>
#include <set>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Exercises the operations on PendingAccess records: exclusive paths, retirement at barriers,
// equivalence, invariance in loops and completion through a Buffer lock. Apart from the path test,
// each test first calls collect, which parses a function, gathers its accesses and indexes them in
// the coverage; access and pending then find them by test.id. The records hold raw pointers to
// those accesses, so collect has to run first and the collector must stay alive while records are
// in use. Tests usually copy a record, change a field and check how the answer changes.
class PendingAccessTest : public SyncProofTestFixture {
protected:
  PendingAccessTest()
      : SyncProofTestFixture(
            "!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, "
            "<<(64)>, <(1)>>, identity>\n"
            "!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, "
            "<<(64)>, <(1)>>, identity>\n") {}

  /// Parses `body`, collects the accesses of @f and indexes them into a
  /// fresh coverage.
  void collect(llvm::StringRef body) {
    parse(body);
    func::FuncOp f = function("f");
    // The context has to be initialized from the parsed function before the collector is built on
    // it, and the accesses must be complete before prepareCoverage indexes them.
    initializeSyncProofContext(context, f);
    ASSERT_TRUE(context.mutexBracketsValid);
    collector = std::make_unique<BufferAccessCollector>(failed, context,
                                                        scoped);
    collectFunctionBufferAccesses(*collector, f);
    ASSERT_FALSE(failed);
    coverage = std::make_unique<BufferSyncCoverage>(f);
    prepareCoverage(*coverage, f, collector->accesses, scoped,
                    /*unitFlagResources=*/nullptr);
  }

  /// The first access of the operation with `test.id = "<id>"`.
  const BufferAccess *access(llvm::StringRef id) {
    // Using find leaves the index unchanged when the operation has no access. The lookup then ends
    // in a reported failure and null, not in front() of a freshly inserted empty list.
    auto it = coverage->accessesOfOp.find(op(id));
    if (it == coverage->accessesOfOp.end()) {
      ADD_FAILURE() << "no access of " << id.str();
      return nullptr;
    }
    return it->second.front();
  }

  // Builds a fresh record with an empty path, in which the access is also its own handoff access
  // until a test names another holder.
  PendingAccess pending(llvm::StringRef id) {
    const BufferAccess *a = access(id);
    return PendingAccess::create(a, {}, a);
  }

  // These three are handed to the collector, and the coverage points into scoped and the
  // collector's accesses. Members are destroyed in reverse order, so this declaration order lets
  // the coverage go first, then the collector, then what they refer to.
  bool failed = false;
  SyncProofContext context;
  ScopedAccessIndex scoped;
  std::unique_ptr<BufferAccessCollector> collector;
  std::unique_ptr<BufferSyncCoverage> coverage;
};

TEST_F(PendingAccessTest, ExclusivePaths) {
  parse(R"mlir(
func.func @f(%a: i32, %b: i32) {
  %c = arith.cmpi slt, %a, %b : i32
  %d = arith.cmpi slt, %a, %b : i32
  %e = arith.cmpi eq, %a, %b : i32
  return
}
)mlir");
  // Structurally equal conditions carry no test attribute, which would make
  // them differ.
  Block &body = function("f").getBody().front();
  auto nth = [&](unsigned index) {
    return std::next(body.begin(), index)->getResult(0);
  };
  // c and d are separate values of the same comparison, slt on %a and %b, so opposite facts on
  // them contradict each other. e tests eq instead: c true and e false can hold together, for
  // example with a = 1 and b = 2.
  Value c = nth(0), d = nth(1), e = nth(2);
  IntegerEqualityEngine engine;
  struct Case {
    const char *name;
    ControlFacts first, second;
    bool exclusive;
  } cases[] = {
      {"same condition, opposite polarity", {{c, true}}, {{c, false}}, true},
      {"equal conditions, opposite polarity", {{c, true}}, {{d, false}}, true},
      {"later fact decides", {{e, true}, {c, false}}, {{e, true}, {d, true}},
       true},
      {"same polarity", {{c, true}}, {{d, true}}, false},
      {"unrelated conditions", {{c, true}}, {{e, false}}, false},
      {"empty path", {{c, true}}, {}, false},
      {"both empty", {}, {}, false},
  };
  // One contradicting pair is enough. In "later fact decides" both paths agree on e, and the
  // conflict comes from c false against d true. An empty path states nothing, so it cannot
  // contradict anything.
  for (const Case &test : cases) {
    EXPECT_EQ(arePathsExclusive(engine, test.first, test.second),
              test.exclusive)
        << test.name;
    // The answer must not depend on argument order, which matters most for the cases whose paths
    // differ in length.
    EXPECT_EQ(arePathsExclusive(engine, test.second, test.first),
              test.exclusive)
        << test.name << " (swapped)";
  }
}

// Barriers retire the records of their core's pipes; a handed-off record
// also goes with a barrier on the pipe it was handed to.
TEST_F(PendingAccessTest, RetireAtBarriers) {
  collect(R"mlir(
func.func @f(%u0: !ub, %x: !gm, %z: !gm, %c: i32) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c {test.id = "v_mte2"} : !ub, !gm
  velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c {test.id = "v_mte3"} : !gm, !ub
  orvvec.sync_pipe mte2 {test.id = "vec_mte2"}
  orvvec.sync_pipe all {test.id = "vec_all_pipes"}
  orvvec.sync_all {test.id = "vec_all"}
  orvcube.sync_pipe mte2 {test.id = "cube_mte2"}
  orvcube.sync_all {test.id = "cube_all"}
  %n = arith.addi %c, %c {test.id = "plain"} : i32
  return
}
)mlir");
  // Cube-core queues are not reachable from these operations, so the
  // records are given cube-core accesses of their own.
  BufferAccess cubeMte2 = *access("v_mte2");
  // Only the core changes, so this access keeps the pipe of v_mte2 and a barrier has to tell the
  // two apart by core.
  cubeMte2.core = kCubeCore;
  PendingAccess vecMte2 = pending("v_mte2"), vecMte3 = pending("v_mte3");
  PendingAccess cube = PendingAccess::create(&cubeMte2, {}, &cubeMte2);
  PendingAccess handedToVec = cube;
  // This record belongs to the cube core by its access and to the vector core by its handoff, so a
  // barrier on either side can retire it.
  handedToVec.handedOff = true;
  handedToVec.handoffAccess = access("v_mte2");
  // Without the flag the handoff access does not count.
  PendingAccess notHanded = handedToVec;
  notHanded.handedOff = false;
  // The positions used by the kept lists are 0 vecMte2, 1 vecMte3, 2 cube, 3 handedToVec and 4
  // notHanded.
  PlanState all = {vecMte2, vecMte3, cube, handedToVec, notHanded};

  struct Case {
    const char *barrier;
    llvm::SmallVector<unsigned> kept; // positions in `all`
  } cases[] = {
      {"vec_mte2", {1, 2, 4}},    {"vec_all_pipes", {2, 4}},
      {"vec_all", {2, 4}},        {"cube_mte2", {0, 1}},
      {"cube_all", {0, 1}},       {"plain", {0, 1, 2, 3, 4}},
  };
  // For example, vec_mte2 drops 0 through its own pipe and 3 through its handoff, keeping 1 on
  // another pipe and 2 and 4 on the cube core. cube_mte2 drops 2, 3 and 4, whose own accesses are
  // all on the cube core. The plain addition is no barrier and drops nothing.
  for (const Case &test : cases) {
    PlanState state = all;
    retireCompletedPending(state, op(test.barrier));
    PlanState expected;
    for (unsigned position : test.kept)
      expected.push_back(all[position]);
    // Comparing whole states also requires the surviving records to keep their relative order.
    EXPECT_EQ(state, expected) << test.barrier;
  }

  PlanState state = all;
  // Naming the endpoint directly leaves the same records as the vec_mte2 barrier: positions 1, 2
  // and 4.
  retirePendingOnPipe(state, CoreEndpoint(kVectorCore, 5));
  EXPECT_EQ(state, (PlanState{vecMte3, cube, notHanded}));
  state = all;
  // This matches the cube_mte2 barrier: handedToVec goes as well, because being handed off does
  // not stop its own pipe from retiring it.
  retirePendingOnPipe(state, CoreEndpoint(kCubeCore, 5));
  EXPECT_EQ(state, (PlanState{vecMte2, vecMte3}));
}

TEST_F(PendingAccessTest, EquivalentRecords) {
  collect(R"mlir(
func.func @f(%u0: !ub, %x: !gm, %z: !gm, %c: i32, %p: i1) {
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c {test.id = "w"} : !ub, !gm
  velkir.dma_ub2gm %z, %u0 l2_cache_ctl %c {test.id = "r"} : !gm, !ub
  return
}
)mlir");
  Operation *loop = function("f");
  Value p = argument(4);
  // The records up to otherHolder each differ from base in a single field, so each answer below
  // shows whether that field counts. otherAccess differs in both its access and its handoff
  // access.
  PendingAccess base = pending("w");
  PendingAccess otherPath = base;
  otherPath.path.push_back({p, true});
  PendingAccess looped = base;
  looped.accessLoops.push_back(loop);
  PendingAccess widened = base;
  widened.widened = true;
  PendingAccess handed = base;
  handed.handedOff = true;
  PendingAccess handedLoops = base;
  handedLoops.handoffLoops.push_back(loop);
  PendingAccess otherHolder = base;
  otherHolder.handoffAccess = access("r");
  PendingAccess otherAccess = pending("r");

  // Paths are ignored here, although the == comparison of records does look at them.
  EXPECT_TRUE(isEquivalentPending(base, otherPath));
  EXPECT_FALSE(isEquivalentPending(base, looped));
  // Differing access loops separate two records unless one of them is widened, and it does not
  // matter which one.
  EXPECT_TRUE(isEquivalentPending(widened, looped));
  EXPECT_TRUE(isEquivalentPending(looped, widened));
  EXPECT_FALSE(isEquivalentPending(base, handed));
  EXPECT_FALSE(isEquivalentPending(base, handedLoops));
  EXPECT_FALSE(isEquivalentPending(base, otherHolder));
  // Widening bridges a difference in loops but not a difference in the access itself.
  EXPECT_FALSE(isEquivalentPending(widened, otherAccess));
}

// A Tensor chosen per iteration varies with its loop; a Buffer root does
// not.
TEST_F(PendingAccessTest, InvariantInLoops) {
  collect(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %x: !gm, %c: i32) {
  scf.for %i = %c to %c step %c : i32 {
    %odd = arith.trunci %i : i32 to i1
    %t = arith.select %odd, %u0, %u1 : !ub
    velkir.dma_gm2ub %t, %x l2_cache_ctl %c {test.id = "chosen"} : !ub, !gm
    velkir.dma_gm2ub %u0, %x l2_cache_ctl %c {test.id = "fixed"} : !ub, !gm
  } {test.id = "loop"}
  return
}
)mlir");
  Operation *loop = op("loop");
  // %odd is the low bit of %i, so the select takes %u0 for odd iterations and %u1 for even ones.
  // The Tensor written therefore changes while the loop runs.
  EXPECT_FALSE(isInvariantInLoops({loop}, *coverage, pending("chosen")));
  // With no loops listed there is nothing to vary over, so even the chosen Tensor counts as
  // invariant.
  EXPECT_TRUE(isInvariantInLoops({}, *coverage, pending("chosen")));
  EXPECT_TRUE(isInvariantInLoops({loop}, *coverage, pending("fixed")));
}

// A write handed over a Buffer lock from mte2 to mte3: the reader inside a
// lock scope on the same resource is covered, one outside every scope is
// not, and exclusive paths never are.
TEST_F(PendingAccessTest, LockHandoff) {
  collect(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %x: !gm, %z: !gm, %c: i32, %p: i1) {
  %id = velkir.buffer_resource %u0 : !ub
  %b = velkir.make_buf %u0, %id : !ub
  %id1 = velkir.buffer_resource %u1 : !ub
  %b1 = velkir.make_buf %u1, %id1 : !ub
  orvvec.get_buf mte2, %id, 0
  velkir.dma_gm2ub %b, %x l2_cache_ctl %c {test.id = "w"} : !ub, !gm
  orvvec.release_buf mte2, %id, 0
  orvvec.get_buf mte3, %id, 0
  velkir.dma_ub2gm %z, %b l2_cache_ctl %c {test.id = "r"} : !gm, !ub
  orvvec.release_buf mte3, %id, 0
  orvvec.get_buf mte2, %id, 0
  velkir.dma_gm2ub %b, %x l2_cache_ctl %c {test.id = "w2"} : !ub, !gm
  orvvec.release_buf mte2, %id, 0
  velkir.dma_ub2gm %z, %b l2_cache_ctl %c {test.id = "free"} : !gm, !ub
  orvvec.get_buf mte3, %id1, 0
  velkir.dma_ub2gm %z, %b1 l2_cache_ctl %c {test.id = "other"} : !gm, !ub
  orvvec.release_buf mte3, %id1, 0
  return
}
)mlir");
  Value p = argument(5);
  IterationFacts none;
  // The result is a view of the coverage's own list, not a copy, so it is passed straight into the
  // call that uses it.
  auto candidates = [&](llvm::StringRef id) {
    return llvm::ArrayRef<const BufferAccess *>(coverage->accessesOfOp[op(id)]);
  };
  PendingAccess write = pending("w");
  // w and r each sit in a scope of the same %id, first on mte2 and then on mte3, so the lock
  // orders the read after the write.
  EXPECT_TRUE(proveLockHandoffCompletion(*coverage, write, candidates("r"),
                                         {}, none));
  // free reads the same %b but holds no lock at that point, so nothing in the lock protocol makes
  // it wait for w.
  EXPECT_FALSE(proveLockHandoffCompletion(*coverage, write,
                                          candidates("free"), {}, none));
  // other is inside a scope, but of %id1. Holding a lock on a different resource gives no order
  // with w.
  EXPECT_FALSE(proveLockHandoffCompletion(*coverage, write,
                                          candidates("other"), {}, none));
  // Opposite facts on one condition: the two never meet.
  PendingAccess guarded = write;
  guarded.path.push_back({p, true});
  EXPECT_FALSE(proveLockHandoffCompletion(*coverage, guarded, candidates("r"),
                                          {{p, false}}, none));
  // With the same fact on both sides the proof succeeds again, so the refusal above came from the
  // contradiction and not from having a path at all.
  EXPECT_TRUE(proveLockHandoffCompletion(*coverage, guarded, candidates("r"),
                                         {{p, true}}, none));
  // A widened record needs one declaration on both sides.
  PendingAccess widened = write;
  widened.widened = true;
  // Both w and r go through the single buffer_resource %id, so widening the record does not spoil
  // the proof.
  EXPECT_TRUE(proveLockHandoffCompletion(*coverage, widened, candidates("r"),
                                         {}, none));
  // A candidate on the holder's own queue: only a handed-off record.
  EXPECT_FALSE(proveLockHandoffCompletion(*coverage, write, candidates("w2"),
                                          {}, none));
  // The record's own access lies outside every scope. What counts once it is handed off is its
  // holder w, which is scoped on %id under mte2, just like the candidate w2.
  PendingAccess handed = pending("free");
  handed.handedOff = true;
  handed.handoffAccess = access("w");
  EXPECT_TRUE(proveLockHandoffCompletion(*coverage, handed, candidates("w2"),
                                         {}, none));
  // An empty candidate list is not covered by default: the same record that passed with w2 fails
  // when there is nothing to prove it against.
  EXPECT_FALSE(
      proveLockHandoffCompletion(*coverage, handed, {}, {}, none));
}

// The remembered declarations answer as the search: every ordered pair of
// a table of Tensors, asked twice.
TEST_F(PendingAccessTest, RememberedSingleDeclarations) {
  collect(R"mlir(
    func.func private @opaque() -> !ub
    func.func @f(%t: !ub, %u: !ub, %s: i64) {
      %ra = velkir.buffer_resource %t {test.id = "ra"} : !ub
      %rb = velkir.buffer_resource %u {test.id = "rb"} : !ub
      %d3 = velkir.make_buf %t, %ra {velkir.buffer.declaration = 3 : i64, test.id = "d3"} : !ub
      %e3 = velkir.make_buf %u, %ra {velkir.buffer.declaration = 3 : i64, test.id = "e3"} : !ub
      %d5 = velkir.make_buf %t, %rb {velkir.buffer.declaration = 5 : i64, test.id = "d5"} : !ub
      %same = velkir.tensor_select %s, %d3, %e3 {test.id = "same"} : !ub
      %both = velkir.tensor_select %s, %d3, %d5 {test.id = "both"} : !ub
      %o = func.call @opaque() {test.id = "o"} : () -> !ub
      return
    }
  )mlir");
  const char *ids[] = {"d3", "e3", "d5", "same", "both", "o"};
  int agreeing = 0;
  for (int round = 0; round < 2; ++round)
    for (const char *a : ids)
      for (const char *b : ids) {
        bool expected = denoteOneSingleDeclaration(value(a), value(b));
        EXPECT_EQ(denoteOneSingleDeclaration(*coverage, value(a), value(b)),
                  expected)
            << a << " " << b << " round " << round;
        agreeing += expected;
      }
  // d3, e3 and same denote declaration 3 alone, d5 declaration 5 alone.
  EXPECT_EQ(agreeing, 2 * (9 + 1));
}

} // namespace

namespace {

// The lock tests' memo answers every question as the proof does, on the
// first ask and on the repeats, and leaves the proof state as the proof
// would. The table pairs Tensors whose answers depend on the loops a record
// has left (a slot chosen by the induction variable), on the record's path
// (a slot chosen by a condition) and on the operation's path, under two
// sets of facts.
TEST_F(PendingAccessTest, LockQuestionsRemembered) {
  collect(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %x: !gm, %z: !gm, %c: i32, %p: i1, %n: index) {
  %id = velkir.buffer_resource %u0 {test.id = "id"} : !ub
  %b = velkir.make_buf %u0, %id {test.id = "b"} : !ub
  %id1 = velkir.buffer_resource %u1 : !ub
  %b1 = velkir.make_buf %u1, %id1 {test.id = "b1"} : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %chosen = arith.select %p, %b, %b1 {test.id = "chosen"} : !ub
  scf.for %i = %c0 to %n step %c1 {
    %r = arith.remui %i, %c2 : index
    %s = arith.index_cast %r : index to i64
    %t = velkir.tensor_select %s, %b, %b1 {test.id = "t"} : !ub
    orvvec.get_buf mte2, %id, 0
    velkir.dma_gm2ub %t, %x l2_cache_ctl %c {test.id = "w"} : !ub, !gm
    orvvec.release_buf mte2, %id, 0
    scf.yield
  } {test.id = "loop"}
  orvvec.get_buf mte3, %id, 0
  velkir.dma_ub2gm %z, %b l2_cache_ctl %c {test.id = "r"} : !gm, !ub
  orvvec.release_buf mte3, %id, 0
  velkir.dma_ub2gm %z, %b1 l2_cache_ctl %c {test.id = "free"} : !gm, !ub
  return
}
)mlir");
  Operation *loop = op("loop");
  Value p = argument(5);
  // (The identifier is no Tensor: its questions are not in declaration
  // mode.)
  const char *tensors[] = {"b", "b1", "chosen", "t", "id"};
  std::vector<llvm::SmallVector<Operation *, 2>> loopLists = {
      {}, {loop}, {loop, loop}};
  std::vector<ControlFacts> paths = {{}, {{p, true}}, {{p, false}}};
  IterationFacts none, firstTrip;
  firstTrip[loop] = 0;
  struct Context {
    ControlFacts control;
    const IterationFacts *facts;
  };
  std::vector<Context> contexts = {
      {{}, &none}, {{}, &firstTrip}, {{{p, true}}, &none}};
  // The same question on a coverage that remembers nothing of the others.
  auto freshAnswer = [&](Value earlier, Value later,
                         llvm::ArrayRef<Operation *> loops,
                         llvm::ArrayRef<ControlFact> path,
                         const Context &context) {
    BufferSyncCoverage fresh(function("f"));
    prepareCoverage(fresh, function("f"), collector->accesses, scoped,
                    /*unitFlagResources=*/nullptr);
    return proveLockedAccessEquality(fresh, earlier, later, loops, path,
                                     context.control, *context.facts);
  };
  int proved = 0, refuted = 0;
  for (const Context &context : contexts) {
    LockQuestionMemo memo(*coverage, {}, context.control, *context.facts);
    size_t questions = 0;
    for (int round = 0; round < 2; ++round)
      for (const char *a : tensors)
        for (const char *b : tensors)
          for (const auto &loops : loopLists)
            for (const ControlFacts &path : paths) {
              bool expected =
                  freshAnswer(value(a), value(b), loops, path, context);
              (expected ? proved : refuted) += round == 0;
              questions += round == 0;
              EXPECT_EQ(memo.proveSameResource(value(a), value(b), loops,
                                               path),
                        expected)
                  << a << " " << b << " loops " << loops.size() << " path "
                  << path.size() << " round " << round;
              // A repeat sets the mode the proof would have set.
              EXPECT_EQ(coverage->proofContext.declarationMode,
                        isVelkirTensor(value(a)) && isVelkirTensor(value(b)));
            }
    // Each distinct question was proved once.
    EXPECT_EQ(memo.getProvedCount(), questions);
  }
  EXPECT_GT(proved, 0);
  EXPECT_GT(refuted, 0);
  // The loops, the record's path and the operation's path each change an
  // answer of the table.
  EXPECT_NE(freshAnswer(value("t"), value("t"), {}, {}, contexts[0]),
            freshAnswer(value("t"), value("t"), {loop}, {}, contexts[0]));
  EXPECT_NE(freshAnswer(value("chosen"), value("b"), {}, {}, contexts[0]),
            freshAnswer(value("chosen"), value("b"), {}, {{p, true}},
                        contexts[0]));
  EXPECT_NE(freshAnswer(value("chosen"), value("b"), {}, {}, contexts[0]),
            freshAnswer(value("chosen"), value("b"), {}, {}, contexts[2]));

  // After a repeat, the memo leaves the snapshot loops and iteration facts
  // of the last question on the state.
  {
    LockQuestionMemo memo(*coverage, {}, {}, firstTrip);
    memo.proveSameResource(value("t"), value("b"), {loop}, {});
    memo.proveSameResource(value("b"), value("b1"), {}, {});
    memo.proveSameResource(value("t"), value("b"), {loop}, {});
  }
  EXPECT_EQ(llvm::ArrayRef<Operation *>(coverage->proofContext.snapshotLoops),
            llvm::ArrayRef<Operation *>(loop));
  EXPECT_EQ(coverage->proofContext.iterationFacts.lookup(loop), 0);
  EXPECT_EQ(coverage->proofContext.iterationFacts.size(), 1u);

  // A question about a pair of Tensors whose roots decided an earlier one
  // (two declarations reached without a choice) is answered by the roots,
  // and leaves the state the proof would: its snapshot loops and facts.
  for (bool roots : {false, true}) {
    const char *earlier = roots ? "b" : "t";
    BufferSyncCoverage fresh(function("f"));
    prepareCoverage(fresh, function("f"), collector->accesses, scoped,
                    /*unitFlagResources=*/nullptr);
    {
      LockQuestionMemo memo(fresh, {}, {}, none);
      memo.proveSameResource(value(earlier), value("b1"), {}, {});
    }
    auto found =
        fresh.rootDecidedLockAnswers.find({value(earlier), value("b1")});
    ASSERT_NE(found, fresh.rootDecidedLockAnswers.end());
    EXPECT_EQ(found->second, roots ? 0 : -1);
    LockQuestionMemo memo(fresh, {}, {}, firstTrip);
    EXPECT_EQ(memo.proveSameResource(value(earlier), value("b1"), {loop}, {}),
              freshAnswer(value(earlier), value("b1"), {loop}, {},
                          contexts[1]));
    EXPECT_EQ(llvm::ArrayRef<Operation *>(fresh.proofContext.snapshotLoops),
              llvm::ArrayRef<Operation *>(loop));
    EXPECT_EQ(fresh.proofContext.iterationFacts.lookup(loop), 0);
    EXPECT_EQ(fresh.proofContext.iterationFacts.size(), 1u);
  }

  // So it does when it forgets its answers for the records of another
  // operation; their first question is asked afresh.
  for (bool asksAgain : {false, true}) {
    LockQuestionMemo memo(*coverage, {}, {}, firstTrip);
    memo.startRecordsOf(op("w"));
    memo.proveSameResource(value("t"), value("b"), {loop}, {});
    memo.proveSameResource(value("b"), value("b1"), {}, {});
    memo.proveSameResource(value("t"), value("b"), {loop}, {});
    memo.startRecordsOf(op("r"));
    EXPECT_EQ(
        llvm::ArrayRef<Operation *>(coverage->proofContext.snapshotLoops),
        llvm::ArrayRef<Operation *>(loop));
    if (asksAgain) {
      memo.proveSameResource(value("t"), value("b"), {loop}, {});
      EXPECT_EQ(memo.getProvedCount(), 3u);
    }
  }

  // The holder test answers as the search, per holder, asked twice.
  auto candidates = [&](llvm::StringRef id) {
    return llvm::ArrayRef<const BufferAccess *>(coverage->accessesOfOp[op(id)]);
  };
  int pairs = 0;
  for (const char *reader : {"r", "free", "w"}) {
    LockQuestionMemo memo(*coverage, candidates(reader), {}, none);
    for (int round = 0; round < 2; ++round)
      for (const char *holder : {"w", "r", "free"}) {
        llvm::SmallVector<ScopedLockPair, 4> expected;
        collectScopedLockPairs(*coverage, op(holder), candidates(reader),
                               expected);
        pairs += !expected.empty() && round == 0;
        EXPECT_EQ(memo.getScopedPairs(op(holder)),
                  llvm::ArrayRef<ScopedLockPair>(expected))
            << holder << " " << reader << " round " << round;
      }
  }
  EXPECT_GT(pairs, 0);
  EXPECT_LT(pairs, 9);
}

TEST_F(PendingAccessTest, LockQuestionsSharedAcrossFactsOfOtherLoops) {
  // %wide's `scf.if` holds more operations than the search for the loops a
  // value's answers read looks through.
  std::string filler;
  for (int k = 0; k < 300; ++k)
    filler += "      %f" + std::to_string(k) + " = arith.addi %c1, %c1 : index\n";
  collect(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %x: !gm, %c: i32, %n: index) {
  %id = velkir.buffer_resource %u0 : !ub
  %b = velkir.make_buf %u0, %id {test.id = "b"} : !ub
  %id1 = velkir.buffer_resource %u1 : !ub
  %b1 = velkir.make_buf %u1, %id1 {test.id = "b1"} : !ub
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %zero = arith.constant 0 : i64
  %one = arith.constant 1 : i64
  scf.for %i = %c0 to %n step %c1 {
    %first = arith.cmpi eq, %i, %c0 : index
    %s = arith.select %first, %zero, %one : i64
    %t = velkir.tensor_select %s, %b, %b1 {test.id = "t"} : !ub
    %w = scf.if %first -> (i64) {
)mlir" + filler + R"mlir(
      scf.yield %zero : i64
    } else {
      scf.yield %one : i64
    }
    %wide = velkir.tensor_select %w, %b, %b1 {test.id = "wide"} : !ub
    %last = scf.for %m = %c0 to %n step %c1 iter_args(%k = %s) -> (i64) {
      %tk = velkir.tensor_select %k, %b, %b1 {test.id = "tk"} : !ub
      velkir.dma_gm2ub %tk, %x l2_cache_ctl %c : !ub, !gm
      scf.yield %one : i64
    } {test.id = "carry"}
    scf.for %j = %c0 to %n step %c1 {
      %r = arith.remui %j, %c2 : index
      %sj = arith.index_cast %r : index to i64
      %tj = velkir.tensor_select %sj, %b, %b1 {test.id = "tj"} : !ub
      velkir.dma_gm2ub %t, %x l2_cache_ctl %c : !ub, !gm
      velkir.dma_gm2ub %tj, %x l2_cache_ctl %c : !ub, !gm
      velkir.dma_gm2ub %wide, %x l2_cache_ctl %c : !ub, !gm
      scf.yield
    } {test.id = "inner"}
    scf.yield
  } {test.id = "outer"}
  return
}
)mlir");
  Operation *outer = op("outer"), *inner = op("inner");
  SyncProofContext &proofs = coverage->proofContext;
  using Loops = llvm::SmallVector<Operation *, 4>;
  auto readLoops = [&](llvm::StringRef id) {
    return getFactReadingLoops(proofs, value(id));
  };
  ASSERT_TRUE(readLoops("t") && readLoops("tj") && readLoops("b"));
  EXPECT_EQ(*readLoops("t"), Loops{outer});
  EXPECT_EQ(*readLoops("tj"), Loops{inner});
  EXPECT_EQ(*readLoops("b"), Loops{});
  EXPECT_EQ(readLoops("wide"), nullptr);
  // An iteration argument reads its loop's facts and those its initial
  // value reads.
  Loops carried{outer, op("carry")};
  llvm::sort(carried);
  ASSERT_TRUE(readLoops("tk"));
  EXPECT_EQ(*readLoops("tk"), carried);

  // Every answer is the fresh proof's, though the context keeps one answer
  // for the fact sets that differ only in loops the question does not read.
  auto freshAnswer = [&](Value earlier, Value later,
                         const IterationFacts &facts) {
    BufferSyncCoverage fresh(function("f"));
    prepareCoverage(fresh, function("f"), collector->accesses, scoped,
                    /*unitFlagResources=*/nullptr);
    return proveLockedAccessEquality(fresh, earlier, later, {}, {}, {}, facts);
  };
  std::vector<IterationFacts> factSets(4);
  factSets[1][inner] = 0;
  factSets[2][outer] = 0;
  factSets[3][outer] = 0;
  factSets[3][inner] = 0;
  for (const char *earlier : {"t", "wide", "tj"}) {
    std::set<bool> answers;
    for (const IterationFacts &facts : factSets) {
      bool expected = freshAnswer(value(earlier), value("b"), facts);
      answers.insert(expected);
      LockQuestionMemo memo(*coverage, {}, {}, facts);
      EXPECT_EQ(memo.proveSameResource(value(earlier), value("b"), {}, {}),
                expected)
          << earlier << " facts " << facts.size();
    }
    // The first trip of the outer loop decides the first two selections.
    EXPECT_EQ(answers.size(), llvm::StringRef(earlier) == "tj" ? 1u : 2u)
        << earlier;
  }
  // "t" reads the outer loop's facts, "tj" the inner loop's, "wide" every
  // loop's; questions under no facts of other loops are left to the
  // relation memo.
  EXPECT_EQ(proofs.lockQuestionAnswers.size(), 2u + 0u + 2u);

  // So does the relation memo beneath, for an unshared path.
  size_t relations = proofs.accessRelationMemo.size();
  for (const IterationFacts &facts : factSets)
    EXPECT_EQ(proveResourceAccessEquality(proofs, value("t"), value("b"), {},
                                          /*sharedFacts=*/false, facts, {})
                  .proved,
              facts.count(outer) != 0);
  EXPECT_EQ(proofs.accessRelationMemo.size(), relations + 2);

  // A question the context answers leaves the state as its proof did.
  for (int round = 0; round < 2; ++round) {
    LockQuestionMemo memo(*coverage, {}, {}, factSets[1]);
    if (round == 1)
      memo.proveSameResource(value("b"), value("b1"), {}, {});
    memo.proveSameResource(value("t"), value("b"), {outer}, {});
  }
  EXPECT_EQ(llvm::ArrayRef<Operation *>(proofs.snapshotLoops),
            llvm::ArrayRef<Operation *>(outer));
  EXPECT_EQ(proofs.iterationFacts.size(), 1u);
  EXPECT_EQ(proofs.iterationFacts.lookup(inner), 0);
  // Its facts too, when the state holds other ones.
  {
    LockQuestionMemo memo(*coverage, {}, {}, factSets[3]);
    memo.proveSameResource(value("t"), value("b"), {outer}, {});
  }
  {
    LockQuestionMemo memo(*coverage, {}, {}, factSets[1]);
    memo.proveSameResource(value("b"), value("b1"), {}, {});
  }
  size_t answersBefore = proofs.lockQuestionAnswers.size();
  {
    LockQuestionMemo memo(*coverage, {}, {}, factSets[3]);
    // The mode is set at once (loop-variance answers read it).
    proofs.declarationMode = false;
    memo.proveSameResource(value("t"), value("b"), {outer}, {});
    EXPECT_TRUE(proofs.declarationMode);
    EXPECT_EQ(memo.getProvedCount(), 1u);
  }
  EXPECT_EQ(proofs.lockQuestionAnswers.size(), answersBefore);
  EXPECT_EQ(proofs.iterationFacts.size(), 2u);
  EXPECT_EQ(proofs.iterationFacts.lookup(outer), 0);
  EXPECT_EQ(proofs.iterationFacts.lookup(inner), 0);
  EXPECT_EQ(llvm::ArrayRef<Operation *>(proofs.snapshotLoops),
            llvm::ArrayRef<Operation *>(outer));
}
} // namespace
