//===- TargetComparisonTest.cpp - matching two copies of a kernel ---------===//
//
// The path-condition diagrams and the value matcher that the target
// synchronization verification compares a kernel's reference copy and its
// lowered copy with. Each case parses both copies into one module (values
// are picked by a `test.id` attribute, which the fixture removes again so
// that it never takes part in an attribute comparison) and asks the
// diagram or the matcher directly.
//
//===----------------------------------------------------------------------===//

#include "transforms/sync/verify/PathConditionDiagram.h"
#include "transforms/sync/verify/TargetComparisonBudget.h"
#include "transforms/sync/verify/TargetValueMatcher.h"

#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvsimt/OrvSimtDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/StringMap.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// The two modes answer different questions. In the cases below a subview and its buffer match in
// resource mode but not in value mode, while `x & y` and `y & x` match in value mode but not in
// resource mode.
constexpr TargetMatchMode kValue = TargetMatchMode::Value;
constexpr TargetMatchMode kResource = TargetMatchMode::Resource;
// The side tells a diagram how to number an atom. A reference atom is entered in the list that
// `getReferenceAtoms` returns; an actual atom takes over the variable of a reference atom it
// matches, or else gets one of its own.
constexpr PathConditionSide kReference = PathConditionSide::Reference;
constexpr PathConditionSide kActual = PathConditionSide::Actual;

// Holds what one test needs: a context, a module with both copies, the id table and a step budget.
// gtest builds a new fixture object for each test, so neither a module nor a used-up budget
// carries over to the next one.
class TargetComparisonTest : public ::testing::Test {
protected:
  // The parser rejects operations of dialects the context does not know, so a test whose IR uses a
  // further dialect needs it loaded here before it calls `parse`.
  TargetComparisonTest() {
    ctx.loadDialect<arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, scf::SCFDialect,
                    orvvec::OrvVecDialect, orvsimt::OrvSimtDialect,
                    orvscalar::OrvScalarDialect>();
  }

  /// Parses `text` and indexes (then removes) every `test.id`.
  void parse(llvm::StringRef text) {
    // Assigning the module destroys the one parsed before it. Operations and values picked from an
    // earlier parse dangle from here on and have to be looked up again.
    module = parseSourceString<ModuleOp>(text, &ctx);
    ASSERT_TRUE(module) << text.str();
    ids.clear();
    // The walk descends into regions, so operations inside loop bodies can carry ids as well. An
    // id has to be unique across both functions, because a repeated one would leave just the
    // operation walked last in the table.
    module->walk([&](Operation *op) {
      if (auto id = op->getAttrOfType<StringAttr>("test.id")) {
        ids[id.getValue()] = op;
        // Dropping an attribute leaves the operation lists untouched, so it does not disturb the
        // walk in progress. The key stays usable because the map stores its own copy of the
        // string.
        op->removeAttr("test.id");
      }
    });
  }

  // An unknown id records a test failure and returns null without ending the test. `v` and
  // `regionArg` dereference the result at once, so they need an id that was present in the parsed
  // text.
  Operation *op(llvm::StringRef id) {
    Operation *found = ids.lookup(id);
    EXPECT_TRUE(found) << id.str();
    return found;
  }
  /// Result `n` of the operation `id`.
  Value v(llvm::StringRef id, unsigned n = 0) { return op(id)->getResult(n); }
  /// Entry-block argument `n` of region `region` of the operation `id`.
  Value regionArg(llvm::StringRef id, unsigned n, unsigned region = 0) {
    // For an `scf.for`, argument 0 is the induction variable and the iteration arguments start at
    // 1. An `scf.while` has two regions, with the condition in region 0 and the body in region 1.
    return op(id)->getRegion(region).front().getArgument(n);
  }
  /// Argument `n` of function `name`.
  Value funcArg(llvm::StringRef name, unsigned n) {
    // Function arguments are not results of an operation and so cannot carry a `test.id`; they are
    // picked by function name and position instead.
    return module->lookupSymbol<func::FuncOp>(name).getArgument(n);
  }

  // The context is declared before the module because members are destroyed in reverse order, and
  // the module must be gone before the context that owns its types and attributes.
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
  llvm::StringMap<Operation *> ids;
  // The limit is 1,048,576 steps, shared by whatever matchers and diagrams a test builds on this
  // member. Exhaustion is lasting, so table-driven tests take a fresh budget per case and one
  // costly case cannot spoil the ones after it.
  TargetComparisonBudget budget{1u << 20};
};

//===----------------------------------------------------------------------===//
// Path-condition diagrams
//===----------------------------------------------------------------------===//

/// The value of `node` when variable i has bit i of `assignment`.
bool evaluate(const PathConditionDiagram &diagram, PathConditionNode node,
              unsigned assignment) {
  // The two constants are the smallest node ids, so a greater id is an inner node. For `x & y`
  // under assignment 1 (x = 1, y = 0), the walk takes the high edge of x to the node of y, then
  // its low edge to false.
  while (node > kTrueConditionNode) {
    const PathConditionDiagram::Node &n = diagram.getNode(node);
    node = (assignment >> n.variable) & 1 ? n.high : n.low;
  }
  return node == kTrueConditionNode;
}

// Stands in for the matcher where a test needs no link between the two copies. It is asked about a
// reference atom against an actual one; atoms within the reference copy can still be unified
// without it.
bool noAtomsMatch(Value, Value) { return false; }

