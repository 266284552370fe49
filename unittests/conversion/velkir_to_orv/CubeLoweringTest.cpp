//===- CubeLoweringTest.cpp - the cube helpers and pattern set ------------===//
//
// The operation sequences the shared cube helpers build (checked on a plain
// builder, before any folding), the contents of the cube pattern set, and
// the matmul lowering's own axis check on an operation the verifier would
// reject.
//
//===----------------------------------------------------------------------===//

#include "conversion/velkir_to_orv/cube/CubeCopyPatterns.h"
#include "conversion/velkir_to_orv/cube/CubeHelpers.h"
#include "conversion/velkir_to_orv/dma/DmaGeometry.h"
#include "conversion/velkir_to_orv/KernelLoweringState.h"
#include "conversion/velkir_to_orv/Patterns.h"

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// The fixture builds a function with two index arguments in memory. The helper tests call the
// shared helpers on values placed before its return, then inspect the operations that appeared.
// Constants play extents known at compile time, and the arguments play unknown ones. The later
// tests parse a kernel into the same context, or reuse the in-memory function, and collect
// diagnostics in a list while a resolver or the greedy driver runs. One KernelLoweringState lasts
// for a whole test, so its failed flag must be cleared between two refusals that are checked
// separately.
class CubeLoweringTest : public ::testing::Test {
protected:
  CubeLoweringTest() : builder(&ctx) {
    ctx.loadDialect<VelkirDialect, arith::ArithDialect, func::FuncDialect,
                    memref::MemRefDialect, scf::SCFDialect,
                    orvcube::OrvCubeDialect>();
    loc = UnknownLoc::get(&ctx);
    module = ModuleOp::create(loc);
    // Both parameters are plain block arguments without a defining operation, so no helper can
    // read a constant out of them.
    auto type = builder.getFunctionType(
        {builder.getIndexType(), builder.getIndexType()}, {});
    builder.setInsertionPointToEnd(module->getBody());
    func = builder.create<func::FuncOp>(loc, "f", type);
    Block *entry = func.addEntryBlock();
    builder.setInsertionPointToEnd(entry);
    terminator = builder.create<func::ReturnOp>(loc);
    // Everything built from here on lands in front of the return, which keeps the block well
    // formed and the operations in creation order.
    builder.setInsertionPoint(terminator);
  }

  // Each call adds a new arith.constant to the body, so constants made by a test also show up in
  // opNames() and count().
  Value constant(int64_t value) {
    return builder.create<arith::ConstantIndexOp>(loc, value);
  }
  Value argument(unsigned index) { return func.getArgument(index); }

  /// The names of the operations of the function body, nested ones in
  /// walk order, without the return.
  std::vector<std::string> opNames() {
    std::vector<std::string> names;
    // The walk also visits the function itself, which is why it is filtered out along with the
    // return.
    func.walk([&](Operation *op) {
      if (op != func && !isa<func::ReturnOp>(op))
        names.push_back(op->getName().getStringRef().str());
    });
    return names;
  }
  // Counts matches at any nesting depth, so an operation inside the guard's then block is
  // included.
  size_t count(StringRef name) {
    size_t n = 0;
    func.walk(
        [&](Operation *op) { n += op->getName().getStringRef() == name; });
    return n;
  }

  /// Runs the guard with a body that creates one marker operation.
  Operation *guard(ArrayRef<Value> extents) {
    IRRewriter rewriter(builder);
    Operation *marker = nullptr;
    // The marker's parent tells the tests what the guard did: the function itself if the body was
    // emitted inline, an scf.if if it was wrapped. The marker's name belongs to no registered
    // dialect, so the calling test has to allow unregistered ones beforehand.
    emitGuarded(extents, loc, rewriter, state, [&] {
      OperationState markerState(loc, "test.body");
      marker = rewriter.create(markerState);
    });
    builder.setInsertionPoint(terminator);
    return marker;
  }

