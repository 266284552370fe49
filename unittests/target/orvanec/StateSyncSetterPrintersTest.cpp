//===- StateSyncSetterPrintersTest.cpp - state, sync and setter printers --===//
//
// Data-struct access, busy waits and the intra-block set-up, unaligned
// loads and squeeze stores, mask updates, gathers and scatters,
// synchronization and buffer locks, and the cube setters: one table per
// family, printed through the device dispatcher.
//
//===----------------------------------------------------------------------===//

#include "PrinterFixture.h"

#include "target/orvanec/PrinterSupport.h"

#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/IR/Builders.h"

using namespace mlir;
using ::tolvern::test::PrinterCase;
using ::tolvern::test::PrinterTest;

namespace {

// Prints state, synchronization and setter operations of several dialects through the device
// dispatcher and compares the exact text and errors. Most tests hand rows to check; the rest call
// reset, parse or run a body themselves, and then read out() and errors. Several printers depend
// on what an earlier operation left in the emitter, such as a primed load register, a store cursor
// or a remaining count, so those rows put several operations in one body and their order matters.
// Input that the parser or verifier refuses is written in generic form with verification off, or
// assembled with a builder.
class StateSyncSetterPrintersTest : public PrinterTest {};

// The array of two i32 fills bytes 0 to 7, so the f32 field starts at offset 8 and the structure
// takes 8 + 4 = 12 bytes. The expected addresses are built from these offsets.
#define TREF                                                                 \
  "!velkir.datastruct_ref<gm, readwrite, <\"T\", [\"a\", \"s\"], "           \
  "[!velkir.array<2xi32>, f32], [0, 8], 12, 4>>"
// The same type without its dialect prefix, as the custom syntax of the load and store spells it;
// the generic form needs the full TREF. Change both together, or the operand type and the written
// type disagree.
#define TREF_SHORT                                                           \
  "<gm, readwrite, <\"T\", [\"a\", \"s\"], [!velkir.array<2xi32>, f32], "    \
  "[0, 8], 12, 4>>"
// A single f64 field, there to reach the float64 refusals of the load and the store.
#define DREF                                                                 \
  "!velkir.datastruct_ref<gm, readwrite, <\"D\", [\"d\"], [f64], [0], 8, 8>>"
#define INNER "!velkir.datastruct<\"Inner\", [\"x\"], [f32], [0], 4, 4>"
// Adjacent string literals join, so INNER is pasted in as the type of the first field. It takes
// four bytes, which puts n at offset 4, though access by value prints member paths and not
// offsets.
#define OUTER                                                                \
  "!velkir.datastruct<\"Outer\", [\"inner\", \"n\"], [" INNER ", i32], "     \
  "[0, 4], 8, 4>"
// Memory space 1 is what makes the printers cast to __ubuf__ pointers; the busy-wait memrefs below
// have no space and print as __gm__.
#define UB "memref<256xf32, 1>"
#define VF32 "!orvvec.vreg<f32>"
#define VI32 "!orvvec.vreg<i32>"
#define MASK "!orvvec.mask"

// Access through a reference becomes address arithmetic: base, plus field offset, plus index times
// element size for an array field. Element 1 of field a is therefore at 0 + 1 * 4 = 4, and field s
// at 8. A structure held by value is read through its member path instead.
TEST_F(StateSyncSetterPrintersTest, DataStructAccess) {
  // In the nested row, the first get only records a0.inner as the name of its result, and the
  // second get extends that to a0.inner.x. The numbering shows this too, as the first variable
  // written is fld0.
  check({
      {"%a0: " TREF, "%l = velkir.datastruct_ref_load %a0[[\"s\"]] : " TREF_SHORT,
       "float ref_load0 = *reinterpret_cast<__gm__ float *>(a0 + 8);\n"},
      {"%a0: " TREF ", %a1: i32, %a2: index",
       "velkir.datastruct_ref_store %a1, %a0[[\"a\"], %a2] : i32, " TREF_SHORT,
       "*reinterpret_cast<__gm__ int32_t *>(a0 + 0 + a2 * sizeof(int32_t)) = "
       "a1;\n"},
      {"%a0: " TREF ", %a1: index",
       "%l = velkir.datastruct_ref_load %a0[[\"a\"], %a1] : " TREF_SHORT,
       "int32_t ref_load0 = *reinterpret_cast<__gm__ int32_t *>(a0 + 0 + a1 * "
       "sizeof(int32_t));\n"},
      // A nested structure binds its path and writes nothing.
      {"%a0: " OUTER ", %a1: i32",
       "%in = velkir.datastruct_get %a0[\"inner\"] : " OUTER "\n"
       "%x = velkir.datastruct_get %in[\"x\"] : " INNER "\n"
       "velkir.datastruct_set %a1, %a0[\"n\"] : i32, " OUTER,
       "float fld0 = a0.inner.x;\n"
       "a0.n = a1;\n"},
      {"%a0: " DREF, "%l = velkir.datastruct_ref_load %a0[[\"d\"]] : "
                     "<gm, readwrite, <\"D\", [\"d\"], [f64], [0], 8, 8>>",
       "", "OrvaneC device code does not support float64 datastruct_ref loads"},
      {"%a0: " DREF ", %a1: f64",
       "velkir.datastruct_ref_store %a1, %a0[[\"d\"]] : f64, "
       "<gm, readwrite, <\"D\", [\"d\"], [f64], [0], 8, 8>>",
       "", "OrvaneC device code does not support float64 datastruct_ref "
           "stores"},
  });
}

// Operations the verifiers refuse, built by hand.
TEST_F(StateSyncSetterPrintersTest, DataStructAccessRefusedIndexAndPath) {
  // With verification on, these bodies would be rejected at parsing and the emitter's own checks
  // would not be reached. The flag has to be set before check parses the rows.
  verifyAfterParse = false;
  // The rows give an index to a scalar field, leave out the index of an array field, and pass an
  // empty path. All three must fail before any text is written.
  check({
      {"%a0: " TREF ", %a1: index",
       "%l = \"velkir.datastruct_ref_load\"(%a0, %a1) <{field_path = "
       "[\"s\"]}> : (" TREF ", index) -> f32",
       "", "invalid datastruct_ref index after verification"},
      {"%a0: " TREF,
       "%l = \"velkir.datastruct_ref_load\"(%a0) <{field_path = [\"a\"]}> : "
       "(" TREF ") -> i32",
       "", "invalid datastruct_ref index after verification"},
      {"%a0: " TREF ", %a1: i32",
       "\"velkir.datastruct_ref_store\"(%a1, %a0) <{field_path = []}> : "
       "(i32, " TREF ") -> ()",
       "", "field_path must contain at least one field"},
  });
}

// Starts from a nested level and a used name counter, to show that the printer takes both from the
// emitter instead of assuming zero.
TEST_F(StateSyncSetterPrintersTest, BusyWaitAtLevelOne) {
  reset();
  // The first name taken is number 7, so the pointer becomes wait_ptr7 and the loaded value
  // wait_val8. The constant prints as a literal and uses no number.
  emitter.nameCounter = 7;
  // Neither a comparison nor a pause count is given, so this body also pins the defaults: an
  // equality test and 50 pause steps.
  ASSERT_TRUE(run("%a0: memref<8xi32>, %a1: index",
                  "%c1 = arith.constant 1 : i32\n"
                  "orvscalar.vec_busy_wait %a0[%a1], %c1 : memref<8xi32>, i32",
                  nullptr, /*indentLevel=*/1));
  // The load sits inside the loop so that each pass reads memory again, and the test breaks out
  // once the condition holds. The outer braces keep the pointer variable local to this wait.
  EXPECT_EQ(out(), "    {\n"
                   "        __gm__ int32_t* wait_ptr7 = (__gm__ int32_t*)(a0 + "
                   "a1);\n"
                   "        while (true) {\n"
                   "            int32_t wait_val8 = orv_load_dev(wait_ptr7);\n"
                   "            if (wait_val8 == 1) break;\n"
                   "            for (int32_t pause_idx = 0; pause_idx < 50; "
                   "++pause_idx) { __asm__ __volatile__(\"nop\"); }\n"
                   "        }\n"
                   "    }\n");
  // The printer goes two levels deeper for the block and the loop. If it did not step back out,
  // later operations would be indented too far.
  EXPECT_EQ(emitter.indentLevel, 1u);
  EXPECT_TRUE(errors.empty());
}

// Both the operation and its expected loop are assembled by lambdas, so a case states just what
// varies: the unit, the comparison, the element type and the pause line.
TEST_F(StateSyncSetterPrintersTest, BusyWaitComparisonAndPause) {
  // The type is used twice because the compared value must have the element type of the buffer.
  auto wait = [](const char *unit, const char *attrs, const char *type) {
    return std::string("orvscalar.") + unit + " %a0[%a1], %a2 " + attrs +
           " : memref<8x" + type + ">, " + type;
  };
  // The pause text is inserted as a whole line after the break test, so an empty string describes
  // a loop without any pause.
  auto loop = [](const char *type, const char *test, const char *pause) {
    return std::string("{\n    __gm__ ") + type + "* wait_ptr0 = (__gm__ " +
           type + "*)(a0 + a1);\n    while (true) {\n        " + type +
           " wait_val1 = orv_load_dev(wait_ptr0);\n        if (wait_val1 " +
           test + " a2) break;\n" + pause + "    }\n}\n";
  };
  std::string pauseLine = "        for (int32_t pause_idx = 0; pause_idx < 1; "
                          "++pause_idx) { __asm__ __volatile__(\"nop\"); }\n";
  // 2147483648 is one more than the largest int32_t, so the counter has to be int64_t; a 32-bit
  // counter could not reach the bound and the pause would have no proper end.
  std::string wideLine =
      "        for (int64_t pause_idx = 0; pause_idx < 2147483648; "
      "++pause_idx) { __asm__ __volatile__(\"nop\"); }\n";
  // The cases pair cmp 0 with !=, 2 with <, 3 with <=, 4 with > and 5 with >=. Pause counts of 0
  // and -1 both leave the pause line out. The vec and cube waits share one text, and the f16 case
  // shows that the pointer and value types follow the element.
  std::string cases[][2] = {
      {wait("vec_busy_wait", "{cmp = 4 : i32, pause_nops = 0 : i64}", "i32"),
       loop("int32_t", ">", "")},
      {wait("cube_busy_wait", "{cmp = 0 : i32, pause_nops = 1 : i64}", "f16"),
       loop("half", "!=", pauseLine.c_str())},
      {wait("cube_busy_wait",
            "{cmp = 2 : i32, pause_nops = 2147483648 : i64}", "i32"),
       loop("int32_t", "<", wideLine.c_str())},
      {wait("vec_busy_wait", "{cmp = 3 : i32, pause_nops = -1 : i64}", "i32"),
       loop("int32_t", "<=", "")},
      {wait("vec_busy_wait", "{cmp = 5 : i32, pause_nops = 0 : i64}", "i32"),
       loop("int32_t", ">=", "")},
  };
  for (auto &c : cases) {
    // The cases share the same assertions, so the operation text is attached to tell which one
    // failed.
    SCOPED_TRACE(c[0]);
    // Clears the previous case's text and numbering; each expected loop starts again at wait_ptr0.
    reset();
    // The type is recovered from the operation text to declare matching arguments. Anything
    // without f16 counts as i32, so a case with a third type needs another branch here.
    std::string type = c[0].find("f16") != std::string::npos ? "f16" : "i32";
    // Stops at a case that does not print, since comparing its text would add nothing.
    ASSERT_TRUE(
        run("%a0: memref<8x" + type + ">, %a1: index, %a2: " + type, c[0]));
    EXPECT_EQ(out(), c[1]);
  }
}

/// `velkir.intrablock_init` does not parse with velkir loaded: it is built
/// here on the arguments of @k, after `constants` integer constants.
class IntraBlockInitTest : public StateSyncSetterPrintersTest {
protected:
  // The operands are the first argumentOperands arguments of @k, followed by the constants. For
  // example, build({0, 2, -3}, 1) gives ib, 0, 2, -3. The count must not exceed the four arguments
  // that @k declares.
  Operation *build(ArrayRef<int64_t> constants, unsigned argumentOperands,
                   bool marked = true) {
    // Each call parses a fresh module, so operations built by an earlier call do not remain in the
    // one being printed.
    parse("func.func @k(%ib: i64, %a: i64, %b: i64, %c: i64) { return }");
    bindArguments("k", {"ib", "a", "b", "c"});
    Block &entry = func("k").getBody().front();
    OpBuilder builder(&ctx);
    // Inserting at the start puts the new operations ahead of the return, and successive creations
    // keep their order, so each constant comes before the init that uses it.
    builder.setInsertionPointToStart(&entry);
    // A generic state needs no custom parser, and creating from it does not run the verifier,
    // which is how an init with too few operands can exist at all.
    OperationState state(builder.getUnknownLoc(), "velkir.intrablock_init");
    for (unsigned i = 0; i < argumentOperands; ++i)
      state.addOperands(entry.getArgument(i));
    for (int64_t value : constants)
      state.addOperands(
          builder.create<arith::ConstantIntOp>(builder.getUnknownLoc(), value,
                                               32)
              .getResult());
    // The marker decides whether the init prints anything, so leaving it off gives the silent
    // case.
    if (marked)
      state.addAttribute(velkir::attr::kIntraBlock, builder.getUnitAttr());
    return builder.create(state);
  }
};

// The four operands are, in order, the array, the element index and the two identifiers passed to
// set_id.
TEST_F(IntraBlockInitTest, SetsIdentifiersOfMarkedInitsOnly) {
  // Constants print as literals, never printed before.
  emitter.emitIntraBlockInitOp(build({0, 2, -3}, 1));
  // Index 0 selects the element, and 2 and -3 become the identifiers; the negative literal needs
  // no cast.
  EXPECT_EQ(out(), "ib[0].set_id(2, -3);\n");
  reset();
  // All four operands are arguments here, so their bound names are printed instead of literals.
  emitter.emitIntraBlockInitOp(build({}, 4));
  EXPECT_EQ(out(), "ib[a].set_id(b, c);\n");
  reset();
  // An unmarked init is skipped and not refused: it writes nothing, reports nothing and leaves the
  // failed flag unset.
  emitter.emitIntraBlockInitOp(build({0, 2, 3}, 1, /*marked=*/false));
  EXPECT_EQ(out(), "");
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(emitter.failed);
}

TEST_F(IntraBlockInitTest, TooFewOperandsFail) {
  // Two arguments and one constant make three operands, one short of the four that are needed.
  emitter.emitIntraBlockInitOp(build({0}, 2));
  EXPECT_EQ(out(), "");
  // Must hold before errors[0] is read below.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "intra-block init requires the array, the element "
                       "index and two identifiers as operands 0 to 3");
  // Besides the message, the emitter has to record the failure in its flag, which is what the
  // skipped case above leaves unset.
  EXPECT_TRUE(emitter.failed);
}

