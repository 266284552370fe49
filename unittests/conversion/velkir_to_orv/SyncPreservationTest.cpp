//===- SyncPreservationTest.cpp - storage identity and MMAD checks --------===//
//
// The proofs the rewrite listener compares lowered code with: storage
// identity through selections, and the dimension and initialization checks
// of a multiply against the record of its matmul. Fixtures are small
// functions parsed without verification; values are found by the `test.id`
// attribute of their defining operation or as entry arguments, and the
// listener's reports are collected by a diagnostic handler.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/SyncPreservationListener.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvscalar/OrvScalarDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Fixture that owns one context and at most one parsed module. A test calls parse() first, because
// opById() and byId() walk the module it stored and would dereference null without one.
class SyncPreservationTest : public ::testing::Test {
protected:
  SyncPreservationTest() {
    // A default-constructed context has no dialect registry to fall back on, so each dialect the
    // fixtures spell must be loaded before parsing. The arith dialect is also needed afterwards,
    // since capturing a matmul creates new arith operations.
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, orvscalar::OrvScalarDialect,
                    orvcube::OrvCubeDialect, orvvec::OrvVecDialect,
                    scf::SCFDialect>();
    // Lets the parser accept generic operations such as "test.use", whose dialect is never
    // defined.
    ctx.allowUnregisteredDialects();
  }

  // Replaces the stored module and returns its first function. Assigning `module` destroys the
  // previous one, so operations and values taken from an earlier parse must not be used after this
  // call. The text must hold at least one func.func, since begin() is dereferenced unchecked.
  func::FuncOp parse(const std::string &text) {
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    module = parseSourceString<ModuleOp>(text, config);
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. The null
    // function returned on a parse error is what the callers' ASSERT_TRUE catches.
    EXPECT_TRUE(module) << text;
    if (!module)
      return func::FuncOp();
    return *module->getOps<func::FuncOp>().begin();
  }

  // The walk does not stop at a match, so with duplicate ids the last one visited wins; keep ids
  // unique within a fixture. An unknown id records a test failure and returns null.
  Operation *opById(StringRef id) {
    Operation *found = nullptr;
    module->walk([&](Operation *op) {
      auto attr = op->getAttrOfType<StringAttr>("test.id");
      if (attr && attr.getValue() == id)
        found = op;
    });
    EXPECT_TRUE(found) << id.str();
    return found;
  }
  // Yields result 0, or a null Value when the operation is missing or has no results, as with a
  // plain user operation.
  Value byId(StringRef id) {
    Operation *op = opById(id);
    return op && op->getNumResults() ? op->getResult(0) : Value();
  }

