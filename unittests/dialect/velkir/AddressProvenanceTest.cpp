//===- AddressProvenanceTest.cpp - provenance over unverified IR ----------===//
//
// The queries run inside verifiers, on IR that nothing has checked yet:
// producers with missing operands, negative or huge offsets, and definition
// cycles. The operations are created generically inside an entry block of a
// `func.func` (unregistered here: only its name is read).
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/AddressProvenance.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <limits>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Fixture and tests for queries that walk from a tensor value back through its producers to an
// address root and a byte offset. The fixture keeps a detached function whose entry argument,
// root, is where well-formed chains end. Its helpers append generic operations to that block
// without verifying them, so a test can build a chain with a bad offset, a missing operand or a
// cycle. The tests then expect an empty answer instead of a crash, an endless walk or an invented
// offset.
class AddressProvenanceTest : public ::testing::Test {
protected:
  AddressProvenanceTest() : builder(&ctx) {
    ctx.allowUnregisteredDialects();
    ctx.loadDialect<VelkirDialect>();
    // Parsing needs the velkir dialect to be loaded first. A failed parse gives a null type, which
    // is why the tests start by asserting that ub is set.
    ub = parseType("!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, "
                   "<<(16, 32)>, <(32, 1)>>, identity>",
                   &ctx);
    OperationState state(builder.getUnknownLoc(), "func.func");
    state.addRegion();
    function = Operation::create(state);
    Block *entry = new Block();
    function->getRegion(0).push_back(entry);
    root = entry->addArgument(ub, builder.getUnknownLoc());
    builder.setInsertionPointToEnd(entry);
  }
  ~AddressProvenanceTest() override {
    // One test leaves two operations using each other's results, so no order of destruction would
    // be right by itself. Dropping the references first means that no result still has a use when
    // its operation is destroyed.
    function->walk([](Operation *op) { op->dropAllReferences(); });
    function->erase();
  }

  /// A generic `name` of `operands` with one result of the tensor type.
  Operation *create(StringRef name, ValueRange operands,
                    ArrayRef<NamedAttribute> attributes = {}) {
    // The state is filled by name, operands and types alone, so an operand count that the
    // operation's definition forbids is still accepted here.
    OperationState state(builder.getUnknownLoc(), name);
    state.addOperands(operands);
    state.addTypes(ub);
    state.addAttributes(attributes);
    return builder.create(state);
  }
  Value storageCast(Value source, int64_t offset) {
    return create("velkir.storage_cast", source,
                  {builder.getNamedAttr("dtype",
                                        TypeAttr::get(builder.getF16Type())),
                   builder.getNamedAttr("offset_bytes",
                                        builder.getI64IntegerAttr(offset))})
        ->getResult(0);
  }

  // Members are initialised in declaration order: the context must come before the builder, which
  // is constructed from its address, and it must outlive the function.
  MLIRContext ctx;
  OpBuilder builder;
  Operation *function = nullptr;
  Type ub;
  Value root;
};

