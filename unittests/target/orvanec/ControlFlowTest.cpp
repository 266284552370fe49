//===- ControlFlowTest.cpp - scf.for, scf.if and scf.while in OrvaneC ----===//

#include "EmitterTestSupport.h"

using namespace mlir;
using ::tolvern::test::EmitterTest;

namespace {

// Checks the C text written for scf loops and conditionals, and the names left bound to their
// results. A test parses a module, binds C names to the function's arguments, runs one emit method
// on an operation found in it and compares the collected output. Binding comes first because the
// emitted text refers to the arguments by those names. Generated names draw their numbers from one
// counter shared by carried variables, induction variables and temporaries. A
// velkir.buffer.auto_sync attribute on the enclosing function selects a second form of the loops.
// On failure the emit method returns false and the message lands in errors.
class ControlFlowTest : public EmitterTest {};

// Scalars carried by a loop keep their own C type in the basic form too, as
// does the induction variable: a 32-bit unsigned type would truncate floats
// and wide integers and never run a loop from -1.
TEST_F(ControlFlowTest, BasicFormKeepsScalarTypes) {
  parse(R"mlir(
    func.func @k(%lb: index, %ub: index, %step: index, %x: f32, %w: i64) {
      %r:2 = scf.for %i = %lb to %ub step %step iter_args(%a = %x, %b = %w) -> (f32, i64) {
        scf.yield %a, %b : f32, i64
      }
      return
    }
  )mlir");
  // Names are matched to arguments by position. "st" differs from %step, so the expected text
  // shows that the bound name is used and not the one in the MLIR source.
  bindArguments("k", {"lb", "ub", "st", "x", "w"});
  // Starting at level 1 indents each line by four spaces. The level is compared again after the
  // loop, since a body that failed to restore it would shift everything emitted later.
  emitter.indentLevel = 1;
  ASSERT_TRUE(emitter.emitForOp(first<scf::ForOp>()));
  // The counter runs across kinds of names, so the induction variable after iter0 and iter1 is i2.
  // The body is empty because each carried value is yielded back to its own variable.
  EXPECT_EQ(out(), "    float iter0 = x;\n"
                   "    int64_t iter1 = w;\n"
                   "    for (int64_t i2 = lb; i2 < ub; i2 += st) {\n"
                   "    }\n");
  auto loop = first<scf::ForOp>();
  // The loop's results resolve to the carried variables, which are declared before the loop and so
  // are still in scope for later uses.
  EXPECT_EQ(emitter.getSsaName(loop.getResult(0)), "iter0");
  EXPECT_EQ(emitter.getSsaName(loop.getResult(1)), "iter1");
  EXPECT_EQ(emitter.indentLevel, 1u);
  EXPECT_TRUE(errors.empty());
}

// The loop body is a C scope of its own: post-update pointers of the
// enclosing scope stay declared after it.
TEST_F(ControlFlowTest, BodiesKeepEnclosingPostUpdatePointers) {
  parse(R"mlir(
    func.func @k(%lb: index, %ub: index, %step: index, %c: i1) {
      scf.for %i = %lb to %ub step %step {
        scf.if %c {
          orvvec.sync_all
        } else {
          orvvec.sync_all
        }
      }
      return
    }
  )mlir");
  bindArguments("k", {"lb", "ub", "st", "c"});
  // Entered by hand, as if the enclosing scope had declared it. The loop and both branches of the
  // nested if open and close scopes while it is present.
  emitter.postUpdatePointerDecls["buf0"] = {"float", "_pu_buf0"};
  ASSERT_TRUE(emitter.emitForOp(first<scf::ForOp>()));
  // The size is checked before the lookup because operator[] on a map adds a missing key, which
  // would hide a lost entry from a later count.
  ASSERT_EQ(emitter.postUpdatePointerDecls.size(), 1u);
  EXPECT_EQ(emitter.postUpdatePointerDecls["buf0"].second, "_pu_buf0");
}

// Registers and masks keep their register types; a tensor gets no variable.
TEST_F(ControlFlowTest, RegisterMaskAndTensorCarriedValues) {
  parse(R"mlir(
    !t = !velkir.tensor<<ub, f16>, <<(8)>, <(1)>>, <<(8)>, <(1)>>, identity>
    func.func @k(%lb: index, %ub: index, %step: index, %v: !orvvec.vreg<f16>, %m: !orvvec.mask, %t: !t) {
      %r:3 = scf.for %i = %lb to %ub step %step iter_args(%a = %v, %b = %m, %c = %t) -> (!orvvec.vreg<f16>, !orvvec.mask, !t) {
        scf.yield %a, %b, %c : !orvvec.vreg<f16>, !orvvec.mask, !t
      }
      return
    }
  )mlir");
  bindArguments("k", {"lb", "ub", "st", "v", "m", "t"});
  ASSERT_TRUE(emitter.emitForOp(first<scf::ForOp>()));
  // The tensor takes no number from the counter either: the induction variable is i2, although
  // three values are carried.
  EXPECT_EQ(out(), "vector_half iter0 = v;\n"
                   "vector_bool iter1 = m;\n"
                   "for (int64_t i2 = lb; i2 < ub; i2 += st) {\n"
                   "}\n");
}

// Two carried values that swap places go through temporaries.
TEST_F(ControlFlowTest, SwappedCarriedValues) {
  parse(R"mlir(
    func.func @k(%lb: index, %ub: index, %step: index, %x: i32, %y: i32) {
      %r:2 = scf.for %i = %lb to %ub step %step iter_args(%a = %x, %b = %y) -> (i32, i32) {
        scf.yield %b, %a : i32, i32
      }
      return
    }
  )mlir");
  bindArguments("k", {"lb", "ub", "st", "x", "y"});
  // A counter that does not start at 0 shows that names continue from the emitter's current state:
  // iter3, iter4, i5, then the temporaries 6 and 7.
  emitter.nameCounter = 3;
  ASSERT_TRUE(emitter.emitForOp(first<scf::ForOp>()));
  // Both new values are read before either variable is written. Assigning directly, iter3 = iter4
  // and then iter4 = iter3, would leave the old iter4 in both.
  EXPECT_EQ(out(), "int32_t iter3 = x;\n"
                   "int32_t iter4 = y;\n"
                   "for (int64_t i5 = lb; i5 < ub; i5 += st) {\n"
                   "    auto next_iter6 = iter4;\n"
                   "    auto next_iter7 = iter3;\n"
                   "    iter3 = next_iter6;\n"
                   "    iter4 = next_iter7;\n"
                   "}\n");
}

// The auto-sync form increments in unsigned arithmetic of the induction
// variable's width.
TEST_F(ControlFlowTest, AutoSyncFormNarrowInduction) {
  parse(R"mlir(
    func.func @k(%lb: i16, %ub: i16, %step: i16) attributes {velkir.buffer.auto_sync} {
      scf.for %i = %lb to %ub step %step : i16 {
        scf.yield
      }
      return
    }
  )mlir");
  bindArguments("k", {"lb", "ub", "st"});
  ASSERT_TRUE(emitter.emitForOp(first<scf::ForOp>()));
  // Going through uint16_t and uint32_t keeps the addition free of signed overflow, and the outer
  // cast brings the sum back to 16 bits. With i0 = 32767 and st = 1 the sum is 32768, which
  // becomes -32768 in two's complement.
  EXPECT_EQ(out(), "for (int16_t i0 = lb; i0 < ub; i0 = "
                   "(int16_t)((uint32_t)(uint16_t)i0 + (uint32_t)(uint16_t)st)) {\n"
                   "}\n");
}

struct UnrollCase {
  const char *attrs;
  bool ok;
  const char *expected; // the pragma line, or the error message
};

// WithParamInterface is used instead of TestWithParam because ControlFlowTest already derives from
// the gtest fixture class, and TestWithParam would bring in a second copy of it.
class UnrollPragmaTest : public ControlFlowTest,
                         public ::testing::WithParamInterface<UnrollCase> {};

TEST_P(UnrollPragmaTest, PragmaOrError) {
  const UnrollCase &c = GetParam();
  // The attributes are spliced in after the loop's closing brace, where scf.for takes its
  // attribute dictionary. The first piece is a std::string so that the pieces after it can be
  // appended with +.
  std::string source = std::string(R"mlir(
    func.func @k(%lb: index, %ub: index, %step: index) {
      scf.for %i = %lb to %ub step %step {
        scf.yield
      } )mlir") + c.attrs + R"mlir(
      return
    }
  )mlir";
  parse(source);
  bindArguments("k", {"lb", "ub", "st"});
  bool ok = emitter.emitForOp(first<scf::ForOp>());
  EXPECT_EQ(ok, c.ok);
  if (c.ok) {
    EXPECT_EQ(out(), std::string(c.expected) +
                         "for (int64_t i0 = lb; i0 < ub; i0 += st) {\n}\n");
    EXPECT_TRUE(errors.empty());
  } else {
    // Exactly one error is expected, and no loop header may have been written by the time it is
    // reported.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.expected);
    EXPECT_EQ(out().find("for ("), std::string::npos);
  }
}

// The type matters as well as the value: 8 is accepted as i64 and ui64 but not as i32. Values
// below 1 are rejected, the full form has to be a bare unit attribute, and the two attributes may
// not appear together even when each is valid by itself.
INSTANTIATE_TEST_SUITE_P(
    Attributes, UnrollPragmaTest,
    ::testing::Values(
        UnrollCase{"", true, ""},
        UnrollCase{"{velkir.loop_unroll = 8 : i64}", true, "#pragma unroll(8)\n"},
        UnrollCase{"{velkir.loop_unroll = 8 : ui64}", true, "#pragma unroll(8)\n"},
        UnrollCase{"{velkir.loop_unroll_full}", true, "#pragma unroll\n"},
        UnrollCase{"{velkir.loop_unroll = 0 : i64}", false,
                   "attribute 'velkir.loop_unroll' must be at least 1"},
        UnrollCase{"{velkir.loop_unroll = -1 : i64}", false,
                   "attribute 'velkir.loop_unroll' must be at least 1"},
        UnrollCase{"{velkir.loop_unroll = 8 : i32}", false,
                   "attribute 'velkir.loop_unroll' must be an i64 integer "
                   "attribute"},
        UnrollCase{"{velkir.loop_unroll_full = 1 : i64}", false,
                   "attribute 'velkir.loop_unroll_full' must be a unit "
                   "attribute"},
        UnrollCase{"{velkir.loop_unroll = 8 : i64, velkir.loop_unroll_full}",
                   false,
                   "attributes 'velkir.loop_unroll' and "
                   "'velkir.loop_unroll_full' are mutually exclusive"}));

TEST_F(ControlFlowTest, IfWithResultsAndElse) {
  parse(R"mlir(
    func.func @k(%c: i1, %x: f32, %y: f32) {
      %r = scf.if %c -> (f32) {
        scf.yield %x : f32
      } else {
        scf.yield %y : f32
      }
      scf.if %c {
        orvvec.sync_all
      }
      return
    }
  )mlir");
  bindArguments("k", {"c", "x", "y"});
  // getOps visits just the operations directly in the function body, in order, so index 0 is the
  // if with a result and index 1 the one without.
  auto ifs = llvm::to_vector(func("k").getBody().getOps<scf::IfOp>());
  ASSERT_TRUE(emitter.emitIfOp(ifs[0]));
  ASSERT_TRUE(emitter.emitIfOp(ifs[1]));
  // The result variable is declared without a value ahead of the if, so that both branches can
  // assign it and it stays in scope afterwards. The second if has no else region, and no else is
  // written for it.
  EXPECT_EQ(out(), "float ifr0;\n"
                   "if (c) {\n"
                   "    ifr0 = x;\n"
                   "} else {\n"
                   "    ifr0 = y;\n"
                   "}\n"
                   "if (c) {\n"
                   "    orv_sync();\n"
                   "}\n");
  EXPECT_EQ(emitter.getSsaName(ifs[0].getResult(0)), "ifr0");
}

// The basic form of scf.while: the condition forwards into the carried
// variables, once before leaving and once for the after-region (here the
// forwarded value is the variable itself).
TEST_F(ControlFlowTest, WhileBasicForm) {
  parse(R"mlir(
    func.func @k(%x: i32, %c: i1) {
      %r = scf.while (%a = %x) : (i32) -> i32 {
        scf.condition(%c) %a : i32
      } do {
      ^bb0(%b: i32):
        scf.yield %b : i32
      }
      return
    }
  )mlir");
  bindArguments("k", {"x", "c"});
  ASSERT_TRUE(emitter.emitWhileOp(first<scf::WhileOp>()));
  // A value forwarded to its own variable writes no assignment.
  EXPECT_EQ(out(), "int32_t wh0 = x;\n"
                   "while (true) {\n"
                   "    if (!c) {\n"
                   "        break;\n"
                   "    }\n"
                   "}\n");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ControlFlowTest, WhileAutoSyncForm) {
  parse(R"mlir(
    func.func @k(%x: i32, %c: i1) attributes {velkir.buffer.auto_sync} {
      %r = scf.while (%a = %x) : (i32) -> i32 {
        scf.condition(%c) %a : i32
      } do {
      ^bb0(%b: i32):
        scf.yield %b : i32
      }
      return
    }
  )mlir");
  bindArguments("k", {"x", "c"});
  ASSERT_TRUE(emitter.emitWhileOp(first<scf::WhileOp>()));
  // Here the forwarded value gets a variable of its own, declared outside the loop. It is assigned
  // before the break, so it holds the right value on the exiting pass too; the after-region then
  // reads it and yields it back into wh0.
  EXPECT_EQ(out(), "int32_t wh0 = x;\n"
                   "int32_t wh_result1;\n"
                   "while (true) {\n"
                   "    wh_result1 = wh0;\n"
                   "    if (!c) break;\n"
                   "    wh0 = wh_result1;\n"
                   "}\n");
}

// A loop with more results than initial values has no basic form.
TEST_F(ControlFlowTest, WhileWithMoreResultsThanInitsIsAnError) {
  // The condition forwards two values while one is carried, so the basic form's sharing of one
  // variable between a carried value and a result has no variable for the second.
  parse(R"mlir(
    func.func @k(%x: i32, %c: i1) {
      %r:2 = scf.while (%a = %x) : (i32) -> (i32, i32) {
        scf.condition(%c) %a, %a : i32, i32
      } do {
      ^bb0(%b: i32, %d: i32):
        scf.yield %b : i32
      }
      return
    }
  )mlir");
  bindArguments("k", {"x", "c"});
  EXPECT_FALSE(emitter.emitWhileOp(first<scf::WhileOp>()));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "scf.while with 2 results but 1 initial values cannot "
                       "be translated");
  // The counts are compared before anything is written, so a refused loop leaves no partial text
  // behind.
  EXPECT_EQ(out(), "");
}

} // namespace
