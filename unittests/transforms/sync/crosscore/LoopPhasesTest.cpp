//===- LoopPhasesTest.cpp - loops followed phase by phase -----------------===//
//
// What the drain walk and the counter balance proof know in one phase of a
// loop: the integers and conditions the residue of the induction variable
// decides, the slot a selection picks, and the cycle of a loop whose
// selections follow its induction variable modulo a constant; and the
// predicates of a plan as one vector sub-block sees them.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/LoopPhases.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "gtest/gtest.h"

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr llvm::StringLiteral kTypes = R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
)mlir";

class LoopPhasesTest : public SyncProofTestFixture {
protected:
  LoopPhasesTest() : SyncProofTestFixture(kTypes) {}

  scf::ForOp loop(llvm::StringRef id) { return cast<scf::ForOp>(op(id)); }
};

// The double buffer's selectors: the current slot %i % 2 and the next one
// (%i + 1) % 2, and the counter chosen by comparing the selected identity
// with the second one.
constexpr llvm::StringLiteral kDoubleBuffer = R"mlir(
  func.func @f(%t0: !ub, %t1: !ub, %n: index, %m: index) {
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %c2 = arith.constant 2 : index
    %r0 = velkir.buffer_resource %t0 {test.id = "r0"} : !ub
    %r1 = velkir.buffer_resource %t1 {test.id = "r1"} : !ub
    scf.for %i = %c0 to %n step %c1 {
      %p = arith.remui %i, %c2 {test.id = "p"} : index
      %i1 = arith.addi %i, %c1 : index
      %q = arith.remui %i1, %c2 {test.id = "q"} : index
      %q64 = arith.index_cast %q : index to i64
      %slot = velkir.int_select %q64, %r0, %r1 {test.id = "slot"} : i64
      %second = arith.cmpi eq, %slot, %r1 {test.id = "second"} : i64
      %back = arith.subi %i, %c1 : index
      %wrapped = arith.remui %back, %c2 {test.id = "wrapped"} : index
      %x = arith.muli %i, %c2 : index
      %y = arith.addi %x, %m : index
      %z = arith.remui %y, %c2 {test.id = "unknown"} : index
    } {test.id = "loop"}
    scf.for %j = %c0 to %n step %c2 {
      %p = arith.remui %j, %c2 {test.id = "even"} : index
    } {test.id = "even_loop"}
    scf.for %k = %m to %n step %c1 {
      %p = arith.remui %k, %c2 {test.id = "offset"} : index
    } {test.id = "open_loop"}
    return
  }
)mlir";

TEST_F(LoopPhasesTest, ResiduesDecideSelectorsAndSlots) {
  parse(kDoubleBuffer);
  scf::ForOp forOp = loop("loop");
  ScalarFacts facts;
  // Without a residue nothing about the iteration is known.
  EXPECT_EQ(facts.evaluate(value("p")), std::nullopt);
  EXPECT_EQ(facts.chosen(value("slot")), value("slot"));
  for (int64_t residue : {0, 1}) {
    facts.pushResidue({forOp.getInductionVar(), residue, 2});
    EXPECT_EQ(facts.evaluate(value("p")), residue);
    EXPECT_EQ(facts.evaluate(value("q")), 1 - residue);
    Value picked = residue == 0 ? value("r1") : value("r0");
    EXPECT_EQ(facts.chosen(value("slot")), picked);
    // Two distinct Buffer identities compare unequal.
    EXPECT_EQ(facts.evaluate(value("second")), residue == 0 ? 1 : 0);
    // i - 1 may be negative: its unsigned remainder is not the residue's.
    EXPECT_EQ(facts.evaluate(value("wrapped")), std::nullopt);
    // 2 * i + m is known modulo 2 only when m is.
    EXPECT_EQ(facts.evaluate(value("unknown")), std::nullopt);
    facts.popResidue();
  }
  EXPECT_EQ(facts.evaluate(value("q")), std::nullopt);
}

