//===- SlotSelectorsTest.cpp - values rebuilt at a boundary ---------------===//
//
// The results of the anchor itself, as seen from before and after it, and
// the values a mapping remembers.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/SlotSelectors.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/IRMapping.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

class SlotSelectorsTest : public SyncProofTestFixture {
protected:
  SlotSelectorsTest() : SyncProofTestFixture("") {
    parse(R"mlir(
      func.func private @next() -> i64
      func.func @f(%a: i64) {
        %k = arith.addi %a, %a {test.id = "k"} : i64
        %n = func.call @next() {test.id = "n"} : () -> i64
        return
      }
    )mlir");
  }
};

TEST_F(SlotSelectorsTest, AnchorResultsBeforeAndAfterTheAnchor) {
  CrossCoreHandoffPlan plan(function("f"));
  Operation *k = op("k");
  IRMapping mapping;

  // After the anchor its own result is used as it is.
  OpBuilder after(k->getContext());
  after.setInsertionPointAfter(k);
  EXPECT_EQ(rematerializeValueAt(plan, after, value("k"), k, mapping),
            value("k"));

  // Before it, the (pure) anchor is recomputed instead, once per mapping.
  OpBuilder before(k);
  IRMapping fresh;
  Value clone = rematerializeValueAt(plan, before, value("k"), k, fresh);
  ASSERT_TRUE(clone);
  EXPECT_NE(clone, value("k"));
  EXPECT_EQ(clone.getDefiningOp()->getNextNode(), k);
  EXPECT_EQ(rematerializeValueAt(plan, before, value("k"), k, fresh), clone);

  // A call has effects: nothing is built before it, and the answer is
  // remembered for the mapping.
  Operation *n = op("n");
  OpBuilder beforeCall(n);
  IRMapping calls;
  size_t count = n->getBlock()->getOperations().size();
  EXPECT_FALSE(rematerializeValueAt(plan, beforeCall, value("n"), n, calls));
  EXPECT_TRUE(calls.contains(value("n")));
  EXPECT_EQ(n->getBlock()->getOperations().size(), count);
}

} // namespace
