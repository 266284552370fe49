//===- InterfacesTest.cpp - operation interfaces and effect resources -----===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirInterfaces.h"
#include "dialect/velkir/VelkirResources.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OpDefinition.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// An operation that takes every interface with its default methods where
/// there are defaults.
class ForwardingOp
    : public Op<ForwardingOp, OpTrait::VariadicRegions,
                OpTrait::ZeroResults, OpTrait::VariadicOperands,
                VelkirOrvPipeOpInterface::Trait,
                RegionArgumentForwardingOpInterface::Trait,
                TypedAddressBoundaryOpInterface::Trait> {
public:
  using Op::Op;
  // The part before the dot has to equal the dialect's namespace, because MLIR finds the dialect
  // of an operation name by that prefix.
  static StringRef getOperationName() { return "ifacetest.forwarding"; }
  // Registration asks the operation class for this list; it is empty because the operation has no
  // named attributes.
  static ArrayRef<StringRef> getAttributeNames() { return {}; }
  // The pipe interface reaches this method and `getPipe` through its model. The two return
  // different numbers so that a mix-up between them shows in CastsFollowTheInterfaceMap.
  int32_t getCoreUnit() { return 1; }
  int32_t getPipe() { return 5; }
};

class InterfaceTestDialect : public Dialect {
public:
  explicit InterfaceTestDialect(MLIRContext *ctx)
      : Dialect(getDialectNamespace(), ctx,
                TypeID::get<InterfaceTestDialect>()) {
    // Registering the class records its interface map, which the interface casts in the tests look
    // up, and lets `create` cast a generically built operation to ForwardingOp.
    addOperations<ForwardingOp>();
  }
  static StringRef getDialectNamespace() { return "ifacetest"; }
};

TEST(EffectResources, NamesAndInstances) {
  EXPECT_EQ(DebugOutputResource::get()->getName(), "DebugOutput");
  EXPECT_EQ(ScalarCacheResource::get()->getName(), "ScalarCache");
  EXPECT_EQ(ChannelWriteCursorResource::get()->getName(),
            "ChannelWriteCursor");
  EXPECT_EQ(ChannelReadCursorResource::get()->getName(), "ChannelReadCursor");
  EXPECT_EQ(orvcube::CubeControlResource::get()->getName(),
            "<OrvCubeControl>");

  // `get` hands out one shared instance per resource class, so repeated calls must agree on the
  // pointer.
  EXPECT_EQ(DebugOutputResource::get(), DebugOutputResource::get());
  EXPECT_EQ(ScalarCacheResource::get(), ScalarCacheResource::get());
  EXPECT_EQ(ChannelWriteCursorResource::get(),
            ChannelWriteCursorResource::get());
  EXPECT_EQ(ChannelReadCursorResource::get(),
            ChannelReadCursorResource::get());
  EXPECT_EQ(orvcube::CubeControlResource::get(),
            orvcube::CubeControlResource::get());

  // Each is its own resource, distinct from the default one.
  SideEffects::Resource *all[] = {
      DebugOutputResource::get(), ScalarCacheResource::get(),
      ChannelWriteCursorResource::get(), ChannelReadCursorResource::get(),
      orvcube::CubeControlResource::get(), SideEffects::DefaultResource::get()};
  // Starting `j` at `i + 1` skips comparing a resource with itself and visits each pair once: 15
  // pairs for the six entries.
  for (size_t i = 0; i < std::size(all); ++i)
    for (size_t j = i + 1; j < std::size(all); ++j)
      EXPECT_NE(all[i]->getResourceID(), all[j]->getResourceID()) << i << j;
  // `isa` on a resource compares resource IDs, so it works through the base pointer.
  EXPECT_TRUE(isa<DebugOutputResource>(all[0]));
  EXPECT_FALSE(isa<DebugOutputResource>(all[1]));
}

class InterfacesTest : public ::testing::Test {
protected:
  InterfacesTest() : builder(&ctx) {
    // The dialects have to be loaded before `create` runs, since building a ForwardingOp relies on
    // its registration.
    ctx.loadDialect<VelkirDialect, InterfaceTestDialect>();
    module = ModuleOp::create(builder.getUnknownLoc());
    // Operations built later land in the module body, which then owns them.
    builder.setInsertionPointToEnd(module->getBody());
  }
  /// A forwarding op with `numOperands` i32 operands (block arguments of a
  /// holder block) and `numRegions` regions of one block each.
  ForwardingOp create(unsigned numOperands, unsigned numRegions) {
    // The holder sits in no region, so nothing in the IR owns it; `holderBlocks` keeps it alive
    // for as long as the operands are in use.
    Block *holder = new Block();
    holderBlocks.emplace_back(holder);
    SmallVector<Value> operands;
    for (unsigned i = 0; i < numOperands; ++i)
      operands.push_back(
          holder->addArgument(builder.getI32Type(), builder.getUnknownLoc()));
    OperationState state(builder.getUnknownLoc(),
                         ForwardingOp::getOperationName());
    state.addOperands(operands);
    for (unsigned i = 0; i < numRegions; ++i) {
      // The state owns the region until the operation is created and takes it over. The entry
      // block starts without arguments; tests add the ones they need.
      Region *region = state.addRegion();
      Block *entry = new Block();
      region->push_back(entry);
    }
    return cast<ForwardingOp>(builder.create(state));
  }

