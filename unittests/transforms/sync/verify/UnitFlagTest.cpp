//===- UnitFlagTest.cpp - deep and shared unit-flag expressions -----------===//

#include "transforms/sync/verify/UnitFlag.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

class UnitFlagTest : public SyncProofTestFixture {
protected:
  UnitFlagTest() : SyncProofTestFixture("") {}

  /// A chain of `levels` selects over a constant 2 ending in `test.id =
  /// "top"`. With `shared`, both arms of each select are the previous
  /// select, so an unremembered walk takes 2^levels steps.
  void parseSelectChain(unsigned levels, bool shared) {
    std::string body = "func.func @f(%p: i1) -> i32 {\n"
                       "  %v0 = arith.constant 2 : i32\n";
    for (unsigned i = 1; i <= levels; ++i) {
      std::string prev = "%v" + std::to_string(i - 1);
      std::string other = shared ? prev : "%v0";
      body += "  %v" + std::to_string(i) + " = arith.select %p, " + prev +
              ", " + other;
      if (i == levels)
        body += " {test.id = \"top\"}";
      body += " : i32\n";
    }
    body += "  return %v" + std::to_string(levels) + " : i32\n}\n";
    parse(body);
  }
};

// The walk stops beyond depth 32: a leaf at depth 32 still counts, one at
// depth 33 does not.
TEST_F(UnitFlagTest, DepthLimit) {
  parseSelectChain(32, /*shared=*/false);
  EXPECT_TRUE(isUnitFlagTwoOrThree(value("top"), 0));
  parseSelectChain(33, /*shared=*/false);
  EXPECT_FALSE(isUnitFlagTwoOrThree(value("top"), 0));
}

// Shared operands are visited once per depth: 32 levels of selects whose
// two arms are the same value answer at once (2^32 steps otherwise).
TEST_F(UnitFlagTest, SharedOperandsAreRemembered) {
  parseSelectChain(32, /*shared=*/true);
  EXPECT_TRUE(isUnitFlagTwoOrThree(value("top"), 0));
}

} // namespace