// These names identify emitter state, so two different pairs of base and offset must not share
// one. Joined without a separator, buf2 with 15 and buf21 with 5 would both read buf215; the _o
// between the parts keeps them apart.
TEST_F(StateSyncSetterPrintersTest, UnalignedStateNamesAreOneToOne) {
  EXPECT_EQ(orvanec::getUnalignedLoadRegisterName("buf2", "15"),
            "_ul_buf2_o15");
  EXPECT_EQ(orvanec::getUnalignedLoadRegisterName("buf21", "5"),
            "_ul_buf21_o5");
  // An offset that is a variable keeps its letter, so t5 and the literal 5 name different
  // registers.
  EXPECT_EQ(orvanec::getUnalignedLoadRegisterName("buf2", "t5"),
            "_ul_buf2_ot5");
  // A dot cannot stand in a C identifier, so it is written as an underscore and its hexadecimal
  // character code, 2e.
  EXPECT_EQ(orvanec::getUnalignedStoreCursorName("s.buf"), "_sua_s_2ebuf");
  // Turning the dot into a plain underscore would give both bases the same cursor.
  EXPECT_NE(orvanec::getUnalignedStoreCursorName("s.buf"),
            orvanec::getUnalignedStoreCursorName("s_buf"));
  // The same escape with another prefix, so a base can have a cursor and a status pointer side by
  // side.
  EXPECT_EQ(orvanec::getSqueezeStatusPointerName("s.buf"), "_sqsts_s_2ebuf");
}

