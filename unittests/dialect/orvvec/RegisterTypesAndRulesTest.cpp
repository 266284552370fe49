//===- RegisterTypesAndRulesTest.cpp - register types and VF body rules ---===//

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/orvvec/OrvVecRules.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::orvvec;

namespace {

// Exercises the orvvec register types, the test that decides which operations a vf body may hold,
// and the text of two shared error emitters. Each test owns its MLIRContext and loads orvvec into
// it, so a dialect loaded by one test cannot change the answers in another. Operations are created
// detached from any block, so the code that creates one also destroys it, while its context is
// still alive.
TEST(OrvVecRegisterTypes, UniquedAndReplaceable) {
  MLIRContext context;
  context.loadDialect<OrvVecDialect>();
  Builder builder(&context);
  auto f16 = VRegType::get(&context, builder.getF16Type());
  EXPECT_EQ(f16, VRegType::get(&context, builder.getF16Type()));
  EXPECT_NE(f16, VRegType::get(&context, builder.getBF16Type()));
  EXPECT_EQ(MaskType::get(&context), MaskType::get(&context));

  // The element type is the one sub-element, and replacing it re-uniques.
  SmallVector<Type> walked;
  f16.walkImmediateSubElements([](Attribute) {},
                               [&](Type type) { walked.push_back(type); });
  EXPECT_EQ(walked, SmallVector<Type>{builder.getF16Type()});
  // One replacement type is passed because the walk above yields one type. The result equals a
  // freshly requested f32 register by identity, so the replacement went through the uniquer.
  Type replaced = f16.replaceImmediateSubElements({}, {builder.getF32Type()});
  EXPECT_EQ(replaced, VRegType::get(&context, builder.getF32Type()));
  Type mask = MaskType::get(&context);
  // A mask has no sub-elements, so empty replacement lists must give back the same type.
  EXPECT_EQ(mask.replaceImmediateSubElements({}, {}), mask);
}

// Kinds of member decided by registered identity never match an
// unregistered operation; the namespace rule takes the dialect its prefix
// names when that dialect is loaded.
TEST(OrvVecVfBodyRules, UnregisteredOperations) {
  MLIRContext context;
  context.loadDialect<OrvVecDialect>();
  context.allowUnregisteredDialects();
  auto allowed = [&](StringRef name) {
    Operation *op = Operation::create(
        OperationState(UnknownLoc::get(&context), name));
    bool result = isAllowedInVfBody(op);
    op->destroy();
    return result;
  };
  EXPECT_FALSE(allowed("orvvec.not_an_op"));
  EXPECT_FALSE(allowed("scf.for"));
  EXPECT_FALSE(allowed("arith.not_an_op"));
  EXPECT_FALSE(allowed("index.not_an_op"));
  // The order matters: the same name was refused just above, so loading arith is the one change
  // that can explain the new answer.
  context.loadDialect<arith::ArithDialect>();
  EXPECT_TRUE(allowed("arith.not_an_op"));
  // The namespace ends at the dot, so sharing the leading letters of a loaded dialect is not
  // enough.
  EXPECT_FALSE(allowed("arithx.not_an_op"));
  EXPECT_TRUE(allowed("orvvec.dump_tensor"));
  EXPECT_FALSE(allowed("orvvec.mem_bar_"));
}

TEST(OrvVecSharedErrors, Messages) {
  MLIRContext context;
  context.loadDialect<OrvVecDialect>();
  context.allowUnregisteredDialects();
  Operation *op = Operation::create(
      OperationState(UnknownLoc::get(&context), "orvvec.round_probe"));
  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    // Success marks the diagnostic as handled, which keeps it from being passed on and printed.
    return success();
  });
  EXPECT_TRUE(failed(emitRequiresFloatVRegError(op)));
  EXPECT_TRUE(failed(emitCastSameElementTypeError(op)));
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "'orvvec.round_probe' op requires an f16, bf16, or f32 "
                "vector register",
                "'orvvec.round_probe' op source and destination element "
                "types must differ"}));
  op->destroy();
}

} // namespace