  // The context comes first because the builder, the location and the module all refer to it.
  // Members are destroyed in reverse order, so the module is released while its context still
  // exists.
  MLIRContext ctx;
  OpBuilder builder;
  Location loc = UnknownLoc::get(&ctx);
  OwningOpRef<ModuleOp> module;
  func::FuncOp func;
  Operation *terminator = nullptr;
  KernelLoweringState state;
};

// Extents known to be positive need no check, and an empty list has nothing to check. In both
// cases the body must sit directly in the function, with no comparison left over for a later fold
// to remove.
TEST_F(CubeLoweringTest, GuardSkipsPositiveConstantsAndEmptyLists) {
  ctx.allowUnregisteredDialects();
  Value four = constant(4), sixteen = constant(16);
  Operation *marker = guard({});
  EXPECT_EQ(marker->getParentOp(), func.getOperation());
  marker = guard({four, sixteen});
  EXPECT_EQ(marker->getParentOp(), func.getOperation());
  EXPECT_EQ(count("scf.if"), 0u);
  EXPECT_EQ(count("arith.cmpi"), 0u);
}

// One zero among the extents decides the whole condition: {4, 0} gives a constant false and no
// comparison at all. The body is still emitted, inside the scf.if, so the callback runs even when
// its code can not execute.
TEST_F(CubeLoweringTest, GuardOnConstantZeroIsFalse) {
  ctx.allowUnregisteredDialects();
  Value four = constant(4), zero = constant(0);
  Operation *marker = guard({four, zero});
  auto branch = dyn_cast<scf::IfOp>(marker->getParentOp());
  ASSERT_TRUE(branch);
  EXPECT_TRUE(branch.getElseRegion().empty());
  auto condition = branch.getCondition().getDefiningOp<arith::ConstantIntOp>();
  ASSERT_TRUE(condition);
  EXPECT_EQ(condition.value(), 0);
  EXPECT_EQ(count("arith.cmpi"), 0u);
}

// Each unknown extent gets its own comparison and the results are joined: two extents give two
// cmpi and one andi, all feeding a single scf.if.
TEST_F(CubeLoweringTest, GuardComparesUnknownExtents) {
  ctx.allowUnregisteredDialects();
  Operation *marker = guard({argument(0), argument(1)});
  auto branch = dyn_cast<scf::IfOp>(marker->getParentOp());
  ASSERT_TRUE(branch);
  EXPECT_TRUE(branch.getElseRegion().empty());
  EXPECT_EQ(count("arith.cmpi"), 2u);
  EXPECT_EQ(count("arith.andi"), 1u);
  EXPECT_EQ(count("scf.if"), 1u);
  func.walk([&](arith::CmpIOp cmp) {
    // Unsigned greater than zero means the same as non-zero, so only an extent of exactly 0 skips
    // the body.
    EXPECT_EQ(cmp.getPredicate(), arith::CmpIPredicate::ugt);
    EXPECT_TRUE(matchPattern(cmp.getRhs(), m_Zero()));
  });
  EXPECT_TRUE(isa<arith::AndIOp>(branch.getCondition().getDefiningOp()));
  // The body comes before the terminator of the then block.
  EXPECT_EQ(&branch.thenBlock()->front(), marker);
  // The marker is the only operation in the then block besides its terminator, so the guard adds
  // nothing of its own around the body.
  EXPECT_EQ(marker->getNextNode(), branch.thenBlock()->getTerminator());
}

// The division rounds up by adding before an unsigned divide, and the cast to i32 comes last, so
// the arithmetic itself is done on index values. Only the order of operations and the result type
// are checked here, not the values of the two inner constants.
TEST_F(CubeLoweringTest, CeilDivBuildsFiveOperations) {
  Value result = ceilDivToI32(constant(100), 16, loc, builder);
  EXPECT_TRUE(result.getType().isInteger(32));
  std::vector<std::string> expected{"arith.constant", "arith.constant",
                                    "arith.addi",     "arith.constant",
                                    "arith.divui",    "arith.index_cast"};
  // The first constant is the operand itself.
  EXPECT_EQ(opNames(), expected);
}