// The load register belongs to a base and offset pair, the store cursor and the status pointer to
// a base alone. The first use in a scope declares the variable and later uses refer to it, since a
// second declaration would not compile.
TEST_F(StateSyncSetterPrintersTest, UnalignedLoadsAndSqueezeStores) {
  // squeeze_store_reg writes just the declaration of its result; the call appears at
  // store_unalign, which takes the source a1 and the mask a2 from the defining operation. That is
  // why a value from anywhere else is refused. The last begin writes nothing: no_clear_ar drops
  // the init call and the cursor already exists. In the failing rows, text from earlier operations
  // stays, so those rows still expect the lines before the error.
  check({
      {"%a0: " UB ", %a1: index",
       "orvvec.loadunalign_init %a0[%a1] : " UB "\n"
       "%v = orvvec.loadunalign %a0[%a1] : " UB " -> <f32>\n"
       // A second init in one scope primes the register again.
       "orvvec.loadunalign_init %a0[%a1] : " UB,
       "vector_load_unalign _ul_a0_oa1;\n"
       "orv_loadunalign_pre(_ul_a0_oa1, (__ubuf__ uint8_t*)(a0 + a1));\n"
       "vector_float v0;\n"
       "orv_loadunalign(v0, _ul_a0_oa1, (__ubuf__ float*)(a0 + a1));\n"
       "orv_loadunalign_pre(_ul_a0_oa1, (__ubuf__ uint8_t*)(a0 + a1));\n"},
      {"%a0: " UB,
       "%c = arith.constant -3 : index\n"
       "orvvec.loadunalign_init %a0[%c] : " UB,
       "vector_load_unalign _ul_a0_o_2d3;\n"
       "orv_loadunalign_pre(_ul_a0_o_2d3, (__ubuf__ uint8_t*)(a0 + -3));\n"},
      {"%a0: " UB ", %a1: " VF32 ", %a2: " MASK ", %a3: index",
       "orvvec.store_unalign_begin %a0 : " UB "\n"
       "orvvec.store_unalign_begin %a0 : " UB "\n"
       "%q = orvvec.squeeze_store_reg %a1, %a2 : <f32>, !orvvec.mask -> <f32>\n"
       "orvvec.store_unalign %a0[%a3], %q : " UB ", <f32>\n"
       "orvvec.store_unalign_post %a0[%a3] : " UB "\n"
       "orvvec.store_unalign_begin %a0 {no_clear_ar} : " UB,
       "tolverndsl_92::tolverndsl_squeeze_store_init();\n"
       "vector_store_unalign _sua_a0;\n"
       "tolverndsl_92::tolverndsl_squeeze_store_init();\n"
       "vector_float v0;\n"
       "tolverndsl_92::tolverndsl_squeeze_store(a0 + a3, v0, _sua_a0, a1, "
       "a2);\n"
       "tolverndsl_92::tolverndsl_squeeze_store_finalize(a0 + a3, _sua_a0);\n"},
      {"%a0: " UB ", %a1: index",
       "orvvec.storealign_squeeze_status %a0[%a1] : " UB "\n"
       "orvvec.storealign_squeeze_status %a0[%a1] {post_update = true} : " UB
       "\n"
       "orvvec.storealign_squeeze_status %a0[%a1] {post_update = true} : " UB,
       "sprsts(SPR_AR, (__ubuf__ uint32_t*)(a0 + a1), 0);\n"
       "__ubuf__ uint32_t* _sqsts_a0 = (__ubuf__ uint32_t*)(a0);\n"
       "tolverndsl_92::tolverndsl_storealign_squeeze_status_postupdate("
       "_sqsts_a0, (a1) * 4);\n"
       "tolverndsl_92::tolverndsl_storealign_squeeze_status_postupdate("
       "_sqsts_a0, (a1) * 4);\n"},
      // Errors come before any text of the operation.
      {"%a0: " UB ", %a1: index, %a2: " VF32,
       "orvvec.store_unalign %a0[%a1], %a2 : " UB ", <f32>", "",
       "'orvvec.store_unalign' op VELK 9.2 store_unalign value must be "
       "defined by squeeze_store_reg"},
      {"%a0: " UB ", %a1: index",
       "%v = orvvec.loadunalign %a0[%a1] : " UB " -> <f32>", "",
       "'orvvec.loadunalign' op unaligned load has no loadunalign_init on the "
       "same base and offset in scope"},
      // Another offset is another register.
      {"%a0: " UB ", %a1: index, %a2: index",
       "orvvec.loadunalign_init %a0[%a1] : " UB "\n"
       "%v = orvvec.loadunalign %a0[%a2] : " UB " -> <f32>",
       "vector_load_unalign _ul_a0_oa1;\n"
       "orv_loadunalign_pre(_ul_a0_oa1, (__ubuf__ uint8_t*)(a0 + a1));\n",
       "'orvvec.loadunalign' op unaligned load has no loadunalign_init on the "
       "same base and offset in scope"},
      {"%a0: " UB ", %a1: " VF32 ", %a2: " MASK ", %a3: index",
       "%q = orvvec.squeeze_store_reg %a1, %a2 : <f32>, !orvvec.mask -> <f32>\n"
       "orvvec.store_unalign %a0[%a3], %q : " UB ", <f32>",
       "vector_float v0;\n",
       "'orvvec.store_unalign' op unaligned store has no store_unalign_begin "
       "on the same base in scope"},
      {"%a0: " UB ", %a1: index",
       "orvvec.store_unalign_post %a0[%a1] : " UB, "",
       "'orvvec.store_unalign_post' op unaligned store has no "
       "store_unalign_begin on the same base in scope"},
  });
}

