//===- ChannelTypeTest.cpp - channel types --------------------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Pushes a table of element and depth pairs through the checked ChannelType builder, then shows
// that plain `get` skips those checks. A handler on the context turns diagnostics into text in
// `messages`, which is cleared before each row so that a message belongs to one builder call. The
// dialect has to be loaded before the tensor type can be parsed.
TEST(ChannelType, CheckedAndUncheckedBuilders) {
  MLIRContext ctx;
  ctx.loadDialect<VelkirDialect>();
  std::vector<std::string> messages;
  // Returning success marks a diagnostic as handled, so expected errors are not passed on to
  // another handler.
  ctx.getDiagEngine().registerHandler([&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  auto emitError = [&] { return mlir::emitError(UnknownLoc::get(&ctx)); };

  Type slot = parseType("!velkir.tensor<<ub, f16>, <<(16, 32)>, <(32, 1)>>, "
                        "<<(16, 32)>, <(32, 1)>>, identity>",
                        &ctx);
  ASSERT_TRUE(isa_and_nonnull<velkir::TensorType>(slot));
  Type i32 = IntegerType::get(&ctx, 32);

  // A null `message` marks the row that must build. The row with a null element and depth 0
  // expects the depth message, which pins the depth check ahead of the element check.
  struct Case {
    Type element;
    int64_t depth;
    const char *message;
  } cases[] = {
      {slot, 2, nullptr},
      {slot, 0, "channel depth must be >= 1, got 0"},
      {Type(), 0, "channel depth must be >= 1, got 0"},
      {Type(), 1, "channel element type is null"},
      {i32, 2, "channel element must be a velkir.memref type, got 'i32'"},
  };
  for (const Case &c : cases) {
    messages.clear();
    ChannelType checked = ChannelType::getChecked(emitError, &ctx, c.element,
                                                  c.depth,
                                                  ChannelKind::cross_core);
    if (!c.message) {
      ASSERT_TRUE(checked);
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(checked.getElement(), c.element);
      EXPECT_EQ(checked.getDepth(), c.depth);
      EXPECT_EQ(checked.getKind(), ChannelKind::cross_core);
      continue;
    }
    EXPECT_FALSE(checked) << c.message;
    ASSERT_EQ(messages.size(), 1u) << c.message;
    EXPECT_EQ(messages[0], c.message);
  }

  // Plain `get` builds what the checks reject, silently.
  messages.clear();
  EXPECT_TRUE(ChannelType::get(&ctx, i32, 0, ChannelKind::same_core));
  EXPECT_TRUE(messages.empty());
  // Types are uniqued in the context, so equal parameters must give the same object, and the kind
  // must count among them.
  EXPECT_EQ(ChannelType::get(&ctx, slot, 2, ChannelKind::same_core),
            ChannelType::get(&ctx, slot, 2, ChannelKind::same_core));
  EXPECT_NE(ChannelType::get(&ctx, slot, 2, ChannelKind::same_core),
            ChannelType::get(&ctx, slot, 2, ChannelKind::cross_core));
}

} // namespace