// Two 4-bit elements share a byte and a 16-bit element takes two, so both directions use the
// factor 2: 10 elements are 10 / 2 = 5 bytes at 4 bits and 10 * 2 = 20 bytes at 16 bits.
TEST_F(CubeLoweringTest, ElementsToBytes) {
  struct Case {
    int64_t bits;
    const char *op;
  } cases[] = {{4, "arith.divui"}, {16, "arith.muli"}, {8, nullptr}};
  for (const Case &c : cases) {
    Value count = argument(0);
    Value bytes = elementsToBytes(count, c.bits, loc, builder);
    // A null name marks the 8-bit case, where elements and bytes are the same number. The helper
    // has to hand back the very same value instead of multiplying by 1.
    if (!c.op) {
      EXPECT_EQ(bytes, count);
      continue;
    }
    Operation *op = bytes.getDefiningOp();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->getName().getStringRef(), c.op);
    EXPECT_EQ(op->getOperand(0), count);
    // The factor must be the right operand. For the division the order matters: swapped operands
    // would compute 2 / count.
    auto factor = op->getOperand(1).getDefiningOp<arith::ConstantIndexOp>();
    ASSERT_TRUE(factor);
    EXPECT_EQ(factor.value(), 2);
  }
}

// Zero counts as a multiple, while 96 = 64 + 32 does not. The answer true means proven: an unknown
// argument gives false, and so does a null value, which callers may therefore pass.
TEST_F(CubeLoweringTest, ConstantMultipleOf64) {
  for (int64_t value : {0, 64, 128})
    EXPECT_TRUE(isConstantMultipleOf64(constant(value))) << value;
  EXPECT_FALSE(isConstantMultipleOf64(constant(96)));
  EXPECT_FALSE(isConstantMultipleOf64(argument(0)));
  EXPECT_FALSE(isConstantMultipleOf64(Value()));
}

// The usual result is 32 / bytes: 8 for four bytes, 16 for two, 32 for one. Mode 1 raises the
// four-byte f32, i32 and si32 to 16, but ui32 stays at 8, so signedness has to be read from the
// type and not just from its width. A size of 0 bytes gives no value, since there is nothing to
// divide by.
TEST_F(CubeLoweringTest, StoreC0Elements) {
  Type f32 = builder.getF32Type(), f16 = builder.getF16Type();
  Type i8 = builder.getIntegerType(8);
  Type si32 = builder.getIntegerType(32, /*isSigned=*/true);
  Type ui32 = builder.getIntegerType(32, /*isSigned=*/false);
  Type i32 = builder.getI32Type();
  struct Case {
    int32_t mode;
    Type type;
    int64_t bytes;
    std::optional<int64_t> expected;
  } cases[] = {{1, f32, 4, 16},  {0, f32, 4, 8},          {1, ui32, 4, 8},
               {1, f16, 2, 16},  {0, i8, 1, 32},          {1, i32, 4, 16},
               {1, si32, 4, 16}, {0, i8, 0, std::nullopt}};
  for (const Case &c : cases)
    EXPECT_EQ(getStoreC0Elements(c.mode, c.type, c.bytes), c.expected)
        << c.mode << " " << c.bytes;
}

