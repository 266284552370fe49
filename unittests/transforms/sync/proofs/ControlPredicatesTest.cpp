//===- ControlPredicatesTest.cpp - the control predicate algebra ----------===//
//
// The decision-diagram operations are checked against truth tables: every
// predicate built from literals of a few atoms is evaluated under every
// assignment and compared with the formula it was built from. The
// translation of IR conditions is checked on parsed functions.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/crosscore/CrossCoreContext.h"
#include "transforms/sync/proofs/ControlPredicates.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "gtest/gtest.h"

#include <functional>
#include <random>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Builds predicates over a few atoms side by side with brute-force truth tables and compares the
// two under all 16 assignments. The helpers of the first fixture get the id from the algebra and
// the table from plain Boolean arithmetic, so the table stays independent of the code under test.
// The later tests parse functions, turn their i1 values into predicates with conditionOf and
// compare ids and atom counts. Ids belong to the algebra that made them, so a comparison stays
// within one instance.
constexpr unsigned kControlAtoms = 4;

/// The value of `p` when atom i has bit i of `assignment`.
bool evaluate(ControlPredicateAlgebra &algebra, PredicateId p,
              unsigned assignment) {
  // The walk goes down from the root and lets each node's atom pick the branch: under assignment 5
  // (binary 0101) it takes whenTrue at atoms 0 and 2 and whenFalse at atoms 1 and 3. Terminals
  // point back to themselves, so the loop must stop on isTerminal and not on a missing child.
  while (!algebra.isTerminal(p)) {
    const PredicateNode &node = algebra.getNode(p);
    p = (assignment >> node.atom) & 1 ? node.whenTrue : node.whenFalse;
  }
  return p == kTruePredicate;
}

/// A predicate together with its truth table over `kControlAtoms` atoms.
struct Formula {
  PredicateId id;
  // Entry a is the value under assignment a, so a full table has 16 entries.
  std::vector<bool> table;
};

class PredicateAlgebraTest : public ::testing::Test {
protected:
  PredicateAlgebraTest() : algebra(nullptr) {}

  Formula literal(unsigned atom) {
    Formula f{algebra.literal(atom), {}};
    // Row a holds the atom's bit of a; for atom 1 the true rows are 2, 3, 6, 7, 10, 11, 14 and 15.
    for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
      f.table.push_back((a >> atom) & 1);
    return f;
  }
  // Any op other than '&' means disjunction, for the id and for the table alike.
  Formula apply(const Formula &x, const Formula &y, char op) {
    Formula f;
    f.id = op == '&' ? algebra.conjoin(x.id, y.id) : algebra.disjoin(x.id, y.id);
    for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
      f.table.push_back(op == '&' ? x.table[a] && y.table[a]
                                  : x.table[a] || y.table[a]);
    return f;
  }
  Formula negate(const Formula &x) {
    Formula f{algebra.negate(x.id), {}};
    for (bool bit : x.table)
      f.table.push_back(!bit);
    return f;
  }
  void expectTable(const Formula &f) {
    for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
      ASSERT_EQ(evaluate(algebra, f.id, a), f.table[a]) << "assignment " << a;
  }

  /// Random formulas over the atoms, each checked against its table.
  std::vector<Formula> randomFormulas(unsigned count) {
    // The seed is fixed and the raw output is reduced with %, because the C++ standard pins down
    // the sequence of mt19937 but not that of the library's distributions.
    std::mt19937 random(7);
    std::vector<Formula> formulas;
    for (unsigned atom = 0; atom < kControlAtoms; ++atom)
      formulas.push_back(literal(atom));
    while (formulas.size() < count) {
      // These references point into the vector that grows below. That works because apply and
      // negate return a finished Formula before push_back can reallocate, and neither reference is
      // used afterwards.
      const Formula &x = formulas[random() % formulas.size()];
      const Formula &y = formulas[random() % formulas.size()];
      switch (random() % 3) {
      case 0:
        formulas.push_back(apply(x, y, '&'));
        break;
      case 1:
        formulas.push_back(apply(x, y, '|'));
        break;
      default:
        formulas.push_back(negate(x));
        break;
      }
    }
    return formulas;
  }