// The register primed in a loop body is not in scope after the loop.
TEST_F(StateSyncSetterPrintersTest, UnalignedStateEndsWithItsScope) {
  // The C variables declared in the loop body end at its closing brace, so the emitter has to
  // forget them there too. Otherwise the load after the loop would name a register that is no
  // longer declared.
  check({
      {"%a0: " UB ", %a1: index, %a2: index",
       "scf.for %j = %a1 to %a2 step %a1 {\n"
       "  orvvec.loadunalign_init %a0[%a1] : " UB "\n"
       "  orvvec.store_unalign_begin %a0 : " UB "\n"
       "}\n"
       "%v = orvvec.loadunalign %a0[%a1] : " UB " -> <f32>",
       "for (int64_t i0 = a1; i0 < a2; i0 += a1) {\n"
       "    vector_load_unalign _ul_a0_oa1;\n"
       "    orv_loadunalign_pre(_ul_a0_oa1, (__ubuf__ uint8_t*)(a0 + a1));\n"
       "    tolverndsl_92::tolverndsl_squeeze_store_init();\n"
       "    vector_store_unalign _sua_a0;\n"
       "}\n",
       "'orvvec.loadunalign' op unaligned load has no loadunalign_init on the "
       "same base and offset in scope"},
  });
  // The loop also declared a store cursor, and that record has to be gone as well, or a later
  // begin would skip its declaration.
  EXPECT_TRUE(emitter.storeUnalignStateNames.empty());
}