TEST_F(TargetComparisonTest, DiagramOperatorsFollowTruthTables) {
  PathConditionDiagram diagram(noAtomsMatch, budget);
  // The arguments are the variable, the low child and the high child. With children 0 and 1 the
  // node is the bare variable: false when its bit is clear, true when it is set. Variables 0, 1
  // and 2 correspond to the assignment bits that `evaluate` reads.
  PathConditionNode x = diagram.makeNode(0, 0, 1);
  PathConditionNode y = diagram.makeNode(1, 0, 1);
  PathConditionNode z = diagram.makeNode(2, 0, 1);
  struct Case {
    const char *name;
    PathConditionNode node;
    bool (*expected)(bool, bool, bool);
  };
  // Kept in a name because the same node feeds the negation, one `ite` and the equality check at
  // the end, which relies on comparing node ids.
  PathConditionNode xy = diagram.conjoin(x, y);
  // Each expected function takes x, y and z in that order. For `ite(x ^ z, y, z)` under assignment
  // 3 (x = 1, y = 1, z = 0), the condition holds, so the answer is y, which is true.
  Case cases[] = {
      {"x & y", xy, [](bool a, bool b, bool) { return a && b; }},
      {"x | z", diagram.disjoin(x, z),
       [](bool a, bool, bool c) { return a || c; }},
      {"x ^ y", diagram.exclusiveOr(x, y),
       [](bool a, bool b, bool) { return a != b; }},
      {"!(x & y)", diagram.negate(xy),
       [](bool a, bool b, bool) { return !(a && b); }},
      {"ite(z, x & y, !x)", diagram.ite(z, xy, diagram.negate(x)),
       [](bool a, bool b, bool c) { return c ? a && b : !a; }},
      {"ite(x ^ z, y, z)", diagram.ite(diagram.exclusiveOr(x, z), y, z),
       [](bool a, bool b, bool c) { return a != c ? b : c; }},
  };
  // Three variables have eight assignments, so the loop is a complete proof for each formula. The
  // masks yield 0, 1, 2 or 4, and the conversion to bool turns a nonzero result into true.
  for (const Case &c : cases)
    for (unsigned assignment = 0; assignment < 8; ++assignment)
      EXPECT_EQ(evaluate(diagram, c.node, assignment),
                c.expected(assignment & 1, assignment & 2, assignment & 4))
          << c.name << " under " << assignment;
  // Reduced: equal functions are one node, however they were built.
  EXPECT_EQ(diagram.disjoin(diagram.negate(x), diagram.negate(y)),
            diagram.negate(xy));
  // A function that does not depend on its variables has to collapse to a constant. Without that
  // reduction, an impossible path could not be recognised by comparing its node with the false
  // one.
  EXPECT_EQ(diagram.exclusiveOr(x, x), kFalseConditionNode);
  // Asking again for an existing variable, low and high child returns the old id instead of a
  // second node. Equality of conditions can be a plain id comparison just because of this sharing.
  EXPECT_EQ(diagram.makeNode(0, 0, 1), x);
}

TEST_F(TargetComparisonTest, DiagramPathConjunctions) {
  parse(R"(
    func.func @k(%a: i1, %b: i1, %c: i32, %d: i32) {
      %true = arith.constant {test.id = "true"} true
      %false = arith.constant {test.id = "false"} false
      %na = arith.xori %a, %true {test.id = "not_a"} : i1
      %ab = arith.andi %a, %b {test.id = "a_and_b"} : i1
      %sel = arith.select %a, %b, %false {test.id = "select"} : i1
      %r = scf.if %a -> i1 {
        scf.yield %b : i1
      } else {
        scf.yield %false : i1
      } {test.id = "if"}
      %eq = arith.cmpi eq, %a, %b {test.id = "eq"} : i1
      %slt = arith.cmpi slt, %a, %b {test.id = "slt"} : i1
      %lt = arith.cmpi slt, %c, %d {test.id = "lt"} : i32
      %lt2 = arith.cmpi slt, %c, %d {test.id = "lt2"} : i32
      return
    }
  )");
  Value a = funcArg("k", 0), b = funcArg("k", 1);
  PathConditionDiagram diagram(noAtomsMatch, budget);
  // A step pairs a condition with the branch taken, so `{a, false}` is the else-branch of a. The
  // steps are joined by conjunction, here entirely on the reference side.
  auto path = [&](ArrayRef<PathConditionStep> steps) {
    return pathConjunction(diagram, steps, kReference);
  };

  // Code under no condition runs unconditionally, so the empty path is true, the neutral element
  // of a conjunction.
  EXPECT_EQ(path({}), kTrueConditionNode);
  // Constant conditions turn into the two constants rather than into variables. Taking the
  // then-branch of false, or the else-branch of true, makes the path impossible; taking the
  // else-branch of false adds nothing, which leaves a alone in the third check.
  EXPECT_EQ(path({{v("false"), true}}), kFalseConditionNode);
  EXPECT_EQ(path({{v("true"), false}}), kFalseConditionNode);
  EXPECT_EQ(path({{v("false"), false}, {a, true}}),
            diagram.conditionNode(a, kReference));
  // The then-branch of a is the else-branch of its negation.
  EXPECT_EQ(path({{a, true}}), path({{v("not_a"), false}}));
  // Guards against a trivial pass of the check above: if the branch taken were ignored, both
  // directions would give the same node.
  EXPECT_NE(path({{a, true}}), path({{a, false}}));
  // Nested steps on a and b, one step on a & b, one on select(a, b, false)
  // and on the matching scf.if result.
  PathConditionNode nested = path({{b, true}, {a, true}});
  // The nested path lists b before a, yet gives the same node as `a & b`, so the order of the
  // steps does not matter. The select and the `scf.if` agree because both yield b where a holds
  // and false elsewhere.
  EXPECT_EQ(nested, path({{v("a_and_b"), true}}));
  EXPECT_EQ(nested, path({{v("select"), true}}));
  EXPECT_EQ(nested, path({{v("if"), true}}));
  // cmpi eq of two i1 values is the negated exclusive or.
  PathConditionNode na = diagram.conditionNode(a, kReference);
  PathConditionNode nb = diagram.conditionNode(b, kReference);
  // With a and b equal, the exclusive or is 0 and its negation 1, which is what `cmpi eq` yields;
  // with them different, both sides are 0.
  EXPECT_EQ(diagram.conditionNode(v("eq"), kReference),
            diagram.negate(diagram.exclusiveOr(na, nb)));
  // cmpi slt of i1 values is an atom of its own.
  PathConditionNode slt = diagram.conditionNode(v("slt"), kReference);
  // The comparison is not expanded into a and b, although on signed i1, where true is -1, it holds
  // exactly for a = 1 and b = 0. The assertion makes sure the node is an inner one before its
  // children are read.
  ASSERT_GT(slt, kTrueConditionNode);
  EXPECT_EQ(diagram.getNode(slt).low, kFalseConditionNode);
  EXPECT_EQ(diagram.getNode(slt).high, kTrueConditionNode);
  EXPECT_NE(slt, na);
  EXPECT_NE(slt, nb);
  // Reference atoms the engine proves equal share one variable.
  size_t atoms = diagram.getReferenceAtoms().size();
  // Both comparisons read the same operands with the same predicate. They get one node even though
  // the comparator of this diagram rejects whatever it is asked.
  EXPECT_EQ(diagram.conditionNode(v("lt"), kReference),
            diagram.conditionNode(v("lt2"), kReference));
  // The count was taken before the two lookups. It grows by one, not two, since the second
  // comparison reuses the variable of the first.
  EXPECT_EQ(diagram.getReferenceAtoms().size(), atoms + 1);
}

