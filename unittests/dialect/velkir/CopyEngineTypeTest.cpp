//===- CopyEngineTypeTest.cpp - copy engine descriptors -------------------===//

#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/MLIRContext.h"
#include "gtest/gtest.h"

#include <memory>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Checks that a copy engine descriptor means the same whether it is parsed from text or built in
// C++, and that its parameters are stored and compared as expected. The fixture owns one context
// with the dialect loaded; `parse` and `get` both create types in it. That sharing is what makes
// equality meaningful, since types are uniqued per context and compare by identity.
class CopyEngineTypeTest : public ::testing::Test {
protected:
  CopyEngineTypeTest() { ctx.loadDialect<VelkirDialect>(); }
  Type parse(llvm::StringRef text) { return parseType(text, &ctx); }
  // The parameters not taken as arguments are fixed to what the text form assumes when they are
  // left out, such as split axis -1 and alignment 1. Changing one here breaks the comparison with
  // the short text `<nd2nz>`.
  CopyEngineType get(CopyFormatTransform format, ArrayRef<int64_t> mapping,
                     bool relu = false) {
    return CopyEngineType::get(
        &ctx, format, CopyLayoutTransform::none, -1, 1, CopyEngineKind::Auto,
        CopyTailAlignment::tiler, relu, CopyPaddingMode::constant,
        /*smallc0=*/false, mapping, CopyDstNdArrangement::batched);
  }
  static std::string print(Type type) {
    std::string text;
    // The temporary stream ends with this statement, so `text` is complete before it is returned.
    llvm::raw_string_ostream(text) << type;
    return text;
  }
  MLIRContext ctx;
};

TEST_F(CopyEngineTypeTest, TextAndGetAgree) {
  CopyEngineType plain = get(CopyFormatTransform::nd2nz, {});
  EXPECT_EQ(parse("!velkir.copy_engine<nd2nz>"), Type(plain));
  EXPECT_EQ(parse("!velkir.copy_engine<nd2nz, relu = false, split_axis = -1, "
                  "split_alignment = 1, block_mapping = []>"),
            Type(plain));
  // Alternative spellings, 1 for true and a quoted keyword for a bare one, must parse to the same
  // type.
  EXPECT_EQ(parse("!velkir.copy_engine<nd2nz, relu = 1>"),
            parse("!velkir.copy_engine<nd2nz, relu = true>"));
  EXPECT_EQ(parse("!velkir.copy_engine<nd2nz, kind = \"nddma\">"),
            parse("!velkir.copy_engine<nd2nz, kind = nddma>"));
  EXPECT_NE(Type(plain), Type(get(CopyFormatTransform::nd2nz, {}, true)));

  auto parsed = dyn_cast_or_null<CopyEngineType>(
      parse("!velkir.copy_engine<dn2nz, split_axis = 0, split_alignment = 16, "
            "smallc0 = true, block_mapping = [16, 16, 4, 0, 16, 0, 32]>"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed.getFormatTransform(), CopyFormatTransform::dn2nz);
  EXPECT_EQ(parsed.getSplitAxis(), 0);
  EXPECT_EQ(parsed.getSplitAlignment(), 16);
  EXPECT_TRUE(parsed.getSmallc0());
  EXPECT_FALSE(parsed.getRelu());
  EXPECT_EQ(parsed.getBlockMapping(),
            ArrayRef<int64_t>({16, 16, 4, 0, 16, 0, 32}));
}

TEST_F(CopyEngineTypeTest, BlockMappingIsCopiedAndCompared) {
  // The vector lives on the heap so that it can be freed while the type is still in use.
  auto mapping = std::make_unique<std::vector<int64_t>>(
      std::vector<int64_t>{16, 16, 4, 0, 16, 0, 32});
  CopyEngineType a = get(CopyFormatTransform::dn2nz, *mapping);
  // The caller's buffer may go away once `get` returned.
  mapping.reset();
  EXPECT_EQ(a.getBlockMapping(), ArrayRef<int64_t>({16, 16, 4, 0, 16, 0, 32}));
  EXPECT_EQ(Type(a), Type(get(CopyFormatTransform::dn2nz,
                              {16, 16, 4, 0, 16, 0, 32})));
  // Only the last entry differs, 31 against 32, so the comparison must reach the end of the array.
  EXPECT_NE(Type(a), Type(get(CopyFormatTransform::dn2nz,
                              {16, 16, 4, 0, 16, 0, 31})));
}

TEST_F(CopyEngineTypeTest, OutOfRangeEnumIsStoredUnchecked) {
  // Only `get` can hold such a value; it prints as the empty keyword.
  Type odd = get(static_cast<CopyFormatTransform>(99), {});
  EXPECT_EQ(print(odd), "!velkir.copy_engine<>");
}

} // namespace