  // Declared first, hence destroyed last: the builder, blocks and module all refer to data that
  // lives in the context.
  MLIRContext ctx;
  OpBuilder builder;
  // Declared before the module so the operations using their arguments are
  // destroyed first.
  std::vector<std::unique_ptr<Block>> holderBlocks;
  OwningOpRef<ModuleOp> module;
};

TEST_F(InterfacesTest, CastsFollowTheInterfaceMap) {
  ForwardingOp op = create(1, 1);
  Operation *raw = op.getOperation();
  auto pipe = dyn_cast<VelkirOrvPipeOpInterface>(raw);
  ASSERT_TRUE(pipe);
  EXPECT_EQ(pipe.getCoreUnit(), 1);
  EXPECT_EQ(pipe.getPipe(), 5);
  EXPECT_TRUE(isa<RegionArgumentForwardingOpInterface>(raw));
  EXPECT_TRUE(isa<TypedAddressBoundaryOpInterface>(raw));

  // A module implements none of the three interfaces, so the casts must give null instead of
  // asserting.
  Operation *moduleOp = module->getOperation();
  EXPECT_FALSE(dyn_cast<VelkirOrvPipeOpInterface>(moduleOp));
  EXPECT_FALSE(dyn_cast<RegionArgumentForwardingOpInterface>(moduleOp));
  EXPECT_FALSE(dyn_cast<TypedAddressBoundaryOpInterface>(moduleOp));
}

TEST_F(InterfacesTest, DefaultForwardedOperand) {
  ForwardingOp op = create(2, 2);
  auto forwarding = cast<RegionArgumentForwardingOpInterface>(op.getOperation());
  Location loc = builder.getUnknownLoc();
  Block &entry = op->getRegion(0).front();
  // Three arguments against two operands: the third has an index with no operand behind it.
  for (int i = 0; i < 3; ++i)
    entry.addArgument(builder.getI32Type(), loc);
  // The default maps argument `i` of an entry block to operand `i` of the operation.
  EXPECT_EQ(forwarding.getForwardedOperand(entry.getArgument(0)),
            op->getOperand(0));
  EXPECT_EQ(forwarding.getForwardedOperand(entry.getArgument(1)),
            op->getOperand(1));
  // No operand 2.
  EXPECT_FALSE(forwarding.getForwardedOperand(entry.getArgument(2)));

  // A non-entry block of the region.
  Block *second = new Block();
  // The region takes ownership of the block. Its argument 0 would match operand 0 by index, so the
  // null result comes from the block not being the entry.
  op->getRegion(0).push_back(second);
  second->addArgument(builder.getI32Type(), loc);
  EXPECT_FALSE(forwarding.getForwardedOperand(second->getArgument(0)));

  // The entry block of another region of the same operation forwards too.
  Block &otherEntry = op->getRegion(1).front();
  otherEntry.addArgument(builder.getI32Type(), loc);
  // The index counts within the argument's own block, not across regions, so argument 0 of region
  // 1 maps to operand 0 again.
  EXPECT_EQ(forwarding.getForwardedOperand(otherEntry.getArgument(0)),
            op->getOperand(0));

  // A block argument that belongs to another operation, and a null one.
  ForwardingOp other = create(1, 1);
  // Both operations have an operand 0, so a null result here can only come from the check that the
  // argument belongs to the queried operation.
  Block &foreign = other->getRegion(0).front();
  foreign.addArgument(builder.getI32Type(), loc);
  EXPECT_FALSE(forwarding.getForwardedOperand(foreign.getArgument(0)));
  EXPECT_FALSE(forwarding.getForwardedOperand(BlockArgument()));
}

TEST_F(InterfacesTest, DefaultTypedAddressSource) {
  // The default source is the first operand, and a null value when the operation has no operands.
  ForwardingOp two = create(2, 0);
  EXPECT_EQ(cast<TypedAddressBoundaryOpInterface>(two.getOperation())
                .getTypedAddressSource(),
            two->getOperand(0));
  ForwardingOp none = create(0, 0);
  EXPECT_FALSE(cast<TypedAddressBoundaryOpInterface>(none.getOperation())
                   .getTypedAddressSource());
}

} // namespace
