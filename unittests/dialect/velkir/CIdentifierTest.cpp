//===- CIdentifierTest.cpp - names that may be pasted into C++ text -------===//

#include "dialect/velkir/CIdentifier.h"

#include "gtest/gtest.h"

using namespace mlir::velkir;

// Checks which strings count as plain C identifiers: ASCII letters, digits and underscores, no
// leading digit, and no C++ keyword.
TEST(CIdentifierTest, PlainIdentifiers) {
  for (const char *valid : {"k", "_k2", "__tolverndsl_x", "Int", "class_",
                            "half2", "K_3d", "_"})
    EXPECT_TRUE(isPlainCIdentifier(valid)) << valid;
  for (const char *invalid :
       {"", "9k", "k x", "k;system()", "a-b", "a.b", "k\n", "\xc3\xa9t\xc3\xa9",
        "int", "struct", "co_await", "xor_eq", "static_assert"})
    EXPECT_FALSE(isPlainCIdentifier(invalid)) << invalid;
}

// Matching is by whole word and case: "Int" differs from "int", and "in" is merely a prefix of it.
TEST(CIdentifierTest, ReservedWordsAreExact) {
  EXPECT_TRUE(isCxxReservedWord("char8_t"));
  EXPECT_TRUE(isCxxReservedWord("requires"));
  EXPECT_FALSE(isCxxReservedWord("Int"));
  EXPECT_FALSE(isCxxReservedWord("in"));
  EXPECT_FALSE(isCxxReservedWord(""));
}