TEST_F(TargetComparisonTest, DiagramActualAtoms) {
  parse(R"(
    func.func @ref(%a: i1, %b: i1) {
      %c = arith.andi %a, %b {test.id = "ref_and"} : i1
      return
    }
    func.func @act(%a: i1, %b: i1, %x: i1) {
      %c = arith.andi %b, %a {test.id = "act_and"} : i1
      %d = arith.andi %a, %x {test.id = "act_other"} : i1
      return
    }
  )");
  // Function arguments match by position.
  TargetValueMatcher matcher(budget);
  // The comparator receives the reference atom first and the actual atom second. It hands the
  // question to the matcher, which is how the diagram learns that argument 0 of one function is
  // argument 0 of the other.
  auto compare = [&](Value r, Value a) {
    return matcher.compareConditionAtoms(r, a);
  };
  {
    PathConditionDiagram diagram(compare, budget);
    // The reference condition is built first, so its atoms a and b are already listed when the
    // actual condition looks for partners.
    PathConditionNode reference =
        diagram.conditionNode(v("ref_and"), kReference);
    // The actual copy computes `b & a`. Its atoms take the variables of the reference arguments at
    // the same positions, after which the operand order no longer shows in the reduced node.
    EXPECT_EQ(reference, diagram.conditionNode(v("act_and"), kActual));
    // %x matches no reference atom: a variable of its own.
    PathConditionNode other = diagram.conditionNode(v("act_other"), kActual);
    EXPECT_NE(reference, other);
    PathConditionNode x = diagram.conditionNode(funcArg("act", 2), kActual);
    // Variables below the number of reference atoms belong to the reference copy. An actual atom
    // without a partner has to be numbered above them, or it would be mistaken for a reference
    // condition.
    EXPECT_GE(diagram.getNode(x).variable, diagram.getReferenceAtoms().size());
  }
  {
    // Without an atom comparator nothing of the actual side matches.
    PathConditionDiagram diagram(noAtomsMatch, budget);
    // The two conditions have the same shape, so the difference comes from the atoms alone: the
    // actual a and b are given variables of their own.
    EXPECT_NE(diagram.conditionNode(v("ref_and"), kReference),
              diagram.conditionNode(v("act_and"), kActual));
  }
}

TEST_F(TargetComparisonTest, DiagramNodesAreCharged) {
  // A limit of 4 lets the three variable nodes through. The formula then needs more: `x & y` and
  // `y & z` each take a node that does not exist yet, even before they are joined.
  TargetComparisonBudget small(4);
  PathConditionDiagram diagram(noAtomsMatch, small);
  PathConditionNode x = diagram.makeNode(0, 0, 1);
  PathConditionNode y = diagram.makeNode(1, 0, 1);
  PathConditionNode z = diagram.makeNode(2, 0, 1);
  EXPECT_FALSE(small.isExhausted());
  diagram.disjoin(diagram.conjoin(x, y), diagram.conjoin(y, z));
  EXPECT_TRUE(small.isExhausted());
  // An exhausted diagram answers false and builds nothing more.
  size_t nodes = diagram.getNumNodes();
  // Variable 5 has not been used before, so this request cannot be served from an existing node.
  // Since the answer equals a real false, a caller has to ask `isExhausted` before it trusts a
  // condition to be impossible.
  EXPECT_EQ(diagram.makeNode(5, 0, 1), kFalseConditionNode);
  EXPECT_EQ(diagram.getNumNodes(), nodes);
}

//===----------------------------------------------------------------------===//
// Value matcher
//===----------------------------------------------------------------------===//