  ControlPredicateAlgebra algebra;
};

TEST_F(PredicateAlgebraTest, OperationsMatchTruthTables) {
  std::vector<Formula> formulas = randomFormulas(200);
  for (const Formula &f : formulas)
    expectTable(f);
  // Canonical: equal tables have equal ids, and only they.
  for (const Formula &f : formulas)
    for (const Formula &g : formulas)
      EXPECT_EQ(f.table == g.table, f.id == g.id);
  // A full table answers with the false id, as the limit test below shows, so the checks above
  // count only while nothing was refused.
  EXPECT_FALSE(algebra.exhausted());
}

TEST_F(PredicateAlgebraTest, ComplementsImplicationAndRestriction) {
  std::vector<Formula> formulas = randomFormulas(60);
  for (const Formula &f : formulas) {
    PredicateId notF = algebra.negate(f.id);
    EXPECT_EQ(algebra.conjoin(f.id, notF), kFalsePredicate);
    EXPECT_EQ(algebra.disjoin(f.id, notF), kTruePredicate);
    EXPECT_EQ(algebra.negate(notF), f.id);
    EXPECT_EQ(algebra.restrict(f.id, kTruePredicate), f.id);
    // A care set of false has no assignment to agree on, so f is restricted to itself only if it
    // is satisfiable. The same reason excludes a true f from the check against notF below.
    if (f.id != kFalsePredicate) {
      EXPECT_EQ(algebra.restrict(f.id, f.id), kTruePredicate);
    }
    if (f.id != kTruePredicate) {
      EXPECT_EQ(algebra.restrict(f.id, notF), kFalsePredicate);
    }
    for (const Formula &care : formulas) {
      bool implied = true;
      for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
        implied &= !f.table[a] || care.table[a];
      EXPECT_EQ(algebra.implies(f.id, care.id), implied);
      // Where the care set holds, the restriction agrees with f.
      PredicateId restricted = algebra.restrict(f.id, care.id);
      // Outside the care set the restriction may take either value, so those rows are skipped; a
      // care formula that is false throughout compares nothing.
      for (unsigned a = 0; a < (1u << kControlAtoms); ++a) {
        if (care.table[a]) {
          ASSERT_EQ(evaluate(algebra, restricted, a), f.table[a]);
        }
      }
    }
  }
}

TEST_F(PredicateAlgebraTest, AssignmentsAreCofactors) {
  std::vector<Formula> formulas = randomFormulas(60);
  for (const Formula &f : formulas) {
    // The atoms of f are those its table depends on.
    llvm::SmallVector<uint32_t, 4> atoms = algebra.atomsOf(f.id);
    for (unsigned atom = 0; atom < kControlAtoms; ++atom) {
      bool depends = false;
      // f depends on an atom if flipping that bit changes the result in some row; for atom 1 this
      // pairs row 0 with row 2 and row 5 with row 7.
      for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
        depends |= f.table[a] != f.table[a ^ (1u << atom)];
      EXPECT_EQ(llvm::is_contained(atoms, atom), depends);
    }
    // Setting atoms 0 and 2 leaves a predicate over the others whose table
    // is f's with those bits fixed.
    for (unsigned values = 0; values < 4; ++values) {
      // The memo maps a predicate to its assigned form without recording which values were set, so
      // each pair of values needs a new one; a shared memo would hand back results of the previous
      // pair.
      llvm::DenseMap<PredicateId, PredicateId> memo;
      PredicateId assigned = algebra.assign(
          f.id,
          [&](uint32_t atom) -> std::optional<bool> {
            if (atom == 0)
              return values & 1;
            if (atom == 2)
              return (values >> 1) & 1;
            return std::nullopt;
          },
          memo);
      EXPECT_FALSE(llvm::is_contained(algebra.atomsOf(assigned), 0u));
      EXPECT_FALSE(llvm::is_contained(algebra.atomsOf(assigned), 2u));
      for (unsigned a = 0; a < (1u << kControlAtoms); ++a) {
        // ~5 clears bits 0 and 2 of the row, and the two ORs put the assigned values there. With a
        // = 15 and values = 2, 15 becomes 10, atom 0 stays 0 and atom 2 adds 4, giving row 14.
        unsigned fixed = (a & ~5u) | (values & 1) | ((values >> 1) & 1) << 2;
        ASSERT_EQ(evaluate(algebra, assigned, a), f.table[fixed]);
      }
    }
  }
}

