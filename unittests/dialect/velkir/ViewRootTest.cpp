//===- ViewRootTest.cpp - the root tensor of a chain of views -------------===//

#include "dialect/velkir/ViewRoot.h"
#include "dialect/velkir/VelkirDialect.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// The views are created generically, with their source and result type
// only: the walk reads nothing else of them.
class ViewRootTest : public ::testing::Test {
protected:
  ViewRootTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect>();
    f16 = parseType("!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, "
                    "<<(16, 32)>, <(32, 1)>>, identity>",
                    &ctx);
    i8 = parseType("!velkir.tensor<<ub, i8>, <<(16, 64)>, <(64, 1)>>, "
                   "<<(16, 64)>, <(64, 1)>>, identity>",
                   &ctx);
    channel = ChannelType::get(&ctx, f16, 2, ChannelKind::same_core);
    root = block.addArgument(f16, builder.getUnknownLoc());
    channelArg = block.addArgument(channel, builder.getUnknownLoc());
    builder.setInsertionPointToEnd(&block);
  }
  ~ViewRootTest() override {
    for (Operation &op : block)
      op.dropAllReferences();
    while (!block.empty())
      block.back().erase();
  }
  Value view(StringRef name, Value source, Type result) {
    OperationState state(builder.getUnknownLoc(), name);
    state.addOperands(source);
    state.addTypes(result);
    return builder.create(state)->getResult(0);
  }

  MLIRContext ctx;
  OpBuilder builder;
  Block block;
  Type f16, i8, channel;
  Value root, channelArg;
};

TEST_F(ViewRootTest, WalksViewsThatKeepTheElementType) {
  ASSERT_TRUE(f16 && i8 && channel);
  Value same = view("velkir.reinterpret_view", root, f16);
  Value perm = view("velkir.permute_view", same, f16);
  Value tile = view("velkir.tile_slice", perm, f16);
  Value cast = view("velkir.reinterpret_view", tile, i8);
  Value local = view("velkir.local_slice", cast, i8);
  Value fromChannel = view("velkir.local_slice", channelArg, f16);
  Value other = view("test.view", root, f16);
  // A definition cycle (malformed IR, before dominance) has no root.
  Value a = view("velkir.tile_slice", root, f16);
  Value b = view("velkir.permute_view", a, f16);
  a.getDefiningOp()->setOperand(0, b);

  struct Case {
    const char *name;
    Value value;
    Type root;
  } cases[] = {
      {"same-dtype reinterpret", same, f16},
      {"permute", perm, f16},
      {"tile", tile, f16},
      // A reinterpretation that changes the element type ends the walk.
      {"dtype-changing reinterpret", cast, i8},
      {"local slice of it", local, i8},
      // A channel's slots are its element tensors.
      {"slot of a channel", fromChannel, f16},
      {"not a view", other, f16},
      {"cycle", a, Type()},
      {"argument", root, f16},
      {"null", Value(), Type()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Type(getViewRootTensorType(c.value)), c.root) << c.name;
}

} // namespace