TEST_F(TargetComparisonTest, MatcherLeavesAndSimpleOperations) {
  parse(R"(
    func.func @ref(%n: index, %m: index, %buf: memref<64xf32, 1>) {
      %c4 = arith.constant {test.id = "ref_c4"} 4 : index
      %c5 = arith.constant {test.id = "ref_c5"} 5 : index
      %sum = arith.addi %n, %c4 {test.id = "ref_sum"} : index
      %diff = arith.subi %n, %c4 {test.id = "ref_diff"} : index
      %sub = memref.subview %buf[0] [32] [1] {test.id = "ref_view"}
          : memref<64xf32, 1> to memref<32xf32, strided<[1]>, 1>
      %f = arith.constant {test.id = "ref_f"} 1.0 : f32
      return
    }
    func.func @act(%n: index, %m: index, %buf: memref<64xf32, 1>) {
      %c4 = arith.constant {test.id = "act_c4"} 4 : i32
      %c4i = arith.constant {test.id = "act_c4_index"} 4 : index
      %sum = arith.addi %n, %c4i {test.id = "act_sum"} : index
      %swapped = arith.addi %c4i, %n {test.id = "act_swapped"} : index
      %sum_m = arith.addi %m, %c4i {test.id = "act_sum_m"} : index
      %f = arith.constant {test.id = "act_f"} 1.0 : f32
      %g = arith.constant {test.id = "act_g"} 2.0 : f32
      return
    }
  )");
  // Both buffers are argument 2 of their function, so they match by position. The subview exists
  // in the reference copy alone, and the last case therefore compares two values of that copy.
  Value refBuf = funcArg("ref", 2), actBuf = funcArg("act", 2);
  struct Case {
    const char *name;
    Value reference, actual;
    TargetMatchMode mode;
    bool equal;
  };
  // Constants are compared by their value and not by their integer type, so 4 as index equals 4 as
  // i32. Other operations are compared operand by operand in order: `n + 4` does not match `4 + n`
  // here, unlike i1 conditions, which are compared as functions.
  Case cases[] = {
      {"4 : index against 4 : i32", v("ref_c4"), v("act_c4"), kValue, true},
      {"5 : index against 4 : i32", v("ref_c5"), v("act_c4"), kValue, false},
      {"constant against argument", v("ref_c4"), funcArg("act", 0), kValue,
       false},
      {"argument against itself by position", funcArg("ref", 1),
       funcArg("act", 1), kValue, true},
      {"arguments at other positions", funcArg("ref", 0), funcArg("act", 1),
       kValue, false},
      {"same sum", v("ref_sum"), v("act_sum"), kValue, true},
      {"operands swapped", v("ref_sum"), v("act_swapped"), kValue, false},
      {"other argument", v("ref_sum"), v("act_sum_m"), kValue, false},
      {"other operation", v("ref_diff"), v("act_sum"), kValue, false},
      {"constant against a sum", v("ref_c4"), v("act_sum"), kValue, false},
      {"equal float constants", v("ref_f"), v("act_f"), kValue, true},
      {"other float constants", v("ref_f"), v("act_g"), kValue, false},
      {"view of the buffer, resource mode", v("ref_view"), actBuf, kResource,
       true},
      {"view of the buffer, value mode", v("ref_view"), actBuf, kValue, false},
      {"buffer against the view, resource mode", refBuf, v("ref_view"),
       kResource, true},
  };
  for (const Case &c : cases) {
    // A matcher remembers answers and loop pairings, and a budget remembers its steps. New ones
    // per case keep each expectation independent of the order of the table.
    TargetComparisonBudget fresh(1u << 20);
    TargetValueMatcher matcher(fresh);
    EXPECT_EQ(matcher.areEquivalent(c.reference, c.actual, c.mode), c.equal)
        << c.name;
  }
}

TEST_F(TargetComparisonTest, MatcherTiesOnlyFunctionArgumentsByPosition) {
  parse(R"(
    func.func @ref(%n: index) {
      return
    ^bb1(%x: index):
      %y = arith.addi %x, %x {test.id = "ref_later"} : index
      return
    }
    func.func @act(%n: index) {
      %y = arith.addi %n, %n {test.id = "act_entry"} : index
      return
    }
  )");
  // `%x` and `%n` are both argument 0 of a block, but `%x` belongs to a later block, whose
  // arguments come from branches and not from the caller. The sums differ just in that operand, so
  // a match would mean position alone had been accepted.
  TargetValueMatcher matcher(budget);
  EXPECT_FALSE(matcher.areEquivalent(v("ref_later"), v("act_entry"), kValue));
  EXPECT_TRUE(
      matcher.areEquivalent(funcArg("ref", 0), funcArg("act", 0), kValue));
}

TEST_F(TargetComparisonTest, MatcherSeesThroughRegionsOfOneRun) {
  parse(R"(
    func.func @ref(%n: index, %buf: memref<64xf32, 1>) {
      %c3 = arith.constant 3 : index
      %c4 = arith.constant 4 : index
      %c1 = arith.constant 1 : index
      scf.for %i = %c3 to %c4 step %c1 {
        %x = arith.addi %i, %n {test.id = "ref_x"} : index
      } {test.id = "ref_single"}
      %r = scf.for %i = %c3 to %c4 step %c1 iter_args(%acc = %n) -> index {
        %y = arith.addi %acc, %i {test.id = "ref_y"} : index
        scf.yield %y : index
      } {test.id = "ref_single_carry"}
      orvvec.vf(%n : index) {
      ^bb0(%m: index):
        %one = arith.constant 1 : index
        %z = arith.addi %m, %one {test.id = "ref_z"} : index
      } {test.id = "ref_vf"}
      return
    }
    func.func @act(%n: index, %buf: memref<64xf32, 1>) {
      %c3 = arith.constant {test.id = "act_c3"} 3 : index
      %c1 = arith.constant 1 : index
      %x = arith.addi %c3, %n {test.id = "act_x"} : index
      %y = arith.addi %n, %c3 {test.id = "act_y"} : index
      %z = arith.addi %n, %c1 {test.id = "act_z"} : index
      return
    }
  )");
  // One matcher serves the whole test, so these questions must also hold up next to the answers
  // already remembered.
  TargetValueMatcher matcher(budget);
  // The induction variable of a loop from 3 to 4 is the constant 3.
  EXPECT_TRUE(
      matcher.areEquivalent(regionArg("ref_single", 0), v("act_c3"), kValue));
  // The induction variable is argument 0 of its block, like `%n` in the other function. Its
  // position must not tie it to a function argument.
  EXPECT_FALSE(matcher.areEquivalent(regionArg("ref_single", 0),
                                     funcArg("act", 0), kValue));
  // With the induction variable known to be 3, the reference `%i + %n` is `3 + n`, the same
  // operands in the same order as the actual sum.
  EXPECT_TRUE(matcher.areEquivalent(v("ref_x"), v("act_x"), kValue));
  // Its iteration argument is the initial value.
  EXPECT_TRUE(matcher.areEquivalent(v("ref_y"), v("act_y"), kValue));
  // Argument 1 is the first iteration argument, as argument 0 is the induction variable. In a
  // single run it holds its initial value `%n` throughout; with a second run it would also have to
  // stand for the yielded value.
  EXPECT_TRUE(matcher.areEquivalent(regionArg("ref_single_carry", 1),
                                    funcArg("act", 0), kValue));
  // A VF argument is the operand passed at its position.
  EXPECT_TRUE(
      matcher.areEquivalent(regionArg("ref_vf", 0), funcArg("act", 0), kValue));
  // The region computes `m + 1` with m bound to `%n`. Its constant 1 is defined inside the region
  // and the actual one outside, which does not matter for constants compared by value.
  EXPECT_TRUE(matcher.areEquivalent(v("ref_z"), v("act_z"), kValue));
  // `n + 1` against `3 + n`: shows that seeing through the region argument does not make unrelated
  // sums equal.
  EXPECT_FALSE(matcher.areEquivalent(v("ref_z"), v("act_x"), kValue));
}

