//===- MemRefSpaceTest.cpp - memory-space numbers of memrefs --------------===//

#include "dialect/orvenum/MemRefSpace.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/MLIRContext.h"

#include "gtest/gtest.h"

using namespace mlir;

// The result is an optional: integer attributes give their signed value, an absent space gives 0,
// and a space that cannot be expressed as a number gives `nullopt`.
TEST(MemRefSpaceTest, NumberOfEachKindOfMemorySpace) {
  MLIRContext context;
  Builder b(&context);
  auto memref = [&](Attribute space) {
    return MemRefType::get({4}, b.getF16Type(), MemRefLayoutAttrInterface(),
                           space);
  };
  EXPECT_EQ(orvenum::getMemRefSpaceNumber(memref({})), 0);
  EXPECT_EQ(orvenum::getMemRefSpaceNumber(memref(b.getI64IntegerAttr(8))), 8);
  EXPECT_EQ(orvenum::getMemRefSpaceNumber(memref(b.getI32IntegerAttr(-1))),
            -1);
  EXPECT_EQ(orvenum::getMemRefSpaceNumber(memref(b.getStringAttr("ub"))),
            std::nullopt);
  // A wider-than-64-bit value has no number rather than asserting.
  Attribute huge = IntegerAttr::get(IntegerType::get(&context, 128),
                                    APInt::getSignedMaxValue(128));
  EXPECT_EQ(orvenum::getMemRefSpaceNumber(memref(huge)), std::nullopt);
  EXPECT_TRUE(orvenum::hasMemRefSpace(memref({}), orvenum::memref_space::kGM));
  // A string space is not taken for GM, although an absent one is: no number is different from
  // number 0.
  EXPECT_FALSE(orvenum::hasMemRefSpace(memref(b.getStringAttr("x")),
                                       orvenum::memref_space::kGM));
  EXPECT_EQ(orvenum::getMemRefSpaceNumber(
                UnrankedMemRefType::get(b.getF32Type(), b.getI64IntegerAttr(2))),
            2);
}

TEST(MemRefSpaceTest, MemorySpaceOfEachMemLoc) {
  // gm, ub, l1, l0a, l0b, l0c, reg, l0a_mx, l0b_mx, bias, ssbuf, fbuf.
  const int64_t expected[] = {0, 1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10};
  // The index is the location number: 7 (l0a_mx) gives 6. The mapping cannot be inverted, since gm
  // and reg both give 0.
  for (uint32_t memLoc = 0; memLoc < std::size(expected); ++memLoc)
    EXPECT_EQ(orvenum::memorySpaceOfMemLoc(memLoc), expected[memLoc])
        << memLoc;
  // The table covers 0 to 11, so 12 is the first value past it; such values fall back to 0.
  EXPECT_EQ(orvenum::memorySpaceOfMemLoc(12), 0);
  EXPECT_EQ(orvenum::memorySpaceOfMemLoc(UINT32_MAX), 0);
}