TEST_F(PredicateAlgebraTest, NodesAreSharedAndNumberedInCreationOrder) {
  EXPECT_EQ(algebra.getNumNodes(), 2u);
  EXPECT_EQ(algebra.literal(3), 2u);
  EXPECT_EQ(algebra.literal(1), 3u);
  // The triple equals the node of literal(3), so its id comes back and the next new node still
  // gets 4.
  EXPECT_EQ(algebra.makeNode(3, kTruePredicate, kFalsePredicate), 2u);
  EXPECT_EQ(algebra.makeNode(1, 2, kFalsePredicate), 4u);
  EXPECT_EQ(algebra.getNumNodes(), 5u);
  const PredicateNode &terminal = algebra.getNode(kTruePredicate);
  EXPECT_EQ(terminal.atom, kTerminalAtom);
  EXPECT_EQ(terminal.whenTrue, kTruePredicate);
  EXPECT_EQ(terminal.whenFalse, kTruePredicate);
}

TEST_F(PredicateAlgebraTest, TestsBuildNoNodes) {
  std::vector<Formula> formulas = randomFormulas(60);
  size_t nodes = algebra.getNumNodes();
  for (const Formula &f : formulas) {
    for (const Formula &g : formulas) {
      bool disjoint = true;
      for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
        disjoint &= !(f.table[a] && g.table[a]);
      EXPECT_EQ(algebra.disjoint(f.id, g.id), disjoint);
    }
  }
  EXPECT_EQ(algebra.getNumNodes(), nodes);
  // implies is checked against the tables above; it builds nothing either.
  for (const Formula &f : formulas)
    for (const Formula &g : formulas)
      (void)algebra.implies(f.id, g.id);
  EXPECT_EQ(algebra.getNumNodes(), nodes);
}

TEST_F(PredicateAlgebraTest, ScratchPredicatesAreDropped) {
  std::vector<Formula> kept = randomFormulas(30);
  size_t nodes = algebra.getNumNodes();
  std::vector<Formula> scratch;
  {
    ScratchPredicates stretch(algebra);
    std::mt19937 random(11);
    // Operations over kept predicates whose results are new nodes, and
    // operations over those.
    for (unsigned i = 0; i < 120; ++i) {
      const Formula &x = kept[random() % kept.size()];
      const Formula &y = scratch.empty() || random() % 2
                             ? kept[random() % kept.size()]
                             : scratch[random() % scratch.size()];
      switch (random() % 4) {
      case 0:
        scratch.push_back(apply(x, y, '&'));
        break;
      case 1:
        scratch.push_back(apply(x, y, '|'));
        break;
      case 2:
        scratch.push_back(negate(y));
        break;
      default: {
        Formula r{algebra.restrict(x.id, y.id), {}};
        for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
          r.table.push_back(evaluate(algebra, r.id, a));
        for (unsigned a = 0; a < (1u << kControlAtoms); ++a)
          if (y.table[a]) {
            ASSERT_EQ(r.table[a], x.table[a]);
          }
        scratch.push_back(r);
        break;
      }
      }
      expectTable(scratch.back());
    }
    EXPECT_GT(algebra.getNumNodes(), nodes);
  }
  EXPECT_EQ(algebra.getNumNodes(), nodes);
  for (const Formula &f : kept)
    expectTable(f);
  // The same operations again: every remembered answer that named a
  // dropped node is gone, so the answers are right and canonical again.
  std::vector<Formula> again = randomFormulas(30);
  for (unsigned i = 0; i < again.size(); ++i)
    EXPECT_EQ(again[i].id, kept[i].id);
  std::vector<Formula> formulas = kept;
  for (const Formula &x : kept)
    for (const Formula &y : kept) {
      formulas.push_back(apply(x, y, '&'));
      formulas.push_back(apply(x, y, '|'));
      formulas.push_back(negate(formulas.back()));
    }
  for (const Formula &f : formulas)
    expectTable(f);
  for (const Formula &f : formulas)
    for (const Formula &g : formulas)
      EXPECT_EQ(f.table == g.table, f.id == g.id);
  EXPECT_FALSE(algebra.exhausted());
}

