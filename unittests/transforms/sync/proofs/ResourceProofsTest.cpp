//===- ResourceProofsTest.cpp - resource roots, relations, declarations ---===//
//
// Parses small functions, finds values by the `test.id` attribute of their
// defining operation and asks the resource queries directly.
//
//===----------------------------------------------------------------------===//

#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/crosscore/DisjointSelections.h"
#include "transforms/sync/proofs/BufferDeclarations.h"
#include "transforms/sync/proofs/ResourceAccessEquality.h"
#include "transforms/sync/proofs/ResourceRelations.h"
#include "transforms/sync/proofs/ResourceRoots.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "unittests/transforms/sync/SyncProofTestFixture.h"

#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

#include <optional>
#include <string>
#include <vector>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Runs the resource queries of the sync proofs on small functions and compares the answers with
// what the IR implies. A test parses its text first, then looks up values by `test.id` or by
// argument position, and hands them to a query together with the control facts assumed for either
// side. A relation proof that returns false has only failed to prove its claim, so several tests
// ask both the claim and its negation and expect at most one to succeed. State passes between
// queries through SyncProofContext: the declaration mode, the snapshot loops, the memo switches
// and the walk counter. Tests therefore take a fresh context unless carrying that state over is
// the point.
constexpr llvm::StringLiteral kResourceProofTypes = R"mlir(
!ub = !velkir.tensor<<ub, f32>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!layout = !velkir.layout<<(16, 32)>, <(32, 1)>>
)mlir";

class ResourceProofsTest : public SyncProofTestFixture {
protected:
  // Hands the aliases to the fixture, so the parsed texts can write `!ub` and `!layout` without
  // defining them.
  ResourceProofsTest() : SyncProofTestFixture(kResourceProofTypes) {}
};

//===----------------------------------------------------------------------===//
// Roots and selections
//===----------------------------------------------------------------------===//

TEST_F(ResourceProofsTest, BufferResourceRoots) {
  parse(R"mlir(
    func.func @f(%l: !layout, %t: !ub, %id: i64, %s: i64) {
      %d = velkir.make_buf %t, %id {velkir.buffer.declaration = 3 : i64, test.id = "declared"} : !ub
      %u = velkir.make_buf %t, %id {test.id = "undeclared"} : !ub
      %r = velkir.buffer_resource %t {test.id = "resource"} : !ub
      %m = velkir.sync_mutex_resource {test.id = "mutex"}
      %a = "velkir.onchip_alloc"(%l) {test.id = "alloc"} : (!layout) -> !ub
      %v = velkir.storage_cast %a {dtype = f32, test.id = "view"} : !ub -> !ub
      return
    }
  )mlir");
  // The mode matters for `declared`: its make_buf is a root in declaration mode and an ordinary
  // operation outside it. `undeclared` is the same operation without the attribute and is no root
  // even in the mode. A resource, a mutex and an allocation are roots with the mode off, while a
  // cast only views another Buffer.
  struct Case {
    const char *id;
    bool declarationMode;
    bool root;
  } cases[] = {
      {"declared", true, true},   {"declared", false, false},
      {"undeclared", true, false}, {"resource", false, true},
      {"mutex", false, true},     {"alloc", false, true},
      {"view", true, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isBufferResourceRoot(c.declarationMode, value(c.id)), c.root)
        << c.id << " in declaration mode " << c.declarationMode;
  // A null Value is a legal question and answers false, so callers need not test for it first.
  EXPECT_FALSE(isBufferResourceRoot(true, Value()));
}

// A match yields the selector first and then the choices in operand order. The selector is an
// integer that indexes the choices; a two-way `arith.select` on an i1 is not matched here and is
// followed by enumerateSelectedValues instead.
TEST_F(ResourceProofsTest, MatchSelection) {
  parse(R"mlir(
    func.func @f(%a: !ub, %b: !ub, %s: i64, %x: i64, %y: i64, %c: i1) {
      %t = velkir.tensor_select %s, %a, %b {test.id = "tensor"} : !ub
      %i = velkir.int_select %s, %x, %y {test.id = "int"} : i64
      %j = arith.select %c, %x, %y {test.id = "arith"} : i64
      return
    }
  )mlir");
  std::optional<ResourceSelection> tensor = matchSelection(value("tensor"));
  ASSERT_TRUE(tensor);
  EXPECT_EQ(tensor->first, argument(2));
  // The size is asserted rather than expected because the lines below index the list.
  ASSERT_EQ(tensor->second.size(), 2u);
  EXPECT_EQ(tensor->second[0], argument(0));
  EXPECT_EQ(tensor->second[1], argument(1));
  std::optional<ResourceSelection> integer = matchSelection(value("int"));
  ASSERT_TRUE(integer);
  EXPECT_EQ(integer->first, argument(2));
  ASSERT_EQ(integer->second.size(), 2u);
  // Arguments count from zero over the whole signature, so 4 is `%y`, the second choice.
  EXPECT_EQ(integer->second[1], argument(4));
  EXPECT_FALSE(matchSelection(value("arith")));
  // A block argument has no defining operation and so is no selection.
  EXPECT_FALSE(matchSelection(argument(0)));
}

//===----------------------------------------------------------------------===//
// Relations
//===----------------------------------------------------------------------===//

TEST_F(ResourceProofsTest, EnumerateSelectedValues) {
  parse(R"mlir(
    func.func @f(%a: i64, %b: i64, %c: i1) {
      %s = arith.select %c, %a, %b {test.id = "select"} : i64
      %i = scf.if %c -> i64 {
        scf.yield %a : i64
      } else {
        scf.yield %b : i64
      } {test.id = "if"}
      return
    }
  )mlir");
  SyncProofContext context;
  Value c = argument(2);
  // `%c` is assumed false, which rules out the path to `%a` and leaves `%b`, argument 1, as the
  // one value of the select.
  ControlFacts facts{ControlFact{c, false}};
  SmallVector<SelectionPath, 1> decided =
      enumerateSelectedValues(context, value("select"), facts);
  ASSERT_EQ(decided.size(), 1u);
  EXPECT_EQ(decided[0].value, argument(1));
  // The path starts from the caller's facts and adds the condition it took, even when that repeats
  // a fact already given: one fact passed in plus one for the choice makes two.
  ASSERT_EQ(decided[0].facts.size(), 2u);
  EXPECT_EQ(decided[0].facts.back(), (ControlFact{c, false}));

  // With no facts both branches of the scf.if stay open. The true branch comes first, and each
  // path ends with the value of `%c` that leads to it, so a caller can go on under that
  // assumption.
  SmallVector<SelectionPath, 1> open =
      enumerateSelectedValues(context, value("if"), {});
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].value, argument(0));
  EXPECT_EQ(open[0].facts.back(), (ControlFact{c, true}));
  EXPECT_EQ(open[1].value, argument(1));
  EXPECT_EQ(open[1].facts.back(), (ControlFact{c, false}));
  // A value that is not a choice gives an empty list, not a single path to itself; callers have to
  // handle that case separately.
  EXPECT_TRUE(enumerateSelectedValues(context, argument(0), {}).empty());
}