/// Two functions with one loop each carrying a value through the loop.
constexpr llvm::StringLiteral kCarriedLoops = R"(
    func.func @ref(%n: index, %s: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c2 = arith.constant 2 : index
      %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %inc = arith.addi %x, %c1 {test.id = "ref_inc"} : index
        %next = arith.muli %inc, %c2 {test.id = "ref_next"} : index
        scf.yield %next : index
      } {test.id = "ref_loop"}
      %q = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %inc = arith.addi %x, %c1 {test.id = "ref_inc2"} : index
        scf.yield %inc : index
      } {test.id = "ref_loop2"}
      return
    }
    func.func @act(%n: index, %s: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c2 = arith.constant 2 : index
      %c3 = arith.constant 3 : index
      %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %inc = arith.addi %x, %c1 {test.id = "act_inc"} : index
        %next = arith.muli %inc, %c2 {test.id = "act_next"} : index
        scf.yield %next : index
      } {test.id = "act_loop"}
      %w = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %inc = arith.addi %x, %c1 {test.id = "act_inc_wrong"} : index
        %next = arith.muli %inc, %c3 {test.id = "act_next_wrong"} : index
        scf.yield %next : index
      } {test.id = "act_wrong"}
      %q = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %inc = arith.addi %x, %c1 {test.id = "act_inc2"} : index
        scf.yield %inc : index
      } {test.id = "act_loop2"}
      %t = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %inc = arith.addi %x, %c1 : index
        %next = arith.muli %inc, %c2 : index
        scf.yield %next : index
      } {test.id = "act_twin"}
      return
    }
)";

TEST_F(TargetComparisonTest, MatcherComparesCarriedValuesCoinductively) {
  parse(kCarriedLoops);
  TargetValueMatcher matcher(budget);
  // A carried value depends on itself through the yield. The matcher assumes the two carried
  // arguments equal, then checks that the initial values agree and that the yields, `(x + 1) * 2`
  // on both sides, agree under that assumption.
  EXPECT_TRUE(matcher.areEquivalent(v("ref_loop"), v("act_loop"), kValue));
  // The pairing can be looked up from either loop, so both directions have to be recorded and
  // taken back together.
  EXPECT_EQ(matcher.getPairedLoop(op("ref_loop")), op("act_loop"));
  EXPECT_EQ(matcher.getPairedLoop(op("act_loop")), op("ref_loop"));
  // Settled answers stay for later comparisons of the same check.
  EXPECT_EQ(matcher.lookupAnswer(v("ref_inc"), v("act_inc"), kValue),
            TargetValueMatcher::MatchState::Equal);
  // Paired one to one: the reference loop has its partner, so an identical
  // second loop does not match it, and no other reference loop matches the
  // partner.
  EXPECT_FALSE(matcher.areEquivalent(v("ref_loop"), v("act_twin"), kValue));
  // The refusal covers the induction variables too. If a loop could have two partners, values of
  // different loops would be taken for one another.
  EXPECT_FALSE(matcher.areEquivalent(regionArg("ref_loop", 0),
                                     regionArg("act_twin", 0), kValue));
  // The same rule seen from the other side: `act_loop` is already taken, so `ref_loop2` cannot
  // have it, even though the two loops share their bounds.
  EXPECT_FALSE(matcher.areEquivalent(regionArg("ref_loop2", 0),
                                     regionArg("act_loop", 0), kValue));
  // The refused attempt above has not bound `ref_loop2`, which is still free to pair with its real
  // partner.
  EXPECT_TRUE(matcher.areEquivalent(v("ref_loop2"), v("act_loop2"), kValue));
  TargetValueMatcher fresh(budget);
  // A matcher without earlier pairings accepts the twin, so the refusal above came from the
  // pairing and not from a difference between the loops.
  EXPECT_TRUE(fresh.areEquivalent(v("ref_loop"), v("act_twin"), kValue));
}

TEST_F(TargetComparisonTest, MatcherTakesBackAnswersOfARefutedPair) {
  parse(kCarriedLoops);
  TargetValueMatcher matcher(budget);
  // The carried values differ (x2 against x3); on the way the increments
  // were found equal assuming the carried arguments equal.
  EXPECT_FALSE(matcher.areEquivalent(v("ref_loop"), v("act_wrong"), kValue));
  // Having no answer is as good as Unequal here; what must not survive is Equal, since its ground,
  // the equality of the carried arguments, has been refuted.
  EXPECT_NE(matcher.lookupAnswer(v("ref_inc"), v("act_inc_wrong"), kValue),
            TargetValueMatcher::MatchState::Equal);
  // The refuted assumption itself is settled as Unequal. For a start value of 1, the first yields
  // are 2 * 2 = 4 and 2 * 3 = 6, so the carried values part after one run.
  EXPECT_EQ(matcher.lookupAnswer(regionArg("ref_loop", 1),
                                 regionArg("act_wrong", 1), kValue),
            TargetValueMatcher::MatchState::Unequal);
  // So a later question about them is answered afresh, and correctly.
  EXPECT_FALSE(matcher.areEquivalent(v("ref_inc"), v("act_inc_wrong"), kValue));
  // Answers that assumed nothing stay settled.
  EXPECT_EQ(matcher.lookupAnswer(funcArg("ref", 1), funcArg("act", 1), kValue),
            TargetValueMatcher::MatchState::Equal);
}

