//===- SyncEventIndexTest.cpp - event key table and loop ordinals ---------===//

#include "transforms/sync/verify/SyncEventIndex.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include <cstdint>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class SyncEventIndexTest : public SyncProofTestFixture {
protected:
  SyncEventIndexTest() : SyncProofTestFixture("") {}
};

// Every key an attribute can spell, the extreme ones included, is an
// ordinary entry of the key table.
TEST(SyncEventKeyTableTest, ExtremeKeysAreOrdinaryKeys) {
  SyncEventKeyTable keys;
  SyncEventMap notifies, waits;
  const uint32_t max = UINT32_MAX;
  const SyncEventKey table[] = {
      {0, max, max, max}, {1, max, max, max}, {0, max - 1, max, max},
      {1, max - 1, max - 1, max - 1}, {0, 0, 0, 0}, {1, 0, 0, 0}};
  // Distinct fake operation pointers, never dereferenced.
  alignas(8) static char ops[std::size(table)][8];
  for (auto [index, key] : llvm::enumerate(table))
    recordSyncEvent(keys, reinterpret_cast<Operation *>(ops[index]), key,
                    index % 2 == 0, notifies, waits);
  // Growing the table rehashes every entry; none may be lost.
  for (uint32_t id = 0; id < 200; ++id)
    keys.try_emplace(SyncEventKey{0, 5, 2, id}, keys.size());
  EXPECT_EQ(keys.size(), std::size(table) + 200);
  for (auto [index, key] : llvm::enumerate(table)) {
    auto it = keys.find(key);
    ASSERT_NE(it, keys.end());
    EXPECT_EQ(it->second, index);
  }
}

TEST_F(SyncEventIndexTest, NestedLoopsComeFirst) {
  parse(R"mlir(
func.func @f(%n: index, %c: i1) {
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  scf.for %i = %c0 to %n step %c1 {
    scf.while : () -> () {
      scf.condition(%c)
    } do {
      scf.yield
    } attributes {test.id = "inner"}
  } {test.id = "outer"}
  %x = arith.addi %c0, %c1 {test.id = "plain"} : index
  return
}
)mlir");
  LoopOrderMap order;
  numberLoops(function("f"), order);
  Operation *inner = op("inner"), *outer = op("outer"), *plain = op("plain");
  EXPECT_EQ(order.lookup(inner), 0u);
  EXPECT_EQ(order.lookup(outer), 1u);
  EXPECT_TRUE(isLoopNumberedBefore(order, inner, outer));
  EXPECT_FALSE(isLoopNumberedBefore(order, outer, inner));
  // An unnumbered first operation counts as ordinal 0; an unnumbered
  // second one is never after anything.
  EXPECT_TRUE(isLoopNumberedBefore(order, plain, outer));
  EXPECT_FALSE(isLoopNumberedBefore(order, plain, inner));
  EXPECT_FALSE(isLoopNumberedBefore(order, inner, plain));
}

} // namespace