// The two Buffers differ in both Tensor and identifier and share only declaration number 4. In
// declaration mode that number alone makes them one resource.
TEST_F(ResourceProofsTest, DeclaredBuffersCanonicalize) {
  parse(R"mlir(
    func.func @f(%t: !ub, %u: !ub, %i: i64, %j: i64) {
      %a = velkir.make_buf %t, %i {velkir.buffer.declaration = 4 : i64, test.id = "a"} : !ub
      %b = velkir.make_buf %u, %j {velkir.buffer.declaration = 4 : i64, test.id = "b"} : !ub
      return
    }
  )mlir");
  SyncProofContext context;
  EXPECT_TRUE(context.proveSameResource(value("a"), value("b")));
  // The proof above switched the mode on in the context; nothing in this test sets it. The two
  // queries below run in the mode because of that, so their order matters.
  EXPECT_TRUE(context.declarationMode);
  // Equal declarations share one representative, here the make_buf that comes first, so `b`
  // resolves to `a` and comparing roots is enough.
  EXPECT_EQ(resolveResourceRoot(context, value("b"), {}), value("a"));
  // Asks whether the two are different. They have the same root, so this must fail.
  EXPECT_FALSE(proveResourceRelation(context, value("a"), value("b"), {}, {},
                                     /*negate=*/true, /*sharedFacts=*/true,
                                     0));
}

TEST_F(ResourceProofsTest, IdentifiersOutsideDeclarationMode) {
  parse(R"mlir(
    func.func @f(%t: !ub, %u: !ub, %id: i64, %r0: i64, %r1: i64, %c: i1) {
      %a = velkir.make_buf %t, %id {test.id = "a"} : !ub
      %b = velkir.make_buf %u, %id {test.id = "b"} : !ub
      %s = arith.select %c, %r0, %r1 {test.id = "select"} : i64
      return
    }
  )mlir");
  SyncProofContext context;
  // Declaration mode is off in this context, and the Buffers come from different Tensors. The
  // common identifier `%id` is what makes them the same resource.
  EXPECT_TRUE(proveResourceRelation(context, value("a"), value("b"), {}, {},
                                    false, false, 0));
  Value c = argument(5);
  Value select = value("select");
  ControlFacts whenTrue{ControlFact{c, true}};
  // With `%c` true on both sides the select yields `%r0`, which is argument 3, the value it is
  // compared with.
  EXPECT_TRUE(proveResourceRelation(context, select, argument(3), whenTrue,
                                    whenTrue, false, true, 0));
  // Without the fact the select may also yield `%r1`, so sameness is not proved. One open path is
  // enough to refuse.
  EXPECT_FALSE(
      proveResourceRelation(context, select, argument(3), {}, {}, false,
                            true, 0));
  // Under the opposite fact the two are different roots, but both are
  // identities the caller passes in: they may be equal.
  ControlFacts whenFalse{ControlFact{c, false}};
  EXPECT_FALSE(proveResourceRelation(context, select, argument(3), whenFalse,
                                     whenFalse, true, true, 0));
}

// `%s` is unknown, so neither ring resolves to one Buffer. Both still pick the same position from
// the same list for any value of `%s`, which proves them equal and must leave the opposite claim
// unproved.
TEST_F(ResourceProofsTest, SelectionsWithOneSelector) {
  parse(R"mlir(
    func.func @f(%b0: !ub, %b1: !ub, %s: i64) {
      %x = velkir.tensor_select %s, %b0, %b1 {test.id = "x"} : !ub
      %y = velkir.tensor_select %s, %b0, %b1 {test.id = "y"} : !ub
      return
    }
  )mlir");
  SyncProofContext context;
  EXPECT_TRUE(proveResourceRelation(context, value("x"), value("y"), {}, {},
                                    false, /*sharedFacts=*/true, 0));
  EXPECT_FALSE(proveResourceRelation(context, value("x"), value("y"), {}, {},
                                     true, true, 0));
}

// The rings are one step apart modulo 2, so they pick different entries. For `%base` = 7 the
// phases are 7 mod 2 = 1 and 8 mod 2 = 0, giving `%b1` and `%b0`. The remainder by 100 keeps
// `%base` within 0 to 99, so `%next` is at most 100 and the addition cannot wrap. The proof also
// relies on the two Tensor arguments counting as distinct resources, unlike the integer identities
// in IdentifiersOutsideDeclarationMode.
TEST_F(ResourceProofsTest, RingsAtDistinctPhases) {
  parse(R"mlir(
    func.func @f(%b0: !ub, %b1: !ub, %k: i64) {
      %c1 = arith.constant 1 : i64
      %c2 = arith.constant 2 : i64
      %c100 = arith.constant 100 : i64
      %base = arith.remui %k, %c100 : i64
      %p = arith.remui %base, %c2 : i64
      %next = arith.addi %base, %c1 : i64
      %q = arith.remui %next, %c2 : i64
      %x = velkir.tensor_select %p, %b0, %b1 {test.id = "x"} : !ub
      %y = velkir.tensor_select %q, %b0, %b1 {test.id = "y"} : !ub
      return
    }
  )mlir");
  SyncProofContext context;
  EXPECT_TRUE(proveResourceRelation(context, value("x"), value("y"), {}, {},
                                    /*negate=*/true, /*sharedFacts=*/true, 0));
  // The opposite claim on the same rings must not be proved as well.
  EXPECT_FALSE(proveResourceRelation(context, value("x"), value("y"), {}, {},
                                     false, true, 0));
}

// Each iteration wraps the carried Buffer in a make_buf without a declaration, which is no root in
// declaration mode and is looked through. The loop therefore yields what it received, and its
// result is `%b` whether it runs zero times or many.
TEST_F(ResourceProofsTest, CarriedUnchangedResolvesToInitialValue) {
  parse(R"mlir(
    func.func @f(%t: !ub, %id: i64, %n: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %b = velkir.make_buf %t, %id {velkir.buffer.declaration = 2 : i64, test.id = "b"} : !ub
      %r = scf.for %k = %c0 to %n step %c1 iter_args(%x = %b) -> (!ub) {
        %v = velkir.make_buf %x, %id : !ub
        scf.yield %v : !ub
      } {test.id = "loop"}
      return
    }
  )mlir");
  SyncProofContext context;
  // Set by hand because resolveResourceRoot is asked first, before the proveSameResource call that
  // would turn the mode on.
  context.declarationMode = true;
  EXPECT_EQ(resolveResourceRoot(context, value("loop"), {}), value("b"));
  EXPECT_TRUE(context.proveSameResource(value("loop"), value("b")));
}

