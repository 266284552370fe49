//===- BlockPositionsTest.cpp - block order kept through insertions ------===//
//
// The side table of operation positions answers like
// `Operation::isBeforeInBlock` through insertions, moves and splices, and
// numbers a block once when every insertion fits between numbered
// neighbours.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/proofs/BlockPositions.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <functional>
#include <memory>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class BlockPositionsTest : public ::testing::Test {
public:
  BlockPositionsTest() { context.allowUnregisteredDialects(); }

  ~BlockPositionsTest() override {
    for (std::unique_ptr<Block> &block : blocks)
      block->clear();
  }

  Block *newBlock(unsigned size) {
    blocks.push_back(std::make_unique<Block>());
    Block *block = blocks.back().get();
    for (unsigned i = 0; i < size; ++i)
      block->push_back(newOp());
    return block;
  }

  Operation *newOp() {
    OperationState state(UnknownLoc::get(&context), "test.op");
    return Operation::create(state);
  }

  /// Inserts a new operation before `before` and returns it.
  Operation *insertBefore(Operation *before) {
    Operation *op = newOp();
    before->getBlock()->getOperations().insert(before->getIterator(), op);
    return op;
  }

  /// Every ordered pair of `block` answers as the block does.
  void expectBlockOrder(Block *block) {
    std::vector<Operation *> ops;
    for (Operation &op : *block)
      ops.push_back(&op);
    for (size_t i = 0; i < ops.size(); ++i)
      for (size_t j = 0; j < ops.size(); ++j)
        ASSERT_EQ(positions.isBefore(ops[i], ops[j]), i < j)
            << "operations " << i << " and " << j;
  }

  MLIRContext context;
  std::vector<std::unique_ptr<Block>> blocks;
  BlockPositions positions;
};

struct EditCase {
  const char *name;
  /// Edits the block of 8 operations (asking questions between edits as it
  /// likes); returns nothing, the test then checks every pair.
  std::function<void(BlockPositionsTest &, BlockPositions &, Block *)> edit;
};

TEST_F(BlockPositionsTest, AnswersAsTheBlockThroughEdits) {
  auto nth = [](Block *block, unsigned n) {
    auto it = block->begin();
    std::advance(it, n);
    return &*it;
  };
  const EditCase cases[] = {
      {"no edit", [](BlockPositionsTest &, BlockPositions &, Block *) {}},
      {"runs inserted between numbered operations",
       [&](BlockPositionsTest &t, BlockPositions &p, Block *b) {
         p.isBefore(&b->front(), &b->back());
         for (unsigned i = 0; i < 3; ++i)
           t.insertBefore(nth(b, 3));
         Operation *last = t.insertBefore(nth(b, 1));
         EXPECT_TRUE(p.isBefore(&b->front(), last));
       }},
      {"operations appended and prepended",
       [&](BlockPositionsTest &t, BlockPositions &p, Block *b) {
         p.isBefore(&b->front(), &b->back());
         b->push_back(t.newOp());
         b->push_back(t.newOp());
         EXPECT_TRUE(p.isBefore(nth(b, 3), &b->back()));
         b->push_front(t.newOp());
         EXPECT_TRUE(p.isBefore(&b->front(), nth(b, 1)));
       }},
      {"one place filled until its gap is spent",
       [&](BlockPositionsTest &t, BlockPositions &p, Block *b) {
         Operation *after = nth(b, 4);
         for (unsigned i = 0; i < 100; ++i) {
           Operation *op = t.insertBefore(after);
           EXPECT_TRUE(p.isBefore(op, after));
           EXPECT_TRUE(p.isBefore(nth(b, 3), op));
         }
       }},
      {"a forgotten operation moved within the block",
       [&](BlockPositionsTest &, BlockPositions &p, Block *b) {
         p.isBefore(&b->front(), &b->back());
         Operation *moved = nth(b, 1);
         moved->moveBefore(nth(b, 6));
         p.forget(moved);
       }},
      {"operations spliced from a numbered block",
       [&](BlockPositionsTest &t, BlockPositions &p, Block *b) {
         Block *other = t.newBlock(4);
         p.isBefore(&other->front(), &other->back());
         p.isBefore(&b->front(), &b->back());
         // The first spliced operation had the lowest position of its old
         // block; it must not count as before `b`'s operations.
         b->getOperations().splice(b->end(), other->getOperations());
       }},
  };
  for (const EditCase &c : cases) {
    SCOPED_TRACE(c.name);
    positions = BlockPositions();
    Block *block = newBlock(8);
    c.edit(*this, positions, block);
    expectBlockOrder(block);
  }
}

TEST_F(BlockPositionsTest, NumbersALongBlockOnce) {
  // A lowering replaces each operation of a long block by a few new ones and
  // asks where they are: the block is numbered once, not per question.
  constexpr unsigned kSize = 2000;
  Block *block = newBlock(kSize);
  std::vector<Operation *> roots;
  for (Operation &op : *block)
    roots.push_back(&op);
  for (Operation *root : roots) {
    Operation *first = insertBefore(root);
    insertBefore(root);
    Operation *last = insertBefore(root);
    EXPECT_TRUE(positions.isBefore(first, last));
    EXPECT_TRUE(positions.isBefore(last, root));
    EXPECT_TRUE(positions.isBefore(&block->front(), root));
  }
  EXPECT_EQ(positions.getNumBlockNumberings(), 1u);
  expectBlockOrder(block);
}

} // namespace