  // Must stay declared before `module`: members are destroyed in reverse order, and the IR has to
  // go before the context that owns its types and attributes.
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

/// Collects the error messages emitted while it lives.
struct ErrorLog {
  explicit ErrorLog(MLIRContext &ctx)
      : handler(&ctx, [this](Diagnostic &diag) {
          // Warnings, remarks and top-level notes are dropped here, so a test that compares the
          // whole list sees errors only.
          if (diag.getSeverity() == DiagnosticSeverity::Error)
            messages.push_back(diag.str());
          // Success marks the diagnostic as handled, which keeps the expected errors from reaching
          // any other handler or being printed.
          return success();
        }) {}
  // Matches a complete message, not a substring.
  bool contains(StringRef message) const {
    return llvm::is_contained(messages, message.str());
  }
  // Declared before `handler`, whose callback writes into it through `this`; the handler is thus
  // unregistered before the list is destroyed.
  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler;
};

//===----------------------------------------------------------------------===//
// Storage identity
//===----------------------------------------------------------------------===//

TEST_F(SyncPreservationTest, StorageThroughSelections) {
  // Two selections agree only if they agree for every value of their conditions. With %p true, s1
  // is %x but swapped is %y, so that pair must differ, while s1 and s2 pick the same argument
  // either way. For same, %q does not matter because both arms are %x.
  std::string text = R"(
func.func @k(%p: i1, %q: i1, %x: memref<16xf32, 1>, %y: memref<16xf32, 1>) {
  %true = arith.constant true
  %s1 = arith.select %p, %x, %y {test.id = "s1"} : memref<16xf32, 1>
  %s2 = arith.select %p, %x, %y {test.id = "s2"} : memref<16xf32, 1>
  %swapped = arith.select %p, %y, %x {test.id = "swapped"} : memref<16xf32, 1>
  %other = arith.select %q, %x, %y {test.id = "other"} : memref<16xf32, 1>
  %same = arith.select %q, %x, %x {test.id = "same"} : memref<16xf32, 1>
  %taken = arith.select %true, %x, %y {test.id = "taken"} : memref<16xf32, 1>
  %cast = memref.cast %x {test.id = "cast"} : memref<16xf32, 1> to memref<?xf32, 1>
  return
})";
  func::FuncOp f = parse(text);
  ASSERT_TRUE(f);
  Value x = f.getArgument(2), y = f.getArgument(3);
  KernelLoweringState state;
  SyncPreservationListener listener(f, state);
  struct Case {
    Value lhs, rhs;
    bool same;
    const char *what;
  } cases[] = {
      {byId("s1"), byId("s2"), true, "one condition, identical arms"},
      {byId("s1"), byId("swapped"), false, "one condition, swapped arms"},
      {byId("s1"), byId("other"), false, "unrelated conditions"},
      {byId("same"), x, true, "equal arms of an undecided selection"},
      {x, byId("same"), true, "equal arms, other side"},
      {byId("taken"), x, true, "constant true takes the true arm"},
      {byId("taken"), y, false, "the false arm is never compared"},
      {byId("cast"), x, true, "a cast stands for its source"},
      {byId("s1"), x, false, "an undecided selection of two storages"},
      {x, Value(), false, "an absent storage"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(listener.sameStorage(c.lhs, c.rhs), c.same) << c.what;
}

TEST_F(SyncPreservationTest, ChainedSelectionsCostLinearSteps) {
  // Each selection chooses between two copies of the previous one, so a walk
  // into both arms without memory would take 2^n steps.
  auto chain = [](unsigned length) {
    // The first selection takes the argument %x in both arms, so the whole chain denotes %x
    // whatever %p is. For i = 1 the loop appends "%s1 = arith.select %p, %s0, %s0".
    std::string text = "func.func @k(%p: i1, %x: memref<16xf32, 1>) {\n"
                       "  %s0 = arith.select %p, %x, %x : memref<16xf32, 1>\n";
    for (unsigned i = 1; i < length; ++i)
      text += "  %s" + std::to_string(i) + " = arith.select %p, %s" +
              std::to_string(i - 1) + ", %s" + std::to_string(i - 1) +
              " : memref<16xf32, 1>\n";
    // The id sits on the user of the last selection, so the test reaches the chain's end through
    // operand 0 rather than through byId().
    text += "  \"test.use\"(%s" + std::to_string(length - 1) +
            ") {test.id = \"last\"} : (memref<16xf32, 1>) -> ()\n  return\n}";
    return text;
  };
  // Both chains do denote %x, so the false for 64 is a refusal to prove, not a statement that the
  // storages differ. The two lengths only bracket the depth limit: 60 must still be proved, 64
  // must not.
  for (auto [length, same] : {std::pair<unsigned, bool>{60, true}, {64, false}}) {
    func::FuncOp f = parse(chain(length));
    ASSERT_TRUE(f);
    // State and listener are rebuilt for each length, since the previous function is destroyed by
    // the next parse.
    KernelLoweringState state;
    SyncPreservationListener listener(f, state);
    Value last = opById("last")->getOperand(0);
    // 64 selections nest deeper than the proof looks.
    EXPECT_EQ(listener.sameStorage(last, f.getArgument(1)), same) << length;
  }
}

//===----------------------------------------------------------------------===//
// MMAD checks
//===----------------------------------------------------------------------===//

/// A kernel with a 16 x 16 x 70 matmul's operands and, as the cube patterns
/// build them, the i32 extents %m (16) and %k70 (70); `body` follows.
std::string matmulKernel(const char *body) {
  // The flat buffers match the tile sizes: 16 * 16 = 256 elements for %lc and 16 * 70 = 1120 for
  // %la and %lb. The body may use any name defined here and must end with a newline, because the
  // return is appended directly.
  return std::string(R"(
!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 70)>, <(70, 1)>>, <<(16, 70)>, <(70, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 70)>, <(70, 1)>>, <<(16, 70)>, <(70, 1)>>, identity>
func.func @k(%c: !c, %a: !a, %b: !b, %lc: memref<256xf32, 5>, %la: memref<1120xf16, 3>, %lb: memref<1120xf16, 4>, %o: index, %z: i32) {
  %i16 = arith.constant 16 : index
  %i70 = arith.constant 70 : index
  %m = arith.index_cast %i16 : index to i32
  %k70 = arith.index_cast %i70 : index to i32
)") + body + "  return\n}";
}

TEST_F(SyncPreservationTest, MxModeRoundsKUpTo64) {
  // Worked values: 70 + 63 = 133, and masking with -64 clears the low six bits, giving 128. The
  // two multiplies differ only in K, %k128 against %k70, so a report on the second can come only
  // from that operand.
  func::FuncOp f = parse(matmulKernel(R"(
  %c63 = arith.constant 63 : i32
  %cm64 = arith.constant -64 : i32
  %sum = arith.addi %k70, %c63 : i32
  %k128 = arith.andi %sum, %cm64 : i32
  velkir.matmul %c, %a, %b {mx_mode = true, test.id = "matmul"} : !c, !a, !b
  orvcube.mmad %lc[%o], %la, %lb, %m, %k128, %m, %z {c_matrix_init_val = true, test.id = "rounded"} : memref<256xf32, 5>, memref<1120xf16, 3>, memref<1120xf16, 4>
  orvcube.mmad %lc[%o], %la, %lb, %m, %k70, %m, %z {c_matrix_init_val = true, test.id = "unrounded"} : memref<256xf32, 5>, memref<1120xf16, 3>, memref<1120xf16, 4>
)"));
  ASSERT_TRUE(f);
  KernelLoweringState state;
  SyncPreservationListener listener(f, state);
  ErrorLog log(ctx);
  listener.captureSourceMmad(opById("matmul"));
  ASSERT_TRUE(listener.getSourceMmad()) << log.messages.size();
  // K is (70 + 63) & -64, built before the matmul. The proofs are
  // structural: the multiply's operands are built the way the cube patterns
  // build them, from index extents.
  auto andi = listener.getSourceMmad()->k.getDefiningOp<arith::AndIOp>();
  ASSERT_TRUE(andi);
  auto addi = andi.getLhs().getDefiningOp<arith::AddIOp>();
  ASSERT_TRUE(addi);
  auto constantOf = [](Value v) -> std::optional<int64_t> {
    if (auto c = v.getDefiningOp<arith::ConstantIntOp>())
      return c.value();
    return std::nullopt;
  };
  EXPECT_EQ(constantOf(addi.getRhs()), 63);
  EXPECT_EQ(constantOf(andi.getRhs()), -64);
  // isBeforeInBlock requires both operations to be in the same block, so this also relies on K
  // being built in the matmul's own block.
  EXPECT_TRUE(andi->isBeforeInBlock(opById("matmul")));

  listener.checkTargetMmad(opById("rounded"));
  // The streamed front() is evaluated only when the expectation fails, that is when the list has
  // an element.
  EXPECT_TRUE(log.messages.empty()) << log.messages.front();
  listener.checkTargetMmad(opById("unrounded"));
  EXPECT_TRUE(log.contains(
      "target MMAD dimensions differ from actual source operand views"));
}

TEST_F(SyncPreservationTest, InitializationAndMissingSource) {
  // Without mx_mode the source K stays 70, so both multiplies pass %k70 and differ only in
  // c_matrix_init_val. The dimension check then adds no message to the exact lists compared below.
  func::FuncOp f = parse(matmulKernel(R"(
  velkir.matmul %c, %a, %b {init = false, test.id = "accumulate"} : !c, !a, !b
  orvcube.mmad %lc[%o], %la, %lb, %m, %k70, %m, %z {c_matrix_init_val = true, test.id = "initializing"} : memref<256xf32, 5>, memref<1120xf16, 3>, memref<1120xf16, 4>
  orvcube.mmad %lc[%o], %la, %lb, %m, %k70, %m, %z {c_matrix_init_val = false, test.id = "accumulating"} : memref<256xf32, 5>, memref<1120xf16, 3>, memref<1120xf16, 4>
)"));
  ASSERT_TRUE(f);
  KernelLoweringState state;
  SyncPreservationListener listener(f, state);
  ErrorLog log(ctx);
  // Without a matmul at the root there is nothing to compare with.
  listener.checkTargetMmad(opById("accumulating"));
  EXPECT_EQ(log.messages,
            std::vector<std::string>{
                "target MMAD has no verified source instruction"});
  // Drops the expected report, so the emptiness check below sees only what the matching multiply
  // causes.
  log.messages.clear();

  listener.captureSourceMmad(opById("accumulate"));
  ASSERT_TRUE(listener.getSourceMmad());
  // The accepted multiply is checked first, while the log is still empty; after the mismatch its
  // emptiness could no longer be tested.
  listener.checkTargetMmad(opById("accumulating"));
  EXPECT_TRUE(log.messages.empty()) << log.messages.front();
  listener.checkTargetMmad(opById("initializing"));
  EXPECT_EQ(log.messages,
            std::vector<std::string>{"target MMAD initialization does not "
                                     "preserve source init/Bias semantics"});
  // A refusal must also reach the shared lowering state, not just the diagnostics.
  EXPECT_TRUE(state.failed);
}

} // namespace
