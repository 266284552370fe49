//===- OrvaneCEmitterTest.cpp - naming and failure of the emitter ---------===//

#include "target/orvanec/OrvaneCEmitter.h"
#include "target/orvanec/OrvaneCTranslation.h"

#include "AllDialectsTestSupport.h"

#include "tools/registration/RegisterDialects.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::orvanec;

namespace {

class OrvaneCEmitterTest : public ::tolvern::test::AllDialectsTest {
protected:
  OwningOpRef<ModuleOp> parse(llvm::StringRef text) {
    return parseSourceString<ModuleOp>(text, &ctx);
  }
};

constexpr llvm::StringLiteral kKernel = R"mlir(
  func.func @k(%a: i32, %b: i32) -> i32 {
    %0 = arith.addi %a, %b : i32
    return %0 : i32
  }
)mlir";

TEST_F(OrvaneCEmitterTest, NamesShareOneCounterAndBindOnce) {
  OwningOpRef<ModuleOp> module = parse(kKernel);
  ASSERT_TRUE(module);
  auto function = *module->getOps<func::FuncOp>().begin();
  Value a = function.getArgument(0);
  Value b = function.getArgument(1);

  std::string text;
  llvm::raw_string_ostream os(text);
  OrvaneCEmitter emitter(os);
  emitter.module = *module;

  EXPECT_EQ(emitter.bindValueName(a, "t"), "t0");
  EXPECT_EQ(emitter.freshName("buf"), "buf1");
  // A bound value keeps its name whatever the prefix; no number is used.
  EXPECT_EQ(emitter.bindValueName(a, "v"), "t0");
  EXPECT_EQ(emitter.nameCounter, 2u);
  EXPECT_EQ(emitter.getSsaName(a), "t0");
  EXPECT_EQ(emitter.bindValueName(b, "arg"), "arg2");
  // Direct binding replaces the entry.
  emitter.valueNames[b] = "__tolverndsl_frame->n";
  EXPECT_EQ(emitter.getSsaName(b), "__tolverndsl_frame->n");
  EXPECT_FALSE(emitter.failed);
  EXPECT_TRUE(errors.empty());
}

TEST_F(OrvaneCEmitterTest, MissingNamesAreReportedOncePerValue) {
  OwningOpRef<ModuleOp> module = parse(kKernel);
  ASSERT_TRUE(module);
  auto function = *module->getOps<func::FuncOp>().begin();
  Operation *add = &function.getBody().front().front();
  Value sum = add->getResult(0);
  Value secondArg = function.getArgument(1);

  std::string text;
  llvm::raw_string_ostream os(text);
  OrvaneCEmitter emitter(os);
  emitter.module = *module;

  // An absent value: three placeholders, one error at the module.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(emitter.getSsaName(Value()), "<?>");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "OrvaneC translation requested a name for an absent SSA value");
  EXPECT_EQ(locations[0], module->getLoc());
  EXPECT_TRUE(emitter.failed);

  // An unbound result used twice: two placeholders, one error at its
  // producer.
  EXPECT_EQ(emitter.getSsaName(sum), "<?>");
  EXPECT_EQ(emitter.getSsaName(sum), "<?>");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "OrvaneC translation has no bound name for SSA value "
                       "produced by 'arith.addi'");
  EXPECT_EQ(locations[1], add->getLoc());

  // A block argument: reported at the operation owning its block.
  EXPECT_EQ(emitter.getSsaName(secondArg), "<?>");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[2], "OrvaneC translation has no bound name for SSA value "
                       "(block argument #1)");
  EXPECT_EQ(locations[2], function->getLoc());

  // Asking never binds: the counter did not move.
  EXPECT_EQ(emitter.nameCounter, 0u);
}

TEST_F(OrvaneCEmitterTest, ArgumentOfADetachedBlockIsReportedAtTheModule) {
  OwningOpRef<ModuleOp> module = parse("module {}");
  ASSERT_TRUE(module);
  Block detached;
  Value argument = detached.addArgument(IntegerType::get(&ctx, 32),
                                        UnknownLoc::get(&ctx));
  std::string text;
  llvm::raw_string_ostream os(text);
  OrvaneCEmitter emitter(os);
  emitter.module = *module;
  EXPECT_EQ(emitter.getSsaName(argument), "<?>");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "OrvaneC translation has no bound name for SSA value "
                       "(block argument #0)");
  EXPECT_EQ(locations[0], module->getLoc());
}

TEST_F(OrvaneCEmitterTest, AMissingNameFailsTheTranslationAtItsEnd) {
  OwningOpRef<ModuleOp> module = parse("module {}");
  ASSERT_TRUE(module);
  std::string text;
  llvm::raw_string_ostream os(text);
  OrvaneCEmitter emitter(os);
  emitter.module = *module;
  EXPECT_EQ(emitter.getSsaName(Value()), "<?>");
  // Every step succeeds and the whole text is written, yet the sticky flag
  // makes the result false.
  EXPECT_FALSE(emitter.emitModule(*module));
  os.flush();
  EXPECT_NE(text.find("} // namespace tolverndsl_92"), std::string::npos);
}

TEST_F(OrvaneCEmitterTest, AFailedTranslationKeepsItsPartialText) {
  OwningOpRef<ModuleOp> module = parse(kKernel);
  ASSERT_TRUE(module);
  std::string out = "kept:";
  EXPECT_FALSE(translateModuleToOrvaneC(*module, out));
  // Appended after the caller's text, up to the failing kernel.
  EXPECT_EQ(out.rfind("kept:#include \"c_api/orv_simd.h\"\n\n", 0), 0u);
  EXPECT_NE(out.find("namespace tolverndsl_92 {"), std::string::npos);
  // The kernel's scalar arguments have no C names: one error for each.
  ASSERT_EQ(errors.size(), 2u);

  std::string empty;
  OwningOpRef<ModuleOp> emptyModule = parse("module {}");
  EXPECT_TRUE(translateModuleToOrvaneC(*emptyModule, empty));
  std::string again;
  EXPECT_TRUE(translateModuleToOrvaneC(*emptyModule, again));
  EXPECT_EQ(empty, again);
}

} // namespace