/// A function with `depth` nested rings, each choosing its inner ring by the
/// constant selector 0.
std::string ringChain(unsigned depth) {
  // For depth 2 the text holds `%r1`, choosing from `%a` and `%x`, and `%r2`, choosing from `%r1`
  // and `%x`. Selector 0 takes the first entry at each level, so the outermost ring is `%a` at any
  // depth, and `%x` only fills the second place.
  std::string text = "func.func @f(%a: !ub, %x: !ub) {\n"
                     "  %zero = arith.constant 0 : i64\n";
  std::string previous = "%a";
  for (unsigned i = 1; i <= depth; ++i) {
    std::string name = "%r" + std::to_string(i);
    // Only the last ring carries the id `top`, so the depth must be at least 1 for the lookup to
    // find it.
    text += "  " + name + " = velkir.tensor_select %zero, " + previous +
            ", %x" + (i == depth ? " {test.id = \"top\"}" : "") +
            " : !ub\n";
    previous = name;
  }
  return text + "  return\n}\n";
}

TEST_F(ResourceProofsTest, RelationDepthBound) {
  // The innermost ring is reached at the depth of the nesting.
  for (auto [depth, proved] : {std::pair<unsigned, bool>{40, true},
                               std::pair<unsigned, bool>{48, true},
                               std::pair<unsigned, bool>{49, false}}) {
    // All three functions have the same true answer, `top` is `%a`. At 49 rings the proof gives up
    // at its depth bound and reports false, which pins the bound exactly: 48 levels pass and the
    // next does not. Changing the limit in either direction past these values fails a row.
    parse(ringChain(depth));
    SyncProofContext context;
    Value top = value("top");
    EXPECT_EQ(proveResourceRelation(context, top, argument(0), {}, {}, false,
                                    true, 0),
              proved)
        << depth << " nested rings";
  }
}

TEST_F(ResourceProofsTest, NestedSelectChainReturns) {
  // Forty nested choices, each on its own condition: every path is tried
  // twice, so the proof must remember the answers of shared sub-questions.
  std::string text = "func.func @f(%a: i64, %other: i64";
  // Each condition is a separate function argument, so no choice decides another and the chain
  // cannot be simplified by its conditions.
  for (unsigned i = 1; i <= 40; ++i)
    text += ", %c" + std::to_string(i) + ": i1";
  text += ") {\n";
  std::string previous = "%a";
  for (unsigned i = 1; i <= 40; ++i) {
    std::string name = "%s" + std::to_string(i);
    text += "  " + name + " = arith.select %c" + std::to_string(i) + ", " +
            previous + ", %other : i64\n";
    previous = name;
  }
  // The addition exists only to carry the `test.id`; its first operand is the end of the chain,
  // which line by line would otherwise need a name of its own. The lookup below takes operand 0
  // for that reason.
  text += "  %top = arith.addi " + previous +
          ", %a {test.id = \"top\"} : i64\n  return\n}\n";
  parse(text);
  Value top = value("top").getDefiningOp()->getOperand(0);
  SyncProofContext context;
  // The chain equals `%a` only when all forty conditions hold; otherwise it is `%other`. Neither
  // sameness nor difference can be proved, so both questions have to run through to a refusal,
  // which is the costly case.
  EXPECT_FALSE(proveResourceRelation(context, top, argument(0), {}, {},
                                     false, true, 0));
  EXPECT_FALSE(proveResourceRelation(context, top, argument(0), {}, {}, true,
                                     false, 0));
}

/// A function choosing among `slots` resources by a chain of selections on
/// `%i mod slots`, as the lowering chooses a double buffer's counter: `s<k>`
/// is `r<k>` when the residue is k and `s<k-1>` otherwise (`s0` is `r0`);
/// `e<k>` is the test of residue k.
std::string slotChain(unsigned slots) {
  // With three slots the text computes `%p` = `%i` mod 3, then `s1` = `e1` ? `r1` : `r0` and `s2`
  // = `e2` ? `r2` : `s1`. For `%i` = 7 the residue is 1, `e2` fails, `e1` holds and `s2` is `r1`.
  // The unsigned remainder stays within 0 to slots - 1, so failing every test means residue 0.
  auto n = [](unsigned k) { return std::to_string(k); };
  std::string text = "func.func @f(%i: index";
  for (unsigned k = 0; k < slots; ++k)
    text += ", %t" + n(k) + ": !ub";
  text += ") {\n  %n = arith.constant " + n(slots) +
          " : index\n  %p = arith.remui %i, %n : index\n";
  for (unsigned k = 0; k < slots; ++k)
    text += "  %r" + n(k) + " = velkir.buffer_resource %t" + n(k) +
            " {test.id = \"r" + n(k) + "\"} : !ub\n";
  for (unsigned k = 1; k < slots; ++k) {
    // No `%s0` is emitted, so the first selection falls back to `%r0` directly.
    std::string below = k == 1 ? "%r0" : "%s" + n(k - 1);
    text += "  %c" + n(k) + " = arith.constant " + n(k) + " : index\n";
    text += "  %e" + n(k) + " = arith.cmpi eq, %p, %c" + n(k) +
            " {test.id = \"e" + n(k) + "\"} : index\n";
    text += "  %s" + n(k) + " = arith.select %e" + n(k) + ", %r" + n(k) +
            ", " + below + " {test.id = \"s" + n(k) + "\"} : i64\n";
  }
  return text + "  return\n}\n";
}