TEST_F(TargetComparisonTest, MatcherTakesBackAnswersThatReusedAnAssumption) {
  // %f reuses the answer for %e, which rests on the carried arguments being
  // equal; the final additions then refute them.
  parse(R"(
    func.func @ref(%n: index, %s: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c2 = arith.constant 2 : index
      %c5 = arith.constant 5 : index
      %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %e = arith.addi %x, %c1 : index
        %f = arith.muli %e, %c2 {test.id = "ref_f"} : index
        %g = arith.addi %e, %f : index
        %h = arith.addi %g, %c5 : index
        scf.yield %h : index
      } {test.id = "ref_loop"}
      return
    }
    func.func @act(%n: index, %s: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c2 = arith.constant 2 : index
      %c6 = arith.constant 6 : index
      %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %s) -> index {
        %e = arith.addi %x, %c1 : index
        %f = arith.muli %e, %c2 {test.id = "act_f"} : index
        %g = arith.addi %e, %f : index
        %h = arith.addi %g, %c6 : index
        scf.yield %h : index
      } {test.id = "act_loop"}
      return
    }
  )");
  // The yields differ in their last addition, 5 against 6. By then `%e` and `%f` have been
  // compared, and `%f` found its operand `%e` already answered, so its own answer rests on the
  // assumption at second hand.
  TargetValueMatcher matcher(budget);
  EXPECT_FALSE(matcher.areEquivalent(v("ref_loop"), v("act_loop"), kValue));
  // Taking back just the answers that used the assumption directly would leave this one standing.
  // Dependence has to be passed on when a remembered answer is reused.
  EXPECT_NE(matcher.lookupAnswer(v("ref_f"), v("act_f"), kValue),
            TargetValueMatcher::MatchState::Equal);
  EXPECT_FALSE(matcher.areEquivalent(v("ref_f"), v("act_f"), kValue));
}

TEST_F(TargetComparisonTest, MatcherCountsEachTripleOnce) {
  parse(kCarriedLoops);
  TargetValueMatcher matcher(budget);
  ASSERT_TRUE(matcher.areEquivalent(v("ref_loop"), v("act_loop"), kValue));
  // The cost of the first comparison is the base line. The carried products were compared as its
  // yields, so the question about `ref_next` and `act_next` is already answered as well.
  uint64_t first = budget.getStepsUsed();
  ASSERT_TRUE(matcher.areEquivalent(v("ref_loop"), v("act_loop"), kValue));
  ASSERT_TRUE(matcher.areEquivalent(v("ref_next"), v("act_next"), kValue));
  // Each later question is one memo hit.
  EXPECT_EQ(budget.getStepsUsed(), first + 2);
}

TEST_F(TargetComparisonTest, MatcherComparesConditionsAsFunctions) {
  parse(R"(
    func.func @ref(%x: i1, %y: i1, %c: i1) {
      %c1 = arith.constant 1 : i32
      %c0 = arith.constant 0 : i32
      %and = arith.andi %x, %y {test.id = "ref_and"} : i1
      %sel = arith.select %c, %c1, %c0 {test.id = "ref_select"} : i32
      return
    }
    func.func @act(%x: i1, %y: i1, %c: i1) {
      %and = arith.andi %y, %x {test.id = "act_and"} : i1
      %or = arith.ori %y, %x {test.id = "act_or"} : i1
      %ext = arith.extui %c {test.id = "act_ext"} : i1 to i32
      %ext_x = arith.extui %x {test.id = "act_ext_x"} : i1 to i32
      return
    }
  )");
  struct Case {
    const char *name;
    const char *reference, *actual;
    TargetMatchMode mode;
    bool equal;
  };
  // `select(c, 1, 0)` and the zero extension of c both give 1 for true and 0 for false. `x & y`
  // and `y | x` differ at x = 1, y = 0. Resource mode does without this reasoning and refuses even
  // the pairs that are equal as functions.
  Case cases[] = {
      {"x & y against y & x, value mode", "ref_and", "act_and", kValue, true},
      {"x & y against y & x, resource mode", "ref_and", "act_and", kResource,
       false},
      {"x & y against y | x", "ref_and", "act_or", kValue, false},
      {"select(c, 1, 0) against extui(c)", "ref_select", "act_ext", kValue,
       true},
      {"select(c, 1, 0) against extui(c), resource mode", "ref_select",
       "act_ext", kResource, false},
      {"select(c, 1, 0) against extui(x)", "ref_select", "act_ext_x", kValue,
       false},
  };
  for (const Case &c : cases) {
    TargetComparisonBudget fresh(1u << 20);
    TargetValueMatcher matcher(fresh);
    EXPECT_EQ(matcher.areEquivalent(v(c.reference), v(c.actual), c.mode),
              c.equal)
        << c.name;
  }
  // The zero extension matches from either side.
  TargetValueMatcher matcher(budget);
  // Here the extension takes the reference role and the select the actual one, so the rule cannot
  // depend on which copy holds which form.
  EXPECT_TRUE(matcher.areEquivalent(v("act_ext"), v("ref_select"), kValue));
}