// Pins the set exactly: one pattern per listed root, in registration order, all with the same
// benefit and no debug name. A pattern that is added, removed or moved needs the same change in
// this list and in the count further down.
TEST_F(CubeLoweringTest, PatternSetRootsAndOrder) {
  RewritePatternSet patterns(&ctx);
  populateCubePatterns(patterns, state);
  std::vector<StringRef> expected{DmaGM2L1Op::getOperationName(),
                                  CubeLoadAOp::getOperationName(),
                                  CubeLoadBOp::getOperationName(),
                                  CubeLoadBiasOp::getOperationName(),
                                  RawL1ToL0AOp::getOperationName(),
                                  RawL1ToL0AMxOp::getOperationName(),
                                  RawL1ToL0BMxOp::getOperationName(),
                                  RawL1ToL0BOp::getOperationName(),
                                  RawL1ToL0BTransOp::getOperationName(),
                                  RawL12FBOp::getOperationName(),
                                  RawL12FBSizeOp::getOperationName(),
                                  RawL12UBOp::getOperationName(),
                                  RawL12BTSizeOp::getOperationName(),
                                  RawGM2L1HighDimOp::getOperationName(),
                                  RawFillL1Op::getOperationName(),
                                  RawGM2L1Op::getOperationName(),
                                  ConvFmapGM2L1Op::getOperationName(),
                                  RawConvLoad3DOp::getOperationName(),
                                  ConvZeroL1ToL0AOp::getOperationName(),
                                  ConvFilterGM2L1Op::getOperationName(),
                                  ConvStoreGMOp::getOperationName(),
                                  CubeEnableZf32Op::getOperationName(),
                                  CubeSetZf32RoundModeOp::getOperationName(),
                                  CubeSetFp32ModeOp::getOperationName(),
                                  CubeEnableZuf8Op::getOperationName(),
                                  CubeEnableFp8Op::getOperationName(),
                                  CubeSetMmadDirectionOp::getOperationName(),
                                  CubeStoreGMOp::getOperationName(),
                                  CubeStoreUBOp::getOperationName(),
                                  CubeStoreL1Op::getOperationName(),
                                  MatMulOp::getOperationName()};
  auto &native = patterns.getNativePatterns();
  // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
  ASSERT_EQ(native.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The root is empty for a pattern that matches any operation; such a pattern does not belong
    // in this set.
    std::optional<OperationName> root = native[i]->getRootKind();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getStringRef(), expected[i]);
    EXPECT_EQ(native[i]->getBenefit(), PatternBenefit(1));
    EXPECT_TRUE(native[i]->getDebugName().empty());
  }
  EXPECT_EQ(native.size(), 31u);

  // The GM->L1 copy has one registration, in this set.
  RewritePatternSet dma(&ctx);
  // A second registration would give the copy two competing patterns whenever both sets are used
  // together. The loop dereferences each root, so the patterns of this set need one too.
  populateDmaPatterns(dma, state);
  for (const auto &pattern : dma.getNativePatterns())
    EXPECT_NE(pattern->getRootKind()->getStringRef(),
              DmaGM2L1Op::getOperationName());
}

// A convolution operand of packed 4-bit elements has no whole-byte element
// to count its byte strides in: refused (a plain error, the flag set), as
// is an operand that is not a Tensor. The mover verifiers let neither
// through, so the operands are built by hand.
TEST_F(CubeLoweringTest, ConvOperandNeedsWholeByteTensorElements) {
  // The first argument is an L1 tensor of packed elements and the second a bare index, one for
  // each of the two refusals.
  std::string text = R"mlir(
!p = !velkir.tensor<<l1, !velkir.fp4x2_e2m1>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
func.func @k(%p: !p, %i: index) attributes {velkir.device} {
  return
}
)mlir";
  OwningOpRef<ModuleOp> parsed = parseSourceString<ModuleOp>(text, &ctx);
  ASSERT_TRUE(parsed);
  auto k = cast<func::FuncOp>(parsed->getBody()->front());
  std::vector<std::string> messages;
  // Returning success marks a diagnostic as handled, so it goes into the list instead of being
  // passed on to another handler.
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  IRRewriter rewriter(&ctx);
  rewriter.setInsertionPoint(k.getBody().front().getTerminator());
  // The return serves as the operation the errors are reported on and as the insertion point.
  // Anything the resolver built would come before it and so become the first operation of the
  // block.
  Operation *anchor = k.getBody().front().getTerminator();
  ConvOperandAddress packed =
      resolveConvOperand(anchor, k.getArgument(0), loc, rewriter, state,
                         "Conv2D Load3D L1 source");
  EXPECT_FALSE(packed.valid);
  EXPECT_TRUE(state.failed);
  // Cleared so that the next check shows the second call setting the flag itself, not a leftover
  // from the first.
  state.failed = false;
  ConvOperandAddress untyped =
      resolveConvOperand(anchor, k.getArgument(1), loc, rewriter, state,
                         "Conv2D Load3D L1 source");
  EXPECT_FALSE(untyped.valid);
  EXPECT_TRUE(state.failed);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Conv2D Load3D L1 source requires whole-byte elements");
  EXPECT_EQ(messages[1], "Conv2D Load3D L1 source requires a typed memref");
  // Nothing was built for either.
  EXPECT_EQ(&k.getBody().front().front(), anchor);
}