TEST_F(ResourceProofsTest, SlotChainRelationsUnderFacts) {
  // The facts of either side decide the chain's tests; the facts of a
  // resource compared as it is decide nothing. Every row is asked on a fresh
  // state, then all in turn on one state that remembers its decisions and
  // keys, where a key found on other facts must not answer: `u` is `r0` on
  // either side once e2 and e1 fail, and not known to be `r0` before.
  std::string text = slotChain(4);
  // `u` needs `%e3` and `%s2`, which are defined by the end of the chain, and has to stand before
  // the terminator; searching for the last return gives that place.
  text.insert(text.rfind("  return"),
              "  %u = arith.select %e3, %r0, %s2 {test.id = \"u\"} : i64\n");
  parse(text);
  // The trailing underscore is needed because `not` is a reserved word in C++. Facts name the
  // tests by value, so these helpers work only after the parse.
  auto not_ = [&](const char *test) { return ControlFact{value(test), false}; };
  auto is = [&](const char *test) { return ControlFact{value(test), true}; };
  // A row holds when every path left open by the facts agrees. With `e3` and `e2` false, `s3` may
  // be `r1` or `r0`: it is proved never `r2`, but neither the same as `r0` nor different from
  // `r1`. With `e2` and `e1` false, `u` is `r0` through either arm, so `e3` need not be decided.
  struct Case {
    const char *a, *b;
    ControlFacts factsA, factsB;
    bool negate, proved;
  } cases[] = {
      {"s3", "r0", {}, {}, false, false},
      {"s3", "r0", {}, {}, true, false},
      {"s3", "r0", {not_("e3"), not_("e2"), not_("e1")}, {}, false, true},
      {"s3", "r0", {not_("e3"), not_("e2")}, {}, false, false},
      {"s3", "r2", {not_("e3"), not_("e2")}, {}, true, true},
      {"s3", "r1", {not_("e3"), not_("e2")}, {}, true, false},
      {"s3", "r1", {not_("e3"), is("e1")}, {}, true, false},
      {"s3", "r1", {not_("e3"), not_("e2"), is("e1")}, {}, false, true},
      {"r1", "s3", {}, {not_("e3"), not_("e2")}, false, false},
      {"r1", "s3", {}, {not_("e3"), not_("e2"), is("e1")}, false, true},
      {"r1", "s3", {}, {not_("e3"), not_("e2"), not_("e1")}, true, true},
      {"r1", "s2", {is("e3")}, {not_("e2"), not_("e1")}, true, true},
      {"r0", "r1", {is("e3")}, {not_("e2")}, true, true},
      {"r0", "r0", {is("e3")}, {not_("e2")}, false, true},
      {"u", "r0", {not_("e2"), not_("e1")}, {}, false, true},
      {"u", "r0", {}, {}, false, false},
  };
  // This one context serves all rows of the second round. The row that proves `u` under facts
  // comes before the row that asks about `u` with none, so an answer kept without regard to its
  // facts would show up there.
  SyncProofContext remembering;
  remembering.decisionMemoEnabled = true;
  for (int round = 0; round < 2; ++round) {
    for (const Case &test : cases) {
      SyncProofContext fresh;
      SyncProofContext &context = round == 0 ? fresh : remembering;
      // The facts of the two sides are kept apart, so a fact given for one side says nothing about
      // the other.
      EXPECT_EQ(proveResourceRelation(context, value(test.a), value(test.b),
                                      test.factsA, test.factsB, test.negate,
                                      /*sharedFacts=*/false, 0),
                test.proved)
          << test.a << (test.negate ? " never " : " same as ") << test.b
          << " with " << test.factsA.size() << " and " << test.factsB.size()
          << " facts, round " << round;
    }
  }
}

TEST_F(ResourceProofsTest, SlotChainQuestionsGrowWithTheChain) {
  // The cross-core verification asks, for each slot of a chain of S
  // selections, whether the chain may be that slot's resource. Each question
  // follows the chain down to its slot with one more fact per step, and the
  // questions share the keys of the chain's tails: the walks to resource
  // roots grow with S squared, not with the paths to each step (a side
  // compared as it is keeps no facts) or with S cubed (a tail's key is
  // found once).
  uint64_t walks[2];
  // The sizes differ by a factor of two, so the ratio of the two counts shows the power at which
  // the work grows.
  const unsigned sizes[2] = {8, 16};
  for (auto [index, slots] : llvm::enumerate(sizes)) {
    parse(slotChain(slots));
    // A new context for each size starts with empty memos and its own walk counter. Within one
    // size it is shared by all the slots, because the reuse between those questions is what is
    // being measured.
    SyncProofContext context;
    context.decisionMemoEnabled = true;
    Value top = value("s" + std::to_string(slots - 1));
    for (unsigned slot = 0; slot < slots; ++slot) {
      Value resource = value("r" + std::to_string(slot));
      // The top of the chain may be any slot's resource. It is therefore neither proved different
      // from a given one nor proved the same, and both questions must fail while their work is
      // counted.
      EXPECT_FALSE(proveResourceRelation(context, top, resource, {}, {},
                                         /*negate=*/true, false, 0));
      EXPECT_FALSE(proveResourceRelation(context, top, resource, {}, {},
                                         /*negate=*/false, false, 0));
    }
    walks[index] = context.resourceRootWalks;
  }
  // Four times per doubling is S squared; S cubed would be eight.
  EXPECT_LE(walks[1], walks[0] * 9 / 2) << walks[0] << " -> " << walks[1];
}

TEST_F(ResourceProofsTest, RememberedAccessRelationsKeepTheirQuestion) {
  // With the decision memo, an access relation asked without iteration
  // facts and snapshot loops is answered once per question. Rows that differ
  // only in the facts, in `negate` or in `sharedFacts` answer differently;
  // each is asked on a fresh state, then all twice on one remembering state,
  // where the second round must not walk to a resource root again.
  parse(slotChain(4));
  auto not_ = [&](const char *test) { return ControlFact{value(test), false}; };
  auto is = [&](const char *test) { return ControlFact{value(test), true}; };
  struct Case {
    const char *a, *b;
    ControlFacts facts;
    bool shared, negate, proved;
  } cases[] = {
      {"r1", "s3", {}, false, false, false},
      {"r1", "s3", {not_("e3"), not_("e2"), is("e1")}, false, false, true},
      {"r1", "s3", {not_("e3"), not_("e2")}, false, false, false},
      {"r1", "s3", {not_("e3"), not_("e2"), not_("e1")}, false, true, true},
      {"r1", "s3", {not_("e3"), not_("e2"), not_("e1")}, false, false, false},
      // The facts hold for the earlier side only when they are shared.
      {"s3", "r1", {not_("e3"), not_("e2"), is("e1")}, true, false, true},
      {"s3", "r1", {not_("e3"), not_("e2"), is("e1")}, false, false, false},
  };
  SyncProofContext remembering;
  remembering.decisionMemoEnabled = true;
  IterationFacts none;
  uint64_t walksAfterFirstRound = 0;
  for (int round = 0; round < 3; ++round) {
    if (round == 2)
      walksAfterFirstRound = remembering.resourceRootWalks;
    for (const Case &test : cases) {
      SyncProofContext fresh;
      SyncProofContext &context = round == 0 ? fresh : remembering;
      EXPECT_EQ(proveResourceAccessRelation(context, value(test.a),
                                            value(test.b), test.facts,
                                            test.shared, none, {},
                                            test.negate),
                test.proved)
          << test.a << (test.negate ? " never " : " same as ") << test.b
          << " with " << test.facts.size() << " facts, shared " << test.shared
          << ", round " << round;
    }
  }
  EXPECT_GT(walksAfterFirstRound, 0u);
  EXPECT_EQ(remembering.resourceRootWalks, walksAfterFirstRound);
}