TEST_F(AddressProvenanceTest, NegativeAndOverflowingOffsetsOnTheChain) {
  ASSERT_TRUE(ub);
  Value negative = storageCast(root, -8);
  // The single step still reports its raw offset of -8. Refusing it is left to the queries that
  // add up the chain, and finding the root does not depend on offsets.
  EXPECT_EQ(getDefiningViewByteOffset(negative), -8);
  EXPECT_TRUE(hasInvalidStaticProvenanceOffset(negative, 0));
  EXPECT_FALSE(computeAddressByteOffset(negative));
  EXPECT_FALSE(collectAddressRootRanges(negative));
  EXPECT_EQ(findAddressRoot(negative), root);

  // The largest int64_t is still a valid total when 0 is added, but 1 more no longer fits. The
  // same limit is reached below by chaining a second cast of offset 1, which must give no offset
  // instead of a wrapped negative one.
  Value huge = storageCast(root, std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(hasInvalidStaticProvenanceOffset(huge, 0));
  EXPECT_TRUE(hasInvalidStaticProvenanceOffset(huge, 1));
  EXPECT_FALSE(computeAddressByteOffset(storageCast(huge, 1)));
  EXPECT_EQ(computeAddressByteOffset(huge),
            std::numeric_limits<int64_t>::max());
}

// Two zero-offset windows defined in terms of each other: every walk ends.
TEST_F(AddressProvenanceTest, DefinitionCyclesEndEveryWalk) {
  ASSERT_TRUE(ub);
  Operation *first = create("velkir.local_slice", root);
  Operation *second = create("velkir.local_slice", first->getResult(0));
  // Closes the loop: first now reads second, and second already reads first. The root is no longer
  // reachable from either of them.
  first->setOperand(0, second->getResult(0));
  Value value = first->getResult(0);
  EXPECT_FALSE(hasInvalidStaticProvenanceOffset(value, 0));
  EXPECT_FALSE(findAddressRoot(value));
  EXPECT_FALSE(findBufferOrAddressRoot(value));
  EXPECT_FALSE(computeAddressByteOffset(value));
  EXPECT_FALSE(collectAddressRootRanges(value));
}

// Producers missing the operands their definitions require answer nothing.
TEST_F(AddressProvenanceTest, MissingOperandsGiveNoAnswer) {
  ASSERT_TRUE(ub);
  for (StringRef name :
       {"velkir.storage_cast", "velkir.tile_slice", "velkir.memref_slice",
        "velkir.make_memref", "velkir.channel_produce", "velkir.make_channel",
        "velkir.tensor_select", "velkir.scalar_ptr", "scf.for", "scf.if",
        "scf.while"}) {
    SCOPED_TRACE(name.str());
    Value value = create(name, {})->getResult(0);
    AddressStep step = traceTypedAddressRoot(value);
    // Which of the two kinds comes back depends on the producer, but neither may carry a next
    // value to follow.
    EXPECT_TRUE(step.first == AddressStepKind::Opaque ||
                step.first == AddressStepKind::Root);
    EXPECT_FALSE(step.second);
    EXPECT_FALSE(collectAddressRootRanges(value));
    // Both no offset and an offset of zero are accepted; a nonzero one would have been made up.
    EXPECT_FALSE(getDefiningViewByteOffset(value) &&
                 *getDefiningViewByteOffset(value) != 0);
  }
  // The source operand is present this time, but the operands that would give the slice position
  // are not.
  EXPECT_FALSE(computeTileSliceByteOffset(
      llvm::cast<TileSliceOp>(create("velkir.tile_slice", root))));
  EXPECT_FALSE(computeMemRefSliceByteOffset(
      llvm::cast<MemRefSliceOp>(create("velkir.memref_slice", root))));
  Value source;
  EXPECT_FALSE(isDtypeChangingPointerPair(
      llvm::cast<MakeMemRefOp>(create("velkir.make_memref", {})), source));
}

// A loop whose body has no terminator is a merge point with no known
// incoming value: nothing is appended, so no range is made up.
TEST_F(AddressProvenanceTest, IncompleteLoopsAreMergesWithoutCandidates) {
  ASSERT_TRUE(ub);
  OperationState state(builder.getUnknownLoc(), "scf.for");
  // The operands stand for lower bound, upper bound, step and one initial value, so the loop
  // carries one value. Their types are wrong for a real loop, which does not matter without
  // verification.
  state.addOperands({root, root, root, root});
  state.addTypes(ub);
  state.addRegion();
  Operation *loop = builder.create(state);
  Block *body = new Block();
  loop->getRegion(0).push_back(body);
  Value iv = body->addArgument(builder.getIndexType(), builder.getUnknownLoc());
  Value carried = body->addArgument(ub, builder.getUnknownLoc());
  SmallVector<Value> incoming;
  // The induction variable is not a merge of carried values, so the query declines it. The carried
  // argument and the loop result are recognised, yet leave the list empty.
  EXPECT_FALSE(collectScfIncomingValues(iv, incoming));
  EXPECT_TRUE(collectScfIncomingValues(carried, incoming));
  EXPECT_TRUE(collectScfIncomingValues(loop->getResult(0), incoming));
  EXPECT_TRUE(incoming.empty());
  EXPECT_TRUE(isMergedTensorValue(carried));
  EXPECT_FALSE(collectAddressRootRanges(carried));
}

} // namespace