TEST_F(LoopPhasesTest, CyclesOfLoops) {
  parse(kDoubleBuffer);
  LoopPeriods periods;
  for (llvm::StringRef id : {"second", "even", "offset"})
    periods.trace(value(id));
  std::optional<LoopCycle> cycle = periods.cycleOf(loop("loop"));
  ASSERT_TRUE(cycle);
  EXPECT_EQ(cycle->modulus, 2);
  EXPECT_EQ(cycle->residues, (SmallVector<int64_t, 4>{0, 1}));
  // Step 2 modulo 2: every iteration has the residue of the first.
  std::optional<LoopCycle> even = periods.cycleOf(loop("even_loop"));
  ASSERT_TRUE(even);
  EXPECT_EQ(even->residues, (SmallVector<int64_t, 4>{0}));
  // A lower bound that is not a constant gives no residues.
  EXPECT_FALSE(periods.cycleOf(loop("open_loop")));
}

TEST_F(LoopPhasesTest, UntracedLoopsAndLongCycles) {
  parse(R"mlir(
    func.func @f(%n: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c16 = arith.constant 16 : index
      %c17 = arith.constant 17 : index
      scf.for %h = %c0 to %n step %c1 {
        %s = arith.remui %h, %c16 {test.id = "sixteen"} : index
      } {test.id = "sixteen_loop"}
      scf.for %i = %c0 to %n step %c1 {
        %p = arith.remui %i, %c17 {test.id = "long"} : index
      } {test.id = "long_loop"}
      scf.for %j = %c0 to %n step %c1 {
        %q = arith.addi %j, %c1 {test.id = "plain"} : index
      } {test.id = "plain_loop"}
      return
    }
  )mlir");
  LoopPeriods periods;
  for (llvm::StringRef id : {"sixteen", "long", "plain"})
    periods.trace(value(id));
  // A double buffer of 16 slots is followed, one of 17 is not.
  std::optional<LoopCycle> sixteen = periods.cycleOf(loop("sixteen_loop"));
  ASSERT_TRUE(sixteen);
  EXPECT_EQ(sixteen->residues.size(), 16u);
  EXPECT_FALSE(periods.hasOverlongCycle(loop("sixteen_loop")));
  EXPECT_FALSE(periods.cycleOf(loop("long_loop")));
  EXPECT_TRUE(periods.hasOverlongCycle(loop("long_loop")));
  EXPECT_FALSE(periods.cycleOf(loop("plain_loop")));
  EXPECT_FALSE(periods.hasOverlongCycle(loop("plain_loop")));
}