TEST_F(ResourceProofsTest, RememberedRingsKeepTheirIterationFacts) {
  // A ring whose selector is the loop's induction variable picks its slot
  // only under an iteration fact. On a remembering state the questions on
  // no iteration facts come first; the rows after them must still see their
  // facts, both in the whole answers and in the slot each picks.
  parse(R"mlir(
    func.func @f(%b0: !ub, %b1: !ub, %n: i64) {
      %c0 = arith.constant 0 : i64
      %c1 = arith.constant 1 : i64
      scf.for %i = %c0 to %n step %c1 : i64 {
        %x = velkir.tensor_select %i, %b0, %b1 {test.id = "x"} : !ub
        %y = velkir.tensor_select %i, %b0, %b1 {test.id = "y"} : !ub
      } {test.id = "loop"}
      return
    }
  )mlir");
  Operation *loop = op("loop");
  IterationFacts none, first, second;
  first[loop] = 0;
  second[loop] = 1;
  struct Case {
    Value a, b;
    const IterationFacts &iterations;
    bool negate, proved;
  } cases[] = {
      {value("x"), argument(0), none, false, false},
      {value("y"), argument(1), none, false, false},
      {value("x"), argument(0), first, false, true},
      {value("x"), argument(0), second, false, false},
      {value("x"), argument(1), second, false, true},
      {value("y"), argument(0), second, true, true},
      {value("y"), argument(0), first, true, false},
  };
  SyncProofContext remembering;
  remembering.decisionMemoEnabled = true;
  for (int round = 0; round < 3; ++round) {
    for (auto [index, test] : llvm::enumerate(cases)) {
      SyncProofContext fresh;
      SyncProofContext &context = round == 0 ? fresh : remembering;
      EXPECT_EQ(proveResourceAccessRelation(context, test.a, test.b, {},
                                            /*sharedFacts=*/false,
                                            test.iterations, {}, test.negate),
                test.proved)
          << "row " << index << ", round " << round;
      // The nested relation alone, which the whole-answer memo does not
      // keep.
      if (round == 0)
        continue;
      EXPECT_EQ(proveResourceRelation(context, test.a, test.b, {}, {},
                                      test.negate, false, 0),
                test.proved)
          << "row " << index << " without the whole-answer memo, round "
          << round;
    }
  }
}

TEST_F(ResourceProofsTest, NestedRelationsSharedAcrossQuestions) {
  // Each top-level question below reaches its rings through two-way
  // choices (`zz` through two), so the rings are compared in nested
  // questions. A remembering state keeps the nested answers that read
  // neither the iteration facts nor the snapshot loops for every later
  // question; the rows come in pairs whose nested questions are the same,
  // first in the context where they are proved, then in one where they are
  // not. The rings `x` and `y` turn in step, so they are apart only with
  // `x` seen one iteration back (their phases); the ring of the induction
  // variable (`w`) picks its slot under an iteration fact (its index). The
  // last pair reads neither.
  parse(R"mlir(
    func.func @f(%b0: !ub, %b1: !ub, %c: i1, %d: i1, %n: i64) {
      %c0 = arith.constant 0 : i64
      %c1 = arith.constant 1 : i64
      %c2 = arith.constant 2 : i64
      %t = arith.select %c, %b0, %b1 {test.id = "t"} : !ub
      %u = arith.select %d, %b0, %b1 {test.id = "u"} : !ub
      %last:2 = scf.for %i = %c0 to %n step %c1
          iter_args(%r = %c0, %s = %c0) -> (i64, i64) : i64 {
        %x = velkir.tensor_select %r, %b0, %b1 : !ub
        %y = velkir.tensor_select %s, %b0, %b1 {test.id = "y"} : !ub
        %z = arith.select %c, %x, %x : !ub
        %zz = arith.select %d, %z, %z {test.id = "zz"} : !ub
        %w = velkir.tensor_select %i, %b0, %b1 : !ub
        %v = arith.select %c, %w, %w {test.id = "v"} : !ub
        %r1 = arith.addi %r, %c1 : i64
        %rn = arith.remui %r1, %c2 : i64
        %s1 = arith.addi %s, %c1 : i64
        %sn = arith.remui %s1, %c2 : i64
        scf.yield %rn, %sn : i64, i64
      } {test.id = "loop"}
      return
    }
  )mlir");
  Operation *loop = op("loop");
  IterationFacts none, first;
  first[loop] = 0;
  llvm::SmallVector<Operation *, 1> back = {loop};
  struct Case {
    Value a, b;
    const IterationFacts &iterations;
    llvm::ArrayRef<Operation *> snapshot;
    bool negate, proved;
  } cases[] = {
      {value("zz"), value("y"), none, back, true, true},
      {value("zz"), value("y"), none, {}, true, false},
      {value("v"), argument(0), first, {}, false, true},
      {value("v"), argument(0), none, {}, false, false},
      {value("t"), value("u"), none, back, false, false},
      {value("t"), value("u"), none, {}, false, false},
  };
  SyncProofContext remembering;
  remembering.decisionMemoEnabled = true;
  for (auto [index, test] : llvm::enumerate(cases)) {
    SyncProofContext fresh;
    fresh.decisionMemoEnabled = true;
    uint64_t walksBefore = remembering.resourceRootWalks;
    size_t keptBefore = remembering.contextFreeRelations.size();
    for (SyncProofContext *context : {&fresh, &remembering})
      EXPECT_EQ(proveResourceAccessRelation(*context, test.a, test.b, {},
                                            /*sharedFacts=*/false,
                                            test.iterations, test.snapshot,
                                            test.negate),
                test.proved)
          << "row " << index << (context == &fresh ? ", fresh" : "");
    // The last two rows' nested questions read neither: the first row keeps
    // them, the second finds them all and walks less than a fresh state.
    if (index + 2 == std::size(cases))
      EXPECT_GT(remembering.contextFreeRelations.size(), keptBefore);
    if (index + 1 == std::size(cases)) {
      EXPECT_EQ(remembering.contextFreeRelations.size(), keptBefore);
      EXPECT_LT(remembering.resourceRootWalks - walksBefore,
                fresh.resourceRootWalks);
    }
  }
}

TEST(WordSequenceMemoTest, KeepsEachSequence) {
  // Keys are built in one scratch buffer that is overwritten after every
  // insertion, as the provers do; sequences that are prefixes of one another
  // or differ in their last word only are different questions.
  WordSequenceMemo<unsigned> memo;
  std::vector<std::vector<uintptr_t>> keys;
  for (uintptr_t length = 1; length <= 6; ++length)
    for (uintptr_t last = 0; last < 40; ++last) {
      std::vector<uintptr_t> key(length, 7);
      key.back() = last;
      keys.push_back(key);
    }
  llvm::SmallVector<uintptr_t, 8> scratch;
  for (auto [index, key] : llvm::enumerate(keys)) {
    scratch.assign(key.begin(), key.end());
    ASSERT_EQ(memo.lookup(scratch), nullptr) << "key " << index;
    memo.insert(scratch, index);
    std::fill(scratch.begin(), scratch.end(), ~uintptr_t(0));
  }
  // A key inserted again keeps its first answer.
  memo.insert(keys.front(), 12345u);
  EXPECT_EQ(memo.size(), keys.size());
  for (auto [index, key] : llvm::enumerate(keys)) {
    const unsigned *found = memo.lookup(key);
    ASSERT_NE(found, nullptr) << "key " << index;
    EXPECT_EQ(*found, index) << "key " << index;
  }
  memo.clear();
  EXPECT_TRUE(memo.empty());
  EXPECT_EQ(memo.lookup(keys.front()), nullptr);
  memo.insert(keys.back(), 3u);
  ASSERT_NE(memo.lookup(keys.back()), nullptr);
  EXPECT_EQ(*memo.lookup(keys.back()), 3u);
}