TEST_F(PredicateAlgebraTest, PairwiseDisjunctionIsTheFold) {
  // A chain of independent branches, each literal below the ones before.
  constexpr unsigned kAtoms = 64;
  llvm::SmallVector<PredicateId> literals;
  for (unsigned atom = 0; atom < kAtoms; ++atom)
    literals.push_back(algebra.literal(atom));
  size_t before = algebra.getNumNodes();
  PredicateId all = algebra.disjoinAll(literals);
  EXPECT_LT(algebra.getNumNodes() - before, 8 * kAtoms);
  PredicateId folded = kFalsePredicate;
  for (PredicateId lit : literals)
    folded = algebra.disjoin(folded, lit);
  EXPECT_EQ(all, folded);
  EXPECT_EQ(algebra.disjoinAll({}), kFalsePredicate);
  EXPECT_EQ(algebra.disjoinAll({literals[3]}), literals[3]);
}

TEST_F(PredicateAlgebraTest, SupportListsEachAtomOnce) {
  // (a ? any of b : all of b) over up to 40 atoms b: every atom b is tested
  // in both branches, and the support names each atom once, in the order
  // the walk meets them, however long it is.
  for (unsigned count : {3u, 15u, 16u, 17u, 40u}) {
    PredicateId any = kFalsePredicate, all = kTruePredicate;
    for (unsigned atom = 1; atom <= count; ++atom) {
      any = algebra.disjoin(any, algebra.literal(atom));
      all = algebra.conjoin(all, algebra.literal(atom));
    }
    PredicateId a = algebra.literal(0);
    PredicateId p = algebra.disjoin(algebra.conjoin(a, any),
                                    algebra.conjoin(algebra.negate(a), all));
    llvm::SmallVector<uint32_t, 4> atoms = algebra.atomsOf(p);
    EXPECT_EQ(atoms.size(), count + 1) << count << " atoms";
    llvm::SmallVector<uint32_t, 4> sorted(atoms);
    llvm::sort(sorted);
    for (unsigned atom = 0; atom < sorted.size(); ++atom)
      EXPECT_EQ(sorted[atom], atom) << count << " atoms";
    EXPECT_EQ(atoms.front(), 0u);
  }
}

TEST(PredicateAlgebraLimitTest, FullNodeTableIsReported) {
  ControlPredicateAlgebra algebra(nullptr, /*nodeLimit=*/4);
  PredicateId a = algebra.literal(0);
  PredicateId b = algebra.literal(1);
  EXPECT_EQ(algebra.getNumNodes(), 4u);
  EXPECT_FALSE(algebra.exhausted());
  // An existing node is still found; a new one is refused.
  EXPECT_EQ(algebra.literal(0), a);
  // The conjunction would need a fifth node. The false id returned here marks the refusal, and a
  // caller can tell it from a real contradiction only by asking exhausted.
  EXPECT_EQ(algebra.conjoin(a, b), kFalsePredicate);
  EXPECT_TRUE(algebra.exhausted());
  EXPECT_EQ(algebra.getNumNodes(), 4u);
}

//===----------------------------------------------------------------------===//
// Conditions of the IR
//===----------------------------------------------------------------------===//

class ConditionPredicateTest : public SyncProofTestFixture {
protected:
  ConditionPredicateTest() : SyncProofTestFixture("") {}
};

