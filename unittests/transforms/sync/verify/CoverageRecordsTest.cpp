//===- CoverageRecordsTest.cpp - records of the coverage checks ----------===//

#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/verify/CoverageAnalysis.h"
#include "transforms/sync/verify/CoverageRecords.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Tests the bookkeeping behind the coverage checks: reason texts kept per operation, comparison
// and moving of pending records, and the index built over collected Buffer accesses. The first
// four tests fill their records by hand and use the parsed function just as a source of operations
// and values to store. The last one runs the real chain, in which context set-up, access
// collection and coverage preparation must follow in that order, since each step takes what the
// one before it filled in.
class CoverageRecordsTest : public SyncProofTestFixture {
protected:
  CoverageRecordsTest()
      : SyncProofTestFixture(
            "!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, "
            "<<(64)>, <(1)>>, identity>\n"
            "!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, "
            "<<(64)>, <(1)>>, identity>\n") {}
};

TEST_F(CoverageRecordsTest, ReasonsAreRecordedOnceWhilePlanning) {
  parse("func.func @f() { return }");
  func::FuncOp f = function("f");
  Operation *ret = &f.getBody().front().back();
  BufferSyncCoverage coverage(f);
  coverage.addReason(ret, "first");
  coverage.addReason(ret, "second");
  // Duplicates are dropped per operation, not globally: this repeat on the return adds nothing,
  // while the same text on the function below starts a second entry.
  coverage.addReason(ret, "first");
  coverage.addReason(f, "first");
  ASSERT_EQ(coverage.reasons.size(), 2u);
  // Entries keep the order in which operations first got a reason, so the return leads.
  EXPECT_EQ(coverage.reasons.front().first, ret);
  EXPECT_EQ(coverage.reasons[ret],
            (llvm::SmallVector<std::string, 3>{"first", "second"}));
  // A verifying coverage records nothing more.
  coverage.verifyMode = true;
  // Both texts are new to their operations, so nothing but the mode can keep them out; the counts
  // stay at 2 and 1.
  coverage.addReason(ret, "third");
  coverage.addReason(f, "fourth");
  EXPECT_EQ(coverage.reasons[ret].size(), 2u);
  EXPECT_EQ(coverage.reasons[f].size(), 1u);
}

// A reason text passed from a temporary buffer is kept by the coverage.
TEST_F(CoverageRecordsTest, ReasonsOwnTheirText) {
  parse("func.func @f() { return }");
  func::FuncOp f = function("f");
  BufferSyncCoverage coverage(f);
  {
    std::string text = "temporary reason";
    coverage.addReason(f, text);
    // Overwriting the characters at the same length means a coverage holding just a view of the
    // buffer would no longer show the original text.
    text.assign(text.size(), 'x');
  }
  EXPECT_EQ(coverage.reasons[f].front(), "temporary reason");
}

TEST_F(CoverageRecordsTest, PendingRecordsCompareEveryField) {
  parse("func.func @f(%c: i1) { return }");
  BufferAccess first, second;
  Value c = argument(0);
  PendingAccess base = PendingAccess::create(&first, {{c, true}}, &first);
  EXPECT_FALSE(base.handedOff || base.widened);
  EXPECT_TRUE(base.accessLoops.empty() && base.handoffLoops.empty());
  PendingAccess other = base;
  EXPECT_EQ(base, other);
  other.path.front().polarity = false;
  EXPECT_NE(base, other);
  // Each variation restarts from the base record, so exactly one field differs and a comparison
  // that skipped it would fail here.
  other = base;
  other.handoffAccess = &second;
  EXPECT_NE(base, other);
  other = base;
  other.widened = true;
  EXPECT_NE(base, other);
  other = base;
  other.handoffLoops.push_back(function("f"));
  EXPECT_NE(base, other);
}

