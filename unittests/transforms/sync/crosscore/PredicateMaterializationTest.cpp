//===- PredicateMaterializationTest.cpp - predicates rebuilt as i1 values -===//
//
// Random predicates over three i1 conditions and one signed comparison are
// rebuilt as IR, and the IR is evaluated under every assignment of the
// conditions and compared with the predicate's own truth table, with and
// without reusing the values the program computes.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/PredicateMaterialization.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Verifier.h"
#include "gtest/gtest.h"

#include <random>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

/// Three i1 atoms (the arguments %a0..%a2) and the comparison %x < %y.
constexpr unsigned kMaterializedAtoms = 4;

class PredicateMaterializationTest : public SyncProofTestFixture {
protected:
  PredicateMaterializationTest() : SyncProofTestFixture("") {
    parse(R"mlir(
      func.func @f(%a0: i1, %a1: i1, %a2: i1, %x: i64, %y: i64) {
        return
      }
    )mlir");
    f = function("f");
    algebra = std::make_unique<ControlPredicateAlgebra>(f);
    for (unsigned i = 0; i < 3; ++i)
      literals.push_back(algebra->conditionOf(f.getArgument(i)));
    literals.push_back(
        algebra->lessThanAtom(f.getArgument(3), f.getArgument(4)));
  }

  /// The value of `p` when atom i has bit i of `assignment`.
  bool evaluate(PredicateId p, unsigned assignment) {
    while (!algebra->isTerminal(p)) {
      const PredicateNode &node = algebra->getNode(p);
      p = (assignment >> node.atom) & 1 ? node.whenTrue : node.whenFalse;
    }
    return p == kTruePredicate;
  }

  /// The value the IR computes for `v` under `assignment` (bit 3 chooses
  /// %x = 0, %y = 1; otherwise %x = 1, %y = 0).
  int64_t interpret(Value v, unsigned assignment, unsigned depth = 0) {
    EXPECT_LT(depth, 64u);
    if (auto arg = dyn_cast<BlockArgument>(v)) {
      unsigned n = arg.getArgNumber();
      if (n < 3)
        return (assignment >> n) & 1;
      bool less = (assignment >> 3) & 1;
      return n == 3 ? !less : less;
    }
    Operation *def = v.getDefiningOp();
    auto operand = [&](unsigned i) {
      return interpret(def->getOperand(i), assignment, depth + 1);
    };
    if (auto constant = dyn_cast<arith::ConstantIntOp>(def))
      return constant.value() & 1;
    if (isa<arith::XOrIOp>(def))
      return operand(0) ^ operand(1);
    if (isa<arith::SelectOp>(def))
      return operand(0) ? operand(1) : operand(2);
    if (auto cmp = dyn_cast<arith::CmpIOp>(def)) {
      EXPECT_EQ(cmp.getPredicate(), arith::CmpIPredicate::slt);
      return operand(0) < operand(1);
    }
    ADD_FAILURE() << "unexpected operation "
                  << def->getName().getStringRef().str();
    return 0;
  }

  /// Random predicates built from the literals.
  std::vector<PredicateId> randomPredicates(unsigned count) {
    std::mt19937 random(11);
    std::vector<PredicateId> predicates(literals.begin(), literals.end());
    predicates.push_back(kTruePredicate);
    predicates.push_back(kFalsePredicate);
    while (predicates.size() < count) {
      PredicateId x = predicates[random() % predicates.size()];
      PredicateId y = predicates[random() % predicates.size()];
      switch (random() % 3) {
      case 0:
        predicates.push_back(algebra->conjoin(x, y));
        break;
      case 1:
        predicates.push_back(algebra->disjoin(x, y));
        break;
      default:
        predicates.push_back(algebra->negate(x));
        break;
      }
    }
    return predicates;
  }

  void checkAll(bool reuseExisting) {
    OpBuilder builder(f.getBody().front().getTerminator());
    auto accept = [&](Value v) -> std::pair<bool, Value> {
      return {reuseExisting, v};
    };
    unsigned mapped = 0;
    auto map = [&](Value v, Value hint) {
      ++mapped;
      return hint ? hint : v;
    };
    for (PredicateId p : randomPredicates(120)) {
      PredicateMaterializationContext context(*algebra, builder, f.getLoc(),
                                              accept, map);
      Value value = materializeOwnershipPredicate(context, p);
      ASSERT_TRUE(value);
      EXPECT_TRUE(value.getType().isInteger(1));
      for (unsigned a = 0; a < (1u << kMaterializedAtoms); ++a)
        ASSERT_EQ(interpret(value, a) != 0, evaluate(p, a))
            << "predicate " << p << ", assignment " << a;
    }
    EXPECT_GT(mapped, 0u);
    EXPECT_TRUE(succeeded(mlir::verify(f)));
  }

  func::FuncOp f;
  std::unique_ptr<ControlPredicateAlgebra> algebra;
  std::vector<PredicateId> literals;
};

TEST_F(PredicateMaterializationTest, RebuiltPredicatesMatchTruthTables) {
  checkAll(/*reuseExisting=*/false);
}

TEST_F(PredicateMaterializationTest, ReusedConditionsMatchTruthTables) {
  checkAll(/*reuseExisting=*/true);
}

TEST_F(PredicateMaterializationTest, MemoAndMissingOperands) {
  OpBuilder builder(f.getBody().front().getTerminator());
  auto reject = [](Value v) -> std::pair<bool, Value> { return {false, v}; };
  auto identity = [](Value v, Value) { return v; };
  PredicateMaterializationContext context(*algebra, builder, f.getLoc(), reject,
                                          identity);
  // One true constant per context, returned again on a second request.
  Value first = materializeOwnershipPredicate(context, kTruePredicate);
  EXPECT_EQ(materializeOwnershipPredicate(context, kTruePredicate), first);
  PredicateId notA0 = algebra->negate(literals[0]);
  Value negated = materializeOwnershipPredicate(context, notA0);
  ASSERT_TRUE(negated);
  auto xorOp = negated.getDefiningOp<arith::XOrIOp>();
  ASSERT_TRUE(xorOp);
  EXPECT_EQ(xorOp.getRhs(), first);

  // A mapper without an answer gives no value, and builds no select.
  auto nothing = [](Value, Value) { return Value(); };
  PredicateMaterializationContext failing(*algebra, builder, f.getLoc(), reject,
                                          nothing);
  size_t before = f.getBody().front().getOperations().size();
  PredicateId both = algebra->conjoin(literals[1], literals[3]);
  EXPECT_FALSE(materializeOwnershipPredicate(failing, both));
  EXPECT_FALSE(materializeOwnershipPredicate(failing, literals[3]));
  EXPECT_EQ(f.getBody().front().getOperations().size(), before);
}

} // namespace