TEST_F(ResourceProofsTest, DisjointSelections) {
  parse(R"mlir(
    func.func @f(%t0: !ub, %t1: !ub, %c: i1) {
      %r0 = velkir.buffer_resource %t0 : !ub
      %r1 = velkir.buffer_resource %t1 : !ub
      %b0 = velkir.make_buf %t0, %r0 {velkir.buffer.logical, test.id = "b0"} : !ub
      %b1 = velkir.make_buf %t1, %r1 {velkir.buffer.logical, test.id = "b1"} : !ub
      %s = arith.select %c, %b0, %b1 {test.id = "s"} : !ub
      return
    }
  )mlir");
  Value c = argument(2);
  // `s` is `b0` when `%c` holds and `b1` otherwise, so it is disjoint from `b1` only under the
  // fact. The last row gives that fact without sharing it between the sides, and the proof is
  // refused. Two fixed Buffers need no facts, so `b1` and `b0` are disjoint even when unshared,
  // and a Buffer is not disjoint from itself.
  struct Case {
    const char *a, *b;
    bool withFact, shared, proved;
  } cases[] = {
      {"b0", "b0", false, true, false}, {"b0", "b1", false, true, true},
      {"b1", "b0", false, false, true}, {"s", "b1", false, true, false},
      {"s", "b1", true, true, true},    {"s", "b1", true, false, false},
  };
  for (const Case &test : cases) {
    SyncProofContext context;
    ControlFacts facts;
    if (test.withFact)
      facts.push_back({c, true});
    ProofResult result = proveDisjointResourceSelections(
        context, value(test.a), value(test.b), facts, test.shared,
        IterationFacts(), {});
    EXPECT_EQ(result.proved, test.proved)
        << test.a << ", " << test.b << ", fact " << test.withFact
        << ", shared " << test.shared;
    // The reason is compared as a whole for both outcomes, so rewording either message in the
    // proof means changing it here too.
    EXPECT_EQ(result.reason,
              test.proved
                  ? "disjoint resource expressions under control and "
                    "bounded modular facts"
                  : "resource selections may overlap or their snapshot "
                    "relation is unknown");
  }
}

//===----------------------------------------------------------------------===//
// Declarations and resource queries
//===----------------------------------------------------------------------===//

TEST_F(ResourceProofsTest, CollectBufferDeclarations) {
  parse(R"mlir(
    func.func private @opaque() -> !ub
    func.func @f(%t: !ub, %u: !ub, %id: i64, %s: i64) {
      %a = velkir.make_buf %t, %id {velkir.buffer.declaration = 3 : i64, test.id = "a"} : !ub
      %b = velkir.make_buf %u, %id {velkir.buffer.declaration = 3 : i64, test.id = "b"} : !ub
      %c = velkir.make_buf %u, %id {velkir.buffer.declaration = 5 : i64, test.id = "c"} : !ub
      %ra = velkir.buffer_resource %t {test.id = "ra"} : !ub
      %rb = velkir.buffer_resource %u {test.id = "rb"} : !ub
      %d3 = velkir.make_buf %t, %ra {velkir.buffer.declaration = 3 : i64, test.id = "d3"} : !ub
      %d5 = velkir.make_buf %t, %rb {velkir.buffer.declaration = 5 : i64, test.id = "d5"} : !ub
      %d7 = velkir.make_buf %u, %rb {velkir.buffer.declaration = 7 : i64, test.id = "d7"} : !ub
      %o = func.call @opaque() {test.id = "o"} : () -> !ub
      %mixed = velkir.tensor_select %s, %t, %o {test.id = "mixed"} : !ub
      return
    }
  )mlir");
  SmallVector<Value, 4> out;
  // The identifier is a function argument: its own root.
  EXPECT_TRUE(collectBufferDeclarations(value("b"), out));
  // The answer is the identifier `%id`, although `b` carries declaration 3: an identifier that can
  // be traced wins over the declaration number.
  EXPECT_EQ(out, (SmallVector<Value, 4>{argument(2)}));

  // The search appends to the list it is given, so it is emptied between questions to keep earlier
  // answers out.
  out.clear();
  EXPECT_TRUE(collectBufferDeclarations(value("d3"), out));
  // The identifier here comes from a buffer_resource, which is itself the root that gets reported.
  EXPECT_EQ(out, (SmallVector<Value, 4>{value("ra")}));

  out.clear();
  // One choice is a known Tensor and the other the result of a call to a function without a body.
  // A single untraceable choice fails the whole search, since a partial list would pass for a
  // complete one.
  EXPECT_FALSE(collectBufferDeclarations(value("mixed"), out));
  out.clear();
  EXPECT_FALSE(collectBufferDeclarations(value("o"), out));
}

TEST_F(ResourceProofsTest, DeclarationCacheAnswersAsTheSearch) {
  parse(R"mlir(
    func.func private @opaque() -> !ub
    func.func @f(%t: !ub, %u: !ub, %id: i64, %s: i64) {
      %ra = velkir.buffer_resource %t {test.id = "ra"} : !ub
      %rb = velkir.buffer_resource %u {test.id = "rb"} : !ub
      %d3 = velkir.make_buf %t, %ra {velkir.buffer.declaration = 3 : i64, test.id = "d3"} : !ub
      %d5 = velkir.make_buf %t, %rb {velkir.buffer.declaration = 5 : i64, test.id = "d5"} : !ub
      %both = velkir.tensor_select %s, %d3, %d5 {test.id = "both"} : !ub
      %o = func.call @opaque() {test.id = "o"} : () -> !ub
      %mixed = velkir.tensor_select %s, %d3, %o {test.id = "mixed"} : !ub
      return
    }
  )mlir");
  // Each value asked twice, the second answer from memory; a failed search
  // keeps what it found; a list that already holds declarations only gains
  // the new ones.
  struct Case {
    const char *id;
    // Names a value placed in both lists before the search. `both` with `ra` present should gain
    // only `rb`, for instance.
    std::optional<const char *> prefilled;
  };
  const Case cases[] = {{"both", std::nullopt}, {"mixed", std::nullopt},
                        {"o", std::nullopt},    {"d3", std::nullopt},
                        {"both", "ra"},         {"mixed", "rb"}};
  // One cache lives through both rounds. Already in the first round `both` comes back with a
  // prefilled list after being asked with an empty one, so what is remembered must not depend on
  // the list of the caller who asked first.
  BufferDeclarationCache cache;
  for (int round = 0; round < 2; ++round)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.id) + (round ? " (remembered)" : ""));
      SmallVector<Value, 4> expected, answered;
      if (c.prefilled) {
        expected.push_back(value(*c.prefilled));
        answered.push_back(value(*c.prefilled));
      }
      // The uncached search is the reference: the cache must agree on success, on the contents and
      // on their order, including what a failed search leaves behind.
      bool found = collectBufferDeclarations(value(c.id), expected);
      EXPECT_EQ(cache.collect(value(c.id), answered), found);
      EXPECT_EQ(answered, expected);
    }
}