TEST_F(TargetComparisonTest, MatcherComparesMarkers) {
  parse(R"(
    func.func @ref(%buf: memref<64xf32, 1>, %i: index) {
      %a = memref.load %buf[%i] {test.id = "ref_event", velkir.buffer.target_event = 3 : i64} : memref<64xf32, 1>
      %b = memref.load %buf[%i] {test.id = "ref_plain"} : memref<64xf32, 1>
      %c = memref.alloca() {test.id = "ref_storage", velkir.buffer.target_storage = 1 : i64} : memref<8xf32, 1>
      %d = memref.alloca() {test.id = "ref_unmarked_storage"} : memref<8xf32, 1>
      return
    }
    func.func @act(%buf: memref<64xf32, 1>, %i: index) {
      %a = memref.load %buf[%i] {test.id = "act_event", velkir.buffer.target_event = 3 : i64} : memref<64xf32, 1>
      %o = memref.load %buf[%i] {test.id = "act_other_event", velkir.buffer.target_event = 4 : i64} : memref<64xf32, 1>
      %b = memref.load %buf[%i] {test.id = "act_plain"} : memref<64xf32, 1>
      %c = memref.alloca() {test.id = "act_storage", velkir.buffer.target_storage = 1 : i64} : memref<8xf32, 1>
      %d = memref.alloca() {test.id = "act_unmarked_storage"} : memref<8xf32, 1>
      %e = memref.alloca() {test.id = "act_late_storage", velkir.buffer.target_storage = 9 : i64} : memref<8xf32, 1>
      return
    }
  )");
  struct Case {
    const char *reference, *actual;
    bool equal;
  };
  // Event markers must agree in both directions: a marked load matches neither another number nor
  // an unmarked load. Storage markers are one-sided: a marked reference allocation needs its
  // marker on the other side, while an unmarked one also accepts a marked partner.
  Case cases[] = {
      {"ref_event", "act_event", true},
      {"ref_event", "act_other_event", false},
      {"ref_event", "act_plain", false},
      {"ref_plain", "act_event", false},
      {"ref_plain", "act_plain", true},
      {"ref_storage", "act_storage", true},
      {"ref_storage", "act_unmarked_storage", false},
      {"ref_unmarked_storage", "act_late_storage", true},
  };
  for (const Case &c : cases) {
    TargetComparisonBudget fresh(1u << 20);
    TargetValueMatcher matcher(fresh);
    EXPECT_EQ(matcher.areEquivalent(v(c.reference), v(c.actual), kResource),
              c.equal)
        << c.reference << " against " << c.actual;
  }
  // Attributes other than the markers take part in the comparison.
  Operation *plain = op("act_plain");
  // Set on one side alone, this attribute must make no difference: the filter drops it from the
  // dictionary, and the direct comparison has to skip it as well.
  plain->setAttr("velkir.buffer.sync_reasons", UnitAttr::get(&ctx));
  EXPECT_EQ(filterTargetAttributes(plain),
            filterTargetAttributes(op("ref_plain")));
  EXPECT_TRUE(haveSameTargetAttributes(plain, op("ref_plain")));
  // This attribute belongs to the load itself and has to count. It stays set on `act_plain`, so
  // the pairwise loop below also meets an operation with both an ignored and a counted attribute.
  plain->setAttr("nontemporal", BoolAttr::get(&ctx, true));
  EXPECT_NE(filterTargetAttributes(plain),
            filterTargetAttributes(op("ref_plain")));
  EXPECT_FALSE(haveSameTargetAttributes(plain, op("ref_plain")));
  // The comparison that builds no dictionary agrees with the dictionaries
  // on every pair, markers, inherent and discardable attributes alike.
  const char *names[] = {"ref_event",   "act_event",   "act_other_event",
                         "ref_plain",   "act_plain",   "ref_storage",
                         "act_storage", "act_unmarked_storage"};
  // Covers the 64 ordered pairs of eight operations, loads against allocations and each operation
  // against itself included. The filtered dictionaries supply the expected answer, so the two ways
  // of comparing cannot drift apart unnoticed.
  for (const char *first : names)
    for (const char *second : names)
      EXPECT_EQ(haveSameTargetAttributes(op(first), op(second)),
                filterTargetAttributes(op(first)) ==
                    filterTargetAttributes(op(second)))
          << first << " against " << second;
}

TEST_F(TargetComparisonTest, MatcherComparesWhileLoopsAndSelects) {
  parse(R"(
    func.func @ref(%n: index, %c: i1, %a: index, %b: index) {
      %c1 = arith.constant 1 : index
      %r = scf.while (%x = %a) : (index) -> index {
        %go = arith.cmpi slt, %x, %n : index
        scf.condition(%go) %x : index
      } do {
      ^bb0(%y: index):
        %next = arith.addi %y, %c1 {test.id = "ref_body"} : index
        scf.yield %next : index
      } attributes {test.id = "ref_while"}
      %s = arith.select %c, %a, %b {test.id = "ref_select"} : index
      return
    }
    func.func @act(%n: index, %c: i1, %a: index, %b: index) {
      %c1 = arith.constant 1 : index
      %r = scf.while (%x = %a) : (index) -> index {
        %go = arith.cmpi slt, %x, %n : index
        scf.condition(%go) %x : index
      } do {
      ^bb0(%y: index):
        %next = arith.addi %y, %c1 {test.id = "act_body"} : index
        scf.yield %next : index
      } attributes {test.id = "act_while"}
      %r2 = scf.while (%x = %a) : (index) -> index {
        %go = arith.cmpi sle, %x, %n : index
        scf.condition(%go) %x : index
      } do {
      ^bb0(%y: index):
        %next = arith.addi %y, %c1 : index
        scf.yield %next : index
      } attributes {test.id = "act_while_le"}
      %s = scf.if %c -> index {
        scf.yield %a : index
      } else {
        scf.yield %b : index
      } {test.id = "act_if"}
      %t = scf.if %c -> index {
        scf.yield %b : index
      } else {
        scf.yield %a : index
      } {test.id = "act_if_swapped"}
      return
    }
  )");
  TargetValueMatcher matcher(budget);
  EXPECT_TRUE(matcher.areEquivalent(v("ref_while"), v("act_while"), kValue));
  // The arguments of the two bodies are known to correspond once the loops are paired, which
  // leaves `y + 1` on both sides.
  EXPECT_TRUE(matcher.areEquivalent(v("ref_body"), v("act_body"), kValue));
  EXPECT_EQ(matcher.getPairedLoop(op("ref_while")), op("act_while"));
  // The first matcher has already paired `ref_while` with `act_while` and would refuse any other
  // partner. A new one makes the predicate, slt against sle, the ground for the refusal.
  TargetValueMatcher other(budget);
  EXPECT_FALSE(other.areEquivalent(v("ref_while"), v("act_while_le"), kValue));
  EXPECT_TRUE(matcher.areEquivalent(v("ref_select"), v("act_if"), kValue));
  // The same condition and the same two values, but with the branches exchanged: for a true `%c`
  // the select gives `%a` and the `scf.if` gives `%b`.
  EXPECT_FALSE(
      matcher.areEquivalent(v("ref_select"), v("act_if_swapped"), kValue));
}