TEST_F(ConditionPredicateTest, RealizedValuesAndSharedAtoms) {
  parse(R"mlir(
    func.func @f(%x: index, %y: index, %c: i1) {
      %a = arith.cmpi eq, %x, %y : index
      %b = arith.cmpi eq, %x, %y : index
      %true = arith.constant true
      %n = arith.xori %c, %true {test.id = "n"} : i1
      return
    }
  )mlir");
  // The two comparisons carry no marker: discardable attributes take part
  // in the structural equality that lets them share an atom.
  SmallVector<Value> comparisons;
  function("f").walk(
      [&](arith::CmpIOp cmp) { comparisons.push_back(cmp.getResult()); });
  ASSERT_EQ(comparisons.size(), 2u);
  Value first = comparisons[0], second = comparisons[1];
  ControlPredicateAlgebra algebra(function("f"));
  PredicateId a = algebra.conditionOf(first);
  PredicateId b = algebra.conditionOf(second);
  EXPECT_EQ(a, b);
  EXPECT_EQ(algebra.getNumAtoms(), 1u);
  ASSERT_EQ(algebra.getRealizedValues(a).size(), 2u);
  EXPECT_EQ(algebra.getRealizedValues(a)[0].value, first);
  EXPECT_EQ(algebra.getRealizedValues(a)[1].value, second);
  EXPECT_FALSE(algebra.getRealizedValues(a)[0].negated);
  ArrayRef<RealizedValue> negated =
      algebra.getRealizedValues(algebra.negate(a));
  ASSERT_EQ(negated.size(), 2u);
  EXPECT_EQ(negated[0].value, first);
  EXPECT_TRUE(negated[0].negated);

  // The negation of an i1 argument is rebuilt from the xori itself, or from
  // the argument.
  PredicateId n = algebra.conditionOf(value("n"));
  Value c = argument(2);
  EXPECT_EQ(n, algebra.negate(algebra.conditionOf(c)));
  // The call returns true if the callback accepts some value. Both %n and %c can stand for this
  // predicate, so either test succeeds, while the unrelated comparison finds no match.
  EXPECT_TRUE(algebra.forEachRealizedValue(
      n, [&](Value v) { return v == value("n"); }));
  EXPECT_TRUE(algebra.forEachRealizedValue(n, [&](Value v) { return v == c; }));
  EXPECT_FALSE(algebra.forEachRealizedValue(
      n, [&](Value v) { return v == first; }));
}

TEST_F(ConditionPredicateTest, RememberedTranslationsKeepTheirNodes) {
  parse(R"mlir(
    func.func @f(%p: i1, %q: i1) {
      %r = arith.andi %p, %q {test.id = "r"} : i1
      return
    }
  )mlir");
  ControlPredicateAlgebra algebra(function("f"));
  PredicateId p = algebra.conditionOf(argument(0));
  // A stretch that only combines predicates is dropped.
  ControlPredicateAlgebra::Mark m = algebra.mark();
  PredicateId q = algebra.literal(7);
  (void)algebra.disjoin(p, q);
  EXPECT_TRUE(algebra.rollBack(m));
  EXPECT_EQ(algebra.getNumNodes(), m.nodes);
  // A stretch opened inside another is part of it: its end drops nothing,
  // and the outer end drops what both made, memo entries included.
  m = algebra.mark();
  PredicateId outer = algebra.disjoin(p, algebra.literal(7));
  ControlPredicateAlgebra::Mark inner = algebra.mark();
  PredicateId nested = algebra.conjoin(outer, algebra.literal(9));
  size_t both = algebra.getNumNodes();
  EXPECT_FALSE(algebra.rollBack(inner));
  EXPECT_EQ(algebra.getNumNodes(), both);
  EXPECT_EQ(algebra.conjoin(outer, algebra.literal(9)), nested);
  EXPECT_TRUE(algebra.rollBack(m));
  EXPECT_EQ(algebra.getNumNodes(), m.nodes);
  // Rebuilt from nothing, the same diagrams take the same places again.
  PredicateId again = algebra.conjoin(algebra.disjoin(p, algebra.literal(7)),
                                      algebra.literal(9));
  EXPECT_EQ(again, nested);
  EXPECT_EQ(algebra.getNumNodes(), both);
  // One that remembers the translation of a condition keeps what it made:
  // the remembered predicate names its nodes.
  m = algebra.mark();
  PredicateId r = algebra.conditionOf(value("r"));
  size_t nodes = algebra.getNumNodes();
  EXPECT_GT(nodes, m.nodes);
  EXPECT_FALSE(algebra.rollBack(m));
  EXPECT_EQ(algebra.getNumNodes(), nodes);
  EXPECT_EQ(algebra.conditionOf(value("r")), r);
  EXPECT_EQ(r, algebra.conjoin(p, algebra.conditionOf(argument(1))));
  EXPECT_EQ(algebra.getNumNodes(), nodes);
}