TEST_F(ResourceProofsTest, DeclarationsOfUntracedIdentifiers) {
  parse(R"mlir(
    func.func private @id() -> i64
    func.func @f(%t: !ub, %u: !ub, %s: i64) {
      %i = func.call @id() : () -> i64
      %a = velkir.make_buf %t, %i {velkir.buffer.declaration = 3 : i64, test.id = "a"} : !ub
      %b = velkir.make_buf %u, %i {velkir.buffer.declaration = 3 : i64, test.id = "b"} : !ub
      %c = velkir.make_buf %u, %i {velkir.buffer.declaration = 5 : i64, test.id = "c"} : !ub
      %d = velkir.make_buf %u, %i {velkir.buffer.declaration = 7 : i64, test.id = "d"} : !ub
      %e = velkir.make_buf %u, %i {test.id = "e"} : !ub
      %sel = velkir.tensor_select %s, %b, %c {test.id = "sel"} : !ub
      return
    }
  )mlir");
  // One declaration: the first make_buf that carries it, in post-order.
  SmallVector<Value, 4> out;
  EXPECT_TRUE(collectBufferDeclarations(value("b"), out));
  // `%i` comes from an opaque call and has no root to report. The declaration number stands in,
  // and `a` is the first make_buf with number 3.
  EXPECT_EQ(out, (SmallVector<Value, 4>{value("a")}));
  out.clear();
  EXPECT_TRUE(collectBufferDeclarations(value("sel"), out));
  // The last choice is reported first: `c` for declaration 5, then `a` standing for `b` under
  // declaration 3.
  EXPECT_EQ(out, (SmallVector<Value, 4>{value("c"), value("a")}));
  // Without a declaration the Tensor is followed to its root.
  out.clear();
  EXPECT_TRUE(collectBufferDeclarations(value("e"), out));
  EXPECT_EQ(out, (SmallVector<Value, 4>{argument(1)}));

  SyncProofContext context;
  // `sel` may be declaration 3 or 5 and `d` is 7, so no choice overlaps. Against `c` the proof
  // fails, because `c` is one of the choices.
  EXPECT_TRUE(proveDistinctResources(context, value("sel"), value("d")));
  EXPECT_FALSE(proveDistinctResources(context, value("sel"), value("c")));
}

TEST_F(ResourceProofsTest, DeclarationIndexAnswersAsTheSearch) {
  // Untraced identifiers, so each declaration resolves to its first
  // make_buf; the first ones sit in nested regions and in another function.
  parse(R"mlir(
    func.func private @id() -> i64
    func.func @f(%t: !ub, %u: !ub, %s: i64, %c: i1, %n: index) {
      %i = func.call @id() : () -> i64
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      scf.for %k = %c0 to %n step %c1 {
        scf.if %c {
          %a5 = velkir.make_buf %t, %i {velkir.buffer.declaration = 5 : i64, test.id = "a5"} : !ub
        }
        %a3 = velkir.make_buf %u, %i {velkir.buffer.declaration = 3 : i64, test.id = "a3"} : !ub
      }
      %b3 = velkir.make_buf %t, %i {velkir.buffer.declaration = 3 : i64, test.id = "b3"} : !ub
      %b5 = velkir.make_buf %u, %i {velkir.buffer.declaration = 5 : i64, test.id = "b5"} : !ub
      %b7 = velkir.make_buf %u, %i {velkir.buffer.declaration = 7 : i64, test.id = "b7"} : !ub
      %c7 = velkir.make_buf %t, %i {velkir.buffer.declaration = 7 : i64, test.id = "c7"} : !ub
      %sel = velkir.tensor_select %s, %c7, %b5 {test.id = "sel"} : !ub
      return
    }
    func.func @g(%t: !ub) {
      %i = func.call @id() : () -> i64
      %g3 = velkir.make_buf %t, %i {velkir.buffer.declaration = 3 : i64, test.id = "g3"} : !ub
      %h3 = velkir.make_buf %t, %i {velkir.buffer.declaration = 3 : i64, test.id = "h3"} : !ub
      return
    }
  )mlir");
  Builder builder(module->getContext());
  FirstMakeBufIndex index(function("f"));
  for (int64_t declaration : {3, 5, 7, 9}) {
    Attribute attr = builder.getI64IntegerAttr(declaration);
    EXPECT_EQ(index.lookup(attr),
              findFirstMakeBufWithDeclaration(function("f"), attr))
        << "declaration " << declaration;
  }
  EXPECT_EQ(index.lookup(builder.getI64IntegerAttr(3)), value("a3"));

  struct Case {
    const char *id;
    std::vector<const char *> declarations;
  };
  const Case cases[] = {{"b3", {"a3"}},  {"b5", {"a5"}}, {"c7", {"b7"}},
                        {"sel", {"a5", "b7"}}, {"h3", {"g3"}}};
  auto check = [&](const char *where) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.id) + " " + where);
      SmallVector<Value, 4> out, expected;
      for (const char *id : c.declarations)
        expected.push_back(value(id));
      EXPECT_TRUE(collectBufferDeclarations(value(c.id), out));
      EXPECT_EQ(out, expected);
    }
  };
  check("without a scope");
  {
    BufferDeclarationIndexScope scope(function("f"));
    ASSERT_NE(BufferDeclarationIndexScope::getActive(), nullptr);
    EXPECT_EQ(BufferDeclarationIndexScope::getActive()->getRoot(),
              function("f").getOperation());
    check("under a scope of @f");
    {
      BufferDeclarationIndexScope inner(function("g"));
      check("under a scope of @g inside one of @f");
    }
    ASSERT_NE(BufferDeclarationIndexScope::getActive(), nullptr);
    EXPECT_EQ(BufferDeclarationIndexScope::getActive()->getRoot(),
              function("f").getOperation());
    check("back under the scope of @f");
  }
  EXPECT_EQ(BufferDeclarationIndexScope::getActive(), nullptr);
}

TEST_F(ResourceProofsTest, CyclicIdentifierIsNotTraced) {
  // The identifier of the carried Buffer is taken back from the Buffer
  // itself: its declarations would depend on themselves.
  parse(R"mlir(
    func.func @f(%t: !ub, %x: !ub, %n: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %r = scf.for %k = %c0 to %n step %c1 iter_args(%b = %t) -> (!ub) {
        %i = velkir.extract_buf_id %b : !ub
        %nb = velkir.make_buf %x, %i {test.id = "nb"} : !ub
        scf.yield %nb : !ub
      }
      return
    }
  )mlir");
  SmallVector<Value, 4> out;
  // The carried Buffer is either `%t` or `nb` again. The search has to notice that it has come
  // back to its own question and fail, neither looping nor reporting `%t` as the full answer.
  EXPECT_FALSE(collectBufferDeclarations(value("nb"), out));
}

