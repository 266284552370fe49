//===- StorageTypesTest.cpp - storage element and SIMT vector types -------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

// MemRefType admits a type from outside the builtin dialect as an element when it implements the
// interface, so both checks must hold for each of the five.
TEST(StorageTypesTest, SingletonsAreMemRefElements) {
  MLIRContext ctx;
  ctx.loadDialect<VelkirDialect>();
  Type types[] = {FP8E8M0Type::get(&ctx), ZuFloat8Type::get(&ctx),
                  Fp4x2E2M1Type::get(&ctx), Fp4x2E1M2Type::get(&ctx),
                  Int4x2Type::get(&ctx)};
  for (Type t : types) {
    EXPECT_TRUE(isa<MemRefElementTypeInterface>(t));
    EXPECT_TRUE(MemRefType::isValidElementType(t));
  }
  // Types are uniqued in their context, so asking again must give the same instance and equality
  // is an identity test.
  EXPECT_EQ(types[0], FP8E8M0Type::get(&ctx));
  EXPECT_EQ(types[4], Int4x2Type::get(&ctx));
  // No other velkir type is a memref element.
  EXPECT_FALSE(isa<MemRefElementTypeInterface>(
      SimtVectorType::get(&ctx, "float4")));
}

TEST(StorageTypesTest, SimtVectorNames) {
  SmallVector<std::string> accepted = {"half2", "bfloat16x2_t", "zufloat8x2_t",
                                       "float8_e4m3x2_t", "float8_e5m2x2_t"};
  for (const char *base : {"char", "uchar", "short", "ushort", "int", "uint",
                           "long", "ulong", "longlong", "ulonglong", "float"})
    for (const char *lanes : {"2", "3", "4"})
      accepted.push_back(std::string(base) + lanes);
  // 5 listed names plus 11 bases with 3 lane counts each: 5 + 33 = 38.
  ASSERT_EQ(accepted.size(), 38u);
  for (const std::string &name : accepted)
    EXPECT_TRUE(SimtVectorType::isSupportedName(name)) << name;
  // Near misses: a missing or unsupported lane count, a base without that width, wrong case, a
  // trailing space. The whole name must match, so "int22" is not taken as "int2".
  for (const char *name : {"", "2", "float", "float1", "float5", "float8",
                           "half4", "double2", "half2 ", "Float4", "int22",
                           "bfloat16x4_t"})
    EXPECT_FALSE(SimtVectorType::isSupportedName(name)) << name;
}

TEST(StorageTypesTest, SimtVectorChecked) {
  MLIRContext ctx;
  ctx.loadDialect<VelkirDialect>();
  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  // A callback, so that a diagnostic is created just when the check fails.
  auto emitError = [&] { return mlir::emitError(UnknownLoc::get(&ctx)); };

  std::string name = "float4";
  SimtVectorType checked = SimtVectorType::getChecked(emitError, &ctx, name);
  ASSERT_TRUE(checked);
  // The type owns its name.
  name = "xxxxxx";
  EXPECT_EQ(checked.getName(), "float4");
  EXPECT_EQ(checked, SimtVectorType::get(&ctx, "float4"));

  // A refused name gives a null type. The exact comparison of `messages` also shows that the
  // accepted name above reported nothing.
  EXPECT_FALSE(SimtVectorType::getChecked(emitError, &ctx, "double2"));
  EXPECT_EQ(messages,
            std::vector<std::string>{"unsupported SIMT short vector type: double2"});
  // Plain get does not check.
  EXPECT_EQ(SimtVectorType::get(&ctx, "double2").getName(), "double2");
}

} // namespace