// Unsigned 64-bit registers, refused by the 64-bit rule, built by hand.
TEST_F(StateSyncSetterPrintersTest, UnalignedLoadOfUnsigned64BitElements) {
  // Lets the ui64 register type get past parsing so that the printer sees it.
  verifyAfterParse = false;
  // The result is declared with its unsigned vector type, but the load is made through the signed
  // one: the register is passed as a vector_int64_t reference and the address as an int64_t
  // pointer. The bits are the same either way. Priming uses uint8_t pointers whatever the element
  // is.
  check({
      {"%a0: memref<256xui64, 1>, %a1: index",
       "orvvec.loadunalign_init %a0[%a1] : memref<256xui64, 1>\n"
       "%v = orvvec.loadunalign %a0[%a1] : memref<256xui64, 1> -> <ui64>",
       "vector_load_unalign _ul_a0_oa1;\n"
       "orv_loadunalign_pre(_ul_a0_oa1, (__ubuf__ uint8_t*)(a0 + a1));\n"
       "vector_uint64_t v0;\n"
       "orv_loadunalign((vector_int64_t&)v0, _ul_a0_oa1, (__ubuf__ "
       "int64_t*)(a0 + a1));\n"},
  });
}

// A base with a member path names its state variables through the escape.
TEST_F(StateSyncSetterPrintersTest, MemberPathBases) {
  // The steps are done by hand because the base needs a name of its own, and the tables name their
  // arguments a0, a1 and so on.
  reset();
  parse("func.func @k(%b: " UB ", %o: index) {\n"
        "  orvvec.store_unalign_begin %b {no_clear_ar} : " UB "\n"
        "  orvvec.storealign_squeeze_status %b[%o] {post_update = true} : " UB
        "\n  return\n}\n");
  // Binds a dotted name to the buffer, as a member of a structure would have.
  bindArguments("k", {"s.buf", "o"});
  Block &entry = func("k").getBody().front();
  // The return is left out, so each operation visited here is one that must print.
  for (Operation &op : entry.without_terminator())
    EXPECT_TRUE(emitter.emitDeviceOp(&op));
  // The escaped spelling is for the variable names alone; the pointer is still initialized from
  // the real expression s.buf. With no_clear_ar and no cursor yet, begin writes the declaration
  // without the init call.
  EXPECT_EQ(out(), "vector_store_unalign _sua_s_2ebuf;\n"
                   "__ubuf__ uint32_t* _sqsts_s_2ebuf = (__ubuf__ "
                   "uint32_t*)(s.buf);\n"
                   "tolverndsl_92::tolverndsl_storealign_squeeze_status_"
                   "postupdate(_sqsts_s_2ebuf, (o) * 4);\n");
  // The VF prologue collectors name them alike.
  SmallVector<std::string> cursors;
  // Printing has already recorded this cursor, so the record is cleared to let the collector start
  // as if nothing were declared.
  emitter.storeUnalignStateNames.clear();
  emitter.collectUnalignedStoreCursors(&entry.front(), cursors);
  // Just the cursor is collected; the status pointer of the same base is not one. A name that
  // differed from the printed one would leave the stores using an undeclared variable.
  EXPECT_EQ(cursors, SmallVector<std::string>{"_sua_s_2ebuf"});
}

