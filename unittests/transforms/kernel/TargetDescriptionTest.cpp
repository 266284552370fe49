//===- TargetDescriptionTest.cpp - the built-in target record -------------===//

#include "transforms/kernel/TargetDescription.h"

#include <gtest/gtest.h>

using namespace mlir::velkir;

namespace {

// The check compares addresses, not contents, so getDefaultTarget has to hand back a reference to
// one shared object; a fresh record per call would fail even with equal fields.
TEST(TargetDescriptionTest, OneRecordForEveryCaller) {
  const TargetDescription &first = getDefaultTarget();
  const TargetDescription &second = getDefaultTarget();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.name, "arch_3510");
  EXPECT_EQ(first.name.size(), 9u);
}

TEST(TargetDescriptionTest, TransferLimits) {
  const TargetDescription &target = getDefaultTarget();
  EXPECT_EQ(target.identityTransferMaxRank, 2u);
  EXPECT_TRUE(target.nddmaSupported);
  EXPECT_EQ(target.nddmaMaxRank, 5u);
  // The element count limit of one packed transfer per element size.
  struct Case {
    uint32_t elementBytes;
    uint32_t maxElements;
  } cases[] = {{4, 524287}, {2, 1048575}, {1, 2097151}};
  // The division truncates, so only the one-byte row pins the limit to exactly 2097151 bytes:
  // 2097151 / 4 gives 524287 with 3 bytes left over, and 2097151 / 2 gives 1048575 with 1 left
  // over.
  for (const Case &c : cases)
    EXPECT_EQ(target.packedTransferMaxBytes / c.elementBytes, c.maxElements)
        << "element bytes " << c.elementBytes;
}

TEST(TargetDescriptionTest, SsbufCapacities) {
  const TargetDescription &target = getDefaultTarget();
  EXPECT_TRUE(target.ssbufSupported);
  EXPECT_EQ(target.ssbufMixKernelBytes, 3072u);
  EXPECT_EQ(target.ssbufPureCoreBytes, 1024u);
  EXPECT_GT(target.ssbufMixKernelBytes, target.ssbufPureCoreBytes);
}

} // namespace
