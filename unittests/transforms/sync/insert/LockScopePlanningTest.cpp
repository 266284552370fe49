//===- LockScopePlanningTest.cpp - selected lock identities ---------------===//
//
// The run-time identity of a Tensor that selects between Buffers: shared
// selections are built once, and a provenance cycle has no identity.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/insert/LockScopePlanning.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "dialect/velkir/VelkirOps.h"

#include "mlir/IR/Builders.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Parses small pieces of IR, asks materializeSelectedIdentity for the i64 identity of a tensor
// picked by tensor_select, and judges the answer both by the returned value and by how many
// IntSelectOps the module then holds. The caller seeds `identities` with the buffers at which
// selection ends and keeps `memo` across calls, so a repeated question can reuse what was built.
constexpr llvm::StringLiteral kLockScopeTypes = R"mlir(
  !ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
  !lay = !velkir.layout<<(64)>, <(1)>>
)mlir";

class LockScopePlanningTest : public SyncProofTestFixture {
protected:
  LockScopePlanningTest() : SyncProofTestFixture(kLockScopeTypes) {}

  // The parsed texts contain only tensor_select, so this count is exactly what materialization
  // added.
  unsigned countIntSelects() {
    unsigned count = 0;
    module->walk([&](IntSelectOp) { ++count; });
    return count;
  }
};

TEST_F(LockScopePlanningTest, SharedSelectionsAreBuiltOnce) {
  // t1 selects between two buffers, every later t(k) selects t(k-1) twice.
  std::string body = R"mlir(
    func.func @f(%l: !lay, %s: i64, %ida: i64, %idb: i64) {
      %a = "velkir.onchip_alloc"(%l) {test.id = "a"} : (!lay) -> !ub
      %b = "velkir.onchip_alloc"(%l) {test.id = "b"} : (!lay) -> !ub
      %t1 = velkir.tensor_select %s, %a, %b : !ub
  )mlir";
  // Both arms name the previous tensor, so a walk without a memo would double at each level and
  // reach t1 2^29 times from t30.
  for (int k = 2; k <= 30; ++k)
    body += "%t" + std::to_string(k) + " = velkir.tensor_select %s, %t" +
            std::to_string(k - 1) + ", %t" + std::to_string(k - 1) +
            (k == 30 ? " {test.id = \"last\"}" : "") + " : !ub\n";
  body += "return {test.id = \"ret\"}\n}\n";
  parse(body);

  llvm::DenseMap<Value, Value> identities;
  // Arguments 2 and 3 are %ida and %idb, the identities at which the walk ends.
  identities[value("a")] = argument(2);
  identities[value("b")] = argument(3);
  llvm::DenseMap<Value, Value> memo;
  OpBuilder builder(op("ret"));
  Value identity = materializeSelectedIdentity(
      builder, op("ret")->getLoc(), value("last"), identities, memo);
  ASSERT_TRUE(identity);
  // One select for each of t1 to t30, even though both arms carry the same identity from t2 on.
  EXPECT_EQ(countIntSelects(), 30u);

  // Asking again within the same operation builds nothing new.
  EXPECT_EQ(materializeSelectedIdentity(builder, op("ret")->getLoc(),
                                        value("last"), identities, memo),
            identity);
  EXPECT_EQ(countIntSelects(), 30u);
}

TEST_F(LockScopePlanningTest, ProvenanceCycleHasNoIdentity) {
  // A module body is a graph region: two selections may name each other.
  parse(R"mlir(
    module {
      %s = arith.constant {test.id = "s"} 0 : i64
      %id = arith.constant {test.id = "id"} 7 : i64
      %sh = velkir.make_shape() : <(64)>
      %st = velkir.make_stride() : <(1)>
      %l = velkir.make_layout %sh, %st : <(64)>, <(1)> -> !lay
      %a = "velkir.onchip_alloc"(%l) {test.id = "a"} : (!lay) -> !ub
      %t = velkir.tensor_select %s, %u, %a {test.id = "t"} : !ub
      %u = velkir.tensor_select %s, %t, %a : !ub
      %end = arith.constant {test.id = "ret"} 0 : index
    }
  )mlir");
  llvm::DenseMap<Value, Value> identities;
  // Only %a is seeded: from %t the walk leads to %u and from there back to %t, so neither can be
  // resolved first.
  identities[value("a")] = value("id");
  llvm::DenseMap<Value, Value> memo;
  OpBuilder builder(op("ret"));
  EXPECT_FALSE(materializeSelectedIdentity(builder, op("ret")->getLoc(),
                                           value("t"), identities, memo));
  // A failed request must not leave partly built selects behind.
  EXPECT_EQ(countIntSelects(), 0u);
}

} // namespace