// The operation has two results, a mask and a remaining count. The call updates the count in
// place, so it needs a variable of its own, declared before the mask. Numbers follow the result
// order, which is why rem1 is printed ahead of mask0.
TEST_F(StateSyncSetterPrintersTest, MaskUpdateGatherScatter) {
  // When the next update is the sole reader of the remaining count, it goes on using rem1. In the
  // second row an addition reads the count later, so the next update works on the copy rem3 and
  // rem1 keeps its value. An elem_bits of 7 prints the same b32 call as giving no width. In the
  // gather row the result register is declared first and then passed as the first argument, and
  // the mask is added just where the operation has one.
  check({
      {"%a0: i32",
       "%m1:2 = orvvec.update_mask %a0 : !orvvec.mask\n"
       "%m2:2 = orvvec.update_mask %m1#1 : !orvvec.mask",
       "uint32_t rem1 = a0;\n"
       "vector_bool mask0 = orv_update_mask_b32(rem1);\n"
       "vector_bool mask2 = orv_update_mask_b32(rem1);\n"},
      // A count read elsewhere is copied before it is counted down.
      {"%a0: i32",
       "%m1:2 = orvvec.update_mask %a0 elem_bits 8 : !orvvec.mask\n"
       "%m2:2 = orvvec.update_mask %m1#1 elem_bits 16 : !orvvec.mask\n"
       "%s = arith.addi %m1#1, %m1#1 : i32",
       "uint32_t rem1 = a0;\n"
       "vector_bool mask0 = orv_update_mask_b8(rem1);\n"
       "uint32_t rem3 = rem1;\n"
       "vector_bool mask2 = orv_update_mask_b16(rem3);\n"
       "int32_t t4 = (int32_t)((uint32_t)rem1 + (uint32_t)rem1);\n"},
      {"%a0: i32",
       "%m1:2 = orvvec.update_mask %a0 elem_bits 64 : !orvvec.mask\n"
       "%m2:2 = orvvec.update_mask %a0 elem_bits 7 : !orvvec.mask",
       "uint32_t rem1 = a0;\n"
       "vector_bool mask0 = orv_ext::orv_update_mask_b64(rem1);\n"
       "uint32_t rem3 = a0;\n"
       "vector_bool mask2 = orv_update_mask_b32(rem3);\n"},
      {"%a0: " UB ", %a1: index, %a2: " VI32 ", %a3: " MASK,
       "%g = orvvec.gather %a0[%a1], %a2, %a3 : " UB ", <i32>, !orvvec.mask "
       "-> <f32>\n"
       "%r = orvvec.gather_reg %g, %a2 : <f32>, <i32> -> <f32>\n"
       "%d = orvvec.gather_datablock %a0[%a1], %a2 : " UB ", <i32> -> <f32>\n"
       "%e = orvvec.gather_datablock %a0[%a1], %a2, %a3 : !orvvec.mask : " UB
       ", <i32> -> <f32>\n"
       "orvvec.scatter %a0[%a1], %d, %a2, %a3 : " UB ", <f32>, <i32>, "
       "!orvvec.mask",
       "vector_float v0;\n"
       "orv_gather(v0, (__ubuf__ float*)(a0 + a1), a2, a3);\n"
       "vector_float v1;\n"
       "orv_gather(v1, v0, a2);\n"
       "vector_float v2;\n"
       "orv_gather_datablock(v2, (__ubuf__ float*)(a0 + a1), a2);\n"
       "vector_float v3;\n"
       "orv_gather_datablock(v3, (__ubuf__ float*)(a0 + a1), a2, a3);\n"
       "orv_scatter((__ubuf__ float*)(a0 + a1), v2, a2, a3);\n"},
  });
}