// The constant operands of the plain GM->L1 copy: through index casts, cut
// to 32 bits; anything else is named.
TEST_F(CubeLoweringTest, RawGm2L1ConstantOperands) {
  // 2^32 - 1 has its low 32 bits all set, so cut to 32 bits it reads as -1. The value then goes
  // through i32 and back to index, which makes the helper look through two casts to reach the
  // constant.
  Value wide = builder.create<arith::ConstantIndexOp>(loc, (int64_t{1} << 32) - 1);
  Value cast = builder.create<arith::IndexCastOp>(loc, builder.getI32Type(), wide);
  Value twice = builder.create<arith::IndexCastOp>(loc, builder.getIndexType(), cast);
  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  EXPECT_EQ(requireConstantOperand(terminator, twice, "m_start"),
            std::optional<int32_t>(-1));
  // The last argument is the operand's name as it appears in the message. Only this call may
  // report: a single message in the list proves that the constant above was accepted silently.
  EXPECT_EQ(requireConstantOperand(terminator, argument(0), "k_start"),
            std::nullopt);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "'func.return' op raw GM->L1 requires a constant k_start");
}

// Axes above 1 never pass the verifier; the pattern refuses them itself
// without failing the kernel, and reports once.
TEST_F(CubeLoweringTest, MatmulAxisAboveOneIsRefused) {
  std::string text = R"mlir(
!c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!a = !velkir.tensor<<l0a, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
!b = !velkir.tensor<<l0b, f16>, <<(16, 32)>, <(32, 1)>>, <<(16, 32)>, <(32, 1)>>, identity>
func.func @k(%c: !c, %a: !a, %b: !b) attributes {velkir.device} {
  velkir.cube_enable_fp8
  velkir.matmul %c, %a, %b {lhs_m_axis = 2 : i64} : !c, !a, !b
  return
}
)mlir";
  // Verification is off, as the verifier would reject lhs_m_axis = 2 before the pattern could see
  // it.
  ParserConfig config(&ctx, /*verifyAfterParse=*/false);
  OwningOpRef<ModuleOp> parsed = parseSourceString<ModuleOp>(text, config);
  ASSERT_TRUE(parsed);
  std::vector<std::string> messages;
  ScopedDiagnosticHandler handler(&ctx, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  RewritePatternSet patterns(&ctx);
  populateCubePatterns(patterns, state);
  (void)applyPatternsAndFoldGreedily(*parsed, std::move(patterns));
  // The greedy driver can visit an operation again after other parts of the kernel change, and the
  // set also holds a pattern for the cube_enable_fp8 beside the matmul. One message means the
  // refusal is not repeated on such a visit.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "'velkir.matmul' op automatic matmul lowering "
                         "requires lhs_m_axis and rhs_n_axis to be 0 or 1");
  // Unlike the convolution operand errors above, this refusal leaves the flag alone and the matmul
  // in place.
  EXPECT_FALSE(state.failed);
  size_t matmuls = 0;
  parsed->walk([&](MatMulOp) { ++matmuls; });
  EXPECT_EQ(matmuls, 1u);
}

} // namespace