TEST_F(ConditionPredicateTest, OrderingsFindTheirAtomAmongMany) {
  parse(R"mlir(
    func.func @f(%n: index, %m: index) {
      %c3 = arith.constant 3 : index
      %c3b = arith.constant 3 : index
      %c4 = arith.constant 4 : index
      %c1 = arith.constant 1 : index
      %p = arith.addi %n, %c1 : index
      %q = arith.addi %n, %c1 : index
      %0 = arith.cmpi slt, %c3, %n : index
      %1 = arith.cmpi slt, %c4, %n : index
      %2 = arith.cmpi sgt, %n, %c3b : index
      %3 = arith.cmpi sge, %c3b, %n : index
      %4 = arith.cmpi slt, %c3, %m : index
      %5 = arith.cmpi slt, %p, %m : index
      %6 = arith.cmpi sle, %m, %q : index
      %7 = arith.cmpi slt, %n, %c3 : index
      %8 = arith.cmpi eq, %n, %c3 : index
      %9 = arith.cmpi ne, %n, %c4 : index
      %10 = arith.cmpi ne, %c3b, %n : index
      %11 = arith.cmpi eq, %c4, %n : index
      %12 = arith.cmpi eq, %n, %c3b : index
      return
    }
  )mlir");
  func::FuncOp f = function("f");
  SmallVector<Value> comparisons;
  f.walk([&](arith::CmpIOp cmp) { comparisons.push_back(cmp.getResult()); });
  // The indices used below are the numbers in the IR, %0 to %12, so a missing comparison would
  // shift them; hence the ASSERT.
  ASSERT_EQ(comparisons.size(), 13u);
  ControlPredicateAlgebra algebra(f);
  SmallVector<PredicateId> p;
  for (Value c : comparisons)
    p.push_back(algebra.conditionOf(c));
  // Equal operands, as distinct values, give the same atom; swapped or
  // different operands of an ordering another one. An equality and its
  // opposite over the same operands, in either order, share one atom.
  EXPECT_EQ(algebra.getNumAtoms(), 7u);
  // The thirteen comparisons fall into seven groups: {0, 2, 3}, {1}, {4}, {5, 6}, {7}, {8, 10, 12}
  // and {9, 11}. These are the first members.
  PredicateId threeBelowN = p[0], fourBelowN = p[1], threeBelowM = p[4],
              pBelowM = p[5], nBelowThree = p[7], nIsThree = p[8],
              nIsNotFour = p[9];
  // n > 3 is 3 < n with the operands swapped, and 3 >= n is its opposite, so neither adds an atom.
  EXPECT_EQ(p[2], threeBelowN);
  EXPECT_EQ(p[3], algebra.negate(threeBelowN));
  // m <= q is the opposite of q < m, and q is a second n + 1 like p.
  EXPECT_EQ(p[6], algebra.negate(pBelowM));
  EXPECT_EQ(p[10], algebra.negate(nIsThree));
  EXPECT_EQ(p[11], algebra.negate(nIsNotFour));
  EXPECT_EQ(p[12], nIsThree);
  SmallVector<PredicateId> distinct = {threeBelowN, fourBelowN, threeBelowM,
                                       pBelowM,     nBelowThree, nIsThree,
                                       nIsNotFour};
  for (size_t i = 0; i < distinct.size(); ++i)
    for (size_t j = 0; j < distinct.size(); ++j)
      EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;

  // Comparisons built while the algebra lives find the atoms made before.
  Value n = argument(0), m = argument(1);
  OpBuilder builder(f.getBody().front().getTerminator());
  Location loc = f.getLoc();
  Value four = builder.create<arith::ConstantIndexOp>(loc, 4);
  Value late = builder.create<arith::CmpIOp>(loc, arith::CmpIPredicate::sgt,
                                             n, four);
  EXPECT_EQ(algebra.conditionOf(late), fourBelowN);
  Value reversed = builder.create<arith::CmpIOp>(
      loc, arith::CmpIPredicate::slt, m, n);
  PredicateId mBelowN = algebra.conditionOf(reversed);
  // m < n matches none of the earlier comparisons, so the count goes from seven to eight.
  EXPECT_EQ(algebra.getNumAtoms(), 8u);
  for (PredicateId x : distinct)
    EXPECT_NE(mBelowN, x);
}