// The buffer gather casts by the buffer's elements, the block gather by the
// result's; mixed types are built by hand.
TEST_F(StateSyncSetterPrintersTest, GatherAddressTypes) {
  // The mixed element types below are not accepted by the verifier.
  verifyAfterParse = false;
  // With equal types both casts would look the same; f16 elements and an f32 result show which
  // type each printer reads.
  check({
      {"%a0: memref<256xf16, 1>, %a1: index, %a2: " VI32 ", %a3: " MASK,
       "%g = orvvec.gather %a0[%a1], %a2, %a3 : memref<256xf16, 1>, <i32>, "
       "!orvvec.mask -> <f32>\n"
       "%d = orvvec.gather_datablock %a0[%a1], %a2 : memref<256xf16, 1>, "
       "<i32> -> <f32>",
       "vector_float v0;\n"
       "orv_gather(v0, (__ubuf__ half*)(a0 + a1), a2, a3);\n"
       "vector_float v1;\n"
       "orv_gather_datablock(v1, (__ubuf__ float*)(a0 + a1), a2);\n"},
  });
}

// The orvvec and orvcube forms of an operation print the same call, so both dialects are mixed in
// one body.
TEST_F(StateSyncSetterPrintersTest, SynchronizationAndLocks) {
  // Some attributes leave no trace: modes 5 and 1 give the same block wait, and the 0 on
  // release_buf is not printed. A get_buf with 1 selects the non-blocking lock. A block arrive
  // wraps its identifier in a config call, whereas the intra forms pass it as it is.
  check({
      {"%a0: i64",
       "orvcube.sync_block_arrive p_null, %a0\n"
       "orvvec.sync_block_arrive mte3, %a0\n"
       "orvvec.get_buf mte2, %a0, 1\n"
       "orvvec.release_buf mte2, %a0, 0\n"
       "orvcube.sync_block_wait mte3, %a0 {mode = 5 : i32}\n"
       "orvvec.sync_block_wait mte3, %a0 {mode = 1 : i32}\n"
       "orvcube.release_buf mte2, %a0, 0\n"
       "orvcube.get_buf mte2, %a0, 1\n"
       "orvcube.sync_intra_wait fixpipe, %a0\n"
       "orvcube.sync_intra_arrive m, %a0\n"
       "orvvec.sync_intra_arrive v, %a0\n"
       "orvvec.sync_intra_wait v, %a0",
       "ffts_cross_core_sync(P_NULL, tolverndsl_get_ffts_config(a0, 2));\n"
       "ffts_cross_core_sync(PIPE_MTE3, tolverndsl_get_ffts_config(a0, 2));\n"
       "orv_lock(PIPE_MTE2, a0, ORV_LOCK_NON_BLOCK);\n"
       "orv_unlock(PIPE_MTE2, a0);\n"
       "orv_sync_block_wait(PIPE_MTE3, a0);\n"
       "orv_sync_block_wait(PIPE_MTE3, a0);\n"
       "orv_unlock(PIPE_MTE2, a0);\n"
       "orv_lock(PIPE_MTE2, a0, ORV_LOCK_NON_BLOCK);\n"
       "orv_sync_intra_wait(PIPE_FIX, a0);\n"
       "orv_sync_intra_arrive(PIPE_M, a0);\n"
       "orv_sync_intra_arrive(PIPE_V, a0);\n"
       "orv_sync_intra_wait(PIPE_V, a0);\n"},
  });
}