// A moved record arrives whole over any record, its lists empty or not on
// either side; the moved-from record keeps no list.
TEST_F(CoverageRecordsTest, PendingRecordsMoveEveryField) {
  parse("func.func @f(%c: i1) { return }");
  BufferAccess first, second;
  // The function stands in for a loop; the lists merely need some operation to hold.
  Operation *loop = function("f");
  PendingAccess full = PendingAccess::create(&first, {{argument(0), true}},
                                             &second);
  full.accessLoops.push_back(loop);
  full.handoffLoops.push_back(loop);
  full.handedOff = full.widened = true;
  full.entryOrder = 7;
  PendingAccess bare = PendingAccess::create(&second, {}, &second);
  // The four pairings include a bare record over a full one, where the target's old lists must
  // vanish, and a full one over a bare one, where they must appear.
  for (const PendingAccess *from : {&full, &bare})
    for (const PendingAccess *over : {&full, &bare}) {
      // Fresh copies for each pairing, because the move empties its source while the original is
      // still needed for comparison.
      PendingAccess source = *from, target = *over;
      target = std::move(source);
      EXPECT_EQ(target, *from);
      EXPECT_EQ(target.entryOrder, from->entryOrder);
      EXPECT_TRUE(source.path.empty() && source.accessLoops.empty() &&
                  source.handoffLoops.empty());
    }
}

// A resource is locked only when every one of its accesses is inside a
// lock scope recording its Tensor.
TEST_F(CoverageRecordsTest, LockedResourcesNeedEveryAccessScoped) {
  parse(R"mlir(
func.func @f(%u0: !ub, %u1: !ub, %x: !gm, %c: i32) {
  %id0 = velkir.buffer_resource %u0 {test.id = "id0"} : !ub
  %b0 = velkir.make_buf %u0, %id0 : !ub
  %id1 = velkir.buffer_resource %u1 {test.id = "id1"} : !ub
  %b1 = velkir.make_buf %u1, %id1 : !ub
  scf.for %i = %c to %c step %c : i32 {
    orvvec.get_buf mte2, %id0, 0
    orvvec.get_buf mte2, %id1, 0
    velkir.dma_gm2ub %b0, %x l2_cache_ctl %c {test.id = "w0"} : !ub, !gm
    velkir.dma_gm2ub %b1, %x l2_cache_ctl %c : !ub, !gm
    orvvec.release_buf mte2, %id1, 0
    orvvec.release_buf mte2, %id0, 0
  }
  velkir.dma_gm2ub %b1, %x l2_cache_ctl %c {test.id = "w1"} : !ub, !gm
  return
}
)mlir");
  func::FuncOp f = function("f");
  SyncProofContext context;
  initializeSyncProofContext(context, f);
  ASSERT_TRUE(context.mutexBracketsValid);
  bool failed = false;
  ScopedAccessIndex scoped;
  BufferAccessCollector collector(failed, context, scoped);
  collectFunctionBufferAccesses(collector, f);
  ASSERT_FALSE(failed);
  ASSERT_EQ(collector.accesses.size(), 3u);

  BufferSyncCoverage coverage(f);
  // The coverage keeps pointers to the scope index and to elements of the access list, so both
  // must outlive it and the list must not grow afterwards.
  prepareCoverage(coverage, f, collector.accesses, scoped,
                  /*unitFlagResources=*/nullptr);
  EXPECT_EQ(coverage.scopedAccesses, &scoped);
  EXPECT_EQ(coverage.loopOrder.size(), 1u);
  ASSERT_EQ(coverage.accessesOfOp[op("w0")].size(), 1u);
  EXPECT_EQ(coverage.accessesOfOp[op("w0")].front(), &collector.accesses[0]);
  EXPECT_EQ(coverage.accessesOfOp[op("w1")].front(), &collector.accesses[2]);
  // The first Buffer's one access lies under its lock. The second has one access inside the loop's
  // lock scope and another, "w1", after the loop with no lock held, which is enough to leave it
  // out, so one resource remains.
  EXPECT_EQ(coverage.lockedResources.size(), 1u);
  EXPECT_TRUE(coverage.lockedResources.contains(collector.accesses[0].resource));
  EXPECT_FALSE(
      coverage.lockedResources.contains(collector.accesses[2].resource));
}

} // namespace