TEST_F(ResourceProofsTest, LongIdentifierChain) {
  // Every identifier is taken from the previous Buffer: one nested search
  // per link, kept off the native stack.
  constexpr unsigned kLinks = 20000;
  std::string text = "func.func @f(%t: !ub, %x: !ub) {\n";
  std::string previous = "%t";
  for (unsigned i = 1; i <= kLinks; ++i) {
    std::string n = std::to_string(i);
    // Link 1 takes the identifier of `%t` and builds `%b1` from it, link 2 takes the identifier of
    // `%b1`, and so on. Each Buffer is made on the Tensor `%x`, so only the identifiers lead back
    // to `%t`.
    text += "  %i" + n + " = velkir.extract_buf_id " + previous + " : !ub\n";
    text += "  %b" + n + " = velkir.make_buf %x, %i" + n +
            (i == kLinks ? " {test.id = \"top\"}" : "") + " : !ub\n";
    previous = "%b" + n;
  }
  text += "  return\n}\n";
  parse(text);
  SmallVector<Value, 4> out;
  EXPECT_TRUE(collectBufferDeclarations(value("top"), out));
  // The result is `%t`, argument 0: the identifier decides the origin, not the Tensor the Buffer
  // is made on.
  EXPECT_EQ(out, (SmallVector<Value, 4>{argument(0)}));
}

TEST_F(ResourceProofsTest, PossibleConstants) {
  parse(R"mlir(
    func.func @f(%s: i64, %c: i1, %v: i64) {
      %four = arith.constant 4 : i64
      %nine = arith.constant 9 : i64
      %i = velkir.int_select %s, %four, %nine {test.id = "int"} : i64
      %a = arith.select %c, %four, %nine {test.id = "arith"} : i64
      %m = arith.select %c, %four, %v {test.id = "mixed"} : i64
      return
    }
  )mlir");
  std::optional<SmallVector<int64_t, 4>> ring =
      collectPossibleConstants(value("int"));
  ASSERT_TRUE(ring);
  // The constants come back with the last choice first, 9 before 4, and the comparison fixes that
  // order for both kinds of selection.
  EXPECT_EQ(*ring, (SmallVector<int64_t, 4>{9, 4}));
  std::optional<SmallVector<int64_t, 4>> choice =
      collectPossibleConstants(value("arith"));
  ASSERT_TRUE(choice);
  EXPECT_EQ(*choice, (SmallVector<int64_t, 4>{9, 4}));
  // One choice is the argument `%v`, whose value is unknown, so there is no list at all rather
  // than a list holding just 4. `%v` asked on its own fails in the same way.
  EXPECT_FALSE(collectPossibleConstants(value("mixed")));
  EXPECT_FALSE(collectPossibleConstants(argument(2)));
}

TEST_F(ResourceProofsTest, AvailabilityInsideLoops) {
  parse(R"mlir(
    func.func @f(%t: !ub, %n: index, %outside: i64) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      scf.for %k = %c0 to %n step %c1 {
        %sum = arith.addi %k, %c1 {test.id = "sum"} : index
        %r = velkir.buffer_resource %t {test.id = "resource"} : !ub
        %use = arith.addi %outside, %outside {test.id = "outside"} : i64
      } {test.id = "loop"}
      return
    }
  )mlir");
  SyncProofContext context;
  Operation *loop = op("loop");
  Value iv = cast<scf::ForOp>(loop).getInductionVar();
  // The answer is true for a value that changes from one iteration to the next, such as the
  // induction variable or a sum built on it.
  EXPECT_TRUE(isResourceRootAvailableAt(context, iv, loop, 0));
  EXPECT_TRUE(isResourceRootAvailableAt(context, value("sum"), loop, 0));
  // Being defined in the body is not enough: this operation reads only `%t` from outside the loop,
  // so it gives the same resource in each iteration. The same holds for `outside`, which adds an
  // outer argument to itself.
  EXPECT_FALSE(isResourceRootAvailableAt(context, value("resource"), loop, 0));
  EXPECT_FALSE(isResourceRootAvailableAt(context, value("outside"), loop, 0));
  EXPECT_FALSE(isResourceRootAvailableAt(context, argument(2), loop, 0));
  // The queries above ran with the memo switched off and must have stored nothing. This check has
  // to stay ahead of the line that enables it.
  EXPECT_TRUE(context.varianceMemo.empty());
  context.varianceMemoEnabled = true;
  EXPECT_TRUE(context.variesWithLoop(value("sum"), loop));
  EXPECT_FALSE(context.varianceMemo.empty());
}

TEST_F(ResourceProofsTest, VarianceOfSharedOperandChain) {
  // Each value adds the previous one to itself: without remembering the
  // operands the walk would take 2^64 steps.
  std::string text = "func.func @f(%a: i64, %n: index) {\n"
                     "  %c0 = arith.constant 0 : index\n"
                     "  %c1 = arith.constant 1 : index\n"
                     "  scf.for %k = %c0 to %n step %c1 {\n"
                     "    %v0 = arith.addi %a, %a : i64\n";
  // The chain rests on `%a` alone and so is the same in each iteration. It is built long enough to
  // pass the depth bound, and the expected true comes from that bound, not from any dependence on
  // `%k`.
  for (unsigned i = 1; i <= 70; ++i)
    text += "    %v" + std::to_string(i) + " = arith.addi %v" +
            std::to_string(i - 1) + ", %v" + std::to_string(i - 1) +
            " : i64\n";
  text += "    %top = arith.addi %v70, %v70 {test.id = \"top\"} : i64\n"
          "  } {test.id = \"loop\"}\n  return\n}\n";
  parse(text);
  SyncProofContext context;
  // Deeper than the bound counts as varying.
  EXPECT_TRUE(isResourceRootAvailableAt(context, value("top"), op("loop"), 0));
}

TEST_F(ResourceProofsTest, RestrictFactsToSnapshots) {
  parse(R"mlir(
    func.func @f(%c: i1, %n: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      scf.for %k = %c0 to %n step %c1 {
        %inside = arith.cmpi ult, %k, %n {test.id = "inside"} : index
      } {test.id = "loop"}
      return
    }
  )mlir");
  SyncProofContext context;
  ControlFacts facts{ControlFact{argument(0), true},
                     ControlFact{value("inside"), false}};
  // With the last argument true the facts come back unchanged, including the one computed inside
  // the loop.
  EXPECT_EQ(restrictFactsToSnapshots(context, facts, true), facts);
  // With it false and no snapshot loops recorded, even the fact on the function argument is
  // dropped.
  EXPECT_TRUE(restrictFactsToSnapshots(context, facts, false).empty());
  // Once the loop is recorded, a fact survives if its condition does not vary with it: `%c` comes
  // from outside and stays, while `inside` compares `%k` and goes.
  context.snapshotLoops.push_back(op("loop"));
  EXPECT_EQ(restrictFactsToSnapshots(context, facts, false),
            (ControlFacts{ControlFact{argument(0), true}}));
}

} // namespace