TEST_F(StateSyncSetterPrintersTest, PipeCNames) {
  using orvenum::Pipe;
  // Most names are the upper-case enumerator after PIPE_. The exceptions listed are fixpipe,
  // shortened to PIPE_FIX, and p_null, which has no prefix.
  std::pair<Pipe, const char *> cases[] = {
      {Pipe::fixpipe, "PIPE_FIX"},     {Pipe::p_null, "P_NULL"},
      {Pipe::aiv_mte2, "PIPE_AIV_MTE2"}, {Pipe::v, "PIPE_V"},
      {Pipe::ld_st, "PIPE_LD_ST"},     {Pipe::all, "PIPE_ALL"},
  };
  for (auto [pipe, name] : cases)
    EXPECT_EQ(orvanec::getPipeCName(pipe), name);
  // The event forms keep their own name of p_null.
  EXPECT_EQ(orvanec::getPipeName(Pipe::p_null), "PIPE_NULL");
}

// Each operand is cast to a fixed parameter type, whatever integer type it has in the IR. The
// types belong to a position: the third value of the l0c copy setter is uint32_t while the first
// two are uint16_t.
TEST_F(StateSyncSetterPrintersTest, CubeSetters) {
  // Setters that go through a local variable wrap it in braces, so it does not reach the code that
  // follows. The number still advances from cube_cfg0 to cube_cfg1. The config structures are
  // zeroed by {} before their config field is assigned.
  check({
      {"%a0: f32, %a1: i32, %a2: i1",
       "orvcube.set_l0c_copy_prequant_scale %a0, %a1, %a2",
       "orv_set_l0c_copy_prequant(static_cast<float>(a0), "
       "static_cast<uint16_t>(a1), static_cast<bool>(a2));\n"},
      {"%a0: i32", "orvcube.set_gm2l1_nz_para %a0, %a0, %a0, %a0",
       "orv_set_gm2l1_nz_para(static_cast<uint16_t>(a0), "
       "static_cast<uint16_t>(a0), static_cast<uint16_t>(a0), "
       "static_cast<uint16_t>(a0));\n"},
      {"%a0: i32", "orvcube.set_l0c_copy_nz_para %a0, %a0, %a0",
       "tolverndsl_92::tolverndsl_set_l0c_copy_nz_para(static_cast<uint16_t>("
       "a0), static_cast<uint16_t>(a0), static_cast<uint32_t>(a0));\n"},
      {"%a0: f16, %a1: f32",
       "orvcube.set_l0c2gm_lrelu_alpha %a0 : f16\n"
       "orvcube.set_l0c2gm_lrelu_alpha %a1 : f32",
       "{\n"
       "    half cube_cfg0 = static_cast<half>(a0);\n"
       "    orv_set_l0c2gm_lrelu_alpha(cube_cfg0);\n"
       "}\n"
       "{\n"
       "    float cube_cfg1 = static_cast<float>(a1);\n"
       "    orv_set_l0c2gm_lrelu_alpha(cube_cfg1);\n"
       "}\n"},
      {"%a0: i64",
       "orvcube.set_l13d_fmatrix %a0\n"
       "orvcube.set_l13d_rpt %a0",
       "{\n"
       "    orv_l13d_fmatrix_config cube_cfg0{};\n"
       "    cube_cfg0.config = static_cast<uint64_t>(a0);\n"
       "    orv_set_l13d_fmatrix(cube_cfg0);\n"
       "}\n"
       "{\n"
       "    orv_load3d_v2_config cube_cfg1{};\n"
       "    cube_cfg1.config = static_cast<uint64_t>(a0);\n"
       "    orv_set_l13d_rpt(cube_cfg1);\n"
       "}\n"},
  });
  // The braced setters indent their bodies, so the level must be back at its start after the last
  // row.
  EXPECT_EQ(emitter.indentLevel, 0u);
}

// The dispatcher never passes arrays of different lengths; the call
// refuses them without a word.
TEST_F(StateSyncSetterPrintersTest, SetterCallRefusesUnequalArrays) {
  reset();
  parse("func.func @k(%a: i64) { return }");
  Value value = func("k").getArgument(0);
  // The operand gets a printable name, which leaves the unequal lengths as the reason for the
  // refusal.
  emitter.valueNames[value] = "a0";
  // Two casts stand against one operand, so the second cast has nothing to apply to.
  StringRef casts[] = {"uint64_t", "uint64_t"};
  // The caller learns of the mismatch from the returned failure alone, as the checks below expect
  // neither text nor a message.
  EXPECT_TRUE(failed(emitter.emitCubeSetterCall("orv_set_l13d_size", {value},
                                                casts)));
  EXPECT_EQ(out(), "");
  EXPECT_TRUE(errors.empty());
}

} // namespace