TEST_F(ConditionPredicateTest, FollowAddressRootOfARoot) {
  parse(R"mlir(
    func.func @f(%x: index) {
      return
    }
  )mlir");
  Value x = argument(0);
  EXPECT_EQ(followAddressRoot(x), x);
}

} // namespace

/// An else-if chain `depth` deep, with a loop holding a branch in its last
/// arm; every case and the final else mark one operation.
std::string elseIfChain(unsigned depth) {
  std::string text = "func.func @f(%n: index, %c: i1) {\n";
  std::string close;
  for (unsigned k = 0; k < depth; ++k) {
    std::string i = std::to_string(k);
    text += "%k" + i + " = arith.constant " + i + " : index\n";
    text += "%q" + i + " = arith.cmpi eq, %n, %k" + i + " : index\n";
    text += "scf.if %q" + i + " {\n";
    text += "%a" + i + " = arith.addi %n, %n {test.id = \"a" + i +
            "\"} : index\n";
    text += "} else {\n";
    close += "}\n";
  }
  text += "%lo = arith.constant 0 : index\n%hi = arith.constant 4 : index\n"
          "%st = arith.constant 1 : index\n"
          "scf.for %i = %lo to %hi step %st {\n"
          "scf.if %c {\n"
          "%z = arith.addi %i, %i {test.id = \"z\"} : index\n"
          "}\n}\n";
  return text + close + "return\n}\n";
}

TEST_F(ConditionPredicateTest, EnclosingFactsAreKeptPerBlock) {
  constexpr unsigned kDepth = 5;
  parse(elseIfChain(kDepth));
  llvm::SmallVector<Operation *> ops;
  function("f").walk([&](Operation *op) {
    if (!isa<func::FuncOp>(op))
      ops.push_back(op);
  });
  // Asked from the outside in, from the inside out and twice over, the kept
  // answers are those of the facts themselves, and so are the counts.
  for (bool innerFirst : {false, true}) {
    ControlPredicateAlgebra algebra(function("f"));
    llvm::SmallVector<Operation *> order(ops);
    if (innerFirst)
      std::reverse(order.begin(), order.end());
    for (unsigned round = 0; round < 2; ++round)
      for (Operation *op : order) {
        ControlFacts facts = collectEnclosingControlFacts(op);
        EXPECT_EQ(algebra.countEnclosingArms(op), facts.size());
        EXPECT_EQ(algebra.enclosingFactsOf(op), algebra.conjoinFacts(facts));
      }
  }

  // Inside a stretch the answer is not kept: its nodes are dropped, and a
  // node made afterwards may take their places.
  ControlPredicateAlgebra algebra(function("f"));
  Operation *deepest = op("z");
  for (const ControlFact &fact : collectEnclosingControlFacts(deepest))
    (void)algebra.conditionOf(fact.condition);
  ControlPredicateAlgebra::Mark m = algebra.mark();
  PredicateId inStretch = algebra.enclosingFactsOf(deepest);
  EXPECT_GE(inStretch, m.nodes);
  EXPECT_TRUE(algebra.rollBack(m));
  for (uint32_t atom = 40; algebra.getNumNodes() <= inStretch; ++atom)
    (void)algebra.literal(atom);
  PredicateId kept = algebra.enclosingFactsOf(deepest);
  EXPECT_EQ(kept, algebra.conjoinFacts(collectEnclosingControlFacts(deepest)));
  EXPECT_GT(kept, inStretch);
  EXPECT_EQ(algebra.countEnclosingArms(deepest), kDepth + 1);
}