// The spellings of the parity: a mask, a signed remainder of a
// non-negative value, and integer toggles carried from 0 or 1; a quotient
// of the iteration modulo a constant; and forms that are not residues.
TEST_F(LoopPhasesTest, ResidueSpellings) {
  parse(R"mlir(
    func.func @f(%n: index, %m: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c2 = arith.constant 2 : index
      %c3 = arith.constant 3 : index
      %k0 = arith.constant 0 : i64
      %k1 = arith.constant 1 : i64
      %r:3 = scf.for %i = %c0 to %n step %c1
          iter_args(%a = %k0, %b = %c1, %w = %c3) -> (i64, index, index) {
        %mask = arith.andi %i, %c1 {test.id = "mask"} : index
        %quad = arith.andi %c3, %i {test.id = "quad"} : index
        %signed = arith.remsi %i, %c2 {test.id = "signed"} : index
        %back = arith.subi %i, %c1 : index
        %neg = arith.remsi %back, %c2 {test.id = "negative"} : index
        %a1 = arith.subi %k1, %a {test.id = "a_next"} : i64
        %b1 = arith.xori %b, %c1 {test.id = "b_next"} : index
        %w1 = arith.subi %c1, %w : index
        %use_a = arith.addi %a, %k0 {test.id = "a"} : i64
        %use_b = arith.addi %b, %c0 {test.id = "b"} : index
        %use_w = arith.addi %w, %c0 {test.id = "w"} : index
        %half = arith.divui %i, %c2 : index
        %pair = arith.remui %half, %c2 {test.id = "pair"} : index
        %quarter = arith.remui %i, %c3 : index
        %third = arith.divui %quarter, %c2 {test.id = "not_pair"} : index
        scf.yield %a1, %b1, %w1 : i64, index, index
      } {test.id = "loop"}
      return
    }
  )mlir");
  scf::ForOp forOp = loop("loop");
  LoopPeriods periods;
  for (llvm::StringRef id : {"mask", "a", "b"})
    periods.trace(value(id));
  std::optional<LoopCycle> cycle = periods.cycleOf(forOp);
  ASSERT_TRUE(cycle);
  EXPECT_EQ(cycle->modulus, 2);
  // (i / 2) % 2 follows i modulo 4.
  periods.trace(value("pair"));
  cycle = periods.cycleOf(forOp);
  ASSERT_TRUE(cycle);
  EXPECT_EQ(cycle->modulus, 4);
  // A toggle from 3 is no residue modulo 2.
  EXPECT_FALSE(matchCarriedResidue(forOp.getRegionIterArgs()[2]));
  ScalarFacts facts;
  for (int64_t residue : {0, 1}) {
    facts.pushResidue({forOp.getInductionVar(), residue, 4});
    EXPECT_EQ(facts.evaluate(value("mask")), residue);
    EXPECT_EQ(facts.evaluate(value("quad")), residue);
    EXPECT_EQ(facts.evaluate(value("signed")), residue);
    // i - 1 may be negative: its signed remainder may be -1.
    EXPECT_EQ(facts.evaluate(value("negative")), std::nullopt);
    // 0, 1, 0, ... and 1, 0, 1, ... by iteration.
    EXPECT_EQ(facts.evaluate(value("a")), residue);
    EXPECT_EQ(facts.evaluate(value("b")), 1 - residue);
    EXPECT_EQ(facts.evaluate(value("w")), std::nullopt);
    facts.popResidue();
  }
  for (int64_t residue : {0, 1, 2, 3}) {
    facts.pushResidue({forOp.getInductionVar(), residue, 4});
    EXPECT_EQ(facts.evaluate(value("pair")), residue / 2);
    // i % 3 is not known from i modulo 4.
    EXPECT_EQ(facts.evaluate(value("not_pair")), std::nullopt);
    facts.popResidue();
  }
  // The toggles' iteration needs the residue modulo 2 * step at least.
  facts.pushResidue({forOp.getInductionVar(), 1, 1});
  EXPECT_EQ(facts.evaluate(value("a")), std::nullopt);
  facts.popResidue();
}

TEST_F(LoopPhasesTest, SubblockCofactors) {
  parse(R"mlir(
    func.func @f(%n: index, %d: i1) {
      %z = arith.constant 0 : i64
      %one = arith.constant 1 : i64
      %sb = velkir.get_subblock_id
      %first = arith.cmpi eq, %sb, %z {test.id = "first"} : i64
      %below = arith.cmpi slt, %sb, %one {test.id = "below"} : i64
      %c = arith.index_cast %n : index to i64
      %open = arith.cmpi slt, %c, %one {test.id = "open"} : i64
      return
    }
  )mlir");
  ControlPredicateAlgebra algebra(function("f"));
  KnownConditions known(algebra);
  PredicateId d = algebra.conditionOf(argument(1));
  PredicateId first = algebra.conditionOf(value("first"));
  PredicateId below = algebra.conditionOf(value("below"));
  PredicateId open = algebra.conditionOf(value("open"));
  // The sub-block decides its id's equality and its signed comparison
  // (sb < 1); a condition on anything else stays.
  PredicateId p = algebra.disjoin(algebra.conjoin(first, d), open);
  EXPECT_EQ(known.on(p, 0), algebra.disjoin(d, open));
  EXPECT_EQ(known.on(p, 1), open);
  PredicateId q = algebra.conjoin(below, algebra.negate(d));
  EXPECT_EQ(known.on(q, 0), algebra.negate(d));
  EXPECT_EQ(known.on(q, 1), kFalsePredicate);
  EXPECT_EQ(known.on(d, 1), d);
}

} // namespace