TEST_F(TargetComparisonTest, FailedAtomMatchLeavesNoPairing) {
  parse(R"(
    func.func @ref(%n: index, %m: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %r = scf.for %i = %c0 to %n step %c1 iter_args(%x = %c0) -> index {
        %y = arith.addi %x, %c1 : index
        scf.yield %y : index
      } {test.id = "ref_loop"}
      %p = arith.cmpi slt, %r, %n {test.id = "ref_atom"} : index
      return
    }
    func.func @act(%n: index, %m: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %r = scf.for %i = %c0 to %m step %c1 iter_args(%x = %c0) -> index {
        %y = arith.addi %x, %c1 : index
        scf.yield %y : index
      } {test.id = "act_loop"}
      %p = arith.cmpi slt, %r, %n {test.id = "act_atom"} : index
      return
    }
  )");
  // The atoms compare each loop's result with `%n`, so answering them leads into the loops. One
  // loop runs to argument 0 and the other to argument 1, and that is where the match fails.
  TargetValueMatcher matcher(budget);
  // The loops differ in their bounds, so the atoms do; the attempt paired
  // the loops on the way and must take that back.
  EXPECT_FALSE(matcher.tryCompareDefinitions(v("ref_atom"), v("act_atom")));
  // A pairing left behind by a mere attempt would bar `ref_loop` from its real partner later,
  // since a loop has one partner at most. Both directions are checked.
  EXPECT_EQ(matcher.getPairedLoop(op("ref_loop")), nullptr);
  EXPECT_EQ(matcher.getPairedLoop(op("act_loop")), nullptr);
  // Not even Unequal may remain: the attempt has to leave the matcher as if the question had not
  // been asked.
  EXPECT_FALSE(
      matcher.lookupAnswer(v("ref_loop"), v("act_loop"), kValue).has_value());
  // A direct comparison keeps the pairing even when it fails.
  EXPECT_FALSE(matcher.areEquivalent(v("ref_loop"), v("act_loop"), kValue));
  // This is the difference between the two entry points: `tryCompareDefinitions` undoes a failed
  // attempt, while `areEquivalent` commits to the pair it was asked about.
  EXPECT_EQ(matcher.getPairedLoop(op("ref_loop")), op("act_loop"));
}

TEST_F(TargetComparisonTest, MatcherStopsAtItsBudget) {
  // A chain deeper than the nesting bound, in both copies.
  constexpr unsigned kLength = kMaxNestedComparisons + 10;
  std::string chain;
  for (std::string name : {"ref", "act"}) {
    chain += "func.func @" + name + "(%v0: index) {\n";
    // `%v0` is the argument, so the additions start at 1. Each takes the previous one as its first
    // operand, and comparing the last pair therefore nests one level deeper per addition, down to
    // `%v0`.
    for (unsigned i = 1; i <= kLength; ++i)
      chain += "  %v" + std::to_string(i) + " = arith.addi %v" +
               std::to_string(i - 1) + ", %v0 {test.id = \"" + name +
               std::to_string(i) + "\"} : index\n";
    chain += "  return\n}\n";
  }
  parse(chain);
  std::string last = std::to_string(kLength);
  {
    TargetComparisonBudget ample(1u << 20);
    TargetValueMatcher matcher(ample);
    EXPECT_FALSE(
        matcher.areEquivalent(v("ref" + last), v("act" + last), kValue));
    // Reaching the nesting bound is reported through the budget like running out of steps, so a
    // caller has a single flag to check.
    EXPECT_TRUE(ample.isExhausted());
  }
  {
    // Shallow enough, but past the step limit.
    TargetComparisonBudget small(20);
    // `ref2` rests on two additions and fits into 20 steps. `ref30` has 28 more below it, and even
    // with the first two settled each new pair costs at least a step, so the limit is passed on
    // the way.
    TargetValueMatcher matcher(small);
    EXPECT_TRUE(matcher.areEquivalent(v("ref2"), v("act2"), kValue));
    EXPECT_FALSE(small.isExhausted());
    EXPECT_FALSE(matcher.areEquivalent(v("ref30"), v("act30"), kValue));
    EXPECT_TRUE(small.isExhausted());
    // Once exhausted, nothing is equal any more, not even settled answers.
    EXPECT_FALSE(matcher.areEquivalent(v("ref2"), v("act2"), kValue));
    // Even a pair of arguments at the same position is refused now. A false from an exhausted
    // matcher therefore means that nothing was decided, not that the values differ.
    EXPECT_FALSE(
        matcher.areEquivalent(funcArg("ref", 0), funcArg("act", 0), kValue));
  }
  // The limit grows with the operations of both functions together. Two functions holding nothing
  // but a return would count 2 * 2 = 4 operations, a case where the lower bound can matter.
  TargetComparisonBudget forBoth = TargetComparisonBudget::forPrograms(
      module->lookupSymbol("ref"), module->lookupSymbol("act"));
  // Per function: itself, the additions and the return; never fewer than
  // the least budget.
  EXPECT_EQ(forBoth.getStepLimit(),
            std::max(kComparisonStepsPerOperation * 2 * (kLength + 2),
                     kMinComparisonSteps));
}

} // namespace
